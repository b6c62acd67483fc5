#pragma once

#include "wavefrontsurfacemodel.h"

#include <QPointer>
#include <QScatterDataProxy>

// The 3-D view's data for one wavefront surface: each point at its angle (x), value (y)
// and radius (z), taken from the surface's list whenever it is filled anew. It stands in
// for the view's item-model proxy, which read every point's role values through a
// pattern replacement and held the interface thread up for about 90 ms a surface.
class WavefrontScatterProxy : public QScatterDataProxy
{
    Q_OBJECT
    // The list whose points the view shows; none shows no points.
    Q_PROPERTY(WavefrontSurfaceModel* surface READ surface WRITE setSurface NOTIFY surfaceChanged)
    // With no list, a few points all the same, so that a view drawn before it shows a
    // result (WavefrontGraphShelf) sets up the drawing of its points too.
    Q_PROPERTY(bool placeholder READ placeholder WRITE setPlaceholder NOTIFY placeholderChanged)
public:
    // As WavefrontScatterProxy in BrenvikSolo.Cpp.Extensions 1.0.
    static void registerInQml();

    explicit WavefrontScatterProxy(QObject* parent = nullptr);

    WavefrontSurfaceModel* surface() const { return m_surface; }
    void setSurface(WavefrontSurfaceModel* surface);
    bool placeholder() const { return m_placeholder; }
    void setPlaceholder(bool placeholder);

signals:
    void surfaceChanged();
    void placeholderChanged();

private:
    void takePoints();

    QPointer<WavefrontSurfaceModel> m_surface;
    bool m_placeholder = false;
};
