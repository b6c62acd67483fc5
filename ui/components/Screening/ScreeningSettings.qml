import QtQuick
import QtQuick.Controls
import "../../global/."
import "../../store/."

// The screening block of the device settings: screening mode and the result
// pop-up, each a label with a switch. The switches show the device's values; a
// click is reported, and the switch then shows its input again until the device
// reports the new value. Locked switches report only that they are locked.
Item {
    id: root

    required property bool screeningEnabled
    required property bool screeningShowPopUp
    property bool interactionEnabled: true

    signal screeningEnabledUpdated(bool screeningEnabled)
    signal screeningShowPopUpUpdated(bool screeningShowPopUp)
    signal screeningInteractionBlocked()

    implicitHeight: 3 * ViewportStore.settingsOptHeight

    // kind 1: screening mode, kind 2: result pop-up.
    component SwitchRow: Item {
        id: row

        required property int kind
        required property string label
        required property bool switchState

        width: parent ? parent.width : 0
        height: ViewportStore.settingsOptHeight

        Text {
            objectName: "settingLabel"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            width: row.width - rowSwitch.width - 20
            height: parent.height
            text: row.label
            font.pixelSize: Sizes.b2FontSize
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
        }

        Switch {
            id: rowSwitch
            objectName: "settingSwitch"
            anchors.right: parent.right
            anchors.rightMargin: 40
            anchors.verticalCenter: parent.verticalCenter
            // Sized by its track, so the track ends at the row's margin.
            padding: 0
            implicitWidth: 48
            implicitHeight: 26
            checked: row.switchState
            enabled: root.interactionEnabled

            onClicked: {
                const clicked = checked
                // The device decides: until it reports, the switch shows what it has.
                checked = Qt.binding(() => row.switchState)
                if (!root.interactionEnabled) {
                    root.screeningInteractionBlocked()
                    return
                }
                if (row.kind === 1)
                    root.screeningEnabledUpdated(clicked)
                else
                    root.screeningShowPopUpUpdated(clicked)
            }

            indicator: Rectangle {
                x: rowSwitch.leftPadding
                y: rowSwitch.topPadding + (rowSwitch.availableHeight - height) / 2
                implicitWidth: 48
                implicitHeight: 26
                radius: 13
                color: rowSwitch.checked ? Colors.vxOrange : Colors.lightGray
                border.color: rowSwitch.checked ? Colors.vxOrange : Colors.lightGray

                Rectangle {
                    x: rowSwitch.checked ? parent.width - width : 0
                    width: 26
                    height: 26
                    radius: 13
                    color: Colors.vxWhite
                    border.color: rowSwitch.checked ? Colors.vxOrange : Colors.lightGray
                }
            }

            contentItem: Item {}
        }

        MouseArea {
            objectName: "lockedArea"
            anchors.fill: rowSwitch
            enabled: !root.interactionEnabled
            cursorShape: Qt.PointingHandCursor
            onClicked: root.screeningInteractionBlocked()
        }
    }

    Column {
        anchors.fill: parent

        Item {
            width: parent.width
            height: ViewportStore.settingsOptHeight

            Text {
                objectName: "screeningSettingsTitle"
                anchors.left: parent.left
                anchors.top: parent.top
                width: parent.width
                height: parent.height / 2
                text: VxLanguage.translatedText.Screening.ScreeningSettings
                font.pixelSize: Sizes.b2FontSize
                font.family: Sizes.fontBold.font.family
                verticalAlignment: Text.AlignBottom
            }
        }

        SwitchRow {
            objectName: "screeningModeRow"
            kind: 1
            label: VxLanguage.translatedText.Screening.EnableMode
            switchState: root.screeningEnabled
        }

        SwitchRow {
            objectName: "screeningPopUpRow"
            kind: 2
            label: VxLanguage.translatedText.Screening.EnablePopUp
            switchState: root.screeningShowPopUp
        }
    }
}
