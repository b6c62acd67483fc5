import QtQuick
import QtQuick.Controls
import "../../global/."
import "../Messages/."
import "../UI/."

// The options menu's list of the 17 languages. A click on another language reports
// its code; a machine-translated language is warned about and chosen all the same.
// The selection the page opens with is the language in force: it is not reported.
Item {
    id: root

    required property ListModel languageOptions
    property int selectedLanguage: 0

    signal languageSelectedChanged(string newLanguageID)

    property string newLanguageID: ""
    property bool __stackActivated: false
    property bool __completed: false

    readonly property int __headerHeight: 30
    readonly property int __topMargin: 10
    readonly property int __leftMargin: 20
    readonly property int __optionButtonSpacing: 15
    readonly property var __languageCodes: ["EN", "ES", "NL", "FR", "DE", "IT", "NO", "PT", "SV", "ZH", "ZHT", "JA",
                                            "AR", "PL", "EL", "TR", "DK"]

    // A code outside the list is never reported: the receivers would keep it as
    // the language in force.
    onSelectedLanguageChanged: {
        if (!__completed)
            return
        optionsView.model = null
        optionsView.model = languageOptions
        if (selectedLanguage < 0 || selectedLanguage >= __languageCodes.length)
            return
        newLanguageID = __languageCodes[selectedLanguage]
        languageSelectedChanged(newLanguageID)
    }

    Component.onCompleted: __completed = true

    StackView.onActivated: __stackActivated = true
    StackView.onDeactivated: __stackActivated = false

    Text {
        id: languageTabPageHeader
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: root.__leftMargin
        anchors.rightMargin: root.__leftMargin
        height: root.__headerHeight
        text: VxLanguage.translatedText.Settings.Language
        color: Colors.darkGray
        font.pixelSize: Sizes.h2FontSize
        font.family: Sizes.fontBold.font.family
    }

    Item {
        id: listViewContainer
        anchors.top: languageTabPageHeader.bottom
        anchors.topMargin: root.__topMargin
        anchors.left: parent.left
        anchors.leftMargin: root.__leftMargin
        width: parent.width - root.__leftMargin
        height: parent.height - root.__headerHeight - root.__topMargin

        ListView {
            id: optionsView
            objectName: "languageOptionsView"
            anchors.fill: parent
            spacing: root.__optionButtonSpacing
            clip: true
            model: root.languageOptions
            boundsBehavior: Flickable.StopAtBounds

            ScrollBar.vertical: ScrollBarDefault {
                anchors.right: parent.right
                policy: ScrollBar.AsNeeded
                visible: optionsView.contentHeight > optionsView.height
            }

            delegate: Text {
                id: optionBtn

                required property int index
                required property string value
                required property bool valid

                // Set by the pointer; kept until the rows are rebuilt.
                property color __pointerColor: Colors.darkGray
                property bool __touched: false

                text: value
                color: __touched ? __pointerColor
                                 : (index === root.selectedLanguage ? Colors.vxOrange : Colors.darkGray)
                font.pixelSize: Sizes.h3FontSize

                Rectangle {
                    anchors.fill: parent
                    z: -1
                    color: Colors.vxWhite
                }

                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onEntered: {
                        optionBtn.__pointerColor = Colors.vxOrange
                        optionBtn.__touched = true
                    }
                    onExited: {
                        if (optionBtn.index !== root.selectedLanguage)
                            optionBtn.__pointerColor = Colors.slateGray
                    }
                    onClicked: {
                        if (!optionBtn.valid && root.__stackActivated)
                            translationMsg.open()
                        root.selectedLanguage = optionBtn.index
                    }
                }
            }
        }
    }

    Message {
        id: translationMsg
        objectName: "menuTranslationMsg"
        msgType: Message.Type.Warning
        primaryInfo: ""
        secondaryInfo: VxLanguage.translatedText.Messages.TranslationMsg
        standardButtons: Message.Buttons.Ok

        onOkButtonClicked: close()
    }
}
