import QtQuick
import "../../../global/."
import "../../../store/."

// General settings: screen time-out, shut-down time, the device's language and
// the date-and-time synchronisation. Shows the device's codes as texts and
// reports the row the user picks; the shown values change only with the inputs.
Item {
    id: root

    required property int screenTimeout
    required property int shutdownTime
    required property string language

    signal screenTimeoutUpdated(int newScreenTimeout)
    signal shutdownTimeUpdated(int newShutdownTime)
    signal languageUpdated(int newLanguage)
    signal sync()
    signal restoreSettings()
    signal eraseData()

    readonly property var words: [
        VxLanguage.translatedText.Settings.GeneralSettings,
        VxLanguage.translatedText.Settings.ScreenTimeout,
        VxLanguage.translatedText.Settings.ShutdownTime,
        VxLanguage.translatedText.Settings.Language,
        VxLanguage.translatedText.Settings.SyncDateTime
    ].map(text => String(text ?? "").toLowerCase())

    // Index order is the order of the device's language codes.
    readonly property var __languageCodes: ["EN", "ES", "NL", "FR", "DE", "IT", "NO", "PT", "SV", "ZH", "ZHT",
                                             "JA", "AR", "PL", "EL", "TR", "DK"]
    readonly property var __languageNames: ["English", "Español", "Nederlands", "Français", "Deutsch",
                                             "Italiano", "Norsk", "Português", "Svenska", "中文 (简体)",
                                             "中文 (繁體)", "日本語", "العربية", "Polski", "Ελληνικά", "Türkçe",
                                             "Danish"]

    function __screenTimeoutTexts() {
        const t = VxLanguage.translatedText.Settings
        return [t.Timeout_3, t.Timeout_1, "2 " + t.Timeout_2, "5 " + t.Timeout_2]
    }
    function __shutdownTimeTexts() {
        const t = VxLanguage.translatedText.Settings
        return ["5 " + t.Timeout_2, "15 " + t.Timeout_2, "30 " + t.Timeout_2, t.Timeout_4]
    }
    function __textOf(texts, code) {
        return code >= 0 && code < texts.length ? texts[code] : "Unknown"
    }
    function __fill(model, texts) {
        model.clear()
        for (const text of texts)
            model.append({ value: text })
    }

    function showMenu(options, title, type) {
        floatingMenu.title = title
        floatingMenu.optionsList = options
        floatingMenu.type = type
        floatingMenu.open()
    }
    function populateScreenTimeoutOptions() {
        __fill(screenTimeoutOptions, __screenTimeoutTexts())
    }
    function populateShutodownTimeoutOptions() {
        __fill(shutdownTimeOptions, __shutdownTimeTexts())
    }

    implicitHeight: 5 * ViewportStore.settingsOptHeight

    Component.onCompleted: {
        populateScreenTimeoutOptions()
        populateShutodownTimeoutOptions()
        __fill(languageOptions, __languageNames)
    }

    Connections {
        target: VxLanguage
        function onTranslatedTextChanged() {
            root.populateScreenTimeoutOptions()
            root.populateShutodownTimeoutOptions()
        }
    }

    ListModel { id: screenTimeoutOptions }
    ListModel { id: shutdownTimeOptions }
    ListModel { id: languageOptions }

    Column {
        anchors.fill: parent

        SettingsSectionTitle {
            objectName: "generalSettingsTitle"
            text: VxLanguage.translatedText.Settings.GeneralSettings
        }

        SettingsComponent {
            id: screenTimeoutRow
            objectName: "screenTimeoutRow"
            property int type: 1
            property ListModel options: screenTimeoutOptions
            key: VxLanguage.translatedText.Settings.ScreenTimeout
            value: root.__textOf(root.__screenTimeoutTexts(), root.screenTimeout)
            onClicked: root.showMenu(options, key, type)
        }

        SettingsComponent {
            objectName: "shutdownTimeRow"
            property int type: 2
            property ListModel options: shutdownTimeOptions
            key: VxLanguage.translatedText.Settings.ShutdownTime
            value: root.__textOf(root.__shutdownTimeTexts(), root.shutdownTime)
            onClicked: root.showMenu(options, key, type)
        }

        SettingsComponent {
            objectName: "languageRow"
            property int type: 3
            property ListModel options: languageOptions
            key: VxLanguage.translatedText.Settings.Language
            value: root.__textOf(root.__languageNames, root.__languageCodes.indexOf(root.language))
            onClicked: root.showMenu(options, key, type)
        }

        SettingsComponent {
            objectName: "syncRow"
            key: VxLanguage.translatedText.Settings.SyncDateTime
            value: VxLanguage.translatedText.Settings.Sync
            onClicked: root.sync()
        }
    }

    SettingsFloatingMenu {
        id: floatingMenu
        objectName: "basicSettingsMenu"
        type: 0
        optionsList: ListModel {}
        title: ""

        onOptionClicked: (opt, type) => {
            if (type === 1)
                root.screenTimeoutUpdated(opt)
            else if (type === 2)
                root.shutdownTimeUpdated(opt)
            else if (type === 3)
                root.languageUpdated(opt)
        }
    }
}
