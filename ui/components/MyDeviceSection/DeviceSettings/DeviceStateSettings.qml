import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import BrenvikSolo.Cpp.Extensions 1.0
import "../../../global/."

// The device block: the device icon, the alias with its editor, and the serial
// number, battery level, available memory and software version. Holding the icon
// for ten seconds asks for the developer settings.
Item {
    id: root

    required property string alias
    required property string serialNumber
    required property int batteryLevel
    required property real availableMemory
    required property string softwareVersion

    signal aliasUpdated(string newAlias)
    signal openDeveloperSettings()

    readonly property int __devIconHeight: 60

    function enableAliasTextInput(enable) {
        if (enable && aliasTextInput.readOnly) {
            aliasTextInput.readOnly = false
            aliasTextInput.focus = true
            aliasTextInput.forceActiveFocus()
        } else if (!enable && !aliasTextInput.readOnly) {
            aliasTextInput.readOnly = true
            aliasTextInput.focus = false
        }
    }

    implicitHeight: itemsColumn.implicitHeight

    onAliasChanged: aliasTextInput.text = alias

    Timer {
        id: pressAndHoldTimer
        objectName: "pressAndHoldTimer"
        interval: 10000
        repeat: false
        onTriggered: root.openDeveloperSettings()
    }

    Item {
        id: iconContainer
        objectName: "iconContainer"
        width: root.__devIconHeight
        height: root.__devIconHeight

        Image {
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            width: 0.8 * root.__devIconHeight
            height: width
            source: "qrc:/assets/images/DeviceIconOrange.svg"
            sourceSize.width: width
            sourceSize.height: height
            fillMode: Image.PreserveAspectFit
        }

        MouseArea {
            objectName: "holdArea"
            anchors.fill: parent
            onPressed: pressAndHoldTimer.start()
            onReleased: pressAndHoldTimer.stop()
            onCanceled: pressAndHoldTimer.stop()
        }
    }

    component InfoRow: Item {
        id: infoRow
        property string key: ""
        property string value: ""
        width: parent ? parent.width : 0
        height: root.__devIconHeight / 2

        Text {
            objectName: "infoKey"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            text: infoRow.key
            font.pixelSize: Sizes.b2FontSize
        }

        Text {
            objectName: "infoValue"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: infoRow.value
            font.pixelSize: Sizes.b2FontSize
        }
    }

    Column {
        id: itemsColumn
        anchors.left: iconContainer.right
        width: root.width - root.__devIconHeight

        Item {
            id: aliasItem
            width: parent.width
            height: root.__devIconHeight

            Column {
                id: aliasBlock
                spacing: 10

                Text {
                    id: aliasHeader
                    height: root.__devIconHeight / 2
                    text: VxLanguage.translatedText.Settings.ConnectedTo
                    font.pixelSize: Sizes.b2FontSize
                    font.family: Sizes.fontBold.font.family
                    verticalAlignment: Text.AlignBottom
                }

                Pane {
                    id: aliasTextBackground
                    objectName: "aliasTextBackground"
                    padding: 0
                    width: aliasTextInput.implicitWidth + 10
                    height: aliasTextInput.implicitHeight + 5
                    Material.background: Colors.vxWhite
                    Material.elevation: aliasTextInput.readOnly ? 0 : 2

                    TextInput {
                        id: aliasTextInput
                        objectName: "aliasTextInput"
                        anchors.centerIn: parent
                        readOnly: true
                        text: root.alias
                        color: Colors.darkGray
                        font.pixelSize: Sizes.b2FontSize
                        font.underline: false
                        verticalAlignment: TextInput.AlignBottom
                        inputMethodHints: Qt.ImhNoPredictiveText

                        // Ending the editing takes the focus away, which finishes it
                        // once more: only the first end counts.
                        onEditingFinished: {
                            if (readOnly)
                                return
                            const entered = text
                            root.enableAliasTextInput(false)
                            if (entered !== "")
                                root.aliasUpdated(entered)
                            else
                                text = root.alias
                        }

                        HoverHandler {
                            cursorShape: Qt.IBeamCursor
                        }
                    }
                }
            }

            Button {
                id: changeAliasBtn
                objectName: "changeAliasBtn"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                width: aliasBlock.width
                height: root.__devIconHeight
                flat: true
                hoverEnabled: false
                background: Item {}

                Image {
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 5
                    width: Sizes.b2FontSize
                    height: Sizes.b2FontSize
                    source: "qrc:/assets/images/Edit.svg"
                    sourceSize.width: Sizes.b2FontSize
                    sourceSize.height: Sizes.b2FontSize
                    fillMode: Image.PreserveAspectFit
                    opacity: changeAliasBtn.down ? 0.6 : 1
                }

                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }

                onClicked: root.enableAliasTextInput(true)
            }
        }

        Item {
            objectName: "blankSpacer"
            width: parent.width
            height: root.__devIconHeight / 3
        }

        InfoRow {
            objectName: "serNumberInfo"
            key: VxLanguage.translatedText.Settings.SerialNumber
            value: root.serialNumber
        }

        InfoRow {
            objectName: "battLevelInfo"
            key: VxLanguage.translatedText.Settings.BatteryLvl
            value: root.batteryLevel + " %"
        }

        InfoRow {
            objectName: "memoryInfo"
            key: VxLanguage.translatedText.Settings.Memory
            // The program's one rounding rule, with a "." in every locale.
            value: DisplayUnits.fixed(Number(root.availableMemory), 2) + " GB"
        }

        InfoRow {
            objectName: "softwareInfo"
            key: VxLanguage.translatedText.Settings.SoftwareVersion
            value: root.softwareVersion
        }
    }
}
