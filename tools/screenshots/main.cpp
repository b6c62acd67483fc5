// Renders the main window at the small, medium and large screen classes and
// writes PNG files for review: the login pages, each section of the main view,
// the shell's pop-ups and the device discovery page, which finds a simulated
// device that runs in the same process. It starts the program exactly as the
// application does and drives the window from a timer once the event loop runs.
//
// The output folder is taken from BRENVIK_SCREENSHOT_DIR (default: ./screenshots), the
// language of the main view's shots from BRENVIK_SCREENSHOT_LANGUAGE (a language code,
// default EN). BRENVIK_SCREENSHOT_ONLY names the groups of shots to take, separated by
// commas (shell, discovery, consent, menu, wizard, card, screening, patientrecord, charts,
// support, records, settings, detailed, connected, patienttoolbar, patientpage,
// logheader); by
// default all of them. The login pages are always gone through.

#include "applicationstartup.h"
#include "btmanager.h"
#include "btservices.h"
#include "btsimulatorconfig.h"
#include "devicesim.h"
#include "projectenums.h"
#include "recordsfixture.h"
#include "reportmessages.h"
#include "simconnection.h"
#include "simdatabaseservice.h"
#include "windowobjects.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHttpServer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QVariant>

#include <cstring>
#include <functional>
#include <vector>

namespace {

struct ScreenClass
{
    const char* name;
    int width;
    int height;
};

// Small (at most 576 wide; the desktop minimum is 420 x 780), Medium, Large.
const ScreenClass kScreenClasses[] = {{"small", 420, 800}, {"medium", 820, 880}, {"large", 1280, 880}};
const char* const kSections[] = {"patientlog", "mydevice", "support"};
constexpr int kSettleMs = 900;

class ScreenshotDriver : public QObject
{
public:
    ScreenshotDriver()
        : m_outputDir(qEnvironmentVariable("BRENVIK_SCREENSHOT_DIR", QStringLiteral("screenshots")))
        , m_language(qEnvironmentVariable("BRENVIK_SCREENSHOT_LANGUAGE", QStringLiteral("EN")))
        , m_only(qEnvironmentVariable("BRENVIK_SCREENSHOT_ONLY").split(QLatin1Char(','), Qt::SkipEmptyParts))
    {
        QDir().mkpath(m_outputDir);
    }

    void start()
    {
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (auto* quickWindow = qobject_cast<QQuickWindow*>(window))
                m_window = quickWindow;
        }
        if (!m_window) {
            qCritical() << "[Screenshots] no main window";
            QCoreApplication::exit(1);
            return;
        }
        planShots();
        runNext();
    }

private:
    QObject* find(const char* objectName) const
    {
        return WindowObjects::find(m_window, QString::fromLatin1(objectName));
    }

    void step(std::function<void()> action) { m_steps.push_back(std::move(action)); }

    void resize(const ScreenClass& size)
    {
        step([this, size] { m_window->resize(size.width, size.height); });
    }

    void shoot(const QString& name)
    {
        step([this, name] {
            const QString path = QDir(m_outputDir).filePath(name + QStringLiteral(".png"));
            if (!m_window->grabWindow().save(path)) {
                qCritical() << "[Screenshots] could not write" << path;
                m_failed = true;
            }
        });
    }

    void call(const char* objectName, const char* method)
    {
        step([this, objectName, method] {
            QObject* target = find(objectName);
            if (!target || !QMetaObject::invokeMethod(target, method)) {
                qCritical() << "[Screenshots] cannot call" << objectName << method;
                m_failed = true;
            }
        });
    }

    void set(const char* objectName, const char* property, const QVariant& value)
    {
        step([this, objectName, property, value] {
            QObject* target = find(objectName);
            if (!target || !target->setProperty(property, value)) {
                qCritical() << "[Screenshots] cannot set" << objectName << property;
                m_failed = true;
            }
        });
    }

    // Opens a pop-up, takes the picture at the current size and closes it again.
    void shootPopup(const char* objectName, const QString& name)
    {
        call(objectName, "open");
        shoot(name);
        call(objectName, "close");
    }

    void shootAtEverySize(const QString& name)
    {
        for (const ScreenClass& size : kScreenClasses) {
            resize(size);
            shoot(QStringLiteral("%1-%2").arg(name, QLatin1String(size.name)));
        }
    }

    // Ends a reading step's countdown: its last tick leaves the button released.
    void releaseReadAndUnderstood()
    {
        set("countDownText", "countdownValue", 0);
        set("understoodBtn", "counterTriggered", true);
        call("understoodBtn", "clicked");
    }

    // The program starts without login files: the PIN setup, then the PIN login
    // (also waiting for the patient database after a right PIN) with its error
    // message and lock-out, the recovery page with its error message and the options
    // menu.
    // The reading countdowns are skipped by releasing their buttons at once.
    void planLoginShots()
    {
        shootAtEverySize(QStringLiteral("login-setup-instructions"));
        releaseReadAndUnderstood();
        shootAtEverySize(QStringLiteral("login-setup-pin"));
        set("passwordInput/passwordField", "text", QStringLiteral("2580"));
        set("retypePasswordInput/passwordField", "text", QStringLiteral("2581"));
        call("okButton", "clicked");
        shoot(QStringLiteral("login-setup-pin-mismatch"));
        call("passwordMismatchMsg", "close");
        set("retypePasswordInput/passwordField", "text", QStringLiteral("2580"));
        call("okButton", "clicked");
        shootAtEverySize(QStringLiteral("login-setup-recovery-code"));
        releaseReadAndUnderstood();

        shootAtEverySize(QStringLiteral("login-pin"));
        // A right PIN while the patient database is still being brought up.
        set("loginPage", "__waitingForDatabase", true);
        shootAtEverySize(QStringLiteral("login-pin-database-working"));
        set("loginPage", "__waitingForDatabase", false);
        set("passwordInput/passwordField", "text", QStringLiteral("0000"));
        for (int attempt = 0; attempt < 3; ++attempt) {
            call("loginButton", "clicked");
            if (attempt == 0)
                shoot(QStringLiteral("login-pin-wrong"));
            call("loginErrorMsg", "okButtonClicked");
        }
        call("loginButton", "clicked");
        shootAtEverySize(QStringLiteral("login-pin-locked"));

        call("loginPage", "forgotPassword");
        shootAtEverySize(QStringLiteral("login-recovery"));
        set("recoveryCodeInput", "text", QStringLiteral("0123ABCD4567"));
        call("okButton", "clicked");
        shootAtEverySize(QStringLiteral("login-recovery-wrong"));
        call("recoveryErrorMsg", "okButtonClicked");
        call("hamburgerMenu", "menuClicked");
        shoot(QStringLiteral("login-menu"));
        call("hamburgerMenu/languageBtn", "clicked");
        shoot(QStringLiteral("login-menu-language"));
        resize(kScreenClasses[0]);
        shoot(QStringLiteral("login-menu-language-small"));
        call("hamburgerMenu", "menuClicked");
    }

    // --- the device discovery page, against the in-process simulated device ---
    // Its states at every size: Bluetooth on with paired and nearby devices, a
    // search, the delete mode, the no-adapter message, a connection attempt with the
    // busy pop-up and the error the link reports when it gives up on a device that
    // stays silent, and Bluetooth off.
public:
    void setSimulatedDevice(DeviceSim* sim) { m_sim = sim; }

private:
    DeviceSim* m_sim = nullptr;

    QObject* facade() const
    {
        QQmlEngine* engine = qmlEngine(m_window);
        const int type = qmlTypeId("BrenvikSolo.Cpp.Extensions", 1, 0, "MainController");
        return engine && type >= 0 ? engine->singletonInstance<QObject*>(type) : nullptr;
    }

    // One step that acts on a named object.
    void with(const char* objectName, std::function<bool(QObject*)> action)
    {
        step([this, objectName, action] {
            QObject* target = find(objectName);
            if (!target || !action(target)) {
                qCritical() << "[Screenshots] cannot act on" << objectName;
                m_failed = true;
            }
        });
    }

    // Runs the event loop until the condition holds (or the time is up), then lets
    // the pop-ups finish opening.
    void settleUntil(const QString& what, std::function<bool()> condition, int timeoutMs = 20000)
    {
        step([this, what, condition, timeoutMs] {
            QElapsedTimer clock;
            clock.start();
            while (!condition() && clock.elapsed() < timeoutMs)
                QTest::qWait(20);
            if (!condition()) {
                qCritical() << "[Screenshots] not reached:" << what;
                m_failed = true;
            }
            QTest::qWait(300);
        });
    }

    bool pageIs(const char* property, const QVariant& value) const
    {
        QObject* page = find("deviceNotConnectedPage");
        return page && page->property(property) == value;
    }

    bool visible(const char* objectName) const
    {
        QObject* object = find(objectName);
        return object && object->property("visible").toBool();
    }

    bool nearbyListed() const
    {
        QObject* page = find("deviceNotConnectedPage");
        auto* nearby = page ? page->property("__nearbyDevices").value<QObject*>() : nullptr;
        return nearby && nearby->property("count").toInt() > 0;
    }

    void deviceSilent(bool silent)
    {
        step([this, silent] {
            DeviceSimOptions options = m_sim->options();
            options.fault = silent ? DeviceSimOptions::Fault::Silent : DeviceSimOptions::Fault::None;
            options.faultService = DeviceSimOptions::Service::Control;
            options.faultAt = 1;
            m_sim->setOptions(options);
        });
    }

    void bluetooth(bool on)
    {
        step([this, on] {
            QObject* controller = facade();
            if (!controller || !QMetaObject::invokeMethod(controller, "turnBtOnOff", Q_ARG(bool, on))) {
                qCritical() << "[Screenshots] cannot switch Bluetooth";
                m_failed = true;
            }
        });
    }

