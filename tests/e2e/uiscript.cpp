/*
 * Drives a QML program the way a user would, by running a queue of named steps from a repeating
 * timer inside the program's own event loop. The plan helpers only append steps through until()
 * and act(). poll() then works through them in order, trying at most one per tick. Objects are
 * looked up by path when a step runs, so a step can name a page that does not exist while the plan
 * is being built. start() must find the window before anything else, since lookups, clicks and the
 * busy check go through it. A failed action or an overdue step ends in finish(), which sets the
 * exit code.
 */
#include "uiscript.h"

#include "applicationstartup.h"
#include "windowobjects.h"

#include <QAbstractItemModel>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {
// One step at most is completed per tick, so a plan of 20 steps takes at least about a second.
constexpr int kPollMs = 50;
} // namespace

UiScript::UiScript(QString name)
    : m_name(std::move(name))
{}

void UiScript::start(int stepLimitMs)
{
    // With several Quick windows open, the last one in the list is kept.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (auto* quickWindow = qobject_cast<QQuickWindow*>(window))
            m_window = quickWindow;
    }
    if (!m_window) {
        finish(false, QStringLiteral("no main window"));
        return;
    }
    m_stepLimitMs = stepLimitMs;
    plan();
    m_stepClock.start();
    connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
    m_poll.start(kPollMs);
}

QString UiScript::option(const QString& name, const QString& fallback)
{
    // parse() is used because process() would end the program on an option it does not know.
    // Asking for a name not declared here gives the fallback.
    QCommandLineParser parser;
    const QCommandLineOption code(QStringLiteral("security-code"), QString(), QStringLiteral("code"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), QString(), QStringLiteral("s"));
    const QCommandLineOption runCase(QStringLiteral("case"), QString(), QStringLiteral("name"));
    parser.addOptions({code, timeout, runCase});
    parser.parse(QCoreApplication::arguments());
    return parser.isSet(name) ? parser.value(name) : fallback;
}

void UiScript::startSoon(UiScript* run)
{
    run->setParent(QCoreApplication::instance());
    // Text that is not a number becomes 0, which leaves a step hardly any time to wait; "90" gives
    // 90000 ms.
    const int limitMs = option(QStringLiteral("timeout"), QStringLiteral("60")).toInt() * 1000;
    // A zero timer fires from the event loop, which finish() relies on: QCoreApplication::exit()
    // does nothing before the loop runs.
    QTimer::singleShot(0, run, [run, limitMs] { run->start(limitMs); });
}

int UiScript::runProgram(const QString& name, int argc, char* argv[])
{
    // Qt chooses its platform plugin when the application object is constructed, so this has to be
    // set before runApplication().
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("BRENVIK_SIMULATOR")) {
        QTextStream(stdout) << name << ": BRENVIK_SIMULATOR is not set\n";
        return 2;
    }
    // Lives until runApplication() returns and is then deleted with its contents, so it must stay
    // in this scope.
    QTemporaryDir temporary;
    const QString kept = qEnvironmentVariable("BRENVIK_E2E_DATA");
    const QString folder = kept.isEmpty() ? temporary.path() : kept;
    // Each variable gets its own subfolder named in lower case, such as xdg_data_home for
    // XDG_DATA_HOME. They have to be set before the application first asks for its standard paths.
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, (folder + QLatin1Char('/') + QString::fromLatin1(variable).toLower()).toUtf8());
    return runApplication(argc, argv, QUrl(QStringLiteral("qrc:/main")));
}

void UiScript::until(const QString& what, std::function<bool()> condition)
{
    // The busy check comes first, so the condition is not evaluated during a page transition. Time
    // spent in the transition still counts towards the step limit.
    m_steps.push_back({what, [this, condition] {
                           return settled(m_window->contentItem()) && condition();
                       }});
}

