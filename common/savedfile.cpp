#include "savedfile.h"

#include <QSaveFile>

bool SavedFile::commit(QSaveFile& file)
{
    if (!file.flush()) {
        file.cancelWriting(); // the temporary file goes with the object
        return false;
    }
    return file.commit();
}