    // A scan that lists the simulated device again.
    void rescan()
    {
        settleUntil(QStringLiteral("Bluetooth on"), [this] { return !pageIs("__btStatus", 0); });
        with("nearbyDevicesList",
             [](QObject* list) { return QMetaObject::invokeMethod(list, "scanClicked"); });
        settleUntil(QStringLiteral("the simulated device listed"), [this] { return nearbyListed(); });
    }

    void planDiscoveryShots()
    {
        set("sideNavBar", "currentIndex", 1);
        for (const ScreenClass& size : kScreenClasses) {
            const QString suffix = QLatin1Char('-') + QLatin1String(size.name);
            resize(size);
            settleUntil(QStringLiteral("the simulated device listed"), [this] { return nearbyListed(); });
            shoot(QStringLiteral("discovery-on") + suffix);

            set("pairedDevicesList/searchBar", "text", QStringLiteral("22"));
            shoot(QStringLiteral("discovery-search") + suffix);
            set("pairedDevicesList/searchBar", "text", QString());

            for (int position : {0, 2}) {
                with("pairedDevicesList", [position](QObject* list) {
                    return QMetaObject::invokeMethod(list, "__mark", Q_ARG(QVariant, position));
                });
            }
            shoot(QStringLiteral("discovery-delete") + suffix);
            call("pairedDevicesList", "__dropMarks");

            with("deviceNotConnectedPage", [](QObject* page) {
                return QMetaObject::invokeMethod(page, "showScanError", Q_ARG(QVariant, 6));
            });
            shoot(QStringLiteral("discovery-no-adapter") + suffix);
            call("deviceNotConnectedPage/msg", "close");

            deviceSilent(true);
            with("nearbyDevicesList", [](QObject* list) {
                return QMetaObject::invokeMethod(list, "deviceClicked", Q_ARG(int, 0));
            });
            settleUntil(QStringLiteral("the busy pop-up"), [this] { return visible("loadingInd"); });
            shoot(QStringLiteral("discovery-connecting") + suffix);
            // The link retries three times before it reports the silent device.
            settleUntil(
                QStringLiteral("the connection error"),
                [this] { return visible("deviceNotConnectedPage/msg") && !visible("loadingInd"); }, 60000);
            shoot(QStringLiteral("discovery-connection-error") + suffix);
            call("deviceNotConnectedPage/msg", "close");
            call("loadingInd", "cancelButtonClicked");
            deviceSilent(false);
            rescan();

            bluetooth(false);
            settleUntil(QStringLiteral("Bluetooth off"), [this] { return pageIs("__btStatus", 0); });
            shoot(QStringLiteral("discovery-bluetooth-off") + suffix);
            // Bluetooth switched off under a connected device: the link is lost.
            with("deviceNotConnectedPage", [](QObject* page) {
                return QMetaObject::invokeMethod(page, "showConnectionErrorMessage", Q_ARG(QVariant, 3));
            });
            shoot(QStringLiteral("discovery-bluetooth-off-connection-lost") + suffix);
            call("deviceNotConnectedPage/msg", "close");
            bluetooth(true);
            rescan();
        }
    }
    // --- end of the device discovery page ---

    // Switches every text of the window to `language`, as the language menu does.
    void setLanguage(const QString& language)
    {
        step([this, language] {
            QQmlContext* context = qmlContext(m_window);
            QQmlExpression expression(context, m_window,
                                      QStringLiteral("VxLanguage.updateLanguage(\"%1\")").arg(language));
            expression.evaluate();
            if (!context || expression.hasError()) {
                qCritical() << "[Screenshots] cannot switch to" << language << expression.error();
                m_failed = true;
            }
        });
    }

    bool wanted(const char* group) const { return m_only.isEmpty() || m_only.contains(QLatin1String(group)); }

    // Hides a page laid over the section before, where there is one.
    void hide(const char* objectName)
    {
        step([this, objectName] {
            if (QObject* page = find(objectName))
                page->setProperty("visible", false);
        });
    }

    void planShots()
    {
        planLoginShots();
        call("loginSection", "login");
        if (m_language != QLatin1String("EN"))
            setLanguage(m_language);
        if (wanted("shell"))
            planShellShots();
        const std::pair<const char*, void (ScreenshotDriver::*)()> groups[] = {
            {"discovery", &ScreenshotDriver::planDiscoveryShots},
            {"consent", &ScreenshotDriver::planConsentShots},
            {"menu", &ScreenshotDriver::planMenuShots},
            {"wizard", &ScreenshotDriver::planReportWizardShots},
            {"card", &ScreenshotDriver::planPatientCardShots},
            {"screening", &ScreenshotDriver::planScreeningShots},
            {"patientrecord", &ScreenshotDriver::planPatientRecordShots},
            {"charts", &ScreenshotDriver::planChartShots},
            {"support", &ScreenshotDriver::planSupportShots},
            {"records", &ScreenshotDriver::planRecordsShots},
            {"settings", &ScreenshotDriver::planSettingsShots},
            {"detailed", &ScreenshotDriver::planDetailedResultsShots},
            {"connected", &ScreenshotDriver::planConnectedPageShots},
            {"patienttoolbar", &ScreenshotDriver::planPatientToolbarShots},
            {"patientpage", &ScreenshotDriver::planPatientPageShots},
            {"logheader", &ScreenshotDriver::planLogHeaderShots}};
        for (const auto& [group, plan] : groups) {
            // The wizard opens in the options menu's stage, which the menu's shots make;
            // the Log header's shots need the device the settings shots connect.
            if (wanted(group) || (std::strcmp(group, "menu") == 0 && wanted("wizard")) ||
                (std::strcmp(group, "settings") == 0 && wanted("logheader")))
                (this->*plan)();
        }
    }

    // The main view's sections at every size and the shell's pop-ups.
    void planShellShots()
    {
        for (const ScreenClass& size : kScreenClasses) {
            resize(size);
            for (int section = 0; section < 3; ++section) {
                set("sideNavBar", "currentIndex", section);
                shoot(QStringLiteral("main-%1-%2")
                          .arg(QLatin1String(size.name), QLatin1String(kSections[section])));
            }
        }

        // The pop-ups, on the My Device section at the medium and large sizes.
        const ScreenClass& medium = kScreenClasses[1];
        resize(medium);
        set("sideNavBar", "currentIndex", 1);
        set("updateMsg", "version", QStringLiteral("8.2.0"));
        set("updateMsg", "newFeatures",
            QStringLiteral(
                "Faster synchronisation of results\nNew screening guidelines\nBattery life improvements\n"
                "Keratometry repeatability\nUpdated translations\nBug fixes"));
        set("updateMsg", "msgType", 2);
        shootPopup("updateMsg", QStringLiteral("popup-update-offer"));
        set("updateMsg", "msgType", 4);
        shootPopup("updateMsg", QStringLiteral("popup-update-network-error"));
        set("updateMsg", "msgType", 6);
        shootPopup("updateMsg", QStringLiteral("popup-update-installing"));
        shootPopup("checkMsg", QStringLiteral("popup-update-check"));
        shootPopup("batteryMsg", QStringLiteral("popup-battery"));
        shootPopup("btSecurityMsg", QStringLiteral("popup-security-code"));
        set("btSecurityMsg", "msgType", 2);
        shootPopup("btSecurityMsg", QStringLiteral("popup-security-code-wrong"));
        shootPopup("inactivityLogoutMsg", QStringLiteral("popup-inactivity-logout"));
        shootPopup("quickStart", QStringLiteral("popup-quick-start"));

        resize(kScreenClasses[2]);
        call("sideNavBar", "languageClicked");
        shoot(QStringLiteral("popup-language-menu"));
        call("floatingMenu", "close");
        shootPopup("translationMsg", QStringLiteral("popup-translation-warning"));
        resize(kScreenClasses[0]);
        shootPopup("quickStart", QStringLiteral("popup-quick-start-small"));
        // An unusable screening file found at start, as the main window tells it.
        for (const ScreenClass& size : {kScreenClasses[0], kScreenClasses[2]}) {
            resize(size);
            call("screeningStoreWarning", "showFileUnusable");
            shoot(QStringLiteral("popup-screening-file-unusable-") + QLatin1String(size.name));
            call("screeningStoreWarning", "close");
        }
    }

    // The data protection page of the records page's own options menu, opened, its box
    // clicked, and opened again: each opening shows the consent the program holds
    // (clear, then ticked at the small size; the reverse at the large one).
    void planConsentShots()
    {
        const char* const menu = "topNavBarPatientLog/hamburgerMenu";
        set("sideNavBar", "currentIndex", 0);
        for (const ScreenClass& size : {kScreenClasses[0], kScreenClasses[2]}) {
            resize(size);
            for (const bool reopened : {false, true}) {
                call(menu, "menuClicked");
                call("topNavBarPatientLog/hamburgerMenu/dataProtectionPageBtn", "clicked");
                shoot(QStringLiteral("consent-%1-%2")
                          .arg(QLatin1String(size.name), reopened ? "reopened" : "opened"));
                if (!reopened)
                    clickButton("topNavBarPatientLog/hamburgerMenu/acceptPoliciesCheckBox");
                call(menu, "menuClicked");
            }
        }
    }

    // --- options menu ---
    // The menu of every page, hosted by a toolbar of the runner's own (MenuStage.qml)
    // over the main view's section area, with the results a patient page hands it.
    void createMenuStage()
    {
        step([this] {
            auto* mainView = qobject_cast<QQuickItem*>(find("mainView"));
            QQmlEngine* engine = qmlEngine(m_window);
            if (!mainView || !engine) {
                qCritical() << "[Screenshots] no main view for the options menu";
                m_failed = true;
                return;
            }
            QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/screenshots/MenuStage.qml")));
            QObject* created = component.createWithInitialProperties(
                {{QStringLiteral("area"), QVariant::fromValue(find("mainstackLayout"))}},
                qmlContext(mainView));
            auto* stage = qobject_cast<QQuickItem*>(created);
            if (!stage) {
                qCritical() << "[Screenshots] cannot make the options menu's stage:"
                            << component.errorString();
                m_failed = true;
                delete created;
                return;
            }
            stage->setParent(mainView);
            stage->setParentItem(mainView);
        });
    }

