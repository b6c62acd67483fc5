#pragma once

#include <QStringList>

class QProcess;

// Starts devicesim (`program`) with the arguments and waits until it listens: it builds
// its data set first, some seconds for thousands of results. Then sets BRENVIK_SIMULATOR
// to its address, so that the program in this process finds it. False when it did not
// come up within two minutes.
bool startSimulatedDevice(QProcess& device, const QString& program, const QStringList& arguments);
