// The real start-up, pointed at a main document that cannot be created.
#include "applicationstartup.h"

int main(int argc, char* argv[])
{
    return runApplication(argc, argv, QUrl(QStringLiteral("qrc:/main")));
}
