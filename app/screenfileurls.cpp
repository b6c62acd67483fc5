#include "screenfileurls.h"

#include "screenpath.h"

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
