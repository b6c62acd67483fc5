import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../../store/."
import "../Messages/."
import "../UI/."

// The options menu of a page toolbar: a button at the bottom right of the area it
// fills opens a pane that hangs over the page. This first version holds the
// language entry, the one entry of the login pages; the entries of the other
// pages come with their screens.
Item {
    id: root

    required property int page
    required property string language
    required property ListModel languageOptions

    signal languageSelectedChanged(string newLanguageID)

    readonly property int __backBtnHeight: 40
    readonly property int __topMargin: 10
    readonly property int __leftMarginSmallScreen: 20
    readonly property int __paneWidth: 360
    readonly property int __entryListHeight: 60
    readonly property int __languagePageHeight: 380
    readonly property var __languageCodes: ["EN", "ES", "NL", "FR", "DE", "IT", "NO", "PT", "SV", "ZH", "ZHT", "JA",
                                            "AR", "PL", "EL", "TR", "DK"]

    function menuClicked() {
        moreOptionsPane.visible = !moreOptionsPane.visible
        if (stackView.depth > 1)
            stackView.pop()
        backBtnPaneContainer.visible = false
    }

    function __openLanguagePage() {
        stackView.push(languagePage)
        backBtnPaneContainer.visible = true
    }

    Pane {
        id: moreOptionsPane
        objectName: "moreOptionsPane"
        anchors.right: parent.right
        y: buttonRectangle.y - root.__topMargin
        width: ViewportStore.screenType === Sizes.ScreenSize.Small ? root.width - root.__leftMarginSmallScreen
                                                                    : root.__paneWidth
        height: buttonRectangle.height + root.__topMargin + stackView.height + Sizes.topNavBarButtonSize
        visible: false
        rightInset: 0
        rightPadding: 0
        Material.elevation: 4

        background: Rectangle {
            color: Colors.background
            radius: 20
            layer.enabled: moreOptionsPane.enabled && moreOptionsPane.Material.elevation > 0
            layer.effect: ElevationEffect {
                elevation: moreOptionsPane.Material.elevation
            }
        }

        Item {
            id: backBtnPaneContainer
            objectName: "backBtnPaneContainer"
            y: root.__topMargin / 2
            width: backRow.width
            height: root.__backBtnHeight
            visible: false

            Row {
                id: backRow
                height: parent.height

                Image {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Sizes.b2FontSize
                    height: Sizes.b2FontSize
                    sourceSize.width: Sizes.b2FontSize
                    sourceSize.height: Sizes.b2FontSize
                    fillMode: Image.PreserveAspectFit
                    source: "qrc:/assets/images/ReturnArrowGray.svg"
                }

                Text {
                    height: parent.height
                    leftPadding: 5
                    text: VxLanguage.translatedText.PatientRecord.Back
                    color: Colors.slateGray
                    font.pixelSize: Sizes.b2FontSize
                    verticalAlignment: Text.AlignVCenter
                }
            }

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: {
                    stackView.pop()
                    backBtnPaneContainer.visible = false
                }
            }
        }

        StackView {
            id: stackView
            objectName: "menuStackView"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.rightMargin: Sizes.lateralPadding
            height: currentItem && currentItem.isLanguageSettingsPage ? root.__languagePageHeight
                                                                       : root.__entryListHeight
            clip: true
            initialItem: entryList
        }
    }

    // Squares off the right-hand corners of the pane against the window edge.
    Rectangle {
        anchors.right: parent.right
        anchors.verticalCenter: moreOptionsPane.verticalCenter
        width: 20
        height: moreOptionsPane.height
        color: Colors.vxWhite
        visible: moreOptionsPane.visible
    }

    Rectangle {
        id: buttonRectangle
        objectName: "menuButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: Sizes.lateralPadding
        width: Sizes.topNavBarButtonSize
        height: Sizes.topNavBarButtonSize

        Image {
            anchors.fill: parent
            sourceSize.width: Sizes.topNavBarButtonSize
            sourceSize.height: Sizes.topNavBarButtonSize
            fillMode: Image.PreserveAspectFit
            source: moreOptionsPane.visible ? "qrc:/assets/images/CloseButton.svg"
                                            : "qrc:/assets/images/MoreOptionsButton.svg"
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.menuClicked()
        }
    }

    Component {
        id: entryList

        Column {
            readonly property bool isInitialPage: true

            spacing: 10

            // An entry: the text at the left, the icon at the right; the darker
            // picture while pressed.
            Item {
                id: languageBtn
                objectName: "languageBtn"
                width: parent.width
                height: Sizes.topNavBarButtonSize

                Text {
                    anchors.left: parent.left
                    anchors.right: languageIcon.left
                    anchors.leftMargin: 20
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: VxLanguage.translatedText.Settings.Language
                    color: languageArea.pressed ? Colors.slateGray : Colors.darkGray
                    font.pixelSize: Sizes.b1FontSize
                    wrapMode: Text.WordWrap
                    clip: true
                }

                Image {
                    id: languageIcon
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: Sizes.topNavBarButtonSize
                    height: Sizes.topNavBarButtonSize
                    sourceSize.width: Sizes.topNavBarButtonSize
                    sourceSize.height: Sizes.topNavBarButtonSize
                    fillMode: Image.PreserveAspectFit
                    source: languageArea.pressed ? "qrc:/assets/images/LanguageDarkGray.svg"
                                                 : "qrc:/assets/images/LanguageLightGray.svg"
                }

                MouseArea {
                    id: languageArea
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.__openLanguagePage()
                }
            }
        }
    }

    Component {
        id: languagePage

        Item {
            id: languageTabPage
            objectName: "languageTabPage"

            readonly property bool isLanguageSettingsPage: true
            readonly property int selectedLanguage: root.__languageCodes.indexOf(root.language)

            Text {
                id: languageTabPageHeader
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: 20
                anchors.rightMargin: 20
                height: 30
                text: VxLanguage.translatedText.Settings.Language
                color: Colors.darkGray
                font.pixelSize: Sizes.h2FontSize
                font.family: Sizes.fontBold.font.family
            }

            ListView {
                id: optionsView
                objectName: "languageOptionsView"
                anchors.top: languageTabPageHeader.bottom
                anchors.topMargin: 10
                anchors.left: parent.left
                anchors.leftMargin: 20
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                spacing: 15
                clip: true
                model: root.languageOptions
                boundsBehavior: Flickable.StopAtBounds

                ScrollBar.vertical: ScrollBarDefault {
                    anchors.right: parent.right
                    policy: ScrollBar.AsNeeded
                }

                delegate: Text {
                    id: optionBtn
                    required property int index
                    required property string value
                    required property bool valid

                    text: value
                    color: index === languageTabPage.selectedLanguage || optionArea.containsMouse ? Colors.vxOrange
                                                                                                  : Colors.darkGray
                    font.pixelSize: Sizes.h3FontSize

                    MouseArea {
                        id: optionArea
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            if (!optionBtn.valid)
                                translationMsg.open()
                            if (optionBtn.index !== languageTabPage.selectedLanguage)
                                root.languageSelectedChanged(root.__languageCodes[optionBtn.index])
                        }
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
