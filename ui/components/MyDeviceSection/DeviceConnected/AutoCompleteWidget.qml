import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import "../../../global/."

// The suggestions under the study-id field while a study id is typed: first the row
// that creates a patient, then the patients the host found, each with the typed
// text in bold. A click on a row reports its study id and index.
Item {
    id: root

    required property string searchText
    required property ListModel filteredModel

    signal idUpdated(string id, int index)

    readonly property int __listHeight: 40
    readonly property int __maxItems: 5

    // The row texts are shown as styled text: whatever they hold must not read as markup.
    function escapeMarkup(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;")
                   .replace(/'/g, "&apos;")
    }

    // `text` with every occurrence of `search` in bold, matched literally and without
    // regard to letter case; the create row (index 0) is bold throughout.
    function highlightMatch(text, search, index) {
        if (!text)
            return ""
        if (index === 0)
            return "<b>" + escapeMarkup(text) + "</b>"
        if (!search)
            return escapeMarkup(text)
        const pattern = new RegExp(search.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"), "gi")
        let result = ""
        let last = 0
        let match
        while ((match = pattern.exec(text)) !== null) {
            result += escapeMarkup(text.substring(last, match.index)) + "<b>" + escapeMarkup(match[0]) + "</b>"
            last = pattern.lastIndex
        }
        return result + escapeMarkup(text.substring(last))
    }

    height: visible && filteredModel ? Math.min(filteredModel.count, __maxItems) * __listHeight : 0

    Rectangle {
        id: autoCompleteRect
        anchors.fill: parent
        color: Colors.fadeGray
        clip: true
        layer.enabled: height > 0
        layer.effect: OpacityMask {
            maskSource: listMask
        }

        ListView {
            id: patientList
            objectName: "patientList"
            anchors.fill: parent
            model: root.filteredModel
            boundsBehavior: Flickable.StopAtBounds
            clip: true

            ScrollBar.vertical: ScrollBar {
                objectName: "suggestionScrollBar"
                width: 5
                policy: ScrollBar.AlwaysOn
                visible: root.filteredModel !== null && root.filteredModel.count > root.__maxItems
            }

            delegate: Rectangle {
                id: patientRect

                required property int index
                required property var model

                width: root.width
                height: root.__listHeight
                color: Colors.fadeGray

                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: root.idUpdated(patientRect.model.StudyId, patientRect.index)
                }

                Row {
                    anchors.fill: parent
                    anchors.topMargin: 5
                    anchors.bottomMargin: 5
                    anchors.leftMargin: 20
                    anchors.rightMargin: 20
                    spacing: 5
                    visible: patientRect.index === 0

                    Image {
                        id: addIcon
                        width: 30
                        height: 30
                        source: "qrc:/assets/images/AddDarkGray.svg"
                        sourceSize.width: 30
                        sourceSize.height: 30
                        fillMode: Image.PreserveAspectFit
                    }

                    Text {
                        objectName: "createLabel"
                        anchors.verticalCenter: addIcon.verticalCenter
                        text: root.highlightMatch(patientRect.model.StudyId, root.searchText, patientRect.index)
                        textFormat: Text.StyledText
                        font.pixelSize: Sizes.b2FontSize
                        color: Colors.darkGray
                    }
                }

                Column {
                    anchors.fill: parent
                    anchors.topMargin: 5
                    anchors.bottomMargin: 5
                    anchors.leftMargin: 20
                    anchors.rightMargin: 20
                    visible: patientRect.index !== 0

                    Rectangle {
                        width: parent.width
                        height: 1
                        color: Colors.lightGray
                    }

                    Text {
                        objectName: "studyIdLabel"
                        text: root.highlightMatch(patientRect.model.StudyId, root.searchText, patientRect.index)
                        textFormat: Text.StyledText
                        font.pixelSize: Sizes.b2FontSize
                        color: Colors.darkGray
                    }

                    Text {
                        objectName: "nameLabel"
                        text: root.highlightMatch(patientRect.model.PatientName, root.searchText, patientRect.index)
                        textFormat: Text.StyledText
                        font.pixelSize: Sizes.b3FontSize
                        color: Colors.lightGray
                    }
                }
            }
        }
    }

    Rectangle {
        id: listMask
        width: autoCompleteRect.width
        height: autoCompleteRect.height
        radius: 25
        visible: false
    }
}
