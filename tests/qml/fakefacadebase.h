#pragma once

#include <QObject>
#include <QString>

// The part of the fake facade that QML cannot declare itself: properties whose
// change signals carry arguments, as the real facade's do. Like the real ones
// they are read-only; tests set them through the `test` knobs.
// fake/FakeMainController.qml builds on it (module BrenvikSolo.Testing).
class FakeFacadeBase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int bluetoothStatus READ bluetoothStatus NOTIFY bluetoothStatusChanged)
    Q_PROPERTY(int databaseStatus READ databaseStatus NOTIFY databaseStatusChanged)
    Q_PROPERTY(QString pairedDevicesList READ pairedDevicesList NOTIFY pairedDevicesListChanged)
public:
    using QObject::QObject;

    int bluetoothStatus() const { return m_bluetoothStatus; }
    int databaseStatus() const { return m_databaseStatus; }
    QString pairedDevicesList() const { return m_pairedDevicesList; }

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

private:
    int m_bluetoothStatus = 0;
    int m_databaseStatus = 1;
    QString m_pairedDevicesList;
};
