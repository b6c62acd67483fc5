#include "filedialogreturnkey.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QUrl>

bool FileDialogReturnKey::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    QObject* dialog = dialogOfNameField(watched);
    if (!dialog)
        return false;
    // The field takes the key first: finishing the edit is what makes the typed name the
    // dialog's selected file, which its accept button reads.
    QTimer::singleShot(0, dialog, [dialog = QPointer<QObject>(dialog)] {
        if (dialog)
            acceptTypedName(dialog);
    });
    return false;
}

void FileDialogReturnKey::acceptTypedName(QObject* dialog)
{
    const QUrl file = dialog->property("selectedFile").toUrl();
    if (!file.isValid() || file.fileName().isEmpty())
        return;
    if (file.isLocalFile() && QFileInfo(file.toLocalFile()).isDir())
        dialog->setProperty("currentFolder", file);
    else
        QMetaObject::invokeMethod(dialog, "accept");
}

QObject* FileDialogReturnKey::dialogOfNameField(QObject* watched)
{
    if (watched->objectName() != QLatin1String("fileNameTextField"))
        return nullptr;
    for (QObject* parent = watched->parent(); parent; parent = parent->parent()) {
        if (parent->inherits("QQuickFileDialogImpl"))
            return parent;
    }
    return nullptr;
}
