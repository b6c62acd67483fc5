/*
 * Swaps the held surface as a whole and announces it with one surfaceChanged, which serves the
 * count property and the scatter proxy alike. clear() takes the same way with an empty surface.
 */
#include "wavefrontsurfacemodel.h"

#include "graphicsrenderer.h"
#include "wavefrontscatterproxy.h"

#include <QQmlEngine>

void WavefrontSurfaceModel::registerInQml()
{
    qRegisterMetaType<WavefrontSurface>();
    qmlRegisterType<WavefrontSurfaceModel>("BrenvikSolo.Cpp.Extensions", 1, 0, "WavefrontSurfaceModel");
    WavefrontScatterProxy::registerInQml();
    GraphicsRenderer::registerInQml();
}

WavefrontSurfaceModel::WavefrontSurfaceModel(QObject* parent)
    : QObject(parent)
{}

void WavefrontSurfaceModel::setSurface(const WavefrontSurface& surface)
{
    // There is no check for an equal surface: each call signals, so listeners take the points
    // again.
    m_surface = surface;
    emit surfaceChanged();
}

void WavefrontSurfaceModel::clear()
{
    setSurface({});
}

QVariantMap WavefrontSurfaceModel::get(int index) const
{
    // With 3 points, indexes 0 to 2 pass, while -1 and 3 give the empty map.
    if (index < 0 || index >= count())
        return {};
    const WavefrontSurface::Point& point = m_surface.points().at(index);
    return {{QStringLiteral("angle"), point.angle},
            {QStringLiteral("radius"), point.radius},
            {QStringLiteral("magnitude"), point.magnitude}};
}
