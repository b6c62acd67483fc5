/*
 * Maps interface language codes to columns of the translation database, picks a code for a system
 * locale and says where the database file is. The code lookups read one fixed table, whereas the
 * locale choice is written out by hand with its own codes, so a language added to the table is not
 * chosen for a locale until that choice knows it too. The database path is the only state that
 * changes: one mutex guards a per-run override, which the getter prefers to the installed
 * location.
 */
#include "languagetable.h"

#include <QLocale>
#include <QMutex>
#include <QStandardPaths>
#include <QStringList>

namespace {
QMutex databasePathMutex;
// Empty means no override; read and written only under databasePathMutex.
QString databasePathForThisRun;
} // namespace

const QList<LanguageTable::Entry>& LanguageTable::entries()
{
    static const QList<Entry> table = {
        {QStringLiteral("EN"), QStringLiteral("English"), QStringLiteral("English")},
        {QStringLiteral("ES"), QStringLiteral("Español"), QStringLiteral("Spanish")},
        {QStringLiteral("NL"), QStringLiteral("Nederlands"), QStringLiteral("Dutch")},
        {QStringLiteral("FR"), QStringLiteral("Français"), QStringLiteral("French")},
        {QStringLiteral("DE"), QStringLiteral("Deutsch"), QStringLiteral("German")},
        {QStringLiteral("IT"), QStringLiteral("Italiano"), QStringLiteral("Italian")},
        {QStringLiteral("NO"), QStringLiteral("Norsk"), QStringLiteral("Norwegian")},
        {QStringLiteral("PT"), QStringLiteral("Português"), QStringLiteral("Portuguese")},
        {QStringLiteral("SV"), QStringLiteral("Svenska"), QStringLiteral("Swedish")},
        {QStringLiteral("ZH"), QStringLiteral("中文 (简体)"), QStringLiteral("Chinese")},
        {QStringLiteral("ZHT"), QStringLiteral("中文 (繁體)"), QStringLiteral("TraditionalChinese")},
        {QStringLiteral("JA"), QStringLiteral("日本語"), QStringLiteral("Japanese")},
        {QStringLiteral("AR"), QStringLiteral("العربية"), QStringLiteral("Arabic")},
        {QStringLiteral("PL"), QStringLiteral("Polski"), QStringLiteral("Polish")},
        {QStringLiteral("EL"), QStringLiteral("Ελληνικά"), QStringLiteral("Greek")},
        {QStringLiteral("TR"), QStringLiteral("Türkçe"), QStringLiteral("Turkish")},
        {QStringLiteral("DK"), QStringLiteral("Danish"), QStringLiteral("Danish")},
    };
    return table;
}

QStringList LanguageTable::codes()
{
    QStringList result;
    for (const Entry& e : entries())
        result << e.code;
    return result;
}

QString LanguageTable::columnForCode(const QString& code)
{
    // The comparison is case-sensitive, so "de" gives "English" while "DE" gives "German".
    for (const Entry& e : entries()) {
        if (e.code == code)
            return e.column;
    }
    return QStringLiteral("English");
}

QString LanguageTable::codeForLocale(const QLocale& locale)
{
    // These languages are settled before the ISO lookup: Danish, Bokmål and Nynorsk have the ISO
    // codes DA, NB and NN, which differ from the table's DK and NO, and Chinese needs two codes
    // for one language. Japanese, Greek and Swedish are absent from the list below, so without
    // their cases they would fall to EN.
    switch (locale.language()) {
    case QLocale::Danish:
        return QStringLiteral("DK");
    case QLocale::NorwegianBokmal:
    case QLocale::NorwegianNynorsk:
        return QStringLiteral("NO");
    case QLocale::Chinese: {
        // Either the script or the territory suffices: zh_TW gives ZHT, a traditional-script
        // locale elsewhere does too, and zh_CN gives ZH.
        const bool traditional =
            locale.script() == QLocale::TraditionalChineseScript || locale.territory() == QLocale::Taiwan ||
            locale.territory() == QLocale::HongKong || locale.territory() == QLocale::Macao;
        return traditional ? QStringLiteral("ZHT") : QStringLiteral("ZH");
    }
    case QLocale::Japanese:
        return QStringLiteral("JA");
    case QLocale::Greek:
        return QStringLiteral("EL");
    case QLocale::Swedish:
        return QStringLiteral("SV");
    default:
        break;
    }
    // The remaining codes are the upper-cased ISO 639-1 language code.
    const QString iso = QLocale::languageToCode(locale.language(), QLocale::ISO639Part1).toUpper();
    static const QStringList direct = {QStringLiteral("EN"), QStringLiteral("ES"), QStringLiteral("NL"),
                                       QStringLiteral("FR"), QStringLiteral("DE"), QStringLiteral("IT"),
                                       QStringLiteral("PT"), QStringLiteral("AR"), QStringLiteral("PL"),
                                       QStringLiteral("TR")};
    // Austrian German yields "DE" and passes; Finnish yields "FI", is not listed and becomes EN.
    return direct.contains(iso) ? iso : QStringLiteral("EN");
}

const QStringList& LanguageTable::tableNames()
{
    static const QStringList names = {
        QStringLiteral("Device"),          QStringLiteral("PatientLog"),        QStringLiteral("Languages"),
        QStringLiteral("PatientRecord"),   QStringLiteral("Messages"),          QStringLiteral("Support"),
        QStringLiteral("Settings"),        QStringLiteral("PatientReportMenu"), QStringLiteral("QuickStart"),
        QStringLiteral("DetailedResults"), QStringLiteral("TechnicalSupport"),  QStringLiteral("Login"),
        QStringLiteral("Screening"),
    };
    return names;
}

QString LanguageTable::databasePath()
{
    {
        // The lock covers just the copy of the override and is released before the standard path
        // is looked up.
        const QMutexLocker lock(&databasePathMutex);
        if (!databasePathForThisRun.isEmpty())
            return databasePathForThisRun;
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/patients/Databases/4994a8ffeba4ac3140beb89e8d41f174.sqlite");
}

void LanguageTable::setDatabasePath(const QString& path)
{
    const QMutexLocker lock(&databasePathMutex);
    databasePathForThisRun = path;
}
