#include "uiscript.h"

#include "applicationstartup.h"
#include "windowobjects.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {
constexpr int kPollMs = 50;
} // namespace

UiScript::UiScript(QString name)
    : m_name(std::move(name))
{}

void UiScript::start(int stepLimitMs)
{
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

int UiScript::runProgram(const QString& name, int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("BRENVIK_SIMULATOR")) {
        QTextStream(stdout) << name << ": BRENVIK_SIMULATOR is not set\n";
        return 2;
    }
    QTemporaryDir data;
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, data.filePath(QString::fromLatin1(variable).toLower()).toUtf8());
    return runApplication(argc, argv, QUrl(QStringLiteral("qrc:/main")));
}

void UiScript::until(const QString& what, std::function<bool()> condition)
{
    m_steps.push_back({what, [this, condition] {
                           return settled(m_window->contentItem()) && condition();
                       }});
}

void UiScript::act(const QString& what, std::function<bool()> action)
{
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
    if (m_next == m_steps.size()) {
        finish(true, QStringLiteral("every step passed"));
        return;
    }
    const Step& step = m_steps[m_next];
    if (step.done()) {
        if (m_finished)
            return;
        m_out << m_name << ": " << step.what << "\n";
        m_out.flush();
        ++m_next;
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
    return object ? object->property(property) : QVariant();
}

bool UiScript::set(const QString& path, const char* property, const QVariant& value)
{
    QObject* object = find(path);
    return object && object->setProperty(property, value);
}

bool UiScript::invoke(const QString& path, const char* method)
{
    QObject* object = find(path);
    return object && QMetaObject::invokeMethod(object, method);
}

bool UiScript::click(QQuickItem* item)
{
    if (!item || !item->isVisible())
        return false;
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
    until(what + QStringLiteral(" shows"),
          [this, marker] { return find(marker) && find(QStringLiteral("understoodBtn")); });
    act(QStringLiteral("release the reading step"), [this] {
        return set(QStringLiteral("countDownText"), "countdownValue", 0) &&
               set(QStringLiteral("understoodBtn"), "counterTriggered", true) &&
               invoke(QStringLiteral("understoodBtn"), "clicked");
    });
}

void UiScript::planLogin(const QString& pin)
{
    releaseReadAndUnderstood(QStringLiteral("the instructions"), QStringLiteral("countDownText"));
    until(QStringLiteral("the PIN set-up shows"),
          [this] { return find(QStringLiteral("retypePasswordInput/passwordField")); });
    act(QStringLiteral("set up the PIN"), [this, pin] {
        return set(QStringLiteral("passwordInput/passwordField"), "text", pin) &&
               set(QStringLiteral("retypePasswordInput/passwordField"), "text", pin) &&
               invoke(QStringLiteral("okButton"), "clicked");
    });
    releaseReadAndUnderstood(QStringLiteral("the recovery code"), QStringLiteral("recoveryCodeField"));
    until(QStringLiteral("the PIN login shows"), [this] { return find(QStringLiteral("loginButton")); });
    act(QStringLiteral("log in"), [this, pin] {
        return set(QStringLiteral("passwordInput/passwordField"), "text", pin) &&
               invoke(QStringLiteral("loginButton"), "clicked");
    });
    until(QStringLiteral("the discovery page shows"),
          [this] { return sectionPage() == QLatin1String("DeviceNotConnectedPage"); });
}
