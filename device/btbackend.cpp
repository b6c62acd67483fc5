/*
 * Picks the Bluetooth backend the process uses: a replacement set by the caller wins, else one is
 * built from the environment and kept.
 */
#include "btbackend.h"

#include "btplatformbackend.h"
#include "btsimulatedbackend.h"
#include "btsimulatorconfig.h"

#include <QDebug>
#include <QtGlobal>
#include <memory>

namespace {
BtBackend* g_replacement = nullptr;

BtBackend& environmentBackend()
{
    // The initialiser runs once, so changing the environment after the first call has no effect.
    static const std::unique_ptr<BtBackend> backend = []() -> std::unique_ptr<BtBackend> {
        if (const auto config = BtSimulatorConfig::fromEnvironment()) {
            qInfo().noquote() << "[Bt Backend] simulated device at"
                              << config->host() + QLatin1Char(':') + QString::number(config->controlPort());
            return std::make_unique<BtSimulatedBackend>(*config);
        }
        // An unset or empty variable falls back silently.
        if (!qEnvironmentVariableIsEmpty(BtSimulatorConfig::environmentVariable))
            qWarning() << "[Bt Backend]" << BtSimulatorConfig::environmentVariable
                       << "is not host:port[,name[,address]]; using the Bluetooth adapter";
        return std::make_unique<BtPlatformBackend>();
    }();
    return *backend;
}
} // namespace

BtBackend::~BtBackend() = default;

BtBackend& BtBackend::current()
{
    return g_replacement ? *g_replacement : environmentBackend();
}

void BtBackend::setCurrent(BtBackend* backend)
{
    // Only the pointer is stored, so the backend must stay alive until it is replaced or reset.
    g_replacement = backend;
}
