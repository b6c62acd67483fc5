import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import "../../../../global/."

// The pop-up in which a date of birth is entered, changed or deleted, as day, month
// and year. Escape or a press outside closes it, and every closing confirms: a complete
// date that exists and is not after today is reported, three cleared parts ask to
// delete the date, and anything else reports nothing. There is no cancel.
Popup {
    id: root

    required property string day
    required property string month
    required property string year

    // The day the date may not pass, and the last year the year box takes.
    property var today: new Date()
    property int maximumYear: today.getFullYear()

    signal dateChanged(string newDay, string newMonth, string newYear)

    property string __title: VxLanguage.translatedText.PatientRecord.DateBirth
    readonly property int __windowWidth: 300
    readonly property int __windowHeight: 300
    readonly property int __titleHeight: 90
    readonly property int __textInputSpacing: 35
    property bool __dayAccepted: false
    property bool __monthAccepted: false
    property bool __yearAccepted: false

    function getDaysInMonth(month: int, year: int): int {
        switch (month) {
        case 4:
        case 6:
        case 9:
        case 11:
            return 30
        case 2:
            return (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0 ? 29 : 28
        default:
            return 31
        }
    }

    function __isAfterToday(day, month, year) {
        const todayYear = today.getFullYear()
        const todayMonth = today.getMonth() + 1
        if (year !== todayYear)
            return year > todayYear
        if (month !== todayMonth)
            return month > todayMonth
        return day > today.getDate()
    }

    function updateDate() {
        const accepted = [__dayAccepted, __monthAccepted, __yearAccepted].filter(flag => flag).length
        if (accepted === 3) {
            const day = parseInt(dayText.dateText, 10)
            const month = parseInt(monthText.dateText, 10)
            const year = parseInt(yearText.dateText, 10)
            if (day <= getDaysInMonth(month, year) && !__isAfterToday(day, month, year))
                dateChanged(dayText.dateText, monthText.dateText, yearText.dateText)
        } else if (accepted === 0) {
            dateChanged("", "", "")
        }
        __showStoredDate()
    }

    // An entry that was not reported is not shown at the next opening.
    function __showStoredDate() {
        dayText.dateText = day
        monthText.dateText = month
        yearText.dateText = year
    }

    width: __windowWidth
    height: __windowHeight
    anchors.centerIn: Overlay.overlay
    modal: true
    focus: true
    closePolicy: Popup.CloseOnPressOutside
    Material.elevation: 24

    background: Rectangle {
        radius: 10
    }

    onVisibleChanged: {
        if (visible && day !== "" && month !== "" && year !== "") {
            __dayAccepted = true
            __monthAccepted = true
            __yearAccepted = true
        }
        // The keyboard goes to the day at once, so that what is typed lands there.
        if (visible)
            dayText.forceFocus = true
    }

    onClosed: updateDate()

    Rectangle {
        id: titleTextContainer
        width: parent.width
        height: root.__titleHeight
        anchors.top: parent.top
        color: "transparent"

        Text {
            id: titleText
            anchors.fill: parent
            text: root.__title
            font.pixelSize: Sizes.h2FontSize
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
    }

    // A part of the date with its acceptance flag, a property of the pop-up named
    // by `acceptanceFlag`, and the part that Tab moves to.
    component DatePart: DateComponent {
        required property Popup owner
        required property string acceptanceFlag
        property DateComponent next: null

        onInputFocusChanged: (focus) => {
            if (focus)
                owner[acceptanceFlag] = false
        }
        onEditingFinished: (newDate) => {
            owner[acceptanceFlag] = true
            dateText = newDate
        }
        onTabPushed: next.forceFocus = true
        onAcceptableInput: (status) => owner[acceptanceFlag] = status
    }

    // Escape closes whether a part is being edited or not: the part has no use for it.
    Shortcut {
        sequence: "Escape"
        enabled: root.opened
        onActivated: root.close()
    }

    Item {
        id: textInputsContainer
        width: parent.width
        anchors.top: titleTextContainer.bottom
        anchors.bottom: parent.bottom

        DatePart {
            id: dayText
            objectName: "dayText"
            anchors.left: parent.left
            anchors.leftMargin: root.__textInputSpacing
            owner: root
            acceptanceFlag: "__dayAccepted"
            next: monthText
            placeHolder: "DD"
            dateHeader: VxLanguage.translatedText.PatientRecord.Day
            dateText: root.day
            dateValidator: IntValidator {
                bottom: 1
                top: 31
            }
            dateMaximumLength: 2
        }

        DatePart {
            id: monthText
            objectName: "monthText"
            anchors.horizontalCenter: parent.horizontalCenter
            owner: root
            acceptanceFlag: "__monthAccepted"
            next: yearText
            placeHolder: "MM"
            dateHeader: VxLanguage.translatedText.PatientRecord.Month
            dateText: root.month
            dateValidator: IntValidator {
                bottom: 1
                top: 12
            }
            dateMaximumLength: 2
        }

        DatePart {
            id: yearText
            objectName: "yearText"
            anchors.right: parent.right
            anchors.rightMargin: root.__textInputSpacing
            owner: root
            acceptanceFlag: "__yearAccepted"
            next: dayText
            placeHolder: "YYYY"
            dateHeader: VxLanguage.translatedText.PatientRecord.Year
            dateText: root.year
            dateValidator: IntValidator {
                bottom: 1900
                top: root.maximumYear
            }
            dateMaximumLength: 4
        }
    }
}