    void openMenu(int page)
    {
        set("menuStage", "page", page);
        call("menuStage/hamburgerMenu", "menuClicked");
    }

    // Opens the menu of `page` and the page behind `entry`; an entry that the page
    // does not show opens its page all the same.
    void shootMenuPage(int page, const char* entry, const QString& name)
    {
        openMenu(page);
        call(entry, "clicked");
        shoot(name);
        call("menuStage/hamburgerMenu", "menuClicked");
    }

    void planMenuShots()
    {
        enum GuiPage {
            Patient = 1,
            Records,
            Connected,
            NotConnected,
            DetailedResults,
            Support,
            Login,
            Screening
        };
        const char* const pageNames[] = {"patient",         "records", "connected", "notconnected",
                                         "detailedresults", "support", "login",     "screeningresults"};
        set("sideNavBar", "currentIndex", 0);
        createMenuStage();
        for (const ScreenClass& size : kScreenClasses) {
            resize(size);
            const QString suffix = QLatin1String(size.name);
            for (int page = Patient; page <= Screening; ++page) {
                openMenu(page);
                shoot(QStringLiteral("menu-%1-%2").arg(QLatin1String(pageNames[page - 1]), suffix));
                call("menuStage/hamburgerMenu", "menuClicked");
            }
            shootMenuPage(Patient, "menuStage/unitDisplayOptionsBtn",
                          QStringLiteral("menu-units-keratometry-device-%1").arg(suffix));
            set("menuStage", "deviceModel", 0);
            set("menuStage", "deviceConnected", false);
            shootMenuPage(Patient, "menuStage/unitDisplayOptionsBtn",
                          QStringLiteral("menu-units-basic-%1").arg(suffix));
            set("menuStage", "deviceModel", 1);
            set("menuStage", "deviceConnected", true);
            shootMenuPage(Patient, "menuStage/languageBtn", QStringLiteral("menu-language-%1").arg(suffix));
            shootMenuPage(Patient, "menuStage/exportToTextBtn",
                          QStringLiteral("menu-text-export-%1").arg(suffix));
            shootMenuPage(NotConnected, "menuStage/dataProtectionPageBtn",
                          QStringLiteral("menu-data-protection-%1").arg(suffix));
            shootMenuPage(Records, "menuStage/deleteAllBtn",
                          QStringLiteral("menu-confirm-erase-all-%1").arg(suffix));
            set("menuStage", "withResults", false);
            shootMenuPage(Patient, "menuStage/pdfReportBtn",
                          QStringLiteral("menu-report-error-%1").arg(suffix));
            set("menuStage", "withResults", true);
        }
        // The hosted pages' stand-ins and the sign-out page, at the medium size.
        resize(kScreenClasses[1]);
        shootMenuPage(Patient, "menuStage/pdfReportBtn", QStringLiteral("menu-report-wizard-medium"));
        shootMenuPage(Patient, "menuStage/screeningBtn", QStringLiteral("menu-screening-medium"));
        shootMenuPage(Patient, "menuStage/signOutPageBtn", QStringLiteral("menu-sign-out-medium"));
        set("menuStage", "headerSelected", QStringLiteral("Patients"));
        shootMenuPage(Patient, "menuStage/deleteRecordBtn",
                      QStringLiteral("menu-confirm-delete-patient-medium"));
    }

    // The report wizard's pages in the patient page's options menu: the test choice,
    // the subjective refraction choice, the sections and formats (with DICOM chosen),
    // the settings and the page each returns to after OK, and the busy, ready and
    // failure pages.
    void wizardCall(const char* method, const QVariantList& args = {})
    {
        with("menuStage/pdfMainPopUp", [method, args](QObject* wizard) {
            switch (args.size()) {
            case 0:
                return QMetaObject::invokeMethod(wizard, method);
            case 1:
                return QMetaObject::invokeMethod(wizard, method, Q_ARG(QVariant, args[0]));
            default:
                return QMetaObject::invokeMethod(wizard, method, Q_ARG(QVariant, args[0]),
                                                 Q_ARG(QVariant, args[1]), Q_ARG(QVariant, args[2]),
                                                 Q_ARG(QVariant, args[3]), Q_ARG(QVariant, args[4]),
                                                 Q_ARG(QVariant, args[5]), Q_ARG(QVariant, args[6]),
                                                 Q_ARG(QVariant, args[7]), Q_ARG(QVariant, args[8]));
            }
        });
        step([] { QTest::qWait(400); });
    }

    void scrollView(const char* objectName, int contentY)
    {
        with(objectName, [contentY](QObject* view) {
            QObject* flickable = view->property("contentItem").value<QObject*>();
            return flickable && flickable->setProperty("contentY", contentY);
        });
    }

    // OK on the wizard's report settings page, which then returns to its opener.
    void confirmWizardSettings()
    {
        with("menuStage/pdfStackView", [](QObject* stack) {
            QObject* page = stack->property("currentItem").value<QObject*>();
            return page && page->property("isSettingsScreenPage").toBool() &&
                   QMetaObject::invokeMethod(page, "okClicked");
        });
        step([] { QTest::qWait(400); });
    }

    void planReportWizardShots()
    {
        const int patientPage = 1;
        for (const ScreenClass& size : kScreenClasses) {
            resize(size);
            const QString suffix = QLatin1String(size.name);
            openMenu(patientPage);
            call("menuStage/pdfReportBtn", "clicked");
            step([] { QTest::qWait(400); });
            shoot(QStringLiteral("wizard-tests-%1").arg(suffix));
            wizardCall("__openSettings", {1});
            confirmWizardSettings();
            shoot(QStringLiteral("wizard-settings-back-to-tests-%1").arg(suffix));
            wizardCall("__pushPage", {0});
            shoot(QStringLiteral("wizard-subjective-%1").arg(suffix));
            wizardCall("__readSelections");
            wizardCall("populateComponentList");
            wizardCall("__pushPage", {2});
            shoot(QStringLiteral("wizard-sections-%1").arg(suffix));
            set("menuStage/dicomCheckBox", "checked", true);
            set("menuStage/jpgCheckBox", "checked", true);
            step([] { QTest::qWait(300); });
            shoot(QStringLiteral("wizard-sections-dicom-%1").arg(suffix));
            // The output dialogs: Generate opens the PDF's; the others as the chain opens them.
            call("menuStage/generateBtn", "clicked");
            step([] { QTest::qWait(400); });
            shoot(QStringLiteral("wizard-dialog-pdf-%1").arg(suffix));
            call("menuStage/pdfSaveDialog", "reject");
            for (const char* dialog : {"jpgFolderDialog", "dicomSaveDialog"}) {
                const QByteArray path = QByteArrayLiteral("menuStage/") + dialog;
                const QString name = QString::fromLatin1(dialog).remove(QLatin1String("Dialog"));
                step([this, path] {
                    if (QObject* object = find(path.constData()))
                        QMetaObject::invokeMethod(object, "open");
                    QTest::qWait(400);
                });
                shoot(QStringLiteral("wizard-dialog-%1-%2").arg(name, suffix));
                step([this, path] {
                    if (QObject* object = find(path.constData()))
                        QMetaObject::invokeMethod(object, "reject");
                });
            }
            wizardCall("__openSettings", {2});
            shoot(QStringLiteral("wizard-settings-%1").arg(suffix));
            scrollView("menuStage/settingsScroll", 200);
            shoot(QStringLiteral("wizard-settings-lower-%1").arg(suffix));
            confirmWizardSettings();
            shoot(QStringLiteral("wizard-settings-back-to-sections-%1").arg(suffix));
            wizardCall("__completeAndSend", {QStringLiteral("/tmp/r.pdf"), QVariantList(), QString(), true,
                                             false, false, false, false, 2});
            shoot(QStringLiteral("wizard-busy-%1").arg(suffix));
            wizardCall("__showReady");
            shoot(QStringLiteral("wizard-ready-%1").arg(suffix));
            // The report's own words on a PDF that could not go into a missing folder.
            wizardCall("__showFailure",
                       {ReportMessages::text(m_language, ReportMessages::Failure::PdfNotWritten,
                                             QStringLiteral("/no/such/folder/r.pdf"))});
            shoot(QStringLiteral("wizard-failed-%1").arg(suffix));
            // The DICOM step's longest reason.
            wizardCall("__showFailure",
                       {ReportMessages::text(m_language, ReportMessages::Failure::DicomNotMade,
                                             ReportMessages::DicomCause::PageTooLarge)});
            shoot(QStringLiteral("wizard-failed-dicom-%1").arg(suffix));
            call("menuStage/hamburgerMenu", "menuClicked");
        }
    }

