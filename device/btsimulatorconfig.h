#pragma once

#include <QString>
#include <optional>

// Where the simulated device listens, read from BRENVIK_SIMULATOR:
//   host:port[,name[,address]]
// The control service is a TCP connection to `port`, the database service one to
// `port` + 1. Name and address are what discovery reports for the simulated device.
class BtSimulatorConfig
{
public:
    static constexpr const char* environmentVariable = "BRENVIK_SIMULATOR";
    static constexpr const char* defaultName = "Brenvik Solo SIM";
    static constexpr const char* defaultAddress = "00:00:00:00:00:01";

    // Nothing when the text is empty or malformed (no host, a port outside 1..65534).
    static std::optional<BtSimulatorConfig> parse(const QString& text);
    static std::optional<BtSimulatorConfig> fromEnvironment();

    QString host() const { return m_host; }
    quint16 controlPort() const { return m_port; }
    quint16 databasePort() const { return quint16(m_port + 1); }
    QString name() const { return m_name; }
    QString address() const { return m_address; }

private:
    QString m_host;
    quint16 m_port = 0;
    QString m_name = QString::fromLatin1(defaultName);
    QString m_address = QString::fromLatin1(defaultAddress);
};
