import QtQuick

// The failure count and lock-out of the PIN login. A wrong PIN is first answered
// by the page's error message and counted when the user acknowledges it; once
// `maxTries` are counted, the next wrong PIN locks for a countdown from
// `countdownStart` that steps every `tickInterval` ms and unlocks on the tick
// after the one that showed 0.
QtObject {
    id: root

    property int maxTries: 3
    property int countdownStart: 30
    property int tickInterval: 1000

    property int triesNumber: 0
    property bool isLocked: false
    property int countdownValue: countdownStart

    // The right secret: the count starts again.
    function succeeded() {
        triesNumber = 0
    }

    // A wrong secret. True when it locked (the page shows no message then); false
    // when the page shows its error message and calls acknowledged() at its Ok.
    function failed() {
        if (triesNumber < maxTries)
            return false
        countdownValue = countdownStart
        isLocked = true
        __countdownTimer.start()
        return true
    }

    function acknowledged() {
        triesNumber += 1
    }

    function reset() {
        __countdownTimer.stop()
        triesNumber = 0
        isLocked = false
        countdownValue = countdownStart
    }

    readonly property Timer __countdownTimer: Timer {
        interval: root.tickInterval
        repeat: true

        onTriggered: {
            if (root.countdownValue > 0) {
                root.countdownValue -= 1
                return
            }
            stop()
            root.triesNumber = 0
            root.isLocked = false
            root.countdownValue = root.countdownStart
        }
    }
}