    // The patient card, laid over the My Device section as the connected-device page
    // and the patient page will host it (PatientCardPreview.qml): unfolded (top and
    // lower rows), folded, blocked without a study id, with the study-id suggestions,
    // the name being edited, the date-of-birth pop-up and the gender chooser.
    void planPatientCardShots()
    {
        hide("menuStage");
        set("sideNavBar", "currentIndex", 1);
        step([this] {
            QObject* mainView = find("mainView");
            QQmlEngine* engine = qmlEngine(m_window);
            QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/screenshots/PatientCardPreview.qml")));
            auto* preview = qobject_cast<QQuickItem*>(component.create());
            if (!preview || !mainView) {
                qCritical() << "[Screenshots] no patient card preview" << component.errors();
                m_failed = true;
                return;
            }
            preview->setObjectName(QStringLiteral("patientCardPreview"));
            preview->setParent(mainView);
            preview->setParentItem(qobject_cast<QQuickItem*>(mainView));
        });
        for (const ScreenClass& size : kScreenClasses) {
            const QString suffix = QLatin1String(size.name);
            // Small and Medium stack the card's cells: its lower rows lie further down.
            const bool stacked = size.width <= 1050;
            resize(size);
            set("patientCardPreview", "page", QStringLiteral("connected"));
            set("patientCardPreview", "folded", false);
            set("patientCardPreview", "scrollY", 0);
            shoot(QStringLiteral("card-connected-unfolded-") + suffix);
            set("patientCardPreview", "scrollY", stacked ? 1000 : 400);
            shoot(QStringLiteral("card-connected-unfolded-lower-") + suffix);
            set("patientCardPreview", "scrollY", stacked ? 2000 : 400);
            shoot(QStringLiteral("card-connected-unfolded-bottom-") + suffix);
            set("patientCardPreview", "scrollY", 0);
            call("patientCardPreview", "editName");
            shoot(QStringLiteral("card-connected-name-editing-") + suffix);
            call("patientCardPreview", "endEditing");
            set("patientCardPreview", "folded", true);
            shoot(QStringLiteral("card-connected-folded-") + suffix);
            call("patientCardPreview", "showSuggestions");
            shoot(QStringLiteral("card-connected-suggestions-") + suffix);
            call("patientCardPreview", "endEditing");
            set("patientCardPreview", "folded", false);
            shootPopup("patientCardPreview/bdayFloatingMenu",
                       QStringLiteral("card-birthday-popup-") + suffix);
            shootPopup("patientCardPreview/genderFloatingMenu",
                       QStringLiteral("card-gender-chooser-") + suffix);
            // Its first option reached by Tab, with its focus frame.
            call("patientCardPreview/genderFloatingMenu", "open");
            step([this] { QTest::keyClick(m_window, Qt::Key_Tab); });
            shoot(QStringLiteral("card-gender-chooser-focus-") + suffix);
            call("patientCardPreview/genderFloatingMenu", "close");
            call("patientCardPreview", "showUnlinkedResults");
            call("patientCardPreview", "openWarning");
            shoot(QStringLiteral("card-blocked-") + suffix);
            call("patientCardPreview", "closeWarning");
            shoot(QStringLiteral("card-connected-no-study-id-") + suffix);
            call("patientCardPreview", "showPatient");
            set("patientCardPreview", "page", QStringLiteral("patient"));
            shoot(QStringLiteral("card-patient-unfolded-") + suffix);
            set("patientCardPreview", "folded", true);
            shoot(QStringLiteral("card-patient-folded-") + suffix);
        }
    }

    // --- screening screens ---
    // The results page of a keratometry-model measurement (triggered, skipped and
    // oblique rows) with the screening editor of its options menu (main page, a
    // category page with a user guideline) and the screening block of the device
    // settings, in English and in German, over the main view (ScreeningPreview.qml).
    void planScreeningShots()
    {
        addPage(QStringLiteral("qrc:/screenshots/ScreeningPreview.qml"), QStringLiteral("screeningPreview"));
        call("screeningPreview", "seed");
        for (const char* language : {"EN", "DE"}) {
            with("screeningPreview", [language](QObject* preview) {
                return QMetaObject::invokeMethod(preview, "setLanguage",
                                                 Q_ARG(QVariant, QLatin1String(language)));
            });
            for (const ScreenClass& size : kScreenClasses) {
                const QString suffix = QStringLiteral("%1-%2").arg(
                    QLatin1String(language).toString().toLower(), QLatin1String(size.name));
                resize(size);
                call("screeningPreview", "showResults");
                shoot(QStringLiteral("screening-results-") + suffix);
                call("screeningPreview", "openEditor");
                shoot(QStringLiteral("screening-editor-") + suffix);
                with("screeningPreview", [](QObject* preview) {
                    return QMetaObject::invokeMethod(preview, "openCategory", Q_ARG(QVariant, 1));
                });
                shoot(QStringLiteral("screening-category-") + suffix);
                call("screeningPreview", "closeEditor");
                call("screeningPreview", "showSettings");
                shoot(QStringLiteral("screening-settings-") + suffix);
            }
        }
        // The shots that follow are in the run's language again, without this page.
        with("screeningPreview", [this](QObject* preview) {
            return QMetaObject::invokeMethod(preview, "setLanguage", Q_ARG(QVariant, QVariant(m_language)));
        });
        set("screeningPreview", "visible", false);
    }
    // --- end of the screening screens ---

    // --- patient card: prescriptions and additional information ---
    // The card holding a filled record and no record (every value "-"), the acuity in
    // its four notations and the eyes as R and L (the prescriptions' part of the
    // card), and the ocular-conditions pop-up.
    // The whole unfolded card, top to bottom, as card-<name>-top, -lower and -bottom.
    void shootWholeCard(const QString& name, const QString& suffix, bool stacked)
    {
        const int scrolls[] = {0, stacked ? 1000 : 400, stacked ? 2000 : 400};
        const char* const parts[] = {"top", "lower", "bottom"};
        for (int i = 0; i < 3; ++i) {
            set("patientCardPreview", "scrollY", scrolls[i]);
            shoot(QStringLiteral("card-%1-%2-%3").arg(name, QLatin1String(parts[i]), suffix));
        }
    }

    void planPatientRecordShots()
    {
        const char* const acuityNames[] = {"decimal", "logmar", "feet", "metres"};
        for (const ScreenClass& size : kScreenClasses) {
            const QString suffix = QLatin1String(size.name);
            const bool stacked = size.width <= 1050;
            resize(size);
            set("patientCardPreview", "page", QStringLiteral("connected"));
            set("patientCardPreview", "folded", false);
            call("patientCardPreview", "showFilledRecord");
            shootWholeCard(QStringLiteral("filled"), suffix, stacked);
            set("patientCardPreview", "scrollY", stacked ? 300 : 0);
            for (int notation = 0; notation < 4; ++notation) {
                set("patientCardPreview", "vaNotation", notation);
                shoot(QStringLiteral("card-acuity-%1-%2").arg(QLatin1String(acuityNames[notation]), suffix));
            }
            set("patientCardPreview", "vaNotation", 0);
            set("patientCardPreview", "eyeNotation", 1);
            shoot(QStringLiteral("card-eyes-rl-") + suffix);
            set("patientCardPreview", "scrollY", stacked ? 1500 : 400);
            shoot(QStringLiteral("card-eyes-rl-lower-") + suffix);
            set("patientCardPreview", "eyeNotation", 0);
            call("patientCardPreview", "openConditions");
            shoot(QStringLiteral("card-conditions-popup-") + suffix);
            call("patientCardPreview", "closeConditions");
            call("patientCardPreview", "showEmptyRecord");
            shootWholeCard(QStringLiteral("empty"), suffix, stacked);
        }
    }
    // --- end of the patient card's prescriptions and additional information ---

    // Lays a page of the runner's own over the main view, under the given object name.
    void addPage(const QString& url, const QString& name)
    {
        step([this, url, name] {
            auto* host = qobject_cast<QQuickItem*>(find("mainView"));
            QQmlComponent component(qmlEngine(m_window), QUrl(url));
            QObject* made = host ? component.create(qmlContext(host)) : nullptr;
            if (auto* page = qobject_cast<QQuickItem*>(made)) {
                page->setObjectName(name);
                page->setParent(host);
                page->setParentItem(host);
                return;
            }
            qCritical() << "[Screenshots] cannot show" << url << component.errorString();
            delete made;
            m_failed = true;
        });
    }

    // --- aberrometry chart cards ---
    // The wavefront map and Zernike coefficient cards on a page of the runner's own
    // (ChartsPreview.qml) over the My Device section, with the surfaces of the program's
    // own analysis asked for through the facade: each aberration mode at every size
    // (the lower card scrolled into view where the cards stand one above the other),
    // and both pop-ups. The 3-D map needs OpenGL, which only the X server gives here.
    void planChartShots()
    {
        if (m_window->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL) {
            qWarning() << "[Screenshots] no OpenGL (run under Xvfb): the chart cards' shots are skipped";
            return;
        }
        hide("menuStage");
        hide("patientCardPreview");
        set("sideNavBar", "currentIndex", 1);
        addPage(QStringLiteral("qrc:/screenshots/ChartsPreview.qml"), QStringLiteral("chartsPreview"));
        settleUntil(QStringLiteral("the analysis answered"), [this] {
            QObject* page = find("chartsPreview");
            return page && page->property("answered").toBool();
        });
        const char* const modes[] = {"loahoa", "loa", "hoa"};
        for (const ScreenClass& size : kScreenClasses) {
            const QString suffix = QLatin1String(size.name);
            resize(size);
            for (int mode = 1; mode <= 3; ++mode) {
                set("chartsPreview", "aberrationsMode", mode);
                set("chartsPreview", "scrollY", 0);
                shoot(QStringLiteral("charts-%1-%2").arg(QLatin1String(modes[mode - 1]), suffix));
                if (size.width <= 1050) {
                    set("chartsPreview", "scrollY", 1000);
                    shoot(QStringLiteral("charts-%1-lower-%2").arg(QLatin1String(modes[mode - 1]), suffix));
                }
            }
            // The value tool tip over z8 and, on the large screen, both info tool tips.
            set("chartsPreview", "scrollY", 1000);
            with("chartsPreview/zernikeCoefficientsSection/chartView", [](QObject* chart) {
                return QMetaObject::invokeMethod(chart, "calculateToolTipPosition", Q_ARG(QVariant, 2));
            });
            shoot(QStringLiteral("charts-value-tooltip-") + suffix);
            set("chartsPreview", "scrollY", 0);
            if (size.width > 1050) {
                const std::pair<const char*, const char*> cards[] = {
                    {"chartsPreview/wavefrontMapSection", "wavefront"},
                    {"chartsPreview/zernikeCoefficientsSection", "zernike"}};
                for (const auto& [card, name] : cards) {
                    set(card, "__showToolTip", true);
                    shoot(QStringLiteral("charts-info-tooltip-%1-").arg(QLatin1String(name)) + suffix);
                    set(card, "__showToolTip", false);
                }
            }
            set("chartsPreview", "aberrationsMode", 1);
            shootPopup("chartsPreview/popupWaveFrontsMap",
                       QStringLiteral("charts-popup-wavefront-") + suffix);
            shootPopup("chartsPreview/popupZernikeCoefficient",
                       QStringLiteral("charts-popup-zernike-") + suffix);
        }
        // The pages shot next show only themselves.
        set("chartsPreview", "visible", false);
    }
    // --- end of the aberrometry chart cards ---

