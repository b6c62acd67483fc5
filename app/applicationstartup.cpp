#include "applicationstartup.h"

#include "bvdicomwrapper.h"
#include "bvscreening.h"
#include "dbcontroller.h"
#include "deviceshadowkeys.h"
#include "displayunits.h"
#include "filedialogreturnkey.h"
#include "filesizesignal.h"
#include "freedmemory.h"
#include "freedmemoryrelease.h"
#include "graphicsdefaults.h"
#include "maincontroller.h"
#include "projectenums.h"
#include "qtowntranslation.h"
#include "quitsignals.h"
#include "recordslistmodel.h"
#include "screenfileurls.h"
#include "screenfonts.h"
#include "screeningcontroller.h"
#include "wavefrontsurfacemodel.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QSysInfo>

namespace {
const char* const kVersionMajor = "4";
const char* const kVersionMinor = "1";
const char* const kVersionPatch = "0";

// The picture read by the built-in reader of its format: a reader that may detect the
// format (as an icon made from a file name has) first loads every image format plug-in
// there is to ask each whether it reads it.
QIcon windowIcon()
{
    if (QSysInfo::productType() == QLatin1String("macos"))
        return QIcon(QStringLiteral(":/assets/images/icon.icns"));
    QImageReader reader(QStringLiteral(":/assets/images/icon.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}
} // namespace

int runApplication(int argc, char* argv[], const QUrl& mainUrl)
{
    FileSizeSignal::ignore();
    FreedMemory::returnLargeBlocks();
    GraphicsDefaults::apply();
    const QString softwareVersion =
        QStringLiteral("%1.%2.%3").arg(kVersionMajor, kVersionMinor, kVersionPatch);
    qputenv("QT_LOGGING_RULES", "qt.bluetooth.*=true");
    QApplication::setApplicationVersion(softwareVersion);

    QApplication app(argc, argv);
    QuitSignals quitSignals;
    const QString osName = QSysInfo::prettyProductName();
    ScreenFonts::install();
    app.installEventFilter(new FileDialogReturnKey(&app));

    auto* mainController = new MainController();
    if (mainController->startFailed()) {
        // The user was told why; the teardown removes what the start made in the meantime
        // (the program's own copy of the translations among it).
        delete mainController;
        return -1;
    }
    auto* projectEnums = new ProjectEnums();
    auto* shadowKeys = new DeviceShadowKeys();

    qputenv("QSG_RHI_BACKEND", "opengl");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--incognito --disable-plugins --disable-extensions");

    qmlRegisterType<BVDicomWrapper>("DicomLib", 1, 0, "DicomWrapper");

    auto* engine = new QQmlApplicationEngine();
    engine->rootContext()->setContextProperty(QStringLiteral("QtOsName"), osName);
    // The patients folder, unless the translations are read from the program's own copy.
    engine->setOfflineStoragePath(mainController->translationStoragePath());

    qmlRegisterSingletonInstance("BrenvikSolo.Cpp.Extensions", 1, 0, "MainController", mainController);
    qmlRegisterSingletonInstance("BrenvikSolo.Cpp.Extensions", 1, 0, "ENUMS", projectEnums);
    qmlRegisterSingletonInstance("BrenvikSolo.Cpp.Extensions", 1, 0, "SHADOW_KEYS", shadowKeys);
    ScreenFileUrls::registerInQml();
    RecordsListModel::registerInQml();
    WavefrontSurfaceModel::registerInQml();
    FreedMemoryRelease::registerInQml();
    DisplayUnits::registerInQml();

    auto* screening = new BVScreening(engine);
    engine->rootContext()->setContextProperty(QStringLiteral("BVScreening"), screening);
    screening->load();

    auto* screeningController = new ScreeningController(screening, engine);
    screeningController->setDbPath(
        QDir::toNativeSeparators(DbController::databaseFilePath(mainController->getPatientsDir())));
    engine->rootContext()->setContextProperty(QStringLiteral("screeningController"), screeningController);

    QObject::connect(
        engine, &QQmlApplicationEngine::objectCreated, &app,
        [mainUrl](QObject* object, const QUrl& url) {
            if (!object && url == mainUrl) {
                qCritical() << "[main] The main window could not be created";
                QCoreApplication::exit(-1);
            }
        },
        Qt::QueuedConnection);
    // Qt's own texts follow the language the screens choose.
    auto* qtTexts = new QtOwnTranslation(engine);
    QObject::connect(mainController, &MainController::languageValuesSet, engine,
                     [mainController, qtTexts, engine] {
                         if (qtTexts->use(mainController->getCurrentLanguage()))
                             engine->retranslate();
                     });
    // The style only takes effect for documents loaded after it is set.
    QQuickStyle::setStyle(QStringLiteral("Fusion"));
    engine->load(mainUrl);

    QApplication::setWindowIcon(windowIcon());

    const int result = quitSignals.exec();

    delete engine;
    delete shadowKeys;
    delete projectEnums;
    delete mainController;
    return result;
}
