#pragma once

#include <QObject>

// Return or Enter in the name field of Qt's own file dialog does what its accept button
// does, as in the file dialogs of the desktops: a name of a file accepts the dialog, a
// name of a folder opens that folder, an empty name does nothing. Installed once on the
// application, it serves every file dialog of the program.
class FileDialogReturnKey : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static QObject* dialogOfNameField(QObject* watched);
    static void acceptTypedName(QObject* dialog);
};
