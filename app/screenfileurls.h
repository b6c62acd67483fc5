#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

// File URLs for the screens (registered as the singleton ScreenFileUrls): the
// local path of a URL a file dialog gives, and the URL of a folder a dialog
// starts in.
class ScreenFileUrls : public QObject
{
    Q_OBJECT
    // The folder last chosen in a save dialog (a report's or an export's), where the
    // next one starts; kept for the session, empty until the first choice.
    Q_PROPERTY(QString saveFolder READ saveFolder WRITE setSaveFolder NOTIFY saveFolderChanged)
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
    // A folder behind the URL (or path) now.
    Q_INVOKABLE bool isFolder(const QString& url) const;
    // The local path of the file a save dialog answered with (selectedUrl), whose folder
    // was folderUrl. The dialog puts the typed name after its folder, so a full path
    // typed as the name would land inside it: such a path is taken as it was typed.
    Q_INVOKABLE QString chosenPath(const QString& selectedUrl, const QString& folderUrl) const;

    QString saveFolder() const { return m_saveFolder; }
    void setSaveFolder(const QString& folder);
    // A folder a save dialog's answer lies in becomes the folder chosen last only where
    // it exists: a name typed into a missing folder fails its save and is not kept.
    Q_INVOKABLE void chooseSaveFolder(const QString& folder);
    // Where a dialog starts: the folder chosen last while it exists, else `fallback`.
    Q_INVOKABLE QString existingSaveFolder(const QString& fallback) const;

    // The file's name as a user knows it: "file:///tmp/scan%201.jpg" gives "scan 1.jpg".
    Q_INVOKABLE QString displayName(const QString& url) const;

    // --- names of files the screens write ---
    // A file name made from outside text (a study id): path separators, the characters
    // Windows refuses, control characters, leading dots and trailing dots and blanks
    // become "_" or go, a Windows device name gets a "_" in front, and the name is
    // capped at maxFileNameLength characters. Never empty, never a path.
    Q_INVOKABLE QString safeFileName(const QString& text) const;
    // The first of base, "base (2)", "base (3)", ... for which no folder/<name><suffix>
    // exists for any of the suffixes, so a set of files shares one free name.
    Q_INVOKABLE QString freeName(const QString& folder, const QString& base,
                                 const QStringList& suffixes) const;
    static constexpr int maxFileNameLength = 100;

signals:
    void saveFolderChanged();

private:
    QString m_saveFolder;
};
