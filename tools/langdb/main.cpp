// langdbgen <source folder> <output .sqlite>
#include "languagesource.h"

#include <QCoreApplication>
#include <QTextStream>

// Checks that a source folder and an output file were given, hands both to the build, and exits 0
// on success, 1 with the reason on stderr when the build fails, or 2 on a wrong argument count.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 3) {
        err << "usage: langdbgen <source folder> <output .sqlite>\n";
        return 2;
    }
    QString error;
    if (!LanguageSource::build(args[1], args[2], error)) {
        err << "langdbgen: " << error << "\n";
        return 1;
    }
    return 0;
}
