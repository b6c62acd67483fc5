#pragma once

#include "wavefrontsurface.h"

#include <QAbstractListModel>
#include <QVariantMap>

// One wavefront surface as the rows the 3-D view places its points by: "angle",
// "radius" and "magnitude". The detailed results screen keeps one per aberration mode
// and fills it with the analysis' answer in one step.
class WavefrontSurfaceModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    // As WavefrontSurfaceModel in BrenvikSolo.Cpp.Extensions 1.0, with the 3-D view's
    // WavefrontScatterProxy.
    static void registerInQml();

    explicit WavefrontSurfaceModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return m_surface.length(); }
    const WavefrontSurface& surface() const { return m_surface; }

    // Shows the surface's points in place of the rows before.
    Q_INVOKABLE void setSurface(const WavefrontSurface& surface);
    Q_INVOKABLE void clear();
    // A row's roles by name; an empty map outside the rows.
    Q_INVOKABLE QVariantMap get(int index) const;

signals:
    void countChanged();

private:
    enum Role { Angle = Qt::UserRole + 1, Radius, Magnitude };

    WavefrontSurface m_surface;
};
