import QtQuick
import QtQuick.Controls
import QtTest
import BrenvikSolo.Cpp.Extensions 1.0
import "../../ui/global"
import "../../ui/screens/SupportSection"
import "../../ui/components/SupportSection"

// The technical support page: routing of its actions, the device transfers, the
// service-request form and its sending, and its messages.
TestCase {
    id: testCase
    name: "TechnicalSupportPage"
    when: windowShown
    visible: true
    width: 900
    height: 800

    ListModel { id: options }

    Component {
        id: pageComponent
        TechnicalSupportPage {
            anchors.fill: parent
            language: "EN"
            languageOptions: options
        }
    }

    property var page: null
    property var countries: []

    function initTestCase() {
        VxLanguage.updateLanguage("EN")
        // The facade's list: the names of the shipped countries file, in its order.
        countries = SupportFixture.shippedCountries()
        compare(countries.length, 250)
    }

    function makePage(status, firmware, serial, probe) {
        MainController.testReset()
        MainController.testCountries = countries
        MainController.testDeviceShadow = JSON.stringify({ softwareVersion: firmware || "", serialNumber: serial || "" })
        MainController.testEmitBluetoothStatus(status, "", "", "")
        page = createTemporaryObject(pageComponent, testCase,
                                     { probeUrl: probe === undefined ? SupportFixture.answers204 : probe })
        waitForRendering(page)
    }

    function child(name) {
        return findChild(page, name)
    }

    function openMessages() {
        return ["deviceNotConnectedMsg", "deviceNotConnectedMsg2", "invalidInputMsg", "notValidSoftwareVersion",
                "noInternetMsg", "complaintFinishedMsg", "serverErrorMsg", "exportFailedMsg", "importRefusedMsg",
                "ticketUnansweredMsg", "ticketAttachmentChangedMsg"]
            .filter(name => child(name).visible)
    }

    function closeAll() {
        page.forceCloseAllMessages()
        tryVerify(() => openMessages().length === 0)
    }

    function act(type) {
        const calls = MainController.testCallsNamed("getBluetoothStatus").length
        page.actionClicked(type)
        tryVerify(() => MainController.testCallsNamed("getBluetoothStatus").length > calls
                  || openMessages().length > 0, 3000)
    }

    function test_routes_data() {
        const rows = []
        for (const firmware of ["", "7.9.9", "8.0.0", "12"]) {
            const valid = firmware === "8.0.0" || firmware === "12"
            rows.push({ tag: "off " + firmware + " request", status: ENUMS.BTON, firmware: firmware, type: 0,
                        result: "deviceNotConnectedMsg" })
            rows.push({ tag: "off " + firmware + " export", status: ENUMS.BTON, firmware: firmware, type: 1,
                        result: "deviceNotConnectedMsg2" })
            rows.push({ tag: "on " + firmware + " request", status: ENUMS.CONNECTED, firmware: firmware, type: 0,
                        result: "form" })
            for (const type of [1, 2])
                rows.push({ tag: "on " + firmware + (type === 1 ? " export" : " import"), status: ENUMS.CONNECTED,
                            firmware: firmware, type: type, result: valid ? "dialog" : "notValidSoftwareVersion" })
        }
        return rows
    }
    function test_routes(data) {
        makePage(data.status, data.firmware)
        act(data.type)
        const dialog = child("transferFileDialog")
        if (data.result === "form") {
            tryCompare(page, "__technicalSupportFormPopUpVisible", true)
        } else if (data.result === "dialog") {
            tryCompare(dialog, "visible", true)
            compare(page.__exportMode, data.type === 1)
            compare(dialog.title, "Save Enc File")
            dialog.close()
        } else {
            tryCompare(child(data.result), "opened", true)
            compare(openMessages(), [data.result])
            verify(!dialog.visible)
            verify(!page.__technicalSupportFormPopUpVisible)
        }
        compare(page.__buttonIndexClicked, -1)
    }

    function test_warningOkOpensTheForm() {
        makePage(ENUMS.BTON, "")
        act(0)
        tryCompare(child("deviceNotConnectedMsg"), "opened", true)
        child("deviceNotConnectedMsg").okButtonClicked()
        verify(page.__technicalSupportFormPopUpVisible)
    }

    function test_offlineProbe_data() {
        return [
            { tag: "500", probe: SupportFixture.answers500, timeout: 5000 },
            { tag: "silent", probe: SupportFixture.neverAnswers, timeout: 8000 }
        ]
    }
    function test_offlineProbe(data) {
        makePage(ENUMS.CONNECTED, "8.0.0", "", data.probe)
        const asked = MainController.testCallsNamed("getBluetoothStatus").length
        page.actionClicked(1)
        tryCompare(child("noInternetMsg"), "opened", true, data.timeout)
        child("noInternetMsg").close()
        tryCompare(child("noInternetMsg"), "visible", false)
        wait(data.probe === SupportFixture.neverAnswers ? 1500 : 100)
        compare(openMessages(), [])
        compare(MainController.testCallsNamed("getBluetoothStatus").length, asked)
    }

    function test_transfers_data() {
        return [
            { tag: "export written", exportMode: true, end: () => MainController.exportFileFinished(true), message: "" },
            { tag: "export failed", exportMode: true, end: () => MainController.exportFileFinished(false),
              message: "exportFailedMsg" },
            { tag: "import accepted", exportMode: false, end: () => MainController.importFileFinished(true),
              message: "" },
            { tag: "import refused", exportMode: false, end: () => MainController.importFileFinished(false),
              message: "importRefusedMsg" },
            { tag: "cancel", exportMode: true, end: () => mouseClick(child("loadingCancelButton")), message: "" }
        ]
    }
    function test_transfers(data) {
        makePage(ENUMS.CONNECTED, "8.1.0")
        page.__exportMode = data.exportMode
        const url = "file:///tmp/logs%201.enc"
        page.transferFileChosen(url)
        const call = MainController.testCallsNamed(data.exportMode ? "requestLogsExport" : "requestConfigurationImport")
        compare(call.length, 1)
        compare(call[0].args[0], url)
        const loading = child("supportLoadingPage")
        verify(loading.visible)
        compare(child("loadingText").text, "Obtaining device information ... (0%)")
        MainController.technicalSupportProgressChanged(40)
        compare(child("loadingText").text, "Obtaining device information ... (40%)")
        data.end()
        tryCompare(loading, "visible", false)
        compare(page.__technicalSupportProgressPercent, -1)
        if (data.message !== "")
            tryCompare(child(data.message), "opened", true)
        wait(50)
        compare(openMessages(), data.message === "" ? [] : [data.message])
        compare(MainController.testCallsNamed("cancelLogsExportRequest").length, data.tag === "cancel" ? 1 : 0)
    }

    function test_emailField_data() {
        return [
            { tag: "a@b.c", text: "a@b.c", valid: true },
            { tag: "@b.c", text: "@b.c", valid: false },
            { tag: "a@@b.c", text: "a@@b.c", valid: false },
            { tag: "a@b", text: "a@b", valid: false },
            { tag: "a@b.", text: "a@b.", valid: false },
            { tag: "leading blank", text: " a@b.c", valid: false },
            { tag: "dot after @ and later", text: "a@.b.c", valid: true },
            { tag: "empty", text: "", valid: false }
        ]
    }
    function test_emailField(data) {
        const field = createTemporaryObject(fieldComponent, testCase, { mandatoryField: 2 })
        field.initialValue = "x"
        field.initialValue = data.text
        compare(field.validInput, data.valid)
    }

    Component {
        id: fieldComponent
        FormField { width: 300 }
    }

    function test_mandatoryLevels() {
        const optional = createTemporaryObject(fieldComponent, testCase, { mandatoryField: 0 })
        verify(optional.validInput)
        const required = createTemporaryObject(fieldComponent, testCase, { mandatoryField: 1 })
        verify(!required.validInput)
        required.initialValue = " "
        verify(required.validInput)
        required.initialValue = ""
        verify(!required.validInput)
    }

    function openForm() {
        page.__technicalSupportFormPopUpVisible = true
        waitForRendering(page)
    }

    // Clicks the right or left button of the form's current page once the stack rests.
    function clickFormButton(name) {
        const stack = child("supportStack")
        tryCompare(stack, "busy", false)
        waitForRendering(stack)
        mouseClick(findChild(stack.currentItem, name))
    }

    function typeInto(fieldName, text) {
        const field = findChild(child("supportStack").currentItem, fieldName)
        const box = findChild(field, "formTextField")
        box.text = text
    }

    function test_countrySearch() {
        makePage(ENUMS.BTON, "")
        page.__nameTextField = "Ann"
        page.__emailTextField = "a@b.c"
        openForm()
        clickFormButton("formRightButton")
        tryVerify(() => child("serviceRequestPage2") !== null)
        const combo = child("countryComboBox")
        compare(combo.filteredListModel.count, 250)
        const names = () => {
            const list = []
            for (let i = 0; i < combo.filteredListModel.count; ++i)
                list.push(combo.filteredListModel.get(i).name)
            return list
        }
        combo.onSearchChanged("UniTed")
        compare(names(), countries.filter(name => name.toLowerCase().indexOf("united") >= 0))
        compare(names()[0], "United Arab Emirates")
        compare(names()[1], "United Kingdom")
        combo.onSearchChanged("aland")
        compare(names(), ["New Zealand"])
        combo.pick(0)
        compare(page.__countryFieldTextField, "New Zealand")
        combo.onSearchChanged("zzz")
        compare(names(), [])
        compare(page.__countryFieldTextField, "New Zealand")
    }

    function test_valuesSurviveCloseBackAndPages() {
        makePage(ENUMS.BTON, "")
        openForm()
        const stack = child("supportStack")
        typeInto("nameField", "Ann")
        typeInto("emailField", "ann@example.org")
        compare(page.__nameTextField, "Ann")
        clickFormButton("formLeftButton")
        verify(!page.__technicalSupportFormPopUpVisible)
        openForm()
        compare(findChild(findChild(stack.currentItem, "nameField"), "formTextField").text, "Ann")
        clickFormButton("formRightButton")
        tryCompare(stack, "depth", 2)
        // Page 2 without a country refuses.
        typeInto("phoneField", "123")
        typeInto("addressField", "Road 1")
        clickFormButton("formRightButton")
        tryCompare(child("invalidInputMsg"), "opened", true)
        closeAll()
        page.__countryFieldTextField = "Norway"
        clickFormButton("formLeftButton")
        tryCompare(stack, "depth", 1)
        clickFormButton("formRightButton")
        tryCompare(stack, "depth", 2)
        compare(findChild(findChild(stack.currentItem, "phoneField"), "formTextField").text, "123")
        compare(child("countryComboBox").displayText !== undefined, true)
        compare(child("countryComboBox").selectedCountryName, "Norway")
        clickFormButton("formRightButton")
        tryCompare(stack, "depth", 3)
    }

    function test_modelFromSerial_data() {
        return [
            { tag: "K", serial: "K2300117", model: "Brenvik Solo Max Keratometry" },
            { tag: "N", serial: "N100", model: "Brenvik Solo" },
            { tag: "k", serial: "k100", model: "" },
            { tag: "empty", serial: "", model: "" }
        ]
    }
    // Through pages 1 and 2 with their values filled in.
    function goToPage3() {
        page.__nameTextField = "Ann"
        page.__emailTextField = "a@b.c"
        page.__phoneNumberTextField = "1"
        page.__addressTextField = "Road"
        page.__countryFieldTextField = "Norway"
        openForm()
        const stack = child("supportStack")
        clickFormButton("formRightButton")
        tryCompare(stack, "depth", 2)
        clickFormButton("formRightButton")
        tryCompare(stack, "depth", 3)
        tryVerify(() => child("serviceRequestPage3") !== null)
    }

    function test_modelFromSerial(data) {
        makePage(ENUMS.CONNECTED, "8.0.0", data.serial)
        compare(page.__deviceSerialTextField, data.serial)
        goToPage3()
        tryCompare(page, "__productModelSelected", data.model)
        compare(JSON.parse(page.convertFormStringsIntoJsonString())["Product Model"], data.model)
        verify(findChild(child("serialField"), "formTextField").readOnly)
    }

    function test_formData() {
        makePage(ENUMS.BTON, "")
        page.__nameTextField = "Ann \"the\" \\ best"
        page.__issueDescriptionTextField = "line 1\nline 2"
        page.__issuesTypeListModel.setProperty(9, "selected", true)
        page.__issuesTypeListModel.setProperty(0, "selected", true)
        page.saveSelectedIssues()
        compare(page.__issueSelectedIssues, page.__issuesTypeListModel.get(0).label + "\n" + "Other")
        const text = page.convertFormStringsIntoJsonString()
        const form = JSON.parse(text)
        compare(Object.keys(form), ["Name", "Email", "Company name", "Phone number", "Address", "City", "Postal Code",
                                    "State region", "Country", "Product Model", "Device serial", "Product seller",
                                    "Issue description", "Selected Issues"])
        compare(form["Name"], "Ann \"the\" \\ best")
        compare(form["Issue description"], "line 1\nline 2")
        verify(text.indexOf(": ") < 0 && text.indexOf("\n") < 0)
        compare(page.convertListModelToJsonString(""), "[]")
    }

    // A complete request, as page 3's Send would start it once the probe answered.
    function fillRequest() {
        page.__nameTextField = "Ann"
        page.__emailTextField = "a@b.c"
        page.__phoneNumberTextField = "1"
        page.__addressTextField = "Road"
        page.__countryFieldTextField = "Norway"
        page.__productModelSelected = "Brenvik Solo"
        page.__deviceSerialTextField = page.__deviceSerialTextField || "N1"
        page.__productSellerTextField = "Shop"
        page.__issueDescriptionTextField = "broken"
        page.__issuesTypeListModel.setProperty(0, "selected", true)
        page.saveSelectedIssues()
    }

    function sentTickets() {
        return MainController.testCallsNamed("sendComplainFormToWrike")
    }

    function test_sendWithRecentDeviceAttachesTheArchiveOnce() {
        makePage(ENUMS.CONNECTED, "8.0.0", "K1")
        fillRequest()
        const scan = SupportFixture.makeFile("scan 1 é.jpg")
        page.addAttachment(scan)
        for (let round = 1; round <= 2; ++round) {
            page.startServiceRequest()
            verify(page.__loadingPageEnabled)
            const exports = MainController.testCallsNamed("requestLogsExport")
            compare(exports.length, round)
            compare(exports[round - 1].args[0], MainController.testDeviceLogsArchivePath)
            compare(sentTickets().length, round - 1)
            MainController.exportFileFinished(true)
            compare(sentTickets().length, round)
            const attachments = JSON.parse(sentTickets()[round - 1].args[1])
            compare(attachments, [{ path: scan }, { path: MainController.testDeviceLogsArchivePath }])
            verify(page.__loadingPageEnabled)
            MainController.sendComplainFormToWrikeFinishedToQML()
            verify(!page.__loadingPageEnabled)
            tryCompare(child("complaintFinishedMsg"), "opened", true)
            closeAll()
        }
        compare(page.__fileUrlsListModel.count, 1)
    }

    function test_sendWithoutDeviceOrWithOldFirmware_data() {
        return [
            { tag: "no device", status: ENUMS.BTON, firmware: "", loading: false },
            { tag: "firmware 6.0.3", status: ENUMS.CONNECTED, firmware: "6.0.3", loading: true }
        ]
    }
    function test_sendWithoutDeviceOrWithOldFirmware(data) {
        makePage(data.status, data.firmware)
        fillRequest()
        page.startServiceRequest()
        compare(sentTickets().length, 1)
        compare(sentTickets()[0].args[1], "[]")
        compare(MainController.testCallsNamed("requestLogsExport").length, 0)
        compare(page.__loadingPageEnabled, data.loading)
        verify(!page.__sendBtnClicked)
        // The page shown again asks for the status: nothing is sent twice.
        MainController.getBluetoothStatus()
        compare(sentTickets().length, 1)
    }

    function test_cancelDropsThePendingRequest() {
        makePage(ENUMS.CONNECTED, "8.0.0", "K1")
        fillRequest()
        page.startServiceRequest()
        mouseClick(child("loadingCancelButton"))
        verify(!page.__loadingPageEnabled)
        MainController.exportFileFinished(true)
        MainController.getBluetoothStatus()
        act(1)
        tryCompare(child("transferFileDialog"), "visible", true)
        child("transferFileDialog").close()
        compare(sentTickets().length, 0)
        compare(page.__nameTextField, "Ann")
    }

    function test_failedArchiveLeavesTheRequestUnsent() {
        makePage(ENUMS.CONNECTED, "8.0.0", "K1")
        fillRequest()
        page.startServiceRequest()
        MainController.exportFileFinished(false)
        verify(!page.__loadingPageEnabled)
        tryCompare(child("exportFailedMsg"), "opened", true)
        compare(sentTickets().length, 0)
    }

    function test_ticketFailures_data() {
        return [
            { tag: "network", fail: () => MainController.ticketNetworkError(false), message: "noInternetMsg" },
            { tag: "no answer", fail: () => MainController.ticketNetworkError(true),
              message: "ticketUnansweredMsg" },
            { tag: "server", fail: () => MainController.ticketServerError(), message: "serverErrorMsg" },
            { tag: "attachment changed", fail: () => MainController.ticketAttachmentChanged(),
              message: "ticketAttachmentChangedMsg" }
        ]
    }
    function test_ticketFailures(data) {
        makePage(ENUMS.CONNECTED, "7.0.0")
        fillRequest()
        // Errors of other cloud jobs are not this page's.
        MainController.firmwareServerError()
        MainController.firmwareNetworkError()
        page.startServiceRequest()
        verify(page.__loadingPageEnabled)
        data.fail()
        verify(!page.__loadingPageEnabled)
        tryCompare(child(data.message), "opened", true)
        compare(openMessages(), [data.message])
        // A later stray outcome shows nothing more.
        closeAll()
        MainController.sendComplainFormToWrikeFinishedToQML()
        wait(50)
        compare(openMessages(), [])
    }

    function test_hiddenPageKeepsItsOutcome() {
        makePage(ENUMS.BTON, "")
        fillRequest()
        act(0)
        tryCompare(child("deviceNotConnectedMsg"), "opened", true)
        page.visible = false
        tryCompare(child("deviceNotConnectedMsg"), "visible", false)
        page.visible = true
        page.startServiceRequest()
        page.visible = false
        MainController.sendComplainFormToWrikeFinishedToQML()
        wait(50)
        verify(!child("complaintFinishedMsg").visible)
        page.visible = true
        tryCompare(child("complaintFinishedMsg"), "opened", true)
    }

    function test_scanIsListedByNameAndChecked() {
        makePage(ENUMS.BTON, "")
        fillRequest()
        const scan = SupportFixture.makeFile("scan 1 é.jpg")
        verify(scan.indexOf("%20") > 0)
        page.addAttachment(scan)
        goToPage3()
        tryVerify(() => findChild(child("filesListView"), "attachmentName") !== null)
        compare(findChild(child("filesListView"), "attachmentName").text, "scan 1 é.jpg")
        verify(!child("noFilesText").visible)
        verify(ScreenFileUrls.isReadableFile(scan))
        // A file gone before Send keeps the request from leaving.
        SupportFixture.removeFile(scan)
        clickFormButton("formRightButton")
        tryCompare(child("invalidInputMsg"), "opened", true)
        compare(sentTickets().length, 0)
        closeAll()
        const flickable = child("page3Flickable")
        flickable.contentY = flickable.contentHeight - flickable.height
        waitForRendering(flickable)
        mouseClick(child("attachmentDelete"))
        compare(page.__fileUrlsListModel.count, 0)
        verify(child("noFilesText").visible)
    }
}
