import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "../../global/."

// The Bluetooth pairing guide for first-time users on Windows, one slide per
// step. It closes itself after the last slide.
Popup {
    id: root

    property string osName: ""

    visible: true

    readonly property int __contentPadding: 20
    readonly property int __cornerRadius: 25
    readonly property int __buttonWidth: 120
    readonly property int __buttonHeight: 50
    readonly property int __buttonImageWidth: 25
    readonly property int __anchorMargin: 15

    property ListModel __windows10: ListModel {}
    property ListModel __windows11: ListModel {}

    function populateWindows10Steps() {
        const texts = VxLanguage.translatedText.QuickStart
        __windows10.clear()
        const steps = [
            [texts.W10QuickStartStep1, "bluetoothStep1W10.png"],
            [texts.W10QuickStartStep2, "bluetoothStep2W10.png"],
            [texts.W10QuickStartStep3, "bluetoothStep3W10.png"],
            [texts.W10QuickStartStep4, "bluetoothStep4W10.png"],
            [texts.W10QuickStartStep5, "bluetoothStep5W10.png"],
            [texts.W10QuickStartStep6, "bluetoothStep6W10.png"]
        ]
        for (const [step, picture] of steps)
            __windows10.append({ step: step, source: "qrc:/assets/images/" + picture })
    }

    function populateWindows11Steps() {
        const texts = VxLanguage.translatedText.QuickStart
        __windows11.clear()
        const steps = [
            [texts.W10QuickStartStep1, "bluetoothStep1W11.png"],
            [texts.W11QuickStartStep, "bluetoothStep2W11.png"],
            [texts.W10QuickStartStep2, "bluetoothStep3W11.png"],
            [texts.W10QuickStartStep3, "bluetoothStep4W11.png"],
            [texts.W10QuickStartStep4, "bluetoothStep5W11.png"],
            [texts.W10QuickStartStep5, "bluetoothStep6W11.png"],
            [texts.W10QuickStartStep6, "bluetoothStep7W11.png"]
        ]
        for (const [step, picture] of steps)
            __windows11.append({ step: step, source: "qrc:/assets/images/" + picture })
    }

    Component.onCompleted: {
        populateWindows10Steps()
        populateWindows11Steps()
    }

    Connections {
        target: VxLanguage
        function onTranslatedTextChanged() {
            root.populateWindows10Steps()
            root.populateWindows11Steps()
        }
    }

    width: 0.7 * (parent ? parent.width : 0)
    height: 0.7 * (parent ? parent.height : 0)
    anchors.centerIn: Overlay.overlay
    padding: __contentPadding
    modal: true
    focus: true
    closePolicy: Popup.NoAutoClose

    background: Rectangle {
        color: Colors.vxWhite
        radius: root.__cornerRadius
    }

    contentItem: Rectangle {
        color: "transparent"

        Text {
            id: titleText
            anchors.top: parent.top
            anchors.topMargin: root.__anchorMargin
            anchors.horizontalCenter: parent.horizontalCenter
            width: imageContainer.width
            text: VxLanguage.translatedText.QuickStart.QuickStartTitle
            font.pixelSize: Sizes.h1FontSize
            color: Colors.slateGray
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }

        Rectangle {
            id: imageContainer
            anchors.top: titleText.bottom
            anchors.topMargin: root.__anchorMargin
            anchors.bottom: buttonPrevious.top
            anchors.bottomMargin: root.__anchorMargin
            anchors.horizontalCenter: parent.horizontalCenter
            width: 0.95 * parent.width
            color: Colors.backgroundGray
            radius: 20

            ListView {
                id: pairingInstructionsList
                objectName: "pairingInstructionsList"
                anchors.fill: parent
                orientation: ListView.Horizontal
                layoutDirection: Qt.LeftToRight
                spacing: 0
                clip: true
                snapMode: ListView.SnapOneItem
                highlightRangeMode: ListView.StrictlyEnforceRange
                model: root.osName.indexOf("Windows 11") !== -1 ? root.__windows11 : root.__windows10

                delegate: Item {
                    id: slide
                    required property string step
                    required property string source
                    width: pairingInstructionsList.width
                    height: pairingInstructionsList.height

                    Column {
                        id: slideColumn
                        anchors.fill: parent
                        anchors.topMargin: root.__anchorMargin
                        spacing: root.__anchorMargin

                        Image {
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 0.85 * slide.width
                            height: Math.max(0, slideColumn.height - explanationText.height - 2 * root.__anchorMargin)
                            fillMode: Image.PreserveAspectFit
                            source: slide.source
                        }

                        Text {
                            id: explanationText
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 0.85 * slide.width
                            height: contentHeight
                            text: slide.step
                            color: Colors.slateGray
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                            font.pixelSize: Sizes.h2FontSize
                            wrapMode: Text.WordWrap
                        }
                    }
                }
            }
        }

        StandardButton {
            id: buttonNext
            objectName: "buttonNext"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: root.__buttonHeight
            width: root.width < 465 ? 60 : root.__buttonWidth
            bkgColor: Colors.vxOrange
            onClicked: {
                if (pairingInstructionsList.currentIndex < pairingInstructionsList.count - 1)
                    pairingInstructionsList.incrementCurrentIndex()
                else
                    root.close()
            }

            Image {
                anchors.centerIn: parent
                width: root.__buttonImageWidth
                height: root.__buttonImageWidth
                sourceSize.width: root.__buttonImageWidth
                sourceSize.height: root.__buttonImageWidth
                source: pairingInstructionsList.currentIndex === pairingInstructionsList.count - 1
                        ? "qrc:/assets/images/WhiteWideTick.svg" : "qrc:/assets/images/RightArrow.svg"
            }
        }

        StandardButton {
            id: buttonPrevious
            objectName: "buttonPrevious"
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            height: root.__buttonHeight
            width: root.width < 465 ? 60 : root.__buttonWidth
            bkgColor: Colors.vxOrange
            visible: pairingInstructionsList.currentIndex !== 0
            onClicked: {
                if (pairingInstructionsList.currentIndex > 0)
                    pairingInstructionsList.decrementCurrentIndex()
            }

            Image {
                anchors.centerIn: parent
                width: root.__buttonImageWidth
                height: root.__buttonImageWidth
                sourceSize.width: root.__buttonImageWidth
                sourceSize.height: root.__buttonImageWidth
                source: "qrc:/assets/images/leftArrow.svg"
            }
        }

        ProgressBar {
            id: progressBar
            objectName: "progressBar"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.verticalCenter: buttonNext.verticalCenter
            width: 0.4 * root.width
            from: 0
            to: pairingInstructionsList.count - 1
            value: pairingInstructionsList.currentIndex
            Material.accent: Material.Orange
        }
    }
}
