import QtQuick
import QtQuick.Controls
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import BrenvikSolo.Testing 1.0
import "../../ui/global"
import "../../ui/store"
import "../../ui/screens/MyDeviceSection"
import "chartfixtures.js" as Fixtures

// The detailed results screen against the fake facade: its opening, unit options,
// analysis answers, panes and retinal image card. The 3-D map stays unloaded here
// (no OpenGL); everything else is the real screen.
TestCase {
    id: testCase
    name: "DetailedResultsScreen"
    when: windowShown
    visible: true
    width: 1280
    height: 900

    ListModel { id: resultModel }
    ListModel { id: glassesModel }
    ListModel { id: subjectiveModel }
    ListModel { id: languages }

    Component {
        id: screenComponent
        DetailedResults {
            width: testCase.width
            height: testCase.height
            result: resultModel
            eye: "OD"
            test: 2
            date: "05/03/2024 10:15"
            nTest: 5
            patientId: 7
            studyId: "-"
            deviceModel: true
            currentGlasses: glassesModel
            subjectiveRefraction: subjectiveModel
            zernikesFromShadow: false
            language: "EN"
            languageOptions: languages
            isDevicePage: false
        }
    }

    // A stored result of the keratometry model: refraction, keratometry, pupil and
    // the coefficients z3 … z20.
    function resultRow(extra) {
        const row = { s: "-1.06", c: "-0.56", a: "12", se: "-1.34", measureMode: 0, kErrorType: 0, spotSize: "4.5",
                      k1Mm: 7.5, k2Mm: 7.4, kAvgMm: 7.45, k1Diopter: 45, k2Diopter: 45.6, kAvgDiopter: 45.3,
                      kCylDiopter: -0.6, k1Axis: 10, k2Axis: 100, kCylAxis: 10, kPupilSize: 4.5,
                      kPupilSizeMax: 5.1, kPupilSizeMin: 0, kPupilSizeSTD: 0.125 }
        for (let j = 3; j <= 20; ++j)
            row["zk" + j] = Fixtures.typicalEye[j]
        return Object.assign(row, extra || {})
    }

    function prescription(model, sphere, cylinder) {
        model.clear()
        const cells = [sphere, cylinder, "10", "-", "-", "-", "-", "-"]
        cells.forEach(cell => model.append({ OD: cell, OS: "-", Bino: "-" }))
    }

    // The screen with all its cards made.
    function open(extra, properties) {
        const screen = openOnly(extra, properties)
        tryVerify(() => findChild(screen, "zernikeCoefficientsSection") !== null)
        return screen
    }

    function openOnly(extra, properties) {
        resultModel.clear()
        resultModel.append(resultRow(extra))
        return createTemporaryObject(screenComponent, testCase, properties || {})
    }

    function requests() {
        return MainController.testCallsNamed("getDetailedResults")
    }

    function storedOptions(values) {
        const names = ["DiopterPrecision", "AxisPrecision", "CylinderNotation", "EyeNotation", "KeratometryUnit",
                       "KeratometryIndex", "MatchCurrentDevice", "VaNotation"]
        const options = {}
        names.forEach((name, i) => options[name] = values[i])
        MainController.testUnitDisplayOptions = options
    }

    function texts(screen, pane, side) {
        const card = findChild(screen, pane)
        return [findChild(card, side + "Value0").text, findChild(card, side + "Value1").text]
    }

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
    }

    function init() {
        MainController.testReset()
        MainController.testDetailedResultsFolderUrl = AnalysisFixture.picturesFolderUrl()
        AnalysisFixture.clearPictures()
        ViewportStore.screenType = Sizes.ScreenSize.Large
        prescription(glassesModel, "-1.00", "-0.50")
        prescription(subjectiveModel, "-", "-")
    }

    function test_openedFromThePatientLog() {
        storedOptions([1, 0, 1, 0, 0, 3, 0, 0])
        const screen = open()
        // Plus cylinder at 1/8 D and 1°: -1.06 / -0.56 x 12 gives -1.625 / +0.50 x 102.
        compare(texts(screen, "refractionPaneCard", "left"), ["-1.63 D", "0.50 D"])
        compare(texts(screen, "refractionPaneCard", "right"), ["-1.38 D ", "102\u00ba"])
        compare(requests().length, 1)
        const args = requests()[0].args
        compare(args[0].length, 21)
        compare(args[0][4], Fixtures.typicalEye[4])
        compare(args[1], ["-1.06", "-0.56", "12"])
        compare(args[2].length, 7)
        compare(args[3].length, 6)
        compare(args[4], 4.5)
        compare(args[5], 1)
        verify(screen.__currentGlassesAvailable)
        verify(!screen.__subjectiveGlassesAvailable)
        compare(screen.contentItem.children.length > 0, true)
        compare(findChild(screen, "scroll").contentHeight, 890)
        // The keratometry pane: index 337.5 from the radii, plus cylinder turned by 90°.
        const keratometry = findChild(screen, "keratometryPaneCard")
        compare(keratometry.k1Diopter.toFixed(2), "45.00")
        compare(keratometry.kCylDiopter.toFixed(3), "0.608")
        compare(keratometry.kCylAxis, 100)
        compare(texts(screen, "pupilSizePaneCard", "left"), ["4.50 mm", "0.13 mm"])
        compare(texts(screen, "pupilSizePaneCard", "right"), ["5.10 mm", " -  mm"])
    }

    function test_keratometryOnly() {
        const screen = open({ measureMode: 2 })
        compare(requests().length, 0)
        verify(!findChild(screen, "refractionPaneCard").visible)
        verify(findChild(screen, "keratometryPaneCard").visible)
        verify(findChild(screen, "pupilSizePaneCard").visible)
        verify(!findChild(screen, "wavefrontMapSection").visible)
        verify(!findChild(screen, "gridLayout3").visible)
        compare(findChild(screen, "scroll").contentHeight, 400)
    }

    function test_layoutByMeasureMode_data() {
        return [
            { tag: "refraction only", extra: { measureMode: 1 }, panes: [true, false, false] },
            { tag: "keratometry error", extra: { measureMode: 0, kErrorType: 3 }, panes: [true, false, false] },
            { tag: "both", extra: {}, panes: [true, true, true] }
        ]
    }

    function test_layoutByMeasureMode(data) {
        const screen = open(data.extra)
        compare(["refractionPaneCard", "keratometryPaneCard", "pupilSizePaneCard"].map(
                    name => findChild(screen, name).visible), data.panes)
        verify(findChild(screen, "wavefrontMapSection").visible)
        verify(findChild(screen, "gridLayout3").visible)
    }

    // 0, an empty or non-numeric spot size: no aberrometry to analyse.
    function test_noPupilNoRequest_data() {
        return [{ tag: "0", spot: "0" }, { tag: "empty", spot: "" }, { tag: "text", spot: "n/a" }]
    }

    function test_noPupilNoRequest(data) {
        const screen = open({ spotSize: data.spot })
        compare(requests().length, 0)
        compare(screen.__requestId, -1)
    }

    function test_configurationChanges() {
        storedOptions([0, 1, 0, 0, 0, 3, 0, 0])
        const screen = open()
        const shown = texts(screen, "refractionPaneCard", "left")
        compare(shown, ["-1.00 D", "-0.50 D"])
        const bar = findChild(screen, "topNavBar")

        bar.displayConfigurationChanged(1, 0, 1, 0, -1, 3, 0, 0)
        compare(MainController.testCallsNamed("setUnitDisplayConfiguration").length, 0)
        compare(texts(screen, "refractionPaneCard", "left"), shown)
        compare(requests().length, 1)

        // Only the visual-acuity notation is new: stored whole and analysed once more.
        bar.displayConfigurationChanged(0, 1, 0, 0, 0, 3, 0, 2)
        const stored = MainController.testCallsNamed("setUnitDisplayConfiguration")
        compare(stored.length, 1)
        compare(stored[0].args, [0, 1, 0, 0, 0, 3, 0, 2])
        compare(requests().length, 2)
        compare(screen.__vaNotation, 2)
    }

    function answer(requestId, zernikes) {
        const result = AnalysisFixture.detailedResults(zernikes, 4.5)
        MainController.sendSurfaces2QML(result.surface, result.LOA_surface, result.HOA_surface, result.arcmin,
                                        result.axisWM, result.axisWM_LOA, result.axisWM_HOA, result.zernikeList,
                                        requestId)
        return result
    }

    function test_onlyItsOwnAnswerIsTaken() {
        const screen = open()
        const own = screen.__requestId
        verify(own > 0)
        answer(own + 1, Fixtures.mixedAstigmatism)
        compare(screen.__LOAHOAResults.count, 0)
        compare(screen.__zernikeCoefficients[5], Fixtures.typicalEye[5])

        const result = answer(own, Fixtures.typicalEye)
        compare(screen.__LOAHOAResults.count, result.surface.length)
        compare(screen.__LOAResults.count, result.LOA_surface.length)
        compare(screen.__HOAResults.count, result.HOA_surface.length)
        compare(screen.__arcminValue, Math.round(result.arcmin))
        compare(screen.__axisVM, result.axisWM)
        compare(findChild(screen, "zernikeCoefficientsSection").zernikeCoefficients.length, 21)
        const first = screen.__LOAHOAResults.get(0)
        compare(typeof first.radius, "number")
    }

    // From the click the page shows that it is busy, until the answer to its latest
    // request is shown with its pictures; a result with nothing to analyse never is.
    function test_busyUntilItsAnalysisIsShown() {
        const screen = open()
        const busy = findChild(screen, "detailedResultsBusy")
        verify(busy.visible && !screen.ready)
        verify(findChild(busy, "detailedResultsBusyIndicator").running)
        const own = screen.__requestId
        answer(own, Fixtures.typicalEye)
        MainController.detailedResultsImagesSaved(own + 1)
        verify(busy.visible)
        MainController.detailedResultsImagesSaved(own)
        verify(!busy.visible && screen.ready)
        // New display options ask again: busy until that answer is shown.
        screen.__configurationChanged(2, 0, 0, 0, 0, 3, 0, 0)
        verify(screen.__requestId > own)
        verify(busy.visible)
        MainController.detailedResultsImagesSaved(screen.__requestId)
        verify(!busy.visible)

        const keratometry = open({ measureMode: 2 })
        verify(keratometry.ready && !findChild(keratometry, "detailedResultsBusy").visible)
    }

    // The second row's cards come after the page, in the places their slots keep for
    // them; until they are there the page shows that it is busy.
    function test_secondRowCardsFollowThePage_data() {
        return [
            { tag: "large", screen: Sizes.ScreenSize.Large, sideBySide: true },
            { tag: "small", screen: Sizes.ScreenSize.Small, sideBySide: false }
        ]
    }

    function test_secondRowCardsFollowThePage(data) {
        ViewportStore.screenType = data.screen
        const screen = openOnly()
        MainController.detailedResultsImagesSaved(screen.__requestId)
        compare(findChild(screen, "retinalImageQualitySection"), null)
        compare(findChild(screen, "zernikeCoefficientsSection"), null)
        verify(!screen.ready && findChild(screen, "detailedResultsBusy").visible)
        const slots = ["retinalImageQualitySlot", "zernikeCoefficientsSlot"].map(name => findChild(screen, name))
        const place = item => [item.x, item.y, item.width, item.height].map(Math.round)
        const places = slots.map(place)

        tryVerify(() => screen.ready)
        verify(!findChild(screen, "detailedResultsBusy").visible)
        const cards = ["retinalImageQualitySection", "zernikeCoefficientsSection"].map(name => findChild(screen, name))
        compare(slots.map(place), places)
        for (let i = 0; i < 2; ++i) {
            compare(cards[i].parent, slots[i])
            compare([cards[i].width, cards[i].height], [slots[i].width, slots[i].height])
            verify(cards[i].width >= 300 && cards[i].height >= 300)
        }
        compare(slots[1].x > slots[0].x, data.sideBySide)
        compare(slots[1].y > slots[0].y, !data.sideBySide)
    }

    // The card comes after the page: pictures saved before it is made still show.
    function test_retinalPicturesSavedBeforeTheCardIsMade() {
        AnalysisFixture.writePicture("LetterConvUncorrected.png", 20, 10)
        const screen = openOnly()
        compare(findChild(screen, "retinalImageQualitySection"), null)
        MainController.detailedResultsImagesSaved(screen.__requestId)
        tryVerify(() => findChild(screen, "retinalImageQualitySection") !== null)
        const picture = findChild(findChild(findChild(screen, "retinalImageQualitySection"), "convBlock"), "picture")
        compare(picture.source.toString(), AnalysisFixture.picturesFolderUrl() + "LetterConvUncorrected.png")
    }

    function test_retinalPicturesOfItsOwnRequest() {
        AnalysisFixture.writePicture("LetterConvUncorrected.png", 20, 10)
        AnalysisFixture.writePicture("LetterConvAutorrefraction.png", 10, 20)
        const screen = open()
        const card = findChild(screen, "retinalImageQualitySection")
        const picture = findChild(findChild(card, "convBlock"), "picture")
        // The folder holds an earlier analysis' pictures: none is shown before the save.
        compare(picture.source.toString(), "")
        MainController.detailedResultsImagesSaved(screen.__requestId + 1)
        compare(picture.source.toString(), "")

        MainController.detailedResultsImagesSaved(screen.__requestId)
        compare(picture.source.toString(), AnalysisFixture.picturesFolderUrl() + "LetterConvUncorrected.png")
        compare(picture.status, Image.Ready)
        compare(picture.implicitWidth > picture.implicitHeight, true)

        // A picture rewritten on disk shows after the next save.
        AnalysisFixture.writePicture("LetterConvUncorrected.png", 10, 20)
        MainController.detailedResultsImagesSaved(screen.__requestId)
        compare(picture.implicitWidth < picture.implicitHeight, true)

        // The subjective refraction holds nothing: its tab is refused.
        const subjective = findChild(card, "foregroundSubCorrMouseArea")
        compare(subjective.cursorShape, Qt.ForbiddenCursor)
        mouseClick(subjective)
        verify(card.__uncorrectedVisible && !card.__subjectiveVisible)

        // A tab chosen inline leaves the pop-up's own selection; the pop-up's card, made
        // when it first opens, after the save, shows the saved pictures too.
        mouseClick(findChild(card, "foregroundAutoCorrMouseArea"))
        verify(card.__autorefractionVisible)
        compare(picture.source.toString(), AnalysisFixture.picturesFolderUrl() + "LetterConvAutorrefraction.png")
        compare(findChild(screen, "retinalImageQualitySectionPopUp"), null)
        const popup = findChild(screen, "popupRetinalImage")
        popup.open()
        tryCompare(popup, "opened", true)
        const popUpCard = findChild(popup.contentItem, "retinalImageQualitySectionPopUp")
        verify(popUpCard.__uncorrectedVisible)
        compare(findChild(findChild(popUpCard, "convBlock"), "picture").source.toString(),
                AnalysisFixture.picturesFolderUrl() + "LetterConvUncorrected.png")
        popup.close()
    }

    function test_deviceResultKeepsTheDeviceUnits() {
        MainController.testDeviceShadow = JSON.stringify({ settings: { diopter_precision: 2, axis_precision: 0,
                                                                       cyl_notation: 1, eye_notation: 0,
                                                                       keratometryUnit: 0, keratometricIdx: 3,
                                                                       va_notation: 2 } })
        const screen = open({}, { zernikesFromShadow: true, isDevicePage: true, test: 4 })
        compare(texts(screen, "refractionPaneCard", "left"), ["-1.62 D", "0.56 D"])
        compare(screen.__vaNotation, 0)
        compare(MainController.testCallsNamed("getUnitDisplayOptions").length, 0)
        compare(findChild(screen, "boldSectionPatientInfo").text, "OD Test 2/5")
        // Another screen's stored options do not reach it.
        storedOptions([0, 1, 0, 0, 0, 3, 0, 0])
        MainController.getUnitDisplayOptions()
        MainController.setUnitDisplayConfiguration(1, 0, 0, 0, 0, 3, 0, 0)
        compare(texts(screen, "refractionPaneCard", "left"), ["-1.62 D", "0.56 D"])
    }

    // Options stored on another screen while the result shows reach it.
    function test_unitsStoredElsewhereReachTheScreen() {
        storedOptions([0, 0, 0, 0, 0, 3, 0, 0])
        const screen = open()
        const before = texts(screen, "refractionPaneCard", "left")
        MainController.setUnitDisplayConfiguration(1, 0, 1, 0, 0, 3, 0, 0)
        verify(texts(screen, "refractionPaneCard", "left")[0] !== before[0])
        compare(texts(screen, "refractionPaneCard", "left"), ["-1.63 D", "0.50 D"])
        // The analysis is asked for again in the new cylinder notation.
        compare(requests().length, 2)
        compare(requests()[1].args[5], 1)
    }

    // A shadow update shows the device's new units at once and asks for no new analysis.
    function test_shadowUpdate() {
        const shadow = settings => JSON.stringify({ settings: Object.assign({ diopter_precision: 0, axis_precision: 0,
                                                                              cyl_notation: 0, eye_notation: 0,
                                                                              keratometryUnit: 0, keratometricIdx: 3 },
                                                                            settings) })
        MainController.testDeviceShadow = shadow({})
        const screen = open({}, { zernikesFromShadow: true, isDevicePage: true })
        compare(texts(screen, "refractionPaneCard", "left"), ["-1.00 D", "-0.50 D"])
        MainController.testDeviceShadow = shadow({ cyl_notation: 1 })
        MainController.deviceShadowUpdated()
        compare(texts(screen, "refractionPaneCard", "left"), ["-1.50 D", "0.50 D"])
        compare(requests().length, 1)
    }

    // A device result of keratometry only at the large size: new units change the
    // panes' texts in place. Texts recreated inside their column layouts, as the
    // screen settles, could be reached by the layout after their removal.
    function test_keratometryOnlyKeepsItsTextsWhenUnitsChange() {
        const shadow = index => JSON.stringify({ settings: { diopter_precision: 0, axis_precision: 0, cyl_notation: 0,
                                                             eye_notation: 0, keratometryUnit: 0,
                                                             keratometricIdx: index } })
        MainController.testDeviceShadow = shadow(3)
        const screen = open({ measureMode: 2, spotSize: "0" }, { zernikesFromShadow: true, isDevicePage: true })
        waitForRendering(screen)
        const texts = name => {
            const column = findChild(findChild(screen, "keratometryPaneCard"), name)
            const found = []
            for (let i = 0; i < column.children.length; ++i) {
                if (column.children[i].text !== undefined)
                    found.push(column.children[i])
            }
            return found
        }
        const before = texts("columnValues")
        compare(before.length, 7)
        const shownBefore = before.map(text => text.text)
        const pupil = findChild(findChild(screen, "pupilSizePaneCard"), "leftValue0")
        MainController.testDeviceShadow = shadow(0)
        MainController.deviceShadowUpdated()
        waitForRendering(screen)
        const after = texts("columnValues")
        compare(after.length, 7)
        for (let i = 0; i < 7; ++i)
            verify(after[i] === before[i], "row " + i + " was made anew")
        verify(after.map(text => text.text).join() !== shownBefore.join())
        verify(findChild(findChild(screen, "pupilSizePaneCard"), "leftValue0") === pupil)
    }

    // With match-current-device the stored options' answer asks for the link's state.
    function test_matchCurrentDeviceAsksForTheLink() {
        storedOptions([0, 1, 0, 0, 0, 3, 1, 0])
        MainController.testEmitBluetoothStatus(ENUMS.CONNECTED, "", "", "")
        const screen = open()
        compare(MainController.testCallsNamed("getBluetoothStatus").length, 1)
        compare(screen.__deviceConnected, 1)
        verify(findChild(screen, "topNavBar").deviceConnected)
    }

    // The Zernike pop-up lays its chart out anew at each size; a tab picked in it is the
    // inline cards' tab too.
    function test_zernikePopUp() {
        const screen = open()
        const popup = findChild(screen, "popupZernikeCoefficient")
        popup.open()
        tryCompare(popup, "opened", true)
        const chart = findChild(popup.contentItem, "zernikeCoefficientSectionPopUp")
        fuzzyCompare(chart.width, 0.95 * popup.width, 0.5)
        screen.width = 1000
        tryCompare(popup, "opened", true)
        fuzzyCompare(chart.width, 0.95 * popup.width, 0.5)
        chart.mode(ENUMS.HOA)
        compare(findChild(screen, "wavefrontMapSection").aberrationsMode, ENUMS.HOA)
        compare(findChild(screen, "zernikeCoefficientsSection").aberrationsMode, ENUMS.HOA)
        popup.close()
    }

    function test_unreadableValuesShowADash() {
        const screen = open({ s: "abc", a: "x", k1Mm: 0 })
        compare(texts(screen, "refractionPaneCard", "left")[0], "- D")
        compare(texts(screen, "refractionPaneCard", "right")[1], "-")
        const rows = findChild(findChild(screen, "keratometryPaneCard"), "columnValues")
        compare(rows.children[0].text, "- D  ")
    }

    function test_topBar_data() {
        return [
            { tag: "device id, large", props: {}, screen: Sizes.ScreenSize.Large, name: "Device ID 0007",
              eye: "OD Test 2/5", height: 110 },
            { tag: "long device id, medium", props: { patientId: 12345 }, screen: Sizes.ScreenSize.Medium,
              name: "Device ID 12345", eye: "OD Test 2/5", height: 145 },
            { tag: "study id", props: { studyId: "S-42", eye: "OS" }, screen: Sizes.ScreenSize.Small,
              name: "Patient ID S-42", eye: "OS Test 2/5", height: 145 }
        ]
    }

    function test_topBar(data) {
        ViewportStore.screenType = data.screen
        const screen = open({}, data.props)
        const bar = findChild(screen, "topNavBar")
        compare(findChild(bar, "boldSectionName").text, data.name)
        const eyeLine = findChild(bar, data.screen === Sizes.ScreenSize.Large ? "boldSectionPatientInfo"
                                                                              : "boldSectionPatientInfoDown")
        verify(eyeLine.visible)
        compare(eyeLine.text, data.eye)
        compare(findChild(bar, "dateSection").text, "2024-03-05")
        compare(bar.height, data.height + findChild(bar, "dateSection").height)
    }

    function test_topBarEyeNotationAndMenu() {
        storedOptions([0, 1, 0, 1, 0, 3, 0, 0])
        const fromLog = open()
        const bar = findChild(fromLog, "topNavBar")
        compare(findChild(bar, "boldSectionPatientInfo").text, "R Test 2/5")
        compare(findChild(bar, "hamburgerMenu").page, ENUMS.DETAILED_RESULTS_PAGE)
        const fromDevice = open({}, { zernikesFromShadow: true, isDevicePage: true, eye: "OS" })
        compare(findChild(findChild(fromDevice, "topNavBar"), "hamburgerMenu").page, ENUMS.SUPPORT_PAGE)
    }

    function test_backButton() {
        const screen = open()
        const spy = createTemporaryObject(signalSpyComponent, testCase, { target: screen })
        mouseClick(findChild(screen, "backBtnText"))
        compare(spy.count, 1)
    }

    // The panes round a value as it reads, as every screen and the report do: at 0.01 D
    // a sphere given as 1.005 shows 1.01, and a radius of 7.005 mm shows 7.01.
    function test_valuesShowAsTheyWereGiven() {
        storedOptions([2, 0, 0, 0, 0, 3, 0, 0])
        const screen = open({ s: "1.005", c: "-2.675", se: "-0.3325", k2Mm: 7.005 })
        compare(texts(screen, "refractionPaneCard", "left"), ["1.01 D", "-2.68 D"])
        const radii = findChild(findChild(screen, "keratometryPaneCard"), "columnvalueMm")
        compare(radii.children[2].text, " 7.01 mm")
    }

    // What the page held is given back to the system a little after it has gone.
    function test_closingGivesBackItsMemory() {
        const screen = open()
        // Past the release asked for by the screens of earlier tests.
        wait(1500)
        const spy = createTemporaryObject(signalSpyComponent, testCase,
                                          { target: FreedMemory, signalName: "released" })
        screen.destroy()
        spy.wait(3000)
        compare(spy.count, 1)
    }

    Component {
        id: signalSpyComponent
        SignalSpy { signalName: "returnBtnClicked" }
    }
}
