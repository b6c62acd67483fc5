#include "bvscreening.h"
#include "deviceshadowkeys.h"
#include "fakefacadebase.h"
#include "projectenums.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QUrl>
#include <QtQuickTest>

namespace {
// VxLanguage reads the translation database through the local-storage facility: every
// engine's offline-storage folder holds a writable copy of the shipped database.
QString translationStoragePath()
{
    static QTemporaryDir dir;
    static const bool installed = [] {
        const QString stem = QStringLiteral("4994a8ffeba4ac3140beb89e8d41f174");
        const QString target = dir.filePath(QStringLiteral("Databases/") + stem);
        bool ok = QDir().mkpath(dir.filePath(QStringLiteral("Databases")));
        for (const QString& suffix : {QStringLiteral(".sqlite"), QStringLiteral(".ini")}) {
            ok = ok && QFile::copy(QStringLiteral(":/assets/languages/") + stem + suffix, target + suffix) &&
                 QFile::setPermissions(target + suffix, QFile::ReadOwner | QFile::WriteOwner);
        }
        return ok;
    }();
    if (!installed)
        qWarning("[Test] could not install the translation database in %s", qPrintable(dir.path()));
    return dir.path();
}
} // namespace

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
        engine->setOfflineStoragePath(translationStoragePath());
        // The main window reads the operating system's name; the quick-start guide shows only on Windows.
        engine->rootContext()->setContextProperty(QStringLiteral("QtOsName"), QStringLiteral("Test OS"));
        setUpScreening(engine);
    }

private:
    // The screening store as the program has it, its file in a folder of the test's
    // own, and a batch controller that the tests play (fake/FakeScreeningController.qml).
    static void setUpScreening(QQmlEngine* engine)
    {
        static QTemporaryDir dataDir;
        qputenv("XDG_DATA_HOME", dataDir.path().toUtf8());
        auto* screening = new BVScreening(engine);
        screening->load();
        engine->rootContext()->setContextProperty(QStringLiteral("BVScreening"), screening);
        QQmlComponent component(engine, QUrl::fromLocalFile(QStringLiteral(
                                            QUICK_TEST_SOURCE_DIR "/fake/FakeScreeningController.qml")));
        QObject* controller = component.create();
        if (!controller)
            qWarning("[Test] no fake screening controller: %s", qPrintable(component.errorString()));
        else
            controller->setParent(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("screeningController"), controller);
    }
};

QUICK_TEST_MAIN_WITH_SETUP(qml, QmlTestSetup)
#include "tst_qml.moc"
