#pragma once

#include <QJsonObject>
#include <QSet>
#include <QString>

// The settings a simulated device keeps: every member of the shadow's "settings"
// object, with the device's defaults. A "newSettings" request changes the members
// it knows and whose values lie in range; any other member, a value out of range
// and a refused key keep the value held.
class SimSettings
{
public:
    explicit SimSettings(QSet<QString> refusedKeys = {});

    QJsonObject toJson() const { return m_settings; }
    // Applies a requested settings object; the keys it changed.
    QStringList apply(const QJsonObject& requested);
    void restoreDefaults() { m_settings = defaults(); }

    static QJsonObject defaults();
    // Whether the device takes `value` for `key`.
    static bool acceptable(const QString& key, const QJsonValue& value);

private:
    QJsonObject m_settings;
    QSet<QString> m_refused;
};
