#include "deviceshadowkeys.h"
#include "fakefacadebase.h"
#include "projectenums.h"

#include <QQmlEngine>
#include <QUrl>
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
        qmlRegisterType<FakeFacadeBase>("BrenvikSolo.Testing", 1, 0, "FakeFacadeBase");
        qmlRegisterSingletonType(
            QUrl::fromLocalFile(QStringLiteral(QUICK_TEST_SOURCE_DIR "/fake/FakeMainController.qml")),
            "BrenvikSolo.Cpp.Extensions", 1, 0, "MainController");
    }
};

QUICK_TEST_MAIN_WITH_SETUP(qml, QmlTestSetup)
#include "tst_qml.moc"
