#include "bvscreening.h"
#include "deviceshadowkeys.h"
#include "fakefacadebase.h"
#include "projectenums.h"

#include <QDir>
#include <QFile>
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
        // The result cards ask the screening store for their verdicts; a store that has
        // read no file has no active category.
        engine->rootContext()->setContextProperty(QStringLiteral("BVScreening"), new BVScreening(engine));
        engine->setOfflineStoragePath(translationStoragePath());
        // The main window reads the operating system's name; the quick-start guide shows only on Windows.
        engine->rootContext()->setContextProperty(QStringLiteral("QtOsName"), QStringLiteral("Test OS"));
    }
};

QUICK_TEST_MAIN_WITH_SETUP(qml, QmlTestSetup)
#include "tst_qml.moc"
