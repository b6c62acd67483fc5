#include "maincontroller.h"

// Calls the screens already make into parts of the facade that are still to be
// built (patient database set-up and deletions, the cloud jobs). They accept
// the call and do nothing yet.

void MainController::uploadPatientDbsToAWS() {}
