import QtQuick
import QtQuick.Controls
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../../store/."
import "../../components/UI/."
import "../../components/Loaders/."
import "../../components/Messages/."
import "../../components/MyDeviceSection/DeviceNotConnected/."

// The My Device tab while no device is connected: whether Bluetooth is on, the
// devices connected before and those found nearby. A tap connects, the delete
// mode forgets, and failures come back as messages. The page keeps only what it
// shows: the link's state and the devices come from the facade, and the page
// learns of a connection from the status report (the section then replaces it).
Page {
    id: root
    objectName: "deviceNotConnectedPage"

    required property string language
    required property ListModel languageOptions
    required property int dataUsagePolicy

    signal languageSelectedChanged(string newLanguageID)
    signal signOutBtnClicked()

    property string __title: "DeviceNotConnectedPage"
    // Follows the facade until the first status report; from then on the reports set it.
    property int __btStatus: MainController.bluetoothStatus
    property ListModel __pairedDevices: ListModel {}
    property ListModel __pairedDevicesFiltered: ListModel {}
    property ListModel __nearbyDevices: ListModel {}
    readonly property int __nColumns: updateNColumns()
    property string __filter: ""
    property bool __connecting: false

    // How long an attempt may stay unresolved: after its last reported error, and
    // after the tap (or a sent code) when the link reports nothing at all.
    property int giveUpInterval: 8000
    property int tapGiveUpInterval: 30000

    readonly property bool __btOn: __btStatus !== ENUMS.BTOFF
    readonly property bool __isLarge: ViewportStore.screenType === Sizes.ScreenSize.Large
    readonly property bool __threeColumns: __nColumns === 3
    readonly property bool __isAndroid: Qt.platform.os === "android"
    readonly property bool __isMacOs: Qt.platform.os === "osx" || Qt.platform.os === "macos"
    readonly property int __viewHeight: height - topNavBar.height
    // What the two device lists may fill on a Large screen, below the grid's inset and
    // above an equal margin. A list may grow 50 px beyond the height it is granted.
    readonly property int __listsHeight: __viewHeight - 2 * Sizes.lateralPadding
    readonly property int __listGrowth: 50
    readonly property int __subColumnMinimumWidth: __isAndroid ? 40 : Sizes.notConnectedColumnMinimumWidth
    readonly property int __separatorColumnMinimumWidth: __isAndroid ? 1 : Sizes.notConnectedColumnSpacing

    function updateBluetoothStatus(status, name, mac, error) {
        switch (status) {
        case ENUMS.BTOFF:
            __btStatus = status
            __endConnecting()
            __nearbyDevices.clear()
            break
        case ENUMS.BTON:
            // The link retries by itself after a failure: the attempt goes on.
            __btStatus = status
            break
        case ENUMS.PAIRING:
            __btStatus = status
            __connecting = true
            connectGiveUpTimer.stop()
            break
        case ENUMS.SCANNING:
            __btStatus = status
            __endConnecting()
            __addNearbyDevice(name, mac)
            break
        case ENUMS.CONNECTED:
            __btStatus = status
            __endConnecting()
            break
        }
    }

    // "alias,address;alias,address": entries without both fields are skipped.
    function updatePairedDevicesList(devicesStr) {
        __pairedDevices.clear()
        for (const entry of String(devicesStr).split(";")) {
            const fields = entry.split(",")
            if (fields.length >= 2 && fields[0] !== "" && fields[1] !== "")
                __pairedDevices.append({ devName: fields[0], devMAC: fields[1] })
        }
    }

    function filterPairedDevicesList(filter) {
        __pairedDevicesFiltered.clear()
        const query = String(filter).toLowerCase()
        for (let i = 0; i < __pairedDevices.count; ++i) {
            const device = __pairedDevices.get(i)
            if (device.devName.toLowerCase().indexOf(query) !== -1)
                __pairedDevicesFiltered.append({ devName: device.devName, devMAC: device.devMAC })
        }
    }

    function updateNColumns() {
        return ViewportStore.screenType === Sizes.ScreenSize.Large && __btStatus !== ENUMS.BTOFF ? 3 : 1
    }

    function showConnectionErrorMessage(errorType) {
        const texts = VxLanguage.translatedText.Messages
        switch (errorType) {
        case ENUMS.PAIRING_ERROR:
            __showMessage(Message.Type.Error, texts.BTError1, texts.BTError1_2, Message.Buttons.Ok)
            break
        case ENUMS.NO_HOST_AVAILABLE:
            __showMessage(Message.Type.Error, texts.BTError2, texts.BTError2_2, Message.Buttons.Ok)
            break
        case ENUMS.READ_WRITE_ERROR:
        case ENUMS.UNKOWN_CONN_ERROR:
            __showMessage(Message.Type.Error, texts.BTError3, texts.BTError3_2, Message.Buttons.Ok)
            break
        case ENUMS.HOST_CLOSED_CONNECTION:
            __showMessage(Message.Type.Warning, texts.BTError4, texts.BTError4_2, Message.Buttons.Ok)
            break
        }
    }

    // Power-off and input/output failures are handled by the link itself.
    function showScanError(errorType) {
        const texts = VxLanguage.translatedText.Messages
        switch (errorType) {
        case ENUMS.UNSUPPORTED_PLATFORM:
        case ENUMS.UNSUPPORTED_DISCOVERY:
            __showMessage(Message.Type.Error, texts.ScanError1, texts.ScanError1_2, Message.Buttons.Ok)
            break
        case ENUMS.LOCATION_IS_OFF:
            __showMessage(Message.Type.Standard, texts.ScanError2, texts.ScanError2_2, Message.Buttons.Ok)
            break
        case ENUMS.UNKNOWN_SCAN_ERROR:
            __showMessage(Message.Type.Error, texts.ScanError1, texts.ScanError3_2, Message.Buttons.Ok)
            break
        case ENUMS.NO_LOCAL_ADAPTER:
            __showMessage(Message.Type.Error, texts.ScanError4, texts.ScanError4_2, Message.Buttons.None)
            break
        }
    }

    function showBluetoothSecurityMsg(type) {
        btSecurityMsg.msgType = type
        btSecurityMsg.open()
    }

    // The one message of the page. A report that comes while it is open takes its
    // place; opening it again lets it pick the icon and highlight of the new type.
    function __showMessage(type, primary, secondary, buttons) {
        msg.msgType = type
        msg.primaryInfo = primary
        msg.secondaryInfo = secondary
        msg.standardButtons = buttons
        if (msg.visible)
            msg.close()
        msg.open()
    }

    // The link reports each device once per scan, and never a paired one here.
    function __addNearbyDevice(name, mac) {
        if (name === "" || mac === "")
            return
        for (let i = 0; i < __pairedDevices.count; ++i) {
            if (__pairedDevices.get(i).devMAC === mac)
                return
        }
        __nearbyDevices.append({ devName: name, devMAC: mac })
    }

    function __connectTo(devices, index) {
        if (__connecting || index < 0 || index >= devices.count)
            return
        __connecting = true
        __armGiveUp(tapGiveUpInterval)
        MainController.connectToDevice(devices.get(index).devMAC)
    }

    function __forget(index) {
        if (index < 0 || index >= __pairedDevicesFiltered.count)
            return
        MainController.deletePairedDevice(__pairedDevicesFiltered.get(index).devMAC)
    }

    function __armGiveUp(interval) {
        connectGiveUpTimer.interval = interval
        connectGiveUpTimer.restart()
    }

    function __endConnecting() {
        __connecting = false
        connectGiveUpTimer.stop()
    }

    // The user ends the attempt: the facade reports BTON before it returns.
    function __cancelAttempt(popup) {
        MainController.disconnectFromDevice()
        __endConnecting()
        popup.close()
    }

    function __startScanningIfOn() {
        if (__btStatus === ENUMS.BTON)
            MainController.startScanning()
    }

    Component.onCompleted: {
        updatePairedDevicesList(MainController.pairedDevicesList)
        filterPairedDevicesList(__filter)
        if (__btStatus === ENUMS.BTON || __btStatus === ENUMS.SCANNING)
            firstScanTimer.start()
        MainController.isDeviceNotConnectedPageActive(true)
    }

    // The scan starts once the section has put the page in place: the facade
    // reports SCANNING from inside the call, and the section acts on that report.
    // A scan that runs already found its devices before this page existed: it
    // starts again so that they are reported to this page too.
    Timer {
        id: firstScanTimer
        interval: 0
        onTriggered: {
            if (root.__btStatus === ENUMS.BTON || root.__btStatus === ENUMS.SCANNING)
                MainController.startScanning()
        }
    }

    Connections {
        target: MainController

        function onBluetoothStatusChanged(status, name, mac, error) {
            root.updateBluetoothStatus(status, name, mac, error)
            btSecurityMsg.close()
        }
        function onPairedDevicesListChanged(devicesStr) {
            root.updatePairedDevicesList(devicesStr)
            root.filterPairedDevicesList(root.__filter)
        }
        function onStartScanningStarted() {
            root.__nearbyDevices.clear()
        }
        function onBtConnectionErrorOccurred(errorType) {
            if (root.__connecting)
                root.__armGiveUp(root.giveUpInterval)
            root.showConnectionErrorMessage(errorType)
        }
        function onBtScanErrorOccurred(errorType) {
            root.__endConnecting()
            root.showScanError(errorType)
        }
        function onBluetoothSecurityRequested() {
            root.showBluetoothSecurityMsg(BtSecurityMessage.Type.Request)
        }
        function onBadSecurityCode() {
            root.showBluetoothSecurityMsg(BtSecurityMessage.Type.Error)
        }
        function onLanguageValuesSet() {
            if (MainController.isNoLocalAdapterAvailable() && !root.__isMacOs)
                root.showScanError(ENUMS.NO_LOCAL_ADAPTER)
        }
    }

    header: TopNavBarNotConnected {
        id: topNavBar
        objectName: "topNavBar"
        language: root.language
        languageOptions: root.languageOptions
        dataUsagePolicy: root.dataUsagePolicy

        onLanguageSelectedChanged: (newLanguageID) => root.languageSelectedChanged(newLanguageID)
        onSignOutBtnClicked: root.signOutBtnClicked()
        onDataPolicyChanged: (status) => MainController.setDataUsagePolicy(status)
    }

    background: Rectangle {
        color: Colors.background
    }

    Flickable {
        id: scrollArea
        objectName: "scrollArea"
        anchors.fill: parent
        // Small and Medium screens keep clear of the bottom navigation bar.
        anchors.bottomMargin: root.__isLarge ? 0 : 1.5 * Sizes.itemNavBarHeight
        contentWidth: width
        contentHeight: grid.y + grid.height
        flickableDirection: Flickable.VerticalFlick
        interactive: !root.__threeColumns
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        ScrollBar.vertical: ScrollBarDefault {
            objectName: "pageScrollBar"
            anchors.right: parent.right
            policy: root.__threeColumns ? ScrollBar.AlwaysOff : ScrollBar.AsNeeded
            visible: !root.__threeColumns && scrollArea.contentHeight > scrollArea.height
        }

        Item {
            id: grid
            objectName: "grid"

            // Three columns: Bluetooth, a separator and the devices; one column:
            // Bluetooth above the devices.
            readonly property real separatorWidth: root.__threeColumns
                                                   ? Math.max(root.__separatorColumnMinimumWidth,
                                                              Math.min(3 * Sizes.notConnectedColumnSpacing,
                                                                       width - 2 * root.__subColumnMinimumWidth))
                                                   : 0
            readonly property real columnWidth: root.__threeColumns ? (width - separatorWidth) / 2 : width
            readonly property real subColumnWidth: Math.max(root.__subColumnMinimumWidth,
                                                            Math.min(Sizes.notConnectedColumnMaximumWidth,
                                                                     columnWidth))

            x: Sizes.lateralPadding
            y: Sizes.lateralPadding
            width: scrollArea.width - 2 * Sizes.lateralPadding
            height: root.__threeColumns ? root.__viewHeight
                                        : btColumn.height + deviceColumn.height + Sizes.itemNavBarHeight

            Item {
                id: btColumn
                objectName: "btColumn"
                width: grid.columnWidth
                height: root.__threeColumns ? root.__viewHeight : btSubColumn.height

                Column {
                    id: btSubColumn
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: grid.subColumnWidth

                    // Lowers the strip in the window while Bluetooth is off.
                    Item {
                        width: parent.width
                        height: 140
                        visible: !root.__btOn && root.__isLarge
                    }

                    BluetoothState {
                        id: btStateSection
                        objectName: "btStateSection"
                        width: parent.width
                        bluetoothStatus: root.__btOn
                    }

                    HorizontalSeparator {
                        width: parent.width
                        visible: root.__btOn && !root.__threeColumns
                    }

                    Item {
                        width: parent.width
                        height: 200
                        visible: root.__btOn && root.__threeColumns
                    }
                }
            }

            Item {
                id: separatorColumn
                x: grid.columnWidth
                width: grid.separatorWidth
                height: grid.height
                visible: root.__threeColumns

                VerticalSeparator {
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: parent.top
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 30
                }
            }

            Item {
                id: deviceColumn
                objectName: "deviceColumn"
                x: root.__threeColumns ? grid.columnWidth + grid.separatorWidth : 0
                y: root.__threeColumns ? 0 : btColumn.height
                width: grid.columnWidth
                height: visible ? deviceSubColumn.height : 0
                visible: root.__btOn

                Column {
                    id: deviceSubColumn
                    x: root.__threeColumns ? 0 : (parent.width - width) / 2
                    width: grid.subColumnWidth

                    ListDevices {
                        id: pairedDevicesList
                        objectName: "pairedDevicesList"
                        width: parent.width
                        height: Math.max(implicitHeight, Sizes.minimumPairedListHeight)
                        headerTitle: VxLanguage.translatedText.Device.PrevConnected
                        devicesList: root.__pairedDevicesFiltered
                        searchText: root.__filter
                        enableDelete: true
                        availableHeight: (root.__listsHeight - listSeparator.height) / 2 - root.__listGrowth
                        enabled: !root.__connecting
                        opacity: root.__connecting ? 0.4 : 1

                        onSearchDevicesChanged: (query) => {
                            root.__filter = query
                            root.filterPairedDevicesList(root.__filter)
                        }
                        onDeviceClicked: (index) => root.__connectTo(root.__pairedDevicesFiltered, index)
                        onDeleteDeviceClicked: (index) => root.__forget(index)
                    }

                    HorizontalSeparator {
                        id: listSeparator
                        width: parent.width
                    }

                    ListDevices {
                        id: nearbyDevicesList
                        objectName: "nearbyDevicesList"
                        width: parent.width
                        height: Math.max(implicitHeight, root.__threeColumns ? availableHeight
                                                                             : Sizes.minimumNearbyListHeight)
                        headerTitle: VxLanguage.translatedText.Device.OtherDevices
                        devicesList: root.__nearbyDevices
                        showScanning: true
                        playScanning: root.__btStatus === ENUMS.SCANNING
                        availableHeight: root.__listsHeight - listSeparator.height - pairedDevicesList.height
                                         - root.__listGrowth
                        enabled: !root.__connecting
                        opacity: root.__connecting ? 0.4 : 1

                        onDeviceClicked: (index) => root.__connectTo(root.__nearbyDevices, index)
                        onScanClicked: root.__startScanningIfOn()
                    }
                }
            }
        }
    }

    AnimatedImage {
        id: connectingSpinner
        objectName: "connectingSpinner"
        anchors.centerIn: parent
        z: 10
        width: 80
        height: 80
        source: "qrc:/assets/images/FadingLinesSpinnerAnimation.gif"
        visible: root.__connecting
        playing: root.__connecting
    }

    Timer {
        id: connectGiveUpTimer
        objectName: "connectGiveUpTimer"
        interval: root.giveUpInterval

        // While the user types the code the device shows, the page waits on.
        onTriggered: {
            if (btSecurityMsg.visible)
                restart()
            else
                root.__connecting = false
        }
    }

    LoadingIndicator {
        id: loadingInd
        objectName: "loadingInd"
        visible: root.__btStatus === ENUMS.PAIRING
        info: VxLanguage.translatedText.Messages.LoadingInd1

        onCancelButtonClicked: root.__cancelAttempt(loadingInd)
    }

    Message {
        id: msg
        objectName: "msg"

        onOkButtonClicked: close()
        onCancelButtonClicked: close()
    }

    BtSecurityMessage {
        id: btSecurityMsg
        objectName: "btSecurityMsg"

        onOkButtonClicked: (code) => {
            if (msgType !== BtSecurityMessage.Type.Request) {
                root.__cancelAttempt(btSecurityMsg)
                return
            }
            MainController.sendBtSecurityCode(code)
            close()
            // The device answers with CONNECTED or a rejection; nothing else ends the wait.
            if (root.__connecting)
                root.__armGiveUp(root.tapGiveUpInterval)
        }
        onCancelButtonClicked: root.__cancelAttempt(btSecurityMsg)
    }
}
