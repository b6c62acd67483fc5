import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Fusion as Fusion
import QtQuick.Layouts
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../../store/."
import "../../components/UI/."
import "../../components/MyDeviceSection/DetailedResults/."
import "../../components/MyDeviceSection/DetailedResults/displayRules.js" as Rules
import "../../global/ResultLists.js" as ResultLists

// One result of one eye in full: the refraction, keratometry and pupil panes under the
// screen's unit rules, the 3-D wavefront map, the Zernike chart and the simulated
// retinal images. The device section and the patient log open it with the result as
// row 0 of `result`. It asks the facade for the analysis of the result and takes only
// the answers to its latest request.
Page {
    id: root

    required property ListModel result
    required property string eye
    required property int test
    required property string date
    required property int nTest
    required property int patientId
    required property string studyId
    required property bool deviceModel
    required property ListModel currentGlasses
    required property ListModel subjectiveRefraction
    required property bool zernikesFromShadow
    required property string language
    required property ListModel languageOptions
    required property bool isDevicePage

    signal returnBtnClicked()
    signal languageSelectedChanged(string newLanguageID)
    signal signOutBtnClicked()

    // Shown values, set by the display rules.
    property real __s: 0
    property real __c: 0
    property real __se: 0
    property real __a: 0
    property real __k1Mm: 0
    property real __k2Mm: 0
    property real __kAvgMm: 0
    property real __k1Diopter: 0
    property real __k2Diopter: 0
    property real __kAvgDiopter: 0
    property real __kCylDiopter: 0
    property real __k1Axis: 0
    property real __k2Axis: 0
    property real __kCylAxis: 0

    // Unit display options.
    property int __diopterPrecision: 0
    property int __axisPrecision: 0
    property int __cylinderNotation: 0
    property int __eyeNotation: 0
    property int __keratometryUnit: 0
    property int __keratometryIndex: 0
    property int __matchCurrentDevice: 0
    property int __vaNotation: 0
    property int __deviceConnected: 0

    // What the analysis is asked with, and what it answered.
    property var __zernikeCoefficients: [0, 0, 0]
    property var __autorrefraction: []
    property var __currentGlassesFiltered: []
    property var __subjectiveRefractionFiltered: []
    property bool __currentGlassesAvailable: false
    property bool __subjectiveGlassesAvailable: false
    property int __requestId: -1
    // The latest request whose pictures the analysis has written.
    property int __savedId: -1
    // The analysis was asked for and has not ended; a failed one ends with no surfaces.
    readonly property bool __analysisPending: __requestId >= 0 && __savedId !== __requestId
    property int __arcminValue: 0
    property double __axisVM: 0
    property double __axisVM_LOA: 0
    property double __axisVM_HOA: 0
    property WavefrontSurfaceModel __LOAHOAResults: WavefrontSurfaceModel {}
    property WavefrontSurfaceModel __LOAResults: WavefrontSurfaceModel {}
    property WavefrontSurfaceModel __HOAResults: WavefrontSurfaceModel {}

    property int __measureMode: 0
    property int __kErrorType: 0
    property int __aberrationsMode: ENUMS.LOAHOA
    readonly property int __rowSpacing: 20
    readonly property int __columnSpacing: 20
    readonly property bool __large: ViewportStore.screenType === Sizes.ScreenSize.Large
    readonly property var __row: result.count > 0 ? result.get(0) : null
    // Everything the page shows is there: no analysis was asked for, or its answer is
    // shown with its pictures, and the 3-D view and the second row's cards are made.
    // Until then the page shows that it is busy.
    readonly property bool ready: !__analysisPending && (__measureMode === 2 || wavefrontMapSection.viewReady)
                                  && __cardsMade === __laterCards
    // The cards of the second row (retinal images, Zernike chart) made so far. Made with
    // the page, in the event of the click, they held the window up for longer than a
    // frame at every opening: each is made in an event of its own after it.
    property int __cardsMade: 0
    readonly property int __laterCards: 2
    // The pupil diameter the aberrometry was measured over; 0 when the row holds none.
    readonly property real __examDiameter: Rules.pupilDiameter(__row ? __row.spotSize : 0)

    // A role of row 0 as a number; a missing role is 0.
    function __rowNumber(role) {
        const value = __row ? __row[role] : undefined
        return value === undefined || value === null ? 0 : Number(value)
    }

    function __options() {
        return {
            "diopterPrecision": __diopterPrecision, "axisPrecision": __axisPrecision,
            "cylinderNotation": __cylinderNotation, "keratometryIndex": __keratometryIndex
        }
    }

    // The shown refraction and keratometry from row 0 under the current options; a part
    // the row lacks keeps its values.
    function setDisplayConfiguration() {
        const options = __options()
        const rx = Rules.shownRefraction(__row, options)
        if (rx) {
            __s = rx.s
            __c = rx.c
            __a = rx.a
            __se = rx.se
        }
        if (!deviceModel)
            return
        const k = Rules.shownKeratometry(__row, options)
        if (!k)
            return
        __k1Mm = k.k1Mm
        __k2Mm = k.k2Mm
        __kAvgMm = k.kAvgMm
        __k1Diopter = k.k1Diopter
        __k2Diopter = k.k2Diopter
        __kAvgDiopter = k.kAvgDiopter
        __kCylDiopter = k.kCylDiopter
        __k1Axis = k.k1Axis
        __k2Axis = k.k2Axis
        __kCylAxis = k.kCylAxis
    }

    // The device's own options, for a result of the connected device.
    function loadShadow() {
        const options = Rules.shadowOptions(MainController.getDeviceShadow(), {
            "settings": SHADOW_KEYS.settings, "diopterPrecision": SHADOW_KEYS.diopter_precision,
            "axisPrecision": SHADOW_KEYS.axis_precision, "cylinderNotation": SHADOW_KEYS.cyl_notation,
            "eyeNotation": SHADOW_KEYS.eye_notation, "keratometryUnit": SHADOW_KEYS.keratometryUnit,
            "keratometryIndex": SHADOW_KEYS.keratometricIdx
        })
        if (options) {
            __diopterPrecision = options.diopterPrecision
            __axisPrecision = options.axisPrecision
            __cylinderNotation = options.cylinderNotation
            __eyeNotation = options.eyeNotation
            __keratometryUnit = options.keratometryUnit
            __keratometryIndex = options.keratometryIndex
        }
        setDisplayConfiguration()
    }

    // Asks for the analysis of the result; a result without a pupil diameter has no
    // aberrometry to analyse, and its charts stay empty.
    function __requestAnalysis() {
        if (__examDiameter <= 0)
            return
        __requestId = MainController.getDetailedResults(__zernikeCoefficients, __autorrefraction,
                                                        __subjectiveRefractionFiltered, __currentGlassesFiltered,
                                                        __examDiameter, __cylinderNotation)
    }

    // The view takes the lists back once they are full: filled while it shows them, it
    // would resolve its points over and over.
    function __fillSurfaces(surfaces) {
        wavefrontMapSection.detachResults()
        const models = [__LOAHOAResults, __LOAResults, __HOAResults]
        for (let index = 0; index < models.length; ++index)
            models[index].setSurface(surfaces[index])
        wavefrontMapSection.forceModelUpdate(0)
    }

    function __configurationChanged(diopterPrecision, axisPrecision, cylinderNotation, eyeNotation, keratometryUnit,
                                    keratometryIndex, matchCurrentDevice, vaNotation) {
        __diopterPrecision = diopterPrecision
        __axisPrecision = axisPrecision
        __cylinderNotation = cylinderNotation
        __eyeNotation = eyeNotation
        __keratometryUnit = keratometryUnit
        __keratometryIndex = keratometryIndex
        __matchCurrentDevice = matchCurrentDevice
        __vaNotation = vaNotation
        if (Array.prototype.some.call(arguments, value => value === -1))
            return
        MainController.setUnitDisplayConfiguration(diopterPrecision, axisPrecision, cylinderNotation, eyeNotation,
                                                   keratometryUnit, keratometryIndex, matchCurrentDevice, vaNotation)
        if (__matchCurrentDevice === 1)
            MainController.getBluetoothStatus()
        setDisplayConfiguration()
        __requestAnalysis()
    }

    // The stored unit options, when they differ from the screen's.
    function __takeStoredUnits(results) {
        if (ResultLists.sameUnitOptions(results, [__diopterPrecision, __axisPrecision, __cylinderNotation,
                                                  __eyeNotation, __keratometryUnit, __keratometryIndex,
                                                  __matchCurrentDevice, __vaNotation]))
            return
        __diopterPrecision = results.DiopterPrecision
        __axisPrecision = results.AxisPrecision
        __cylinderNotation = results.CylinderNotation
        __eyeNotation = results.EyeNotation
        __keratometryUnit = results.KeratometryUnit
        __keratometryIndex = results.KeratometryIndex
        __matchCurrentDevice = results.MatchCurrentDevice
        __vaNotation = results.VaNotation
        if (__matchCurrentDevice === 1)
            MainController.getBluetoothStatus()
        setDisplayConfiguration()
    }

    Component.onCompleted: {
        if (zernikesFromShadow)
            loadShadow()
        else
            MainController.getUnitDisplayOptions()
        __zernikeCoefficients = Rules.zernikeList(result)
        __autorrefraction = __row ? [__row.s, __row.c, __row.a] : []
        __currentGlassesFiltered = Rules.prescriptionColumn(currentGlasses, eye, 2)
        __currentGlassesAvailable = Rules.prescriptionAvailable(__currentGlassesFiltered)
        __subjectiveRefractionFiltered = Rules.prescriptionColumn(subjectiveRefraction, eye, 1)
        __subjectiveGlassesAvailable = Rules.prescriptionAvailable(__subjectiveRefractionFiltered)
        __measureMode = __rowNumber("measureMode")
        __kErrorType = __rowNumber("kErrorType")
        if (__measureMode !== 2)
            __requestAnalysis()
        Qt.callLater(__makeNextCard)
    }

    function __makeNextCard() {
        ++__cardsMade
        if (__cardsMade < __laterCards)
            Qt.callLater(__makeNextCard)
    }

    // The page's pictures, charts and analysis leave memory the allocator would keep.
    Component.onDestruction: FreedMemory.releaseSoon()

    Connections {
        target: MainController

        function onSendSurfaces2QML(surface, LOA_surface, HOA_surface, arcmin, axisWM, axisWM_LOA, axisWM_HOA,
                                    zernikeList, requestId) {
            if (requestId !== root.__requestId)
                return
            root.__fillSurfaces([surface, LOA_surface, HOA_surface])
            root.__arcminValue = Math.round(arcmin)
            root.__axisVM = axisWM
            root.__axisVM_LOA = axisWM_LOA
            root.__axisVM_HOA = axisWM_HOA
            root.__zernikeCoefficients = zernikeList
        }

        function onDetailedResultsImagesSaved(requestId) {
            if (requestId === root.__requestId)
                root.__savedId = requestId
        }

        // A result of the connected device shows the device's units, whichever screen
        // asked for the stored ones or stored new ones.
        function onGetUnitDisplayConfigurationResults(results) {
            if (!root.zernikesFromShadow)
                root.__takeStoredUnits(results)
        }
        // Options stored by any screen, this one's own included.
        function onSetUnitDisplayConfigurationResults() {
            if (root.zernikesFromShadow)
                return
            const cylinderNotation = root.__cylinderNotation
            root.__takeStoredUnits(MainController.unitDisplayOptions)
            // The analysis is made in the cylinder notation shown.
            if (root.__cylinderNotation !== cylinderNotation && root.__measureMode !== 2)
                root.__requestAnalysis()
        }

        function onBluetoothStatusRetrieved(_btStatus) {
            root.__deviceConnected = _btStatus === ENUMS.CONNECTED ? 1 : 0
        }

        function onDeviceShadowUpdated() {
            if (root.__matchCurrentDevice === 1)
                MainController.getBluetoothStatus()
            if (root.zernikesFromShadow)
                root.loadShadow()
        }
    }

    header: TopNavBarDetailedResults {
        id: topNavBar
        objectName: "topNavBar"
        studyID: root.studyId
        patientID: root.patientId
        patientEye: root.eye
        patientTest: Rules.testLabel(root.test, root.nTest, root.isDevicePage)
        patientDate: Rules.formatPatientDate(root.date)
        zernikesFromShadow: root.zernikesFromShadow
        diopterPrecision: root.__diopterPrecision
        axisPrecision: root.__axisPrecision
        cylinderNotation: root.__cylinderNotation
        eyeNotation: root.__eyeNotation
        keratometryUnit: root.__keratometryUnit
        keratometryIndex: root.__keratometryIndex
        matchCurrentDevice: root.__matchCurrentDevice
        deviceModel: root.deviceModel ? 1 : 0
        vaNotation: root.__vaNotation
        deviceConnected: root.__deviceConnected === 1
        language: root.language
        languageOptions: root.languageOptions

        onReturnBtnClicked: root.returnBtnClicked()
        onLanguageSelectedChanged: newLanguageID => root.languageSelectedChanged(newLanguageID)
        onSignOutBtnClicked: root.signOutBtnClicked()
        onDisplayConfigurationChanged: (diopterPrecision, axisPrecision, cylinderNotation, eyeNotation,
                                        keratometryUnit, keratometryIndex, matchCurrentDevice, vaNotation) =>
            root.__configurationChanged(diopterPrecision, axisPrecision, cylinderNotation, eyeNotation,
                                        keratometryUnit, keratometryIndex, matchCurrentDevice, vaNotation)
    }

    background: Rectangle {
        color: Colors.backgroundGray
    }

    Flickable {
        id: scroll
        objectName: "scroll"
        anchors.fill: parent
        contentWidth: width
        contentHeight: root.__measureMode === 2 ? 400 : root.__large ? 890 : 2235
        flickableDirection: Flickable.VerticalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ScrollBar.vertical: ScrollBarDefault {
            visible: scroll.height < scroll.contentHeight
        }

        ColumnLayout {
            id: container
            x: Sizes.lateralPadding
            y: 10
            width: scroll.width - 2 * Sizes.lateralPadding
            height: scroll.contentHeight - 20
            spacing: 20

            GridLayout {
                id: gridLayout2
                objectName: "gridLayout2"
                Layout.fillWidth: true
                Layout.alignment: root.__large ? Qt.AlignLeft | Qt.AlignTop : Qt.AlignHCenter | Qt.AlignTop
                columns: root.__measureMode !== 2 && root.__large ? 2 : 1
                rows: root.__measureMode !== 2 && !root.__large ? 2 : 1
                flow: root.__large ? GridLayout.LeftToRight : GridLayout.TopToBottom
                columnSpacing: root.__columnSpacing
                rowSpacing: root.__rowSpacing

                GridLayout {
                    id: gridLayout
                    objectName: "gridLayout"
                    Layout.alignment: root.__large ? Qt.AlignHCenter | Qt.AlignTop : Qt.AlignLeft | Qt.AlignTop
                    Layout.fillWidth: !root.__large || root.__measureMode === 2
                    columns: root.__large && root.__measureMode !== 1 ? 2 : 1
                    rows: root.__measureMode === 0 ? (root.__large ? 4 : 5) : (root.__large ? 1 : 2)
                    flow: root.deviceModel ? GridLayout.TopToBottom : GridLayout.LeftToRight
                    columnSpacing: root.__columnSpacing
                    rowSpacing: root.__rowSpacing

                    RefractionPane {
                        id: refractionPane
                        objectName: "refractionPaneCard"
                        visible: root.__measureMode !== 2
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        Layout.minimumHeight: Sizes.detailedPatientInfoCardMinimumHeight
                        Layout.minimumWidth: Sizes.detailedPatientInfoCardMinimumWidth
                        Layout.preferredHeight: Sizes.detailedPatientInfoCardpreferredHeight
                        Layout.preferredWidth: Sizes.detailedPatientInfoCardpreferredWidth
                        Layout.maximumWidth: Sizes.detailedPatientInfoCardMaximumWidthMobile
                        s: root.__s
                        c: root.__c
                        a: root.__a
                        se: root.__se
                    }

                    KeratometryPane {
                        id: keratometryPane
                        objectName: "keratometryPaneCard"
                        visible: root.__measureMode !== 1 && root.__kErrorType === 0
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        Layout.minimumHeight: Sizes.detailedPatientInfoKeratometryCardMinimumHeight
                        Layout.minimumWidth: Sizes.detailedPatientInfoCardMinimumWidth
                        Layout.preferredHeight: Sizes.detailedPatientInfoKeratometryCardpreferredHeight
                        Layout.preferredWidth: Sizes.detailedPatientInfoCardpreferredWidth
                        Layout.maximumWidth: Sizes.detailedPatientInfoCardMaximumWidthMobile
                        k1Mm: root.__k1Mm
                        k2Mm: root.__k2Mm
                        k1Diopter: root.__k1Diopter
                        k2Diopter: root.__k2Diopter
                        k1Axis: root.__k1Axis
                        k2Axis: root.__k2Axis
                        kAvgMm: root.__kAvgMm
                        kAvgDiopter: root.__kAvgDiopter
                        kCylDiopter: root.__kCylDiopter
                        kCylAxis: root.__kCylAxis
                    }

                    PupilSizePane {
                        id: pupilSizePane
                        objectName: "pupilSizePaneCard"
                        visible: root.__measureMode !== 1 && root.__kErrorType === 0
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        Layout.minimumHeight: Sizes.detailedPatientInfoCardMinimumHeight
                        Layout.minimumWidth: Sizes.detailedPatientInfoCardMinimumWidth
                        Layout.preferredHeight: Sizes.detailedPatientInfoPupilSizeCardpreferredHeight
                        Layout.preferredWidth: Sizes.detailedPatientInfoCardpreferredWidth
                        Layout.maximumWidth: Sizes.detailedPatientInfoCardMaximumWidthMobile
                        kPupilSize: root.__rowNumber("kPupilSize")
                        kPupilSizeStd: root.__rowNumber("kPupilSizeSTD")
                        kPupilSizeMax: root.__rowNumber("kPupilSizeMax")
                        kPupilSizeMin: root.__rowNumber("kPupilSizeMin")
                    }
                }

                WaveFrontsMaps {
                    id: wavefrontMapSection
                    objectName: "wavefrontMapSection"
                    visible: root.__measureMode !== 2
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: gridLayout2.rows === 1 ? 0 : 10
                    Layout.minimumHeight: Sizes.detailedWavefrontMapCardMinimumHeight
                    Layout.minimumWidth: Sizes.detailedWavefrontMapCardMinimumWidth
                    Layout.preferredHeight: Sizes.detailedWavefrontMapCardpreferredHeight
                    Layout.preferredWidth: Sizes.detailedWavefrontMapCardpreferredWidth
                    Layout.maximumWidth: Sizes.detailedWavefrontMapCarddMaximumWidth
                    popUpActive: false
                    aberrationsMode: root.__aberrationsMode
                    lOAhOAResults: root.__LOAHOAResults
                    lOAResults: root.__LOAResults
                    hOAResults: root.__HOAResults
                    axisVM: root.__axisVM
                    axisVM_LOA: root.__axisVM_LOA
                    axisVM_HOA: root.__axisVM_HOA
                    resultsPending: root.__analysisPending
                    // The device keeps the diameter in single precision.
                    examDiameter: DisplayUnits.roundToDecimals(Math.fround(root.__examDiameter), 2)
                    onMode: status => root.__aberrationsMode = status
                    onPopUpClicked: popupWaveFrontsMap.open()
                }
            }

            GridLayout {
                id: gridLayout3
                objectName: "gridLayout3"
                visible: root.__measureMode !== 2
                Layout.fillWidth: true
                Layout.alignment: root.__large ? Qt.AlignLeft | Qt.AlignTop : Qt.AlignHCenter | Qt.AlignTop
                columns: root.__large ? 2 : 1
                rows: root.__large ? 1 : 2
                flow: root.__large ? GridLayout.LeftToRight : GridLayout.TopToBottom
                columnSpacing: root.__columnSpacing
                rowSpacing: root.__rowSpacing

                // The two cards of this row follow the page, each in an event of its own
                // (see __makeNextCard); their slots hold the cards' places meanwhile.
                Loader {
                    id: retinalImageQualitySlot
                    objectName: "retinalImageQualitySlot"
                    Layout.fillWidth: true
                    Layout.fillHeight: !root.__large
                    Layout.alignment: Qt.AlignTop
                    Layout.minimumHeight: root.__large ? Sizes.detailedRetinalImageCardMinimumHeight
                                                       : Sizes.detailedRetinalImageCardMinimumHeightMobile
                    Layout.minimumWidth: Sizes.detailedRetinalImageCardMinimumWidth
                    Layout.preferredHeight: root.__large ? Sizes.detailedRetinalImageCardpreferredHeight
                                                         : Sizes.detailedRetinalImageCardpreferredHeightMobile
                    Layout.preferredWidth: Sizes.detailedRetinalImageCardpreferredWidth
                    Layout.maximumWidth: root.__large ? Sizes.detailedWavefrontMapCarddMaximumWidth
                                                      : Sizes.detailedRetinalImageCardMaximumWidthMobile
                    active: root.__cardsMade >= 1

                    sourceComponent: RetinalImageQuality {
                        id: retinalImageQualitySection
                        objectName: "retinalImageQualitySection"
                        popUpActive: false
                        currentGlassesAvailable: root.__currentGlassesAvailable
                        subjectiveGlassesAvailable: root.__subjectiveGlassesAvailable
                        arcminValue: root.__arcminValue
                        requestId: root.__requestId
                        savedRequestId: root.__savedId
                        onPopUpClicked: popupRetinalImage.open()
                    }
                }

                Loader {
                    id: zernikeCoefficientsSlot
                    objectName: "zernikeCoefficientsSlot"
                    Layout.fillWidth: true
                    Layout.minimumHeight: Sizes.detailedZernikeCoeffcientCardMinimumHeight
                    Layout.minimumWidth: Sizes.detailedZernikeCoeffcientCardMinimumWidth
                    Layout.preferredHeight: Sizes.detailedZernikeCoeffcientCardpreferredHeight
                    Layout.preferredWidth: Sizes.detailedZernikeCoeffcientCardpreferredWidth
                    Layout.maximumWidth: Sizes.detailedZernikeCoeffcientCardMaximumWidth
                    active: root.__cardsMade >= 2

                    sourceComponent: ZernikeCoefficient {
                        id: zernikeCoefficientsSection
                        objectName: "zernikeCoefficientsSection"
                        popUpActive: false
                        aberrationsMode: root.__aberrationsMode
                        zernikeCoefficients: root.__zernikeCoefficients
                        onMode: status => root.__aberrationsMode = status
                        onPopUpClicked: popupZernikeCoefficient.open()
                    }
                }
            }

            Item {
                visible: !root.__large
                Layout.preferredHeight: 35
                Layout.preferredWidth: 1
            }

            Item {
                Layout.fillHeight: true
            }
        }
    }

    // Shown from the click until the analysis is shown with its pictures.
    Rectangle {
        id: busyState
        objectName: "detailedResultsBusy"
        anchors.fill: scroll
        visible: !root.ready
        color: Qt.rgba(1, 1, 1, 0.6)

        Fusion.BusyIndicator {
            objectName: "detailedResultsBusyIndicator"
            anchors.centerIn: parent
            width: 60
            height: 60
            running: busyState.visible
        }
    }

    // Centred on the whole page, its top bar included.
    component CardPopup: Popup {
        parent: root
        modal: true
        anchors.centerIn: parent
        width: root.width - 2 * Sizes.lateralPadding
        height: 0.7 * root.height
        background: Rectangle {
            color: Colors.vxWhite
            radius: 25
        }
    }

    // Its 3-D view is made when the pop-up first opens, not with the page.
    CardPopup {
        id: popupWaveFrontsMap
        objectName: "popupWaveFrontsMap"

        Loader {
            id: wavefrontMapPopUpLoader
            anchors.centerIn: parent
            width: 0.95 * popupWaveFrontsMap.availableWidth
            height: 0.95 * popupWaveFrontsMap.availableHeight
            active: popupWaveFrontsMap.visible || status === Loader.Ready

            sourceComponent: WaveFrontsMaps {
                id: wavefrontMapSectionPopUp
                objectName: "wavefrontMapSectionPopUp"
                popUpActive: true
                aberrationsMode: root.__aberrationsMode
                lOAhOAResults: root.__LOAHOAResults
                lOAResults: root.__LOAResults
                hOAResults: root.__HOAResults
                axisVM: root.__axisVM
                axisVM_LOA: root.__axisVM_LOA
                axisVM_HOA: root.__axisVM_HOA
                resultsPending: root.__analysisPending
                examDiameter: root.__examDiameter
                onMode: status => root.__aberrationsMode = status
            }
        }
    }

    // Like the other pop-ups' cards, made when it first opens.
    CardPopup {
        id: popupRetinalImage
        objectName: "popupRetinalImage"
        height: root.__large ? 0.7 * root.height : root.height

        Loader {
            anchors.centerIn: parent
            width: 0.95 * popupRetinalImage.availableWidth
            height: 0.95 * popupRetinalImage.availableHeight
            active: popupRetinalImage.visible || status === Loader.Ready

            sourceComponent: RetinalImageQuality {
                id: retinalImageQualitySectionPopUp
                objectName: "retinalImageQualitySectionPopUp"
                popUpActive: true
                currentGlassesAvailable: root.__currentGlassesAvailable
                subjectiveGlassesAvailable: root.__subjectiveGlassesAvailable
                arcminValue: root.__arcminValue
                requestId: root.__requestId
                // Made after its request's pictures were saved, it shows them at once.
                savedRequestId: root.__savedId
            }
        }
    }

    // Laid out anew at each opening and, while open, at each change of size.
    CardPopup {
        id: popupZernikeCoefficient
        objectName: "popupZernikeCoefficient"
        closePolicy: Popup.CloseOnPressOutside
        onOpened: {
            zernikePopUpLoader.width = 0.95 * width
            zernikePopUpLoader.height = 0.95 * height
        }
        onWidthChanged: __reopen()
        onHeightChanged: __reopen()

        function __reopen() {
            if (!opened)
                return
            close()
            open()
        }

        Loader {
            id: zernikePopUpLoader
            anchors.centerIn: parent
            active: popupZernikeCoefficient.visible || status === Loader.Ready

            sourceComponent: ZernikeCoefficient {
                id: zernikeCoefficientSectionPopUp
                objectName: "zernikeCoefficientSectionPopUp"
                popUpActive: true
                aberrationsMode: root.__aberrationsMode
                zernikeCoefficients: root.__zernikeCoefficients
                onMode: status => root.__aberrationsMode = status
            }
        }
    }
}
