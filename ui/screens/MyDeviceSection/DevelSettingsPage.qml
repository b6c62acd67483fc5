import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Controls.Material.impl
import BrenvikSolo.Cpp.Extensions 1.0
import "../../global/."
import "../../store/."
import "../../components/Layout/."
import "../../components/MyDeviceSection/DeviceSettings/."

// Service settings of the connected device and the application's cloud update
// folder. A switch shows the device's value; a change that could not go out is
// put back at once, and every shadow the device reports sets all switches again.
Page {
    id: root
    objectName: "develSettingsPage"

    signal closeDevelSettingsScreen()

    property string __title: "DevelSettingsPage"

    property bool __saveToDisk: false
    property bool __serviceMode: false
    property bool __showHelp: false
    property bool __modelEye: false
    property string __updateFolder: ""

    readonly property int __optHeight: 60

    function loadShadow() {
        let shadow = {}
        try {
            shadow = JSON.parse(MainController.getDeviceShadow()) ?? {}
        } catch (error) {
            shadow = {}
        }
        const settings = shadow.settings ?? {}
        __saveToDisk = settings[SHADOW_KEYS.save_to_disk] ?? false
        __serviceMode = settings[SHADOW_KEYS.serviceMode] ?? false
        __showHelp = settings[SHADOW_KEYS.showHelp] ?? false
        __modelEye = settings[SHADOW_KEYS.modelEye] ?? false
        __updateFolder = settings[SHADOW_KEYS.updateFolder] ?? ""
        for (const row of [saveToDiskRow, serviceModeRow, showHelpRow, modelEyeRow])
            row.item.showValue()
        if (folderRow.item)
            folderRow.item.showFolder()
    }

    // type 1 save to disk, 2 service mode, 4 show help, 5 model eye.
    function __switchChanged(type, state) {
        const keys = { 1: SHADOW_KEYS.save_to_disk, 2: SHADOW_KEYS.serviceMode, 4: SHADOW_KEYS.showHelp,
                       5: SHADOW_KEYS.modelEye }
        if (!MainController.updateSettings(keys[type], state)) {
            for (const row of [saveToDiskRow, serviceModeRow, showHelpRow, modelEyeRow])
                row.item.showValue()
            return
        }
        if (type === 1)
            __saveToDisk = state
        else if (type === 2)
            __serviceMode = state
        else if (type === 4)
            __showHelp = state
        else if (type === 5)
            __modelEye = state
    }

    Component.onCompleted: loadShadow()

    Connections {
        target: MainController
        function onDeviceShadowUpdated() {
            root.loadShadow()
        }
    }

    background: Rectangle {
        color: Colors.background
    }

    header: TopNavBarDevelSettings {
        objectName: "topNavBarDevelSettings"
        onReturnBtnClicked: root.closeDevelSettingsScreen()
    }

    Component {
        id: toggleComponent

        Item {
            id: row
            readonly property int type: parent ? parent.type : 0
            readonly property string key: parent ? parent.key : ""
            readonly property bool value: parent ? parent.value : false

            function showValue() {
                rowSwitch.showValue()
            }

            Text {
                anchors.left: parent.left
                width: row.width - rowSwitch.width - 20
                height: row.height
                text: row.key
                font.pixelSize: Sizes.b2FontSize
                color: "black"
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
            }

            SettingsSwitch {
                id: rowSwitch
                objectName: "develSwitch"
                anchors.right: parent.right
                anchors.rightMargin: 40
                anchors.verticalCenter: parent.verticalCenter
                value: row.value
                onSwitched: (state) => root.__switchChanged(row.type, state)
            }
        }
    }

    Component {
        id: textInputComponent

        Item {
            id: row
            readonly property string key: parent ? parent.key : ""
            readonly property string value: parent ? parent.value : ""

            function showFolder() {
                if (!folderInput.enabled)
                    folderInput.text = row.value
            }
            function acceptable(text) {
                return /^[0-9A-Za-z]{1,10}$/.test(text)
            }
            function endEditing() {
                if (folderInput.enabled) {
                    folderInput.enabled = false
                    folderInput.focus = false
                }
            }

            Text {
                anchors.left: parent.left
                width: row.width - 100 - 20
                height: row.height
                text: row.key
                font.pixelSize: Sizes.b2FontSize
                color: "black"
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.WordWrap
            }

            Pane {
                anchors.right: parent.right
                anchors.rightMargin: 60
                anchors.verticalCenter: parent.verticalCenter
                width: 100
                height: 26
                padding: 0
                Material.elevation: 4
                background: Rectangle {
                    color: Colors.vxWhite
                    radius: 5
                    layer.enabled: true
                    layer.effect: ElevationEffect {
                        elevation: 4
                    }
                }

                TextInput {
                    id: folderInput
                    objectName: "updateFolderInput"
                    anchors.fill: parent
                    enabled: false
                    text: row.value
                    color: Colors.slateGray
                    font.pixelSize: Sizes.b2FontSize
                    font.underline: false
                    horizontalAlignment: TextInput.AlignHCenter
                    verticalAlignment: TextInput.AlignVCenter
                    maximumLength: 10
                    validator: RegularExpressionValidator {
                        regularExpression: /[0-9A-Za-z]+/
                    }

                    Keys.onPressed: (event) => {
                        if (event.key !== Qt.Key_Return && event.key !== Qt.Key_Enter)
                            return
                        event.accepted = true
                        if (!row.acceptable(text))
                            text = "Release"
                        row.endEditing()
                    }
                    onEditingFinished: {
                        MainController.updateSettings(SHADOW_KEYS.updateFolder, text)
                        row.endEditing()
                    }
                    // Leaving the field with no acceptable entry stores nothing and shows
                    // the stored folder again.
                    onActiveFocusChanged: {
                        if (activeFocus)
                            return
                        if (!row.acceptable(text))
                            text = row.value
                        row.endEditing()
                    }
                }

                MouseArea {
                    objectName: "updateFolderPressArea"
                    anchors.fill: parent
                    cursorShape: Qt.IBeamCursor
                    onPressed: (mouse) => {
                        mouse.accepted = true
                        if (folderInput.enabled)
                            return
                        folderInput.enabled = true
                        folderInput.focus = true
                        folderInput.forceActiveFocus()
                    }
                }
            }
        }
    }

    PageContent {
        anchors.topMargin: 20

        Column {
            objectName: "develSettingsColumn"
            width: Math.max(Qt.platform.os === "android" ? 40 : Sizes.develSettingsColumnMinimumWidth,
                            Math.min(Sizes.develSettingsColumnMaximumWidth, parent.width))
            height: parent.height
            anchors.horizontalCenter: ViewportStore.screenType !== Sizes.ScreenSize.Large ? parent.horizontalCenter
                                                                                           : undefined
            anchors.left: ViewportStore.screenType === Sizes.ScreenSize.Large ? parent.left : undefined

            Loader {
                id: saveToDiskRow
                objectName: "saveToDiskRow"
                property int type: 1
                property string key: VxLanguage.translatedText.Settings.SaveImgs
                property bool value: root.__saveToDisk
                width: parent.width
                height: root.__optHeight
                sourceComponent: toggleComponent
            }

            Loader {
                id: serviceModeRow
                objectName: "serviceModeRow"
                property int type: 2
                property string key: VxLanguage.translatedText.Settings.ServiceMode
                property bool value: root.__serviceMode
                width: parent.width
                height: root.__optHeight
                sourceComponent: toggleComponent
            }

            Loader {
                id: showHelpRow
                objectName: "showHelpRow"
                property int type: 4
                property string key: VxLanguage.translatedText.Settings.Help_label
                property bool value: root.__showHelp
                width: parent.width
                height: root.__optHeight
                sourceComponent: toggleComponent
            }

            Loader {
                id: modelEyeRow
                objectName: "modelEyeRow"
                property int type: 5
                property string key: VxLanguage.translatedText.Settings.ModelEye
                property bool value: root.__modelEye
                width: parent.width
                height: root.__optHeight
                sourceComponent: toggleComponent
            }

            Loader {
                id: folderRow
                objectName: "updateFolderRow"
                property string key: VxLanguage.translatedText.Settings.FirmwareUpdateFolder
                property string value: root.__updateFolder
                width: parent.width
                height: root.__optHeight
                sourceComponent: textInputComponent
            }
        }
    }
}
