pragma Singleton
import QtQuick
import QtQuick.LocalStorage
import BrenvikSolo.Cpp.Extensions 1.0

// Every text the screens show, in the selected language: translatedText.<Table>.<TextID>.
// The tables and TextIDs below are the only ones ever filled; a load changes values,
// never the set of entries. A NULL cell of the language becomes null, with no fallback.
QtObject {
    // The text of a ProjectEnums::StorageFault of the patient database: `syncing` for the
    // synchronisation's own words where it has them, `waitsForRoom` while a full disk
    // holds it and it goes on by itself once there is room. A synchronisation that failed
    // without a fault of the database names none.
    function storageFaultText(fault, syncing, waitsForRoom) {
        const t = translatedText.PatientLog
        switch (fault) {
        case ENUMS.STORAGE_FULL:
            return syncing ? (waitsForRoom === true ? t.SyncWaitingForRoom : t.SyncFailedFull) : t.DatabaseFull
        case ENUMS.STORAGE_NOT_WRITABLE: return syncing ? t.SyncFailedWrite : t.DatabaseNotWritable
        case ENUMS.STORAGE_FILE_TOO_LARGE: return syncing ? t.SyncFailedTooLarge : t.DatabaseTooLarge
        case ENUMS.STORAGE_OK: return syncing ? "" : t.DatabaseNotOpened
        case ENUMS.STORAGE_DAMAGED: return t.DatabaseDamaged
        case ENUMS.STORAGE_NOT_UPDATED: return t.DatabaseNotUpdated
        case ENUMS.STORAGE_ROWS_LOST: return t.DatabaseRowsLost
        case ENUMS.STORAGE_IN_USE: return t.DatabaseInUse
        case ENUMS.DEVICE_RESULTS_MISSING: return t.SyncIncomplete
        case ENUMS.OTHER_RESULTS_STORED: return t.SyncOtherResults
        default: return t.DatabaseNotOpened
        }
    }

    // Why a CSV export did not reach the chosen file (a ProjectEnums::ExportFault), or ""
    // where the message itself says all that is known.
    function exportFaultText(fault) {
        const t = translatedText.Messages
        switch (fault) {
        case ENUMS.EXPORT_NO_FOLDER: return t.ExportFolderMissingMsg
        case ENUMS.EXPORT_FOLDER_NOT_WRITABLE: return t.ExportFolderNotWritableMsg
        case ENUMS.EXPORT_DISK_FULL: return t.ExportDiskFullMsg
        case ENUMS.EXPORT_FILE_TOO_LARGE: return t.ExportFileTooLargeMsg
        default: return ""
        }
    }

    property var translatedText: ({
        Languages: {
            EN: "", ES: "", NL: "", FR: "", DE: "", IT: "", NO: "", PT: "", SV: "", ZH: "", JA: "", AR: "",
            PL: "", EL: "", TR: "", ZHT: "", DK: ""
        },
        Device: {
            Device: "", Add: "", PrevConnected: "", OtherDevices: "", SearchDevices: "", BTON: "",
            BTOFF: "", TurnBtOn: ""
        },
        PatientLog: {
            Log: "", LastSync: "", SearchRecords: "", DeleteLog: "", ExportCSV: "", MyDevice: "",
            AllRecords: "", SerialNo: "", Patient: "", Date: "", Time: "", Ok: "", Cancel: "",
            CSVFileTitle: "", NoRecords: "", NoSyncedYet: "", Syncing: "", AndroidToast: "", Results: "",
            Patients: "", Name: "", DeviceID: "", AddPatient: "", ResultLog: "", SyncFailedFull: "",
            SyncFailedWrite: "", DatabaseNotOpened: "", DatabaseDamaged: "", DatabaseNotWritable: "",
            DatabaseFull: "", DatabaseNotUpdated: "", DatabaseRowsLost: "", DatabaseInUse: "",
            DatabaseTooLarge: "", SyncIncomplete: "", SyncOtherResults: "", CSVExportTitle: "",
            SyncWaitingForRoom: "", SyncFailedTooLarge: ""
        },
        PatientRecord: {
            PatientRecord: "", Back: "", GeneratePDF: "", DeletePatient: "", PatientInfo: "", Day: "",
            Month: "", Year: "", DateBirth: "", SelectGender: "", Male: "", Female: "", Other: "",
            SubjectiveRx: "", CurrentGlasses: "", Sph: "", Cyl: "", Axis: "", SE: "", Prism: "",
            TestResults: "", Test: "", OD: "", OS: "", Copy: "", K1: "", K2: "", A1: "", A2: "", Kmean: "",
            KeraError1: "", KeraError2: "", KeraError3: "", KeraError4: "", KeraError5: "", NoTest: "",
            Disconnect: "", DayPlaceholder: "", MonthPlaceholder: "", YearPlaceholder: "",
            UnitDisplayOptions: "", MatchDeviceSettings: "", ExportToText: "", SelectDataToExport: "",
            MeasurementsNotValid: "", MustIncludeAberrometry: "", Years: "", SeeDetailedResultsToolTip: "",
            AddResult: "", ResultRecord: "", UnassignRecord: "", DeleteResult: "",
            PatientDisplayOptions: "", SelectDisplayOptions: "", SnellenFt: "", Decimal: "", LogMAR: "",
            Ethnicity: "", Occupation: "", PhoneNumber: "", Email: "", AddressLine1: "",
            UncorrectedVisualAcuity: "", SnellenM: "", AddressLine2: "", PostalCode: "", City: "",
            Country: "", StudentCurrentGrade: "", AcademicQualification: "", OrganizationName: "",
            OrganizationSite: "", OcularConditions: "", OtherOcularConditions: "", OU: "",
            CorrectionGiven: "", AdditionalInfo: "", OcularHealthInfo: "", AdditionalComments: "",
            VAFToolTip: "", VANToolTip: "", VAToolTip: "", Addition: "", Cataracts: "",
            CornealInflammation: "", CornealOpacity: "", DryEye: "", Glaucoma: "", HighIOP: "",
            Keratoconus: "", Presbyopia: "", Pterygium: "", Strabismus: "", Select: "", Address: ""
        },
        PatientReportMenu: {
            PatientReport: "", SelectItems: "", Refraction: "", Keratometry: "", VisualAc: "",
            ReportSettings: "", Next: "", SubjSelection: "", Yes: "", NoSubj: "", SelectData: "",
            SelectKerData: "", GenerateReport: "", StoreName: "", StoreNameTT: "", StoreAddress: "",
            StoreAddressTT: "", StoreLogo: "", LoadLogo: "", ResultThreshold: "", ResultThresholdTT: "",
            Diopters: "", IncludeMsg: "", IncludeMsgTT: "", IncludeMsgPH: "", RemoveLogo: "",
            PatientInfo: ""
        },
        QuickStart: {
            W10QuickStartStep1: "", W10QuickStartStep2: "", W10QuickStartStep3: "", W10QuickStartStep4: "",
            W10QuickStartStep5: "", W10QuickStartStep6: "", W11QuickStartStep: "", QuickStartTitle: ""
        },
        Settings: {
            Settings: "", ConnectedTo: "", SerialNumber: "", BatteryLvl: "", Memory: "",
            SoftwareVersion: "", SystemSettings: "", ScreenTimeout: "", Timeout_1: "", Timeout_2: "",
            Timeout_3: "", ShutdownTime: "", Timeout_4: "", UsageReminders: "", MeasurementTips: "",
            EraseData: "", Erase: "", FactoryReset: "", Reset: "", CylinderNotation: "",
            CylinderNotation_Plus: "", CylinderNotation_Minus: "", DiopterPrecision: "",
            DiopterPrecision_025: "", DiopterPrecision_0125: "", DiopterPrecision_001: "",
            AxisPrecision: "", AxisPrecision_10: "", AxisPrecision_5: "", AxisPrecision_1: "",
            EyeNotation: "", R: "", L: "", KeratometryUnit: "", Millimeters: "", KeratometryIdx: "",
            Language: "", SyncDateTime: "", Sync: "", UpdateTxt: "", PrescriptionSettings: "",
            DeviceSettings: "", FirmwareSettings: "", Developer: "", SaveImgs: "", ServiceMode: "",
            Help_label: "", ModelEye: "", FirmwareUpdateFolder: "", SearchSettings: "", GeneralSettings: "",
            RestoreData: "", MeasurementSettings: "", VisualAcuityNotation: "", FoggingLensSuggestion: ""
        },
        Support: {
            ManualTxt: "", ManualBtn: "", ContactTxt: "", ContactBtn: "", UpdatesTxt: "", UpdatesBtn: "",
            Version: "", Support: ""
        },
        Messages: {
            BTMsgHeader: "", BTMsg1: "", BTMsg2: "", Submit: "", LoadingInd1: "", LoadingInd2: "",
            PatientInfoBlockedMsg: "", PDFReadyMsg: "", PDFErrorMsg1: "", PDFErrorMsg1_2: "",
            PDFErrorMsg2: "", PDFErrorMsg2_2: "", SettingsMsg1: "", SettingsMsg2: "", DeletePatientMsg: "",
            ExportMsg: "", EraseAllMsg: "", EraseSelectedMsg: "", OfflineMsg1: "", OfflineMsg1_2: "",
            DisconnectMsg: "", BTError1: "", BTError1_2: "", BTError2: "", BTError2_2: "", BTError3: "",
            BTError3_2: "", BTError4: "", BTError4_2: "", ScanError1: "", ScanError1_2: "", ScanError2: "",
            ScanError2_2: "", ScanError3_2: "", ScanError4: "", ScanError4_2: "", SyncingWarning1: "",
            SyncingWarning1_2: "", UpdateMsgTitle1: "", UpdateMsgTitle2: "", UpdateMsg1: "", UpdateMsg2: "",
            UpdateMsg3: "", UpdateMsg4: "", UpdateMsg4_2: "", UpdateMsg5: "", UpdateMsg5_2: "",
            UpdateMsg6: "", UpdateMsg6_2: "", UpdateMsgFeatures: "", Version: "", Update: "",
            RemindLater: "", KeratometryIdxWarningMessage: "", ExportSelectedMsg: "", DuplicatedIDMsg: "",
            EmptyIDMsg: "", InvalidIDMsg: "", UnassignMsg: "", UnassignMsg2: "", DeleteResultMsg: "",
            ObtainingDeviceInformation: "", InvalidInputErrorTitle: "", InvalidInputError: "",
            DeviceNotConnectedTitle: "", PatientInfoBlockedMsg2: "", ReassignMsg: "", ReassignMsg2: "",
            TranslationMsg: "", IntroducedPasswordDoNotMatch: "", IntroducedPasswordDoNotMatchText: "",
            UpdateYourDevice: "", InvalidSoftwareVersion: "", ServiceRequestSucessfullyDone: "",
            ServiceRequestDeviceNotConnected: "", ServiceRequestDeviceNotConnected2: "", CannotUpdate: "",
            CannotUpdate2: "", ExportCsvWarningMsg: "", ExportCsvErrorMsg: "", LogoutTimerPopUpMessage: "",
            CreatePatientFailedMsg: "", ExportCsvFailedMsg: "", ExportCsvAllNoteMsg: "", ExportTextFailedMsg: "",
            PDFFailedMsg: "", ReplaceFileMsg: "", ReportSettingsNotSaved: "", LoginFileDamagedMsg: "",
            LoginFileDamagedMsg_2: "", ServiceRequestMayHaveArrived: "",
            ServiceRequestAttachmentChanged: "", ServiceRequestAttachmentChanged_2: "", ScreeningFileUnusableMsg: "",
            ScreeningFileUnusableMsg_2: "", EraseNotAllStored: "",
            ExportFolderMissingMsg: "", ExportFolderNotWritableMsg: "", ExportDiskFullMsg: "",
            ExportFileTooLargeMsg: ""
        },
        DetailedResults: {
            Patient: "", WavefrontMaps: "", RetinalImageQuality: "", ZernikeCoefs: "",
            RefractionTooltip: "", WavefrontTooltip: "", KeratometryTooltip: "", PupilSizeTooltip: "",
            RetinalImageTooltip: "", ZernikeCoefsTooltip: "", DetailedResults: "", Autorefraction: "",
            ExamDiameter: "", Subjective: "", PerfectEye: "", Simulation: "", VisualExamReport: "",
            PatientName: "", Date: "", PoweredBy: "", NotPrescription: "", Version: "", LeftEye: "",
            RightEye: "", AgreeText: "", DisagreeText: "", Difference: "", VisualExam: "", Sphere: "",
            Cylinder: "", Axis: "", SphericalEquivalent: "", Mean: "", AxisCylinder: "", PupilSize: "",
            Uncorrected: "", NewGlasses: "", DisclaimerText: "", Refraction: "", Keratometry: "",
            VisualAcSimulation: "", CurrentGlasses: "", NewSR: "", NewAr: "", CurrentRx: "",
            AdvancedMeasurementReport: "", LowAndHighAberrations: "", LowAberrations: "",
            HighAberrations: "", ThirdOrder: "", FourthOrder: "", ExamResults: "",
            AdvancedMeasurementsText: "", Amplitude: "", ZernikeCoefsTextPDF: "", Minimum: "", Maximum: "",
            StandardDeviation: "", ReportFormatDICOMExportMessage: "", ReportFormatExportMessage: "",
            WavefrontText: ""
        },
        TechnicalSupport: {
            TechnicalSupport: "", ServiceAction: "", AdvancedSettings: "", ExportLogs: "", Export: "",
            ImportConfiguration: "", Import: "", ServiceRequestForm: "", ExplanatoryTextPage1: "",
            EnterName: "", Email: "", EnterEmail: "", OtherContactInfo: "", CompanyName: "",
            PhoneNumber: "", Address: "", City: "", PostalCode: "", StateRegion: "", Country: "",
            SelectCountry: "", ProductInformation: "", ProductModel: "", DeviceSerialNumber: "",
            ProductSeller: "", IssueType: "", IssueTypeExplanatoryText: "", DeviceNotChargingIssueText: "",
            TouchScreenIssueText: "", ResultsNotAccurateIssueText: "", ParticleInsideIssueText: "",
            BlankScreenIssueText: "", SomethingRattlingIssueText: "", WindowCrackedIssueText: "",
            PivotingScreenIssueText: "", PowerButtonIssueText: "", Other: "", IssueDescription: "",
            IssueDescriptionPlaceHolderText: "", AttachmentText: "", NoFilesUploadedYetText: "", Send: "",
            ServiceRequest: "", ProductSellerExplanatoryText: "", Next: "", Close: "", Back: "",
            SearchPlaceholder: ""
        },
        Login: {
            DataProtectionTitle: "", DataProtectionContent: "", AcceptMessage: "", SignOut: "",
            ConfirmationMessage: "", Login: "", PasswordProtected: "", ForgotPassword: "", Access: "",
            InformativeText: "", RecoveryCode: "", RecoveryCodeText1: "", RecoveryCodeWarningText: "",
            ReadAndUnderstood: "", ReadAndUndersttod: "", RecoveryPageInformativeText: "",
            RecoveryCodeIntroducedNotValid: "", QuickStartLoginInformativeText1: "", SetPasswordText: "",
            RepeatIntroducedPasswordText: "", PasswordConfigurationText: "",
            QuickStartLoginInformativeText2: "", QuickStartLoginInformativeText3: "", RecoveryCodeText2: "",
            Important: "", PasswordIntroducedNotValid: "", Tarnholm: "", RecoveryCodeExplanation: "",
            TryAgainIn: "", Seconds: "", PreparingDatabase: ""
        },
        Screening: {
            Screening: "", Pass: "", Fail: "", EnableMode: "", Save: "", Load: "", Refraction: "",
            Keratometry: "", Aberrometry: "", Guideline: "", Name: "", Delete: "", Hyperopia: "",
            Myopia: "", Astigmatism: "", Anisometropia: "", Strabismus: "", FlatCornea: "", SteepCornea: "",
            CornealAstigmatism: "", ObliqueAstigmatism: "", AddMsg: "", DeleteMsg: "", LoadMsg: "",
            LoadHint: "", SaveHint: "", AgeMonths: "", Cutoff: "", DetailsToolTip: "",
            RefractionToolTip: "", KeratometryToolTip: "", AberrometryToolTip: "", NA: "", NoCriteria: "",
            ScreeningSettings: "", EnablePopUp: "", AddNew: "", HoaRms: "", ScreeningConfigChangedMsg: ""
        }
    })

    property string selectedLanguage: ""

    // Language code -> column of the translation database, in the order of the language menus.
    property var languagesAvailable: ({
        "EN": "English",
        "ES": "Spanish",
        "NL": "Dutch",
        "FR": "French",
        "DE": "German",
        "IT": "Italian",
        "NO": "Norwegian",
        "PT": "Portuguese",
        "SV": "Swedish",
        "ZH": "Chinese",
        "ZHT": "TraditionalChinese",
        "JA": "Japanese",
        "AR": "Arabic",
        "PL": "Polish",
        "EL": "Greek",
        "TR": "Turkish",
        "DK": "Danish"
    })

    // Loads the texts of `lang` (English for anything that is not one of the codes above).
    // A database that cannot be opened or lacks a table or column throws; the change signal,
    // selectedLanguage and the stored language are then left as they were.
    function updateLanguage(lang) {
        const code = typeof lang === "string" && languagesAvailable.hasOwnProperty(lang) ? lang : "EN"
        const column = languagesAvailable[code]
        const db = LocalStorage.openDatabaseSync("Language", "1.0", "LanguageDatabase", 1000000)
        db.transaction(function (tx) {
            for (const table in translatedText) {
                const entries = translatedText[table]
                const result = tx.executeSql("SELECT TextID, " + column + " FROM " + table + ";")
                for (let i = 0; i < result.rows.length; ++i) {
                    const row = result.rows.item(i)
                    if (entries.hasOwnProperty(row.TextID))
                        entries[row.TextID] = row[column]
                }
            }
        })
        // The entries changed in place; reassigning is what tells the bindings.
        translatedText = translatedText
        selectedLanguage = code
        MainController.setCurrentLanguage(code)
    }
}
