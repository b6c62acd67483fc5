import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Shapes
import "../../../../global/."
import "../PatientInfoSubcomponents/."

// One result set on the results timeline: the date marker on the bar, the right-eye
// cards above it and the left-eye cards below, each row paging when the group is too
// narrow for its cards. Shared by the connected-device page and the patient page.
Item {
    id: root

    required property string headerSelected
    required property string date
    required property ListModel rightResults
    required property ListModel leftResults
    required property int nRightTests
    required property int nLeftTests
    required property bool keratometry
    required property bool keratometryMm
    required property int eyeNotation
    property bool newShadow: false
    // Months; 0 is a newborn's, and an age nobody gave screens as 60.
    property int patientAge: 60
    property bool screeningEnabled: false
    property bool unlinkable: true

    readonly property bool __folded: true
    readonly property int __cardXOffset: 15
    readonly property int __viewXOffset: 15
    // Slots overlap by 5 px: cards stand 160 px apart, which is the room the timeline
    // gives each card of a group.
    readonly property int __viewSpacing: -5
    readonly property int __viewWidth: Sizes.resultCardWidth + 15
    readonly property int __viewHeight: keratometry ? 360 : 220
    readonly property bool __unlinkOffered: unlinkable && headerSelected === "Patients"
                                            && (nLeftTests !== 0 || nRightTests !== 0)
    readonly property bool __interactiveOD: viewOD.width < __viewWidth * nRightTests + __viewSpacing * (nRightTests - 1)
    readonly property bool __interactiveOS: viewOS.width < __viewWidth * nLeftTests + __viewSpacing * (nLeftTests - 1)

    signal detailedResultBtnPressed(string eye, int test, string date, string patientId, string serialNumber,
                                    string resetIndex)
    signal screeningResultBtnPressed(string eye, int test, string date, string patientId, string serialNumber,
                                     string resetIndex)
    signal unassignResultBtnPressed(string date)

    function __resetViews() {
        viewOD.currentIndex = 0
        viewOS.currentIndex = 0
        viewOD.positionViewAtBeginning()
        viewOS.positionViewAtBeginning()
    }

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    anchors.verticalCenter: parent ? parent.verticalCenter : undefined

    onNewShadowChanged: __resetViews()
    on__InteractiveODChanged: if (!__interactiveOD) { viewOD.currentIndex = 0; viewOD.positionViewAtBeginning() }
    on__InteractiveOSChanged: if (!__interactiveOS) { viewOS.currentIndex = 0; viewOS.positionViewAtBeginning() }

    Item {
        id: unassignResultBtnContainer
        objectName: "unassignResultBtnContainer"
        x: 65
        width: root.height
        height: root.height

        Button {
            id: unassignResultBtn
            objectName: "unassignResultBtn"
            anchors.centerIn: parent
            width: Sizes.devIconHeight * 0.4
            height: width
            padding: 0
            hoverEnabled: true
            background: Item {}
            contentItem: Item {
                Image {
                    anchors.centerIn: parent
                    width: Sizes.devIconHeight * 0.3
                    height: width
                    sourceSize.width: width
                    sourceSize.height: height
                    fillMode: Image.PreserveAspectFit
                    source: "qrc:/assets/images/DateButtonOrange.svg"
                    opacity: unassignResultBtn.pressed ? 0.6 : 1
                }
                Image {
                    objectName: "unassignIcon"
                    anchors.centerIn: parent
                    width: Sizes.devIconHeight * 0.3
                    height: width
                    sourceSize.width: width
                    sourceSize.height: height
                    fillMode: Image.PreserveAspectFit
                    source: "qrc:/assets/images/UnassignOrange.svg"
                    visible: root.__unlinkOffered
                    opacity: unassignResultBtn.pressed ? 0.6 : 1
                }
            }
            onClicked: if (root.__unlinkOffered) root.unassignResultBtnPressed(root.date)

            HoverHandler {
                cursorShape: root.__unlinkOffered ? Qt.PointingHandCursor : Qt.ArrowCursor
            }

            CopyToolTip {
                text: VxLanguage.translatedText.PatientRecord.UnassignRecord
                visible: root.__unlinkOffered && unassignResultBtn.hovered
            }
        }
    }

    Text {
        id: dateText
        objectName: "dateText"
        anchors.left: unassignResultBtnContainer.right
        anchors.leftMargin: 10
        height: root.height
        verticalAlignment: Text.AlignVCenter
        text: root.date.split(" ")[0]
        font.family: Sizes.fontBold.font.family
        font.pixelSize: Sizes.b2FontSize
        color: Colors.vxWhite
    }

    component Pointer: Item {
        property bool down: true
        width: root.height
        height: root.height * 2
        anchors.horizontalCenter: unassignResultBtnContainer.horizontalCenter

        Shape {
            anchors.fill: parent
            ShapePath {
                strokeColor: "transparent"
                fillColor: Colors.vxWhite
                startX: 0
                startY: down ? 0 : root.height * 2
                PathLine { x: root.height; y: down ? 0 : root.height * 2 }
                PathLine { x: root.height / 2; y: down ? root.height * 2 : 0 }
                PathLine { x: 0; y: down ? 0 : root.height * 2 }
            }
        }
    }

    Pointer {
        id: odRect
        anchors.bottom: root.top
        down: true
    }

    Pointer {
        id: osRect
        anchors.top: root.bottom
        down: false
    }

    Component {
        id: emptyCard

        Pane {
            Material.elevation: 2
            width: Sizes.resultCardWidth
            contentHeight: Sizes.resultCardHeight
            background: Rectangle {
                color: Colors.vxWhite
                radius: 20
            }

            Text {
                anchors.fill: parent
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
                text: VxLanguage.translatedText.PatientRecord.NoTest
                font.family: Sizes.fontBold.font.family
                font.pixelSize: Sizes.b2FontSize
                color: Colors.darkGray
            }
        }
    }

    Loader {
        id: emptyCardLoader
        objectName: "emptyCardLoader"
        x: root.__cardXOffset
        anchors.bottom: odRect.top
        active: root.nRightTests === 0
        visible: active
        sourceComponent: emptyCard
    }

    Loader {
        id: emptyCardLoaderOS
        objectName: "emptyCardLoaderOS"
        x: root.__cardXOffset
        anchors.top: osRect.bottom
        active: root.nLeftTests === 0
        visible: active
        sourceComponent: emptyCard
    }

    component CardRow: ListView {
        id: view

        required property string eye
        required property int nTests
        required property bool paging

        width: root.width + root.__viewXOffset
        height: root.__viewHeight
        orientation: ListView.Horizontal
        clip: true
        spacing: root.__viewSpacing
        interactive: paging
        snapMode: paging ? ListView.SnapOneItem : ListView.NoSnap
        highlightRangeMode: paging ? ListView.StrictlyEnforceRange : ListView.NoHighlightRange
        onCountChanged: root.__resetViews()

        delegate: Component {
            Item {
                required property int index
                required property var model

                width: root.__viewWidth
                height: root.__viewHeight

                ResultsCard {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    row: view.model.get(index)
                    headerSelected: root.headerSelected
                    date: model.dateTime
                    test: model.goodResultNumber
                    eye: view.eye
                    nTests: view.nTests
                    eyeNotation: root.eyeNotation
                    s: Number(model.s)
                    c: Number(model.c)
                    se: Number(model.se)
                    a: Number(model.a)
                    kErrorType: model.kErrorType
                    k1Mm: model.k1Mm
                    k2Mm: model.k2Mm
                    k1Diopter: model.k1Diopter
                    k2Diopter: model.k2Diopter
                    k1Axis: model.k1Axis
                    k2Axis: model.k2Axis
                    kAvgMm: model.kAvgMm
                    kAvgDiopter: model.kAvgDiopter
                    kCylDiopter: model.kCylDiopter
                    kCylAxis: model.kCylAxis
                    kPupilSize: model.kPupilSize
                    measureMode: model.measureMode
                    softwareVersion: model.softwareVersion
                    patientId: String(model.patientId)
                    serialNumber: String(model.serialNumber)
                    resetIndex: String(model.resetIndex)
                    screeningAvailable: model.screeningAvailable === true
                    isFoggingResult: model.isFoggingResult === true
                    folded: root.__folded
                    keratometry: root.keratometry
                    keratometryMm: root.keratometryMm
                    screeningEnabled: root.screeningEnabled
                    patientAge: root.patientAge
                    onDetailedResultBtnPressed: (eye, test, date, patientId, serialNumber, resetIndex) =>
                        root.detailedResultBtnPressed(eye, test, date, patientId, serialNumber, resetIndex)
                    onScreeningResultBtnPressed: (eye, test, date, patientId, serialNumber, resetIndex) =>
                        root.screeningResultBtnPressed(eye, test, date, patientId, serialNumber, resetIndex)
                }
            }
        }
    }

    Item {
        id: cardArea
        width: root.width
        height: root.keratometry ? Sizes.testResultsWidgetKeratometryHeight : Sizes.testResultsWidgetHeight
        anchors.verticalCenter: parent.verticalCenter

        CardRow {
            id: viewOD
            objectName: "viewOD"
            anchors.top: parent.top
            model: root.rightResults
            eye: "OD"
            nTests: root.nRightTests
            paging: root.__interactiveOD
        }

        CardRow {
            id: viewOS
            objectName: "viewOS"
            anchors.bottom: parent.bottom
            model: root.leftResults
            eye: "OS"
            nTests: root.nLeftTests
            paging: root.__interactiveOS
        }

        PageIndicator {
            id: pageIndicatorOD
            objectName: "pageIndicatorOD"
            anchors.horizontalCenter: viewOD.horizontalCenter
            anchors.verticalCenter: viewOD.top
            count: viewOD.count
            currentIndex: viewOD.currentIndex
            interactive: false
            visible: root.__interactiveOD
        }

        PageIndicator {
            id: pageIndicatorOS
            objectName: "pageIndicatorOS"
            anchors.horizontalCenter: viewOS.horizontalCenter
            anchors.verticalCenter: viewOS.bottom
            count: viewOS.count
            currentIndex: viewOS.currentIndex
            interactive: false
            visible: root.__interactiveOS
        }

        NavButtons {
            id: navBtnsOD
            objectName: "navBtnsOD"
            anchors.verticalCenter: pageIndicatorOD.verticalCenter
            visible: root.__interactiveOD
            onLeftPressed: viewOD.decrementCurrentIndex()
            onRightPressed: viewOD.incrementCurrentIndex()
        }

        NavButtons {
            id: navBtnsOS
            objectName: "navBtnsOS"
            anchors.verticalCenter: pageIndicatorOS.verticalCenter
            visible: root.__interactiveOS
            onLeftPressed: viewOS.decrementCurrentIndex()
            onRightPressed: viewOS.incrementCurrentIndex()
        }
    }
}
