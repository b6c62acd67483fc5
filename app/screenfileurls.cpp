/*
 * Turns what file dialogs and the screens hand over into local paths, remembers the folder last
 * saved in, and makes file names that can be written. Input that may be a URL or a plain path goes
 * through ScreenPath::toLocalPath first, so the checks after it see one form. The only state is
 * the save folder, kept as a local path: chooseSaveFolder sets it and existingSaveFolder checks it
 * again at each use. For new files, safeFileName cleans the text and freeName then looks for an
 * unused name; freeName does not clean its base.
 */
#include "screenfileurls.h"

#include "screenpath.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlEngine>

void ScreenFileUrls::registerInQml()
{
    qmlRegisterSingletonType<ScreenFileUrls>(
        "BrenvikSolo.Cpp.Extensions", 1, 0, "ScreenFileUrls",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new ScreenFileUrls; });
}

QString ScreenFileUrls::localPath(const QString& url) const
{
    return ScreenPath::toLocalPath(url);
}

QUrl ScreenFileUrls::folderUrl(const QString& path) const
{
    return QUrl::fromLocalFile(path);
}

QString ScreenFileUrls::chosenPath(const QString& selectedUrl, const QString& folderUrl) const
{
    const QString path = ScreenPath::toLocalPath(selectedUrl);
    const QString folder = ScreenPath::toLocalPath(folderUrl);
    if (folder.isEmpty() || !path.startsWith(folder))
        return path;
    QString typed = path.mid(folder.size());
    // A prefix match alone is not enough: "/home/ab/x.pdf" starts with "/home/a" too, but the
    // rest, "b/x.pdf", has no leading slash, so the path stays whole.
    if (!typed.startsWith(QLatin1Char('/')))
        return path;
    typed.remove(0, 1);
    // "/home/a" + "/" + "/tmp/x.pdf", or on Windows + "/" + "D:/x.pdf".
    if (typed.startsWith(QLatin1Char('/')) || (typed.size() > 2 && typed.at(1) == QLatin1Char(':')))
        return QDir::cleanPath(typed);
    return path;
}

void ScreenFileUrls::setSaveFolder(const QString& folder)
{
    // Compared in local form, so the URL and the path of the same folder count as no change and
    // emit nothing.
    const QString local = ScreenPath::toLocalPath(folder);
    if (local == m_saveFolder)
        return;
    m_saveFolder = local;
    emit saveFolderChanged();
}

void ScreenFileUrls::chooseSaveFolder(const QString& folder)
{
    if (isFolder(folder))
        setSaveFolder(folder);
}

QString ScreenFileUrls::existingSaveFolder(const QString& fallback) const
{
    return isFolder(m_saveFolder) ? m_saveFolder : ScreenPath::toLocalPath(fallback);
}

bool ScreenFileUrls::isReadableFile(const QString& url) const
{
    const QString path = ScreenPath::toLocalPath(url);
    if (path.isEmpty() || path.startsWith(QLatin1String("content://")))
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

bool ScreenFileUrls::isFolder(const QString& url) const
{
    const QString path = ScreenPath::toLocalPath(url);
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString ScreenFileUrls::displayName(const QString& url) const
{
    return QFileInfo(ScreenPath::toLocalPath(url)).fileName();
}

QString ScreenFileUrls::safeFileName(const QString& text) const
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString name;
    name.reserve(text.size());
    // One character replaces one character, so "a/b:c" becomes "a_b_c".
    for (const QChar c : text)
        name.append(refused.contains(c) || c.category() == QChar::Other_Control ? QLatin1Char('_') : c);
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // The cut comes before the trimming of the end, because it can leave a dot or a blank as the
    // last character.
    name.truncate(maxFileNameLength);
    while (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        name.chop(1);

    // Windows keeps these names for devices, with or without an extension.
    static const QStringList devices = {
        QStringLiteral("CON"),  QStringLiteral("PRN"),  QStringLiteral("AUX"),  QStringLiteral("NUL"),
        QStringLiteral("COM1"), QStringLiteral("COM2"), QStringLiteral("COM3"), QStringLiteral("COM4"),
        QStringLiteral("COM5"), QStringLiteral("COM6"), QStringLiteral("COM7"), QStringLiteral("COM8"),
        QStringLiteral("COM9"), QStringLiteral("LPT1"), QStringLiteral("LPT2"), QStringLiteral("LPT3"),
        QStringLiteral("LPT4"), QStringLiteral("LPT5"), QStringLiteral("LPT6"), QStringLiteral("LPT7"),
        QStringLiteral("LPT8"), QStringLiteral("LPT9")};
    // Only the part before the first dot is compared, in any case: "con.txt" becomes "_con.txt",
    // while "console.txt" stays.
    if (devices.contains(name.section(QLatin1Char('.'), 0, 0), Qt::CaseInsensitive))
        name.prepend(QLatin1Char('_'));
    return name.isEmpty() ? QStringLiteral("_") : name;
}

QString ScreenFileUrls::freeName(const QString& folder, const QString& base,
                                 const QStringList& suffixes) const
{
    const QDir dir(localPath(folder));
    // One existing file is enough to refuse a name: with ".csv" and ".pdf", an existing "a.pdf"
    // rules out "a" for both. With no suffixes nothing is taken and base is returned.
    const auto taken = [&](const QString& name) {
        for (const QString& suffix : suffixes) {
            if (QFileInfo::exists(dir.filePath(name + suffix)))
                return true;
        }
        return false;
    };
    QString name = base;
    for (int n = 2; taken(name); ++n)
        name = base + QStringLiteral(" (%1)").arg(n);
    return name;
}
