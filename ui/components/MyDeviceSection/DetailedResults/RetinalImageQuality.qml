import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtQuick.Window
import BrenvikSolo.Cpp.Extensions 1.0
import "../../../global/."
import "../../../store/."

// How a test letter is imaged on the retina of the shown eye under four corrections
// (none, the autorefraction, the subjective refraction, the current glasses), beside
// the letter as a perfect eye sees it. The analysis writes the pictures into the
// detailed-results folder; the card shows them only once the analysis of its own
// request (requestId) has saved them, and reads the file again on every reload.
Item {
    id: root

    required property bool popUpActive
    required property bool currentGlassesAvailable
    required property bool subjectiveGlassesAvailable
    required property int arcminValue
    // The analysis request whose pictures this card shows; -1 for none.
    property int requestId: -1

    signal popUpClicked()

    readonly property string __LetterUncorrectedPath: "LetterConvUncorrected.png"
    readonly property string __LetterConvAutorrefractionPath: "LetterConvAutorrefraction.png"
    readonly property string __LetterConvSubjectiveRefractionPath: "LetterConvSubjectiveRefraction.png"
    readonly property string __LetterConvCurrentGlassesPath: "LetterConvCurrentGlasses.png"
    property bool __uncorrectedVisible: true
    property bool __autorefractionVisible: false
    property bool __subjectiveVisible: false
    property bool __currentGlassesVisible: false
    property bool __horizontallyPlaced: false
    property bool __showToolTip: false
    // The latest request whose pictures are on disk: taken from the save, or set by the
    // host for a card made after that. The card shows pictures only when it is requestId.
    property int savedRequestId: -1
    readonly property int __foregroundHeight: 30
    readonly property int __backgroundHeight: 25
    readonly property int __TabBarwidthSide: 150
    readonly property int __TabBarRadius: 5
    readonly property int __TabBarleftMargin: 10
    // The tabs share the card's width, at most 150 px each, so that all four show
    // whole; narrow tabs stand closer, and their labels shrink, and wrap, to fit.
    readonly property int __tabGap: (width - (__tabs.length + 1) * __TabBarleftMargin) / __tabs.length >= 100
                                    ? __TabBarleftMargin : 4
    readonly property real __tabWidth: Math.max(0, Math.min(__TabBarwidthSide,
                                                            (width - (__tabs.length + 1) * __tabGap) / __tabs.length))
    // One size of letters for all four labels: the largest at which each fits its
    // tab on one line, at least 9 px; a label still too long then shrinks further,
    // or wraps, alone.
    readonly property int __tabFontSize: {
        let size = Sizes.b2FontSize
        for (const tab of __tabs) {
            const width = tabFont.advanceWidth(tab.text.toUpperCase())
            if (width > 0)
                size = Math.min(size, Math.floor(Sizes.b2FontSize * (__tabWidth - 6) / width))
        }
        return Math.max(9, size)
    }

    FontMetrics {
        id: tabFont
        font.pixelSize: Sizes.b2FontSize
        font.family: Sizes.fontBold.font.family
    }

    // A tab's label, alike on the flat tab and on its raised pane: the same box and
    // so the same size of letters on both.
    component TabText: Text {
        required property var tab

        anchors.centerIn: parent
        width: root.__tabWidth - 6
        height: root.__backgroundHeight
        text: tab.text.toUpperCase()
        color: tab.available ? Colors.vxWhite : Colors.lightGray
        font.pixelSize: root.__tabFontSize
        font.family: Sizes.fontBold.font.family
        fontSizeMode: Text.Fit
        minimumPixelSize: 8
        wrapMode: Text.WordWrap
        lineHeight: 0.9
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    // The four corrections: label, selection flag, availability.
    readonly property var __tabs: [
        { name: "UncCorr", text: VxLanguage.translatedText.DetailedResults.Uncorrected,
          selected: __uncorrectedVisible, available: true },
        { name: "AutoCorr", text: VxLanguage.translatedText.DetailedResults.Autorefraction,
          selected: __autorefractionVisible, available: true },
        { name: "SubCorr", text: VxLanguage.translatedText.DetailedResults.Subjective,
          selected: __subjectiveVisible, available: subjectiveGlassesAvailable },
        { name: "GlassCorr", text: VxLanguage.translatedText.PatientRecord.CurrentGlasses,
          selected: __currentGlassesVisible, available: currentGlassesAvailable }
    ]

    function __currentImagePath() {
        if (__autorefractionVisible)
            return __LetterConvAutorrefractionPath
        if (__subjectiveVisible)
            return __LetterConvSubjectiveRefractionPath
        if (__currentGlassesVisible)
            return __LetterConvCurrentGlassesPath
        return __LetterUncorrectedPath
    }

    // Clearing the source first makes the uncached image read the file again.
    function __reloadConvolvedImage() {
        simulation.image.source = ""
        if (requestId >= 0 && savedRequestId === requestId)
            simulation.image.source = MainController.detailedResultsFolderUrl() + __currentImagePath()
    }

    function __select(index) {
        const tab = __tabs[index]
        if (!tab.available || tab.selected)
            return
        __autorefractionVisible = index === 1
        __subjectiveVisible = index === 2
        __uncorrectedVisible = index === 0
        __currentGlassesVisible = index === 3
        __reloadConvolvedImage()
    }

    onRequestIdChanged: __reloadConvolvedImage()
    Component.onCompleted: __reloadConvolvedImage()

    Connections {
        target: MainController

        function onDetailedResultsImagesSaved(requestId) {
            if (requestId !== root.requestId)
                return
            root.savedRequestId = requestId
            root.__reloadConvolvedImage()
        }
    }

    Screen.onPrimaryOrientationChanged: __horizontallyPlaced = Screen.primaryOrientation === Qt.LandscapeOrientation
                                        || Screen.primaryOrientation === Qt.InvertedLandscapeOrientation

    CardTitle {
        id: retinalImageQualitytitleText
        objectName: "retinalImageQualitytitleText"
        title: VxLanguage.translatedText.DetailedResults.RetinalImageQuality
        toolTipText: VxLanguage.translatedText.DetailedResults.RetinalImageTooltip
        showToolTip: root.__showToolTip
        onInfoPressed: root.__showToolTip = Qt.platform.os === "android"
    }

    // The label layer: every tab flat, beneath the content pane.
    Flickable {
        id: backgroundFlick
        objectName: "backgroundFlick"
        anchors.top: retinalImageQualitytitleText.bottom
        anchors.topMargin: 7
        width: root.width
        height: root.height
        contentWidth: backgroundTabBar.width
        clip: true
        flickableDirection: Flickable.HorizontalFlick
        onContentXChanged: {
            if (Math.abs(foregroundFlick.contentX - contentX) > 1)
                foregroundFlick.contentX = contentX
        }

        Row {
            id: backgroundTabBar
            height: root.__backgroundHeight
            leftPadding: root.__tabGap
            spacing: root.__tabGap

            Repeater {
                model: root.__tabs

                Rectangle {
                    objectName: "background" + modelData.name + "Rect"
                    width: root.__tabWidth
                    height: root.__backgroundHeight
                    radius: root.__TabBarRadius
                    antialiasing: true
                    readonly property bool fixedTab: index < 2
                    color: fixedTab || modelData.available ? Colors.lightGray : Colors.vxWhite
                    border.width: fixedTab ? 0 : 2
                    border.color: modelData.selected ? Colors.darkGray : Colors.lightGray

                    TabText {
                        tab: modelData
                    }
                }
            }
        }
    }

    ElevatedPane {
        id: content
        objectName: "content"
        anchors.bottom: parent.bottom
        width: root.width
        height: root.height - root.__backgroundHeight - retinalImageQualitytitleText.height - 7
        radius: 20
        Material.background: Colors.background

        GridLayout {
            id: gridLayout
            objectName: "gridLayout"
            anchors.centerIn: parent
            width: parent.width - 10
            height: parent.height - 10
            columnSpacing: 10
            rowSpacing: 10
            readonly property int screenType: ViewportStore.screenType
            columns: screenType === Sizes.ScreenSize.Large ? 3 : 1
            rows: screenType === Sizes.ScreenSize.Large ? 1 : screenType === Sizes.ScreenSize.Medium ? 3 : 2
            flow: screenType === Sizes.ScreenSize.Large ? GridLayout.LeftToRight : GridLayout.TopToBottom

            ArcminPicture {
                id: simulation
                objectName: "convBlock"
                title: VxLanguage.translatedText.DetailedResults.Simulation
                arcminValue: root.arcminValue
                perfectEye: false
            }

            ArcminPicture {
                objectName: "perfectEyeBlock"
                title: VxLanguage.translatedText.DetailedResults.PerfectEye
                arcminValue: root.arcminValue
                perfectEye: true
                image.source: "qrc:/assets/images/LetterConvPerfectEye.png"
            }

            Image {
                id: buttonPopUp
                objectName: "buttonPopUp"
                source: "qrc:/assets/images/ZoomButton.svg"
                fillMode: Image.PreserveAspectFit
                Layout.preferredWidth: 22
                Layout.preferredHeight: 22
                Layout.alignment: Qt.AlignRight | Qt.AlignBottom
                visible: !root.popUpActive && (ViewportStore.screenType === Sizes.ScreenSize.Large
                         || (ViewportStore.screenType === Sizes.ScreenSize.Medium && !root.__horizontallyPlaced))

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.popUpClicked()
                }
            }
        }
    }

    // The selection layer: the selected tab raised over the content pane's edge, and the
    // click areas, each 10 px right of its tab.
    Flickable {
        id: foregroundFlick
        objectName: "foregroundFlick"
        anchors.top: retinalImageQualitytitleText.bottom
        anchors.topMargin: 7
        width: root.width
        height: root.__foregroundHeight + 10
        contentWidth: foregroundTabBar.width
        clip: true
        flickableDirection: Flickable.HorizontalFlick
        onContentXChanged: {
            if (Math.abs(backgroundFlick.contentX - contentX) > 1)
                backgroundFlick.contentX = contentX
        }

        Item {
            id: foregroundTabBar
            height: root.__foregroundHeight
            width: root.__tabs.length * (root.__tabWidth + root.__tabGap) + 2 * root.__tabGap

            Repeater {
                model: root.__tabs

                ElevatedPane {
                    objectName: "foreground" + modelData.name + "Rect"
                    x: root.__tabGap + index * (root.__tabWidth + root.__tabGap)
                    width: root.__tabWidth
                    height: root.__foregroundHeight
                    padding: 0
                    radius: root.__TabBarRadius
                    visible: modelData.selected
                    Material.background: Colors.darkGray

                    TabText {
                        tab: modelData
                    }
                }
            }

            Repeater {
                model: root.__tabs

                MouseArea {
                    objectName: "foreground" + modelData.name + "MouseArea"
                    x: 2 * root.__tabGap + index * (root.__tabWidth + root.__tabGap)
                    width: root.__tabWidth
                    height: root.__foregroundHeight
                    cursorShape: modelData.available ? Qt.PointingHandCursor : Qt.ForbiddenCursor
                    onClicked: root.__select(index)
                }
            }
        }
    }

    ScrollBar {
        id: backgroundScrollBar
        objectName: "backgroundScrollBar"
        orientation: Qt.Horizontal
        width: root.width
        height: 5
        anchors.bottom: foregroundFlick.top
        size: foregroundFlick.width / foregroundFlick.contentWidth
        position: foregroundFlick.contentX / foregroundFlick.contentWidth
        visible: foregroundFlick.contentWidth > root.width
        policy: ScrollBar.AlwaysOn
        onPositionChanged: {
            if (!active)
                return
            backgroundFlick.contentX = position * backgroundFlick.contentWidth
            foregroundFlick.contentX = position * foregroundFlick.contentWidth
        }
    }
}
