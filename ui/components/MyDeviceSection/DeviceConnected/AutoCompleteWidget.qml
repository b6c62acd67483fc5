import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import "../../../global/."

// The suggestions under the study-id field while a study id is typed: first the row
// that creates a patient, then the patients the host found, each with the typed
// text in bold. A click on a row reports its study id and index. The field moves the
// highlight with the arrow keys (moveHighlight) and takes the highlighted row with
// Return (pickHighlighted); as the text changes the highlight goes to the patient
// whose id is the typed text, else to the first whose id begins with it, else to none.
Item {
    id: root

    required property string searchText
    required property ListModel filteredModel

    // The highlighted row; -1 for none.
    property int currentIndex: -1

    signal idUpdated(string id, int index)

    readonly property int __listHeight: 40
    readonly property int __maxItems: 5

    // The patient row whose id is the typed text (letter case counting, then not),
    // else the first whose id begins with it, or -1.
    function __completedRow() {
        const count = __rowCount()
        if (!searchText)
            return -1
        const typed = searchText.toLowerCase()
        let sameLetters = -1
        let firstBeginning = -1
        for (let i = 1; i < count; ++i) {
            const id = String(filteredModel.get(i).StudyId || "")
            if (id === searchText)
                return i
            const lower = id.toLowerCase()
            if (sameLetters < 0 && lower === typed)
                sameLetters = i
            if (firstBeginning < 0 && lower.startsWith(typed))
                firstBeginning = i
        }
        return sameLetters >= 0 ? sameLetters : firstBeginning
    }

    function __rowCount() {
        return filteredModel ? filteredModel.count : 0
    }

    function __showRow(index) {
        currentIndex = index
        if (index >= 0)
            patientList.positionViewAtIndex(index, ListView.Contain)
    }

    // Up (-1) or Down (+1): from no highlight Down reaches the first row and Up the
    // last; Up from the first row leaves no row highlighted.
    function moveHighlight(step) {
        const count = __rowCount()
        if (count === 0)
            return
        if (currentIndex < 0)
            __showRow(step > 0 ? 0 : count - 1)
        else
            __showRow(Math.max(-1, Math.min(count - 1, currentIndex + step)))
    }

    // Reports the highlighted row as a click would; false when none is highlighted.
    function pickHighlighted() {
        if (!visible || currentIndex < 0 || currentIndex >= __rowCount())
            return false
        idUpdated(filteredModel.get(currentIndex).StudyId, currentIndex)
        return true
    }

    onSearchTextChanged: __showRow(__completedRow())
    onFilteredModelChanged: __showRow(__completedRow())
    onVisibleChanged: __showRow(visible ? __completedRow() : -1)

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
                color: patientRect.index === root.currentIndex ? Colors.activeBkgd : Colors.fadeGray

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
