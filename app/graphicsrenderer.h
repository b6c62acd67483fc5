#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>

// The name of the graphics renderer a window draws with, as its OpenGL context reports
// it (GL_RENDERER: a graphics processor's name, or "llvmpipe (LLVM ...)" for Mesa's
// software renderer). It is read on the window's render thread during its next frame;
// empty until then, and for a window that does not draw with OpenGL.
class GraphicsRenderer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(QString name READ name NOTIFY nameChanged)
public:
    // As GraphicsRenderer in BrenvikSolo.Cpp.Extensions 1.0.
    static void registerInQml();

    explicit GraphicsRenderer(QObject* parent = nullptr);

    QQuickWindow* window() const { return m_window; }
    void setWindow(QQuickWindow* window);
    QString name() const { return m_name; }

signals:
    void windowChanged();
    void nameChanged();

private:
    void setName(const QString& name);

    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_frame;
    QString m_name;
};
