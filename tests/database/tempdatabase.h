#pragma once

#include <QString>
#include <QTemporaryDir>

// A data folder of its own holding a current, empty patient database, removed with
// the object.
class TempDatabase
{
public:
    TempDatabase();

    bool isValid() const { return m_valid; }
    QString dataDir() const { return m_dir.path(); }
    QString path() const;
    int count(const QString& table) const;

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};
