// Content of the translation database as the build generates it from assets/languages,
// checked against the TextIDs that ui/global/VxLanguage.qml declares.
#include "languagesource.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

namespace {
// One stored row. A TextID may occur in several rows of a table, so rows are kept in lists and not
// in a map by TextID.
struct Row
{
    QString textId;
    QMap<QString, QVariant> cells; // column -> text, or a null QVariant for NULL
};

// The declared tables and TextIDs, read from the singleton's source: the object literal
// of `translatedText` holds `Table: {` openers and `TextID: ""` entries.
QMap<QString, QStringList> declaredTextIds(const QString& qmlPath, QString& error)
{
    QFile file(qmlPath);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return {};
    }
    const QString source = QString::fromUtf8(file.readAll());
    // The first "})" after the opener ends the literal, so that pair must not occur inside it. A
    // missing opener gives -1, which is caught below whatever the second search finds.
    const qsizetype begin = source.indexOf(QStringLiteral("property var translatedText: ({"));
    const qsizetype end = source.indexOf(QStringLiteral("})"), begin);
    if (begin < 0 || end < 0) {
        error = QStringLiteral("no translatedText literal");
        return {};
    }
    const QString literal = source.mid(begin, end - begin);
    // Group 1 is the name, group 2 tells an opener from an entry. `Login: {` makes Login the
    // current table and `Seconds: ""` is then added to it. The literal's own opener does not
    // match, because a parenthesis stands between its colon and its brace.
    static const QRegularExpression token(QStringLiteral(R"((\w+)\s*:\s*(\{|""))"));
    // A table gets its key with its first entry, so an opener without entries leaves no trace
    // here.
    QMap<QString, QStringList> tables;
    QString current;
    for (auto it = token.globalMatch(literal); it.hasNext();) {
        const auto match = it.next();
        if (match.captured(2) == QLatin1String("{"))
            current = match.captured(1);
        else
            tables[current] << match.captured(1);
    }
    return tables;
}

// For a failure message: what one list has that the other lacks.
QByteArray difference(const QStringList& actual, const QStringList& expected)
{
    // Looks at membership only. When both brackets of the message are empty, the lists hold the
    // same items but differ in order or in repeats.
    QStringList unexpected;
    QStringList missing;
    for (const QString& item : actual) {
        if (!expected.contains(item))
            unexpected << item;
    }
    for (const QString& item : expected) {
        if (!actual.contains(item))
            missing << item;
    }
    return QStringLiteral("unexpected: [%1] missing: [%2]")
        .arg(unexpected.join(QStringLiteral(", ")), missing.join(QStringLiteral(", ")))
        .toUtf8();
}
} // namespace

// Order and repeats count in the comparison. Both arguments appear twice, so pass expressions
// without side effects. As a macro it reports the caller's line and, on failure, returns from the
// calling test function.
#define COMPARE_LISTS(actual, expected)                                                                      \
    QVERIFY2((actual) == (expected), difference((actual), (expected)).constData())

// Checks one freshly built database from several sides. initTestCase fills m_rows and m_declared
// once, and the test functions only read them, so none depends on another having run. Slots ending
// in _data supply the rows for the slot of the same name, and cleanupTestCase releases the
// connection at the end.
class TestLanguageContent : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void tablesAndColumns();
    void rowsAgainstDeclaredEntries_data();
    void rowsAgainstDeclaredEntries();
    void nullAndEmptyCells();
    void everyDeclaredEntryHasEnglish();
    void tellingRows_data();
    void tellingRows();
    void patientNameIsStoredTwice();
    void languagesKeepLayoutAndUnits();

private:
    QStringList storedTableNames();
    QString lastText(const QString& table, const QString& textId, const QString& column) const;

    // Holds the database file and deletes it on destruction, which comes after cleanupTestCase has
    // closed the connection.
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
    QMap<QString, QList<Row>> m_rows; // table -> rows in storage order
    QMap<QString, QStringList> m_declared;
};

