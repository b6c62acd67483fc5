// The screening configuration store: loading and writing "screening.json", the checked
// adoption of a device's or an imported configuration, export, the deferred save and
// the editing operations.
#include "bvscreening.h"
#include "intervals.h"
#include "screeningdefaults.h"
#include "testenvironment.h"
#include "waitfor.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

namespace {
// The store's signals by name, in the order emitted, and the error messages.
struct SignalLog
{
    // One line per signal, so a test can compare a whole sequence with a single QCOMPARE. The
    // messages are kept apart because a refusal is checked for its wording as well as for its
    // place in the sequence.
    QStringList names;
    QStringList errors;

    explicit SignalLog(BVScreening* store)
    {
        // Makes one slot per signal name. The inner lambda takes arguments of any kind and ignores
        // them, so the same helper fits signals with different parameters. Only the pointer is
        // captured, which is enough because the names passed in are string literals.
        const auto log = [this](const char* name) {
            return [this, name](auto&&...) {
                names << name;
            };
        };
        // Connected separately because its flag matters: the editing test tells
        // configChanged(true) from configChanged(false).
        QObject::connect(store, &BVScreening::configChanged, [this](bool isShadow) {
            names << (isShadow ? "configChanged(true)" : "configChanged(false)");
        });
        QObject::connect(store, &BVScreening::configChangedShadow, log("configChangedShadow"));
        QObject::connect(store, &BVScreening::categoryListChanged, log("categoryListChanged"));
        QObject::connect(store, &BVScreening::categoryActiveChanged, log("categoryActiveChanged"));
        QObject::connect(store, &BVScreening::guidelineSelected, log("guidelineSelected"));
        QObject::connect(store, &BVScreening::guidelineNameChanged, log("guidelineNameChanged"));
        QObject::connect(store, &BVScreening::guidelineAdded, log("guidelineAdded"));
        QObject::connect(store, &BVScreening::guidelineRemoved, log("guidelineRemoved"));
        QObject::connect(store, &BVScreening::riskFactorChanged, log("riskFactorChanged"));
        QObject::connect(store, &BVScreening::fileLoaded, log("fileLoaded"));
        QObject::connect(store, &BVScreening::fileSaved, log("fileSaved"));
        QObject::connect(store, &BVScreening::errorOccurred, [this](const QString& message) {
            names << "errorOccurred";
            errors << message;
        });
    }
    void clear()
    {
        names.clear();
        errors.clear();
    }
};

// A missing or unreadable file gives the same empty array as an empty file. Comparing with
// non-empty expected bytes therefore also proves that the file exists.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folders first, since QFile does not. The result of mkpath is not looked at:
// if the folder is not there, open fails and the function returns false. A short write or the -1
// of a failed one also differs from the size and gives false.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Brings the store's variant maps to the type that a parsed file has, so the two can be compared
// directly.
QJsonObject jsonOf(const QVariantMap& map)
{
    return QJsonObject::fromVariantMap(map);
}

// A row outside the list gives an empty map, not a crash, so a missing row shows up as a failed
// comparison.
QVariantMap categoryRow(const BVScreening& store, int row)
{
    return store.categoryList().value(row).toMap();
}

// Tests compare files with these bytes exactly, so they fix the indented layout of the written
// file too, not just its content.
QByteArray builtInFileBytes()
{
    return QJsonDocument(jsonOf(ScreeningDefaults::buildDefaultConfig())).toJson(QJsonDocument::Indented);
}

// A configuration that passes the check and differs from the built-in one.
QJsonObject deviceConfig()
{
    // value() returns a copy, so the changed category has to be inserted back into the
    // configuration. Keratometry is inactive in the built-in guidelines, which makes "active":
    // true a real difference that the store cannot skip as unchanged.
    QJsonObject config = jsonOf(ScreeningDefaults::buildDefaultConfig());
    QJsonObject keratometry = config.value("keratometry").toObject();
    keratometry.insert("active", true);
    config.insert("keratometry", keratometry);
    return config;
}
} // namespace

// Each test builds its own BVScreening inside a fresh TestEnvironment, usually calls load(), and
// then compares three things: the signals in order, the configuration in memory and the bytes on
// disk. Tests that need a prepared file write it before the store loads.
class TestScreeningStore : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;

    // Asks a short-lived store that never loads, so a test can put a file in place before the
    // store under test exists. Call it only while m_env is set, as the path is meant to belong to
    // the current test's environment.
    static QString configPath() { return BVScreening().configFilePath(); }

