/*
 * Compares the meta-object of the QML fake with that of MainController and turns every difference
 * into a line of text. mismatches() gathers three lists: methods and signals, properties, and
 * getters that a binding would follow. The text of the screen documents also counts, because it
 * decides which slots of the real facade are open to the fake. The test class runs the comparison
 * on the shipped fake, which must give no lines, and on small fakes written inline, which must
 * give the expected line.
 */
#include "fakefacadebase.h"
#include "maincontroller.h"

#include <QDirIterator>
#include <QFile>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlExpression>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <memory>

// The screen tests run against fake/FakeMainController.qml. Whatever the fake
// offers a screen (a callable function, a signal, a property) must exist on
// MainController with the same arguments, so that no screen test passes on
// something the program lacks. Members named test<Capital> are the fake's knobs:
// tests steer the fake and read its record through them, screens never use them.
namespace {

// The size check comes first so that at(4) exists: "testLog" is a knob, while "test" and "testing"
// are ordinary names and get compared.
bool isTestKnob(const QByteArray& name)
{
    return name.size() > 4 && name.startsWith("test") && QChar::isUpper(name.at(4));
}

// Returns the text of each QML file below SCREENS_DIR, subfolders included. A file that cannot be
// opened is left out without a message, and a folder without QML files gives an empty list.
QStringList screenDocuments()
{
    QStringList documents;
    QDirIterator it(QStringLiteral(SCREENS_DIR), {QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            documents << QString::fromUtf8(file.readAll());
    }
    return documents;
}

// The facade members the screens call (MainController.name(...)).
QSet<QByteArray> screenCalls()
{
    // This is a search in plain text, so a call inside a comment counts as well. The bracket is
    // required: a property read such as MainController.bluetoothStatus is not a call and adds no
    // name.
    static const QRegularExpression call(QStringLiteral(R"(MainController\.(\w+)\s*\()"));
    QSet<QByteArray> names;
    for (const QString& document : screenDocuments()) {
        for (const QRegularExpressionMatch& match : call.globalMatch(document))
            names.insert(match.captured(1).toUtf8());
    }
    return names;
}

// A QML `var` stands for any of the types a script value converts to.
bool isVariantLike(QMetaType type)
{
    // Gadget types have ids of their own, given at run time, so the switch below could not list
    // them.
    if (type.flags().testFlag(QMetaType::IsGadget))
        return true;
    switch (type.id()) {
    case QMetaType::QVariant:
    case QMetaType::QJsonObject:
    case QMetaType::QJsonArray:
    case QMetaType::QJsonValue:
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
    case QMetaType::QStringList:
        return true;
    default:
        return false;
    }
}

// The order of the arguments matters. A fake var may stand for a real QJsonObject, but a fake
// QJsonObject does not stand for a real QVariant. A var never stands for a plain QString, int or
// bool.
bool compatible(QMetaType fake, QMetaType real)
{
    if (fake == real)
        return true;
    if (fake.id() == QMetaType::QVariant)
        return isVariantLike(real);
    // QML code handles a C++ enumeration as a number, so a fake may declare int there. The
    // reverse, an enumeration for a real int, is refused.
    return fake.id() == QMetaType::Int && real.flags().testFlag(QMetaType::IsEnumeration);
}

// QML has no way to declare a function without a value: ": void" reads as var.
bool compatibleResult(QMetaType fake, QMetaType real)
{
    // Only var gets this allowance: a fake that declares ": bool" for a real void function still
    // fails in compatible().
    if (fake.id() == QMetaType::QVariant && real.id() == QMetaType::Void)
        return true;
    return compatible(fake, real);
}

// The real facade's public members a screen can reach under `name`: signals for a
// signal; otherwise invokables, and slots only where a screen calls them (the
// facade may make its other slots private at any time).
QList<QMetaMethod> realMembers(const QMetaObject& real, const QByteArray& name, bool signal,
                               const QSet<QByteArray>& calledByScreens)
{
    QList<QMetaMethod> members;
    // Starting after QObject's own methods leaves out deleteLater() and the like, but keeps those
    // of classes between QObject and the facade. Overloads are separate entries, as are the
    // shorter forms moc adds for default arguments, so one name can give several members.
    for (int i = QObject::staticMetaObject.methodCount(); i < real.methodCount(); ++i) {
        const QMetaMethod method = real.method(i);
        if (method.name() != name || method.access() != QMetaMethod::Public)
            continue;
        // A signal only ever matches a signal. For a function, an invokable always counts, while a
        // slot needs its name in calledByScreens.
        const bool matches =
            signal ? method.methodType() == QMetaMethod::Signal
                   : method.methodType() == QMetaMethod::Method ||
                         (method.methodType() == QMetaMethod::Slot && calledByScreens.contains(name));
        if (matches)
            members << method;
    }
    return members;
}

// `fake` can stand for `real`. An argument the fake declares as var also stands for
// an overload set: the real facade picks the overload by the value's type.
bool sameArguments(const QMetaMethod& fake, const QMetaMethod& real, const QList<QMetaMethod>& overloads)
{
    // Both methods must have the same number of parameters, since the index runs over the fake's
    // and is used on the real one's; methodMismatches() filters by count first.
    for (int i = 0; i < fake.parameterCount(); ++i) {
        if (compatible(fake.parameterMetaType(i), real.parameterMetaType(i)))
            continue;
        // True when another overload has a different type at this position. With f(QString,int)
        // and f(QString,bool), a var as second argument passes. With a single f(QString) there is
        // no other type to choose, so a var fails.
        const bool overloaded =
            std::any_of(overloads.cbegin(), overloads.cend(), [&](const QMetaMethod& other) {
                return other.parameterMetaType(i) != real.parameterMetaType(i);
            });
        if (fake.parameterMetaType(i).id() != QMetaType::QVariant || !overloaded)
            return false;
    }
    return compatibleResult(fake.returnMetaType(), real.returnMetaType());
}

QString signatures(const QList<QMetaMethod>& methods)
{
    QStringList all;
    // Gives text such as "void dbDeletePatient(QString)". The expected messages in
    // wrongFakesAreCaught_data() are compared word for word, so a change of format here means
    // changing them too.
    for (const QMetaMethod& method : methods)
        all << QString::fromLatin1(method.typeName()) + QLatin1Char(' ') +
                   QString::fromLatin1(method.methodSignature());
    return all.join(QLatin1String(", "));
}

QStringList methodMismatches(const QMetaObject& fake, const QMetaObject& real,
                             const QSet<QByteArray>& calledByScreens)
{
    QStringList problems;
    // The fake's methods include those inherited from FakeFacadeBase and the change signals QML
    // creates for declared properties, so these are compared as well.
    for (int i = QObject::staticMetaObject.methodCount(); i < fake.methodCount(); ++i) {
        const QMetaMethod method = fake.method(i);
        if (isTestKnob(method.name()) || method.access() != QMetaMethod::Public)
            continue;
        const bool signal = method.methodType() == QMetaMethod::Signal;
        const QString what = QString::fromLatin1(signal ? "signal " : "function ") +
                             QString::fromLatin1(method.typeName()) + QLatin1Char(' ') +
                             QString::fromLatin1(method.methodSignature());
        // All members of this name are kept, whatever their arguments, so that the message can
        // list what the real facade has.
        const QList<QMetaMethod> named = realMembers(real, method.name(), signal, calledByScreens);
        if (named.isEmpty()) {
            problems << what + QLatin1String(": the real facade offers the screens no such member");
            continue;
        }
        // Narrows the members to those with as many arguments. For a fake
        // dbDeletePatient(QString,bool) against a real dbDeletePatient(QString) the list stays
        // empty, any_of gives false, and the mismatch is reported.
        QList<QMetaMethod> sameCount;
        for (const QMetaMethod& candidate : named) {
            if (candidate.parameterCount() == method.parameterCount())
                sameCount << candidate;
        }
        const bool matched =
            std::any_of(sameCount.cbegin(), sameCount.cend(), [&](const QMetaMethod& candidate) {
                // The overload set passed on is the narrowed one: an overload with another
                // argument count does not make a var acceptable.
                return sameArguments(method, candidate, sameCount);
            });
        if (!matched)
            problems << what + QLatin1String(": the real facade has ") + signatures(named);
    }
    return problems;
}

QString notifyName(const QMetaProperty& property)
{
    // Two properties without a change signal get the same text and so compare as equal. Only names
    // are compared here; the arguments of the signal are checked in methodMismatches().
    return property.hasNotifySignal() ? QString::fromLatin1(property.notifySignal().name())
                                      : QStringLiteral("no change signal");
}

QStringList propertyMismatches(const QMetaObject& fake, const QMetaObject& real)
{
    QStringList problems;
    for (int i = QObject::staticMetaObject.propertyCount(); i < fake.propertyCount(); ++i) {
        const QMetaProperty property = fake.property(i);
        if (isTestKnob(property.name()))
            continue;
        const QString what = QLatin1String("property ") + QString::fromLatin1(property.typeName()) +
                             QLatin1Char(' ') + QString::fromLatin1(property.name());
        // The lookup includes inherited properties of the real facade and gives -1 for an unknown
        // name.
        const int index = real.indexOfProperty(property.name());
        if (index < 0) {
            problems << what + QLatin1String(": the real facade offers the screens no such member");
            continue;
        }
        const QMetaProperty counterpart = real.property(index);
        // The checks form one chain, so a property gives at most one line: type first, then
        // writability, then change signal. A writable property of the wrong type is reported for
        // its type alone.
        if (!compatible(property.metaType(), counterpart.metaType()))
            problems << what + QLatin1String(": the real one is ") +
                            QString::fromLatin1(counterpart.typeName());
        else if (property.isWritable() && !counterpart.isWritable())
            problems << what + QLatin1String(": writable, the real one is read-only");
        else if (notifyName(property) != notifyName(counterpart))
            problems << what + QLatin1String(": changes with ") + notifyName(property) +
                            QLatin1String(", the real one with ") + notifyName(counterpart);
    }
    return problems;
}

// A script literal of the type's default value, as a screen could pass it.
QString defaultArgument(QMetaType type)
{
    // The text is pasted into a script expression, so each result must be valid as an argument
    // there. Numbers and enumerations fall through to "0".
    switch (type.id()) {
    case QMetaType::Bool:
        return QStringLiteral("false");
    case QMetaType::QString:
    case QMetaType::QUrl:
        return QStringLiteral("\"\"");
    case QMetaType::QVariantList:
    case QMetaType::QJsonArray:
    case QMetaType::QStringList:
        return QStringLiteral("[]");
    case QMetaType::QVariantMap:
    case QMetaType::QJsonObject:
        return QStringLiteral("({})");
    case QMetaType::QObjectStar:
        return QStringLiteral("null");
    default:
        return type.flags().testFlag(QMetaType::IsGadget) ? QStringLiteral("undefined") : QStringLiteral("0");
    }
}

// Emits every change signal of `object`'s properties, with default arguments.
void emitEveryChangeSignal(QObject* object)
{
    const QMetaObject* meta = object->metaObject();
    // Knobs are not skipped here, unlike in the comparisons: a getter that reads testPolicy is
    // found out by testPolicyChanged. A signal shared by several properties is emitted once for
    // each of them.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaMethod signal = meta->property(i).notifySignal();
        if (!signal.isValid())
            continue;
        QVariantList values;
        // Each value is default-constructed from the parameter's type. The list is filled
        // completely before pointers into it are taken, because appending could move the values.
        for (int p = 0; p < signal.parameterCount(); ++p)
            values << QVariant(signal.parameterMetaType(p));
        // Room for four arguments, which is what bluetoothStatusChanged(status, name, mac, error)
        // needs. Slots left empty are ignored by invoke(), but a signal with a fifth argument
        // would need a larger array and a longer call.
        QGenericArgument arguments[4];
        for (int p = 0; p < values.size() && p < 4; ++p)
            arguments[p] = QGenericArgument(values[p].typeName(), values[p].data());
        // The direct connection runs the receivers before invoke() returns, so trackingGetters()
        // can read its counter straight away. No property value changes; the signal alone notifies
        // the binding.
        signal.invoke(object, Qt::DirectConnection, arguments[0], arguments[1], arguments[2], arguments[3]);
    }
}

// A real invokable that answers with a value depends on nothing: a screen binding that
// calls it is never evaluated again. So a fake getter may not make a binding follow
// anything either, or a screen that keeps a stale copy passes its test. Each fake
// function that stands for such an invokable is evaluated in a binding, every change
// signal of the fake is emitted, and the binding must not have been told.
QStringList trackingGetters(QQmlEngine& engine, QObject* fake, const QMetaObject& real,
                            const QSet<QByteArray>& calledByScreens)
{
    QStringList problems;
    QQmlContext context(engine.rootContext());
    // The expressions below reach the fake under this name.
    context.setContextProperty(QStringLiteral("facade"), fake);
    const QMetaObject* meta = fake->metaObject();
    for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (isTestKnob(method.name()) || method.access() != QMetaMethod::Public ||
            method.methodType() == QMetaMethod::Signal)
            continue;
        // Looks for the first real member with the same argument count and a result. Functions
        // that are void in the real facade are passed over, since a binding has no value to take
        // from them.
        for (const QMetaMethod& counterpart : realMembers(real, method.name(), false, calledByScreens)) {
            if (counterpart.parameterCount() != method.parameterCount() ||
                counterpart.returnMetaType().id() == QMetaType::Void)
                continue;
            QStringList arguments;
            // The literals follow the real parameter types, so a var in the fake receives what a
            // screen would pass. For a QString and a QJsonObject the call reads
            // facade.name("",({})).
            for (int p = 0; p < counterpart.parameterCount(); ++p)
                arguments << defaultArgument(counterpart.parameterMetaType(p));
            QQmlExpression expression(
                &context, nullptr,
                QStringLiteral("facade.%1(%2)")
                    .arg(QString::fromLatin1(method.name()), arguments.join(QLatin1Char(','))));
            // Must come before evaluate(): the expression records the properties it reads only
            // when notification is on.
            expression.setNotifyOnValueChanged(true);
            int told = 0;
            QObject::connect(&expression, &QQmlExpression::valueChanged, [&told] { ++told; });
            expression.evaluate();
            // A fake function may throw on default arguments. That error is dropped, because only
            // the dependencies matter here.
            expression.clearError();
            emitEveryChangeSignal(fake);
            // Several signals may reach the same expression, so the count can exceed one; a single
            // notice is enough for one line.
            if (told > 0)
                problems << QLatin1String("function ") + QString::fromLatin1(method.methodSignature()) +
                                QLatin1String(": a binding that calls it follows the fake's changes, "
                                              "the real facade's does not");
            // One matching member is enough; going on would report the same fake function again
            // for a further overload.
            break;
        }
    }
    return problems;
}

