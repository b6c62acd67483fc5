/*
 * Turns tab-separated text files, one per table, into a SQLite database. build() reads every table
 * into memory through readTable() before it touches the output, then writes them all in one
 * transaction. The column list ties the two halves together: it fixes the header, the cell count
 * and the positions of the bound values. Failures come back as false with a message in `error`.
 */
#include "languagesource.h"

#include "languagetable.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {
// Resolves escapes in a single pass from left to right, so an escaped backslash followed by n
// gives a backslash and an n, not a line break. Replacing one escape after another over the whole
// cell would confuse the two. Unknown escapes and a lone backslash at the end stay as written.
QString unescape(const QString& cell)
{
    QString out;
    out.reserve(cell.size());
    for (qsizetype i = 0; i < cell.size(); ++i) {
        const QChar c = cell.at(i);
        if (c != QLatin1Char('\\') || i + 1 == cell.size()) {
            out += c;
            continue;
        }
        const QChar next = cell.at(++i);
        if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (next == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else
            out += QLatin1Char('\\') + next;
    }
    return out;
}

// The identifier is inserted as it is, so it must not contain a double quote itself.
QString quoted(const QString& identifier)
{
    return QLatin1Char('"') + identifier + QLatin1Char('"');
}
} // namespace

const QStringList& LanguageSource::tableNames()
{
    return LanguageTable::tableNames();
}

// The order is part of the file format: readTable() requires the same header, and build() creates
// the columns and binds the cells by position.
const QStringList& LanguageSource::columnNames()
{
    static const QStringList names = {
        QStringLiteral("TextID"),
        QStringLiteral("English"),
        QStringLiteral("Spanish"),
        QStringLiteral("French"),
        QStringLiteral("German"),
        QStringLiteral("Italian"),
        QStringLiteral("Dutch"),
        QStringLiteral("Norwegian"),
        QStringLiteral("Portuguese"),
        QStringLiteral("Swedish"),
        QStringLiteral("Chinese"),
        QStringLiteral("Japanese"),
        QStringLiteral("Arabic"),
        QStringLiteral("Polish"),
        QStringLiteral("Greek"),
        QStringLiteral("Turkish"),
        QStringLiteral("TraditionalChinese"),
        QStringLiteral("Danish"),
    };
    return names;
}

bool LanguageSource::readTable(const QString& path, const QString& tableName, Table& out, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    // Lines and cells are split before any escape is resolved, so a line break or tab inside a
    // text has to be written in its escaped form.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    out = Table{tableName, {}};

    bool headerSeen = false;
    for (int n = 0; n < lines.size(); ++n) {
        QString line = lines[n];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Also applies to data: a row whose TextID begins with # is skipped.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList cells = line.split(QLatin1Char('\t'));
        if (!headerSeen) {
            if (cells != columnNames()) {
                error = QStringLiteral("%1: the header must name the %2 columns in order")
                            .arg(path)
                            .arg(columnNames().size());
                return false;
            }
            headerSeen = true;
            continue;
        }
        if (cells.size() != columnNames().size()) {
            // Skipped lines count too, so n + 1 is the line number an editor shows.
            error = QStringLiteral("%1:%2: %3 cells, expected %4")
                        .arg(path)
                        .arg(n + 1)
                        .arg(cells.size())
                        .arg(columnNames().size());
            return false;
        }
        if (cells.first().isEmpty()) {
            error = QStringLiteral("%1:%2: empty TextID").arg(path).arg(n + 1);
            return false;
        }
        QList<std::optional<QString>> row;
        // The NULL marker is compared with the raw cell, before unescaping. An empty cell is not
        // NULL but an empty string, and a doubled backslash before N yields the marker's
        // characters as text.
        for (const QString& cell : cells)
            row.append(cell == QLatin1String("\\N") ? std::nullopt : std::optional<QString>(unescape(cell)));
        out.rows.append(row);
    }
    if (!headerSeen) {
        error = QStringLiteral("%1: no header line").arg(path);
        return false;
    }
    return true;
}

bool LanguageSource::build(const QString& sourceDir, const QString& outputPath, QString& error)
{
    // All sources are read first, so a faulty one returns before an existing output file is
    // deleted.
    QList<Table> tables;
    for (const QString& name : tableNames()) {
        Table table;
        if (!readTable(sourceDir + QLatin1Char('/') + name + QStringLiteral(".tsv"), name, table, error))
            return false;
        tables.append(table);
    }

    // Tables left from an earlier run would make CREATE TABLE fail.
    QFile::remove(outputPath);
    // Qt keeps connections in a registry by name; a unique name avoids replacing one that is in
    // use.
    const QString connection =
        QStringLiteral("langdbgen-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = true;
    {
        // The database and query objects live in this inner block so that they are gone before
        // removeDatabase(), which requires that nothing still uses the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(outputPath);
        if (!db.open()) {
            error = QStringLiteral("cannot create %1: %2").arg(outputPath, db.lastError().text());
            ok = false;
        }
        QSqlQuery query(db);
        // SQLite fixes the page size when the file gets its first content, so this must come
        // before the tables.
        ok = ok && query.exec(QStringLiteral("PRAGMA page_size = 4096"));
        ok = ok && db.transaction();
        for (const Table& table : tables) {
            if (!ok)
                break;
            QStringList columns;
            QStringList placeholders;
            for (const QString& column : columnNames()) {
                columns << quoted(column) + QStringLiteral(" STRING");
                placeholders << QStringLiteral("?");
            }
            ok = query.exec(
                QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(table.name), columns.join(", ")));
            // Prepared once per table; each row then only binds new values.
            ok = ok && query.prepare(QStringLiteral("INSERT INTO %1 VALUES (%2)")
                                         .arg(quoted(table.name), placeholders.join(", ")));
            for (const auto& row : table.rows) {
                if (!ok)
                    break;
                // readTable() has checked the cell count, so every placeholder gets a value. A
                // missing optional is bound as a null string and stored as NULL.
                for (int i = 0; i < row.size(); ++i)
                    query.bindValue(i, row[i] ? QVariant(*row[i]) : QVariant(QMetaType(QMetaType::QString)));
                ok = query.exec();
            }
        }
        if (ok)
            ok = db.commit();
        // Keeps the more precise message set when opening failed.
        if (!ok && error.isEmpty())
            error = QStringLiteral("writing %1 failed: %2").arg(outputPath, query.lastError().text());
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    // Removes a half-written file once the connection is closed, so a failed build leaves no
    // database behind.
    if (!ok)
        QFile::remove(outputPath);
    return ok;
}
