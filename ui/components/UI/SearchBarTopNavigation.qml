import QtQuick
import "../../global/."

// A one-line search field with a hint and a clear button; the owner filters.
Rectangle {
    id: root

    property string text: ""
    property string placeHolderText: ""

    signal searchTextChanged(string searchStr)
    signal searchFinished(string searchStr)

    readonly property int __queryFontSize: Math.trunc(height * 0.5)
    readonly property int __placeholderFontSize: Math.trunc(height * 0.5)
    readonly property int __rectRadius: Math.trunc(height * 0.5)
    readonly property int __clearBtnHeight: Math.trunc(height * 0.3)

    width: 250
    height: 30
    color: "transparent"
    radius: __rectRadius
    border.color: searchBarText.focus ? Colors.darkGray : Colors.lightGray

    TextInput {
        id: searchBarText

        anchors.fill: parent
        anchors.margins: 5
        leftPadding: root.__rectRadius
        rightPadding: root.__rectRadius
        verticalAlignment: TextInput.AlignVCenter
        text: root.text
        color: Colors.darkGray
        font.pixelSize: root.__queryFontSize
        font.underline: false
        clip: true
        inputMethodHints: Qt.ImhNoPredictiveText

        onTextChanged: root.searchTextChanged(text)
        onEditingFinished: {
            focus = false
            root.searchFinished(text)
        }
        onActiveFocusChanged: {
            if (!activeFocus) {
                focus = false
                root.searchFinished(text)
            }
        }

        HoverHandler {
            cursorShape: Qt.IBeamCursor
        }

        Text {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            leftPadding: root.__rectRadius
            rightPadding: root.__rectRadius
            width: parent.width
            text: root.placeHolderText
            color: Colors.lightGray
            font.pixelSize: root.__placeholderFontSize
            clip: true
            visible: searchBarText.text.length === 0 && !searchBarText.activeFocus
        }
    }

    Connections {
        target: Qt.inputMethod
        function onVisibleChanged() {
            if (!Qt.inputMethod.visible)
                searchBarText.focus = false
        }
    }

    Rectangle {
        id: clearBtnContainer

        anchors.right: parent.right
        anchors.top: parent.top
        width: root.height
        height: root.height
        color: "transparent"
        visible: searchBarText.focus

        Image {
            anchors.centerIn: parent
            width: root.__clearBtnHeight
            height: root.__clearBtnHeight
            sourceSize.width: root.__clearBtnHeight
            sourceSize.height: root.__clearBtnHeight
            fillMode: Image.PreserveAspectFit
            source: "qrc:/assets/images/CancelDarkGray.svg"
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: searchBarText.clear()
        }
    }
}