void UiScript::act(const QString& what, std::function<bool()> action)
{
    // Returning true even after a failure keeps the action from being repeated on the next tick;
    // poll() recognises the failure by m_finished. Unlike until(), this does not check for a
    // running transition, so put an awaited step before an action that needs a page at rest.
    m_steps.push_back({what, [this, what, action] {
                           if (!action())
                               finish(false, QStringLiteral("could not ") + what);
                           return true;
                       }});
}

void UiScript::poll()
{
    if (m_finished)
        return;
    // Tested before a step is fetched, so success is reported on the tick after the last step, and
    // an empty plan passes at once.
    if (m_next == m_steps.size()) {
        finish(true, QStringLiteral("every step passed"));
        return;
    }
    // This reference points into the vector, so a step must not call until() or act(): growing
    // m_steps could reallocate it under the running step.
    const Step& step = m_steps[m_next];
    // The step is tried before the clock is read, so one that comes true late still passes.
    if (step.done()) {
        if (m_finished)
            return;
        m_out << m_name << ": " << step.what << "\n";
        m_out.flush();
        ++m_next;
        // The limit applies to each step separately, not to the whole run.
        m_stepClock.restart();
    } else if (m_stepClock.elapsed() > m_stepLimitMs) {
        finish(false, QStringLiteral("timed out: ") + step.what);
    }
}

void UiScript::finish(bool passed, const QString& verdict)
{
    m_finished = true;
    m_poll.stop();
    m_out << m_name << ": " << (passed ? "passed: " : "FAILED: ") << verdict << "\n";
    m_out.flush();
    QCoreApplication::exit(passed ? 0 : 1);
}

bool UiScript::settled(QQuickItem* item)
{
    // Matched by class name, which also covers QML types derived from StackView. The recursion
    // reaches nested stacks, and one busy stack at any depth is enough to hold the run back.
    if (item->inherits("QQuickStackView") && item->property("busy").toBool())
        return false;
    const QList<QQuickItem*> children = item->childItems();
    return std::all_of(children.cbegin(), children.cend(), [](QQuickItem* child) { return settled(child); });
}

QObject* UiScript::find(const QString& path) const
{
    return WindowObjects::find(m_window, path);
}

QVariant UiScript::read(const QString& path, const char* property) const
{
    QObject* object = find(path);
    // An invalid QVariant converts to false, 0, an empty string or a null pointer, so an awaited
    // condition on a missing object simply stays unmet.
    return object ? object->property(property) : QVariant();
}

bool UiScript::set(const QString& path, const char* property, const QVariant& value)
{
    QObject* object = find(path);
    // setProperty() returns false for a property the object does not declare, so a misspelt name
    // fails the step.
    return object && object->setProperty(property, value);
}

bool UiScript::invoke(const QString& path, const char* method)
{
    QObject* object = find(path);
    // Signals can be invoked as well, so "clicked" runs a button's handler without a mouse event.
    return object && QMetaObject::invokeMethod(object, method);
}