    // --- support tab ---
    // The support page, the technical support page (opened through the online probe,
    // which asks the runner's own local server) with its advanced actions, its loading
    // page at 40 %, the three service-request pages and the open country list.
    void invokeWith(const char* objectName, const char* method, const QVariant& argument)
    {
        with(objectName, [method, argument](QObject* target) {
            return QMetaObject::invokeMethod(target, method, Q_ARG(QVariant, argument));
        });
    }

    void planSupportShots()
    {
        for (const char* earlier : {"menuStage", "patientCardPreview"})
            hide(earlier);
        set("sideNavBar", "currentIndex", 2);
        shootAtEverySize(QStringLiteral("support-main"));
        invokeWith("supportSection", "rowClicked", 4);
        settleUntil(QStringLiteral("the technical support page"),
                    [this] { return find("technicalSupportPage"); });
        const char* page = "technicalSupportPage";
        set(page, "__advancedSettingsVisible", true);
        const QString scan = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                             QStringLiteral("/scan 1 é.jpg");
        step([scan] {
            QFile file(scan);
            if (file.open(QIODevice::WriteOnly))
                file.write("scan");
        });
        invokeWith(page, "addAttachment", QUrl::fromLocalFile(scan).toString(QUrl::FullyEncoded));
        const QList<std::pair<const char*, QVariant>> values = {
            {"__nameTextField", QStringLiteral("Ann Berg")},
            {"__emailTextField", QStringLiteral("ann.berg@example.org")},
            {"__phoneNumberTextField", QStringLiteral("+47 555 01 234")},
            {"__addressTextField", QStringLiteral("Harbour Road 12")},
            {"__countryFieldTextField", QStringLiteral("Norway")},
            {"__productModelSelected", QStringLiteral("Brenvik Solo")},
            {"__deviceSerialTextField", QStringLiteral("N2300042")}};
        for (const auto& [property, value] : values)
            set(page, property, value);
        for (const ScreenClass& size : kScreenClasses) {
            const QString suffix = QLatin1String(size.name);
            resize(size);
            shoot(QStringLiteral("support-technical-") + suffix);
            shootPopup("technicalSupportPage/ticketAttachmentChangedMsg",
                       QStringLiteral("support-attachment-changed-") + suffix);
            set(page, "__loadingPageEnabled", true);
            set(page, "__technicalSupportProgressPercent", 40);
            shoot(QStringLiteral("support-loading-") + suffix);
            set(page, "__loadingPageEnabled", false);
            set(page, "__technicalSupportProgressPercent", -1);
            set(page, "__technicalSupportFormPopUpVisible", true);
            shoot(QStringLiteral("support-form-1-") + suffix);
            call("technicalSupportPage/serviceRequestPage1", "tryNext");
            shoot(QStringLiteral("support-form-2-") + suffix);
            set("technicalSupportPage/page2Flickable", "contentY", 300);
            call("technicalSupportPage/countryPopup", "open");
            shoot(QStringLiteral("support-country-list-") + suffix);
            call("technicalSupportPage/countryPopup", "close");
            call("technicalSupportPage/serviceRequestPage2", "tryNext");
            shoot(QStringLiteral("support-form-3-") + suffix);
            set("technicalSupportPage/page3Flickable", "contentY", 700);
            shoot(QStringLiteral("support-form-3-lower-") + suffix);
            call(page, "resetForm");
            set(page, "__technicalSupportFormPopUpVisible", false);
        }
    }
    // --- end of the support tab ---

    // --- records page of the Patient Log ---
    // A patient database of three devices and a few patients, written when the
    // program runs; the page reads it when the section is shown. At every size: both
    // tabs, the screening column and its outcome filter, the filter bar in use, a
    // selection, an empty list and the busy list, the page's messages and the save
    // dialog.
    // The program's patients folder; empty (and the run failed) when there is none.
    QString patientsFolder()
    {
        QObject* controller = facade();
        QString folder;
        if (!controller ||
            !QMetaObject::invokeMethod(controller, "getPatientsDir", Q_RETURN_ARG(QString, folder)) ||
            folder.isEmpty()) {
            qCritical() << "[Screenshots] no patients folder";
            m_failed = true;
            return QString();
        }
        return folder;
    }

    void fillPatientLog()
    {
        step([this] {
            const QString patientsDir = patientsFolder();
            if (patientsDir.isEmpty())
                return;
            // None is the simulated device's: sets stored under its serial number that the
            // device does not hold would be results whose frames it never sends, and its
            // synchronisation would end incomplete.
            const QStringList serials{QStringLiteral("K2300117"), QStringLiteral("N2100045"),
                                      QStringLiteral("N2200310")};
            const QList<RecordsFixture::Patient> patients{
                {QStringLiteral("00001"), QStringLiteral("Ana Lindqvist")},
                {QStringLiteral("00002"), QStringLiteral("Bo Hansen")},
                {QStringLiteral("SCH-2025-0147"), QStringLiteral("Carmen de la Fuente Villanueva-Ortega")},
                {QStringLiteral("00004"), QStringLiteral("Dmitri Sokolov")},
                {QStringLiteral("00005"), QStringLiteral("Eun-ji Park")}};
            QList<RecordsFixture::ResultSet> sets;
            const QDateTime start(QDate(2025, 1, 6), QTime(9, 15, 30));
            for (int i = 0; i < 36; ++i) {
                RecordsFixture::ResultSet set;
                set.serialNumber = serials.at(i % 3);
                set.patientId = 1 + i / 3;
                set.measured = start.addDays(i * 2).addSecs(i * 600);
                set.studyId = i % 4 == 3 ? QString() : patients.at(i % patients.size()).studyId;
                set.sphere = -2.5 + (i % 9) * 0.5;
                set.cylinder = -(i % 5) * 0.5;
                sets.append(set);
            }
            if (!RecordsFixture::store(patientsDir, sets, patients)) {
                qCritical() << "[Screenshots] cannot fill the patient database";
                m_failed = true;
            }
        });
    }

    void callPage(const char* method, const QVariantList& arguments = {})
    {
        with("recordsPage", [method, arguments](QObject* page) {
            QGenericArgument a[3];
            for (int i = 0; i < arguments.size() && i < 3; ++i)
                a[i] = Q_ARG(QVariant, arguments.at(i));
            return QMetaObject::invokeMethod(page, method, a[0], a[1], a[2]);
        });
    }

    bool pageBusy() const
    {
        QObject* page = find("recordsPage");
        return !page || page->property("__busy").toBool();
    }

    void screening(bool on)
    {
        step([this, on] {
            QObject* controller = facade();
            if (!controller || !QMetaObject::invokeMethod(controller, "setScreeningConfiguration",
                                                          Q_ARG(bool, on), Q_ARG(bool, false)))
                m_failed = true;
        });
        settleUntil(QStringLiteral("the batch screening ends"), [this] { return !pageBusy(); });
    }

