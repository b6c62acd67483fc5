#include "savedfile.h"

#include "projectenums.h"

#include <QFileInfo>
#include <QSaveFile>

bool SavedFile::commit(QSaveFile& file)
{
    if (!file.flush()) {
        file.cancelWriting(); // the temporary file goes with the object
        return false;
    }
    return file.commit();
}

int SavedFile::folderFault(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return ProjectEnums::EXPORT_NO_FOLDER;
    return info.isWritable() ? ProjectEnums::EXPORT_NOT_WRITTEN : ProjectEnums::EXPORT_FOLDER_NOT_WRITABLE;
}
