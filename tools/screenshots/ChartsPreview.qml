import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import BrenvikSolo.Cpp.Extensions 1.0
import "qrc:/global/."
import "qrc:/store/."
import "qrc:/screens/."
import "qrc:/components/MyDeviceSection/DetailedResults/."

// The two aberrometry chart cards as the detailed results screen will host them, laid
// over the section area of the main view: a page of their own with the cards side by
// side on large screens and one above the other elsewhere, each also in its pop-up.
// The surfaces come from the program's own analysis of a typical result
// (-2.50 / -0.75 x 10 over a 5 mm pupil with the usual higher-order terms), asked for
// and answered through the facade as the screen will do it. The screenshot runner
// sets `aberrationsMode` and `scrollY` and opens the pop-ups.
PlaceholderPage {
    id: preview

    property int aberrationsMode: ENUMS.LOAHOA
    property real scrollY: 0
    property bool answered: false
    property int __requestId: -1
    property real __axisVM: 0
    property real __axisVM_LOA: 0
    property real __axisVM_HOA: 0
    property var __zernikeCoefficients: [0, 0, 0]
    readonly property real __examDiameter: 5.0
    readonly property bool __large: ViewportStore.screenType === Sizes.ScreenSize.Large
    readonly property var __zernikes: [0, 0, 0, -0.1637, 2.5936, -0.4496, 0.04, -0.09, 0.06, -0.03, 0.02, 0.02, 0.08,
                                       -0.02, 0.01, 0, 0.01, -0.01, 0.005, 0, 0.01]

    anchors.top: parent ? parent.top : undefined
    anchors.right: parent ? parent.right : undefined
    width: parent ? (__large ? parent.width - Sizes.sideNavBarWidth : parent.width) : 0
    height: parent ? (__large ? parent.height : parent.height - Sizes.itemNavBarHeight) : 0
    z: 1
    heading: VxLanguage.translatedText.DetailedResults.DetailedResults
    subheading: "OD  14/03/2024 09:00"

    Component.onCompleted: __requestId = MainController.getDetailedResults(
        __zernikes, [-2.5, -0.75, 10], [-2.25, -0.75, 10, "-", "-", "-", "-", "-"],
        [-2.0, -0.5, 15, "-", "-", "-", "-", "-"], __examDiameter, 0)

    Connections {
        target: MainController

        function onSendSurfaces2QML(surface, lowerSurface, higherSurface, arcmin, axisWM, axisLower, axisHigher,
                                    zernikeList, requestId) {
            if (requestId !== preview.__requestId)
                return
            allPoints.setSurface(surface)
            wavefrontMapSection.forceModelUpdate(0)
            lowerPoints.setSurface(lowerSurface)
            wavefrontMapSection.forceModelUpdate(1)
            higherPoints.setSurface(higherSurface)
            wavefrontMapSection.forceModelUpdate(2)
            preview.__axisVM = axisWM
            preview.__axisVM_LOA = axisLower
            preview.__axisVM_HOA = axisHigher
            preview.__zernikeCoefficients = zernikeList
            preview.answered = true
        }
    }

    WavefrontSurfaceModel { id: allPoints }
    WavefrontSurfaceModel { id: lowerPoints }
    WavefrontSurfaceModel { id: higherPoints }

    Flickable {
        id: scroll
        anchors.fill: parent
        contentWidth: width
        contentHeight: cards.implicitHeight + 2 * Sizes.lateralPadding
        contentY: Math.max(0, Math.min(preview.scrollY, contentHeight - height))
        clip: true

        GridLayout {
            id: cards
            x: Sizes.lateralPadding
            y: Sizes.lateralPadding
            width: scroll.width - 2 * Sizes.lateralPadding
            columns: preview.__large ? 2 : 1
            columnSpacing: 20
            rowSpacing: 20

            WaveFrontsMaps {
                id: wavefrontMapSection
                objectName: "wavefrontMapSection"
                Layout.fillWidth: true
                Layout.minimumWidth: Sizes.detailedWavefrontMapCardMinimumWidth
                Layout.preferredHeight: Sizes.detailedWavefrontMapCardpreferredHeight
                Layout.alignment: Qt.AlignTop
                popUpActive: false
                aberrationsMode: preview.aberrationsMode
                axisVM: preview.__axisVM
                axisVM_LOA: preview.__axisVM_LOA
                axisVM_HOA: preview.__axisVM_HOA
                lOAhOAResults: allPoints
                lOAResults: lowerPoints
                hOAResults: higherPoints
                examDiameter: preview.__examDiameter
                onMode: status => preview.aberrationsMode = status
                onPopUpClicked: popupWaveFrontsMap.open()
            }

            ZernikeCoefficient {
                id: zernikeCoefficientsSection
                objectName: "zernikeCoefficientsSection"
                Layout.fillWidth: true
                Layout.minimumWidth: Sizes.detailedZernikeCoeffcientCardMinimumWidth
                Layout.preferredHeight: Sizes.detailedZernikeCoeffcientCardpreferredHeight
                Layout.alignment: Qt.AlignTop
                popUpActive: false
                aberrationsMode: preview.aberrationsMode
                zernikeCoefficients: preview.__zernikeCoefficients
                onMode: status => preview.aberrationsMode = status
                onPopUpClicked: popupZernikeCoefficient.open()
            }
        }
    }

    Popup {
        id: popupWaveFrontsMap
        objectName: "popupWaveFrontsMap"
        modal: true
        anchors.centerIn: parent
        width: preview.width - 2 * Sizes.lateralPadding
        height: 0.7 * preview.height
        background: Rectangle {
            color: Colors.vxWhite
            radius: 25
        }

        WaveFrontsMaps {
            anchors.centerIn: parent
            width: 0.95 * popupWaveFrontsMap.width
            height: 0.95 * popupWaveFrontsMap.height
            popUpActive: true
            aberrationsMode: preview.aberrationsMode
            axisVM: preview.__axisVM
            axisVM_LOA: preview.__axisVM_LOA
            axisVM_HOA: preview.__axisVM_HOA
            lOAhOAResults: allPoints
            lOAResults: lowerPoints
            hOAResults: higherPoints
            examDiameter: preview.__examDiameter
            onMode: status => preview.aberrationsMode = status
        }
    }

    Popup {
        id: popupZernikeCoefficient
        objectName: "popupZernikeCoefficient"
        modal: true
        anchors.centerIn: parent
        width: preview.width - 2 * Sizes.lateralPadding
        height: 0.7 * preview.height
        closePolicy: Popup.CloseOnPressOutside
        background: Rectangle {
            color: Colors.vxWhite
            radius: 25
        }

        ZernikeCoefficient {
            anchors.centerIn: parent
            width: 0.95 * popupZernikeCoefficient.width
            height: 0.95 * popupZernikeCoefficient.height
            popUpActive: true
            aberrationsMode: preview.aberrationsMode
            zernikeCoefficients: preview.__zernikeCoefficients
            onMode: status => preview.aberrationsMode = status
        }
    }
}