    void planRecordsShots()
    {
        hide("menuStage");
        hide("patientCardPreview");
        fillPatientLog();
        set("sideNavBar", "currentIndex", 0);
        for (const ScreenClass& size : kScreenClasses) {
            const QString suffix = QLatin1Char('-') + QLatin1String(size.name);
            resize(size);
            shoot(QStringLiteral("records-results") + suffix);
            callPage("switchTab", {true});
            shoot(QStringLiteral("records-patients") + suffix);
            screening(true);
            shoot(QStringLiteral("records-patients-screening") + suffix);
            callPage("switchTab", {false});
            settleUntil(QStringLiteral("the batch screening ends"), [this] { return !pageBusy(); });
            shoot(QStringLiteral("records-screening") + suffix);
            callPage("passFilterChosen", {2});
            shoot(QStringLiteral("records-screening-not-pass") + suffix);
            callPage("passFilterChosen", {0});
            screening(false);

            set("recordsPage", "__dateFrom", QStringLiteral("2025-02-01"));
            set("recordsPage", "__dateTo", QStringLiteral("2025-03-31"));
            callPage("serialChosen", {1});
            callPage("syncFilterUI");
            settleUntil(QStringLiteral("the filtered rows"), [this] { return !pageBusy(); });
            shoot(QStringLiteral("records-filters") + suffix);
            callPage("resetFilters");

            callPage("checkAction", {1, 0});
            callPage("checkAction", {4, int(Qt::ShiftModifier)});
            shoot(QStringLiteral("records-selection") + suffix);
            callPage("deselectAllItems");

            set("recordsPage", "__exportLoading", true);
            shoot(QStringLiteral("records-busy") + suffix);
            set("recordsPage", "__exportLoading", false);

            set("recordsPage", "filter", QStringLiteral("no such record"));
            callPage("filterRecords");
            shoot(QStringLiteral("records-empty") + suffix);
            // A patient database whose records still read but that cannot be used: the cause
            // above the listed rows, and no add or delete.
            set("recordsPage", "filter", QString());
            callPage("filterRecords");
            set("recordsPage", "__databaseFault", int(ProjectEnums::STORAGE_DAMAGED));
            shoot(QStringLiteral("records-database-damaged") + suffix);
            callPage("switchTab", {true});
            set("recordsPage", "__databaseFault", int(ProjectEnums::STORAGE_NOT_WRITABLE));
            shoot(QStringLiteral("records-database-not-writable") + suffix);
            // The start on a full disk: the file cannot even be read, and nothing is listed.
            set("recordsPage", "filter", QStringLiteral("no such record"));
            callPage("filterRecords");
            set("recordsPage", "__databaseFault", int(ProjectEnums::STORAGE_FULL));
            shoot(QStringLiteral("records-database-full") + suffix);
            // An older file that could not be brought up to date: the longest of the causes.
            set("recordsPage", "__databaseFault", int(ProjectEnums::STORAGE_ROWS_LOST));
            shoot(QStringLiteral("records-database-rows-lost") + suffix);
            set("recordsPage", "__databaseFault", int(ProjectEnums::STORAGE_NOT_UPDATED));
            shoot(QStringLiteral("records-database-not-updated") + suffix);
            set("recordsPage", "__databaseFault", int(ProjectEnums::STORAGE_IN_USE));
            shoot(QStringLiteral("records-database-in-use") + suffix);
            set("recordsPage", "__databaseFault", int(ProjectEnums::STORAGE_FILE_TOO_LARGE));
            shoot(QStringLiteral("records-database-too-large") + suffix);
            set("recordsPage", "__databaseFault", int(ProjectEnums::STORAGE_OK));
            callPage("switchTab", {false});
            set("recordsPage", "filter", QString());
            callPage("filterRecords");
        }
        for (const ScreenClass& size : kScreenClasses) {
            const QString suffix = QLatin1Char('-') + QLatin1String(size.name);
            resize(size);
            callPage("checkAction", {0, 0});
            callPage("__deleteOrExportClicked", {0});
            shoot(QStringLiteral("records-confirm-delete") + suffix);
            call("recordsPage/msg", "close");
            callPage("__deleteOrExportClicked", {1});
            shoot(QStringLiteral("records-confirm-export") + suffix);
            call("recordsPage/msg", "close");
            callPage("deselectAllItems");
            // No action after the message: it offers OK alone.
            callPage("__showExportMessage",
                     {2, QStringLiteral("The selected patient has no assigned results and cannot proceed."),
                      QVariant()});
            shoot(QStringLiteral("records-export-error") + suffix);
            call("warningExportingCsvMsg", "close");
            for (const auto& [fault, name] :
                 {std::pair{int(ProjectEnums::EXPORT_NO_FOLDER), "records-export-failed"},
                  {int(ProjectEnums::EXPORT_FOLDER_NOT_WRITABLE), "records-export-failed-not-writable"},
                  {int(ProjectEnums::EXPORT_FILE_TOO_LARGE), "records-export-failed-too-large"}}) {
                step([this, fault = fault] {
                    QObject* controller = facade();
                    if (!controller ||
                        !QMetaObject::invokeMethod(controller, "exportFailed", Q_ARG(int, fault)))
                        m_failed = true;
                });
                shoot(QLatin1String(name) + suffix);
                call("warningExportingCsvMsg", "close");
            }
            callPage("showScreeningVersionBlockedMsg");
            shoot(QStringLiteral("records-firmware-blocked") + suffix);
            call("screeningVersionBlockedMsg", "close");
            callPage("__askWhereToSave");
            shoot(QStringLiteral("records-save-dialog") + suffix);
            call("exportCSVFileDialog", "close");
        }
    }
    // --- end of the records page ---

    // --- device settings pages ---
    // The device settings page of the connected simulated device, for the model with
    // keratometer and the basic model at every size (the single column also scrolled
    // down), an option list, the keratometric-index warning, the erase confirmation,
    // the synchronisation warning (also as after a failed synchronisation) and the
    // developer settings page. The device holds a few results, which the connection
    // copies whole.
    static constexpr int kSimulatedResults = 8;
    SimDatabaseService* m_settingsDevice = nullptr;

    QQuickItem* sectionPage() const
    {
        QObject* section = find("myDeviceSection");
        return section ? section->property("currentItem").value<QQuickItem*>() : nullptr;
    }

    bool sectionShows(const QString& title) const
    {
        QQuickItem* page = sectionPage();
        return page && page->property("__title").toString() == title;
    }

    // The simulated device of another model reports its shadow.
    void deviceModel(int model)
    {
        step([this, model] {
            DeviceSimOptions options = m_sim->options();
            options.model = model;
            m_sim->setOptions(options);
            if (SimConnection* control = m_sim->connection(DeviceSimOptions::Service::Control))
                control->sendMessage(QStringLiteral("shadowAvailable"), m_settingsDevice->shadow());
        });
    }

    // Scrolls the settings to `contentY`, or as far down as they go.
    void scrollSettings(qreal contentY)
    {
        with("deviceSettingsPage/settingsView", [contentY](QObject* view) {
            const qreal end = view->property("contentHeight").toReal() - view->property("height").toReal();
            return view->setProperty("contentY", qMax<qreal>(0, qMin(contentY, end)));
        });
    }

    void clickButton(const char* path)
    {
        step([this, path] {
            auto* item = qobject_cast<QQuickItem*>(find(path));
            if (!item) {
                qCritical() << "[Screenshots] no" << path;
                m_failed = true;
                return;
            }
            const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
            QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        });
    }

    void planSettingsShots()
    {
        step([this] {
            for (const char* preview : {"patientCardPreview", "screeningPreview"}) {
                if (QObject* shown = find(preview))
                    shown->setProperty("visible", false);
            }
        });
        set("sideNavBar", "currentIndex", 1);
        step([this] {
            DeviceSimOptions options = m_sim->options();
            options.results = kSimulatedResults;
            m_settingsDevice = new SimDatabaseService(m_sim, options);
        });
        with("myDeviceSection", [this](QObject*) {
            QObject* controller = facade();
            return controller &&
                   QMetaObject::invokeMethod(controller, "connectToDevice",
                                             Q_ARG(QString, QStringLiteral("00:00:00:00:00:01")));
        });
        settleUntil(
            QStringLiteral("the connected page"),
            [this] { return sectionShows(QStringLiteral("DeviceConnectedPage")); }, 30000);
        step([this] {
            QQuickItem* page = sectionPage();
            if (!page || !QMetaObject::invokeMethod(page, "showSettingsScreen"))
                m_failed = true;
        });
        settleUntil(QStringLiteral("the settings page"),
                    [this] { return sectionShows(QStringLiteral("DeviceSettingsPage")); });
        for (const int model : {1, 0}) {
            deviceModel(model);
            const QString name = model == 1 ? QStringLiteral("keratometry") : QStringLiteral("basic");
            for (const ScreenClass& size : kScreenClasses) {
                const QString suffix = QStringLiteral("%1-%2").arg(name, QLatin1String(size.name));
                resize(size);
                scrollSettings(0);
                shoot(QStringLiteral("settings-") + suffix);
                if (size.width <= 1050) {
                    scrollSettings(700);
                    shoot(QStringLiteral("settings-middle-") + suffix);
                    scrollSettings(5000);
                    shoot(QStringLiteral("settings-bottom-") + suffix);
                }
            }
        }
        deviceModel(1);
        resize(kScreenClasses[1]);
        scrollSettings(0);
        clickButton("languageRow/roundButton");
        shoot(QStringLiteral("settings-option-list-language-medium"));
        call("basicSettingsMenu", "close");
        clickButton("screenTimeoutRow/roundButton");
        shoot(QStringLiteral("settings-option-list-timeout-medium"));
        call("basicSettingsMenu", "close");
        resize(kScreenClasses[2]);
        clickButton("keratometricIdxMenu/roundButton");
        shoot(QStringLiteral("settings-index-warning-large"));
        clickButton("keratometryIndexWarningMsg/okBtn");
        shoot(QStringLiteral("settings-index-list-large"));
        call("prescriptionMenu", "close");
        clickButton("eraseDataRow/roundButton");
        shoot(QStringLiteral("settings-erase-confirmation-large"));
        call("restoreConfirmationMsg", "close");
        shootPopup("syncWarningMsg", QStringLiteral("settings-sync-warning-large"));
        resize(kScreenClasses[0]);
        shootPopup("syncWarningMsg", QStringLiteral("settings-sync-warning-small"));
        shootPopup("notSentMsg", QStringLiteral("settings-not-sent-small"));
        // After a failed synchronisation the warning gives its cause, here the longest.
        step([this] {
            QObject* message = find("syncWarningMsg");
            QQmlExpression expression(
                qmlContext(message), message,
                QStringLiteral("secondaryInfo = VxLanguage.translatedText.Messages"
                               ".EraseNotAllStored + \"\\n\" + VxLanguage.storageFaultText("
                               "ENUMS.OTHER_RESULTS_STORED, true)"));
            expression.evaluate();
            if (!message || expression.hasError()) {
                qCritical() << "[Screenshots] cannot show the not-stored warning" << expression.error();
                m_failed = true;
            }
        });
        for (const ScreenClass& size : kScreenClasses) {
            resize(size);
            shootPopup("syncWarningMsg",
                       QStringLiteral("settings-not-stored-warning-") + QLatin1String(size.name));
        }
        with("deviceStateSettings",
             [](QObject* block) { return QMetaObject::invokeMethod(block, "openDeveloperSettings"); });
        settleUntil(QStringLiteral("the developer page"),
                    [this] { return sectionShows(QStringLiteral("DevelSettingsPage")); });
        for (const ScreenClass& size : kScreenClasses) {
            resize(size);
            shoot(QStringLiteral("settings-developer-") + QLatin1String(size.name));
        }
    }
    // --- end of the device settings pages ---