bool UiScript::click(QQuickItem* item)
{
    if (!item || !item->isVisible())
        return false;
    // An item 100 by 40 at scene position (20, 300) is clicked at (70, 320). The event goes to
    // whatever lies at that point, so true means the click was sent, not that this item took it.
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

bool UiScript::click(const QString& path)
{
    return click(qobject_cast<QQuickItem*>(find(path)));
}

QObject* UiScript::facade() const
{
    QQmlEngine* engine = qmlEngine(m_window);
    const int type = qmlTypeId("BrenvikSolo.Cpp.Extensions", 1, 0, "MainController");
    return engine && type >= 0 ? engine->singletonInstance<QObject*>(type) : nullptr;
}

QString UiScript::sectionPage() const
{
    auto* page = read(QStringLiteral("myDeviceSection"), "currentItem").value<QQuickItem*>();
    return page ? page->property("__title").toString() : QString();
}

// The reading countdowns of the PIN set-up are skipped by releasing their buttons,
// once the step that holds `marker` shows.
void UiScript::releaseReadAndUnderstood(const QString& what, const QString& marker)
{
    // Both reading steps have an understoodBtn; the marker tells which of them is on screen.
    until(what + QStringLiteral(" shows"),
          [this, marker] { return find(marker) && find(QStringLiteral("understoodBtn")); });
    act(QStringLiteral("release the reading step"), [this] {
        // The chain stops at the first call that fails, so the button is not fired unless the
        // countdown was cleared and its trigger set.
        return set(QStringLiteral("countDownText"), "countdownValue", 0) &&
               set(QStringLiteral("understoodBtn"), "counterTriggered", true) &&
               invoke(QStringLiteral("understoodBtn"), "clicked");
    });
}

void UiScript::planLogin(const QString& pin)
{
    planPinSetUp(pin);
    planPinLogin(pin);
}

void UiScript::planPinSetUp(const QString& pin)
{
    releaseReadAndUnderstood(QStringLiteral("the instructions"), QStringLiteral("countDownText"));
    // The retype field marks the set-up page, because passwordInput is also used on the login
    // page.
    until(QStringLiteral("the PIN set-up shows"),
          [this] { return find(QStringLiteral("retypePasswordInput/passwordField")); });
    act(QStringLiteral("set up the PIN"), [this, pin] {
        return set(QStringLiteral("passwordInput/passwordField"), "text", pin) &&
               set(QStringLiteral("retypePasswordInput/passwordField"), "text", pin) &&
               invoke(QStringLiteral("okButton"), "clicked");
    });
    releaseReadAndUnderstood(QStringLiteral("the recovery code"), QStringLiteral("recoveryCodeField"));
}

void UiScript::planPinLogin(const QString& pin)
{
    until(QStringLiteral("the PIN login shows"), [this] { return find(QStringLiteral("loginButton")); });
    act(QStringLiteral("log in"), [this, pin] {
        return set(QStringLiteral("passwordInput/passwordField"), "text", pin) &&
               invoke(QStringLiteral("loginButton"), "clicked");
    });
    until(QStringLiteral("the discovery page shows"),
          [this] { return sectionPage() == QLatin1String("DeviceNotConnectedPage"); });
}

void UiScript::planConnect(const QString& code)
{
    const QString nearby = QStringLiteral("nearbyDevicesList");
    const QString device = QStringLiteral("Brenvik Solo SIM");
    until(QStringLiteral("the device is listed"),
          [=, this] { return listedNames(nearby).contains(device) && shown(nearby); });
    // The row is looked up again at the moment of the tap, since the list may have changed since
    // the previous step.
    act(QStringLiteral("tap the device"),
        [=, this] { return tapRow(nearby, int(listedNames(nearby).indexOf(device))); });
    until(QStringLiteral("the device asks for its code"), [this] { return promptOpen(1); });
    act(QStringLiteral("type the code"), [this, code] { return typeCode(code); });
    act(QStringLiteral("submit the code"), [this] { return click(QStringLiteral("btSecurityMsg/okBtn")); });
    until(QStringLiteral("the connected page shows"),
          [this] { return sectionPage() == QLatin1String("DeviceConnectedPage"); });
}

bool UiScript::createPatient()
{
    QObject* connected = find(QStringLiteral("deviceConnectedPage"));
    // The arguments are passed as QVariant because untyped parameters of a QML function have that
    // type, and invokeMethod() needs matching types.
    return set(QStringLiteral("patientInfoLoader/idTextInput"), "text", QString()) && connected &&
           QMetaObject::invokeMethod(connected, "updateStudyId",
                                     Q_ARG(QVariant, QStringLiteral("Create patient")), Q_ARG(QVariant, 0));
}

QQuickItem* UiScript::wizard() const
{
    auto* item =
        read(QStringLiteral("topNavBar/hamburgerMenu/menuStackView"), "currentItem").value<QQuickItem*>();
    // Another page on top of the menu's stack lacks a true isPdfReportPage and yields null, so the
    // wizard helpers treat it as no wizard.
    return item && item->property("isPdfReportPage").toBool() ? item : nullptr;
}

QQuickItem* UiScript::wizardPage() const
{
    QQuickItem* popUp = wizard();
    QObject* stack = popUp ? WindowObjects::findIn(popUp, QStringLiteral("pdfStackView")) : nullptr;
    return stack ? stack->property("currentItem").value<QQuickItem*>() : nullptr;
}

bool UiScript::onPage(const char* flag) const
{
    QQuickItem* page = wizardPage();
    return page && page->property(flag).toBool();
}

QObject* UiScript::onWizardPage(const QString& name) const
{
    QQuickItem* page = wizardPage();
    // The search starts at the current page, so a name such as nextButton is not looked up from
    // the window's root.
    return page ? WindowObjects::findIn(page, name) : nullptr;
}

bool UiScript::clickOnPage(const QString& name)
{
    return click(qobject_cast<QQuickItem*>(onWizardPage(name)));
}

void UiScript::planOpenWizard()
{
    act(QStringLiteral("open the options menu"),
        [this] { return click(QStringLiteral("topNavBar/hamburgerMenu/menuButton")); });
    until(QStringLiteral("the options show"), [this] {
        return read(QStringLiteral("topNavBar/hamburgerMenu/moreOptionsPane"), "visible").toBool();
    });
    act(QStringLiteral("choose the report"),
        [this] { return click(QStringLiteral("topNavBar/hamburgerMenu/pdfReportBtn")); });
    until(QStringLiteral("the wizard asks for the tests"),
          [this] { return onPage("isMeasurementsSelectionPage"); });
    act(QStringLiteral("go on with the newest tests"),
        [this] { return clickOnPage(QStringLiteral("nextButton")); });
    until(QStringLiteral("the sections and formats show"),
          [this] { return onPage("isCustomizationScreenPage"); });
}

QStringList UiScript::listedNames(const QString& list) const
{
    auto* model = qobject_cast<QAbstractItemModel*>(read(list, "devicesList").value<QObject*>());
    QStringList names;
    if (!model)
        return names;
    // Reverse lookup from role name to role number. Names are collected in row order, so an index
    // in the result is also the row for tapRow().
    const int role = model->roleNames().key("devName", -1);
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->data(model->index(row, 0), role).toString();
    return names;
}

bool UiScript::tapRow(const QString& list, int position)
{
    auto* view = qobject_cast<QQuickItem*>(find(list + QStringLiteral("/devicesListView")));
    QQuickItem* row = nullptr;
    // itemAtIndex() gives null for a row whose delegate is not created, such as one scrolled far
    // out of view, and for position -1 when the name was not found.
    if (!view ||
        !QMetaObject::invokeMethod(view, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row),
                                   Q_ARG(int, position)) ||
        !row)
        return false;
    return click(qobject_cast<QQuickItem*>(WindowObjects::findIn(row, QStringLiteral("nameArea"))));
}

