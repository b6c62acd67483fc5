#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QLocale;

// The seventeen interface languages: code, display name in the language menu,
// and the column of the translation database that holds the language's texts.
namespace LanguageTable {
struct Entry
{
    QString code;
    QString displayName;
    QString column;
};

const QList<Entry>& entries();
QStringList codes();
// The translation-database column for a code; "English" for anything unknown.
QString columnForCode(const QString& code);
// One of the seventeen codes for a locale; EN where the locale's language has none.
QString codeForLocale(const QLocale& locale);
// The tables of the translation database, in storage order; each holds a TextID
// column and one column per language.
const QStringList& tableNames();
// The translation database file that the program reads by its path (the report): the
// installed one under the application data folder, unless another was named for this
// run because the installed one could not be made complete. Any thread may ask.
QString databasePath();
// An empty path goes back to the installed one.
void setDatabasePath(const QString& path);
} // namespace LanguageTable
