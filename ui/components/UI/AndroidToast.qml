import QtQuick
import "../../global/."

// A short notice that fades in, stays and fades out, centred on its parent.
Rectangle {
    id: root

    required property string text
    property bool selfDestroying: false

    readonly property real __fadeTime: 800
    property real __time: 5000
    property int __margin: 10

    function show() {
        if (!anim.running)
            anim.start()
    }

    width: childrenRect.width + 2 * __margin
    height: childrenRect.height + 2 * __margin
    radius: 2 * __margin
    color: "black"
    opacity: 0
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined

    Text {
        id: theText
        x: root.__margin
        y: root.__margin
        text: root.text
        color: Colors.vxWhite
        font.pixelSize: Sizes.b3FontSize
        font.family: Sizes.fontBold.font.family
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    SequentialAnimation on opacity {
        id: anim
        running: false

        NumberAnimation {
            to: 0.9
            duration: Math.round(root.__fadeTime)
        }
        PauseAnimation {
            duration: Math.round(root.__time - 2 * root.__fadeTime)
        }
        NumberAnimation {
            to: 0
            duration: Math.round(root.__fadeTime)
        }

        onRunningChanged: {
            if (!running && root.selfDestroying)
                root.destroy()
        }
    }
}
