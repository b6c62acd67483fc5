/*
 * Converts the analysis' JSON points into the compact float list that the surface carries.
 */
#include "wavefrontsurface.h"

#include <QJsonObject>

WavefrontSurface WavefrontSurface::fromJson(const QJsonArray& points)
{
    WavefrontSurface surface;
    surface.m_points.reserve(points.size());
    const QString x = QStringLiteral("x");
    const QString y = QStringLiteral("y");
    const QString magnitude = QStringLiteral("magnitude");
    for (const QJsonValue& value : points) {
        const QJsonObject point = value.toObject();
        // Angle comes first, so y precedes x: {"x": 3, "y": 90, "magnitude": 0.5} becomes angle
        // 90, radius 3. Missing members read as 0.
        surface.m_points.append({float(point.value(y).toDouble()), float(point.value(x).toDouble()),
                                 float(point.value(magnitude).toDouble())});
    }
    return surface;
}
