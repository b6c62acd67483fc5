#pragma once

#include <QString>

// Makes a folder unwritable for as long as it lives: no file can be created, renamed or
// removed in it. Permissions do that for a user; for root, which ignores them, the
// folder is also made immutable (chattr +i), where the file system allows it.
class UnwritableFolder
{
public:
    explicit UnwritableFolder(QString path);
    ~UnwritableFolder();

    // False when the folder could not be made unwritable (the test should skip).
    bool isUnwritable() const { return m_unwritable; }

private:
    bool canCreateFile() const;

    QString m_path;
    bool m_immutable = false;
    bool m_unwritable = false;
};
