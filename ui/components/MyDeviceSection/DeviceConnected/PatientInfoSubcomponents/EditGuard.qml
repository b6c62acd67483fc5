import QtQuick

// Laid over a part of the patient card while the record has no study id: it takes
// every click on that part, which then edits nothing, and reports the click.
// Declared as the last child of the part it covers, so that it lies above the rest.
Rectangle {
    id: guard

    signal clicked()

    anchors.fill: parent
    color: "transparent"

    MouseArea {
        anchors.fill: parent
        onClicked: guard.clicked()
    }
}
