#pragma once

#include <QJsonArray>
#include <QList>
#include <QMetaType>

#include <utility>

// The points of one wavefront surface as the 3-D view shows them, each at its angle
// (degrees) and radius (grid cells from the pupil's centre) with its value in
// micrometres. It reaches the screens as one value: handed over as a list, its
// thousands of points became script objects, and then list rows, on the interface
// thread.
class WavefrontSurface
{
    Q_GADGET
    Q_PROPERTY(int length READ length CONSTANT)
public:
    struct Point
    {
        float angle = 0;
        float radius = 0;
        float magnitude = 0;
    };

    WavefrontSurface() = default;
    explicit WavefrontSurface(QList<Point> points)
        : m_points(std::move(points))
    {}
    // From the analysis' points {"x": radius, "y": angle, "magnitude": value}.
    static WavefrontSurface fromJson(const QJsonArray& points);

    int length() const { return int(m_points.size()); }
    const QList<Point>& points() const { return m_points; }

private:
    QList<Point> m_points;
};

Q_DECLARE_METATYPE(WavefrontSurface)
