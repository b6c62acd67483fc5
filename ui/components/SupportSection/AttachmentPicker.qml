import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Dialogs
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."

// The attachments of a service request: a "Load" button that opens a file
// dialog and the list of chosen files, each with a delete icon. A row keeps the
// file's URL text as the dialog gave it; the facade turns it into a path.
Item {
    id: root

    required property ListModel files
    property int buttonWidth: 120
    property int spacing: 16

    signal fileChosen(url fileUrl)

    implicitHeight: contentColumn.implicitHeight
    height: implicitHeight

    Column {
        id: contentColumn
        width: parent.width
        spacing: root.spacing

        Text {
            objectName: "informativeText"
            width: parent.width
            text: VxLanguage.translatedText.TechnicalSupport.AttachmentText
            wrapMode: Text.WordWrap
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: Sizes.b2FontSize
            color: Colors.darkGray
        }

        RoundButton {
            id: itemBtn
            objectName: "attachmentLoadButton"
            anchors.right: parent.right
            width: root.buttonWidth * 0.7
            height: 32
            radius: 12
            topInset: 0
            bottomInset: 0
            Material.background: Colors.lightGray
            Material.elevation: 2
            onClicked: fileDialog.open()

            Text {
                anchors.centerIn: parent
                height: parent.height
                text: VxLanguage.translatedText.PatientReportMenu.LoadLogo
                font.bold: true
                font.pixelSize: Sizes.b1FontSize
                color: Colors.darkGray
                verticalAlignment: Text.AlignVCenter
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }

        Pane {
            id: filesListPane
            width: parent.width - 10
            height: 150
            anchors.horizontalCenter: parent.horizontalCenter
            Material.background: Colors.vxWhite
            Material.elevation: 4

            background: Rectangle {
                radius: 5
                color: filesListPane.Material.background
                layer.enabled: filesListPane.enabled && filesListPane.Material.elevation > 0
                layer.effect: ElevationEffect {
                    elevation: filesListPane.Material.elevation
                }
            }

            Text {
                objectName: "noFilesText"
                visible: root.files.count === 0
                text: VxLanguage.translatedText.TechnicalSupport.NoFilesUploadedYetText
                font.pixelSize: Sizes.b3FontSize
                color: Colors.darkGray
            }

            ListView {
                id: filesListView
                objectName: "filesListView"
                anchors.fill: parent
                clip: true
                spacing: root.spacing
                model: root.files

                delegate: Item {
                    id: contentRow
                    required property int index
                    required property string path
                    width: filesListView.width
                    height: fileUrlText.implicitHeight

                    Text {
                        id: fileUrlText
                        objectName: "attachmentName"
                        width: parent.width - deleteTrash.width
                        text: ScreenFileUrls.displayName(contentRow.path)
                        font.pixelSize: Sizes.b3FontSize
                        color: Colors.darkGray
                        elide: Text.ElideMiddle
                    }
                    Image {
                        id: deleteTrash
                        objectName: "attachmentDelete"
                        anchors.right: parent.right
                        width: 20
                        height: parent.height
                        source: "qrc:/assets/images/DeleteOrange.svg"
                        sourceSize.width: 12
                        sourceSize.height: 12
                        fillMode: Image.PreserveAspectFit

                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: root.files.remove(contentRow.index)
                        }
                    }
                }
            }
        }
    }

    FileDialog {
        id: fileDialog
        objectName: "attachmentFileDialog"
        nameFilters: ["All Files (*)"]
        onAccepted: root.fileChosen(selectedFile)
    }
}
