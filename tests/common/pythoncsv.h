#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Reads a CSV file with Python's csv module (strict, UTF-8): the parser the file's
// readers use, not ours. Returns the records; on a parse error, or when python3 is
// missing, none, with the reason in *error.
namespace PythonCsv {
QList<QStringList> read(const QString& path, QString* error);
}
