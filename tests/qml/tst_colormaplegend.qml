import QtQuick
import QtTest
import "../../ui/global"
import "../../ui/components/MyDeviceSection/DetailedResults"
import "../../ui/components/MyDeviceSection/DetailedResults/displayRules.js" as Rules

// The colour legend: its labels for the view's scale, and its layout.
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

    function labels(legend) {
        const texts = []
        for (let k = 0; findChild(legend, "legendTick" + k); ++k)
            texts.push(findChild(legend, "legendTick" + k).text)
        return texts
    }

    function scaleTicks(m) {
        return Rules.amplitudeScale(m).ticks
    }

    // The scale of the view's axis: even steps, at most five on each side of 0, out to
    // a range that holds the maximum; the legend shows exactly those values.
    function test_labels_data() {
        return [
            { tag: "0.7", m: 0.7, texts: ["0.8", "0.6", "0.4", "0.2", "0.0", "-0.2", "-0.4", "-0.6", "-0.8"] },
            { tag: "0.1", m: 0.1, texts: ["0.1", "0.0", "-0.1"] },
            { tag: "0.5", m: 0.5,
              texts: ["0.5", "0.4", "0.3", "0.2", "0.1", "0.0", "-0.1", "-0.2", "-0.3", "-0.4", "-0.5"] },
            { tag: "1.3", m: 1.3, texts: ["1.5", "1.0", "0.5", "0.0", "-0.5", "-1.0", "-1.5"] },
            { tag: "2.5", m: 2.5,
              texts: ["2.5", "2.0", "1.5", "1.0", "0.5", "0.0", "-0.5", "-1.0", "-1.5", "-2.0", "-2.5"] },
            { tag: "7.3", m: 7.3, texts: ["8.0", "6.0", "4.0", "2.0", "0.0", "-2.0", "-4.0", "-6.0", "-8.0"] },
            { tag: "no range", m: 0, texts: ["0.1", "0.0", "-0.1"] }
        ]
    }

    function test_labels(data) {
        const legend = createTemporaryObject(legendComponent, testCase, { ticks: scaleTicks(data.m) })
        compare(labels(legend), data.texts)
        const scale = Rules.amplitudeScale(data.m)
        compare(scale.segments + 1, data.texts.length)
        compare(scale.top.toFixed(1), data.texts[0])
        verify(scale.top >= data.m)
    }

    function test_labelsFollowTheRange() {
        const legend = createTemporaryObject(legendComponent, testCase, { ticks: scaleTicks(1) })
        legend.ticks = scaleTicks(1.3)
        compare(labels(legend), ["1.5", "1.0", "0.5", "0.0", "-0.5", "-1.0", "-1.5"])
    }

    function test_layout() {
        const legend = createTemporaryObject(legendComponent, testCase, { ticks: scaleTicks(0.7) })
        const bar = findChild(legend, "colorMapImage")
        const column = findChild(legend, "valuesContainerRect")
        compare([bar.x, bar.width, bar.height], [0, 12, 360])
        compare([column.x, column.width, column.height], [12, 18, 360])
        // Nine labels, each from the middle of its ninth.
        for (let k = 0; k < 9; ++k) {
            const label = findChild(legend, "legendTick" + k)
            compare(label.y, 20 + 40 * k)
            compare(label.width, 18)
        }
        // The unit header spans the legend at its top and hides the bar's top strip.
        const header = findChild(legend, "unitHeaderContainer")
        compare([header.x, header.y, header.width], [0, 0, 30])
        compare(bar.status, Image.Ready)
    }
}
