// settings.ini, the options the screens read and change, the countries list and
// the plain-text export.
#include "maincontroller.h"

#include "languagedatabaseinstaller.h"
#include "languagetable.h"
#include "savedfile.h"
#include "screenpath.h"
#include "startfailuremessage.h"
#include "wholefile.h"
#include "wholesavefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QStandardPaths>
#include <QStringConverter>
#include <QTextStream>

// Loads settings.ini into m_settings and serves the screens from that copy in memory: getters
// answer by signal, setters change m_settings and then save the whole object. Most setters go
// through saveDuzurarovSettings, which only logs a failed write, whereas setPdfConfig saves a
// changed copy first and adopts it only if the write succeeded. loadDuzurarovSettings has to run
// before the getters can give stored values, and its false result means that not even the defaults
// could be written. The logo copy and the text export write through WholeSaveFile, so the old file
// stays until the new one is complete.
bool MainController::loadDuzurarovSettings()
{
    const QString path = settingsFilePath();
    if (DuzurarovSettings::load(path, m_settings))
        return true;

    // A settings folder whose settings.ini went missing (deleted by hand, a crash
    // while writing) starts again from the defaults instead of refusing every start.
    qWarning() << "[Main Controller - loadDuzurarovSettings] settings.ini missing, writing the defaults to"
               << path;
    // The defaults go into m_settings before the save, so the file and the values in memory start
    // out the same.
    createDefaultDuzurarovSettings();
    QString error;
    if (DuzurarovSettings::save(path, m_settings, &error))
        return true;
    // The program cannot go on without its settings; the user is told which folder
    // refused them, and why where the disk is full or the file too large.
    qCritical().noquote() << "[Main Controller - loadDuzurarovSettings] could not create" << path + ':'
                          << WholeFile::cause(error);
    StartFailureMessage::show(
        {{QStringLiteral("SettingsFolderFailedMsg"),
          QStringLiteral("The settings could not be created in this folder. The program will close.")}},
        error, m_settingsDir, m_languageDatabase->databasePathInUse());
    return false;
}

// Replaces all of m_settings, in memory only; the caller has to save it. The system locale is
// passed in so that the defaults can depend on it.
void MainController::createDefaultDuzurarovSettings()
{
    m_settings = DuzurarovSettings::defaults(QLocale::system());
}

// Writes the whole of m_settings, not just the field a setter touched. The result is not returned:
// after a failed write the new value still applies in memory, and the next save that succeeds
// writes it too.
void MainController::saveDuzurarovSettings()
{
    QString error;
    if (!DuzurarovSettings::save(settingsFilePath(), m_settings, &error))
        qCritical().noquote() << "[Main Controller - saveDuzurarovSettings] could not write"
                              << settingsFilePath() + ':' << WholeFile::cause(error);
}

// Checks the eight values one by one against a table, then saves once and signals, even if some
// values were refused. For example, axisPrecision -1 sent with diopterPrecision 2 stores the 2 and
// leaves the axis setting alone.
void MainController::setUnitDisplayConfiguration(int diopterPrecision, int axisPrecision,
                                                 int cylinderNotation, int eyeNotation, int keratometryUnit,
                                                 int keratometryIndex, int matchCurrentDevice, int vaNotation)
{
    // A screen may send a value it has not loaded yet (-1) beside the one that
    // changed: each value outside its options keeps the stored one.
    struct Option
    {
        const char* name;
        int value;
        int optionCount;
        // A reference into m_settings.units, so assigning through a const Option still changes the
        // setting: the const covers the table row, not the int it refers to.
        int& stored;
    };
    t_UnitDisplayOptions& u = m_settings.units;
    // The third entry is the number of options, so valid values run from 0 to one less:
    // keratometryIndex accepts 0 to 4 and refuses 5. A choice added to a screen needs its count
    // raised here, or its value is refused.
    const Option options[] = {
        {"diopterPrecision", diopterPrecision, 3, u.diopterPrecision},
        {"axisPrecision", axisPrecision, 3, u.axisPrecision},
        {"cylinderNotation", cylinderNotation, 2, u.cylinderNotation},
        {"eyeNotation", eyeNotation, 2, u.eyeNotation},
        {"keratometryUnit", keratometryUnit, 2, u.keratometryUnit},
        {"keratometryIndex", keratometryIndex, 5, u.keratometryIndex},
        {"matchCurrentDevice", matchCurrentDevice, 2, u.matchCurrentDevice},
        {"vaNotation", vaNotation, 4, u.vaNotation},
    };
    for (const Option& option : options) {
        if (option.value >= 0 && option.value < option.optionCount)
            option.stored = option.value;
        else
            qWarning() << "[Main Controller - setUnitDisplayConfiguration] keeping the stored" << option.name
                       << "instead of" << option.value;
    }
    saveDuzurarovSettings();
    emit setUnitDisplayConfigurationResults();
}