bool UiScript::typeCode(const QString& code)
{
    if (!click(QStringLiteral("btSecurityMsg/securityCode")))
        return false;
    for (const QChar digit : code)
        QTest::keyClick(m_window, digit.toLatin1());
    // Reading the field back catches lost keys and text left from before: typing 1234 after a
    // leftover 9 does not compare equal.
    return read(QStringLiteral("btSecurityMsg/securityCode"), "text").toString() == code;
}

void UiScript::typeKeys(const QString& text)
{
    for (const QChar character : text)
        QTest::keyClick(m_window, character.toLatin1());
}

void UiScript::pressKey(Qt::Key key)
{
    QTest::keyClick(m_window, key);
}

bool UiScript::promptOpen(int type) const
{
    // Checking opened first matters for type 0, because a missing prompt also reads as msgType 0.
    return read(QStringLiteral("btSecurityMsg"), "opened").toBool() &&
           read(QStringLiteral("btSecurityMsg"), "msgType").toInt() == type;
}

bool UiScript::shown(const QString& path) const
{
    auto* item = qobject_cast<QQuickItem*>(find(path));
    // Qt still reports an item with opacity 0 as visible, hence the separate test. Opacity is the
    // item's own value, so a transparent parent is not noticed.
    return item && item->isVisible() && item->opacity() > 0;
}
