/*
 * Turns the built-in lists of text ids into one set of strings of the form "Table.TextID". Each
 * entry of kTables pairs a table name with its ids in a single string; qualifiedTextIds() splits
 * that string, puts the name before each id and gathers the results. The set is the only state: it
 * is built on the first call and only read after that, so no setup call is needed. To require one
 * more text, add its id to the string of its table; the code below picks it up without a change.
 */
#include "requiredlanguagetexts.h"

#include <QStringList>

namespace {
// Per table, in storage order.
struct Table
{
    // Becomes the part before the dot, and it keeps apart ids that several tables share: "Version"
    // stands under Messages, Support and DetailedResults and so gives three entries,
    // "Messages.Version", "Support.Version" and "DetailedResults.Version". An id moved to another
    // table is therefore a different entry, even though its own spelling stays the same.
    const char* name;
    // The ids of the table, with exactly one space between two of them. The compiler joins
    // neighbouring literals with nothing in between, so each line that is continued must end in a
    // space. In PatientLog, "Date " is followed by "Time" on the next line; without that space the
    // two would become the single id "DateTime", and both real ones would be lost from the set.
    // The last line of a string must not end in a space, as that would add an empty id.
    const char* textIds;
};

// The login row that names the maker is not among them: the service's editions name
// that row differently, and the shipped copy fills it in as a text this program added.
// clang-format off
const Table kTables[] = {
    {"Device",
     "Device Add PrevConnected OtherDevices SearchDevices BTON BTOFF TurnBtOn"},
    {"PatientLog",
     "Log LastSync SearchRecords DeleteLog ExportCSV MyDevice AllRecords SerialNo Patient Date "
     "Time Ok Cancel CSVFileTitle NoRecords NoSyncedYet Syncing AndroidToast Results Patients "
     "Name DeviceID AddPatient"},
    {"Languages",
     "EN ES NL FR DE IT NO PT SV ZH JA AR PL EL TR ZHT DK"},
    {"PatientRecord",
     "PatientRecord Back GeneratePDF DeletePatient PatientInfo Day Month Year DateBirth "
     "SelectGender Male Female Other SubjectiveRx CurrentGlasses Sph Cyl Axis SE Prism "
     "TestResults Test OD OS Copy K1 K2 A1 A2 Kmean KeraError1 KeraError2 KeraError3 "
     "KeraError4 KeraError5 NoTest Disconnect DayPlaceholder MonthPlaceholder YearPlaceholder "
     "UnitDisplayOptions MatchDeviceSettings ExportToText SelectDataToExport "
     "MeasurementsNotValid MustIncludeAberrometry Years SeeDetailedResultsToolTip AddResult "
     "ResultRecord UnassignRecord DeleteResult PatientDisplayOptions SelectDisplayOptions "
     "SnellenFt Decimal LogMAR Ethnicity Occupation PhoneNumber Email AddressLine1 "
     "UncorrectedVisualAcuity SnellenM AddressLine2 PostalCode City Country "
     "StudentCurrentGrade AcademicQualification OrganizationName OrganizationSite "
     "OcularConditions OtherOcularConditions OU CorrectionGiven AdditionalInfo "
     "OcularHealthInfo AdditionalComments VAFToolTip VANToolTip VAToolTip Addition Cataracts "
     "CornealInflammation CornealOpacity DryEye Glaucoma HighIOP Keratoconus Presbyopia "
     "Pterygium Strabismus Select"},
    {"Messages",
     "BTMsgHeader BTMsg1 BTMsg2 Submit LoadingInd1 LoadingInd2 PatientInfoBlockedMsg "
     "PDFReadyMsg PDFErrorMsg1 PDFErrorMsg1_2 PDFErrorMsg2 PDFErrorMsg2_2 SettingsMsg1 "
     "SettingsMsg2 DeletePatientMsg ExportMsg EraseAllMsg EraseSelectedMsg OfflineMsg1 "
     "OfflineMsg1_2 DisconnectMsg BTError1 BTError1_2 BTError2 BTError2_2 BTError3 BTError3_2 "
     "BTError4 BTError4_2 ScanError1 ScanError1_2 ScanError2 ScanError2_2 ScanError3_2 "
     "ScanError4 ScanError4_2 SyncingWarning1 SyncingWarning1_2 UpdateMsgTitle1 "
     "UpdateMsgTitle2 UpdateMsg1 UpdateMsg2 UpdateMsg3 UpdateMsg4 UpdateMsg4_2 UpdateMsg5 "
     "UpdateMsg5_2 UpdateMsg6 UpdateMsg6_2 UpdateMsgFeatures Version Update RemindLater "
     "KeratometryIdxWarningMessage ExportSelectedMsg DuplicatedIDMsg EmptyIDMsg InvalidIDMsg "
     "UnassignMsg UnassignMsg2 DeleteResultMsg ObtainingDeviceInformation "
     "InvalidInputErrorTitle InvalidInputError DeviceNotConnectedTitle PatientInfoBlockedMsg2 "
     "ReassignMsg ReassignMsg2 TranslationMsg IntroducedPasswordDoNotMatch "
     "IntroducedPasswordDoNotMatchText UpdateYourDevice InvalidSoftwareVersion "
     "ServiceRequestSucessfullyDone ServiceRequestDeviceNotConnected "
     "ServiceRequestDeviceNotConnected2 CannotUpdate CannotUpdate2 ExportCsvWarningMsg "
     "ExportCsvErrorMsg LogoutTimerPopUpMessage"},
    {"Support",
     "ManualTxt ManualBtn ContactTxt ContactBtn UpdatesTxt UpdatesBtn Version Support"},
    {"Settings",
     "Settings ConnectedTo SerialNumber BatteryLvl Memory SoftwareVersion SystemSettings "
     "ScreenTimeout Timeout_1 Timeout_2 Timeout_3 ShutdownTime Timeout_4 UsageReminders "
     "MeasurementTips EraseData Erase FactoryReset Reset CylinderNotation "
     "CylinderNotation_Plus CylinderNotation_Minus DiopterPrecision DiopterPrecision_025 "
     "DiopterPrecision_0125 DiopterPrecision_001 AxisPrecision AxisPrecision_10 "
     "AxisPrecision_5 AxisPrecision_1 EyeNotation R L KeratometryUnit Millimeters "
     "KeratometryIdx Language SyncDateTime Sync UpdateTxt PrescriptionSettings DeviceSettings "
     "FirmwareSettings Developer SaveImgs ServiceMode Help_label ModelEye FirmwareUpdateFolder "
     "SearchSettings GeneralSettings RestoreData MeasurementSettings VisualAcuityNotation "
     "FoggingLensSuggestion"},
    {"PatientReportMenu",
     "PatientReport SelectItems Refraction Keratometry VisualAc ReportSettings Next "
     "SubjSelection Yes NoSubj SelectData SelectKerData GenerateReport StoreName StoreNameTT "
     "StoreAddress StoreAddressTT StoreLogo LoadLogo ResultThreshold ResultThresholdTT "
     "Diopters IncludeMsg IncludeMsgTT IncludeMsgPH RemoveLogo PatientInfo ScreeningResults "
     "ScreeningResultsInfo"},
    {"QuickStart",
     "W10QuickStartStep1 W10QuickStartStep2 W10QuickStartStep3 W10QuickStartStep4 "
     "W10QuickStartStep5 W10QuickStartStep6 W11QuickStartStep QuickStartTitle"},
    {"DetailedResults",
     "Patient WavefrontMaps RetinalImageQuality ZernikeCoefs RefractionTooltip "
     "WavefrontTooltip KeratometryTooltip PupilSizeTooltip RetinalImageTooltip "
     "ZernikeCoefsTooltip DetailedResults Autorefraction ExamDiameter Subjective PerfectEye "
     "Simulation VisualExamReport PatientName Date PoweredBy NotPrescription Version LeftEye "
     "RightEye AgreeText DisagreeText Difference VisualExam Sphere Cylinder Axis "
     "SphericalEquivalent Mean AxisCylinder PupilSize Uncorrected NewGlasses DisclaimerText "
     "Refraction Keratometry VisualAcSimulation CurrentGlasses NewSR NewAr CurrentRx "
     "AdvancedMeasurementReport LowAndHighAberrations LowAberrations HighAberrations "
     "ThirdOrder FourthOrder ExamResults AdvancedMeasurementsText Amplitude "
     "ZernikeCoefsTextPDF Minimum Maximum StandardDeviation ReportFormatDICOMExportMessage "
     "ReportFormatExportMessage WavefrontTextPDF CurrentRxError ResultsError Addition Prism "
     "VAFLetter VANLetter VAFLegend VANLegend SnellenFt Decimal LogMAR SnellenM "
     "PatientBasicInfo PatientInfo PatientID PatientBirthday PatientGender PatientYears "
     "PatientAdditionalInfo PatientEthnicity PatientOccupation PatientPhoneNumber PatientEmail "
     "PatientStudentCurrentGrade PatientAcademicQualification PatientAddress "
     "PatientOcularHealthInfo Cataracts CornealInflammation CornealOpacity DryEye Glaucoma "
     "HighIOP Keratoconus Presbyopia Pterygium Strabismus PatientOcularConditions "
     "PatientOtherOcularConditions PatientCorrectionGiven PatientAdditionalComments "
     "PatientOrganizationName PatientOrganizationSite ScreeningPass ScreeningNotPass "
     "ScreeningRedirectionText ScreeningResults ScreeningResultsInfo"},
    {"TechnicalSupport",
     "TechnicalSupport ServiceAction AdvancedSettings ExportLogs Export ImportConfiguration "
     "Import ServiceRequestForm ExplanatoryTextPage1 EnterName Email EnterEmail "
     "OtherContactInfo CompanyName PhoneNumber Address City PostalCode StateRegion Country "
     "SelectCountry ProductInformation ProductModel DeviceSerialNumber ProductSeller IssueType "
     "IssueTypeExplanatoryText DeviceNotChargingIssueText TouchScreenIssueText "
     "ResultsNotAccurateIssueText ParticleInsideIssueText BlankScreenIssueText "
     "SomethingRattlingIssueText WindowCrackedIssueText PivotingScreenIssueText "
     "PowerButtonIssueText Other IssueDescription IssueDescriptionPlaceHolderText "
     "AttachmentText NoFilesUploadedYetText Send ServiceRequest ProductSellerExplanatoryText "
     "Next Close Back SearchPlaceholder"},
    {"Login",
     "DataProtectionTitle DataProtectionContent AcceptMessage SignOut ConfirmationMessage "
     "Login PasswordProtected ForgotPassword Access InformativeText RecoveryCode "
     "RecoveryCodeText1 RecoveryCodeWarningText ReadAndUnderstood RecoveryPageInformativeText "
     "RecoveryCodeIntroducedNotValid QuickStartLoginInformativeText1 SetPasswordText "
     "RepeatIntroducedPasswordText PasswordConfigurationText QuickStartLoginInformativeText2 "
     "QuickStartLoginInformativeText3 RecoveryCodeText2 Important PasswordIntroducedNotValid "
     "RecoveryCodeExplanation TryAgainIn Seconds"},
    {"Screening",
     "Screening Pass Fail EnableMode Save Load Refraction Keratometry Aberrometry Guideline "
     "Name Delete Hyperopia Myopia Astigmatism Anisometropia Strabismus FlatCornea SteepCornea "
     "CornealAstigmatism ObliqueAstigmatism AddMsg DeleteMsg LoadMsg LoadHint SaveHint "
     "AgeMonths Cutoff DetailsToolTip RefractionToolTip KeratometryToolTip AberrometryToolTip "
     "NA NoCriteria ScreeningSettings EnablePopUp AddNew HoaRms ScreeningConfigChangedMsg"},
};
// clang-format on
} // namespace

