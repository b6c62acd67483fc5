#include "screenfileurls.h"

#include "screenpath.h"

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

bool ScreenFileUrls::isReadableFile(const QString& url) const
{
    const QString path = ScreenPath::toLocalPath(url);
    if (path.isEmpty() || path.startsWith(QLatin1String("content://")))
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.isReadable();
}

QString ScreenFileUrls::displayName(const QString& url) const
{
    return QFileInfo(ScreenPath::toLocalPath(url)).fileName();
}
