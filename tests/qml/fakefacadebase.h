#pragma once

#include <QJSEngine>
#include <QJSValue>
#include <QJsonObject>
#include <QObject>
#include <QString>

// The part of the fake facade that QML cannot declare itself: properties whose
// change signals carry arguments or have names of their own, as the real facade's
// do, and reads of the fake's knobs that no binding follows. Like the real ones the
// properties are read-only; tests set them through the `test` knobs.
// fake/FakeMainController.qml builds on it (module BrenvikSolo.Testing).
class FakeFacadeBase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int bluetoothStatus READ bluetoothStatus NOTIFY bluetoothStatusChanged)
    Q_PROPERTY(int databaseStatus READ databaseStatus NOTIFY databaseStatusChanged)
    Q_PROPERTY(QString pairedDevicesList READ pairedDevicesList NOTIFY pairedDevicesListChanged)
    // The stored language and unit options: the knobs testCurrentLanguage and
    // testUnitDisplayOptions, announced as the real setters announce them.
    Q_PROPERTY(QString currentLanguage READ currentLanguage NOTIFY languageValuesSet)
    Q_PROPERTY(
        QJsonObject unitDisplayOptions READ unitDisplayOptions NOTIFY setUnitDisplayConfigurationResults)
public:
    using QObject::QObject;

    int bluetoothStatus() const { return m_bluetoothStatus; }
    int databaseStatus() const { return m_databaseStatus; }
    QString pairedDevicesList() const { return m_pairedDevicesList; }
    QString currentLanguage() const { return property("testCurrentLanguage").toString(); }
    QJsonObject unitDisplayOptions() const
    {
        return QJsonObject::fromVariantMap(knob("testUnitDisplayOptions").toVariant().toMap());
    }

    // A knob's value, read so that no binding follows it: a binding that calls a real
    // getter is not evaluated again when the program's state changes, so a fake getter
    // answers through this.
    Q_INVOKABLE QJSValue testUntracked(const QString& name) const { return knob(name); }

    // What the real facade does when the link reports a state.
    Q_INVOKABLE void testEmitBluetoothStatus(int status, const QString& name, const QString& mac,
                                             const QString& error)
    {
        m_bluetoothStatus = status;
        emit bluetoothStatusChanged(status, name, mac, error);
    }
    Q_INVOKABLE void testSetDatabaseStatus(int status)
    {
        m_databaseStatus = status;
        emit databaseStatusChanged();
    }
    Q_INVOKABLE void testSetPairedDevicesList(const QString& list)
    {
        m_pairedDevicesList = list;
        emit pairedDevicesListChanged(list);
    }

signals:
    void bluetoothStatusChanged(int status, QString name, QString mac, QString error);
    void databaseStatusChanged();
    void pairedDevicesListChanged(QString pairedDevices);
    void languageValuesSet();
    void setUnitDisplayConfigurationResults();

private:
    // Read from C++, a property tells no binding that it was read.
    QJSValue knob(const QString& name) const
    {
        QJSEngine* engine = qjsEngine(this);
        const QVariant value = property(name.toUtf8());
        return engine ? engine->toScriptValue(value) : QJSValue();
    }

    int m_bluetoothStatus = 0;
    int m_databaseStatus = 1;
    QString m_pairedDevicesList;
};
