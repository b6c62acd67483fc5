#pragma once

#include <QString>

class MainController;

// What every whole-program run does first: a data folder of its own, the patient
// database in it, and the facade connecting to the first device it finds.
namespace E2eSession {

// Points the program's data, configuration and cache folders into `root`.
void useDataFolder(const QString& root);
// Creates the patients folder with its database; the folder.
QString preparePatientDatabase();
// Connects to the first device found, answering a security-code prompt with `securityCode`.
void connectToFirstDevice(MainController& controller, const QString& securityCode);

} // namespace E2eSession
