import QtQuick
import QtQuick.Controls
import BrenvikSolo.Cpp.Extensions 1.0
import "../../../global/."
import "../../../store/."
import "../../UI/."
import "../../PatientLogSection/."

// The result sets of the device that no patient owns yet, narrowed by a search
// field, for the patient page to pick one from. The pop-up assigns nothing: a click
// on a row reports that set and closes it. Closing only hides it, so the query
// stays for the next opening, which reads the list anew.
Popup {
    id: root

    // The patient the pop-up serves; kept for the host, not shown.
    required property string studyId
    property string filter: ""

    signal recordAssigned(int patientId, string serialNumber, int resetIndex)

    property ListModel __myDeviceRecords: ListModel {}
    property string __searchText: ""
    readonly property int __windowWidth: 400
    readonly property int __cornerRadius: 25
    readonly property int __contentPadding: 20
    readonly property int __searchBarWidth: 200
    readonly property int __searchBarHeight: 30
    readonly property int __spacing: 15
    readonly property int __headerHeight: 50
    readonly property real __itemHeight: 45
    readonly property real __columnWidth: contentContainer.width / 3

    function filterRecords() {
        __myDeviceRecords.clear()
        const rows = MainController.getUnassignedFilteredRecords(filter)
        for (const row of rows) {
            __myDeviceRecords.append({ patientId: row.patientId, patientName: "", date: row.date,
                                       resetIndex: row.resetIndex, serialNumber: row.serialNumber,
                                       studyID: row.studyID, textColor: String(Colors.slateGray) })
        }
    }

    width: __windowWidth
    anchors.centerIn: Overlay.overlay
    padding: __contentPadding
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    onAboutToShow: filterRecords()

    background: Rectangle {
        color: Colors.vxWhite
        radius: root.__cornerRadius
    }

    contentItem: Item {
        id: contentContainer
        objectName: "contentContainer"
        implicitWidth: root.__windowWidth - 2 * Sizes.lateralPadding
        implicitHeight: 500

        Column {
            anchors.fill: parent
            spacing: root.__spacing

            SearchBarTopNavigation {
                id: searchBar
                objectName: "searchBar"
                x: parent.width - width
                width: root.__searchBarWidth
                height: root.__searchBarHeight
                text: root.__searchText
                placeHolderText: VxLanguage.translatedText.PatientLog.SearchRecords

                onSearchTextChanged: (query) => {
                    root.filter = query
                    root.filterRecords()
                }
            }

            HorizontalSeparator {
                id: sep
                width: parent.width
            }

            Row {
                id: columnHeaderContainer
                objectName: "columnHeaderContainer"
                width: parent.width
                height: root.__headerHeight

                ColumnHeader {
                    objectName: "serialNumberHeader"
                    width: root.__columnWidth
                    componentText: VxLanguage.translatedText.PatientLog.SerialNo
                    isButton: false
                }

                ColumnHeader {
                    objectName: "deviceIdHeader"
                    width: root.__columnWidth
                    componentText: VxLanguage.translatedText.PatientLog.DeviceID
                    isButton: false
                }

                ColumnHeader {
                    objectName: "dateHeader"
                    width: root.__columnWidth
                    componentText: VxLanguage.translatedText.PatientLog.Date
                    isButton: false
                }
            }

            Item {
                id: noRecordsMessageContainer
                objectName: "noRecordsMessageContainer"
                width: parent.width
                height: root.__headerHeight
                visible: root.__myDeviceRecords.count === 0

                Text {
                    id: noRecordsMessage
                    objectName: "noRecordsMessage"
                    anchors.fill: parent
                    text: VxLanguage.translatedText.PatientLog.NoRecords
                    color: Colors.darkGray
                    font.pixelSize: Sizes.b1FontSize
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    clip: true
                }
            }

            Item {
                id: listViewContainer
                objectName: "listViewContainer"
                width: parent.width
                height: contentContainer.height - root.__headerHeight - sep.height - searchBar.height
                        - 3 * root.__spacing

                ListView {
                    id: recordsList
                    objectName: "recordsList"
                    anchors.fill: parent
                    spacing: 0
                    clip: true
                    model: root.__myDeviceRecords
                    delegate: deviceRecordsDelegate
                    cacheBuffer: Math.max(0, listViewContainer.height)
                    interactive: contentHeight > height
                    boundsBehavior: Flickable.StopAtBounds

                    ScrollBar.vertical: ScrollBarDefault {
                        objectName: "scrollBar"
                        anchors.right: parent.right
                        visible: recordsList.contentHeight > recordsList.height
                    }
                }
            }
        }
    }

    Component {
        id: deviceRecordsDelegate

        Rectangle {
            id: checkDelegate

            required property int patientId
            required property string studyID
            required property string patientName
            required property string date
            required property string serialNumber
            required property int resetIndex
            required property string textColor

            width: listViewContainer.width
            height: root.__itemHeight
            color: Colors.vxWhite

            TestRecord {
                id: record
                objectName: "record"
                width: parent.width
                height: 0.7 * root.__itemHeight
                patientId: checkDelegate.patientId
                studyID: checkDelegate.studyID
                patientName: checkDelegate.patientName
                date: checkDelegate.date
                serialNumber: checkDelegate.serialNumber
                textColor: checkDelegate.textColor
                anyChecked: false
                patientsRecordsActive: false
                checked: false
                popUp: true
                screeningPassed: false
                screeningEnabled: false

                onClicked: {
                    root.recordAssigned(checkDelegate.patientId, checkDelegate.serialNumber, checkDelegate.resetIndex)
                    root.close()
                }
            }
        }
    }
}
