#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

// File URLs for the screens (registered as the singleton ScreenFileUrls): the
// local path of a URL a file dialog gives, and the URL of a folder a dialog
// starts in.
class ScreenFileUrls : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Registers the singleton in BrenvikSolo.Cpp.Extensions 1.0.
    static void registerInQml();

    // "file:///home/a/b.json" and the older "home/a/b.json" both give "/home/a/b.json".
    Q_INVOKABLE QString localPath(const QString& url) const;
    // "/home/a" gives "file:///home/a", whatever characters the path holds.
    Q_INVOKABLE QUrl folderUrl(const QString& path) const;

    // A file behind the URL (or path) that can be opened for reading now.
    Q_INVOKABLE bool isReadableFile(const QString& url) const;
    // The file's name as a user knows it: "file:///tmp/scan%201.jpg" gives "scan 1.jpg".
    Q_INVOKABLE QString displayName(const QString& url) const;
};
