import QtQuick
import QtQuick.Controls
import BrenvikSolo.Cpp.Extensions 1.0
import "../../../global/."
import "../../UI/."
import "../../PatientLogSection/."

// The result sets no patient owns, narrowed by a search; a click reports the set.
Popup {
    id: root

    required property string studyId
    property string filter: ""
    property ListModel __myDeviceRecords: ListModel {}

    signal recordAssigned(int patientId, string serialNumber, int resetIndex)

    function filterRecords() {
        __myDeviceRecords.clear()
        for (const row of MainController.getUnassignedFilteredRecords(filter)) {
            __myDeviceRecords.append({ patientId: row.patientId, patientName: "", date: row.date,
                                       resetIndex: row.resetIndex, serialNumber: row.serialNumber,
                                       studyID: row.studyID, textColor: String(Colors.slateGray) })
        }
    }

    width: 400
    padding: 20
    modal: true
    focus: true
    anchors.centerIn: Overlay.overlay
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onAboutToShow: filterRecords()

    background: Rectangle {
        color: Colors.vxWhite
        radius: 25
    }

    contentItem: Column {
        spacing: 15

        SearchBarTopNavigation {
            objectName: "searchBar"
            anchors.right: parent.right
            width: 200
            height: 30
            placeHolderText: VxLanguage.translatedText.PatientLog.SearchRecords
            onSearchTextChanged: (query) => {
                root.filter = query
                root.filterRecords()
            }
        }

        Row {
            width: parent.width
            height: 50

            Repeater {
                model: [VxLanguage.translatedText.PatientLog.SerialNo, VxLanguage.translatedText.PatientLog.DeviceID,
                        VxLanguage.translatedText.PatientLog.Date]

                ColumnHeader {
                    required property string modelData
                    width: parent.width / 3
                    height: parent.height
                    componentText: modelData
                    isButton: false
                }
            }
        }

        Text {
            visible: root.__myDeviceRecords.count === 0
            text: VxLanguage.translatedText.PatientLog.NoRecords
            color: Colors.darkGray
            font.pixelSize: Sizes.b1FontSize
        }

        ListView {
            id: recordsList
            objectName: "recordsList"
            width: parent.width
            height: 335
            clip: true
            model: root.__myDeviceRecords
            delegate: TestRecord {
                required property int index
                required property int resetIndex
                width: recordsList.width
                height: 31.5
                anyChecked: false
                patientsRecordsActive: false
                checked: false
                popUp: true
                screeningPassed: false
                screeningEnabled: false
                onClicked: {
                    root.recordAssigned(patientId, serialNumber, resetIndex)
                    root.close()
                }
            }
        }
    }
}
