import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "../../global/."
import "../UI/."
import "MessageKeys.js" as MessageKeys

// The modal pop-up of a software update (device firmware or this application):
// checking, offered, up to date, network or server error, installing.
MessageFrame {
    id: root

    enum Type {
        Check = 1,
        Update = 2,
        UpToDate = 3,
        NetworkError = 4,
        ServerError = 5,
        Installing = 6
    }

    enum Target {
        Firmware = 1,
        Duzurarov = 2
    }

    enum Buttons {
        Ok = 1,
        Cancel = 2
    }

    property string version: ""
    property string newFeatures: ""
    property int msgType: UpdateMessage.Type.Check
    property int msgTarget: UpdateMessage.Target.Firmware
    property bool isDownloading: false
    property bool forceUpdateMandatory: false

    signal okButtonClicked()
    signal cancelButtonClicked()

    property string __headerText: ""
    property string __subheaderText: ""
    property string __infoText: ""
    property int __standardButtons: UpdateMessage.Buttons.Ok
    property string __highlightColor: "transparent"
    property string __okBtnColor: "transparent"
    property string __cancelBtnColor: "transparent"
    property ListModel __newFeaturesList: ListModel {}

    readonly property bool __isError: msgType === UpdateMessage.Type.NetworkError
                                      || msgType === UpdateMessage.Type.ServerError

    function defineMsg() {
        const texts = VxLanguage.translatedText.Messages
        __headerText = msgTarget === UpdateMessage.Target.Firmware ? texts.UpdateMsgTitle1 : texts.UpdateMsgTitle2
        switch (msgType) {
        case UpdateMessage.Type.Check:
            __standardButtons = UpdateMessage.Buttons.Cancel
            __subheaderText = texts.UpdateMsg1
            break
        case UpdateMessage.Type.Update:
            __standardButtons = forceUpdateMandatory ? UpdateMessage.Buttons.Ok
                                                     : (UpdateMessage.Buttons.Ok | UpdateMessage.Buttons.Cancel)
            __subheaderText = texts.UpdateMsg3
            break
        case UpdateMessage.Type.UpToDate:
            __standardButtons = UpdateMessage.Buttons.Ok
            __subheaderText = texts.UpdateMsg2
            break
        case UpdateMessage.Type.NetworkError:
            __standardButtons = UpdateMessage.Buttons.Ok
            __subheaderText = texts.UpdateMsg4
            __infoText = texts.UpdateMsg4_2
            break
        case UpdateMessage.Type.ServerError:
            __standardButtons = UpdateMessage.Buttons.Ok
            __subheaderText = texts.UpdateMsg5
            __infoText = texts.UpdateMsg5_2
            break
        case UpdateMessage.Type.Installing:
            __standardButtons = forceUpdateMandatory ? 0 : UpdateMessage.Buttons.Cancel
            __subheaderText = texts.UpdateMsg6
            __infoText = texts.UpdateMsg6_2
            break
        }
    }

    function createNewFeaturesList() {
        __newFeaturesList.clear()
        for (const line of newFeatures.split("\n"))
            __newFeaturesList.append({ feature: line })
    }

    function setColors() {
        __highlightColor = msgTarget === UpdateMessage.Target.Duzurarov ? Colors.vxOrange : Colors.vxWarning
        if (__isError)
            __highlightColor = Colors.vxError
        __okBtnColor = __highlightColor
        __cancelBtnColor = Colors.lightGray
    }

    onNewFeaturesChanged: createNewFeaturesList()
    onAboutToShow: {
        defineMsg()
        createNewFeaturesList()
        setColors()
    }

    contentItem: Column {
        id: msgContainer

        spacing: 0
        focus: true
        // The first button carries the highlight.
        Keys.onPressed: (event) => MessageKeys.handle(event, okBtn, cancelBtn, okBtn)

        Text {
            id: header
            width: parent.width
            height: root.__headerHeight
            text: root.__headerText
            wrapMode: Text.WordWrap
            color: root.__highlightColor
            font.pixelSize: Sizes.b2FontSize
            font.bold: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignTop
        }

        Image {
            id: msgIcon
            anchors.horizontalCenter: parent.horizontalCenter
            width: root.__iconSize
            height: root.__iconSize
            source: "qrc:/assets/images/ErrorRed.svg"
            fillMode: Image.PreserveAspectFit
            sourceSize.width: root.__iconSize
            sourceSize.height: root.__iconSize
            visible: root.__isError
        }

        Item {
            id: iconSpacer
            width: parent.width
            height: 10
            visible: root.__isError
        }

        Text {
            id: subheader
            width: parent.width
            text: root.__subheaderText
            wrapMode: Text.WordWrap
            color: Colors.darkGray
            font.pixelSize: Sizes.h3FontSize
            font.family: Sizes.fontBold.font.family
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }

        Item {
            id: infoSpacer
            width: parent.width
            height: 10
            visible: root.__isError
        }

        Text {
            id: info
            width: parent.width
            text: root.__infoText
            wrapMode: Text.WordWrap
            color: Colors.vxGray
            font.pixelSize: Sizes.b1FontSize
            font.family: Sizes.fontBold.font.family
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignBottom
            visible: root.__isError || root.msgType === UpdateMessage.Type.Installing
        }

        Item {
            width: parent.width
            height: 25
        }

        Rectangle {
            id: listViewContainer
            objectName: "listViewContainer"
            width: parent.width
            height: 4 * root.__headerHeight
            color: Colors.backgroundGray
            radius: root.__cornerRadius
            visible: root.msgType === UpdateMessage.Type.Update

            Row {
                id: textContainer
                anchors.top: parent.top
                anchors.topMargin: 10
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width - 40
                height: root.__headerHeight
                spacing: 20

                Text {
                    id: whatsNewText
                    width: 0.7 * textContainer.width
                    anchors.verticalCenter: parent.verticalCenter
                    text: VxLanguage.translatedText.Messages.UpdateMsgFeatures
                    color: Colors.slateGray
                    font.pixelSize: Sizes.b2FontSize
                    font.family: Sizes.fontBold.font.family
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.WordWrap
                }

                Text {
                    id: versionText
                    objectName: "versionText"
                    width: 0.3 * textContainer.width
                    anchors.verticalCenter: parent.verticalCenter
                    text: VxLanguage.translatedText.Messages.Version + root.version
                    color: root.__highlightColor
                    font.pixelSize: Sizes.b2FontSize
                    font.family: Sizes.fontBold.font.family
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }

            ListView {
                id: newFeaturesView
                objectName: "newFeaturesView"
                anchors.top: textContainer.bottom
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 20
                anchors.horizontalCenter: parent.horizontalCenter
                width: parent.width - 20
                clip: true
                spacing: 5
                model: root.__newFeaturesList
                interactive: contentHeight > height
                boundsBehavior: Flickable.StopAtBounds

                ScrollBar.vertical: ScrollBarDefault {
                    anchors.right: parent.right
                    active: newFeaturesView.contentHeight > newFeaturesView.height
                    visible: newFeaturesView.contentHeight > newFeaturesView.height
                }

                delegate: Item {
                    id: listComponent
                    required property string feature
                    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
                    width: listViewContainer.width - 40
                    height: featureText.implicitHeight

                    Text {
                        id: featureText
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: listComponent.feature
                        color: Colors.slateGray
                        font.pixelSize: Sizes.b3FontSize
                        horizontalAlignment: Text.AlignLeft
                        verticalAlignment: Text.AlignVCenter
                        wrapMode: Text.WordWrap
                    }
                }
            }
        }

        Item {
            width: parent.width
            height: 15
        }

        StandardButton {
            id: okBtn
            objectName: "okBtn"
            width: parent.width
            text: root.msgType === UpdateMessage.Type.Update ? VxLanguage.translatedText.Messages.Update
                                                             : VxLanguage.translatedText.PatientLog.Ok
            bkgColor: root.__okBtnColor
            visible: (root.__standardButtons & UpdateMessage.Buttons.Ok) !== 0
            onClicked: root.okButtonClicked()
        }

        Item {
            width: parent.width
            height: 5
        }

        StandardButton {
            id: cancelBtn
            objectName: "cancelBtn"
            width: parent.width
            text: root.msgType === UpdateMessage.Type.Update ? VxLanguage.translatedText.Messages.RemindLater
                                                             : VxLanguage.translatedText.PatientLog.Cancel
            bkgColor: root.__cancelBtnColor
            visible: (root.__standardButtons & UpdateMessage.Buttons.Cancel) !== 0 && !root.isDownloading
            onClicked: root.cancelButtonClicked()
        }

        Item {
            width: parent.width
            height: 20
        }
    }
}
