import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import QtQuick.Layouts
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."

// How the measurement stored in BVScreening fares against the selected guideline
// of one category: the category's title with an explanation, then a card with one
// entry per risk factor (name, comparison and cut-off, value), or one line saying
// that there is nothing to show. It reads the store and changes nothing.
Item {
    id: root

    required property bool screeningEnabled
    required property string screeningCategory
    // Months; 0 is a newborn's, an unknown age is 60 (the store's until a card sets it).
    property int patientAge: 60
    property var screeningResult
    property var categoryResult
    property var categoryConfig
    property bool proModel: true

    readonly property var __rows: categoryResult && screeningEnabled && proModel
                                  && Array.isArray(categoryResult.results) ? categoryResult.results : []

    function refresh() {
        categoryConfig = BVScreening.selectedRiskFactors(screeningCategory)
        screeningResult = BVScreening.reevaluateAll()
        categoryResult = screeningResult.categories ? screeningResult.categories[screeningCategory] : undefined
    }

    function getRiskFactorLabel(rfId) {
        const textIds = {
            hyperopia: "Hyperopia", myopia: "Myopia", astigmatism: "Astigmatism", anisometropia: "Anisometropia",
            strabismus: "Strabismus", flat_cornea: "FlatCornea", steep_cornea: "SteepCornea",
            corneal_astigmatism: "CornealAstigmatism", oblique_astigmatism: "ObliqueAstigmatism", rms_hoa: "HoaRms"
        }
        const text = textIds.hasOwnProperty(rfId) ? VxLanguage.translatedText.Screening[textIds[rfId]] : ""
        return text ? text : rfId
    }

    // The factor of the guideline with that id; the later one when it occurs twice.
    function __factor(rfId, last) {
        if (!Array.isArray(categoryConfig))
            return undefined
        const matches = categoryConfig.filter(rf => rf.id === rfId)
        return matches.length === 0 ? undefined : last ? matches[matches.length - 1] : matches[0]
    }

    function selectCutoff(rf) {
        const threshold = rf.ageCutoffMonths === undefined ? 60 : Number(rf.ageCutoffMonths)
        const lower = rf.cutoffLower === undefined ? 0 : Number(rf.cutoffLower)
        const upper = rf.cutoffUpper === undefined ? 0 : Number(rf.cutoffUpper)
        return patientAge < threshold ? lower : upper
    }

    function mapComparison(op) {
        if (op === ">=")
            return "≥"
        if (op === "<=")
            return "≤"
        return op
    }

    function getCutoffLabel(rfId) {
        if (!Array.isArray(categoryConfig))
            return ""
        if (rfId === "oblique_astigmatism") {
            const first = __factor("oblique_astigmatism_1", true)
            const second = __factor("oblique_astigmatism_2", true)
            if (!first || !second)
                return ""
            const c1 = selectCutoff(first)
            const c2 = selectCutoff(second)
            const u = first.unit ? first.unit : "°"
            const degrees = value => __number(value, BVScreening.cutoffDecimals(rfId))
            return degrees(c1) + u + " – " + degrees(c2) + u + "  /  " + degrees(c1 + 90) + u + " – "
                    + degrees(c2 + 90) + u
        }
        const rf = __factor(rfId, false)
        if (!rf)
            return ""
        return mapComparison(rf.comparison) + " " + __number(selectCutoff(rf), BVScreening.cutoffDecimals(rfId)) + " "
                + (rf.unit ? rf.unit : "")
    }

    // The program's one rounding rule, as the report and the CSV export print these.
    function __number(value, decimals) {
        return DisplayUnits.fixed(Number(value), decimals)
    }

    // The verdicts are judged at the same precision.
    function getDecimals(rfId) {
        return BVScreening.displayDecimals(screeningCategory, rfId)
    }

    function getUnit(rfId) {
        if (rfId === "oblique_astigmatism")
            return " °"
        const rf = __factor(rfId, false)
        return rf ? " " + (rf.unit ? rf.unit : "") : ""
    }

    function __valueText(row) {
        if (row.skipped === true)
            return VxLanguage.translatedText.Screening.NA
        return __number(row.value, getDecimals(row.id)) + getUnit(row.id)
    }

    function __title() {
        const texts = VxLanguage.translatedText.Screening
        switch (screeningCategory) {
        case "refraction":
            return texts.Refraction
        case "keratometry":
            return texts.Keratometry
        case "aberrometry":
            return texts.Aberrometry
        }
        return screeningCategory
    }

    function __toolTip() {
        const texts = VxLanguage.translatedText.Screening
        switch (screeningCategory) {
        case "refraction":
            return texts.RefractionToolTip
        case "keratometry":
            return texts.KeratometryToolTip
        case "aberrometry":
            return texts.AberrometryToolTip
        }
        return ""
    }

    Component.onCompleted: {
        patientAge = BVScreening.getPatientAge()
        refresh()
    }

    implicitHeight: content.implicitHeight

    Connections {
        target: BVScreening

        function onConfigChanged(isShadow) {
            root.refresh()
        }
        function onConfigChangedShadow() {
            root.refresh()
        }
    }

    Column {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 8

        RowLayout {
            width: parent.width

            Text {
                objectName: "paneTitle"
                Layout.maximumWidth: parent.width - infoButton.width
                Layout.alignment: Qt.AlignVCenter
                text: root.__title()
                color: Colors.slateGray
                font.pixelSize: Sizes.h2FontSize
                font.family: Sizes.fontBold.font.family
                font.bold: false
                font.capitalization: Font.Capitalize
                elide: Text.ElideRight
            }

            Button {
                id: infoButton
                objectName: "infoButton"
                Layout.preferredWidth: 0.4 * Sizes.devIconHeight
                Layout.preferredHeight: 0.4 * Sizes.devIconHeight
                Layout.alignment: Qt.AlignVCenter
                padding: 0
                background: Item {}
                contentItem: Item {
                    Image {
                        anchors.centerIn: parent
                        width: 0.25 * Sizes.devIconHeight
                        height: 0.25 * Sizes.devIconHeight
                        source: "qrc:/assets/images/InfoIconDb.svg"
                        sourceSize.width: 0.25 * Sizes.devIconHeight
                        sourceSize.height: 0.25 * Sizes.devIconHeight
                        fillMode: Image.PreserveAspectFit
                        opacity: 0.6
                    }
                }

                HoverHandler {
                    id: infoHover
                    cursorShape: Qt.PointingHandCursor
                }

                ToolTip {
                    id: toolTip
                    objectName: "paneToolTip"
                    x: (infoButton.width - width) / 2
                    y: infoButton.height + infoButton.height / 3
                    visible: infoHover.hovered
                    delay: 200
                    timeout: 5000
                    // Wraps within the window's width.
                    width: Math.min(implicitWidth, 300)

                    contentItem: Text {
                        text: root.__toolTip()
                        color: Colors.slateGray
                        font.pixelSize: Sizes.b3FontSize
                        font.bold: true
                        wrapMode: Text.WordWrap
                    }

                    background: Rectangle {
                        color: Colors.backgroundGray
                        border.color: Colors.darkGray
                        radius: 10
                    }
                }
            }

            Item {
                Layout.fillWidth: true
            }
        }

        Pane {
            id: card
            objectName: "resultCard"

            width: parent.width
            Material.elevation: 4
            Material.background: Colors.background

            background: Rectangle {
                color: card.Material.background
                radius: 20
                layer.enabled: card.enabled && card.Material.elevation > 0
                layer.effect: ElevationEffect {
                    elevation: card.Material.elevation
                }
            }

            Column {
                width: card.availableWidth
                spacing: 10

                Repeater {
                    id: entries
                    objectName: "resultEntries"
                    model: root.__rows

                    Column {
                        id: entry
                        required property var modelData
                        required property int index
                        readonly property bool skipped: modelData.skipped === true
                        readonly property bool triggered: modelData.triggered === true

                        objectName: "resultEntry_" + modelData.id
                        width: parent.width
                        spacing: 2
                        opacity: skipped ? 0.6 : 1.0

                        Item {
                            width: parent.width
                            height: Math.max(entryName.implicitHeight, failIcon.height)

                            Text {
                                id: entryName
                                objectName: "entryName"
                                anchors.left: parent.left
                                anchors.right: failIcon.left
                                anchors.rightMargin: 6
                                anchors.verticalCenter: parent.verticalCenter
                                text: root.getRiskFactorLabel(entry.modelData.id)
                                color: entry.triggered ? "red" : Colors.darkGray
                                font.pixelSize: Sizes.b1FontSize
                                font.bold: true
                                wrapMode: Text.WordWrap
                            }

                            Image {
                                id: failIcon
                                objectName: "failIcon"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                width: 1.1 * Sizes.b1FontSize
                                height: 1.1 * Sizes.b1FontSize
                                source: "qrc:/assets/images/ScreenFailRed.svg"
                                sourceSize.width: 17
                                sourceSize.height: 17
                                fillMode: Image.PreserveAspectFit
                                visible: entry.triggered && !entry.skipped
                            }
                        }

                        Text {
                            objectName: "entryCutoff"
                            width: parent.width
                            text: root.getCutoffLabel(entry.modelData.id)
                            color: Colors.slateGray
                            font.pixelSize: Sizes.b2FontSize
                            wrapMode: Text.WordWrap
                        }

                        Text {
                            objectName: "entryValue"
                            width: parent.width
                            text: root.__valueText(entry.modelData)
                            color: entry.skipped ? Colors.lightGray : entry.triggered ? "red" : Colors.darkGray
                            font.pixelSize: Sizes.b2FontSize
                            wrapMode: Text.WordWrap
                        }

                        Rectangle {
                            width: parent.width
                            height: 1
                            color: Colors.lightGray
                            opacity: 0.4
                            visible: entry.index < entries.count - 1
                        }
                    }
                }

                Text {
                    objectName: "noCriteria"
                    width: parent.width
                    visible: root.__rows.length === 0
                    text: VxLanguage.translatedText.Screening.NoCriteria
                    color: Colors.lightGray
                    font.pixelSize: Sizes.b2FontSize
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                }
            }
        }
    }
}
