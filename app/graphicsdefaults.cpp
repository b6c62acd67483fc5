#include "graphicsdefaults.h"

#include <QByteArray>
#include <QThread>
#include <QtGlobal>

namespace {
// Mesa's software renderer draws with a thread per processor and waits for all of
// them at every flush. Each label of the 3-D view is a texture whose mipmap levels it
// draws one after another, so a new range on the view's amplitude axis woke and waited
// for 16 threads some seventy times while the interface thread waited for the frame.
// With four, that wait is a third to a half shorter and drawing costs a third less CPU;
// a whole window's frame takes a little longer at most. Drivers of a graphics processor
// do not read this.
constexpr int kSoftwareRendererThreads = 4;

void setUnlessSet(const char* variable, const QByteArray& value)
{
    if (qEnvironmentVariableIsEmpty(variable))
        qputenv(variable, value);
}
} // namespace

void GraphicsDefaults::apply()
{
    apply(QThread::idealThreadCount());
}

void GraphicsDefaults::apply(int cpus)
{
    // The scene graph's atlas of small pictures is by default as large as the window's
    // next power of two (2048 x 1024 pixels, 8 MB, filled with a few dozen icons); one of
    // 512 x 512 holds them, and larger pictures get textures of their own.
    setUnlessSet("QSG_ATLAS_WIDTH", "512");
    setUnlessSet("QSG_ATLAS_HEIGHT", "512");
    if (cpus > kSoftwareRendererThreads)
        setUnlessSet("LP_NUM_THREADS", QByteArray::number(kSoftwareRendererThreads));
}
