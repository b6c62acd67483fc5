/*
 * Normalises a path from the screens by testing its forms in order: empty, content URI, file URL,
 * absolute path, and last a path without its leading slash.
 */
#include "screenpath.h"

#include <QDir>
#include <QUrl>

QString ScreenPath::toLocalPath(const QString& fromScreen)
{
    const QString trimmed = fromScreen.trimmed();
    if (trimmed.isEmpty())
        return QString();
    // A document URI of the platform's storage framework is opened as it is.
    if (trimmed.startsWith(QLatin1String("content://")))
        return trimmed;
    if (trimmed.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(trimmed, QUrl::TolerantMode);
        const QString local = url.isLocalFile() ? url.toLocalFile() : QString();
        if (!local.isEmpty())
            return local;
        if (trimmed.startsWith(QLatin1String("file://"))) {
            const QString rest = trimmed.mid(7);
            return rest.startsWith(QLatin1Char('/')) ? rest : QLatin1Char('/') + rest;
        }
    }
    if (QDir::isAbsolutePath(trimmed))
        return trimmed;
    return QLatin1Char('/') + trimmed;
}
