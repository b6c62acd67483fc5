import QtQuick
import QtQuick.LocalStorage
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"

// The translation singleton against the shipped translation database, installed in the
// engine's offline-storage folder by tst_qml.cpp.
TestCase {
    name: "VxLanguage"

    SignalSpy { id: textSpy; target: VxLanguage; signalName: "translatedTextChanged" }
    SignalSpy { id: codeSpy; target: VxLanguage; signalName: "selectedLanguageChanged" }

    function init() {
        MainController.testReset()
        textSpy.clear()
        codeSpy.clear()
    }

    function storedLanguages() {
        return MainController.testCallsNamed("setCurrentLanguage").map(c => c.args[0])
    }

    function renameTable(from, to) {
        const db = LocalStorage.openDatabaseSync("Language", "1.0", "LanguageDatabase", 1000000)
        db.transaction(tx => tx.executeSql("ALTER TABLE " + from + " RENAME TO " + to + ";"))
    }

    function test_declaresTheTablesAndLanguages() {
        const tables = Object.keys(VxLanguage.translatedText)
        compare(tables.length, 13)
        let entries = 0
        for (const table of tables)
            entries += Object.keys(VxLanguage.translatedText[table]).length
        compare(entries, 536)
        compare(Object.keys(VxLanguage.languagesAvailable).length, 17)
        compare(VxLanguage.languagesAvailable["ZHT"], "TraditionalChinese")
        compare(VxLanguage.languagesAvailable["DK"], "Danish")
    }

    function test_unknownCodesLoadEnglish_data() {
        return [
            { tag: "EN", code: "EN" },
            { tag: "empty", code: "" },
            { tag: "lower case", code: "en" },
            { tag: "unknown", code: "Unknown" },
            { tag: "not a string", code: undefined }
        ]
    }

    function test_unknownCodesLoadEnglish(data) {
        VxLanguage.updateLanguage("DK")
        init()
        VxLanguage.updateLanguage(data.code)
        compare(VxLanguage.selectedLanguage, "EN")
        compare(storedLanguages(), ["EN"])
        compare(textSpy.count, 1)
        const t = VxLanguage.translatedText
        compare(t.Device.Device, "Device")
        compare(t.Settings.ConnectedTo, "Connected to ")
        compare(t.Languages.EN, "English")
        compare(t.Languages.DK, null)
        compare(t.PatientRecord.OU, "OU")
        compare(t.Login.DataProtectionContent, "(To be defined)")
        // The same TextID in two tables keeps two texts.
        compare(t.Messages.Version, "v")
        compare(t.Support.Version, "Version")
    }

    function test_danishKeepsItsNullCells() {
        VxLanguage.updateLanguage("DK")
        compare(VxLanguage.selectedLanguage, "DK")
        compare(storedLanguages(), ["DK"])
        const languages = VxLanguage.translatedText.Languages
        for (const code in languages) {
            if (code === "DK")
                compare(languages[code], "Dansk")
            else
                compare(languages[code], null, code)
        }
        compare(VxLanguage.translatedText.PatientRecord.OU, null)
        verify(typeof VxLanguage.translatedText.PatientRecord.OD === "string")
        verify(VxLanguage.translatedText.PatientRecord.OD.length > 0)
        compare(VxLanguage.translatedText.Login.DataProtectionContent, "")
    }

    function test_otherLanguagesLeaveDanishNameNull() {
        VxLanguage.updateLanguage("DK")
        VxLanguage.updateLanguage("ES")
        compare(VxLanguage.selectedLanguage, "ES")
        compare(VxLanguage.translatedText.Languages.DK, null)
        verify(VxLanguage.translatedText.Languages.ES !== null)
    }

    function test_patientNameKeepsTheLaterRow() {
        VxLanguage.updateLanguage("EN")
        compare(VxLanguage.translatedText.DetailedResults.PatientName, "Name:")
    }

    function test_rowsAreNeverAddedAndEntriesWithoutRowsAreLeftAlone() {
        VxLanguage.translatedText.PatientLog.ResultLog = "from before"
        VxLanguage.updateLanguage("EN")
        const t = VxLanguage.translatedText
        compare(t.PatientLog.ResultLog, "from before")
        compare(t.PatientRecord.Address, "")
        compare(t.DetailedResults.WavefrontText, "")
        compare(t.Login.ReadAndUndersttod, "")
        compare(t.DetailedResults.PatientID, undefined)
        compare(t.PatientReportMenu.ScreeningResults, undefined)
        t.PatientLog.ResultLog = ""
    }

    function test_everyLoadSignalsOnce() {
        VxLanguage.updateLanguage("FR")
        init()
        VxLanguage.updateLanguage("DE")
        VxLanguage.updateLanguage("DE")
        compare(textSpy.count, 2)
        compare(codeSpy.count, 1)
        compare(storedLanguages(), ["DE", "DE"])
    }

    function test_missingTableChangesNothingVisible() {
        VxLanguage.updateLanguage("IT")
        init()
        renameTable("Screening", "ScreeningAside")
        let failed = false
        try {
            VxLanguage.updateLanguage("DK")
        } catch (e) {
            failed = true
        } finally {
            renameTable("ScreeningAside", "Screening")
        }
        verify(failed)
        compare(textSpy.count, 0)
        compare(codeSpy.count, 0)
        compare(VxLanguage.selectedLanguage, "IT")
        compare(storedLanguages(), [])

        // The database is whole again: the next load works.
        VxLanguage.updateLanguage("EN")
        compare(VxLanguage.selectedLanguage, "EN")
        compare(textSpy.count, 1)
    }
}
