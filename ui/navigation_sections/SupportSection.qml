import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import BrenvikSolo.Cpp.Extensions 1.0
import "../global/."
import "../store/."
import "../components/Layout/."
import "../components/Messages/."
import "../components/SupportSection/."
import "../screens/SupportSection/."

// The support tab: manual and contact links, the application update check and
// the entry to the technical support page, which opens only when the internet
// can be reached.
Page {
    id: root

    required property string language
    required property ListModel languageOptions
    required property int dataUsagePolicy

    signal languageSelectedChanged(string newLanguageID)
    signal signOutBtnClicked()

    readonly property int __optHeight: 60
    property bool showUpToDateMsg: false
    property bool showErrorMsg: false
    // One of the deployment's addresses (manual, contact, store, manualsPage,
    // onlineProbe), read when it is used: the deployment file may change meanwhile.
    function __webAddress(name) {
        return MainController.getSupportWebAddresses()[name] || ""
    }

    function showMsg(type: int) {
        updateMsg.msgType = type
        if (updateMsg.visible)
            updateMsg.close()
        updateMsg.open()
    }

    function isInternetAvailable(callback) {
        probe.url = __webAddress("onlineProbe")
        probe.isInternetAvailable(callback)
    }

    function openWebAddress(name) {
        const address = __webAddress(name)
        if (address)
            Qt.openUrlExternally(address)
    }

    function rowClicked(type) {
        switch (type) {
        case 1:
            openWebAddress("manual")
            break
        case 2:
            openWebAddress("contact")
            break
        case 3:
            showUpToDateMsg = true
            showErrorMsg = true
            checkMsg.open()
            MainController.updateApp()
            break
        case 4:
            isInternetAvailable((online) => {
                if (online) {
                    if (supportStackView.depth === 1)
                        supportStackView.push(technicalSupportPage)
                } else {
                    noInternetMessage.open()
                }
            })
            break
        }
    }

    background: Rectangle {
        color: Colors.vxWhite
    }

    header: TopNavBarSupport {
        id: topNavBar
        objectName: "topNavBarSupport"
        language: root.language
        languageOptions: root.languageOptions
        dataUsagePolicy: root.dataUsagePolicy
        enableBackButton: supportStackView.depth > 1

        onReturnBtnClicked: supportStackView.pop()
        onLanguageSelectedChanged: (newLanguageID) => root.languageSelectedChanged(newLanguageID)
        onSignOutBtnClicked: root.signOutBtnClicked()
        onDataPolicyChanged: (status) => MainController.setDataUsagePolicy(status)
    }

    OnlineProbe {
        id: probe
    }

    StackView {
        id: supportStackView
        objectName: "supportStackView"
        anchors.fill: parent
        // Below Large the bottom navigation bar lies over the section's lowest part.
        anchors.bottomMargin: ViewportStore.screenType === Sizes.ScreenSize.Large ? 0 : Sizes.itemNavBarHeight + 10
        initialItem: mainPage
    }

    Component {
        id: mainPage

        Item {
            objectName: "supportMainPage"

            Component.onCompleted: MainController.updateApp()

            PageContent {
                anchors.topMargin: 20

                ColumnLayout {
                    anchors.fill: parent
                    anchors.bottomMargin: root.__optHeight
                    spacing: 0

                    Item {
                        Layout.preferredHeight: 0
                    }

                    Column {
                        id: rowColumn
                        Layout.fillHeight: true
                        Layout.fillWidth: true
                        Layout.maximumWidth: Sizes.supportColumnMaximumWidth
                        // Never wider than the window leaves it.
                        Layout.minimumWidth: Qt.platform.os === "android"
                                             ? 40 : Math.min(Sizes.supportColumnMinimumWidth, root.width - 2 * Sizes.lateralPadding)
                        Layout.alignment: ViewportStore.screenType === Sizes.ScreenSize.Large
                                          ? Qt.AlignLeft | Qt.AlignTop : Qt.AlignHCenter | Qt.AlignTop

                        Repeater {
                            model: [
                                { type: 1, key: VxLanguage.translatedText.Support.ManualTxt,
                                  value: VxLanguage.translatedText.Support.ManualBtn },
                                { type: 2, key: VxLanguage.translatedText.Support.ContactTxt,
                                  value: VxLanguage.translatedText.Support.ContactBtn },
                                { type: 3, key: VxLanguage.translatedText.Support.UpdatesTxt,
                                  value: VxLanguage.translatedText.Support.UpdatesBtn },
                                { type: 4, key: VxLanguage.translatedText.TechnicalSupport.TechnicalSupport,
                                  value: VxLanguage.translatedText.TechnicalSupport.ServiceRequest }
                            ]

                            SupportRow {
                                required property var modelData
                                width: rowColumn.width
                                height: root.__optHeight
                                type: modelData.type
                                key: modelData.key
                                value: modelData.value
                                onActionClicked: (type) => root.rowClicked(type)
                            }
                        }
                    }
                }

                VersionLine {}
            }

            // Stays connected while the technical support page lies above.
            Connections {
                target: MainController

                function onAppAvailable(version, newFeatures) {
                    checkMsg.close()
                    if (version === "upToDate") {
                        if (root.showUpToDateMsg) {
                            root.showMsg(UpdateMessage.Type.UpToDate)
                            root.showUpToDateMsg = false
                        }
                        return
                    }
                    updateMsg.version = version
                    updateMsg.newFeatures = newFeatures
                    root.showMsg(UpdateMessage.Type.Update)
                }
                function onAppNetworkError() {
                    if (!root.showErrorMsg)
                        return
                    checkMsg.close()
                    root.showMsg(UpdateMessage.Type.NetworkError)
                    root.showErrorMsg = false
                }
                function onAppServerError() {
                    if (!root.showErrorMsg)
                        return
                    checkMsg.close()
                    root.showMsg(UpdateMessage.Type.ServerError)
                    root.showErrorMsg = false
                }
            }
        }
    }

    Component {
        id: technicalSupportPage

        TechnicalSupportPage {
            objectName: "technicalSupportPage"
            language: root.language
            languageOptions: root.languageOptions
            probeUrl: root.__webAddress("onlineProbe")
        }
    }

    UpdateMessage {
        id: checkMsg
        objectName: "supportCheckMsg"
        msgType: UpdateMessage.Type.Check
        msgTarget: UpdateMessage.Target.Duzurarov
        onCancelButtonClicked: {
            checkMsg.close()
            root.showUpToDateMsg = false
            root.showErrorMsg = false
            MainController.cancelAppUpdate()
        }
    }

    UpdateMessage {
        id: updateMsg
        objectName: "supportUpdateMsg"
        msgTarget: UpdateMessage.Target.Duzurarov
        onOkButtonClicked: {
            if (msgType === UpdateMessage.Type.Update)
                root.openWebAddress(Qt.platform.os === "android" ? "store" : "manualsPage")
            updateMsg.close()
        }
        onCancelButtonClicked: updateMsg.close()
    }

    Message {
        id: noInternetMessage
        objectName: "supportNoInternetMsg"
        msgType: Message.Type.Error
        primaryInfo: VxLanguage.translatedText.Messages.UpdateMsg4
        secondaryInfo: VxLanguage.translatedText.Messages.UpdateMsg4_2
        standardButtons: Message.Buttons.Ok
        onOkButtonClicked: noInternetMessage.close()
        onCancelButtonClicked: noInternetMessage.close()
    }
}
