import QtQuick
import QtQuick.Controls
import "../../global/."

// One cell of a record row: its value clipped to the cell with the whole value in
// a tool tip, or in the screening column a pass or fail icon. Pointer gestures
// become signals for the row; on Android a cell also reports presses, releases
// and long presses.
Rectangle {
    id: root

    required property string componentText
    required property string tooltipText
    required property var textColor
    property bool screeningEnabled: false
    property bool screeningPassed: false

    signal clicked()
    signal longPressed()
    signal pressed()
    signal released()

    readonly property bool __isAndroid: Qt.platform.os === "android"

    height: parent ? parent.height : 0
    color: "transparent"

    Text {
        objectName: "cellText"
        anchors.fill: parent
        text: root.componentText
        color: root.textColor
        font.pixelSize: root.__isAndroid ? Sizes.b2FontSize : Sizes.b1FontSize
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignLeft
        wrapMode: Text.NoWrap
        clip: true
        visible: !root.screeningEnabled
    }

    // The screening icon, made only in icon mode.
    Loader {
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 0.8 * root.height
        height: width
        active: root.screeningEnabled

        sourceComponent: Image {
            objectName: "screeningIcon"
            fillMode: Image.PreserveAspectFit
            sourceSize.width: Sizes.devIconHeight
            sourceSize.height: Sizes.devIconHeight
            source: root.screeningPassed ? "qrc:/assets/images/ScreenPassLightGray.svg"
                                         : "qrc:/assets/images/ScreenFailOrange.svg"
        }
    }

    // Made while the pointer rests on the cell: a long list keeps no tool tips.
    Loader {
        active: cellArea.containsMouse
        sourceComponent: ToolTip {
            objectName: "cellToolTip"
            parent: root
            visible: true
            delay: 400
            timeout: 5000

            contentItem: Text {
                text: root.tooltipText
                font.pixelSize: Sizes.b3FontSize
            }
            background: Rectangle {
                color: Colors.backgroundGray
                border.color: Colors.darkGray
                border.width: 1
                radius: 10
            }
        }
    }

    MouseArea {
        id: cellArea
        objectName: "cellArea"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        // A press held this long is never a click, on any platform.
        onPressAndHold: (mouse) => {
            mouse.accepted = true
            if (root.__isAndroid)
                root.longPressed()
        }
        onClicked: root.clicked()
        onPressed: {
            if (root.__isAndroid)
                root.pressed()
        }
        onReleased: {
            if (root.__isAndroid)
                root.released()
        }
        onCanceled: {
            if (root.__isAndroid)
                root.released()
        }
    }
}
