import QtQuick
import QtTest
import "../../ui/global"
import "../../ui/components/MyDeviceSection/DetailedResults"

// The colour legend: its nine labels for a range, and its layout.
TestCase {
    id: testCase
    name: "ColorMapLegend"
    when: windowShown
    visible: true
    width: 200
    height: 400

    Component {
        id: legendComponent
        ColorMapLegend {
            width: 30
            height: 360
        }
    }

    readonly property var labelIds: ["maximumValue", "highValue", "highMediumValue", "highLowmediumValue",
        "zeroValue", "lowhighmediumValue", "lowMediumValue", "lowValue", "minimumValue"]

    function labels(legend) {
        return labelIds.map(id => findChild(legend, id).text)
    }

    function test_labels_data() {
        return [
            { tag: "2.5", max: 2.5, min: -2.5,
              texts: ["2.5", "1.9", "1.3", "0.6", "0.0", "-0.6", "-1.3", "-1.9", "-2.5"] },
            { tag: "0 and minus zero", max: 0, min: -0,
              texts: ["0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0", "0.0"] },
            { tag: "0.1", max: 0.1, min: -0.1,
              texts: ["0.1", "0.1", "0.1", "0.0", "0.0", "-0.0", "-0.1", "-0.1", "-0.1"] },
            { tag: "turned over", max: -2, min: 2,
              texts: ["-2.0", "-1.5", "-1.0", "-0.5", "0.0", "0.5", "1.0", "1.5", "2.0"] },
            { tag: "lopsided 4 / -1", max: 4, min: -1,
              texts: ["4.0", "3.0", "2.0", "1.0", "0.0", "-0.3", "-0.5", "-0.8", "-1.0"] }
        ]
    }

    function test_labels(data) {
        const legend = createTemporaryObject(legendComponent, testCase,
                                             { maximumValue: data.max, minimumValue: data.min })
        compare(labels(legend), data.texts)
    }

    function test_labelsFollowTheRange() {
        const legend = createTemporaryObject(legendComponent, testCase, { maximumValue: 1, minimumValue: -1 })
        legend.maximumValue = 1.3
        legend.minimumValue = -1.3
        compare(labels(legend), ["1.3", "1.0", "0.7", "0.3", "0.0", "-0.3", "-0.7", "-1.0", "-1.3"])
    }

    function test_layout() {
        const legend = createTemporaryObject(legendComponent, testCase, { maximumValue: 1, minimumValue: -1 })
        const bar = findChild(legend, "colorMapImage")
        const column = findChild(legend, "valuesContainerRect")
        compare([bar.x, bar.width, bar.height], [0, 12, 360])
        compare([column.x, column.width, column.height], [12, 18, 360])
        compare(labelIds.map(id => findChild(legend, id).y), [20, 60, 100, 140, 180, 220, 260, 300, 340])
        for (const id of labelIds)
            compare(findChild(legend, id).width, 18, id)
        // The unit header spans the legend at its top and hides the bar's top strip.
        const header = findChild(legend, "unitHeaderContainer")
        compare([header.x, header.y, header.width], [0, 0, 30])
        compare(bar.status, Image.Ready)
    }
}
