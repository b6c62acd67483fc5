import QtQuick
import QtQuick.Controls
import "../../global/."

// Two thresholds (diopters) on a scale of seven stops from 0.5 D to 3.5 D, with the
// "Good", "Regular" and "Bad" bands between and around the handles.
Item {
    id: root

    property double handle1Position: parent && parent.handle1Position !== undefined ? parent.handle1Position : 1
    property double handle2Position: parent && parent.handle2Position !== undefined ? parent.handle2Position : 3

    signal handle1Value(double value)
    signal handle2Value(double value)

    readonly property var __VisualExamValidValues: [0.16, 0.88, 1.585, 2.3, 3.03, 3.734, 4.457]
    readonly property var __VisualExamValueMapping: ({
        "0.16": 0.5, "0.88": 1, "1.585": 1.5, "2.3": 2, "3.03": 2.5, "3.734": 3, "4.457": 3.5
    })
    readonly property double minSeparation: 0.70
    readonly property int __SlideBarHeight: 4
    readonly property int __tickWidth: 1
    readonly property int __LabelsFontSize: 8

    readonly property alias slider: rangeSlider

    width: parent ? parent.width : 300
    height: parent ? parent.height : 60

    function snapToValidValue(value) {
        let best = __VisualExamValidValues[0]
        for (const stop of __VisualExamValidValues) {
            if (Math.abs(stop - value) < Math.abs(best - value))
                best = stop
        }
        return best
    }

    // The nearest stop at or below (first handle) or at or above (second handle) the
    // limit the other handle sets, so a pushed-back handle still rests on a stop.
    function __allowedStop(value, first) {
        const other = first ? rangeSlider.second.value : rangeSlider.first.value
        const allowed = __VisualExamValidValues.filter(
            stop => first ? stop <= other - minSeparation + 1e-9 : stop >= other + minSeparation - 1e-9)
        if (allowed.length === 0)
            return first ? rangeSlider.first.value : rangeSlider.second.value
        let best = allowed[0]
        for (const stop of allowed) {
            if (Math.abs(stop - value) < Math.abs(best - value))
                best = stop
        }
        return best
    }

    // A user move of a handle to a track value (from 0 to 5).
    function moveHandle(first, value) {
        const stop = __allowedStop(snapToValidValue(value), first)
        const handle = first ? rangeSlider.first : rangeSlider.second
        handle.value = stop
        const diopters = __VisualExamValueMapping[String(stop)]
        if (diopters === undefined)
            return
        if (first) {
            handle1Position = diopters
            handle1Value(diopters)
        } else {
            handle2Position = diopters
            handle2Value(diopters)
        }
    }

    function placeHandles() {
        for (const stop of __VisualExamValidValues) {
            const diopters = __VisualExamValueMapping[String(stop)]
            if (diopters === handle2Position)
                rangeSlider.second.value = stop
            if (diopters === handle1Position)
                rangeSlider.first.value = Math.min(stop, rangeSlider.second.value)
        }
    }

    onHandle1PositionChanged: placeHandles()
    onHandle2PositionChanged: placeHandles()
    Component.onCompleted: placeHandles()

    component Band: Rectangle {
        id: band
        property string word: ""
        property int labelWidth: 25
        height: root.__SlideBarHeight
        anchors.verticalCenter: parent.verticalCenter
        Text {
            objectName: "bandLabel"
            width: band.labelWidth
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.bottom: parent.top
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: Sizes.b4FontSize
            text: band.width > band.labelWidth ? band.word : "..."
        }
    }

    component Tag: Item {
        id: tag
        property color tagColor: "orange"
        property double value: 0
        x: -5
        y: 30
        width: 20
        height: 20
        Rectangle {
            width: 8
            height: 8
            radius: 1
            rotation: 45
            color: tag.tagColor
            anchors.horizontalCenter: parent.horizontalCenter
            y: -4
        }
        Rectangle {
            anchors.fill: parent
            radius: 3
            color: tag.tagColor
        }
        Rectangle {
            anchors.centerIn: parent
            width: 16
            height: 16
            radius: 2
            color: "white"
            Text {
                objectName: "tagText"
                anchors.centerIn: parent
                text: String(tag.value)
                font.pixelSize: root.__LabelsFontSize
            }
        }
    }

    RangeSlider {
        id: rangeSlider
        objectName: "rangeSlider"
        anchors.fill: parent
        from: 0
        to: 5
        first.value: 0.88
        second.value: 3.734
        leftPadding: 0
        rightPadding: 0

        first.onMoved: root.moveHandle(true, first.value)
        second.onMoved: root.moveHandle(false, second.value)

        background: Item {
            x: rangeSlider.leftPadding
            width: rangeSlider.availableWidth
            height: rangeSlider.height

            Band {
                id: greenBand
                objectName: "greenBand"
                x: -15
                width: rangeSlider.first.value * parent.width / 5 + 15
                color: "green"
                word: "Good"
                labelWidth: 25
            }
            Band {
                id: orangeBand
                objectName: "orangeBand"
                x: greenBand.x + greenBand.width
                width: (rangeSlider.second.value - rangeSlider.first.value) * parent.width / 5
                color: "orange"
                word: "Regular"
                labelWidth: 30
            }
            Band {
                objectName: "redBand"
                x: orangeBand.x + orangeBand.width
                width: parent.width - x
                color: "red"
                word: "Bad"
                labelWidth: 25
            }
            Row {
                y: 12
                height: 8
                spacing: 5
                Repeater {
                    model: Math.floor(rangeSlider.availableWidth / 6) + 1
                    Item {
                        required property int index
                        width: root.__tickWidth
                        height: 8
                        Rectangle {
                            visible: parent.index % 5 === 0
                            anchors.bottom: parent.bottom
                            width: root.__tickWidth + 1
                            height: 8
                            color: Colors.slateGray
                        }
                    }
                }
            }
        }

        first.handle: Rectangle {
            x: rangeSlider.leftPadding + rangeSlider.first.value * rangeSlider.availableWidth / 5 - width / 2
            y: rangeSlider.height / 2 - height / 2
            width: 10
            height: 10
            radius: 5
            color: "orange"
            border.color: "black"
            Tag {
                objectName: "handle1Tag"
                tagColor: "orange"
                value: root.handle1Position
            }
        }
        second.handle: Rectangle {
            x: rangeSlider.leftPadding + rangeSlider.second.value * rangeSlider.availableWidth / 5 - width / 2
            y: rangeSlider.height / 2 - height / 2
            width: 10
            height: 10
            radius: 5
            color: "red"
            border.color: "black"
            Tag {
                objectName: "handle2Tag"
                tagColor: "red"
                value: root.handle2Position
            }
        }
    }
}
