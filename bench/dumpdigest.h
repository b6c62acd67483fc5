#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The SHA-256 (hex) of the sqlite3 program's dump of `tables` of a database file, so
// that two runs or two builds can be shown to store the same; empty when the program
// is missing or fails.
QByteArray dumpDigest(const QString& databaseFile, const QStringList& tables);
