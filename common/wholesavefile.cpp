/*
 * Passes each write through SavedFile::writeAll, so the caller gets the full length or -1.
 */
#include "wholesavefile.h"

#include "savedfile.h"

WholeSaveFile::WholeSaveFile(const QString& name)
    : QSaveFile(name)
{}

qint64 WholeSaveFile::writeData(const char* data, qint64 len)
{
    // The qualified base call keeps this override from calling itself.
    const bool whole = SavedFile::writeAll(
        [this](const char* part, qint64 size) { return QSaveFile::writeData(part, size); }, data, len);
    return whole ? len : -1;
}
