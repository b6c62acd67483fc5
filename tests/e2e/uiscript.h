#pragma once

#include <QElapsedTimer>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <vector>

class QQuickItem;
class QQuickWindow;

// A scripted user of the whole program: a list of steps, each an action or a
// condition awaited, run from a timer against the program's window and its objects
// by name. One line per step; the program exits 0 when every step passed and 1 at
// the first that failed or did not come true within the step limit.
class UiScript : public QObject
{
public:
    // `name` prefixes the lines written.
    explicit UiScript(QString name);

    // Finds the window, lets plan() add the steps and starts them.
    void start(int stepLimitMs);

    // A value of the runs' command-line options (--security-code, --timeout, --case).
    static QString option(const QString& name, const QString& fallback);
    // Starts `run` once the program's window is up, each step within --timeout
    // seconds (60); the application owns it.
    static void startSoon(UiScript* run);

    // The program from qrc:/main, headless unless a platform is set, in a temporary
    // data folder (or the folder BRENVIK_E2E_DATA names, kept for a later run),
    // against the device at BRENVIK_SIMULATOR (2 when it is not set).
    static int runProgram(const QString& name, int argc, char* argv[]);

protected:
    virtual void plan() = 0;

    // Awaited once no page is moving in or out (a page in transition takes no input).
    void until(const QString& what, std::function<bool()> condition);
    // Run once; false fails the run.
    void act(const QString& what, std::function<bool()> action);

    QObject* find(const QString& path) const;
    QVariant read(const QString& path, const char* property) const;
    bool set(const QString& path, const char* property, const QVariant& value);
    bool invoke(const QString& path, const char* method);
    // A click at the middle of the item, as a user's.
    bool click(QQuickItem* item);
    bool click(const QString& path);
    QObject* facade() const;
    // The `__title` of the My Device section's top page.
    QString sectionPage() const;

    // The first PIN set-up and the login with that PIN, up to the discovery page.
    void planLogin(const QString& pin);
    // The first PIN set-up alone, up to the PIN login.
    void planPinSetUp(const QString& pin);
    // The login with a PIN set up by an earlier run in the same data folder.
    void planPinLogin(const QString& pin);
    // From the discovery page: taps the simulated device under "Other available
    // devices", answers its security code and waits for the connected page.
    void planConnect(const QString& code);

    // On the connected page: creates a patient for the device's result set, as the
    // patient card's "Create patient" does.
    bool createPatient();

    // The report wizard of the options menu: its current page, a flag of that page
    // (isMeasurementsSelectionPage, isCustomizationScreenPage, ...) and an object on it.
    QQuickItem* wizard() const;
    QQuickItem* wizardPage() const;
    bool onPage(const char* flag) const;
    QObject* onWizardPage(const QString& name) const;
    bool clickOnPage(const QString& name);
    // Opens the wizard from the options menu and goes on from the test choice, the
    // newest test of each eye ticked as it comes, to the sections and formats.
    void planOpenWizard();

    // The device names a device list shows, in its order.
    QStringList listedNames(const QString& list) const;
    bool tapRow(const QString& list, int position);
    bool typeCode(const QString& code);
    // Key clicks into whatever has the keyboard focus.
    void typeKeys(const QString& text);
    void pressKey(Qt::Key key);
    bool promptOpen(int type) const;
    bool shown(const QString& path) const;

    QQuickWindow* window() const { return m_window; }

private:
    struct Step
    {
        QString what;
        std::function<bool()> done; // acts, or checks; true when the run may go on
    };

    void poll();
    void finish(bool passed, const QString& verdict);
    static bool settled(QQuickItem* item);
    void releaseReadAndUnderstood(const QString& what, const QString& marker);

    QString m_name;
    QQuickWindow* m_window = nullptr;
    int m_stepLimitMs = 60000;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    QElapsedTimer m_stepClock;
    QTimer m_poll;
    bool m_finished = false;
    QTextStream m_out{stdout};
};