// Builds the database into the temporary folder, then reads the declarations and all rows into
// memory. When a check here fails, QtTest runs none of the test functions, so they can rely on
// both maps. The two source paths are macros that must be defined when this is compiled.
void TestLanguageContent::initTestCase()
{
    QString error;
    const QString path = m_dir.filePath(QStringLiteral("languages.sqlite"));
    QVERIFY2(LanguageSource::build(QStringLiteral(LANGUAGE_SOURCE_DIR), path, error), qPrintable(error));
    m_declared = declaredTextIds(QStringLiteral(VXLANGUAGE_QML), error);
    QVERIFY2(!m_declared.isEmpty(), qPrintable(error));

    // A named connection, not the default one; cleanupTestCase must remove it under the same name.
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("content"));
    m_db.setDatabaseName(path);
    QVERIFY(m_db.open());
    for (const QString& table : LanguageSource::tableNames()) {
        QSqlQuery query(m_db);
        // The rowid order matters: lastText and the checks on order take the list position as the
        // storage position.
        QVERIFY2(query.exec(QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(table)), qPrintable(table));
        while (query.next()) {
            // The first column is the TextID. The cells are fetched by column name and include
            // that first column too.
            Row row{query.value(0).toString(), {}};
            for (const QString& column : LanguageSource::columnNames())
                row.cells.insert(column, query.value(column));
            m_rows[table].append(row);
        }
    }
}

// The order is fixed: close, drop the handle, then remove. QSqlDatabase::removeDatabase warns that
// the connection is still in use as long as a handle to it exists, hence the assignment of an
// empty one.
void TestLanguageContent::cleanupTestCase()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("content"));
}

// Lists the tables in the order in which the schema holds them, without SQLite's internal ones. A
// failed query gives an empty list, which the comparison in tablesAndColumns then reports.
QStringList TestLanguageContent::storedTableNames()
{
    QStringList names;
    QSqlQuery query(m_db);
    query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                              "'sqlite%' ORDER BY rowid"));
    while (query.next())
        names << query.value(0).toString();
    return names;
}

// The text a reader keeps for a TextID: that of its last row.
QString TestLanguageContent::lastText(const QString& table, const QString& textId,
                                      const QString& column) const
{
    // There is no early exit, so a later row overwrites an earlier one: PatientName of
    // DetailedResults gives "Name:", not "PATIENT NAME". A missing row, a NULL cell and an empty
    // text all come back as an empty string.
    QString text;
    for (const Row& row : m_rows.value(table)) {
        if (row.textId == textId)
            text = row.cells.value(column).toString();
    }
    return text;
}

void TestLanguageContent::tablesAndColumns()
{
    // Compares the order of the tables as well as their names.
    QCOMPARE(storedTableNames(), LanguageSource::tableNames());
    // Together with the check in the loop, this catches a table declared in the QML but not
    // stored, provided that tableNames also has 13 entries.
    QCOMPARE(QStringList(m_declared.keys()).size(), 13);
    for (const QString& table : LanguageSource::tableNames()) {
        QVERIFY2(m_declared.contains(table), qPrintable(table));
        QSqlQuery info(m_db);
        // Each result row describes one column: field 1 is its name, field 2 its declared type.
        QVERIFY(info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)));
        QStringList columns;
        while (info.next()) {
            columns << info.value(1).toString();
            QCOMPARE(info.value(2).toString(), QStringLiteral("STRING"));
        }
        QCOMPARE(columns, LanguageSource::columnNames());
    }
}

