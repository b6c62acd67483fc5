#pragma once

#include <QObject>

class BtSocket;

// What the Bluetooth link needs of the machine's Bluetooth: for now the sockets to
// the device's services. The platform backend uses the Bluetooth stack; the
// simulated one (BRENVIK_SIMULATOR set) reaches the simulated device over TCP.
// Everything above this seam is the same for both.
class BtBackend
{
public:
    virtual ~BtBackend();

    // A new, unconnected socket.
    virtual BtSocket* createSocket(QObject* parent = nullptr) = 0;

    // The backend of this process, chosen at the first call from the environment.
    static BtBackend& current();
};
