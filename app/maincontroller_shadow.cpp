// The device shadow: the application's mirror of the device's state and settings.
#include "maincontroller.h"

void MainController::initializeDeviceShadow() {}
