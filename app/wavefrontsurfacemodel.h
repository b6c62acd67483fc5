#pragma once

#include "wavefrontsurface.h"

#include <QObject>
#include <QVariantMap>

// One wavefront surface as the detailed results screen holds it: one per aberration
// mode, filled with the analysis' answer in one step, and shown by the 3-D view
// through its WavefrontScatterProxy.
class WavefrontSurfaceModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY surfaceChanged)
public:
    // As WavefrontSurfaceModel in BrenvikSolo.Cpp.Extensions 1.0, with the 3-D view's
    // WavefrontScatterProxy and GraphicsRenderer.
    static void registerInQml();

    explicit WavefrontSurfaceModel(QObject* parent = nullptr);

    int count() const { return m_surface.length(); }
    const WavefrontSurface& surface() const { return m_surface; }

    // Holds the surface's points in place of those before.
    Q_INVOKABLE void setSurface(const WavefrontSurface& surface);
    Q_INVOKABLE void clear();
    // A point's "angle", "radius" and "magnitude"; an empty map outside the points.
    Q_INVOKABLE QVariantMap get(int index) const;

signals:
    void surfaceChanged();

private:
    WavefrontSurface m_surface;
};
