import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import BrenvikSolo.Cpp.Extensions
import "../../../../global/."
import "../../../UI/."
import "../PatientInfoSubcomponents/."
import "../../../../global/ResultLists.js" as ResultLists

// One measurement of one eye: the eye, the test number and the time, the refraction
// rows, on a keratometry device the keratometry rows or the keratometry error, the
// screening verdict as a red frame, and the detailed-results, screening and copy
// buttons. Shared by the connected-device page and the patient page.
Pane {
    id: root

    required property string headerSelected
    required property string date
    required property int test
    required property int nTests
    required property string eye
    required property real s
    required property real c
    required property real se
    required property real a
    required property int eyeNotation
    required property string softwareVersion
    required property bool keratometry
    required property bool keratometryMm
    required property bool folded
    required property int measureMode
    required property string patientId
    required property string serialNumber
    required property string resetIndex
    property int kErrorType: 0
    property real k1Mm: 0.00
    property real k2Mm: 0.00
    property real k1Diopter: 0.00
    property real k2Diopter: 0.00
    property real k1Axis: 0
    property real k2Axis: 0
    property real kAvgMm: 0.00
    property real kAvgDiopter: 0.00
    property real kCylDiopter: 0.00
    property real kCylAxis: 0
    property real kPupilSize: 0
    property bool screeningEnabled: false
    property bool screeningAvailable: false
    // Months; 0 is a newborn's, and an age nobody gave screens as 60.
    property int patientAge: 60
    property bool isFoggingResult: false
    // The card's whole result entry, as the screening evaluation reads it.
    property var row: ({})

    property bool hasActiveCategories: false
    property bool hasActiveRiskFactors: false
    property var screeningResult
    property bool __isVersionValid: false
    property int __rowHeight: 20
    property int radius: 20
    readonly property string __keraError1: VxLanguage.translatedText.PatientRecord.KeraError1
    readonly property string __keraError2: VxLanguage.translatedText.PatientRecord.KeraError2
    readonly property string __keraError3: VxLanguage.translatedText.PatientRecord.KeraError3
    readonly property string __keraError4: VxLanguage.translatedText.PatientRecord.KeraError4
    readonly property string __keraError5: VxLanguage.translatedText.PatientRecord.KeraError5

    // Inside the screening gate, and only when some factor was judged, the verdict.
    readonly property bool __screeningShown: screeningEnabled && screeningAvailable && hasActiveCategories
                                             && hasActiveRiskFactors && ResultLists.screeningJudged(screeningResult)
    readonly property bool __screeningFailed: __screeningShown && screeningResult.passed === false
    readonly property bool __noRefraction: measureMode === ENUMS.K_MODE
    readonly property bool __noKeratometry: measureMode === ENUMS.AR_MODE
    readonly property bool __keratometryRows: keratometry && kErrorType === 0

    signal foldedUpdated(bool newFolded)
    signal detailedResultBtnPressed(string eye, int test, string date, string patientId, string serialNumber,
                                    string resetIndex)
    signal screeningResultBtnPressed(string eye, int test, string date, string patientId, string serialNumber,
                                     string resetIndex)

    // The text of the device's keratometry error, in the language shown.
    readonly property string __keratometryErrorText: {
        const texts = { KeraError1: __keraError1, KeraError2: __keraError2, KeraError3: __keraError3,
                        KeraError4: __keraError4, KeraError5: __keraError5 }
        const id = ResultLists.keratometryErrorTextId(kErrorType)
        return id !== "" ? texts[id] : ""
    }

    function compareVersions() {
        __isVersionValid = ResultLists.isVersionAtLeast(softwareVersion, "6.0.0", false)
    }

    function __evaluate() {
        screeningResult = BVScreening.evaluateAll(ResultLists.screeningRow(row), patientAge)
    }

    function __readScreening() {
        hasActiveCategories = BVScreening.hasActiveCategories()
        hasActiveRiskFactors = BVScreening.hasActiveRiskFactors()
        __evaluate()
    }

    function copyText() {
        return ResultLists.copyLines(root, VxLanguage.translatedText, keraErrorMsg.text).join("\n")
    }

    function __copy() {
        copyBuffer.text = copyText()
        copyBuffer.selectAll()
        copyBuffer.cut()
    }

    function __value(number, unit, dash) {
        return dash ? "-" : ResultLists.cardNumber(number, unit)
    }

    function __axis(number, dash) {
        return dash ? "-" : ResultLists.cardAxis(number)
    }

    Material.elevation: 2
    width: Sizes.resultCardWidth
    contentWidth: Sizes.resultCardWidth - leftPadding - rightPadding
    contentHeight: keratometry ? Sizes.resultCardKeratometryHeight : Sizes.resultCardHeight

    background: Rectangle {
        color: Colors.vxWhite
        radius: root.radius
        border.width: 1
        border.color: root.__screeningFailed ? "red" : "transparent"
    }

    Component.onCompleted: {
        __readScreening()
        compareVersions()
    }
    onPatientAgeChanged: __evaluate()

    Connections {
        target: BVScreening
        function onConfigChanged() { root.__readScreening() }
    }

    MouseArea {
        anchors.fill: parent
        onClicked: root.foldedUpdated(!root.folded)
    }

    Item {
        id: testTextContainer
        objectName: "testTextContainer"
        width: parent.width
        height: 40

        Text {
            id: testText
            objectName: "testText"
            // Longer translations of the title shrink rather than run under the icon and the time.
            width: parent.width - timeText.implicitWidth - 4 - (foggingIcon.visible ? foggingIcon.width + 3 : 0)
            height: parent.height
            verticalAlignment: Text.AlignVCenter
            text: ResultLists.cardTitle(root, VxLanguage.translatedText)
            font.family: Sizes.fontBold.font.family
            font.pixelSize: Sizes.b3FontSize
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 8
            color: Colors.darkGray
        }

        Image {
            id: foggingIcon
            objectName: "foggingIcon"
            x: testText.contentWidth + 3
            anchors.verticalCenter: parent.verticalCenter
            width: Sizes.devIconHeight * 0.23
            height: width
            sourceSize.width: width
            sourceSize.height: height
            fillMode: Image.PreserveAspectFit
            source: "qrc:/assets/images/FoggingLens.png"
            visible: root.isFoggingResult
        }

        Text {
            id: timeText
            objectName: "timeText"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            horizontalAlignment: Text.AlignRight
            text: ResultLists.cardTime(root.date)
            font.pixelSize: Sizes.b3FontSize
            color: Colors.darkGray
        }
    }

    Component {
        id: resultComponent

        Item {
            width: parent ? parent.width : 0
            height: root.__rowHeight

            Text {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: parent.parent ? parent.parent.key : ""
                font.pixelSize: Sizes.b1FontSize
                color: Colors.darkGray
            }

            Text {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignRight
                text: parent.parent ? parent.parent.value : ""
                font.pixelSize: Sizes.b1FontSize
                color: Colors.darkGray
            }
        }
    }

    component ValueRow: Loader {
        property string key
        property string value
        width: resultsContainer.width
        height: visible ? root.__rowHeight : 0
        sourceComponent: resultComponent
    }

    Column {
        id: resultsContainer
        objectName: "resultsContainer"
        anchors.top: testTextContainer.bottom
        width: parent.width
        height: root.__rowHeight * (root.keratometry ? 12.2 : 4)

        readonly property var t: VxLanguage.translatedText.PatientRecord

        ValueRow {
            objectName: "sResult"
            key: resultsContainer.t.Sph
            value: root.__value(root.s, "D", root.__noRefraction)
        }
        ValueRow {
            objectName: "cResult"
            key: resultsContainer.t.Cyl
            value: root.__value(root.c, "D", root.__noRefraction)
        }
        ValueRow {
            objectName: "aResult"
            key: resultsContainer.t.Axis
            value: root.__axis(root.a, root.__noRefraction || root.c === 0)
        }
        ValueRow {
            objectName: "seResult"
            key: resultsContainer.t.SE
            value: root.__value(root.se, "D", root.__noRefraction)
        }
        HorizontalSeparator {
            id: horSpacer
            objectName: "horSpacer"
            width: parent.width
            leftPadding: 0
            rightPadding: 0
            visible: root.keratometry
        }
        ValueRow {
            objectName: "k1Result"
            visible: root.__keratometryRows
            key: resultsContainer.t.K1
            // The sign follows the radius in both units.
            value: root.__noKeratometry ? "-" : root.keratometryMm ? ResultLists.cardNumber(root.k1Mm, "mm")
                                          : ResultLists.cardNumber(root.k1Diopter, "D")
        }
        ValueRow {
            objectName: "a1Result"
            visible: root.__keratometryRows
            key: resultsContainer.t.A1
            value: root.__axis(root.k1Axis, root.__noKeratometry)
        }
        ValueRow {
            objectName: "k2Result"
            visible: root.__keratometryRows
            key: resultsContainer.t.K2
            value: root.__noKeratometry ? "-" : root.keratometryMm ? ResultLists.cardNumber(root.k2Mm, "mm")
                                          : ResultLists.cardNumber(root.k2Diopter, "D")
        }
        ValueRow {
            objectName: "a2Result"
            visible: root.__keratometryRows
            key: resultsContainer.t.A2
            value: root.__axis(root.k2Axis, root.__noKeratometry)
        }
        ValueRow {
            objectName: "kAvgDResult"
            visible: root.__keratometryRows
            key: resultsContainer.t.Kmean
            value: root.__noKeratometry ? "-" : root.keratometryMm ? ResultLists.cardNumber(root.kAvgMm, "mm")
                                          : ResultLists.cardNumber(root.kAvgDiopter, "D")
        }
        ValueRow {
            objectName: "kCylDResult"
            visible: root.__keratometryRows
            key: resultsContainer.t.Cyl
            value: root.__value(root.kCylDiopter, "D", root.__noKeratometry)
        }
        ValueRow {
            objectName: "kCylAResult"
            visible: root.__keratometryRows
            key: resultsContainer.t.Axis
            value: root.__axis(root.kCylAxis, root.__noKeratometry || root.kCylDiopter === 0)
        }
    }

    Item {
        id: keraErrorContainer
        objectName: "keraErrorContainer"
        anchors.top: resultsContainer.top
        anchors.topMargin: root.__rowHeight * 4 + horSpacer.height
        anchors.bottom: resultsContainer.bottom
        width: parent.width
        visible: root.keratometry && root.kErrorType !== 0

        Text {
            id: keraErrorMsg
            objectName: "keraErrorMsg"
            anchors.fill: parent
            text: root.__keratometryErrorText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.WordWrap
            font.pixelSize: Sizes.b2FontSize
            color: Colors.vxOrange
        }
    }

    component StripButton: Button {
        id: stripButton

        required property string iconSource
        property string toolTipText

        width: Sizes.devIconHeight * 0.4
        height: width
        padding: 0
        hoverEnabled: true
        background: Item {}
        contentItem: Image {
            source: stripButton.iconSource
            fillMode: Image.PreserveAspectFit
            sourceSize.width: Sizes.devIconHeight * 0.3
            sourceSize.height: Sizes.devIconHeight * 0.3
            opacity: stripButton.pressed ? 0.6 : 1
        }

        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }

        CopyToolTip {
            text: stripButton.toolTipText
            visible: stripButton.hovered
        }
    }

    Item {
        id: buttonStrip
        anchors.top: resultsContainer.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        StripButton {
            id: detailedResultBtn
            objectName: "detailedResultBtn"
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            visible: root.__isVersionValid && root.serialNumber.startsWith("K")
            iconSource: "qrc:/assets/images/detailedresults.svg"
            toolTipText: VxLanguage.translatedText.PatientRecord.SeeDetailedResultsToolTip
            onClicked: root.detailedResultBtnPressed(root.eye, root.test, root.date, root.patientId, root.serialNumber,
                                                     root.resetIndex)
        }

        StripButton {
            id: screeningResultBtn
            objectName: "screeningResultBtn"
            anchors.horizontalCenter: parent.horizontalCenter
            anchors.verticalCenter: parent.verticalCenter
            visible: root.__screeningShown
            iconSource: root.__screeningFailed ? "qrc:/assets/images/ScreenFailOrange.svg"
                                               : "qrc:/assets/images/ScreenPassLightGray.svg"
            toolTipText: VxLanguage.translatedText.Screening.DetailsToolTip
            onClicked: {
                BVScreening.setMeasurements(ResultLists.screeningRow(root.row))
                BVScreening.setPatientAge(root.patientAge)
                root.screeningResultBtnPressed(root.eye, root.test, root.date, root.patientId, root.serialNumber,
                                               root.resetIndex)
            }
        }

        StripButton {
            id: copyBtn
            objectName: "copyBtn"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            iconSource: "qrc:/assets/images/CopyOrange.svg"
            toolTipText: VxLanguage.translatedText.PatientRecord.Copy
            onClicked: root.__copy()
        }

        TextEdit {
            id: copyBuffer
            visible: false
            textFormat: TextEdit.PlainText
        }
    }
}
