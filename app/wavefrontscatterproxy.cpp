/*
 * Copies a surface's points into the array a 3-D scatter series draws from. A change of list, of
 * the list's content or of the placeholder flag leads to takePoints(), which builds the whole
 * array anew.
 */
#include "wavefrontscatterproxy.h"

#include <QQmlEngine>

void WavefrontScatterProxy::registerInQml()
{
    qmlRegisterType<WavefrontScatterProxy>("BrenvikSolo.Cpp.Extensions", 1, 0, "WavefrontScatterProxy");
}

WavefrontScatterProxy::WavefrontScatterProxy(QObject* parent)
    : QScatterDataProxy(parent)
{}

void WavefrontScatterProxy::setSurface(WavefrontSurfaceModel* surface)
{
    if (m_surface == surface)
        return;
    // Drops the surfaceChanged and destroyed connections together; otherwise the old list's end
    // would later clear the pointer to the new one.
    if (m_surface)
        disconnect(m_surface, nullptr, this, nullptr);
    m_surface = surface;
    if (m_surface) {
        connect(m_surface, &WavefrontSurfaceModel::surfaceChanged, this, &WavefrontScatterProxy::takePoints);
        // A list that goes away leaves no points behind.
        connect(m_surface, &QObject::destroyed, this, [this] {
            m_surface = nullptr;
            takePoints();
        });
    }
    takePoints();
    emit surfaceChanged();
}

void WavefrontScatterProxy::setPlaceholder(bool placeholder)
{
    if (m_placeholder == placeholder)
        return;
    m_placeholder = placeholder;
    takePoints();
    emit placeholderChanged();
}

void WavefrontScatterProxy::takePoints()
{
    auto* points = new QScatterDataArray;
    // The eight points run from angle 0 to 315 and from value -0.4 to 0.3, all at radius 10.
    if (!m_surface && m_placeholder) {
        // A ring around the middle, from the bottom of the value range to its top.
        for (int i = 0; i < 8; ++i)
            points->append(QScatterDataItem(QVector3D(45.0f * i, 0.1f * (i - 4), 10.0f)));
    }
    if (m_surface) {
        const QList<WavefrontSurface::Point>& surfacePoints = m_surface->surface().points();
        points->reserve(surfacePoints.size());
        for (const WavefrontSurface::Point& point : surfacePoints)
            points->append(QScatterDataItem(QVector3D(point.angle, point.magnitude, point.radius)));
    }
    // The proxy takes ownership of the array, so it is not deleted here.
    resetArray(points);
}
