#include "analysisfixture.h"
#include "bvscreening.h"
#include "deviceshadowkeys.h"
#include "displayunits.h"
#include "fakefacadebase.h"
#include "filedialogreturnkey.h"
#include "freedmemoryrelease.h"
#include "projectenums.h"
#include "recordslistmodel.h"
#include "reportfilesfixture.h"
#include "screenfileurls.h"
#include "screenfonts.h"
#include "screeningfixture.h"
#include "supportfixture.h"
#include "wavefrontsurfacemodel.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSet>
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
// The names of the QML documents an engine has been asked to load (DocumentLog in the
// tests), so that a test can tell which screens a window compiled before they show.
class DocumentLog : public QObject, public QQmlAbstractUrlInterceptor
{
    Q_OBJECT
public:
    using QObject::QObject;

    QUrl intercept(const QUrl& url, DataType type) override
    {
        if (type == QmlFile)
            m_names.insert(url.fileName());
        return url;
    }

    Q_INVOKABLE bool requested(const QString& fileName) const { return m_names.contains(fileName); }

private:
    QSet<QString> m_names;
};

// The screens as the program runs them: a document under ui/ is taken from the compiled
// module in the resources at the same path (ui/global/colors.qml is qrc:/global/colors.qml,
// ui/main.qml is qrc:/main), so that the tests run what qmlcachegen made of it.
class CompiledScreens : public QQmlAbstractUrlInterceptor
{
public:
    QUrl intercept(const QUrl& url, DataType type) override
    {
        if (type == UrlString || !url.isLocalFile())
            return url;
        static const QString root = QDir::cleanPath(QStringLiteral(SCREENS_DIR)) + QLatin1Char('/');
        const QString path = QDir::cleanPath(url.toLocalFile());
        if (!path.startsWith(root))
            return url;
        QString resource = path.mid(root.size());
        if (resource == QLatin1String("main.qml"))
            resource = QStringLiteral("main");
        if (!QFile::exists(QStringLiteral(":/") + resource))
            return url;
        return QUrl(QStringLiteral("qrc:/") + resource);
    }
};
} // namespace

class QmlTestSetup : public QObject
{
    Q_OBJECT
public slots:
    // The screens name the bold face the program adds at its start.
    void applicationAvailable() { ScreenFonts::add(QStringLiteral(":/assets/fonts/BentonSansPro-Bold.otf")); }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        static ProjectEnums enums;
        static DeviceShadowKeys keys;
        qmlRegisterSingletonInstance("BrenvikSolo.Cpp.Extensions", 1, 0, "ENUMS", &enums);
        qmlRegisterSingletonInstance("BrenvikSolo.Cpp.Extensions", 1, 0, "SHADOW_KEYS", &keys);
        static AnalysisFixture analysis;
        qmlRegisterType<FakeFacadeBase>("BrenvikSolo.Testing", 1, 0, "FakeFacadeBase");
        qmlRegisterSingletonInstance("BrenvikSolo.Testing", 1, 0, "AnalysisFixture", &analysis);
        static ReportFilesFixture reportFiles;
        qmlRegisterSingletonInstance("BrenvikSolo.Testing", 1, 0, "ReportFiles", &reportFiles);
        qmlRegisterSingletonType(
            QUrl::fromLocalFile(QStringLiteral(QUICK_TEST_SOURCE_DIR "/fake/FakeMainController.qml")),
            "BrenvikSolo.Cpp.Extensions", 1, 0, "MainController");
        engine->setOfflineStoragePath(translationStoragePath());
        static CompiledScreens compiledScreens;
        engine->addUrlInterceptor(&compiledScreens);
        auto* documents = new DocumentLog(engine);
        engine->addUrlInterceptor(documents);
        engine->rootContext()->setContextProperty(QStringLiteral("DocumentLog"), documents);
        ScreenFileUrls::registerInQml();
        RecordsListModel::registerInQml();
        WavefrontSurfaceModel::registerInQml();
        FreedMemoryRelease::registerInQml();
        DisplayUnits::registerInQml();
        // Each test document has a screening store of its own, as the program has one.
        auto* screening = new ScreeningFixture(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("BVScreening"), screening->store());
        engine->rootContext()->setContextProperty(QStringLiteral("ScreeningFixture"), screening);
        // The main window reads the operating system's name; the quick-start guide shows only on Windows.
        engine->rootContext()->setContextProperty(QStringLiteral("QtOsName"), QStringLiteral("Test OS"));
        // The support screens' online probe.
        engine->rootContext()->setContextProperty(QStringLiteral("SupportFixture"),
                                                  new SupportFixture(engine));
        setUpScreeningController(engine);
    }

private:
    // The batch screening controller, played by the tests (fake/FakeScreeningController.qml).
    static void setUpScreeningController(QQmlEngine* engine)
    {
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

// The chart cards' bar charts need a QApplication, as the program has; the
// ready-made test main would make a QGuiApplication.
int main(int argc, char** argv)
{
    // The dialogs start in the user's folders (the desktop, the home folder): the tests
    // give them a home of their own.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qunsetenv("XDG_CONFIG_HOME");
    QApplication app(argc, argv);
    // As the program installs it.
    app.installEventFilter(new FileDialogReturnKey(&app));
    QTEST_SET_MAIN_SOURCE_PATH
    QmlTestSetup setup;
    return quick_test_main_with_setup(argc, argv, "qml", QUICK_TEST_SOURCE_DIR, &setup);
}
#include "tst_qml.moc"