// The numbers of a row hang together: rows = declared - withoutRow + notDeclaredCount + repeated
// rows. Messages has 100 + 17 = 117 and PatientLog 39 - 1 = 38. When an entry is added to the
// sources, change all the figures it touches.
void TestLanguageContent::rowsAgainstDeclaredEntries_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("declared");
    QTest::addColumn<QStringList>("notDeclared"); // empty: none; {"*"}: only the count matters
    QTest::addColumn<int>("notDeclaredCount");
    QTest::addColumn<QStringList>("withoutRow");
    QTest::newRow("Device") << "Device" << 8 << 8 << QStringList{} << 0 << QStringList{};
    QTest::newRow("PatientLog") << "PatientLog" << 38 << 39 << QStringList{} << 0 << QStringList{"ResultLog"};
    QTest::newRow("Languages") << "Languages" << 17 << 17 << QStringList{} << 0 << QStringList{};
    QTest::newRow("PatientRecord") << "PatientRecord" << 94 << 95 << QStringList{} << 0
                                   << QStringList{"Address"};
    // The facade's own messages (the settings folder, a report's failures) are not the screens'.
    QTest::newRow("Messages") << "Messages" << 117 << 100
                              << QStringList{"ReportNoSectionMsg",          "ReportNoFileMsg",
                                             "ReportFontsMissingMsg",       "ReportNotPaintedMsg",
                                             "ReportPdfNotWrittenMsg",      "ReportJpgNotWrittenMsg",
                                             "ReportPicturesNotMadeMsg",    "ReportPicturesTooLongMsg",
                                             "ReportDicomNotMadeMsg",       "ReportDicomNoEyeDataMsg",
                                             "ReportDicomPdfUnreadableMsg", "ReportDicomPdfTooLargeMsg",
                                             "ReportDicomJpgUnreadableMsg", "ReportDicomJpgTooLargeMsg",
                                             "ReportDicomNoJpgMsg",         "ReportBusyMsg",
                                             "SettingsFolderFailedMsg"}
                              << 17 << QStringList{};
    QTest::newRow("Support") << "Support" << 8 << 8 << QStringList{} << 0 << QStringList{};
    QTest::newRow("Settings") << "Settings" << 55 << 55 << QStringList{} << 0 << QStringList{};
    QTest::newRow("PatientReportMenu")
        << "PatientReportMenu" << 29 << 27 << QStringList{"ScreeningResults", "ScreeningResultsInfo"} << 2
        << QStringList{};
    QTest::newRow("QuickStart") << "QuickStart" << 8 << 8 << QStringList{} << 0 << QStringList{};
    // 61 - 1 + 49 gives 109 different TextIDs; the 110th row is the second PatientName, which
    // patientNameIsStoredTwice checks.
    QTest::newRow("DetailedResults") << "DetailedResults" << 110 << 61 << QStringList{"*"} << 49
                                     << QStringList{"WavefrontText"};
    QTest::newRow("TechnicalSupport")
        << "TechnicalSupport" << 48 << 48 << QStringList{} << 0 << QStringList{};
    QTest::newRow("Login") << "Login" << 30 << 31 << QStringList{} << 0 << QStringList{"ReadAndUndersttod"};
    QTest::newRow("Screening") << "Screening" << 39 << 39 << QStringList{} << 0 << QStringList{};
}

// Compares one table in both directions: stored rows that are not declared, and declared entries
// that have no row. The counts come first, so a changed number of rows is reported before the
// lists are compared.
void TestLanguageContent::rowsAgainstDeclaredEntries()
{
    QFETCH(QString, table);
    QFETCH(int, rows);
    QFETCH(int, declared);
    QFETCH(QStringList, notDeclared);
    QFETCH(int, notDeclaredCount);
    QFETCH(QStringList, withoutRow);

    const QStringList ids = m_declared.value(table);
    const QSet<QString> declaredSet(ids.cbegin(), ids.cend());
    QCOMPARE(declaredSet.size(), ids.size()); // no entry declared twice
    QCOMPARE(ids.size(), declared);
    QCOMPARE(m_rows.value(table).size(), rows);

    QSet<QString> stored;
    // A list and not a set, because the expected names are compared in storage order. Each TextID
    // enters once, however many rows it has.
    QStringList storedNotDeclared;
    for (const Row& row : m_rows.value(table)) {
        stored.insert(row.textId);
        if (!declaredSet.contains(row.textId) && !storedNotDeclared.contains(row.textId))
            storedNotDeclared << row.textId;
    }
    QCOMPARE(storedNotDeclared.size(), notDeclaredCount);
    // With "*" the names go unchecked and only the count above holds.
    if (notDeclared != QStringList{QStringLiteral("*")})
        COMPARE_LISTS(storedNotDeclared, notDeclared);

    // Follows the order of declaration, so withoutRow must be written in that order too.
    QStringList missing;
    for (const QString& id : ids) {
        if (!stored.contains(id))
            missing << id;
    }
    COMPARE_LISTS(missing, withoutRow);
}

