#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The text sources of the translation database: one tab-separated file per table
// ("<Table>.tsv"), a header line with the eighteen column names, then one line per
// TextID. In a cell, \N stands for NULL, and \n, \t and \\ for a line feed, a tab
// and a backslash. Lines starting with # are comments.
namespace LanguageSource {

// The tables in storage order and the columns of every table.
const QStringList& tableNames();
const QStringList& columnNames();

struct Table
{
    QString name;
    QList<QList<std::optional<QString>>> rows; // each row has columnNames().size() cells
};

// Reads one source file; on failure returns false and says why in `error`.
bool readTable(const QString& path, const QString& tableName, Table& out, QString& error);

// Reads every table from `sourceDir` and writes a fresh SQLite file at `outputPath`.
bool build(const QString& sourceDir, const QString& outputPath, QString& error);

} // namespace LanguageSource
