#include "deviceshadowkeys.h"
#include "projectenums.h"

#include <QQmlEngine>
#include <QtQuickTest>

class QmlTestSetup : public QObject
{
    Q_OBJECT
public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        Q_UNUSED(engine);
        static ProjectEnums enums;
        static DeviceShadowKeys keys;
        qmlRegisterSingletonInstance("BrenvikSolo.Cpp.Extensions", 1, 0, "ENUMS", &enums);
        qmlRegisterSingletonInstance("BrenvikSolo.Cpp.Extensions", 1, 0, "SHADOW_KEYS", &keys);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(qml, QmlTestSetup)
#include "tst_qml.moc"
