/*
 * Learns a window's OpenGL renderer name by hooking its drawing. Setting a window connects a probe
 * that runs on the render thread, and the name it reads is queued back to this object's own
 * thread, where it is stored and the probe is ended.
 */
#include "graphicsrenderer.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>

void GraphicsRenderer::registerInQml()
{
    qmlRegisterType<GraphicsRenderer>("BrenvikSolo.Cpp.Extensions", 1, 0, "GraphicsRenderer");
}

GraphicsRenderer::GraphicsRenderer(QObject* parent)
    : QObject(parent)
{}

void GraphicsRenderer::setWindow(QQuickWindow* window)
{
    if (m_window == window)
        return;
    disconnect(m_frame);
    m_window = window;
    emit windowChanged();
    if (!window || window->rendererInterface()->graphicsApi() != QSGRendererInterface::OpenGL)
        return;
    // The context is current on the render thread while a frame is drawn; the name
    // reaches this object on its own thread.
    m_frame = connect(
        window, &QQuickWindow::beforeRendering, this,
        [this] {
            QOpenGLContext* context = QOpenGLContext::currentContext();
            if (!context)
                return;
            const auto* renderer =
                reinterpret_cast<const char*>(context->functions()->glGetString(GL_RENDERER));
            const QString name = QString::fromLatin1(renderer ? renderer : "");
            QMetaObject::invokeMethod(
                this, [this, name] { setName(name); }, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    // An idle window draws no frame by itself, so one is asked for to make the probe run.
    window->update();
}

void GraphicsRenderer::setName(const QString& name)
{
    // Several frames may pass before this queued call arrives, so repeats of one name end below
    // without a signal.
    disconnect(m_frame);
    if (m_name == name)
        return;
    m_name = name;
    emit nameChanged();
}
