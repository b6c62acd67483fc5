#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>

// Files on disk for the report wizard's tests (singleton ReportFiles in
// BrenvikSolo.Testing): a folder of the test's own and files the user already has.
class ReportFilesFixture : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // A new empty folder of this name inside the test's temporary folder.
    Q_INVOKABLE QString folder(const QString& name);
    Q_INVOKABLE bool writeFile(const QString& path, const QString& content);
    Q_INVOKABLE QString readFile(const QString& path) const;
    // A folder anywhere (the test's home folder, for one), made or taken away with all
    // it holds.
    Q_INVOKABLE bool makeFolder(const QString& path);
    Q_INVOKABLE bool removeFolder(const QString& path);

private:
    QTemporaryDir m_root;
};
