import QtQuick
import "../../global/."
import "../../store/."

// One record of the Patient Log as a row of cells: a patient (study id, name,
// date) or a result set (serial number, device patient id, date, study id), with
// a screening column while screening is on and, outside the pop-up, a check box at
// the right end. The row only shows and reports: its user owns the selection.
Rectangle {
    id: root

    required property int patientId
    required property string date
    required property string serialNumber
    required property string studyID
    required property var textColor
    required property bool checked
    required property bool anyChecked
    required property string patientName
    required property bool patientsRecordsActive
    required property bool popUp
    required property bool screeningEnabled
    required property bool screeningPassed
    // Each cell's width by the cell's name, as the records page shares out its columns;
    // without it the text columns are alike.
    property var columnWidths: null

    signal clicked()
    signal checkClicked(int modifiers)
    signal longPressed()

    readonly property real __itemHeight: 45
    readonly property real __iconHeight: 0.7 * __itemHeight
    readonly property real __checkHeight: 0.35 * __itemHeight
    readonly property int __nColumns: (patientsRecordsActive || popUp) && !screeningEnabled ? 3 : 4
    readonly property real __columnWidth: (width - (popUp ? 0 : __iconHeight)) / __nColumns
    // The pop-up keeps its width on every screen, so it keeps the long texts too.
    readonly property bool __longTexts: popUp || ViewportStore.screenType === Sizes.ScreenSize.Large
    readonly property int sizeText3: __longTexts ? 26 : 10
    readonly property int sizeText4: __longTexts ? 16 : 7
    readonly property bool __isAndroid: Qt.platform.os === "android"
    readonly property bool __checkShown: (hover.hovered && !__isAndroid) || anyChecked
    readonly property string __paddedId: String(patientId).padStart(4, "0")

    function __cellWidth(name) {
        return columnWidths && columnWidths[name] !== undefined ? columnWidths[name] : __columnWidth
    }

    // The first `limit` characters and "..." when longer than `limit`.
    function shorten(value, limit) {
        const text = value === undefined || value === null ? "" : String(value)
        return text.length > limit ? text.substring(0, limit) + "..." : text
    }

    function startRipple() {
        if (!rippleLoader.item)
            return
        rippleLoader.item.visible = true
        rippleLoader.item.width = 1.2 * root.width
    }

    function stopRipple() {
        if (!rippleLoader.item)
            return
        rippleLoader.item.visible = false
        rippleLoader.item.width = 0
    }

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    color: hover.hovered && !__isAndroid ? Colors.fadeGray : "transparent"

    // Only a touch screen's presses grow the ripple; elsewhere it is never made.
    Loader {
        id: rippleLoader
        anchors.centerIn: parent
        height: root.height
        active: root.__isAndroid

        sourceComponent: Rectangle {
            objectName: "ripple"
            width: 0
            height: root.height
            radius: root.height / 2
            color: Colors.fadeGray
            visible: false

            Behavior on width {
                NumberAnimation {
                    duration: 1000
                    easing.type: Easing.Linear
                }
            }
        }
    }

    Row {
        anchors.fill: parent

        Row {
            id: cells
            height: root.height

            Loader {
                width: active ? root.__cellWidth("serialNumberCell") : 0
                height: root.height
                visible: active
                active: !root.patientsRecordsActive && !root.screeningEnabled

                sourceComponent: RecordComponent {
                    objectName: "serialNumberCell"
                    // A serial number and a day are always shown whole: their columns
                    // are as wide as they need.
                    componentText: root.serialNumber
                    tooltipText: root.serialNumber
                    textColor: root.textColor
                    onClicked: root.clicked()
                    onLongPressed: root.longPressed()
                    onPressed: root.startRipple()
                    onReleased: root.stopRipple()
                }
            }

            Loader {
                width: active ? root.__cellWidth("studyIdCell") : 0
                height: root.height
                visible: active
                active: root.patientsRecordsActive

                sourceComponent: RecordComponent {
                    objectName: "studyIdCell"
                    componentText: root.shorten(root.studyID, root.screeningEnabled ? root.sizeText4 : root.sizeText3)
                    tooltipText: root.studyID
                    textColor: root.textColor
                    onClicked: root.clicked()
                    onLongPressed: root.longPressed()
                    onPressed: root.startRipple()
                    onReleased: root.stopRipple()
                }
            }

            Loader {
                width: active ? root.__cellWidth("patientIdCell") : 0
                height: root.height
                visible: active
                active: !root.patientsRecordsActive

                sourceComponent: RecordComponent {
                    objectName: "patientIdCell"
                    componentText: root.__paddedId
                    tooltipText: root.__paddedId
                    textColor: root.textColor
                    onClicked: root.clicked()
                    onLongPressed: root.longPressed()
                    onPressed: root.startRipple()
                    onReleased: root.stopRipple()
                }
            }

            Loader {
                width: active ? root.__cellWidth("screeningCell") : 0
                height: root.height
                visible: active
                active: root.screeningEnabled

                sourceComponent: RecordComponent {
                    objectName: "screeningCell"
                    componentText: ""
                    tooltipText: root.screeningPassed ? VxLanguage.translatedText.Screening.Pass : VxLanguage.translatedText.Screening.Fail
                    textColor: root.textColor
                    screeningEnabled: true
                    screeningPassed: root.screeningPassed
                    onClicked: root.clicked()
                    onLongPressed: root.longPressed()
                    onPressed: root.startRipple()
                    onReleased: root.stopRipple()
                }
            }

            Loader {
                width: active ? root.__cellWidth("patientNameCell") : 0
                height: root.height
                visible: active
                active: root.patientsRecordsActive

                sourceComponent: RecordComponent {
                    objectName: "patientNameCell"
                    componentText: root.shorten(root.patientName, root.screeningEnabled ? root.sizeText4 : root.sizeText3)
                    tooltipText: root.patientName
                    textColor: root.textColor
                    onClicked: root.clicked()
                    onLongPressed: root.longPressed()
                    onPressed: root.startRipple()
                    onReleased: root.stopRipple()
                }
            }

            Loader {
                width: active ? root.__cellWidth("dateCell") : 0
                height: root.height
                visible: active
                active: true

                sourceComponent: RecordComponent {
                    objectName: "dateCell"
                    componentText: root.date
                    tooltipText: root.date
                    textColor: root.textColor
                    onClicked: root.clicked()
                    onLongPressed: root.longPressed()
                    onPressed: root.startRipple()
                    onReleased: root.stopRipple()
                }
            }

            Loader {
                width: active ? root.__cellWidth("resultStudyIdCell") : 0
                height: root.height
                visible: active
                active: !root.patientsRecordsActive && !root.popUp

                sourceComponent: RecordComponent {
                    objectName: "resultStudyIdCell"
                    componentText: root.shorten(root.studyID, root.sizeText4)
                    tooltipText: root.studyID
                    textColor: root.textColor
                    onClicked: root.clicked()
                    onLongPressed: root.longPressed()
                    onPressed: root.startRipple()
                    onReleased: root.stopRipple()
                }
            }
        }

        Item {
            id: checkColumn
            objectName: "checkColumn"
            width: root.popUp ? 0 : root.__iconHeight
            height: root.popUp ? 0 : root.__iconHeight
            visible: !root.popUp

            Rectangle {
                id: checkBtn
                objectName: "checkBtn"
                anchors.centerIn: parent
                width: root.__checkHeight
                height: root.__checkHeight
                visible: root.__checkShown
                color: root.checked ? Colors.vxOrange : Colors.vxWhite
                border.width: 1
                border.color: root.checked ? "transparent"
                                           : (checkArea.pressed ? Colors.vxOrange : Colors.slateGray)

                Loader {
                    anchors.centerIn: parent
                    active: root.checked

                    sourceComponent: Image {
                        width: root.__checkHeight
                        height: root.__checkHeight
                        fillMode: Image.PreserveAspectFit
                        sourceSize.width: root.__checkHeight
                        sourceSize.height: root.__checkHeight
                        source: "qrc:/assets/images/TickWhite.svg"
                    }
                }
            }

            MouseArea {
                id: checkArea
                objectName: "checkArea"
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: (mouse) => {
                    if (root.__checkShown)
                        root.checkClicked(mouse.modifiers)
                }
            }
        }
    }

    Rectangle {
        objectName: "separator"
        anchors.bottom: parent.bottom
        width: root.width
        height: 1
        color: Colors.darkGray
    }

    HoverHandler {
        id: hover
        cursorShape: Qt.PointingHandCursor
    }
}
