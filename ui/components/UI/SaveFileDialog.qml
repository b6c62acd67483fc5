import QtQuick
import QtQuick.Dialogs
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."

// The dialog that asks where one file is saved. It says Save, starts where its owner
// says (propose: in the folder chosen last in any of the program's save dialogs, kept
// for the session, with a name proposed there; startIn: in a given folder with no
// name), and gives the local path of the file chosen: a full path typed as the name is
// taken as it is, and its folder, where it exists, is where the next proposing dialog
// starts. A chosen folder that is gone gives way to the dialog's own first folder. The
// owner sets the suffix, the name filter and any title.
FileDialog {
    id: dialog

    fileMode: FileDialog.SaveFile
    acceptLabel: VxLanguage.translatedText.Screening.Save

    // The folder the dialog starts in when none was chosen: the platform's choice.
    property string __defaultFolder: ""
    Component.onCompleted: __defaultFolder = ScreenFileUrls.localPath(currentFolder.toString())

    // Starts the dialog in the folder chosen last with `name` proposed in it.
    function propose(name) {
        const folder = ScreenFileUrls.existingSaveFolder(__defaultFolder)
        currentFolder = ScreenFileUrls.folderUrl(folder)
        selectedFile = ScreenFileUrls.folderUrl(folder + "/" + name)
    }

    // Starts the dialog in `folder` with no name in its name field. The dialog starts
    // in the folder of its selected file, and an empty one is taken for the working
    // folder: the folder itself, with its closing "/", names no file.
    function startIn(folder) {
        currentFolder = ScreenFileUrls.folderUrl(folder)
        selectedFile = ScreenFileUrls.folderUrl(folder + "/")
    }

    // The local path of `url`, the file the dialog answered with.
    function chosenPath(url) {
        const path = ScreenFileUrls.chosenPath(url.toString(), currentFolder.toString())
        ScreenFileUrls.chooseSaveFolder(path.substring(0, path.lastIndexOf("/")))
        return path
    }

    // The local date as the proposed names carry it: month, day and year, "01-09-2027".
    function dateStamp(date) {
        const two = n => (n < 10 ? "0" : "") + n
        return two(date.getMonth() + 1) + "-" + two(date.getDate()) + "-" + date.getFullYear()
    }
}