// Names every cell that is NULL or empty, and so fails on a new gap as well as on one that has
// been filled. The expected lists must be built in the order of the scan below: by table, then
// row, then column.
void TestLanguageContent::nullAndEmptyCells()
{
    // Leaves out the TextID column; the 17 language columns remain, from English to Danish.
    const QStringList columns = LanguageSource::columnNames().mid(1);
    QStringList expectedNull;
    QStringList expectedEmpty;
    for (const Row& row : m_rows.value(QStringLiteral("Languages"))) {
        if (row.textId == QLatin1String("DK")) {
            // Row DK has text only in Danish, the last column, so the 16 before it are NULL. The
            // other rows of Languages are the reverse and lack just the Danish cell.
            for (const QString& column : columns.mid(0, 16))
                expectedNull << QStringLiteral("Languages.DK.") + column;
        } else {
            expectedNull << QStringLiteral("Languages.%1.Danish").arg(row.textId);
        }
    }
    expectedNull << QStringLiteral("PatientRecord.OU.Danish");
    expectedEmpty << QStringLiteral("Messages.ScanError2_2.TraditionalChinese");
    // Only the English cell of this entry has text, so the 16 languages after it are expected to
    // be empty.
    for (const QString& column : columns.mid(1))
        expectedEmpty << QStringLiteral("Login.DataProtectionContent.") + column;

    QStringList nulls;
    QStringList empties;
    for (const QString& table : LanguageSource::tableNames()) {
        for (const Row& row : m_rows.value(table)) {
            for (const QString& column : columns) {
                const QVariant cell = row.cells.value(column);
                const QString where = table + QLatin1Char('.') + row.textId + QLatin1Char('.') + column;
                // NULL has to be tested first: a null QVariant also converts to an empty string
                // and would otherwise count as empty.
                if (cell.isNull())
                    nulls << where;
                else if (cell.toString().isEmpty())
                    empties << where;
            }
        }
    }
    // 16 cells of DK, 16 Danish cells of the other Languages rows and one of PatientRecord make
    // 33; 16 cells of Login and one of Messages make 17. This guards the expectations themselves,
    // which are partly computed from the stored rows.
    QCOMPARE(expectedNull.size(), 33);
    QCOMPARE(expectedEmpty.size(), 17);
    COMPARE_LISTS(nulls, expectedNull);
    COMPARE_LISTS(empties, expectedEmpty);
    QCOMPARE(lastText("Languages", "DK", "Danish"), QStringLiteral("Dansk"));
    QCOMPARE(lastText("Login", "DataProtectionContent", "English"), QStringLiteral("(To be defined)"));
}

// Entries without any row are passed over here, since rowsAgainstDeclaredEntries already lists
// them. What remains are entries whose last row has no English text.
void TestLanguageContent::everyDeclaredEntryHasEnglish()
{
    // Row DK of Languages has only its Danish cell.
    QStringList emptyEnglish;
    // The map iterates in key order, so a further expected name must be placed by table name, then
    // by order of declaration.
    for (auto it = m_declared.cbegin(); it != m_declared.cend(); ++it) {
        for (const QString& id : it.value()) {
            bool hasRow = false;
            for (const Row& row : m_rows.value(it.key()))
                hasRow = hasRow || row.textId == id;
            if (hasRow && lastText(it.key(), id, QStringLiteral("English")).isEmpty())
                emptyEnglish << it.key() + QLatin1Char('.') + id;
        }
    }
    COMPARE_LISTS(emptyEnglish, QStringList{QStringLiteral("Languages.DK")});
}

void TestLanguageContent::tellingRows_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("textId");
    QTest::addColumn<QString>("english");
    // The tag joins table and TextID, as in "Settings.Timeout_1", so a failure names its entry.
    // The English text is passed as data and not as part of the format, so a percent sign in it is
    // harmless.
    const auto add = [](const char* table, const char* textId, const QString& english) {
        QTest::addRow("%s.%s", table, textId)
            << QString::fromLatin1(table) << QString::fromLatin1(textId) << english;
    };
    // The blank at the end is part of the expected text.
    add("Settings", "ConnectedTo", "Connected to ");
    add("Settings", "Timeout_1", "1 minute");
    add("Settings", "Timeout_2", "minutes");
    add("Settings", "Timeout_3", "Never");
    add("Settings", "Timeout_4", "1 hour");
    add("Login", "TryAgainIn", "Try again in");
    add("Login", "Seconds", "seconds");
    add("Messages", "Version", "v");
    add("DetailedResults", "Version", "v");
    add("Support", "Version", "Version");
    // The space between number and unit is U+202F, the narrow no-break space. It is put in by code
    // point because it looks like an ordinary blank in an editor.
    add("Messages", "CannotUpdate2",
        QStringLiteral("This update requires at least 40% battery, connection to a power source, and at "
                       "least 1.0") +
            QChar(0x202F) + QStringLiteral("GB of available storage."));
    add("Messages", "LogoutTimerPopUpMessage",
        "Your session has been closed due to 30 minutes of inactivity. Please log in again.");
    add("PatientReportMenu", "StoreNameTT", "Max. Characters: 70");
    add("PatientReportMenu", "StoreAddressTT", "Max. Characters: 70");
    add("PatientReportMenu", "IncludeMsgTT", "Max. Characters: 150");
    add("Messages", "TranslationMsg",
        "The translations to the selected language have been machine translated. In case of "
        "mistranslation, please contact us.");
    // The text of the second of two rows; the first one reads "PATIENT NAME".
    add("DetailedResults", "PatientName", "Name:");
    add("Messages", "BTMsg1", "Please enter the security code shown on your Brenvik Solo screen");
    add("Messages", "PDFFailedMsg", "The patient report could not be made");
    add("Messages", "ReportSettingsNotSaved", "The report settings could not be saved");
    add("Messages", "ExportTextFailedMsg", "The text file could not be written. Please try again.");
    add("Messages", "ExportFolderMissingMsg", "The folder does not exist.");
    add("Messages", "ExportFolderNotWritableMsg", "The folder cannot be written to.");
    add("Messages", "ExportDiskFullMsg", "The disk is full.");
    add("Messages", "ReportDicomNoEyeDataMsg", "No eye measurement data available");
    add("Support", "ManualTxt", "Get the Brenvik Solo / Solo Max manual");
    add("Support", "ContactTxt", "Contact Tarnholm");
    add("Settings", "AxisPrecision_10", QStringLiteral("10") + QChar(0x00BA));
    add("Login", "QuickStartLoginInformativeText1",
        QStringLiteral("The Duzurarov App uses a password to access the app") + QChar(0x2019) +
            QStringLiteral("s content.\n"));
}