void MainController::getUnitDisplayOptions()
{
    emit getUnitDisplayConfigurationResults(unitDisplayOptions());
}

// The key names are what receivers of getUnitDisplayConfigurationResults look up, so renaming one
// here means changing the receivers as well.
QJsonObject MainController::unitDisplayOptions() const
{
    const t_UnitDisplayOptions& u = m_settings.units;
    return QJsonObject{
        {QStringLiteral("DiopterPrecision"), u.diopterPrecision},
        {QStringLiteral("AxisPrecision"), u.axisPrecision},
        {QStringLiteral("CylinderNotation"), u.cylinderNotation},
        {QStringLiteral("EyeNotation"), u.eyeNotation},
        {QStringLiteral("KeratometryUnit"), u.keratometryUnit},
        {QStringLiteral("KeratometryIndex"), u.keratometryIndex},
        {QStringLiteral("MatchCurrentDevice"), u.matchCurrentDevice},
        {QStringLiteral("VaNotation"), u.vaNotation},
    };
}

// Answers from memory without reading the file again, so after a failed setPdfConfig it still
// reports the previous values. storeLogoDir comes back in the form ScreenPath::toLocalPath gave
// it.
void MainController::getPdfConfig()
{
    const t_PdfReport& r = m_settings.pdfReport;
    emit readFinished(QJsonObject{
        {QStringLiteral("storeName"), r.storeName},
        {QStringLiteral("storeAddress"), r.storeAddress},
        {QStringLiteral("storeLogoDir"), r.storeLogoDir},
        {QStringLiteral("visualExamHandle1"), r.visualExamHandle1},
        {QStringLiteral("visualExamHandle2"), r.visualExamHandle2},
        {QStringLiteral("customMessage"), r.customMessage},
        {QStringLiteral("customMessageCheck"), r.customMessageCheck},
    });
}

void MainController::setPdfConfig(QString storeName, QString storeAddress, QString storeLogoDir,
                                  double visualExamHandle1, double visualExamHandle2, QString customMessage,
                                  int customMessageCheck)
{
    // The changes are made on a copy, so a failed write leaves both the file's values and
    // m_settings as they were.
    DuzurarovSettings changed = m_settings;
    t_PdfReport& r = changed.pdfReport;
    r.storeName = storeName;
    r.storeAddress = storeAddress;
    r.storeLogoDir = ScreenPath::toLocalPath(storeLogoDir);
    r.visualExamHandle1 = visualExamHandle1;
    r.visualExamHandle2 = visualExamHandle2;
    r.customMessage = customMessage;
    r.customMessageCheck = customMessageCheck;
    QString error;
    const bool ok = DuzurarovSettings::save(settingsFilePath(), changed, &error);
    if (ok)
        m_settings = changed;
    else
        qCritical().noquote() << "[Main Controller - setPdfConfig] could not write"
                              << settingsFilePath() + ':' << WholeFile::cause(error);
    // Sent for success and failure alike, after m_settings is updated, so a slot that calls
    // getPdfConfig gets the new values.
    emit saveFinished(ok);
}

