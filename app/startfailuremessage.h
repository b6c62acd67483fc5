#pragma once

#include <QList>
#include <QString>

// The message that tells the user why the program cannot start, shown before the screens
// exist, after which the program ends. Each line is read by its TextID from the translation
// database at `translationDatabase`, in the system's language (none is stored yet), and stays
// in English where it cannot be read (no database, no TextID). The system's cause of the
// failed write follows as a line of its own where it is a full disk or the file-size
// limit, then `folder`. Also written to the log; shown only in an application with widgets.
namespace StartFailureMessage {

struct Line
{
    QString textId;
    QString english;
};

void show(QList<Line> lines, const QString& writeError, const QString& folder,
          const QString& translationDatabase);

} // namespace StartFailureMessage
