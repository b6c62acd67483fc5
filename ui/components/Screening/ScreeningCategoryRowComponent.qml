import QtQuick
import "../../global/."

// One category of the screening main page: its name over the name of its selected
// guideline, an arrow into its guideline page and the switch that activates it.
// It reports a click on its text or arrow and, 100 ms after a click, its switch.
Item {
    id: root

    required property string screeningCategory
    required property string selectedGuideline
    required property bool categoryActive
    required property int pageIndex
    required property bool screeningEnabled
    property string serialNumber: ""

    signal clickCategory(int index)
    signal toggleCategoryActive(string category, bool checked)

    readonly property int __rowSpacing: 5
    readonly property int __columnSpacing: 5
    readonly property int __iconSize: 24
    readonly property string __arrowIconSource: "qrc:/assets/images/ReturnArrowGray.svg"
    readonly property bool __clickable: screeningEnabled && categoryActive

    function flushPendingReport() {
        enableSwitch.flushReport()
    }

    function __label(category) {
        const texts = VxLanguage.translatedText.Screening
        switch (category) {
        case "refraction":
            return texts.Refraction
        case "keratometry":
            return texts.Keratometry
        case "aberrometry":
            return texts.Aberrometry
        }
        return category
    }

    // The basic model (serial numbers beginning with a capital N) has no keratometer.
    visible: serialNumber === "" || !serialNumber.startsWith("N") || screeningCategory === "refraction"
    enabled: screeningEnabled
    opacity: screeningEnabled ? 1.0 : 0.4
    implicitHeight: contentRow.implicitHeight

    // Text and arrow are one click target; the switch stands at the right.
    Item {
        id: contentRow
        anchors.left: parent.left
        anchors.right: parent.right
        implicitHeight: Math.max(textColumn.implicitHeight, root.__iconSize, enableSwitch.implicitHeight)
        height: implicitHeight

        Item {
            id: clickArea
            objectName: "categoryClickArea"
            anchors.left: parent.left
            anchors.right: enableSwitch.left
            anchors.rightMargin: root.__rowSpacing
            anchors.verticalCenter: parent.verticalCenter
            height: textColumn.implicitHeight

            Column {
                id: textColumn
                anchors.left: parent.left
                anchors.right: arrow.left
                anchors.rightMargin: root.__rowSpacing
                anchors.verticalCenter: parent.verticalCenter
                spacing: root.__columnSpacing
                opacity: root.categoryActive ? 1.0 : 0.4

                Text {
                    objectName: "categoryLabel"
                    width: parent.width
                    text: root.__label(root.screeningCategory)
                    color: Colors.darkGray
                    font.pixelSize: Sizes.b1FontSize
                    font.capitalization: Font.Capitalize
                    wrapMode: Text.WordWrap
                }

                Text {
                    objectName: "selectedGuidelineLabel"
                    width: parent.width
                    text: root.selectedGuideline
                    color: Colors.lightGray
                    font.pixelSize: Sizes.b3FontSize
                    wrapMode: Text.WordWrap
                }
            }

            Image {
                id: arrow
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: root.__iconSize
                height: root.__iconSize
                source: root.__arrowIconSource
                sourceSize.width: root.__iconSize
                sourceSize.height: root.__iconSize
                fillMode: Image.PreserveAspectFit
                rotation: 180
                opacity: root.categoryActive ? 1.0 : 0.4
            }

            MouseArea {
                anchors.fill: parent
                enabled: root.__clickable
                cursorShape: root.__clickable ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: root.clickCategory(root.pageIndex)
            }
        }

        ScreeningSwitch {
            id: enableSwitch
            objectName: "categorySwitch"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            stored: root.categoryActive
            reportDelay: 100
            onReported: (checked) => root.toggleCategoryActive(root.screeningCategory, checked)
        }
    }
}
