/*
 * Reads the simulated device's endpoint, name and address from one comma-separated text. A bad
 * endpoint gives no configuration at all, while a missing or blank name or address keeps its
 * default.
 */
#include "btsimulatorconfig.h"

#include <QStringList>
#include <QtGlobal>

std::optional<BtSimulatorConfig> BtSimulatorConfig::parse(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    const QString endpoint = parts.value(0).trimmed();
    // The last colon splits host and port, so a bracketed host may contain colons: "[a:b]:5000"
    // gives host a:b and port 5000.
    const qsizetype colon = endpoint.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    bool ok = false;
    const uint port = endpoint.mid(colon + 1).toUInt(&ok);
    // 65534 is the highest port allowed because the database service takes the next one, 65535.
    if (!ok || port < 1 || port > 65534)
        return std::nullopt;

    BtSimulatorConfig config;
    config.m_host = endpoint.left(colon);
    if (config.m_host.startsWith(QLatin1Char('[')) && config.m_host.endsWith(QLatin1Char(']')))
        config.m_host = config.m_host.mid(1, config.m_host.size() - 2);
    config.m_port = quint16(port);
    if (const QString name = parts.value(1).trimmed(); !name.isEmpty())
        config.m_name = name;
    if (const QString address = parts.value(2).trimmed(); !address.isEmpty())
        config.m_address = address;
    return config;
}

std::optional<BtSimulatorConfig> BtSimulatorConfig::fromEnvironment()
{
    const QString text = qEnvironmentVariable(environmentVariable);
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return parse(text);
}
