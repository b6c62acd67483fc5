import QtQuick
import QtQuick.Controls
import "../../global/."

// The on/off switch of the screening editor: a 37 x 20 track, orange when on and
// grey when off, with a white knob that slides over 100 ms. It shows `stored`
// until the user toggles it, and again whenever `stored` changes.
// With `reportDelay` set, a toggle is reported through `reported` that many
// milliseconds later, once however often the switch is toggled meanwhile, with the
// state it shows then; `flushReport()` sends a pending report at once.
Switch {
    id: control

    property bool stored: false
    property int reportDelay: 0
    readonly property bool reportPending: reportTimer.running

    signal reported(bool checked)

    readonly property int __switchWidth: 37
    readonly property int __switchHeight: 20
    readonly property int __switchRadius: 20
    readonly property int __switchIndicatorWidth: 16
    readonly property int __switchIndicatorHeight: 16
    readonly property int __switchIndicatorRadius: 8
    readonly property int __knobMargin: 2

    function flushReport() {
        if (!reportTimer.running)
            return
        reportTimer.stop()
        reported(checked)
    }

    checked: stored
    onStoredChanged: checked = stored
    onToggled: {
        if (reportDelay > 0 && !reportTimer.running)
            reportTimer.start()
    }

    padding: 0
    spacing: 0
    text: ""
    implicitWidth: __switchWidth
    implicitHeight: __switchHeight

    indicator: Rectangle {
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        width: control.__switchWidth
        height: control.__switchHeight
        radius: control.__switchRadius
        border.width: 0
        color: control.checked ? Colors.vxOrange : Colors.lightGray

        Rectangle {
            x: control.checked ? parent.width - width - control.__knobMargin : control.__knobMargin
            anchors.verticalCenter: parent.verticalCenter
            width: control.__switchIndicatorWidth
            height: control.__switchIndicatorHeight
            radius: control.__switchIndicatorRadius
            border.width: 0
            color: Colors.vxWhite

            Behavior on x {
                NumberAnimation { duration: 100 }
            }
        }
    }

    contentItem: Item {}

    background: Item {}

    Timer {
        id: reportTimer
        interval: control.reportDelay
        onTriggered: control.reported(control.checked)
    }
}
