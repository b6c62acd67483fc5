import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "../../../global/."
import "../../UI/."

// A modal list of options; a click reports the row and the owner's type, then
// the list closes. A press outside or Escape closes it without a choice. Up to
// five options show at once; more scroll.
Popup {
    id: root

    required property ListModel optionsList
    required property string title
    required property int type

    signal optionClicked(int opt, int type)

    readonly property int __windowWidth: 300
    readonly property int __titleHeight: 90
    readonly property int __optionButtonWidth: 180
    readonly property int __optionButtonHeight: 35
    readonly property int __optionButtonRadius: 5
    readonly property int __optionButtonSpacing: 10
    readonly property int __visibleOptions: 5

    function __heightFor(n) {
        const shown = Math.min(n, __visibleOptions)
        return __titleHeight + __optionButtonHeight * shown + __optionButtonSpacing * (shown + 1)
                + 2 * __optionButtonSpacing
    }

    width: __windowWidth
    // The height is the title and the options exactly: no padding takes room from them.
    padding: 0
    anchors.centerIn: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Material.elevation: 24

    background: Rectangle {
        color: Colors.vxWhite
        radius: 10
    }

    // Fixed while open, whatever the list does meanwhile.
    onAboutToShow: {
        height = __heightFor(optionsList.count)
        optionsView.interactive = optionsList.count > __visibleOptions
        optionsView.positionViewAtBeginning()
    }

    contentItem: Item {
        Item {
            id: titleBand
            anchors.top: parent.top
            width: parent.width
            height: root.__titleHeight

            Text {
                objectName: "menuTitle"
                anchors.fill: parent
                text: root.title
                color: "black"
                font.pixelSize: Sizes.h2FontSize
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
            }
        }

        Item {
            anchors.top: titleBand.bottom
            anchors.bottom: parent.bottom
            width: parent.width

            ListView {
                id: optionsView
                objectName: "optionsView"
                anchors.fill: parent
                anchors.bottomMargin: 2 * root.__optionButtonSpacing
                topMargin: root.__optionButtonSpacing
                spacing: root.__optionButtonSpacing
                clip: true
                model: root.optionsList
                boundsBehavior: Flickable.StopAtBounds

                ScrollBar.vertical: ScrollBarDefault {
                    objectName: "optionsScrollBar"
                    anchors.right: parent.right
                    active: root.optionsList.count > root.__visibleOptions
                    visible: root.optionsList.count > root.__visibleOptions
                }

                delegate: Item {
                    id: option
                    required property int index
                    required property string value
                    width: optionsView.width
                    height: root.__optionButtonHeight

                    SettingsButton {
                        objectName: "optionButton" + option.index
                        anchors.fill: undefined
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: root.__optionButtonWidth
                        height: root.__optionButtonHeight
                        value: option.value
                        btnDarkMode: true
                        btnFloatingMenu: true
                        btnWidth: root.__optionButtonWidth
                        btnHeight: root.__optionButtonHeight
                        btnRadius: root.__optionButtonRadius

                        onClicked: {
                            root.optionClicked(option.index, root.type)
                            root.close()
                        }
                    }
                }
            }
        }
    }
}
