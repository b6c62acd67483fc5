import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "../../../../global/."
import "../../../UI/."

// The gender chooser: the three gender values as buttons, the stored one dark.
// A click asks for that value, or for none when it is the stored one; the chooser
// keeps no choice of its own. Escape or a press outside closes it with no request.
Popup {
    id: root

    property string patientGender: parent && parent.patientGender !== undefined ? parent.patientGender : ""

    signal optionClicked(string opt)

    readonly property int __windowWidth: 300
    readonly property int __titleHeight: 90
    readonly property int __optionButtonWidth: 180
    readonly property int __optionButtonHeight: 35
    readonly property int __optionButtonRadius: 20
    readonly property int __optionButtonSpacing: 10
    property string __title: VxLanguage.translatedText.PatientRecord.SelectGender
    property ListModel __optionsList: ListModel {}

    function __buildOptions() {
        __optionsList.clear()
        for (const value of ["Male", "Female", "Other"])
            __optionsList.append({ value: value, translatedText: VxLanguage.translatedText.PatientRecord[value] })
    }

    width: __windowWidth
    implicitHeight: __titleHeight
    anchors.centerIn: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    Material.elevation: 24

    background: Rectangle {
        color: Colors.vxWhite
        radius: 10
    }

    Component.onCompleted: __buildOptions()

    onAboutToShow: {
        const n = __optionsList.count
        implicitHeight = __titleHeight + __optionButtonHeight * n + __optionButtonSpacing * (n + 1) + 20
    }

    Connections {
        target: VxLanguage

        function onTranslatedTextChanged() {
            root.__buildOptions()
        }
    }

    Rectangle {
        id: titleTextContainer
        width: parent.width
        height: root.__titleHeight
        anchors.top: parent.top
        color: "transparent"

        Text {
            id: titleText
            anchors.fill: parent
            text: root.__title
            font.pixelSize: Sizes.h2FontSize
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
        }
    }

    Rectangle {
        id: listViewContainer
        width: parent.width
        anchors.top: titleTextContainer.bottom
        anchors.bottom: parent.bottom
        color: "transparent"

        ListView {
            id: optionsView
            objectName: "optionsView"
            anchors.fill: parent
            anchors.bottomMargin: 2 * root.__optionButtonSpacing
            spacing: root.__optionButtonSpacing
            interactive: false
            model: root.__optionsList

            ScrollBar.vertical: ScrollBarDefault {
                id: scrollBar
                active: false
                visible: false
            }

            delegate: GenderButton {
                id: optionBtn
                required property string value
                width: root.__optionButtonWidth
                height: root.__optionButtonHeight
                anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
                btnWidth: root.__optionButtonWidth
                btnHeight: root.__optionButtonHeight
                btnRadius: root.__optionButtonRadius
                highlighted: value === root.patientGender
                onClicked: {
                    root.optionClicked(highlighted ? "" : value)
                    root.close()
                }
            }
        }
    }
}
