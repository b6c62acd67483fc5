import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Window
import QtCharts
import BrenvikSolo.Cpp.Extensions 1.0
import "../../../global/."
import "../../../store/."

// The Zernike coefficient card of the detailed results screen: z3 to z5 (LOA view)
// or z6 to z14 (HOA view, third and fourth order over their bands) as a bar chart
// with their root mean square. Hovering a bar shows its value. The host creates it
// in its page and in a pop-up, stores the mode each reports with `mode` and hands it
// back through `aberrationsMode`; the card never writes that input.
Item {
    id: root

    required property bool popUpActive
    required property int aberrationsMode
    // Coefficients in micrometres, entry j holding zj; entries 3 to 14 are read.
    required property var zernikeCoefficients

    property bool __LOAVisible: false
    property bool __HOAVisible: false
    property int __foregroundHeight: 30
    property int __backgroundHeight: 25
    property int __TabBarwidthSide: 100
    property int __TabBarRadius: 5
    property int __TabBarleftMargin: 10
    property bool __showToolTip: false
    property bool __horizontallyPlaced: false
    property var __LOAzernikeCoefficients
    property var __HOAzernikeCoefficients
    // RMS of the coefficients present among those shown; not a number when none is.
    property real __zksRMS: 0
    property real __minValue: -0.1
    property real __maxValue: 0.1
    // The high-order chart's own value range, the one __minValue and __maxValue take in
    // the HOA view, kept in every mode: drawn while hidden with the low-order range, its
    // first frame on the HOA tab showed that axis with its bars too small to see.
    property real __HOAMinValue: -0.1
    property real __HOAMaxValue: 0.1

    readonly property var __HOACategories: ["z6", "z7", "z8", "z9", "z10", "z11", "z12", "z13", "z14"]

    signal mode(int status)
    signal popUpClicked

    // Derives the shown lists, bars, RMS and value range from the list and the mode.
    function updateChartData() {
        if (!zernikeCoefficients || zernikeCoefficients.length === 0)
            return
        __LOAzernikeCoefficients = __entries(3, 6)
        __HOAzernikeCoefficients = __entries(6, 15)
        // The high-order chart holds its bars in every mode, so that it is complete the
        // first time its tab shows it.
        const h = __HOAzernikeCoefficients.map(v => __isPresent(v) ? v : 0)
        mybarset3rdOrder.values = [h[0], h[1], h[2], h[3], 0, 0, 0, 0, 0]
        mybarset4thOrder.values = [0, 0, 0, 0, h[4], h[5], h[6], h[7], h[8]]
        const highOrderRange = __valueRange(h)
        __HOAMaxValue = highOrderRange.max
        __HOAMinValue = highOrderRange.min
        if (aberrationsMode === ENUMS.HOA) {
            barCategoryAxis.categories = __HOACategories
            barset.values = __HOAzernikeCoefficients.filter(__isPresent)
            chartBackgroundsContainer.visible = true
            calculateRMS(__HOAzernikeCoefficients)
            __HOAVisible = true
            __LOAVisible = false
        } else {
            barCategoryAxis.categories = ["z3", "z4", "z5"]
            barset.values = __LOAzernikeCoefficients.filter(__isPresent)
            chartBackgroundsContainer.visible = false
            calculateRMS(__LOAzernikeCoefficients)
            __LOAVisible = true
            __HOAVisible = false
        }
        const range = calculateMaxMinValueAxis()
        __maxValue = range.max
        __minValue = range.min
        // Not restarted while running: a burst of changes gives one expiry.
        updateTimer.running = true
    }

    // The root of the sum of squares of the coefficients present (no division by
    // their number: the terms are normalised over the pupil).
    function calculateRMS(zernikeCoefficients) {
        let sum = 0
        let present = 0
        for (const value of zernikeCoefficients) {
            if (__isPresent(value)) {
                sum += value * value
                ++present
            }
        }
        __zksRMS = present > 0 ? Math.sqrt(sum) : NaN
    }

    // The value range of the plain chart's bars.
    function calculateMaxMinValueAxis() {
        const values = []
        for (let i = 0; i < mySeries.count; ++i) {
            const set = mySeries.at(i)
            for (let j = 0; j < set.count; ++j)
                values.push(set.at(j))
        }
        return __valueRange(values)
    }

    // The range of the values with a tenth of room, out to whole tenths; it always
    // holds 0, and spans -0.1 to 0.1 when every value is 0 or there is none.
    function __valueRange(values) {
        let max = -Infinity
        let min = Infinity
        for (const value of values) {
            max = Math.max(max, value)
            min = Math.min(min, value)
        }
        let finalMax = max > 0 ? Math.ceil(max * 1.10 * 10) / 10 : 0
        let finalMin = min < 0 ? Math.floor(min * 1.10 * 10) / 10 : 0
        if (finalMax === 0 && finalMin === 0) {
            finalMax = 0.1
            finalMin = -0.1
        }
        return {"max": finalMax, "min": finalMin}
    }

    function __isPresent(value) {
        return typeof value === "number" && isFinite(value)
    }

    // Input entries from..to-1; an entry beyond the list's end is missing.
    function __entries(from, to) {
        const entries = []
        for (let j = from; j < to; ++j)
            entries.push(j < zernikeCoefficients.length ? Number(zernikeCoefficients[j]) : undefined)
        return entries
    }

    function __selectTab(index) {
        __LOAVisible = index === 0
        __HOAVisible = index === 1
        mode(index === 0 ? ENUMS.LOA : ENUMS.HOA)
    }

    onZernikeCoefficientsChanged: updateChartData()
    onAberrationsModeChanged: {
        toolTip.visible = false
        updateChartData()
    }
    Screen.onPrimaryOrientationChanged: __horizontallyPlaced = Screen.primaryOrientation === Qt.LandscapeOrientation
    Component.onCompleted: updateChartData()

    Timer {
        id: updateTimer
        objectName: "updateTimer"
        interval: 50
        repeat: false
        onTriggered: {
            if (root.aberrationsMode === ENUMS.HOA) {
                root.__HOAVisible = true
                root.__LOAVisible = false
                root.calculateRMS(root.__HOAzernikeCoefficients)
            } else {
                root.__LOAVisible = true
                root.__HOAVisible = false
                root.calculateRMS(root.__LOAzernikeCoefficients)
            }
            chartView.update()
        }
    }

    CardTitle {
        id: header
        objectName: "zernikeCoefficientstitleText"
        title: VxLanguage.translatedText.DetailedResults.ZernikeCoefs
        toolTipText: VxLanguage.translatedText.DetailedResults.ZernikeCoefsTooltip
        showToolTip: root.__showToolTip
        onInfoPressed: root.__showToolTip = Qt.platform.os === "android"
    }

    ModeTabRow {
        id: backgroundTabBar
        objectName: "backgroundTabBar"
        anchors.top: header.bottom
        anchors.topMargin: 7
        width: root.__TabBarwidthSide
        height: root.__backgroundHeight
        labels: ["LOA", "HOA"]
        names: ["loarect", "rect3"]
        tabWidth: root.__TabBarwidthSide
        leftMargin: root.__TabBarleftMargin
        radius: root.__TabBarRadius
        onTabClicked: index => root.__selectTab(index)
    }

    ElevatedPane {
        id: contentPane
        objectName: "contentPane"
        anchors.bottom: root.bottom
        width: root.width
        height: root.height - header.height - backgroundTabBar.height - 7
        radius: 20
        Material.background: Colors.background

        Item {
            id: chartBackgroundsContainer
            objectName: "chartBackgroundsContainer"
            anchors.fill: chartView
            anchors.topMargin: 37
            anchors.leftMargin: 67
            anchors.rightMargin: 30
            anchors.bottomMargin: 12

            Rectangle {
                id: chart3thOrderBackground
                objectName: "chart3thOrderBackground"
                anchors.left: parent.left
                width: 0.444 * parent.width
                height: parent.height
                color: Colors.darkBlue
                opacity: 0.2
                visible: gridRectanglesHOA.visible
            }

            Text {
                id: chart3thOrderText
                objectName: "chart3thOrderText"
                anchors.bottom: chart3thOrderBackground.bottom
                anchors.bottomMargin: 2
                anchors.horizontalCenter: chart3thOrderBackground.horizontalCenter
                width: chart3thOrderBackground.width
                text: VxLanguage.translatedText.DetailedResults.ThirdOrder
                font.pixelSize: Sizes.b3FontSize
                color: Colors.darkGray
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }

            Rectangle {
                id: chart4thOrderBackground
                objectName: "chart4thOrderBackground"
                anchors.left: chart3thOrderBackground.right
                anchors.leftMargin: 0.005 * parent.width
                width: 0.556 * parent.width - anchors.leftMargin
                height: parent.height
                color: Colors.darkBlue
                opacity: 0.1
            }

            Text {
                id: chart4thOrderText
                objectName: "chart4thOrderText"
                anchors.bottom: chart4thOrderBackground.bottom
                anchors.bottomMargin: 2
                anchors.horizontalCenter: chart4thOrderBackground.horizontalCenter
                width: chart4thOrderBackground.width
                text: VxLanguage.translatedText.DetailedResults.FourthOrder
                font.pixelSize: Sizes.b3FontSize
                color: Colors.darkGray
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
            }
        }

        Text {
            id: rmseLabel
            objectName: "rmseLabel"
            anchors.right: chartBackgroundsContainer.right
            width: chartBackgroundsContainer.width
            height: 20
            text: "RMS: " + (isFinite(root.__zksRMS) ? DisplayUnits.fixed(root.__zksRMS, 2) : "-") + " µm"
            font.pixelSize: Sizes.b1FontSize
            color: Colors.darkGray
            horizontalAlignment: Text.AlignRight
        }

        // The value axis' title, level above the axis beside the unit under the LOA
        // tab: an upright title loses its first letters wherever the page's edge
        // crosses it.
        Text {
            id: yAxisTitleText
            objectName: "yAxisTitleText"
            x: root.__TabBarleftMargin + root.__TabBarwidthSide / 2 + 20 - contentPane.leftPadding
            anchors.bottom: chartBackgroundsContainer.top
            anchors.bottomMargin: 8
            width: Math.min(implicitWidth, rmseLabel.x + rmseLabel.width - rmseLabel.contentWidth - x - 10)
            text: VxLanguage.translatedText.DetailedResults.Amplitude + " (µm)"
            font.pixelSize: Sizes.b2FontSize
            color: Colors.darkGray
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
        }

        Text {
            id: zernikeCoefficientsTitleText
            objectName: "zernikeCoefficientsTitleText"
            anchors.top: chartBackgroundsContainer.bottom
            anchors.bottom: chartView.bottom
            anchors.horizontalCenter: chartBackgroundsContainer.horizontalCenter
            width: chartBackgroundsContainer.width
            text: VxLanguage.translatedText.DetailedResults.ZernikeCoefs
            font.pixelSize: Sizes.b2FontSize
            color: Colors.darkGray
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
        }

        ChartView {
            id: chartView
            objectName: "chartView"
            anchors.left: parent.left
            anchors.top: parent.top
            width: parent.width
            height: parent.height
            visible: root.aberrationsMode !== ENUMS.HOA
            legend.visible: false
            antialiasing: true
            backgroundColor: "transparent"

            // Shows the value of bar `index` of the plain chart in the value tool tip,
            // its top-left corner on the bar's data point. In the HOA view the hidden
            // plain chart holds the same values at the same places as the shown one.
            function calculateToolTipPosition(index) {
                if (index < 0 || index >= barset.count)
                    return
                const value = barset.at(index)
                const point = mapToPosition(Qt.point(index, value), mySeries)
                toolTip.x = point.x
                toolTip.y = point.y
                toolTipText.text = DisplayUnits.fixed(value, 4)
                toolTip.visible = true
            }

            BarSeries {
                id: mySeries
                objectName: "mySeries"

                axisX: BarCategoryAxis {
                    id: barCategoryAxis
                    labelsAngle: 0
                    truncateLabels: false
                    labelsVisible: true
                    gridVisible: false
                    labelsColor: Colors.darkGray
                    labelsFont.pixelSize: Sizes.b3FontSize
                }

                axisY: ValueAxis {
                    id: valueAxis
                    min: root.__minValue
                    max: root.__maxValue
                    labelFormat: "%.3f"
                    tickCount: 5
                    labelsAngle: 0
                    truncateLabels: false
                    labelsVisible: true
                    gridVisible: false
                    labelsColor: Colors.darkGray
                    labelsFont.pixelSize: Sizes.b3FontSize
                }

                BarSet {
                    id: barset
                    objectName: "barset"
                    color: Colors.darkBlue
                    borderColor: Colors.darkBlue
                }
            }
        }

        ChartView {
            id: chartViewHOA
            objectName: "chartViewHOA"
            anchors.left: parent.left
            anchors.top: parent.top
            width: parent.width
            height: parent.height
            visible: root.aberrationsMode === ENUMS.HOA
            legend.visible: false
            antialiasing: true
            backgroundColor: "transparent"

            StackedBarSeries {
                id: mySeriesHOA

                axisX: BarCategoryAxis {
                    id: barCategoryAxisHOA
                    categories: root.__HOACategories
                    labelsAngle: 0
                    truncateLabels: false
                    labelsVisible: true
                    gridVisible: false
                    labelsColor: Colors.darkGray
                    labelsFont.pixelSize: Sizes.b3FontSize
                }

                axisY: ValueAxis {
                    id: valueAxisHOA
                    min: root.__HOAMinValue
                    max: root.__HOAMaxValue
                    labelFormat: "%.3f"
                    tickCount: 5
                    labelsAngle: 0
                    truncateLabels: false
                    labelsVisible: true
                    gridVisible: false
                    labelsColor: Colors.darkGray
                    labelsFont.pixelSize: Sizes.b3FontSize
                }

                BarSet {
                    id: mybarset3rdOrder
                    objectName: "mybarset3rdOrder"
                    color: Colors.darkBlue
                    borderColor: Colors.darkBlue
                }

                BarSet {
                    id: mybarset4thOrder
                    objectName: "mybarset4thOrder"
                    color: Colors.lightBlue
                    borderColor: Colors.lightBlue
                }
            }
        }

        Row {
            id: gridRectanglesHOA
            objectName: "gridRectanglesHOA"
            anchors.left: chartBackgroundsContainer.left
            anchors.top: chartBackgroundsContainer.top
            anchors.bottom: chartBackgroundsContainer.bottom
            anchors.bottomMargin: 42
            width: chartBackgroundsContainer.width
            visible: root.aberrationsMode === ENUMS.HOA

            Repeater {
                model: 9
                HoverCell {
                    cells: 9
                    onEntered: index => chartView.calculateToolTipPosition(index)
                }
            }
        }

        Row {
            id: gridRectanglesLOA
            objectName: "gridRectanglesLOA"
            anchors.left: chartBackgroundsContainer.left
            anchors.top: chartBackgroundsContainer.top
            anchors.bottom: chartBackgroundsContainer.bottom
            anchors.bottomMargin: 42
            width: chartBackgroundsContainer.width
            visible: root.aberrationsMode !== ENUMS.HOA

            Repeater {
                model: 3
                HoverCell {
                    cells: 3
                    onEntered: index => chartView.calculateToolTipPosition(index)
                }
            }
        }

        Rectangle {
            id: axisYzeroPosition
            objectName: "axisYzeroPosition"
            // Its lower edge on the value axis's zero, worked out from the plot area and the
            // card's range: the chart maps values with a new range only once it has drawn
            // it, which a card out of view has not.
            y: chartView.plotArea.y + chartView.plotArea.height * root.__maxValue / (root.__maxValue - root.__minValue)
               - height
            anchors.left: gridRectanglesHOA.left
            width: root.aberrationsMode === ENUMS.HOA ? gridRectanglesHOA.width : gridRectanglesLOA.width
            height: 1
            color: Colors.lightGray
        }

        Rectangle {
            id: toolTip
            objectName: "toolTip"
            visible: false
            width: childrenRect.width
            height: childrenRect.height
            radius: 3
            border.width: 1
            border.color: Colors.darkGray
            color: Colors.backgroundGray

            Text {
                id: toolTipText
                objectName: "toolTipText"
                width: implicitWidth + 12
                height: implicitHeight + 12
                wrapMode: Text.WordWrap
                color: Colors.darkGray
                font.pixelSize: Sizes.b3FontSize
                verticalAlignment: Text.AlignVCenter
                horizontalAlignment: Text.AlignHCenter
            }
        }

        ZoomButton {
            id: buttonPopUp
            objectName: "buttonPopUp"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            popUpActive: root.popUpActive
            horizontallyPlaced: root.__horizontallyPlaced
            onClicked: root.popUpClicked()
        }
    }

    ModeTabHighlights {
        id: foregroundTabBar
        objectName: "foregroundTabBar"
        anchors.top: header.bottom
        anchors.topMargin: 7
        width: root.width
        height: root.__foregroundHeight
        labels: ["LOA", "HOA"]
        names: ["loarectForeground", "rect33"]
        shown: [root.__LOAVisible, root.__HOAVisible]
        tabWidth: root.__TabBarwidthSide
        leftMargin: root.__TabBarleftMargin
        radius: root.__TabBarRadius

        // The unit of the bar values, inside the content pane's top-left corner under
        // the LOA tab, in every mode.
        Text {
            x: foregroundTabBar.leftMargin + (foregroundTabBar.tabWidth - width) / 2
            y: foregroundTabBar.height + 15
            text: "[µm]"
            font.pixelSize: 12
            font.weight: Font.Thin
            renderType: Text.NativeRendering
            color: Colors.darkGray
        }
    }
}
