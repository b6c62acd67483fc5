import QtQuick
import QtQuick.Controls
import "../../global/."

// Stands in for the screening configuration page until it is built: the same
// inputs and signals and its main page, on a stack that steps back one page on
// each rise of `backButton`.
Item {
    id: root

    required property bool screeningEnabled
    property bool screeningInteractionEnabled: true
    property string serialNumber: ""
    property bool backButton: false

    signal changeScreeningPage(int index)
    signal screeningConfigurationChanged(bool screeningEnabled)
    signal screeningInteractionBlocked()

    readonly property int __contentPadding: 15

    onBackButtonChanged: {
        if (backButton && stackView.depth > 1)
            stackView.pop()
    }

    StackView {
        id: stackView
        objectName: "screeningStackView"

        property int pageIndex: -1

        anchors.fill: parent
        anchors.leftMargin: root.__contentPadding
        anchors.rightMargin: root.__contentPadding
        initialItem: screeningMainPage

        onCurrentItemChanged: {
            if (!currentItem)
                return
            pageIndex = currentItem.pageIndex
            root.changeScreeningPage(pageIndex)
        }
    }

    Component {
        id: screeningMainPage

        Item {
            readonly property bool isScreeningMainPage: true
            readonly property int pageIndex: 0

            Text {
                width: parent.width
                text: VxLanguage.translatedText.Screening.Screening
                color: Colors.darkGray
                font.pixelSize: Sizes.h2FontSize
                font.family: Sizes.fontBold.font.family
                wrapMode: Text.WordWrap
            }
        }
    }
}
