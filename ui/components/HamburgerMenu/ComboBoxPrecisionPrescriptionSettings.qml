import QtQuick
import "../../global/."

// A titled row of two to five option cells, at most one of them marked. A click
// reports the cell's index and only then marks the cell, so an owner that bound
// `selectedIndex` writes it again itself whenever its own value changes. Title and
// labels come from the owner as finished texts and follow them (a new language
// reaches an open page).
Item {
    id: root

    required property var optionNames
    required property string titleName
    property int selectedIndex: 0

    signal precisionBtnClicked(int selectedIndex)

    readonly property int __topMargin: 10
    readonly property int __buttonHeight: 26
    readonly property int __buttonWidth: 75
    readonly property int __buttonSizeMargin: 10
    readonly property int __buttonsMargin: 15
    readonly property int __cornerRadius: 5

    readonly property int __optionCount: optionNames ? optionNames.length : 0

    component OptionCell: Rectangle {
        id: cell

        required property int cellIndex
        readonly property string label: cellIndex < root.__optionCount ? root.optionNames[cellIndex] : ""

        width: Math.max(cellText.implicitWidth + root.__buttonSizeMargin, root.__buttonWidth)
        height: root.__buttonHeight
        radius: root.__cornerRadius
        color: root.selectedIndex === cellIndex ? Colors.darkGray : Colors.lightGray
        visible: cellIndex < 2 || cellIndex < root.__optionCount

        Text {
            id: cellText
            anchors.centerIn: parent
            text: cell.label
            color: Colors.vxWhite
            font.pixelSize: Sizes.b2FontSize
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: {
                root.precisionBtnClicked(cell.cellIndex)
                root.selectedIndex = cell.cellIndex
            }
        }
    }

    Text {
        id: titleSection
        objectName: "titleSection"
        y: root.__topMargin
        text: root.titleName
        color: Colors.darkGray
        font.pixelSize: Sizes.h3FontSize
    }

    Item {
        id: buttonsContainer
        anchors.top: titleSection.bottom
        anchors.topMargin: root.__topMargin
        width: parent.width

        OptionCell {
            id: option1Rect
            objectName: "option1Rect"
            cellIndex: 0
            x: 0
        }

        OptionCell {
            id: option2Rect
            objectName: "option2Rect"
            cellIndex: 1
            x: option1Rect.x + option1Rect.width + root.__buttonsMargin
        }

        OptionCell {
            id: option3Rect
            objectName: "option3Rect"
            cellIndex: 2
            x: option2Rect.x + option2Rect.width + root.__buttonsMargin
        }

        // The second row sits under the gaps of the first.
        OptionCell {
            id: option4Rect
            objectName: "option4Rect"
            cellIndex: 3
            x: option1Rect.x + (width + root.__buttonsMargin) / 2
            y: option1Rect.y + option1Rect.height + root.__topMargin
        }

        OptionCell {
            id: option5Rect
            objectName: "option5Rect"
            cellIndex: 4
            x: option3Rect.x + option3Rect.width - (width + root.__buttonsMargin) / 2 - width
            y: option1Rect.y + option1Rect.height + root.__topMargin
        }
    }
}
