import QtQuick
import QtQuick.Controls
import "../../../../global/."
import "../../../../store/."
import "../../../UI/."
import "../."

// The identity section of the patient card: study id, name, date of birth with the
// age, and gender. It shows its inputs, edits them in place and reports each
// committed edit by a signal; it stores nothing. While the record has no study id
// only the study id can be edited, and a click on another row asks for one.
Item {
    id: root

    required property string studyID
    required property string patientBirthday
    required property string patientGender
    required property string patientName
    required property int separatorWidth
    required property bool folded
    required property ListModel filteredPatients
    required property string headerSelected

    // The day the age is counted to and no date of birth may pass; taken when the
    // section is created.
    property var today: new Date()

    signal genderUpdated(string newGender)
    signal birthdayUpdated(string newBirthday)
    signal idUpdated(string newId, int index)
    signal nameUpdated(string newName)
    signal emptyStudyId()

    property alias idTextInput: idTextInput

    readonly property int __devIconHeight: Sizes.devIconHeight
    readonly property bool __large: ViewportStore.screenType === Sizes.ScreenSize.Large
    readonly property int __verticalMargin: __large ? 30 : 0
    property bool __enableSignal: true

    readonly property bool __studyIdEmpty: isEmptyValue(studyID)
    readonly property bool __rowsShown: __large || !folded
    readonly property bool __separatorsShown: !__large && !folded
    readonly property bool __birthdayEmpty: patientBirthday === ""
    readonly property var __birthdayParts: __birthdayEmpty ? ["", "", ""] : patientBirthday.split("/")
    readonly property color __birthdayColor: __birthdayEmpty ? Colors.lightGray : Colors.darkGray

    // The empty study id and the empty name: no text, one dash or two.
    function isEmptyValue(value) {
        return value === undefined || value === null || value === "" || value === "-" || value === "--"
    }

    // Whole years from a stored date of birth ("DD/MM/YYYY") to `today`, or -1 when
    // the age is unknown: the date is empty, malformed, impossible or after today.
    function getAge(birthdayStr: string): int {
        const parts = birthdayStr.trim().split("/")
        if (parts.length !== 3 || !parts.every(part => /^\s*[+-]?\d+\s*$/.test(part)))
            return -1
        const day = parseInt(parts[0], 10)
        const month = parseInt(parts[1], 10)
        const year = parseInt(parts[2], 10)
        const birth = new Date(2000, 0, 1)
        birth.setFullYear(year, month - 1, day)
        if (year < 1 || birth.getFullYear() !== year || birth.getMonth() !== month - 1 || birth.getDate() !== day)
            return -1
        const todayMonth = today.getMonth() + 1
        const beforeBirthday = todayMonth < month || (todayMonth === month && today.getDate() < day)
        const age = today.getFullYear() - year - (beforeBirthday ? 1 : 0)
        return age < 0 ? -1 : age
    }

    function __birthdayPart(index) {
        return index < __birthdayParts.length ? __birthdayParts[index] : ""
    }

    // A number of the date above its legend.
    component DatePartDisplay: Rectangle {
        id: part

        property alias value: number.text
        property alias legend: legendText.text
        property color valueColor: Colors.darkGray

        width: Math.max(number.implicitWidth, legendText.implicitWidth)
        height: parent.height
        anchors.top: parent.top

        Text {
            id: number
            height: 0.6 * part.height
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            verticalAlignment: Text.AlignBottom
            font.pixelSize: Sizes.b1FontSize
            color: part.valueColor
        }

        Text {
            id: legendText
            height: 0.4 * part.height
            anchors.top: number.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            verticalAlignment: Text.AlignTop
            font.pixelSize: Sizes.b4FontSize
            color: Colors.darkGray
        }
    }

    // A separator or the age, on the line of the numbers.
    component DateTextDisplay: Rectangle {
        id: piece

        property alias text: pieceText.text
        property color textColor: Colors.darkGray

        width: pieceText.implicitWidth
        height: parent.height
        anchors.top: parent.top

        Text {
            id: pieceText
            height: 0.6 * piece.height
            anchors.top: parent.top
            anchors.horizontalCenter: parent.horizontalCenter
            verticalAlignment: Text.AlignBottom
            font.pixelSize: Sizes.b1FontSize
            color: piece.textColor
        }
    }

    implicitHeight: {
        if (!__large)
            return folded ? idIconContainer.height : 3 * __devIconHeight + itemsContainer.height + 3 * spacerHor1.height
        return 4 * __devIconHeight + 3 * __verticalMargin
    }

    HorizontalSeparator {
        id: spacerHor0
        width: root.separatorWidth
        anchors.top: itemsContainer.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.__separatorsShown
    }

    // Name row

    Rectangle {
        id: nameIconContainer
        width: root.__devIconHeight
        height: root.__devIconHeight
        anchors.left: parent.left
        anchors.top: root.__large ? idIconContainer.bottom : spacerHor0.bottom
        anchors.topMargin: root.__verticalMargin
        color: "transparent"
        visible: root.__rowsShown

        RowIcon {
            objectName: "nameIcon"
            source: root.isEmptyValue(root.patientName) ? "qrc:/assets/images/NameLightGray.svg"
                                                        : "qrc:/assets/images/NameDarkGray.svg"
            onClicked: nameTextContainer.enableNameTextInput(true)
        }

        EditGuard {
            objectName: "nameIconGuard"
            visible: root.__studyIdEmpty
            onClicked: root.emptyStudyId()
        }
    }

    Rectangle {
        id: nameTextContainer
        objectName: "nameTextContainer"
        width: root.width - nameIconContainer.width
        height: root.__devIconHeight
        anchors.left: nameIconContainer.right
        anchors.top: root.__large ? itemsContainer.bottom : spacerHor0.bottom
        anchors.topMargin: root.__verticalMargin
        color: "transparent"
        visible: root.__rowsShown

        function enableNameTextInput(enableState: bool) {
            nameTextInput.setEditing(enableState)
        }

        HoverHandler {
            id: hover
            cursorShape: Qt.PointingHandCursor
        }

        InlineTextInput {
            id: nameTextInput
            objectName: "nameTextInput"
            anchors.top: parent.top
            anchors.left: parent.left
            width: parent.width
            height: parent.height
            fullText: root.isEmptyValue(root.patientName) ? "" : root.patientName
            sizeText: root.__large ? 16 : 22
            font.pixelSize: 20
            color: Colors.darkGray
            verticalAlignment: TextInput.AlignVCenter
            onCommitFinished: root.nameUpdated(root.isEmptyValue(fullText) ? "-" : fullText)
        }

        CopyToolTip {
            objectName: "nameToolTip"
            text: root.patientName
            visible: hover.hovered && !root.isEmptyValue(root.patientName)
        }

        MouseArea {
            objectName: "nameClickArea"
            anchors.fill: parent
            cursorShape: Qt.IBeamCursor
            enabled: !root.folded || root.__large
            onClicked: nameTextContainer.enableNameTextInput(true)
        }

        EditGuard {
            objectName: "nameTextGuard"
            visible: root.__studyIdEmpty
            onClicked: root.emptyStudyId()
        }
    }

    HorizontalSeparator {
        id: spacerHor1
        width: root.separatorWidth
        anchors.top: nameTextContainer.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.__separatorsShown
    }

    // Date-of-birth row

    Rectangle {
        id: bdayIconContainer
        width: root.__devIconHeight
        height: root.__devIconHeight
        anchors.left: parent.left
        anchors.top: root.__large ? nameIconContainer.bottom : spacerHor1.bottom
        anchors.topMargin: root.__verticalMargin
        color: "transparent"
        visible: root.__rowsShown

        RowIcon {
            objectName: "birthdayIcon"
            source: root.__birthdayEmpty ? "qrc:/assets/images/BirthdayLightGray.svg"
                                         : "qrc:/assets/images/BirthdayDarkGray.svg"
            onClicked: bdayFloatingMenu.open()
        }

        EditGuard {
            objectName: "birthdayIconGuard"
            visible: root.__studyIdEmpty
            onClicked: root.emptyStudyId()
        }
    }

    Rectangle {
        id: bdayTextContainer
        objectName: "bdayTextContainer"
        width: ageTextContainer.x + ageTextContainer.width
        height: root.__devIconHeight
        anchors.left: bdayIconContainer.right
        anchors.top: root.__large ? nameTextContainer.bottom : spacerHor1.bottom
        anchors.topMargin: root.__verticalMargin
        color: "transparent"
        visible: root.__rowsShown

        DatePartDisplay {
            id: dayContainer
            objectName: "dayContainer"
            anchors.left: parent.left
            value: root.__birthdayEmpty ? VxLanguage.translatedText.PatientRecord.DayPlaceholder : root.__birthdayPart(0)
            legend: VxLanguage.translatedText.PatientRecord.Day
            valueColor: root.__birthdayColor
        }

        DateTextDisplay {
            id: sepContainer1
            anchors.left: dayContainer.right
            text: " / "
            textColor: root.__birthdayColor
        }

        DatePartDisplay {
            id: monthContainer
            objectName: "monthContainer"
            anchors.left: sepContainer1.right
            value: root.__birthdayEmpty ? VxLanguage.translatedText.PatientRecord.MonthPlaceholder
                                        : root.__birthdayPart(1)
            legend: VxLanguage.translatedText.PatientRecord.Month
            valueColor: root.__birthdayColor
        }

        DateTextDisplay {
            id: sepContainer2
            anchors.left: monthContainer.right
            text: " / "
            textColor: root.__birthdayColor
        }

        DatePartDisplay {
            id: yearContainer
            objectName: "yearContainer"
            anchors.left: sepContainer2.right
            value: root.__birthdayEmpty ? VxLanguage.translatedText.PatientRecord.YearPlaceholder
                                        : root.__birthdayPart(2)
            legend: VxLanguage.translatedText.PatientRecord.Year
            valueColor: root.__birthdayColor
        }

        DateTextDisplay {
            id: sepContainer3
            anchors.left: yearContainer.right
            text: " "
            textColor: root.__birthdayColor
        }

        DateTextDisplay {
            id: ageTextContainer
            objectName: "ageText"
            anchors.left: sepContainer3.right
            text: {
                const age = root.getAge(root.patientBirthday)
                return "(" + (age < 0 ? "--" : age) + ")"
            }
            textColor: root.__birthdayColor
        }

        MouseArea {
            objectName: "dateClickArea"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: bdayFloatingMenu.open()
        }

        EditGuard {
            objectName: "bdayTextGuard"
            visible: root.__studyIdEmpty
            onClicked: root.emptyStudyId()
        }
    }

    HorizontalSeparator {
        id: spacerHor2
        width: root.separatorWidth
        anchors.top: bdayTextContainer.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.__separatorsShown
    }

    // Gender row

    Rectangle {
        id: genderIconContainer
        width: root.__devIconHeight
        height: root.__devIconHeight
        anchors.left: parent.left
        anchors.top: root.__large ? bdayIconContainer.bottom : spacerHor2.bottom
        anchors.topMargin: root.__verticalMargin
        color: "transparent"
        visible: root.__rowsShown

        RowIcon {
            objectName: "genderIcon"
            source: root.patientGender === "" ? "qrc:/assets/images/GenderLightGray.svg"
                                              : "qrc:/assets/images/GenderDarkGray.svg"
            onClicked: genderFloatingMenu.open()
        }

        EditGuard {
            objectName: "genderIconGuard"
            visible: root.__studyIdEmpty
            onClicked: root.emptyStudyId()
        }
    }

    Rectangle {
        id: genderTextContainer
        objectName: "genderTextContainer"
        width: root.width - genderIconContainer.width
        height: root.__devIconHeight
        anchors.left: genderIconContainer.right
        anchors.top: root.__large ? bdayTextContainer.bottom : spacerHor2.bottom
        anchors.topMargin: root.__verticalMargin
        color: "transparent"
        visible: root.__rowsShown

        Text {
            id: genderText
            objectName: "genderText"
            height: parent.height
            anchors.top: parent.top
            anchors.left: parent.left
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: Sizes.b2FontSize
            color: root.patientGender === "" ? Colors.lightGray : Colors.darkGray
            // A stored value that is no text of the table shows no text.
            text: {
                const texts = VxLanguage.translatedText.PatientRecord
                if (root.patientGender === "")
                    return texts.SelectGender
                return texts.hasOwnProperty(root.patientGender) ? texts[root.patientGender] : ""
            }
        }

        MouseArea {
            objectName: "genderClickArea"
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: genderFloatingMenu.open()
        }

        EditGuard {
            objectName: "genderTextGuard"
            visible: root.__studyIdEmpty
            onClicked: root.emptyStudyId()
        }
    }

    GenderFloatingMenu {
        id: genderFloatingMenu
        objectName: "genderFloatingMenu"
        patientGender: root.patientGender
        onOptionClicked: (opt) => root.genderUpdated(opt)
    }

    BirthdayFloatingMenu {
        id: bdayFloatingMenu
        objectName: "bdayFloatingMenu"
        day: root.__birthdayPart(0)
        month: root.__birthdayPart(1)
        year: root.__birthdayPart(2)
        today: root.today
        onDateChanged: (newDay, newMonth, newYear) => {
            if (newDay === "" || newMonth === "" || newYear === "")
                root.birthdayUpdated("")
            else
                root.birthdayUpdated(newDay + "/" + newMonth + "/" + newYear)
        }
    }

    // Study-id row

    Rectangle {
        id: idIconContainer
        width: root.__devIconHeight
        height: root.__devIconHeight
        anchors.left: parent.left
        anchors.top: parent.top
        color: "transparent"
        visible: root.__large

        RowIcon {
            objectName: "idIcon"
            source: root.__studyIdEmpty ? "qrc:/assets/images/IDLightGray.svg" : "qrc:/assets/images/IDDarkGray.svg"
            onClicked: idItem.enableIdTextInput(true)
        }
    }

    Item {
        id: itemsContainer
        width: root.__large ? root.width - idIconContainer.width : root.width
        height: root.__devIconHeight
        anchors.left: root.__large ? idIconContainer.right : parent.left
        anchors.top: parent.top

        Rectangle {
            id: idItem
            objectName: "idItem"
            width: parent.width
            height: root.__devIconHeight
            anchors.top: parent.top
            color: "transparent"

            function enableIdTextInput(enableState: bool) {
                idTextInput.setEditing(enableState)
            }

            Rectangle {
                id: idTextContainer
                width: parent.width
                height: parent.height
                anchors.left: parent.left
                anchors.top: parent.top
                color: "transparent"

                HoverHandler {
                    id: hover2
                    cursorShape: Qt.PointingHandCursor
                }

                Text {
                    id: idHeader
                    objectName: "idHeader"
                    height: parent.height / 2
                    anchors.top: parent.top
                    anchors.left: parent.left
                    visible: !root.__large
                    text: VxLanguage.translatedText.PatientLog.Patient
                    font.pixelSize: Sizes.b1FontSize
                    verticalAlignment: Text.AlignBottom
                }

                InlineTextInput {
                    id: idTextInput
                    objectName: "idTextInput"
                    width: parent.width
                    height: root.__large ? parent.height : parent.height / 2
                    anchors.bottom: parent.bottom
                    anchors.left: parent.left
                    fullText: root.__studyIdEmpty ? "" : root.studyID
                    sizeText: root.__large ? 9 : 14
                    font.pixelSize: 28
                    color: Colors.slateGray
                    verticalAlignment: root.__large ? TextInput.AlignVCenter : TextInput.AlignBottom
                    // Return, Enter and leaving the field report the typed id for the
                    // host to resolve; after a pick the end of editing is silent.
                    onCommitStarted: {
                        if (root.__enableSignal)
                            root.idUpdated(text, -1)
                    }
                    onCommitFinished: root.__enableSignal = true
                    // While the suggestions hang under the field the arrows do nothing:
                    // they neither walk the list nor scroll the page from under it.
                    Keys.onUpPressed: (event) => event.accepted = autoComplete.visible
                    Keys.onDownPressed: (event) => event.accepted = autoComplete.visible
                }

                CopyToolTip {
                    objectName: "idToolTip"
                    text: root.studyID
                    visible: hover2.hovered && !root.__studyIdEmpty
                }

                AutoCompleteWidget {
                    id: autoComplete
                    objectName: "autoComplete"
                    width: parent.width
                    anchors.top: idTextInput.bottom
                    anchors.left: parent.left
                    searchText: idTextInput.text
                    filteredModel: root.filteredPatients
                    visible: root.headerSelected === "Results" && root.filteredPatients !== null
                             && root.filteredPatients.count > 0 && idTextInput.activeFocus
                    // A pick is the commit: the field closes and the list goes with it.
                    onIdUpdated: (id, index) => {
                        root.__enableSignal = false
                        root.idUpdated(id, index)
                        idItem.enableIdTextInput(false)
                    }
                }

                MouseArea {
                    objectName: "idClickArea"
                    anchors.fill: parent
                    cursorShape: Qt.IBeamCursor
                    enabled: !root.folded || root.__large
                    onClicked: idItem.enableIdTextInput(true)
                }
            }
        }
    }
}
