#include "wavefrontsurfacemodel.h"

#include "wavefrontscatterproxy.h"

#include <QQmlEngine>

void WavefrontSurfaceModel::registerInQml()
{
    qRegisterMetaType<WavefrontSurface>();
    qmlRegisterType<WavefrontSurfaceModel>("BrenvikSolo.Cpp.Extensions", 1, 0, "WavefrontSurfaceModel");
    WavefrontScatterProxy::registerInQml();
}

WavefrontSurfaceModel::WavefrontSurfaceModel(QObject* parent)
    : QAbstractListModel(parent)
{}

int WavefrontSurfaceModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> WavefrontSurfaceModel::roleNames() const
{
    return {{Angle, "angle"}, {Radius, "radius"}, {Magnitude, "magnitude"}};
}

QVariant WavefrontSurfaceModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const WavefrontSurface::Point& point = m_surface.points().at(index.row());
    switch (role) {
    case Angle:
        return point.angle;
    case Radius:
        return point.radius;
    case Magnitude:
        return point.magnitude;
    default:
        return {};
    }
}

void WavefrontSurfaceModel::setSurface(const WavefrontSurface& surface)
{
    const int before = count();
    beginResetModel();
    m_surface = surface;
    endResetModel();
    if (count() != before)
        emit countChanged();
}

void WavefrontSurfaceModel::clear()
{
    setSurface({});
}

QVariantMap WavefrontSurfaceModel::get(int index) const
{
    QVariantMap row;
    if (index < 0 || index >= count())
        return row;
    const QHash<int, QByteArray> roles = roleNames();
    for (auto role = roles.cbegin(); role != roles.cend(); ++role)
        row.insert(QString::fromLatin1(role.value()), data(this->index(index), role.key()));
    return row;
}