QStringList mismatches(QObject* fake)
{
    const QSet<QByteArray> calls = screenCalls();
    // An object made by a QML engine knows that engine. For any other object the result is null
    // and the binding check is left out, while the two meta-object comparisons still run.
    QQmlEngine* engine = qmlEngine(fake);
    return methodMismatches(*fake->metaObject(), MainController::staticMetaObject, calls) +
           propertyMismatches(*fake->metaObject(), MainController::staticMetaObject) +
           (engine ? trackingGetters(*engine, fake, MainController::staticMetaObject, calls) : QStringList());
}

} // namespace

// The comparison is itself tested: the table of wrong fakes shows that each kind of difference is
// noticed, so an empty list for the shipped fake means something.
class TestFakeFacade : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before the tests. Both the shipped fake and the inline ones need
    // FakeFacadeBase registered before an engine loads them.
    void initTestCase()
    {
        qmlRegisterType<FakeFacadeBase>("BrenvikSolo.Testing", 1, 0, "FakeFacadeBase");
        // The returned id is what singletonInstance() takes later. The registration is shared by
        // the process, but each engine makes its own instance.
        m_fakeTypeId = qmlRegisterSingletonType(QUrl::fromLocalFile(QStringLiteral(FAKE_FACADE_QML)),
                                                "FacadeComparison", 1, 0, "MainController");
    }

    void theFakeOffersNothingTheRealFacadeLacks()
    {
        QQmlEngine engine;
        // Loads the QML file on first use. The instance belongs to the engine, so it must not be
        // deleted here; null means the file did not load.
        auto* fake = engine.singletonInstance<QObject*>(m_fakeTypeId);
        QVERIFY2(fake, "the fake facade did not load");
        const QStringList problems = mismatches(fake);
        // Printed one by one first, since QVERIFY2 leaves the function at the first failure.
        for (const QString& problem : problems)
            qWarning().noquote() << problem;
        QVERIFY2(problems.isEmpty(), "the fake facade offers what the real one lacks (listed above)");
    }

    // Each row is one inline fake: the base type, the members put in its body, and the line
    // mismatches() must contain. An empty problem means that there must be no line at all.
    void wrongFakesAreCaught_data()
    {
        QTest::addColumn<QByteArray>("base");
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<QString>("problem");

        const QByteArray fake("FakeFacadeBase");
        // An untyped QML function has the result type QVariant, hence that word in the expected
        // text.
        QTest::newRow("a function the real facade lacks")
            << fake << QByteArray("function frobnicate() {}")
            << "function QVariant frobnicate(): the real facade offers the screens no such member";
        QTest::newRow("a signal the real facade lacks")
            << fake << QByteArray("signal recordsReady()")
            << "signal void recordsReady(): the real facade offers the screens no such member";
        QTest::newRow("a property the real facade lacks")
            << fake << QByteArray("readonly property int batteryLevel: 0")
            << "property int batteryLevel: the real facade offers the screens no such member";
        // This depends on the screens: once one calls MainController.requestDatabase(),
        // realMembers() no longer rejects the slot and this row has to use another name.
        QTest::newRow("a slot no screen calls")
            << fake << QByteArray("function requestDatabase() {}")
            << "function QVariant requestDatabase(): the real facade offers the screens no such member";
        QTest::newRow("an argument too many")
            << fake << QByteArray("function dbDeletePatient(studyId: string, all: bool) {}")
            << "function QVariant dbDeletePatient(QString,bool): the real facade has void "
               "dbDeletePatient(QString)";
        QTest::newRow("an argument of another type")
            << fake << QByteArray("function checkPIN(pin: int): bool { return true }")
            << "function bool checkPIN(int): the real facade has bool checkPIN(QString)";
        // The untyped result passes for void, so it is the argument that fails: QString is not
        // variant-like and no overload offers another type.
        QTest::newRow("an untyped argument for a string")
            << fake << QByteArray("function sendBtSecurityCode(code) {}")
            << "function QVariant sendBtSecurityCode(QVariant): the real facade has void "
               "sendBtSecurityCode(QString)";
        // The allowance for an untyped result covers void and variant-like types, not bool, so the
        // fake has to declare ": bool".
        QTest::newRow("another kind of answer")
            << fake << QByteArray("function checkifLoginFileExists() { return true }")
            << "function QVariant checkifLoginFileExists(): the real facade has bool "
               "checkifLoginFileExists()";
        QTest::newRow("a signal with an argument too few")
            << fake << QByteArray("signal dbStatusChanged(int status)")
            << "signal void dbStatusChanged(int): the real facade has void dbStatusChanged(int,QString)";
        // An int stands for an enumeration only, so it does not pass for bool.
        QTest::newRow("a signal argument of another type")
            << fake << QByteArray("signal technicalSupportBusyChanged(int busy)")
            << "signal void technicalSupportBusyChanged(int): the real facade has void "
               "technicalSupportBusyChanged(bool)";
        // FakeFacadeBase already has bluetoothStatus, databaseStatus and currentLanguage, so the
        // rows that declare these wrongly stand on a bare QtObject.
        QTest::newRow("a property of another type")
            << QByteArray("QtObject") << QByteArray("readonly property string bluetoothStatus: \"\"")
            << "property QString bluetoothStatus: the real one is int";
        QTest::newRow("a property screens could set")
            << QByteArray("QtObject") << QByteArray("property int databaseStatus")
            << "property int databaseStatus: writable, the real one is read-only";

        // QML names the change signal after the property, so currentLanguage gets
        // currentLanguageChanged. Type and writability match, which lets the chain in
        // propertyMismatches() reach the signal check.
        QTest::newRow("a property with another change signal")
            << QByteArray("QtObject") << QByteArray("readonly property string currentLanguage: \"EN\"")
            << "property QString currentLanguage: changes with currentLanguageChanged, the real one with "
               "languageValuesSet";
        QTest::newRow("a getter that follows a knob")
            << fake
            << QByteArray("property int testPolicy: 0\n"
                          "function getDataUsagePolicy(): int { return testPolicy }")
            << "function getDataUsagePolicy(): a binding that calls it follows the fake's changes, the real "
               "facade's does not";
        // Even push() has to read testLog first, and that read makes the binding depend on
        // testLogChanged.
        QTest::newRow("a getter that records its call")
            << fake
            << QByteArray("property var testLog: []\n"
                          "function getAlias(): string { testLog.push(1); return \"\" }")
            << "function getAlias(): a binding that calls it follows the fake's changes, the real facade's "
               "does not";

        // The rows from here on must pass. The change signal testBatteryLowChanged begins like a
        // knob too and is skipped with the rest.
        QTest::newRow("test knobs") << fake
                                    << QByteArray("property bool testBatteryLow\n"
                                                  "function testFail(reason) {}\n"
                                                  "signal testStepped()")
                                    << QString();
        // A var argument passes either as a variant-like type or through the overload rule in
        // sameArguments(). The untyped result of buildLanguageOptions goes through
        // compatibleResult().
        QTest::newRow("var for an object and for an overload set")
            << fake
            << QByteArray("signal getLanguageValidationConfigurationResults(var results)\n"
                          "function updateSettings(key: string, value): bool { return true }\n"
                          "function buildLanguageOptions(results) { return [] }")
            << QString();
        // testUntracked() reads the property from C++, where the engine records no dependency, so
        // testPolicyChanged does not reach the binding.
        QTest::newRow("a getter that reads its knob untracked")
            << fake
            << QByteArray("property int testPolicy: 0\n"
                          "function getDataUsagePolicy(): int { return testUntracked(\"testPolicy\") }")
            << QString();
    }

    void wrongFakesAreCaught()
    {
        QFETCH(QByteArray, base);
        QFETCH(QByteArray, members);
        QFETCH(QString, problem);

        // Declared first and so destroyed last, after the component and the fake that depend on
        // it.
        QQmlEngine engine;
        QQmlComponent component(&engine);
        // The source comes from this text; the URL only gives the document a name and a base for
        // relative paths.
        component.setData("import QtQuick\nimport BrenvikSolo.Testing 1.0\n" + base + " {\n" + members +
                              "\n}\n",
                          QUrl(QStringLiteral("file:///wrongfake.qml")));
        std::unique_ptr<QObject> fake(component.create());
        QVERIFY2(fake, qPrintable(component.errorString()));
        const QStringList problems = mismatches(fake.get());
        // One wrong member can give several lines. An unknown property, for instance, also brings
        // its change signal, which is compared separately. So a wrong fake must contain the
        // expected line, while a correct one must give none.
        if (problem.isEmpty())
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
        else
            QVERIFY2(problems.contains(problem), qPrintable(problems.join(QLatin1Char('\n'))));
    }

    void screensUseNoTestKnob()
    {
        // Follows the naming rule of isTestKnob(), but also finds uses without a bracket, such as
        // a property read.
        static const QRegularExpression knob(QStringLiteral(R"(MainController\.(test[A-Z]\w*))"));
        const QStringList documents = screenDocuments();
        // Without documents the search would find nothing and the test would pass without having
        // looked at a screen.
        QVERIFY(!documents.isEmpty());
        QStringList used;
        for (const QString& document : documents) {
            for (const QRegularExpressionMatch& match : knob.globalMatch(document))
                used << match.captured(1);
        }
        QVERIFY2(used.isEmpty(), qPrintable(used.join(QLatin1String(", "))));
    }

private:
    // Set in initTestCase(); until then it is not a valid type id.
    int m_fakeTypeId = -1;
};

// Supplies main() with an application object. The .moc include after it is needed because a class
// with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestFakeFacade)
#include "tst_fakefacade.moc"