    // --- detailed results screen ---
    // The screen as the device section opens it (DetailedResultsPreview.qml) with a
    // refraction-and-keratometry result once its analysis has saved its pictures, at every
    // size scrolled from top to bottom, and its three pop-ups; then the result without a
    // pupil diameter and a keratometry-only result.
    void planDetailedResultsShots()
    {
        step([this] {
            // The pages laid over the section before, where there are.
            for (const char* earlier : {"chartsPreview", "patientCardPreview"}) {
                if (QObject* page = find(earlier))
                    page->setProperty("visible", false);
            }
        });
        hide("menuStage");
        set("sideNavBar", "currentIndex", 1);
        addPage(QStringLiteral("qrc:/screenshots/DetailedResultsPreview.qml"),
                QStringLiteral("detailedResultsPreview"));
        for (const ScreenClass& size : kScreenClasses) {
            const QString suffix = QLatin1String(size.name);
            resize(size);
            // The busy state lasts only while the analysis runs: shot as the page opens.
            step([this, suffix] {
                if (QObject* preview = find("detailedResultsPreview"))
                    preview->setProperty("measureMode", 0);
                const QString path =
                    QDir(m_outputDir).filePath(QStringLiteral("detailed-results-busy-%1.png").arg(suffix));
                if (!m_window->grabWindow().save(path)) {
                    qCritical() << "[Screenshots] could not write" << path;
                    m_failed = true;
                }
            });
            set("detailedResultsPreview", "measureMode", 0);
            settleUntil(QStringLiteral("the analysis saved its pictures"), [this] {
                QObject* preview = find("detailedResultsPreview");
                return preview && preview->property("saved").toBool();
            });
            // The last page is clamped to the bottom of the content.
            const int pages = size.width > 1050 ? 2 : 4;
            for (int page = 0; page < pages; ++page) {
                set("detailedResultsPreview", "scrollY", page * 700);
                shoot(QStringLiteral("detailed-results-%1-%2").arg(page).arg(suffix));
            }
            set("detailedResultsPreview", "scrollY", 0);
            shootPopup("detailedResultsPreview/popupWaveFrontsMap",
                       QStringLiteral("detailed-results-popup-wavefront-") + suffix);
            shootPopup("detailedResultsPreview/popupRetinalImage",
                       QStringLiteral("detailed-results-popup-retinal-") + suffix);
            shootPopup("detailedResultsPreview/popupZernikeCoefficient",
                       QStringLiteral("detailed-results-popup-zernike-") + suffix);
            // A result without a pupil diameter after the one with points: the 3-D view
            // shows its own empty range.
            set("detailedResultsPreview", "withoutPupil", true);
            settleUntil(QStringLiteral("the screen without a pupil diameter is ready"), [this] {
                QObject* preview = find("detailedResultsPreview");
                return preview && preview->property("saved").toBool();
            });
            // The map lies below the first page where the cards stand one above the other.
            set("detailedResultsPreview", "scrollY", size.width > 1050 ? 0 : 540);
            shoot(QStringLiteral("detailed-results-no-pupil-") + suffix);
            set("detailedResultsPreview", "scrollY", 0);
            set("detailedResultsPreview", "measureMode", 2);
            shoot(QStringLiteral("detailed-results-keratometry-only-") + suffix);
            set("detailedResultsPreview", "withoutPupil", false);
        }
        set("detailedResultsPreview", "visible", false);
    }
    // --- end of the detailed results screen ---

    // --- connected-device page ---
    // Both models over a device of the runner's own, the card folded and unfolded, the
    // timeline with a keratometry error and screening verdicts, and the page's messages.
    void planConnectedPageShots()
    {
        hide("menuStage");
        hide("patientCardPreview");
        addPage(QStringLiteral("qrc:/screenshots/ConnectedPagePreview.qml"),
                QStringLiteral("connectedPagePreview"));
        for (const ScreenClass& size : kScreenClasses) {
            const QString suffix = QLatin1String(size.name);
            const bool large = size.width > 1050;
            resize(size);
            set("connectedPagePreview", "model", 1);
            set("connectedPagePreview", "__alias", QStringLiteral("Brenvik Solo 2"));
            set("connectedPagePreview", "screening", false);
            // A new serial number asks for the firmware check; offline it opens a message.
            call("offlineUpdateMsg", "close");
            set("connectedPagePreview", "__folded", true);
            set("connectedPagePreview", "scrollY", 0);
            shoot(QStringLiteral("connected-keratometry-folded-") + suffix);
            set("connectedPagePreview", "scrollY", large ? 300 : 520);
            shoot(QStringLiteral("connected-keratometry-timeline-") + suffix);
            set("connectedPagePreview", "screening", true);
            shoot(QStringLiteral("connected-keratometry-screening-") + suffix);
            set("connectedPagePreview", "scrollY", 0);
            set("connectedPagePreview", "__folded", false);
            shoot(QStringLiteral("connected-keratometry-unfolded-") + suffix);
            set("connectedPagePreview", "__folded", true);
            set("connectedPagePreview", "model", 0);
            set("connectedPagePreview", "screening", false);
            call("offlineUpdateMsg", "close");
            shoot(QStringLiteral("connected-basic-folded-") + suffix);
            set("connectedPagePreview", "scrollY", large ? 300 : 520);
            shoot(QStringLiteral("connected-basic-timeline-") + suffix);
            set("connectedPagePreview", "scrollY", 0);
            const char* const messages[][2] = {{"disconnect", "openDisconnectMessage"},
                                               {"blocked", "openBlockedMessage"},
                                               {"unlink", "openUnlinkMessage"}};
            for (const auto& message : messages) {
                call("connectedPagePreview", message[1]);
                shoot(QStringLiteral("connected-message-%1-%2").arg(QLatin1String(message[0]), suffix));
                call("connectedPagePreview", "closeMessages");
            }
        }
        set("connectedPagePreview", "visible", false);
    }
    // --- end of the connected-device page ---

    // --- patient page toolbar and add-result pop-up ---
    // The toolbar of a result set and of a patient, with its options menu, and the
    // add-result pop-up over the patient database the records shots stored: its
    // unassigned sets, a query, and a query that matches nothing.
    void searchAddResult(const QString& query)
    {
        with("patientToolbarPreview", [query](QObject* preview) {
            return QMetaObject::invokeMethod(preview, "search", Q_ARG(QVariant, query));
        });
    }

    void planPatientToolbarShots()
    {
        set("sideNavBar", "currentIndex", 0);
        addPage(QStringLiteral("qrc:/screenshots/PatientToolbarPreview.qml"),
                QStringLiteral("patientToolbarPreview"));
        for (const ScreenClass& size : kScreenClasses) {
            const QString suffix = QLatin1String(size.name);
            resize(size);
            for (const QString& tab : {QStringLiteral("Results"), QStringLiteral("Patients")}) {
                set("patientToolbarPreview", "headerSelected", tab);
                shoot(QStringLiteral("patient-toolbar-%1-%2").arg(tab.toLower(), suffix));
            }
            call("patientToolbarPreview/patientToolbar/hamburgerMenu", "menuClicked");
            shoot(QStringLiteral("patient-toolbar-menu-") + suffix);
            call("patientToolbarPreview/patientToolbar/hamburgerMenu", "menuClicked");
            call("patientToolbarPreview", "openAddResult");
            const QString queries[][2] = {{QString(), QString()},
                                          {QStringLiteral("k23"), QStringLiteral("-search")},
                                          {QStringLiteral("no such set"), QStringLiteral("-empty")}};
            for (const auto& query : queries) {
                searchAddResult(query[0]);
                shoot(QStringLiteral("add-result%1-%2").arg(query[1], suffix));
            }
            searchAddResult(QString());
            call("patientToolbarPreview", "closeAddResult");
        }
        set("patientToolbarPreview", "visible", false);
    }
    // --- end of the patient page toolbar and add-result pop-up ---

    // --- patient page ---
    // A patient with two result sets of the keratometry model, opened from the Patients
    // tab, with the timeline scrolled into view, the add-result pop-up and the page's
    // five study-id messages; a set no patient owns, opened from the Results tab.
    void fillPatientPageRecords()
    {
        step([this] {
            const QString patientsDir = patientsFolder();
            if (patientsDir.isEmpty())
                return;
            QList<RecordsFixture::ResultSet> sets;
            const struct
            {
                int patientId;
                QDateTime measured;
                const char* studyId;
                double sphere;
                double cylinder;
            } rows[] = {{41, QDateTime(QDate(2025, 5, 12), QTime(10, 4, 12)), "SCH-2025-0200", -1.75, -0.75},
                        {42, QDateTime(QDate(2025, 6, 2), QTime(14, 30, 5)), "SCH-2025-0200", -2.0, -0.5},
                        {43, QDateTime(QDate(2025, 6, 3), QTime(9, 12, 40)), "", 0.75, -1.25}};
            for (const auto& row : rows) {
                RecordsFixture::ResultSet set;
                set.serialNumber = QStringLiteral("K2300117");
                set.resetIndex = 2;
                set.patientId = row.patientId;
                set.measured = row.measured;
                set.studyId = QString::fromLatin1(row.studyId);
                set.sphere = row.sphere;
                set.cylinder = row.cylinder;
                sets.append(set);
            }
            if (!RecordsFixture::store(
                    patientsDir, sets,
                    {{QStringLiteral("SCH-2025-0200"), QStringLiteral("Ingrid Solberg")}})) {
                qCritical() << "[Screenshots] cannot add the patient page's records";
                m_failed = true;
            }
        });
    }

    // The records page opens a record as a click on its row does.
    void openRecord(const QString& studyId, int patientId, const QString& tab)
    {
        with("recordsPage", [=](QObject* page) {
            return QMetaObject::invokeMethod(
                page, "recordSelected", Q_ARG(QString, studyId), Q_ARG(int, patientId), Q_ARG(int, 0),
                Q_ARG(QString, QStringLiteral("K2300117")), Q_ARG(int, 2), Q_ARG(QString, tab));
        });
        settleUntil(QStringLiteral("the patient page shows"),
                    [this] { return find("patientPage") != nullptr; });
    }

    void closePatientPage()
    {
        call("patientPage", "backToRecords");
        settleUntil(QStringLiteral("the records page shows again"),
                    [this] { return find("patientPage") == nullptr && find("recordsPage") != nullptr; });
    }

    void scrollPatientPage(int y)
    {
        with("patientPage/scroll", [y](QObject* scroll) {
            auto* flickable = scroll->property("contentItem").value<QObject*>();
            return flickable && flickable->setProperty("contentY", y);
        });
    }