void TestLanguageContent::tellingRows()
{
    QFETCH(QString, table);
    QFETCH(QString, textId);
    QFETCH(QString, english);
    QCOMPARE(lastText(table, textId, QStringLiteral("English")), english);
}

// Pins the order of the three rows. If the two PatientName rows changed places, lastText would
// return "PATIENT NAME" and the entry in tellingRows would fail as well.
void TestLanguageContent::patientNameIsStoredTwice()
{
    QStringList order;
    for (const Row& row : m_rows.value(QStringLiteral("DetailedResults"))) {
        if (row.textId == QLatin1String("PatientName") || row.textId == QLatin1String("PatientID"))
            order << row.textId + QLatin1Char('=') + row.cells.value(QStringLiteral("English")).toString();
    }
    QCOMPARE(order, (QStringList{"PatientName=PATIENT NAME", "PatientID=ID:", "PatientName=Name:"}));
}

// Translations keep what the screens rely on: the English leading and trailing blanks,
// the number of line breaks, and the narrow no-break space of "1.0 GB".
void TestLanguageContent::languagesKeepLayoutAndUnits()
{
    // Both patterns also match an empty run, so a text without outer blanks captures "" and
    // compares equal to another such text. For "Connected to " the trailing capture is one blank,
    // and a translation that drops it is reported.
    static const QRegularExpression leading(QStringLiteral(R"(^\s*)"));
    static const QRegularExpression trailing(QStringLiteral(R"(\s*$)"));
    QStringList mismatches;
    for (const QString& table : LanguageSource::tableNames()) {
        for (const Row& row : m_rows.value(table)) {
            const QString english = row.cells.value(QStringLiteral("English")).toString();
            // Without an English text, as in Languages.DK, there is nothing to compare with.
            if (english.isEmpty())
                continue;
            // Skips the TextID and English itself.
            for (const QString& column : LanguageSource::columnNames().mid(2)) {
                const QString text = row.cells.value(column).toString();
                // Empty and NULL translations are the business of nullAndEmptyCells and are not
                // reported again here.
                if (text.isEmpty())
                    continue;
                const bool same = leading.match(text).captured() == leading.match(english).captured() &&
                                  trailing.match(text).captured() == trailing.match(english).captured() &&
                                  text.count(QLatin1Char('\n')) == english.count(QLatin1Char('\n'));
                // Applies to the one TextID that holds the storage size; for other rows it is true
                // from the start.
                const bool unitKept =
                    row.textId != QLatin1String("CannotUpdate2") || text.contains(QChar(0x202F));
                if (!same || !unitKept)
                    mismatches << QStringLiteral("%1.%2.%3").arg(table, row.textId, column);
            }
        }
    }
    COMPARE_LISTS(mismatches, QStringList{});
}

// Runs the tests under a QCoreApplication, so no display is needed. The class is declared in a
// .cpp file, so its moc output has to be included after it.
QTEST_GUILESS_MAIN(TestLanguageContent)
#include "tst_languagecontent.moc"
