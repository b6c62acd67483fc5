#pragma once

#include <QSaveFile>

// A QSaveFile whose every write is taken whole or fails. Qt 6.4 hands a write larger than
// its buffer straight to the system and, where the system takes only part of it (a disk
// that fills, the file-size limit), returns the short count and keeps no error; writers
// that ignore counts (QPdfWriter, QImageWriter, QTextStream) go on, and QSaveFile::commit
// would put the cut file in place. Here the rest is written again, which then fails with
// the system's error: the write fails, the file keeps that error, and SavedFile::commit
// refuses the file and names the cause.
class WholeSaveFile : public QSaveFile
{
public:
    explicit WholeSaveFile(const QString& name);

protected:
    qint64 writeData(const char* data, qint64 len) override;
};
