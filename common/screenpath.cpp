#include "screenpath.h"

#include <QDir>
#include <QUrl>

QString ScreenPath::toLocalPath(const QString& fromScreen)
{
    const QString trimmed = fromScreen.trimmed();
    if (trimmed.isEmpty())
        return QString();
    if (trimmed.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(trimmed).toLocalFile();
    if (QDir::isAbsolutePath(trimmed))
        return trimmed;
    return QLatin1Char('/') + trimmed;
}
