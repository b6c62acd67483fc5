#include "setaside.h"

#include <QFile>
#include <QFileInfo>

namespace {
// A bound on the names tried, so a folder full of them cannot hold the caller for long.
constexpr int kMaxCopies = 10000;

bool taken(const QString& name)
{
    const QFileInfo info(name);
    return info.exists() || info.isSymLink();
}
} // namespace

QString SetAside::keep(const QString& path, const QString& suffix)
{
    const QString first = path + suffix;
    for (int n = 1; n <= kMaxCopies; ++n) {
        const QString name = n == 1 ? first : first + QLatin1Char('.') + QString::number(n);
        if (taken(name))
            continue;
        // The rename never replaces a file that appeared in the meantime.
        return QFile::rename(path, name) ? name : QString();
    }
    return QString();
}
