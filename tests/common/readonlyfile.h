#pragma once

#include <QString>

// Makes a file read-only for as long as it lives, its folder left as it is. Permissions
// do that for a user; for root, which ignores them, the file is also made immutable
// (chattr +i), where the file system allows it.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(QString path);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // False when the file could not be made read-only (the test should skip).
    bool isReadOnly() const { return m_readOnly; }

private:
    bool canWrite() const;

    QString m_path;
    bool m_immutable = false;
    bool m_readOnly = false;
};
