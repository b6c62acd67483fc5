import QtQuick
import QtQuick.Window
import BrenvikSolo.Cpp.Extensions 1.0
import "qrc:/global/."
import "qrc:/store/."
import "qrc:/screens/MyDeviceSection/."
import "qrc:/global/ResultLists.js" as ResultLists
import "qrc:/components/MyDeviceSection/DetailedResults/wavefrontGraphShelf.js" as WavefrontGraphShelf

// The detailed results screen as the device section opens it for one entry of the
// simulated device's shadow, alone in a window of the runner's size (see simulatedeyes.cpp).
Window {
    id: host

    readonly property QtObject facade: MainController
    // The screen has shown its analysis and its 3-D view.
    readonly property bool ready: screen.item !== null && screen.item.ready
    property bool __viewPrepared: false

    visible: true
    width: 1280
    height: 880
    color: Colors.backgroundGray

    onWidthChanged: ViewportStore.updateScreenType(width, height)
    onHeightChanged: ViewportStore.updateHeight(height)
    Component.onCompleted: {
        VxLanguage.updateLanguage("EN")
        ViewportStore.updateScreenType(width, height)
    }

    // As the main window does after its first frame.
    onFrameSwapped: {
        if (!__viewPrepared && GraphicsInfo.api === GraphicsInfo.OpenGL) {
            __viewPrepared = true
            WavefrontGraphShelf.of(host).prepare()
        }
    }

    // Opens the screen anew for a shadow entry of the eye, with the patient's
    // prescriptions (eight rows of [OD, OS] texts); answers the result entry shown.
    function open(element, serialNumber, patientId, eye, subjective, glasses) {
        screen.active = false
        const entry = ResultLists.resultEntryFromShadow(element, serialNumber, patientId, 1)
        resultModel.clear()
        resultModel.append(entry)
        fill(subjectiveModel, subjective)
        fill(glassesModel, glasses)
        screen.eye = eye
        screen.active = true
        return entry
    }

    function fill(model, cells) {
        model.clear()
        cells.forEach(pair => model.append({ OD: pair[0], OS: pair[1], Bino: "-" }))
    }

    // Scrolls the screen's content; answers whether there is more below.
    function scrollTo(y) {
        const scroll = screen.item ? findScroll(screen.item) : null
        if (!scroll)
            return false
        scroll.contentY = Math.max(0, Math.min(y, scroll.contentHeight - scroll.height))
        return scroll.contentY + scroll.height < scroll.contentHeight - 1
    }

    // Shows the letter seen through one correction (0 uncorrected, 1 autorefraction,
    // 2 subjective, 3 current glasses) on the screen's retinal image card, scrolled into view.
    function showCorrection(index) {
        const scroll = screen.item ? findScroll(screen.item) : null
        const card = screen.item ? findCard(screen.item) : null
        if (!scroll || !card)
            return false
        card.__select(index)
        const top = card.mapToItem(scroll.contentItem, 0, 0).y - 40
        scroll.contentY = Math.max(0, Math.min(top, scroll.contentHeight - scroll.height))
        return true
    }

    function findCard(item) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            const found = child.popUpActive === false && child.__select !== undefined ? child : findCard(child)
            if (found)
                return found
        }
        return null
    }

    function findScroll(item) {
        for (let i = 0; i < item.children.length; ++i) {
            const child = item.children[i]
            const found = child.objectName === "scroll" ? child : findScroll(child)
            if (found)
                return found
        }
        return null
    }

    ListModel { id: resultModel }
    ListModel { id: subjectiveModel }
    ListModel { id: glassesModel }
    ListModel { id: languageModel }

    Loader {
        id: screen

        property string eye: "OD"

        anchors.fill: parent
        active: false

        sourceComponent: DetailedResults {
            result: resultModel
            eye: screen.eye
            test: 1
            date: "05-03-2024 08:00"
            nTest: 1
            patientId: 1
            studyId: "-"
            deviceModel: true
            currentGlasses: glassesModel
            subjectiveRefraction: subjectiveModel
            zernikesFromShadow: true
            language: "EN"
            languageOptions: languageModel
            isDevicePage: true
        }
    }
}