// Replaces or removes the logo copy in the application's local data folder. A failure is both
// returned and signalled with saveFinished(false); a success is only returned.
bool MainController::copyStoreLogoToLocalFolder(QString sourcePath)
{
    const QString destination = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                                QStringLiteral("/detailedResults/storeLogo.png");
    const QString source = ScreenPath::toLocalPath(sourcePath);
    bool ok = true;
    // A logo that is already absent counts as removed: the exists test is false, so remove is not
    // called and ok stays true.
    if (source.isEmpty()) {
        // The user removed the logo.
        ok = !QFileInfo::exists(destination) || QFile::remove(destination);
        if (!ok)
            qWarning() << "[Main Controller - copyStoreLogoToLocalFolder] could not remove the logo copy";
    } else {
        // The copy is written beside the old one and renamed over it, so a failed copy
        // leaves the logo the reports use as it was.
        QFile in(source);
        WholeSaveFile out(destination);
        QString writeError;
        // The source is opened first; if that fails, the output is not opened at all and the
        // existing logo is not touched.
        ok = in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly);
        while (ok && !in.atEnd()) {
            // Copies in blocks of at most 65536 bytes, so a file of 150000 bytes takes three
            // rounds: 65536, 65536 and 18928. An empty block before the end of the file means that
            // reading failed; it clears ok and ends the loop, which would otherwise never finish.
            const QByteArray block = in.read(1 << 16);
            ok = !block.isEmpty() && SavedFile::write(out, block);
        }
        // Only a complete copy is committed over the old logo. Cancel is limited to an output that
        // was opened, because ok may be false already from opening the source.
        if (ok)
            ok = SavedFile::commit(out, &writeError);
        else if (out.isOpen())
            writeError = SavedFile::cancel(out);
        // The reason is taken from the source if reading failed, then from the commit or cancel,
        // and last from the output itself, which covers an output that could not be opened.
        if (!ok)
            qWarning() << "[Main Controller - copyStoreLogoToLocalFolder] could not copy the logo:"
                       << (in.error() != QFile::NoError ? in.errorString()
                           : writeError.isEmpty()       ? out.errorString()
                                                        : writeError);
    }
    if (!ok)
        emit saveFinished(false);
    return ok;
}

// The text is stored as given, without a check against LanguageTable. The signal follows the
// assignment, so listeners already read the new language.
void MainController::setCurrentLanguage(QString newLanguage)
{
    m_settings.currentLanguage = newLanguage;
    saveDuzurarovSettings();
    emit languageValuesSet();
}

void MainController::getLanguageValidationOptions()
{
    QJsonObject results;
    const QStringList codes = LanguageTable::codes();
    // Flags and codes are matched by position. If the stored list is shorter than the table,
    // value(i) gives 0 and the language is reported as not validated.
    for (int i = 0; i < codes.size(); ++i)
        results.insert(codes[i], m_settings.languageValidation.value(i) != 0);
    emit getLanguageValidationConfigurationResults(results);
}

QVariantList MainController::buildLanguageOptions(QJsonObject validationJson) const
{
    QVariantList options;
    for (const LanguageTable::Entry& e : LanguageTable::entries()) {
        // Only a real JSON true counts: a missing code, the number 1 or the text "true" all give
        // false. The flags built by getLanguageValidationOptions have the form expected here.
        const QJsonValue valid = validationJson.value(e.code);
        options.append(QVariantMap{{QStringLiteral("value"), e.displayName},
                                   {QStringLiteral("valid"), valid.isBool() && valid.toBool()}});
    }
    return options;
}

