// Renders the main window at the small, medium and large screen classes and
// writes PNG files for review: the login pages, each section of the main view
// and the shell's pop-ups. It starts the program exactly as the application does
// and drives the window from a timer once the event loop runs.
//
// The output folder is taken from BRENVIK_SCREENSHOT_DIR (default: ./screenshots).

#include "applicationstartup.h"
#include "windowobjects.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QVariant>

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
    // with its error message and lock-out, the recovery page and the options menu.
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
        for (int attempt = 0; attempt < 3; ++attempt) {
            call("okButton", "clicked");
            if (attempt == 0)
                shoot(QStringLiteral("login-recovery-wrong"));
            call("recoveryErrorMsg", "okButtonClicked");
        }
        call("okButton", "clicked");
        shootAtEverySize(QStringLiteral("login-recovery-locked"));
        call("hamburgerMenu", "menuClicked");
        shoot(QStringLiteral("login-menu"));
        call("hamburgerMenu", "__openLanguagePage");
        shoot(QStringLiteral("login-menu-language"));
        resize(kScreenClasses[0]);
        shoot(QStringLiteral("login-menu-language-small"));
        call("hamburgerMenu", "menuClicked");
    }

    void planShots()
    {
        planLoginShots();
        call("loginSection", "login");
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
    }

    void runNext()
    {
        if (m_next == m_steps.size()) {
            qInfo() << "[Screenshots] written to" << QDir(m_outputDir).absolutePath();
            QCoreApplication::exit(m_failed ? 1 : 0);
            return;
        }
        m_steps[m_next++]();
        QTimer::singleShot(kSettleMs, this, [this] { runNext(); });
    }

    QString m_outputDir;
    QQuickWindow* m_window = nullptr;
    std::vector<std::function<void()>> m_steps;
    size_t m_next = 0;
    bool m_failed = false;
};

void scheduleScreenshots()
{
    auto* driver = new ScreenshotDriver;
    driver->setParent(QCoreApplication::instance());
    QTimer::singleShot(kSettleMs, driver, [driver] { driver->start(); });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(scheduleScreenshots)

int main(int argc, char* argv[])
{
    return runApplication(argc, argv, QUrl(QStringLiteral("qrc:/main")));
}
