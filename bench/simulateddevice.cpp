/*
 * Starts a process, reads its output until the line with its address arrives, and puts that
 * address into the environment.
 */
#include "simulateddevice.h"

#include <QElapsedTimer>
#include <QProcess>

bool startSimulatedDevice(QProcess& device, const QString& program, const QStringList& arguments)
{
    device.start(program, arguments);
    QByteArray address;
    QByteArray output;
    QElapsedTimer started;
    started.start();
    while (address.isEmpty() && started.elapsed() < 120000 && device.state() != QProcess::NotRunning) {
        device.waitForReadyRead(1000);
        output += device.readAll();
        // A line counts only with its newline, so an address split over two reads is not cut
        // short.
        for (const QByteArray& line : output.split('\n'))
            if (line.startsWith("BRENVIK_SIMULATOR=") && output.contains(line + '\n'))
                address = line.mid(18);
    }
    if (address.isEmpty())
        return false;
    qputenv("BRENVIK_SIMULATOR", address);
    return true;
}
