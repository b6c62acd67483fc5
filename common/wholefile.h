#pragma once

class QByteArray;
class QString;

namespace WholeFile {

// Writes `bytes` as the file at `path`, whole or not at all: they go to a temporary file
// beside it (WholeSaveFile), which takes the name only once every byte reached it. False when
// they could not be written; `error` then gets the system's text of why (a full disk, a
// file past the size limit), and a file that held the name keeps its bytes.
bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// What a log line says of a failed write, from the system's text of its error: "the disk
// is full", "the file is larger than the system allows", else that text itself.
QString cause(const QString& error);

} // namespace WholeFile
