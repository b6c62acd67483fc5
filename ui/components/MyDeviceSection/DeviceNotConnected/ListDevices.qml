import QtQuick
import QtQuick.Controls
import "../../../global/."
import "../../../store/."
import "../../UI/."

// A titled list of devices. It shows exactly the rows of the model its owner
// hands it and changes nothing itself: clicks, deletions, scan requests and
// every change of the search text go up as signals, by row position in that
// model, and the owner acts (connects, forgets, scans, refills its model).
Item {
    id: root

    required property string headerTitle
    required property ListModel devicesList
    // The height the owner grants on Large screens; it caps the list body there.
    required property int availableHeight
    property string searchText: ""
    property bool showScanning: false
    property bool playScanning: false
    property bool enableDelete: false

    signal deviceClicked(int index)
    signal deleteDeviceClicked(int index)
    signal scanClicked()
    signal searchDevicesChanged(string query)

    readonly property int __headerHeight: 50
    readonly property int __searchBarHeight: 25
    readonly property int __searchBarWidth: 200
    readonly property int __itemHeight: 45
    readonly property int __margin: 10
    readonly property int __iconHeight: Math.trunc(__itemHeight * 0.7)
    readonly property int __checkHeight: Math.trunc(__itemHeight * 0.35)

    // The marks of the delete mode: the positions of the marked rows.
    property int __nChecked: 0
    readonly property bool __anyChecked: __nChecked > 0
    property var __indexArray: []
    property bool __reportingDeletions: false

    readonly property bool __deleteOffered: enableDelete && !showScanning
    readonly property bool __isAndroid: Qt.platform.os === "android"
    readonly property int __rowsHeight: devicesList ? devicesList.count * __itemHeight : 0
    readonly property bool __scrolls: ViewportStore.screenType === Sizes.ScreenSize.Large
                                      && __rowsHeight > availableHeight - __headerHeight
    readonly property int __bodyHeight: __scrolls ? availableHeight - __headerHeight : __rowsHeight

    implicitHeight: header.height + __bodyHeight

    function __mark(position) {
        if (__indexArray.indexOf(position) !== -1)
            return
        __indexArray = __indexArray.concat([position])
        __nChecked += 1
    }

    function __unmark(position) {
        const at = __indexArray.indexOf(position)
        if (at === -1)
            return
        const marks = __indexArray.slice()
        marks.splice(at, 1)
        __indexArray = marks
        __nChecked -= 1
    }

    function __dropMarks() {
        __indexArray = []
        __nChecked = 0
    }

    // Highest position first: the owner removes the reported row before the next
    // report, which leaves every lower position naming the same row.
    function __deleteMarked() {
        const positions = __indexArray.slice().sort((a, b) => b - a)
        __reportingDeletions = true
        for (const position of positions) {
            deleteDeviceClicked(position)
            __unmark(position)
        }
        __reportingDeletions = false
        __dropMarks()
    }

    // A mark is a position: once the owner refills the model for any other
    // reason it may name another device, so every mark goes.
    function __rowsChanged() {
        if (!__reportingDeletions && __nChecked > 0)
            __dropMarks()
    }

    onDevicesListChanged: __dropMarks()

    Connections {
        target: root.devicesList

        function onRowsInserted() {
            root.__rowsChanged()
        }
        function onRowsRemoved() {
            root.__rowsChanged()
        }
        function onRowsMoved() {
            root.__rowsChanged()
        }
        function onModelReset() {
            root.__rowsChanged()
        }
        function onDataChanged() {
            root.__rowsChanged()
        }
    }

    Item {
        id: header
        objectName: "listHeader"
        width: root.width - 2 * root.__iconHeight
        height: root.__headerHeight + 2 * root.__searchBarHeight

        Text {
            id: title
            objectName: "listTitle"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width
            height: Sizes.h3FontSize
            text: root.headerTitle
            color: Colors.slateGray
            font.pixelSize: Sizes.b2FontSize
            font.bold: true
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            clip: true
        }

        SearchBarTopNavigation {
            id: searchBar
            objectName: "searchBar"
            anchors.top: title.bottom
            anchors.topMargin: 10
            width: root.__searchBarWidth
            height: root.__searchBarHeight
            visible: root.headerTitle === VxLanguage.translatedText.Device.PrevConnected
            text: root.searchText
            placeHolderText: VxLanguage.translatedText.Device.SearchDevices

            onSearchTextChanged: (searchStr) => root.searchDevicesChanged(searchStr)
        }
    }

    Item {
        id: deleteBtn
        objectName: "deleteBtn"
        x: header.width
        anchors.verticalCenter: header.verticalCenter
        width: root.__iconHeight
        height: root.__iconHeight
        visible: root.__deleteOffered && root.__anyChecked

        Image {
            anchors.centerIn: parent
            width: 0.6 * parent.width
            height: width
            sourceSize.width: width
            sourceSize.height: height
            fillMode: Image.PreserveAspectFit
            source: deleteArea.pressed ? "qrc:/assets/images/DeleteOrange.svg"
                                       : "qrc:/assets/images/DeleteSlateGray.svg"
        }

        MouseArea {
            id: deleteArea
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: root.__deleteMarked()
        }
    }

    Item {
        id: scanningIconContainer
        objectName: "scanningIconContainer"
        x: header.width
        anchors.verticalCenter: header.verticalCenter
        width: root.__iconHeight
        height: root.__iconHeight
        visible: root.showScanning

        Image {
            anchors.centerIn: parent
            width: parent.width
            height: parent.height
            sourceSize.width: width
            sourceSize.height: height
            fillMode: Image.PreserveAspectFit
            source: "qrc:/assets/images/LoadingIconOrange.svg"
            visible: !root.playScanning
        }

        AnimatedImage {
            objectName: "scanSpinner"
            anchors.centerIn: parent
            width: 0.9 * parent.width
            height: width
            fillMode: Image.PreserveAspectFit
            source: "qrc:/assets/images/FadingLinesSpinnerAnimation.gif"
            visible: root.playScanning
            playing: root.playScanning
        }

        MouseArea {
            anchors.fill: parent
            cursorShape: root.playScanning ? Qt.ArrowCursor : Qt.PointingHandCursor
            onClicked: root.scanClicked()
        }
    }

    ListView {
        id: listView
        objectName: "devicesListView"
        anchors.top: header.bottom
        width: root.width
        height: root.__bodyHeight
        model: root.devicesList
        clip: true
        interactive: root.__scrolls
        boundsBehavior: Flickable.StopAtBounds

        ScrollBar.vertical: ScrollBarDefault {
            objectName: "listScrollBar"
            anchors.right: parent.right
            policy: root.__scrolls ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
            visible: root.__scrolls
        }

        remove: Transition {
            NumberAnimation {
                property: "opacity"
                to: 0
                duration: 250
            }
        }
        displaced: Transition {
            NumberAnimation {
                properties: "x,y"
                duration: 250
            }
        }

        delegate: Item {
            id: row
            objectName: "deviceRow"

            required property int index
            required property string devName

            readonly property bool checked: root.__indexArray.indexOf(index) !== -1
            readonly property bool __hovered: rowHover.hovered && root.enabled && !root.__isAndroid

            function checkAction() {
                if (checked)
                    root.__unmark(index)
                else
                    root.__mark(index)
            }

            function resetChecked() {
                root.__unmark(index)
            }

            function startRipple() {
                ripple.width = 0
                ripple.visible = true
                rippleGrowth.restart()
            }

            function stopRipple() {
                rippleGrowth.stop()
                ripple.visible = false
                ripple.width = 0
            }

            width: listView.width
            height: root.__itemHeight

            HoverHandler {
                id: rowHover
                cursorShape: Qt.PointingHandCursor
            }

            Rectangle {
                anchors.fill: parent
                color: row.__hovered ? Colors.fadeGray : "transparent"
            }

            // The press band of touch platforms.
            Rectangle {
                id: ripple
                anchors.centerIn: parent
                width: 0
                height: parent.height
                radius: height / 2
                color: Colors.fadeGray
                visible: false
            }

            NumberAnimation {
                id: rippleGrowth
                target: ripple
                property: "width"
                from: 0
                to: 1.2 * root.width
                duration: 1000
            }

            Row {
                anchors.verticalCenter: parent.verticalCenter
                spacing: root.__margin

                Item {
                    id: nameArea
                    objectName: "nameArea"
                    width: row.width - root.__iconHeight - root.__margin
                    height: root.__iconHeight

                    Image {
                        id: deviceIcon
                        width: root.__iconHeight
                        height: root.__iconHeight
                        sourceSize.width: width
                        sourceSize.height: height
                        fillMode: Image.PreserveAspectFit
                        source: "qrc:/assets/images/DeviceIconLightGray.svg"
                    }

                    Text {
                        objectName: "deviceName"
                        anchors.left: deviceIcon.right
                        anchors.leftMargin: root.__margin
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: row.devName
                        color: "black"
                        font.pixelSize: Sizes.b2FontSize
                        elide: Text.ElideRight
                    }

                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor

                        onClicked: root.deviceClicked(row.index)
                        // A long press is never a click; on touch platforms it marks the row.
                        onPressAndHold: {
                            if (root.__isAndroid && root.__deleteOffered)
                                row.checkAction()
                        }
                        onPressed: {
                            if (root.__isAndroid)
                                row.startRipple()
                        }
                        onReleased: row.stopRipple()
                        onCanceled: row.stopRipple()
                    }
                }

                Item {
                    width: root.__iconHeight
                    height: root.__iconHeight

                    Rectangle {
                        objectName: "checkBox"
                        anchors.centerIn: parent
                        width: root.__checkHeight
                        height: root.__checkHeight
                        visible: root.__deleteOffered && (row.__hovered || root.__anyChecked)
                        color: row.checked ? Colors.slateGray : Colors.vxWhite
                        border.width: row.checked ? 0 : 1
                        border.color: checkArea.pressed ? Colors.darkGray : Colors.lightGray

                        Image {
                            anchors.fill: parent
                            sourceSize.width: width
                            sourceSize.height: height
                            source: "qrc:/assets/images/TickWhite.svg"
                            visible: row.checked
                        }

                        MouseArea {
                            id: checkArea
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: row.checkAction()
                        }
                    }
                }
            }
        }
    }
}