// The list is stored in parameter order and read back by index, so this order has to match
// LanguageTable::codes(). NL, for instance, is stored at index 2 and reported under codes[2]. Any
// value other than 0 counts as validated.
void MainController::setLanguageValidationConfiguration(int EN, int ES, int NL, int FR, int DE, int IT,
                                                        int NO, int PT, int SV, int ZH, int ZHT, int JA,
                                                        int AR, int PL, int EL, int TR, int DK)
{
    m_settings.languageValidation = {EN, ES, NL, FR, DE, IT, NO, PT, SV, ZH, ZHT, JA, AR, PL, EL, TR, DK};
    saveDuzurarovSettings();
}

void MainController::getLanguageValidationVersion()
{
    emit getLanguageValidationVersionResult(m_settings.languageVersion);
}

void MainController::setLanguageValidationVersion(QString languageVersion)
{
    m_settings.languageVersion = languageVersion;
    saveDuzurarovSettings();
}

void MainController::setScreeningConfiguration(bool enable, bool showPopUp)
{
    m_settings.screeningMode = enable;
    m_settings.screeningPopUp = showPopUp;
    saveDuzurarovSettings();
    emit setScreeningConfigurationResults();
}

void MainController::getScreeningOptions()
{
    emit getScreeningConfigurationResults(QJsonObject{
        {QStringLiteral("SCREENING_MODE"), m_settings.screeningMode},
        {QStringLiteral("SCREENING_POP_UP"), m_settings.screeningPopUp},
    });
}

void MainController::setDataUsagePolicy(int dataUsage)
{
    // Compared before the assignment, since afterwards the two would always be equal. The save
    // runs in either case, but dataUsagePolicyChanged is sent only for a real change.
    const bool changed = m_settings.dataUsagePolicy != dataUsage;
    m_settings.dataUsagePolicy = dataUsage;
    saveDuzurarovSettings();
    if (changed)
        emit dataUsagePolicyChanged();
}

// Reads the list from the program's built-in resources and answers by signal. If the file cannot
// be opened or parsed, or is not an array, no signal is sent, so a caller must not wait for one.
void MainController::obtainWorldCountriesList()
{
    const QString path = QStringLiteral(":/assets/countriesList/countries.json");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qWarning() << "[Main Controller - obtainWorldCountriesList] Failed to open file:" << path;
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "[Main Controller - obtainWorldCountriesList] JSON parse error:" << error.errorString();
        return;
    }
    if (!document.isArray()) {
        qWarning() << "[Main Controller - obtainWorldCountriesList] Expected JSON array.";
        return;
    }

    QStringList countries;
    for (const QJsonValue& element : document.array()) {
        if (!element.isObject())
            continue;
        // A missing key gives an empty object or string at each step, so the chain needs no checks
        // of its own. An entry {"name":{"common":"Norway"}} adds Norway, while {"name":{}} ends as
        // empty text and is skipped below.
        const QString common = element.toObject()
                                   .value(QStringLiteral("name"))
                                   .toObject()
                                   .value(QStringLiteral("common"))
                                   .toString();
        if (!common.isEmpty())
            countries.append(common);
    }
    emit sendWorldCountriesListToQML(countries);
}

bool MainController::exportToTextFile(QString filename, QString content)
{
    // Written under a temporary name and renamed: a failed export leaves an
    // existing file as it was.
    const QString path = ScreenPath::toLocalPath(filename);
    WholeSaveFile file(path);
    // The empty path is tested first, so open is not tried without a file name.
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qWarning() << "[Main Controller - exportToTextFile] Could not open the file for writing:"
                   << file.errorString();
        return false;
    }
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    out << content;
    // Pushes the text still buffered in the stream into the file. Without it, the status check
    // below could miss a write error and the commit could come before the last part of the text.
    out.flush();
    QString writeError;
    bool written = false;
    if (out.status() == QTextStream::Ok)
        written = SavedFile::commit(file, &writeError);
    else
        writeError = SavedFile::cancel(file);
    if (!written) {
        qWarning() << "[Main Controller - exportToTextFile] Could not write the file:" << writeError;
        return false;
    }
    if (m_verbose)
        qDebug() << "[Main Controller - exportToTextFile] File successfully saved at:" << path;
    return true;
}
