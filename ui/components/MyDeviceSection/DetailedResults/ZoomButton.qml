import QtQuick
import "../../../global/."
import "../../../store/."

// The button that asks the host to show a chart card enlarged in its pop-up. Only
// the page's instance of a card shows it, and only where the page leaves the card
// little room: on large screens, and on medium ones unless they lie in landscape.
Image {
    id: button

    required property bool popUpActive
    required property bool horizontallyPlaced

    signal clicked

    width: 22
    height: 22
    source: "qrc:/assets/images/ZoomButton.svg"
    sourceSize: Qt.size(22, 22)
    fillMode: Image.PreserveAspectFit
    visible: !popUpActive && (ViewportStore.screenType === Sizes.ScreenSize.Large
                              || (ViewportStore.screenType === Sizes.ScreenSize.Medium && !horizontallyPlaced))

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        hoverEnabled: false
        onClicked: button.clicked()
    }
}
