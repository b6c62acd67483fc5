#pragma once

#include <QUrl>

// Builds the running system in its fixed order (environment, application object
// and font, facade and singletons, screen engine, screening objects, main window),
// runs the event loop and tears everything down again. Returns the exit code:
// the event loop's result, or -1 when the main window document yields no object or the
// program cannot start (no translations, no settings: the user is told why first).
int runApplication(int argc, char* argv[], const QUrl& mainUrl);
