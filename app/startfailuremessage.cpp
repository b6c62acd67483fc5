/*
 * Puts together the text of a start failure, replaces its English lines with stored translations
 * where it can, writes it to the log and shows it in a message box. Failures on the way to a
 * translation are passed over, so the user still gets the English text.
 */
#include "startfailuremessage.h"

#include "languagetable.h"
#include "projectenums.h"
#include "savedfile.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QLocale>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlQuery>

namespace {
void translate(QList<StartFailureMessage::Line>& lines, const QString& databasePath)
{
    const QString column = LanguageTable::columnForCode(LanguageTable::codeForLocale(QLocale::system()));
    const QString connection = QStringLiteral("start_failure_texts");
    {
        // Read only: a database that is not there is not made.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(databasePath);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!databasePath.isEmpty() && db.open()) {
            QSqlQuery query(db);
            // A column name cannot be bound as a value, so it goes into the statement's text; the
            // TextID is bound, and the one prepared query serves all lines.
            query.prepare(QStringLiteral("SELECT %1 FROM Messages WHERE TextID = ?").arg(column));
            for (StartFailureMessage::Line& line : lines) {
                if (line.textId.isEmpty())
                    continue;
                query.bindValue(0, line.textId);
                // A failed query, a missing row and an empty text all leave the English line as it
                // is.
                if (query.exec() && query.next() && !query.value(0).toString().isEmpty())
                    line.english = query.value(0).toString();
            }
        }
        db.close();
    }
    // The block above has ended the query and the database handle; Qt warns of a connection still
    // in use if either is alive here.
    QSqlDatabase::removeDatabase(connection);
}
} // namespace

void StartFailureMessage::show(QList<Line> lines, const QString& writeError, const QString& folder,
                               const QString& translationDatabase)
{
    // The cause is added before translate runs, so its line is translated like the others.
    switch (SavedFile::errorFault(writeError)) {
    case ProjectEnums::EXPORT_DISK_FULL:
        lines.append({QStringLiteral("ExportDiskFullMsg"), QStringLiteral("The disk is full.")});
        break;
    case ProjectEnums::EXPORT_FILE_TOO_LARGE:
        lines.append({QStringLiteral("ExportFileTooLargeMsg"),
                      QStringLiteral("The file is larger than the system allows.")});
        break;
    default:
        break;
    }
    translate(lines, translationDatabase);
    QStringList paragraphs;
    for (const Line& line : lines)
        paragraphs << line.english;
    paragraphs << QDir::toNativeSeparators(folder);
    qCritical().noquote() << "[main] The program cannot start and ends:" << paragraphs.join(QLatin1Char(' '));
    // Without a QApplication no message box can be made, so the log entry is all there is.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    QMessageBox::critical(nullptr, QCoreApplication::applicationName(),
                          paragraphs.join(QStringLiteral("\n\n")));
}