    void planPatientPageShots()
    {
        hide("menuStage");
        hide("patientCardPreview");
        fillPatientPageRecords();
        set("sideNavBar", "currentIndex", 0);
        const char* const messages[][2] = {{"duplicated-id", "patientPage/duplicatedIdMsg"},
                                           {"empty-id", "patientPage/emptyIdMsg"},
                                           {"create-patient", "patientPage/createPatientMsg"},
                                           {"reassign", "patientPage/reassignMsg"},
                                           {"unassign", "patientPage/unassignMsg"}};
        for (const ScreenClass& size : kScreenClasses) {
            const QString suffix = QLatin1String(size.name);
            const bool large = size.width > 1050;
            resize(size);
            openRecord(QStringLiteral("SCH-2025-0200"), 0, QStringLiteral("Patients"));
            shoot(QStringLiteral("patient-two-sets-") + suffix);
            set("patientPage", "__databaseFault", int(ProjectEnums::STORAGE_DAMAGED));
            shoot(QStringLiteral("patient-database-damaged-") + suffix);
            set("patientPage", "__databaseFault", int(ProjectEnums::STORAGE_FULL));
            shoot(QStringLiteral("patient-database-full-") + suffix);
            set("patientPage", "__databaseFault", int(ProjectEnums::STORAGE_IN_USE));
            shoot(QStringLiteral("patient-database-in-use-") + suffix);
            set("patientPage", "__databaseFault", int(ProjectEnums::STORAGE_FILE_TOO_LARGE));
            shoot(QStringLiteral("patient-database-too-large-") + suffix);
            set("patientPage", "__databaseFault", int(ProjectEnums::STORAGE_OK));
            scrollPatientPage(large ? 380 : 520);
            shoot(QStringLiteral("patient-two-sets-timeline-") + suffix);
            scrollPatientPage(0);
            call("patientPage/addResultPopup", "open");
            shoot(QStringLiteral("patient-add-result-") + suffix);
            call("patientPage/addResultPopup", "close");
            for (const auto& message : messages) {
                call(message[1], "open");
                shoot(QStringLiteral("patient-message-%1-%2").arg(QLatin1String(message[0]), suffix));
                call(message[1], "close");
            }
            closePatientPage();
            openRecord(QString(), 43, QStringLiteral("Results"));
            shoot(QStringLiteral("patient-unlinked-set-") + suffix);
            closePatientPage();
        }
    }
    // --- end of the patient page ---

    // --- the Log header ---
    // The header of the records page as the synchronisation stands: after a new login
    // that follows a finished synchronisation (the section is made anew), while a
    // synchronisation runs, once it failed because the device lists a result that it
    // never sends (after the recoveries of the link, a minute or more), and with the
    // failure's text for other results stored under the device's serial number.
    int databaseStatus() const
    {
        QObject* controller = facade();
        return controller ? controller->property("databaseStatus").toInt() : -1;
    }

    void shootLogHeader(const QString& state)
    {
        set("sideNavBar", "currentIndex", 0);
        // The pointer off the window: over a row, its date would show its tooltip.
        step([this] { QCursor::setPos(m_window->screen()->geometry().bottomRight()); });
        for (const ScreenClass& size : kScreenClasses) {
            resize(size);
            shoot(QStringLiteral("log-header-%1-%2").arg(state, QLatin1String(size.name)));
        }
    }

    void planLogHeaderShots()
    {
        settleUntil(
            QStringLiteral("the settings device synchronised"),
            [this] { return facade() && facade()->property("isDbSynced").toBool(); }, 120000);
        step([this] {
            if (!QMetaObject::invokeMethod(m_window, "doLogout", Q_ARG(QVariant, false)))
                m_failed = true;
        });
        settleUntil(QStringLiteral("the login page"),
                    [this] { return find("loginSection") && !find("mainView"); });
        call("loginSection", "login");
        settleUntil(QStringLiteral("the main view again"), [this] { return find("patientLogSection"); });
        shootLogHeader(QStringLiteral("relogin"));

        // The same device, with one more result that its database withholds.
        step([this] {
            delete m_settingsDevice;
            DeviceSimOptions options = m_sim->options();
            options.results = kSimulatedResults + 1;
            options.withheldResults = 1;
            m_settingsDevice = new SimDatabaseService(m_sim, options);
            QObject* controller = facade();
            if (!controller ||
                !QMetaObject::invokeMethod(controller, "connectToDevice",
                                           Q_ARG(QString, QStringLiteral("00:00:00:00:00:01"))))
                m_failed = true;
        });
        settleUntil(
            QStringLiteral("a synchronisation running"),
            [this] { return databaseStatus() == ProjectEnums::SYNCING; }, 30000);
        shootLogHeader(QStringLiteral("syncing"));
        settleUntil(
            QStringLiteral("the synchronisation failed"),
            [this] { return databaseStatus() == ProjectEnums::SYNC_FAILED; }, 240000);
        shootLogHeader(QStringLiteral("sync-failed"));
        // The failure's longest text, kept until the next synchronisation: the database
        // holds other results under the device's serial number.
        shootLogHeaderFault(QStringLiteral("sync-other-results"),
                            QStringLiteral("ENUMS.OTHER_RESULTS_STORED, true"));
        // A full disk while the records wait for room, and once the wait has given up.
        shootLogHeaderFault(QStringLiteral("sync-waiting-for-room"),
                            QStringLiteral("ENUMS.STORAGE_FULL, true, true"));
        shootLogHeaderFault(QStringLiteral("sync-stopped-full"),
                            QStringLiteral("ENUMS.STORAGE_FULL, true, false"));
        shootLogHeaderFault(QStringLiteral("sync-file-too-large"),
                            QStringLiteral("ENUMS.STORAGE_FILE_TOO_LARGE, true"));
    }

    // The header with the text of a failure, given as the arguments of storageFaultText.
    void shootLogHeaderFault(const QString& state, const QString& arguments)
    {
        step([this, state, arguments] {
            QObject* section = find("patientLogSection");
            QQmlExpression expression(
                qmlContext(section), section,
                QStringLiteral("__statusText = VxLanguage.storageFaultText(%1)").arg(arguments));
            expression.evaluate();
            if (!section || expression.hasError()) {
                qCritical() << "[Screenshots] cannot show" << state << expression.error();
                m_failed = true;
            }
        });
        shootLogHeader(state);
    }
    // --- end of the Log header ---

    void runNext()
    {
        if (m_next == m_steps.size()) {
            qInfo() << "[Screenshots] written to" << QDir(m_outputDir).absolutePath();
            QCoreApplication::exit(m_failed ? 1 : 0);
            return;
        }
        // The runner's calls are no input events: without this the inactivity logout
        // ends the session half-way through a run.
        if (QObject* controller = facade())
            QMetaObject::invokeMethod(controller, "resetInactivityTimer");
        m_steps[m_next++]();
        QTimer::singleShot(kSettleMs, this, [this] { runNext(); });
    }

    QString m_outputDir;
    QString m_language;
    QStringList m_only;
    QQuickWindow* m_window = nullptr;
    std::vector<std::function<void()>> m_steps;
    size_t m_next = 0;
    bool m_failed = false;
};

// The simulated device the program finds, and paired devices from before: both
// are in place before the facade starts its Bluetooth link.
DeviceSim* startSimulatedDevice()
{
    auto* sim = new DeviceSim(DeviceSimOptions(), QCoreApplication::instance());
    if (!sim->listen()) {
        qCritical() << "[Screenshots] the simulated device cannot listen:" << sim->errorString();
        return sim;
    }
    qputenv(BtSimulatorConfig::environmentVariable,
            QByteArray("127.0.0.1:") + QByteArray::number(sim->controlPort()));

    const QString folder =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/bluetooth");
    QDir().mkpath(folder);
    QJsonArray paired;
    const QStringList aliases = {QStringLiteral("Brenvik Solo 1022"), QStringLiteral("Screening room"),
                                 QStringLiteral("Brenvik Solo 2217"), QStringLiteral("Mobile unit 3")};
    for (int i = 0; i < aliases.size(); ++i) {
        const QBluetoothDeviceInfo device(QBluetoothAddress(QStringLiteral("00:1A:7D:DA:71:%1").arg(10 + i)),
                                          QStringLiteral("Brenvik Solo"), 0);
        const BtManager::PairedDeviceInfo info{
            BtServices::serviceRecord(device, BtServices::controlServiceUuid(), BtServices::kControlChannel),
            QDateTime::currentDateTime().addDays(-i), aliases.at(i)};
        QJsonObject entry;
        BtManager::devInfoToJson(info, entry);
        paired.append(entry);
    }
    // Never in place of a list that is there already.
    QFile file(folder + QLatin1Char('/') + QLatin1String(BtManager::kPairedDevicesFile));
    if (file.exists())
        return sim;
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(paired).toJson()) <= 0)
        qCritical() << "[Screenshots] cannot write" << file.fileName();
    return sim;
}

// The support tab's online probe asks a local server that answers 204, named in a
// deployment file of the run's own.
void answerTheOnlineProbe()
{
    auto* server = new QHttpServer(QCoreApplication::instance());
    server->route("/", [] { return QHttpServerResponse(QHttpServerResponder::StatusCode::NoContent); });
    const quint16 port = server->listen(QHostAddress::LocalHost);
    const QString file = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                         QStringLiteral("/screenshots-deployment.ini");
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSettings settings(file, QSettings::IniFormat);
    settings.setValue(QStringLiteral("Deployment/OnlineProbeUrl"),
                      QStringLiteral("http://127.0.0.1:%1/").arg(port));
    settings.sync();
    qputenv("BRENVIK_DEPLOYMENT_FILE", file.toUtf8());
}

void scheduleScreenshots()
{
    answerTheOnlineProbe();
    auto* driver = new ScreenshotDriver;
    driver->setParent(QCoreApplication::instance());
    driver->setSimulatedDevice(startSimulatedDevice());
    QTimer::singleShot(kSettleMs, driver, [driver] { driver->start(); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(scheduleScreenshots)

int main(int argc, char* argv[])
{
    return runApplication(argc, argv, QUrl(QStringLiteral("qrc:/main")));
}