// Callers share one set and get a reference to it, which stays valid until the program's static
// objects are destroyed. Entries compare by exact spelling, case included: "Languages.EN" is in
// the set, "Languages.en" is not. A QSet has no fixed order, so code that lists entries for a
// person to read should sort them first.
const QSet<QString>& RequiredLanguageTexts::qualifiedTextIds()
{
    // The lambda runs once, on the first call; the language makes other threads that call
    // meanwhile wait until the set is complete. Being const, the set cannot change afterwards, so
    // reading it needs no lock.
    static const QSet<QString> ids = [] {
        // An id written twice under one table ends up as a single entry, so the size of the set
        // can be smaller than the number of words in the strings.
        QSet<QString> all;
        // The order of the tables has no effect on the result; it only helps when the list is
        // compared with the database by eye.
        for (const Table& table : kTables) {
            // Converted once per table, outside the inner loop. fromLatin1 takes each byte as one
            // character, which suits these names and ids because they are plain ASCII.
            const QString name = QString::fromLatin1(table.name);
            // split() keeps empty parts by default, so two spaces in a row, or one at either end,
            // would give an empty id. For the Support table that would add the entry "Support.",
            // which names no text.
            const QStringList textIds = QString::fromLatin1(table.textIds).split(QLatin1Char(' '));
            // The Device row holds eight ids and so adds eight entries, from "Device.Device" to
            // "Device.TurnBtOn". An id may equal its table's name, as this first one does.
            for (const QString& textId : textIds)
                all.insert(name + QLatin1Char('.') + textId);
        }
        return all;
    }();
    return ids;
}