private slots:
    // Runs before each test and each data row. The scale is set back here because
    // aBurstOfEditsIsWrittenOnce raises it to 3.0, and that would otherwise carry over into the
    // tests after it.
    void init()
    {
        m_env = std::make_unique<TestEnvironment>();
        Intervals::setScale(1.0);
    }
    // Destroys the environment before the next init() builds a new one. Without this, the
    // assignment in init() would construct the new environment while the old one was still alive.
    void cleanup() { m_env.reset(); }

    void firstStartWritesTheBuiltInGuidelines()
    {
        BVScreening store;
        SignalLog log(&store);
        QVERIFY(store.load());
        // With no file present, load() still succeeds: it writes the built-in guidelines first and
        // announces them afterwards. A first start reports fileSaved, not the fileLoaded that an
        // existing file gives.
        QCOMPARE(log.names, (QStringList{"fileSaved", "categoryListChanged", "configChanged(false)"}));
        QCOMPARE(readAll(store.configFilePath()), builtInFileBytes());
        // The unit must stand in the file as the UTF-8 bytes of the character itself, not as an
        // escape sequence.
        QVERIFY(readAll(store.configFilePath()).contains(QStringLiteral("\"unit\": \"\u00BA\"").toUtf8()));

        // The rows come in a fixed order, with pageIndex one above the row number: row 0 is page
        // 1, row 2 is page 3. "None" is the name shown when a category has no selected guideline.
        const QList<QVariantMap> expected{
            {{"screeningCategory", "refraction"},
             {"selectedGuideline", "Modified Orinda (Brenvik Solo)"},
             {"categoryActive", true},
             {"pageIndex", 1}},
            {{"screeningCategory", "keratometry"},
             {"selectedGuideline", "Rabinowitz (Brenvik Solo)"},
             {"categoryActive", false},
             {"pageIndex", 2}},
            {{"screeningCategory", "aberrometry"},
             {"selectedGuideline", "None"},
             {"categoryActive", false},
             {"pageIndex", 3}},
        };
        for (int i = 0; i < 3; ++i)
            QCOMPARE(categoryRow(store, i), expected[i]);
    }

    void unusableFilesAreReplaced_data()
    {
        QTest::addColumn<QByteArray>("content");
        // The start of the message after the file's path; empty: none, and nothing kept aside.
        QTest::addColumn<QString>("message");
        // The %1 stays open here because the data function runs before init(), when this row's
        // environment and thus the file's path do not exist yet. The test function fills it in.
        const QString parseError = "JSON parse error in %1: ";
        const QString unusable = "The screening configuration in %1 is unusable (";
        QTest::newRow("empty object") << QByteArray("{}") << QString();
        QTest::newRow("array") << QByteArray("[]") << QString();
        QTest::newRow("blanks") << QByteArray("   \n") << parseError;
        QTest::newRow("cut off") << QByteArray("{\"refraction\": {\"active\": tr") << parseError;
        // Valid JSON of the wrong shape would make every result pass.
        QTest::newRow("categories are strings")
            << QByteArray("{\"refraction\": \"on\", \"keratometry\": \"off\"}") << unusable;
        QTest::newRow("categories are arrays")
            << QByteArray("{\"refraction\": [], \"aberrometry\": [1]}") << unusable;
        // One well-formed category does not save the file: a second one of the wrong type makes
        // the whole file unusable.
        QTest::newRow("one category a string")
            << QByteArray("{\"refraction\": {\"active\": true, \"guidelines\": []}, \"keratometry\": \"x\"}")
            << unusable;
        // The type is what counts, not the content. A string in place of the list is refused,
        // while an empty array is accepted, as anEmptyGuidelineListLoads shows.
        QTest::newRow("guidelines a string")
            << QByteArray("{\"refraction\": {\"active\": true, \"guidelines\": \"AAPOS\"}}") << unusable;
    }
    void unusableFilesAreReplaced()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString path = configPath();
        if (!message.isEmpty())
            message = message.arg(path);
        QVERIFY(writeAll(path, content));

        BVScreening store;
        SignalLog log(&store);
        // The spy has to exist before load(), or an early emission would be missed and the check
        // for zero below would prove nothing.
        QSignalSpy unusable(&store, &BVScreening::configFileUnusable);
        // The path and the cause go to the log, never to the screens.
        if (!message.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^\\[BVScreening\\] " +
                                                                  QRegularExpression::escape(message)));
        // load() returns true even for an unusable file, because the built-in guidelines take its
        // place. The expected warning is registered beforehand; Qt Test fails the test if it never
        // arrives.
        QVERIFY(store.load());
        QCOMPARE(readAll(path), builtInFileBytes());
        QCOMPARE(store.config(), ScreeningDefaults::buildDefaultConfig());
        // The original content is kept under the added suffix ".invalid" exactly when a warning
        // was expected. For "{}" and "[]" the file is simply replaced.
        QCOMPARE(QFile::exists(path + ".invalid"), !message.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(readAll(path + ".invalid"), content);
        // Told once, after start-up, when the screens are there to show it.
        QCOMPARE(unusable.size(), 0);
        // The signal is still missing right after load() and needs the event loop to arrive. The
        // second pass gives a repeated notice the chance to show up, so that a count of 1 really
        // means once.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(unusable.size(), message.isEmpty() ? 0 : 1);
        QCOMPARE(log.errors, QStringList());
    }

    // A second unusable file is kept beside the first, never in its place.
    void everyUnusableFileIsKept()
    {
        const QString path = configPath();
        // Three different contents, so that each kept copy can be recognised by its bytes. Every
        // round starts a new store, and its load() leaves the built-in file behind for the next
        // round to overwrite.
        const QList<QByteArray> unusable{"{\"refraction\": \"on\"}", "   \n", "{\"keratometry\": [1]}"};
        for (const QByteArray& content : unusable) {
            QVERIFY(writeAll(path, content));
            BVScreening store;
            QVERIFY(store.load());
            QCOMPARE(readAll(path), builtInFileBytes());
        }
        const QDir folder = QFileInfo(path).dir();
        // The pattern needs a dot after "json", so the configuration file itself is not listed,
        // only the copies beside it.
        const QStringList aside = folder.entryList({"screening.json.*"}, QDir::Files, QDir::Name);
        QList<QByteArray> kept;
        for (const QString& name : aside)
            kept << readAll(folder.filePath(name));
        // The count and the set belong together: the set ignores the order, as only the first
        // copy's name is fixed here, but it would also hide a duplicate, which the count reveals.
        QCOMPARE(aside.size(), 3);
        QCOMPARE(QSet<QByteArray>(kept.cbegin(), kept.cend()),
                 QSet<QByteArray>(unusable.cbegin(), unusable.cend()));
        QVERIFY(aside.contains("screening.json.invalid"));
    }

    void anEmptyGuidelineListLoads()
    {
        // Compact JSON on purpose: had the store written the file again in its indented layout,
        // the byte comparison below would fail.
        const QByteArray bytes("{\"refraction\": {\"active\": true, \"guidelines\": []}}");
        QVERIFY(writeAll(configPath(), bytes));
        BVScreening store;
        SignalLog log(&store);
        QTest::ignoreMessage(QtInfoMsg,
                             "[BVScreening] The screening configuration has no refraction guidelines");
        QVERIFY(store.load());
        // The empty list is taken as it stands. It is not filled up from the built-in guidelines,
        // and the matter is reported as an information message only, not as an error to the user.
        QCOMPARE(store.config(), QJsonDocument::fromJson(bytes).object().toVariantMap());
        QCOMPARE(readAll(configPath()), bytes);
        QCoreApplication::processEvents();
        QVERIFY(log.errors.isEmpty());
    }

    void aFileWithoutAberrometryLoadsUnchanged()
    {
        QVariantMap config = ScreeningDefaults::buildDefaultConfig();
        config.remove("aberrometry");
        // A key the store does not know has to survive loading, both in memory and in the file.
        config.insert("vendorNotes", QVariantMap{{"kept", true}});
        const QByteArray bytes = QJsonDocument(jsonOf(config)).toJson();
        QVERIFY(writeAll(configPath(), bytes));

        BVScreening store;
        SignalLog log(&store);
        QVERIFY(store.load());
        QCOMPARE(log.names, (QStringList{"fileLoaded", "categoryListChanged", "configChanged(false)"}));
        QCOMPARE(store.config(), config);
        QCOMPARE(readAll(configPath()), bytes);
        // A category missing from the file still has its row, shown as inactive and without a
        // guideline, so the list keeps its three positions.
        QCOMPARE(categoryRow(store, 2).value("categoryActive"), QVariant(false));
        QCOMPARE(categoryRow(store, 2).value("selectedGuideline"), QVariant("None"));
    }

    void theDeviceCopyIsAdoptedOnlyWhenValidAndNew()
    {
        BVScreening store;
        store.load();
        const QByteArray before = readAll(store.configFilePath());
        SignalLog log(&store);

        // A shadow without "screening_cfg" reaches the store as an empty object.
        QVERIFY(!store.save(QJsonObject()));
        QCOMPARE(log.names, QStringList{"errorOccurred"});
        QVERIFY(log.errors.first().startsWith("Refused the device's screening configuration: "));
        QCOMPARE(store.config(), ScreeningDefaults::buildDefaultConfig());
        QCOMPARE(readAll(store.configFilePath()), before);

        log.clear();
        // An equal configuration counts as success, but nothing is written and nobody is notified.
        QVERIFY(store.save(jsonOf(store.config()))); // unchanged: nothing to do
        QVERIFY(log.names.isEmpty());

        QVERIFY(store.save(deviceConfig()));
        // A copy from the device is announced with configChangedShadow. An import announces
        // configChanged(false) instead, so listeners can tell where a change came from.
        QCOMPARE(log.names, (QStringList{"categoryListChanged", "configChangedShadow", "fileSaved"}));
        QCOMPARE(jsonOf(store.config()), deviceConfig());
        QCOMPARE(categoryRow(store, 1).value("categoryActive"), QVariant(true));
        QCOMPARE(QJsonDocument::fromJson(readAll(store.configFilePath())).object(), deviceConfig());
    }

    void refusedConfigurationsChangeNothing_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QString>("problem");
        QJsonObject unknownOnly{{"x", 1}};
        QJsonObject noGuidelines{{"refraction", QJsonObject{{"active", true}}}};
        // Builds the built-in configuration with one field changed in the first risk factor of the
        // second refraction guideline. Each level of a QJsonObject is a copy, so the change is put
        // back step by step from the inside out; leaving out one insert would return the
        // configuration unchanged.
        auto withFactor = [](const char* key, const QJsonValue& value) {
            QJsonObject config = jsonOf(ScreeningDefaults::buildDefaultConfig());
            QJsonObject refraction = config.value("refraction").toObject();
            QJsonArray guidelines = refraction.value("guidelines").toArray();
            QJsonObject guideline = guidelines.at(1).toObject();
            QJsonArray factors = guideline.value("riskFactors").toArray();
            QJsonObject factor = factors.at(0).toObject();
            factor.insert(key, value);
            factors.replace(0, factor);
            guideline.insert("riskFactors", factors);
            guidelines.replace(1, guideline);
            refraction.insert("guidelines", guidelines);
            config.insert("refraction", refraction);
            return config;
        };
        QTest::newRow("unknown category only") << unknownOnly << "no category with a guidelines list";
        QTest::newRow("category without guidelines") << noGuidelines << "no category with a guidelines list";
        QTest::newRow("comparison =") << withFactor("comparison", "=")
                                      << "a comparison other than <, <=, > or >= in a refraction risk factor";
        // The number has to be a JSON number. The text "1.0" is refused although it could be
        // converted.
        QTest::newRow("text cut-off")
            << withFactor("cutoffUpper", "1.0") << "a non-numeric cutoffUpper in a refraction risk factor";
    }
    void refusedConfigurationsChangeNothing()
    {
        QFETCH(QJsonObject, config);
        QFETCH(QString, problem);
        BVScreening store;
        store.load();
        const QByteArray before = readAll(store.configFilePath());
        const QString importPath = m_env->root() + "/import.json";
        QVERIFY(writeAll(importPath, QJsonDocument(config).toJson()));
        const QUrl url = QUrl::fromLocalFile(importPath);
        SignalLog log(&store);

        // The same configuration goes in by both ways, from the device and from a file. Both must
        // give the same cause after their own prefix, and neither may touch the configuration or
        // the file.
        QVERIFY(!store.save(config));
        QVERIFY(!store.importFrom(url));
        QCOMPARE(log.names, (QStringList{"errorOccurred", "errorOccurred"}));
        QCOMPARE(log.errors,
                 (QStringList{"Refused the device's screening configuration: " + problem,
                              "Import failed: invalid file '" + url.toString() + "': " + problem}));
        QCOMPARE(store.config(), ScreeningDefaults::buildDefaultConfig());
        QCOMPARE(readAll(store.configFilePath()), before);
    }

    void importTakesLocalFilesOnly()
    {
        BVScreening store;
        store.load();
        SignalLog log(&store);
        const QString path = m_env->root() + "/guidelines.json";
        QVERIFY(writeAll(path, QJsonDocument(deviceConfig()).toJson()));

        // The file does exist at this path, so the first two URLs fail only for their form: one is
        // remote, the other has no "file" scheme and so is not a local file to QUrl.
        for (const QUrl& url :
             {QUrl("https://example.org" + path), QUrl(path), QUrl(m_env->root() + "/missing.json")}) {
            QVERIFY(!store.importFrom(url));
            QCOMPARE(log.errors.takeLast(), "Import failed: cannot open '" + url.toString() + "'");
        }
        QVERIFY(writeAll(path + ".array", "[]"));
        QVERIFY(!store.importFrom(QUrl::fromLocalFile(path + ".array")));
        // An array is refused before the content check, so the message ends after the file name
        // and gives no cause.
        QCOMPARE(log.errors.takeLast(),
                 "Import failed: invalid file '" + QUrl::fromLocalFile(path + ".array").toString() + "'");
        QCOMPARE(store.config(), ScreeningDefaults::buildDefaultConfig());

        log.clear();
        QVERIFY(store.importFrom(QUrl::fromLocalFile(path)));
        // An import is written to the store's own file at once, within the call, and not left to
        // the deferred save.
        QCOMPARE(log.names,
                 (QStringList{"categoryListChanged", "configChanged(false)", "fileLoaded", "fileSaved"}));
        QCOMPARE(jsonOf(store.config()), deviceConfig());
        QCOMPARE(QJsonDocument::fromJson(readAll(store.configFilePath())).object(), deviceConfig());
    }

    void exportWritesLocalFilesOnly()
    {
        BVScreening store;
        store.load();
        SignalLog log(&store);
        // Neither folder exists yet, so the export has to create both.
        const QString path = m_env->root() + "/new/folder/export.json";
        QVERIFY(store.exportTo(QUrl::fromLocalFile(path)));
        QCOMPARE(log.names, QStringList{"fileSaved"});
        QCOMPARE(readAll(path), builtInFileBytes());

        const QUrl remote("https://example.org/export.json");
        QVERIFY(!store.exportTo(remote));
        QCOMPARE(log.errors, QStringList{"Cannot write '" + remote.toString() + "': not a local file"});
    }

    void aFailedWriteKeepsWhatIsInUse()
    {
        // A file where the folder should be: nothing can be written below it.
        QVERIFY(writeAll(QFileInfo(configPath()).absolutePath(), "not a folder"));
        BVScreening store;
        SignalLog log(&store);
        // Being unable to write does not stop the start: the built-in guidelines are in use in
        // memory, and only fileSaved is missing.
        QVERIFY(store.load());
        QCOMPARE(store.config(), ScreeningDefaults::buildDefaultConfig());
        QVERIFY(!log.names.contains("fileSaved"));

        log.clear();
        QVERIFY(!store.save(deviceConfig()));
        QCOMPARE(log.names, QStringList{"errorOccurred"});
        QVERIFY(log.errors.first().startsWith("Cannot write: " + store.configFilePath() + " \u2014 "));
        // The new configuration must not take effect when it cannot be stored. The write is thus
        // decided before anything is adopted or announced, even though fileSaved is the last
        // signal of a successful save.
        QCOMPARE(store.config(), ScreeningDefaults::buildDefaultConfig());
        QVERIFY(!store.save());
    }

    void aBurstOfEditsIsWrittenOnce()
    {
        // The store saves 300 ms after the first edit of a burst; stretched, so that
        // the 100 ms between the first two edits stay well inside it on a loaded machine.
        Intervals::setScale(3.0);
        BVScreening store;
        store.load();
        QSignalSpy saved(&store, &BVScreening::fileSaved);
        store.updateRiskFactor("refraction", "Modified_Orinda_BVS", 0, "cutoffUpper", 1.25);
        if (!TestWait::pauseWithin(100, Intervals::ms(300)))
            QSKIP("held up past the deferred save: the second edit came too late");
        store.setCategoryActive("aberrometry", true);
        QCOMPARE(saved.count(), 0);
        QVERIFY(saved.wait(5000));
        // Catches a second save. If each edit had its own timer, the edits about 100 ms apart
        // would give saves about 100 ms apart, and the second would fall inside these 200 ms.
        QTest::qWait(200);
        QCOMPARE(saved.count(), 1);
        const QJsonObject written = QJsonDocument::fromJson(readAll(store.configFilePath())).object();
        QCOMPARE(written, jsonOf(store.config()));

        // An edit after the save starts a new burst with its own write, so the count goes to 2.
        store.setCategoryActive("keratometry", true);
        QVERIFY(saved.wait(5000));
        QCOMPARE(saved.count(), 2);
        QCOMPARE(QJsonDocument::fromJson(readAll(store.configFilePath())).object(), jsonOf(store.config()));
    }

    void editsRightBeforeDestructionAreWritten()
    {
        QVariantMap expected;
        {
            // The inner scope destroys the store right after the edit, without the event loop
            // running in between. The deferred save cannot have fired, so the file can only be
            // right if destruction writes what is pending.
            BVScreening store;
            store.load();
            store.updateGuidelineName("refraction", "AAPOS_BVS", "School");
            expected = store.config();
        }
        QCOMPARE(QJsonDocument::fromJson(readAll(configPath())).object(), jsonOf(expected));
    }

    void editing()
    {
        BVScreening store;
        store.load();
        SignalLog log(&store);

        // Built-in guidelines can be changed but not deleted.
        store.updateRiskFactor("refraction", "AAPOS_BVS", 0, "ageCutoffMonths", 48);
        QCOMPARE(store.riskFactors("refraction", "AAPOS_BVS").first().toMap().value("ageCutoffMonths"),
                 QVariant(48));
        // A single edit gives its own signal first and then the general one, with the flag false.
        QCOMPARE(log.names, (QStringList{"riskFactorChanged", "configChanged(false)"}));
        log.clear();
        store.deleteGuideline("refraction", "AAPOS_BVS");
        // The refused deletion leaves both refraction guidelines in place.
        QCOMPARE(store.guidelinesForCategory("refraction").size(), 2);

        // Out-of-range indices, unknown guidelines and categories do nothing.
        const QVariantMap before = store.config();
        store.updateRiskFactor("refraction", "AAPOS_BVS", -1, "active", false);
        store.updateRiskFactor("refraction", "AAPOS_BVS", 4, "active", false);
        store.updateRiskFactor("refraction", "nope", 0, "active", false);
        store.updateGuidelineName("refraction", "nope", "x");
        store.setCategoryActive("vision", true);
        QCOMPARE(store.config(), before);
        QVERIFY(log.names.isEmpty());

        // A field the layout does not have is added.
        store.updateRiskFactor("refraction", "AAPOS_BVS", 1, "note", "checked");
        QCOMPARE(store.riskFactors("refraction", "AAPOS_BVS").at(1).toMap().value("note"),
                 QVariant("checked"));

        // An unknown id selects none.
        log.clear();
        store.selectGuideline("refraction", "nope", true);
        // The third argument of selectGuideline comes back as the flag of configChanged: true
        // here, false for an ordinary selection.
        QCOMPARE(log.names, (QStringList{"categoryListChanged", "guidelineSelected", "configChanged(true)"}));
        QCOMPARE(store.selectedGuidelineName("refraction"), "None");
        // With nothing selected the id is empty, while the name is the display text "None".
        QCOMPARE(store.selectedGuidelineId("refraction"), QString());
        QCOMPARE(categoryRow(store, 0).value("selectedGuideline"), QVariant("None"));

        // A new selected guideline leaves the first selected one counting; deleting
        // the selected custom guideline leaves none selected.
        store.selectGuideline("refraction", "AAPOS_BVS", false);
        QVariantMap custom{{"id", "refraction_custom_1"},
                           {"name", "Custom 1"},
                           {"selected", true},
                           {"editable", true},
                           {"riskFactors", store.defaultRiskFactors("refraction")}};
        // The new guideline arrives with "selected" already true while the AAPOS one is selected
        // too. The first in the list wins, so the name stays AAPOS until selectGuideline is called
        // for the new one.
        store.createGuideline("refraction", custom);
        QCOMPARE(store.selectedGuidelineName("refraction"), "AAPOS (Brenvik Solo)");
        store.selectGuideline("refraction", "refraction_custom_1", false);
        log.clear();
        store.deleteGuideline("refraction", "refraction_custom_1");
        QCOMPARE(log.names, (QStringList{"categoryListChanged", "guidelineRemoved", "configChanged(false)"}));
        // Deleting the selected guideline does not fall back to AAPOS, which lost its selection
        // when the custom one was chosen.
        QCOMPARE(store.selectedGuidelineName("refraction"), "None");
    }

    void templates()
    {
        BVScreening store;
        // The store has not loaded anything here: the templates are available without a
        // configuration.
        const QVariantList aberrometry = store.defaultRiskFactors("aberrometry");
        QCOMPARE(aberrometry.size(), 1);
        QCOMPARE(aberrometry.first().toMap(), (QVariantMap{{"id", "rms_hoa"},
                                                           {"variableKey", "rms_hoa"},
                                                           {"unit", "\u00B5m"},
                                                           {"isBinocular", false},
                                                           {"comparison", ">"},
                                                           {"ageCutoffMonths", 60},
                                                           {"cutoffUpper", 0.0},
                                                           {"cutoffLower", 0.0},
                                                           {"active", true}}));
        QCOMPARE(store.defaultRiskFactors("refraction").size(), 5);
        // An unknown category gives an empty list.
        QVERIFY(store.defaultRiskFactors("vision").isEmpty());
    }

    // A guideline made from the keratometry template flags corneal astigmatism above
    // its cut-off, as the built-in one does; a guideline stored with "<" keeps it.
    void keratometryTemplateFlagsHighAstigmatism_data()
    {
        QTest::addColumn<QString>("storedComparison"); // empty: the template's
        QTest::addColumn<double>("kAstigmatism");
        QTest::addColumn<bool>("triggered");
        QTest::newRow("template, above") << QString() << 3.0 << true;
        // The comparison is strict: with a cut-off of 2.0, a value of 3.0 triggers, but 2.0 itself
        // does not.
        QTest::newRow("template, at the cut-off") << QString() << 2.0 << false;
        QTest::newRow("template, below") << QString() << 0.5 << false;
        QTest::newRow("stored \"<\", below") << "<" << 0.5 << true;
        QTest::newRow("stored \"<\", above") << "<" << 3.0 << false;
    }
    void keratometryTemplateFlagsHighAstigmatism()
    {
        QFETCH(QString, storedComparison);
        QFETCH(double, kAstigmatism);
        QFETCH(bool, triggered);
        BVScreening store;
        store.useConfiguration(ScreeningDefaults::buildDefaultConfig());
        QVariantList riskFactors;
        for (const QVariant& entry : store.defaultRiskFactors("keratometry")) {
            QVariantMap factor = entry.toMap();
            if (factor.value("id") == "corneal_astigmatism") {
                // Both cut-offs get the same value, so the result depends on the comparison alone
                // and not on which of the two the evaluation picks.
                factor.insert("cutoffLower", 2.0);
                factor.insert("cutoffUpper", 2.0);
                if (!storedComparison.isEmpty())
                    factor.insert("comparison", storedComparison);
                riskFactors = {factor};
            }
        }
        store.createGuideline("keratometry", QVariantMap{{"id", "keratometry_custom_1"},
                                                         {"name", "Custom 1"},
                                                         {"selected", true},
                                                         {"editable", true},
                                                         {"riskFactors", riskFactors}});
        // Needed although the map says "selected": the built-in keratometry guideline is selected
        // already and comes first, so it would be the one evaluated.
        store.selectGuideline("keratometry", "keratometry_custom_1", false);
        const QVariantMap row{{"serialNumber", "K0000001"}, {"kAstigmatism", kAstigmatism}};
        const QVariantMap result = store.evaluate("keratometry", row, 24);
        const QVariantList results = result.value("results").toList();
        // Exactly one result is expected for the single risk factor, which also guards the first()
        // below against an empty list.
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().toMap().value("triggered").toBool(), triggered);
    }
};

// Runs with a QCoreApplication and no GUI. The application object is needed for the deferred
// save's timer and the queued signals.
QTEST_GUILESS_MAIN(TestScreeningStore)
#include "tst_screeningstore.moc"
