#pragma once

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

class BVScreening;

// The screening store of one test engine, on a configuration file in a folder of
// its own, and the files the tests import and export (context property
// "ScreeningFixture"; the store itself is "BVScreening", as in the program).
class ScreeningFixture : public QObject
{
    Q_OBJECT
public:
    explicit ScreeningFixture(QObject* parent = nullptr);

    BVScreening* store() const { return m_store; }

    // The built-in configuration, written afresh.
    Q_INVOKABLE void reset();
    // A file of the folder holding `content`.
    Q_INVOKABLE QUrl writeFile(const QString& name, const QString& content);
    // A file that cannot be opened for reading.
    Q_INVOKABLE QUrl unreadableFileUrl();
    // A file in a folder that cannot be written.
    Q_INVOKABLE QUrl unwritableFileUrl(const QString& name);
    Q_INVOKABLE QUrl fileUrl(const QString& name) const;
    // The file's text; empty when it does not exist.
    Q_INVOKABLE QString readFile(const QUrl& url) const;
    Q_INVOKABLE bool exists(const QUrl& url) const;

private:
    QTemporaryDir m_dir;
    BVScreening* m_store = nullptr;
};
