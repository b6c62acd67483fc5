/*
 * Turns one report request into an A4 PDF and, when asked, into JPG pages made from that PDF.
 * setReportData must run first: it copies the request, then converts, merges and completes the
 * values inside that copy, in an order where each step feeds the next. doReportPdf plans the pages
 * from those values, loads the texts, paints and saves the file. Its failures go through fail and
 * its success through finish, which lets out a single outcome per document.
 */
#include "reportdocument.h"

#include "bvscreening.h"
#include "clock.h"
#include "decimalrounding.h"
#include "languagetable.h"
#include "patientage.h"
#include "reportfonts.h"
#include "reportmessages.h"
#include "savedfile.h"
#include "screeningderivedvalues.h"
#include "wholesavefile.h"

#include <QDebug>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <cmath>
#include <functional>
#include <optional>

namespace {
const char* const kTag = "[PDF]";
const QString kNoValue = QStringLiteral("-");

// Rows of a prescription column.
enum Row { Sphere, Cylinder, Axis, SphericalEquivalent, Addition, Prism, NearAcuity, FarAcuity };

// An invalid variant reads as empty text and so counts as missing; blanks around the text are
// ignored, so " - " is missing too.
bool isMissing(const QVariant& value)
{
    const QString text = value.toString().trimmed();
    return text.isEmpty() || text == kNoValue;
}

// A number written in a prescription cell or result; none for "-", an empty or a
// non-numeric text.
std::optional<double> numberIn(const QVariant& value)
{
    if (!value.isValid() || isMissing(value))
        return std::nullopt;
    bool ok = false;
    // QString parses in the C locale: "1.25" is a number, while "1,25" is refused and gives none.
    const double number = value.toString().trimmed().toDouble(&ok);
    return ok && std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

// Tries the time with seconds first, then without. If neither form fits, the returned time is
// invalid, and newerSoftwareVersion counts on that to rank it as the earlier one.
QDateTime measuredAt(const QVariantMap& result)
{
    const QString text = result.value(QStringLiteral("dateTime")).toString().trimmed();
    QDateTime at = QDateTime::fromString(text, QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (!at.isValid())
        at = QDateTime::fromString(text, QStringLiteral("dd/MM/yyyy HH:mm"));
    return at;
}

// The patient page's sections (mm from the top).
constexpr double kBasicInfoY = 42;
constexpr double kAdditionalInfoY = 87;
constexpr double kOcularHealthY = 173;
constexpr double kCommentsY = 236;
constexpr int kJpgDpi = 300;
} // namespace

ReportDocument::ReportDocument(QObject* parent)
    : QObject(parent)
    , screening(new BVScreening(this))
{
    // A constructor cannot report a failure by signal, so the font error is kept and doReportPdf
    // checks it before anything else.
    ReportFonts::family(&fontError);
}

ReportDocument::~ReportDocument() = default;

// ---------------------------------------------------------------------------
// Inputs

void ReportDocument::setReportData(const ReportRequest& input)
{
    request = input;
    components = ReportPages::Components::fromList(request.componentList);
    hasResultOD = !request.autorrefractionOD.isEmpty();
    hasResultOS = !request.autorrefractionOS.isEmpty();
    softwareVersion = newerSoftwareVersion();
    // Must precede the subjective merge, which copies the acuity rows into the results: the other
    // way round, the results would keep unconverted logMAR values.
    convertAcuities();
    if (request.useSubjRefr)
        updateRefractionValuesWithSubj();
    // rxAgreement compares against this value, so both columns are completed before it is called.
    completeSphericalEquivalent(request.currentGlassesOS);
    completeSphericalEquivalent(request.currentGlassesOD);
    // Reads the results after the merge, so with useSubjRefr set it is the subjective equivalent,
    // where one was entered, that is compared with the glasses.
    rxAgreementOS = rxAgreement(hasResultOS, request.autorrefractionOS, request.currentGlassesOS);
    rxAgreementOD = rxAgreement(hasResultOD, request.autorrefractionOD, request.currentGlassesOD);
    if (components.screening)
        evaluateScreening();

    QString error;
    const QString family = ReportFonts::family(&error);
    fontExtraBold = ReportFonts::font(ReportFonts::Face::ExtraBold, family, request.languageID);
    fontBold = ReportFonts::font(ReportFonts::Face::Bold, family, request.languageID);
    fontLight = ReportFonts::font(ReportFonts::Face::Light, family, request.languageID);
    fontSemiBold = ReportFonts::font(ReportFonts::Face::SemiBold, family, request.languageID);
}

QString ReportDocument::newerSoftwareVersion() const
{
    const QString key = QStringLiteral("softwareVersion");
    if (hasResultOD && hasResultOS) {
        // A time that does not parse is earlier than any that does; the left eye's
        // result counts unless the right eye's is later.
        const QDateTime od = measuredAt(request.autorrefractionOD);
        const QDateTime os = measuredAt(request.autorrefractionOS);
        // Equal times, or two unreadable ones, leave this false and the left eye's result is
        // taken.
        const bool rightIsLater = od.isValid() && (!os.isValid() || od > os);
        return (rightIsLater ? request.autorrefractionOD : request.autorrefractionOS).value(key).toString();
    }
    if (hasResultOD)
        return request.autorrefractionOD.value(key).toString();
    if (hasResultOS)
        return request.autorrefractionOS.value(key).toString();
    return QString();
}

// Decimal acuity is 10 to the power of minus logMAR: 0.0 gives 1.00, and 0.3 gives about 0.501,
// shown as 0.50. Missing or non-numeric input gives "-".
QVariant ReportDocument::logMARToDecimal(const QVariant& value)
{
    const std::optional<double> logMAR = numberIn(value);
    if (!logMAR)
        return kNoValue;
    return DecimalRounding::fixed(std::pow(10.0, -*logMAR), 2);
}

// The denominator is the base divided by the decimal acuity, rounded to a whole number. For logMAR
// 0.3 the decimal is about 0.501, so base 20 gives 39.9 and "20/40", and base 6 gives 11.97 and
// "6/12".
QVariant ReportDocument::logMARToSnellen(int base, const QVariant& value)
{
    const std::optional<double> logMAR = numberIn(value);
    if (!logMAR)
        return kNoValue;
    const double decimal = std::pow(10.0, -*logMAR);
    // A huge logMAR makes the power underflow to 0; the test keeps that from becoming a division
    // by zero.
    const long denominator = decimal > 0.0 ? std::lround(base / decimal) : 0;
    return QStringLiteral("%1/%2").arg(base).arg(denominator);
}

// Overwrites the acuities in the request copy with the chosen notation. It must run once per copy:
// a second pass would take a decimal for a logMAR value, and would turn "20/40", which is not a
// number, into "-". setReportData ensures this by copying the input afresh before the call.
void ReportDocument::convertAcuities()
{
    std::function<QVariant(const QVariant&)> convert;
    switch (request.vaNotation) {
    case 0:
        convert = logMARToDecimal;
        break;
    case 2:
        convert = [](const QVariant& v) {
            return logMARToSnellen(20, v);
        };
        break;
    case 3:
        convert = [](const QVariant& v) {
            return logMARToSnellen(6, v);
        };
        break;
    default:
        // Leaving here also matters because convert is still empty, and calling an empty
        // std::function throws.
        return; // LogMAR: as given
    }
    // An eye with no entry gains one holding "-", since the lookup gives an invalid variant and
    // that converts to the missing mark.
    for (const QString& eye : {QStringLiteral("OD"), QStringLiteral("OS")})
        request.patientUncorrectedVA.insert(eye, convert(request.patientUncorrectedVA.value(eye)));
    for (QVariantList* column : {&request.subjectiveRefractionOD, &request.subjectiveRefractionOS,
                                 &request.currentGlassesOD, &request.currentGlassesOS}) {
        // Rows 6 and 7 of a column. A shorter column is left as it is, not extended.
        for (int row : {NearAcuity, FarAcuity}) {
            if (row < column->size())
                (*column)[row] = convert(column->at(row));
        }
    }
}

void ReportDocument::updateRefractionValuesWithSubj()
{
    // Only a measured eye takes the subjective refraction, and only where a value was
    // entered: an eye without a result stays without one, and "-" keeps the measured value.
    static const QStringList keys = {QStringLiteral("s"),  QStringLiteral("c"),   QStringLiteral("a"),
                                     QStringLiteral("se"), QStringLiteral("add"), QStringLiteral("prism")};
    const auto replace = [](QVariantMap& result, const QVariantList& subjective) {
        bool replaced = false;
        // The row number is also the index into keys: Sphere is 0 and "s", Prism is 5 and "prism".
        // Reordering the enum or the list without the other would store values under the wrong
        // key.
        for (int row = Sphere; row <= Prism; ++row) {
            if (const std::optional<double> value = numberIn(subjective.value(row))) {
                result.insert(keys[row], *value);
                replaced = true;
            }
        }
        // The flag is dropped as soon as one value has been replaced; a column holding nothing but
        // "-" leaves it in place.
        if (replaced)
            result.remove(QStringLiteral("isFoggingResult"));
        // Unlike the rows above, the acuities are copied without a check, so "-" also replaces
        // what the result held. They are already in the chosen notation.
        result.insert(QStringLiteral("van"), subjective.value(NearAcuity));
        result.insert(QStringLiteral("vaf"), subjective.value(FarAcuity));
    };
    if (hasResultOD)
        replace(request.autorrefractionOD, request.subjectiveRefractionOD);
    if (hasResultOS)
        replace(request.autorrefractionOS, request.subjectiveRefractionOS);
}

// Replaces the spherical equivalent of a glasses column by sphere plus half the cylinder, even
// where one was already given.
void ReportDocument::completeSphericalEquivalent(QVariantList& glasses)
{
    // A column of fewer than four entries has no place for the equivalent and stays unchanged.
    if (glasses.size() <= SphericalEquivalent)
        return;
    // With both values missing there is nothing to compute from, and the given equivalent stays.
    if (isMissing(glasses.at(Sphere)) && isMissing(glasses.at(Cylinder)))
        return;
    // A single missing value counts as 0. For example, sphere -2.00 and cylinder -0.60 give -2.30,
    // which becomes -2.25; with the cylinder missing the result is -2.00.
    const double sphere = numberIn(glasses.at(Sphere)).value_or(0.0);
    const double cylinder = numberIn(glasses.at(Cylinder)).value_or(0.0);
    // To the nearest quarter dioptre, as the patient card shows it.
    const double equivalent = DecimalRounding::toFraction(sphere + cylinder / 2.0, 4);
    glasses[SphericalEquivalent] = DecimalRounding::fixed(equivalent, 2);
}

// Returns -2 when the eye has no measured equivalent, -1 when the glasses have none, 0 when the
// two differ by less than the configured limit and 1 otherwise.
int ReportDocument::rxAgreement(bool hasResult, const QVariantMap& result, const QVariantList& glasses) const
{
    if (!hasResult || !result.contains(QStringLiteral("se")))
        return -2;
    const std::optional<double> current = numberIn(glasses.value(SphericalEquivalent));
    if (!current)
        return -1;
    const double difference = std::abs(result.value(QStringLiteral("se")).toDouble() - *current);
    // The comparison is strict: -2.25 against -1.75 differ by 0.50, so a limit of 0.50 gives 1,
    // not 0.
    return request.configuration.visualExamHandle1 > difference ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Screening

int ReportDocument::getPatientAgeMonths(const QString& birthday)
{
    // The age is counted to today, not to the day of the measurement, so the same result reported
    // later can be evaluated at a higher age.
    return PatientAge::months(birthday, Clock::today());
}

// Writes the derived values into the result maps themselves, because evaluateAll is given those
// maps. Each eye is handled on its own first; the comparisons between eyes follow.
void ReportDocument::addScreeningResults()
{
    using namespace ScreeningDerivedValues;
    QVariantMap& od = request.autorrefractionOD;
    QVariantMap& os = request.autorrefractionOS;
    const auto refractionValues = [](QVariantMap& result, const QVariantList& subjective) {
        calculateHyperopia(result);
        calculateMyopia(result);
        calculateAstigmatism(result);
        calculateStrabismus(result, prismValue(subjective.value(Prism)));
        calculateRmsHoa(result);
    };
    const bool refractionOD = hasResultOD && hasRefraction(od);
    const bool refractionOS = hasResultOS && hasRefraction(os);
    if (refractionOD)
        refractionValues(od, request.subjectiveRefractionOD);
    if (refractionOS)
        refractionValues(os, request.subjectiveRefractionOS);
    // A difference between eyes needs refraction in both, so a request with one measured eye gets
    // no such value.
    if (refractionOD && refractionOS)
        calculateAnisometropia(od, os);

    const bool keratometryOD = hasResultOD && hasKeratometry(od);
    const bool keratometryOS = hasResultOS && hasKeratometry(os);
    if (keratometryOD)
        calculatekAstigmatism(od);
    if (keratometryOS)
        calculatekAstigmatism(os);
    // As with refraction, but judged separately: an eye may have keratometry without refraction,
    // or the reverse.
    if (keratometryOD && keratometryOS)
        calculatekAnisometropia(od, os);
}

void ReportDocument::evaluateScreening()
{
    screening->loadForReading(); // the screens own the file and may be saving it at this moment
    // Has to precede evaluateAll, which would otherwise be given maps without the derived values.
    addScreeningResults();
    const int age = getPatientAgeMonths(request.patientBirthday);
    if (hasResultOD)
        screeningResultOD = screening->evaluateAll(request.autorrefractionOD, age);
    if (hasResultOS)
        screeningResultOS = screening->evaluateAll(request.autorrefractionOS, age);
    // With no eye measured there are no categories to look up, and the guideline names and risk
    // factors stay as they were.
    if (!hasResultOD && !hasResultOS)
        return;
    // The categories are read from one eye only, the right one when it was measured. The guideline
    // and risk factors found below are asked for by category, not by eye.
    const QVariantMap categories =
        (hasResultOD ? screeningResultOD : screeningResultOS).value(QStringLiteral("categories")).toMap();
    for (auto it = categories.cbegin(); it != categories.cend(); ++it) {
        const QString& category = it.key();
        if (category == QLatin1String("refraction")) {
            refractionRiskFactors = screening->selectedRiskFactors(category);
            refractionGuidelineName = screening->selectedGuidelineName(category);
        } else if (category == QLatin1String("keratometry")) {
            keratometryRiskFactors = screening->selectedRiskFactors(category);
            keratometryGuidelineName = screening->selectedGuidelineName(category);
        } else if (category == QLatin1String("aberrometry")) {
            aberrometryRiskFactors = screening->selectedRiskFactors(category);
            aberrometryGuidelineName = screening->selectedGuidelineName(category);
        }
    }
}

// ---------------------------------------------------------------------------
// Texts

QMap<QString, QString> ReportDocument::getTextsFromDatabase(const QString& languageID, const QString& table)
{
    // Shared by all documents, which may read on different threads at the same time, hence atomic.
    static std::atomic<quint64> reads{0};
    QMap<QString, QString> texts;
    // Only the fixed column names of the language table and the report's own table
    // names reach the query.
    const QString column = LanguageTable::columnForCode(languageID);
    // Qt keeps connections in one process-wide table by name, and adding a name again replaces the
    // connection in use. Thread id and counter together give each read a name of its own.
    const QString connection = QStringLiteral("textsDB_%1_%2")
                                   .arg(reinterpret_cast<quintptr>(QThread::currentThreadId()), 0, 16)
                                   .arg(++reads);
    {
        // The inner block exists so that db and query are destroyed before removeDatabase, which
        // must not be called while either still uses the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(LanguageTable::databasePath());
        // A missing file, a failed open or a failed query all end the same way: the map comes back
        // empty and no error is raised.
        if (QFile::exists(db.databaseName()) && db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT TextID, %1 FROM %2").arg(column, table))) {
                while (query.next())
                    texts.insert(query.value(0).toString(), query.value(1).toString());
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
    return texts;
}

// ---------------------------------------------------------------------------
// Page sequence and output

void ReportDocument::doReportPdf()
{
    // These three checks come before any text is loaded or any file opened, so a request that
    // fails them leaves the disk untouched.
    if (!fontError.isEmpty())
        return fail(ReportMessages::Failure::FontsMissing, fontError);
    const QList<ReportPages::Page> pages = pageSequence();
    if (pages.isEmpty())
        return fail(ReportMessages::Failure::NoSection);
    if (request.pdfPath.isEmpty())
        return fail(ReportMessages::Failure::NoFile);

    detailedResultsTexts = getTextsFromDatabase(request.languageID, QStringLiteral("DetailedResults"));
    screeningTexts = getTextsFromDatabase(request.languageID, QStringLiteral("Screening"));
    patientRecordTexts = getTextsFromDatabase(request.languageID, QStringLiteral("PatientRecord"));
    storeLogo = QImage(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                       QStringLiteral("/detailedResults/storeLogo.png"));

    // Written under a temporary name: the PDF's name is taken only by a complete file.
    // The writer ignores counts; the file fails a write the system takes only in part.
    // A working PDF that fails is told as what the user asked for, its cause as its own.
    const bool workingPdf = request.pdfFailure != ReportMessages::Failure::PdfNotWritten;
    const QString pdfDetail = workingPdf ? QStringLiteral("(its working PDF failed)") : QString();
    WholeSaveFile file(request.pdfPath);
    if (!file.open(QIODevice::WriteOnly))
        return fail(request.pdfFailure, pdfDetail, request.pdfPath, file.errorString());
    const bool painted = paintPages(&file, pages);
    if (!painted) {
        // Drops the partly painted file, so an earlier PDF of that name is not replaced by it.
        file.cancelWriting();
        // A painting error has a message of its own only when the PDF was what the user wanted;
        // for a working PDF the request's own failure is told.
        return fail(workingPdf ? request.pdfFailure : ReportMessages::Failure::PdfNotPainted, pdfDetail);
    }
    QString writeError;
    if (!SavedFile::commit(file, &writeError))
        return fail(request.pdfFailure, pdfDetail, request.pdfPath, writeError);

    // The JPG pages are converted from the saved PDF, read back by its path, so this part can only
    // follow the commit.
    if (!request.needJPG)
        return finish(true, QString());
    const QStringList jpgPaths = jpgOutputPaths();
    if (jpgPaths.isEmpty()) {
        qWarning().noquote() << kTag << "No JPG output paths provided";
        return fail(ReportMessages::Failure::NoFile);
    }
    const JpgPages jpgPages = convertPdfToJpgPages(request.pdfPath, jpgPaths, kJpgDpi);
    // When the converter names no path, the first one stands in; the list is known not to be empty
    // here.
    if (!jpgPages.ok)
        return fail(request.jpgFailure, jpgPages.error,
                    jpgPages.failedPath.isEmpty() ? jpgPaths.first() : jpgPages.failedPath,
                    jpgPages.writeError);
    // Here the PDF was only the source of the images, so it goes once they have all been made.
    if (!request.needPDF)
        QFile::remove(request.pdfPath);
    // Sent ahead of finish because the generator deletes this document when pdfFinished arrives.
    emit jpgPagesWritten(jpgPages.written);
    finish(true, QString());
}

// The annex blocks come from the evaluated screening, so the sequence is right only after
// setReportData. Each block contributes its number of rows, from which the annex pages are
// planned.
QList<ReportPages::Page> ReportDocument::pageSequence() const
{
    QList<int> annexRows;
    for (const AnnexBlock& block : annexBlocks())
        annexRows << int(block.rows.size());
    return ReportPages::sequence(components, request.autorrefractionOD, request.autorrefractionOS, annexRows);
}

// Prepares a throwaway document exactly as for a real report and counts its planned pages without
// painting, so the number agrees with what doReportPdf would produce. The cost is that of the full
// preparation, including the screening when it is asked for.
int ReportDocument::pageCountFor(const ReportRequest& request)
{
    ReportDocument document;
    document.setReportData(request);
    return int(document.pageSequence().size());
}

bool ReportDocument::paintPages(QIODevice* device, const QList<ReportPages::Page>& pages)
{
    QPdfWriter writer(device);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Without margins, positions in millimetres count from the edge of the sheet.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // Dots per inch divided by 25.4 mm per inch. At 1200 dpi that is about 47.24 units per mm, so
    // a section at 42 mm starts near unit 1984.
    unitsPerMm = writer.resolution() / 25.4;
    pageNumber = 0;
    pageCount = int(pages.size());
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    for (int i = 0; i < pages.size(); ++i) {
        // The writer already stands on its first page, so a page is added only from the second on:
        // three pages take two calls.
        if (i > 0 && !writer.newPage()) {
            painter.end();
            return false;
        }
        paintPage(&painter, pages.at(i));
    }
    // Ending the painter can fail as well, and the caller then cancels the file just as for a
    // failed page.
    return painter.end();
}

// Header and footer frame every kind of page; the kind decides only what comes between. The page
// plan holds millimetres, which are turned into writer units here.
void ReportDocument::paintPage(QPainter* painter, const ReportPages::Page& page)
{
    using ReportPages::Kind;
    const double x = mm(ReportPages::contentX);
    paintHeader(painter, x, mm(ReportPages::headerY), pageNumber == 0);
    switch (page.kind) {
    case Kind::Patient:
        paintPatientBasicInfoSection(painter, x, mm(kBasicInfoY));
        paintPatientAdditionalInfoSection(painter, x, mm(kAdditionalInfoY));
        paintPatientOcularHealthInfoSection(painter, x, mm(kOcularHealthY));
        paintPatientAdditionalCommentsSection(painter, x, mm(kCommentsY));
        break;
    case Kind::VisualExam: {
        const ReportPages::VisualExamLayout& layout = page.visualExam;
        // A negative position means that the plan left this section off the page; 0 would still be
        // painted.
        if (layout.bannerY >= 0)
            paintScreeningHeader(painter, x, mm(layout.bannerY), false);
        if (layout.refractionY >= 0)
            paintRefractionSection(painter, x, mm(layout.refractionY));
        if (layout.keratometryY >= 0)
            paintKeratometrySection(painter, x, mm(layout.keratometryY));
        if (layout.simulationY >= 0)
            paintVisualAcuitySimulationSection(painter, x, mm(layout.simulationY));
        break;
    }
    case Kind::Simulation:
        paintVisualAcuitySimulationSection(painter, x, mm(page.contentY));
        break;
    case Kind::Wavefront:
        paintWavefrontMapSection(painter, x, mm(page.contentY), page.ordinal);
        break;
    case Kind::Zernike:
        paintZernikeSection(painter, x, mm(page.contentY));
        break;
    case Kind::ScreeningAnnex:
        paintScreeningAnexSection(painter, x, mm(page.contentY), page);
        break;
    }
    paintFooter(painter, mm(ReportPages::footerX), mm(ReportPages::footerY));
}

// Keeps the order of the request and skips empty entries, so a list of nothing but empty paths
// counts as no path at all.
QStringList ReportDocument::jpgOutputPaths() const
{
    QStringList paths;
    for (const QVariant& path : request.jpgPaths) {
        if (!path.toString().isEmpty())
            paths << path.toString();
    }
    return paths;
}

// Logs the reason in English whatever the report's language, and sends the user a text in the
// request's language. The path and the system's error go only into that text.
void ReportDocument::fail(ReportMessages::Failure failure, const QString& logDetail, const QString& path,
                          const QString& systemError)
{
    // The system's error text stays out of the log: it may name the file.
    qWarning().noquote() << kTag << "The report was not made:" << ReportMessages::englishText(failure)
                         << logDetail;
    finish(false, ReportMessages::text(request.languageID, failure, path, systemError));
}

void ReportDocument::finish(bool ok, const QString& message)
{
    // The first outcome wins and later calls are ignored. setReportData does not reset the flag,
    // so a document serves one run and a new report needs a new document.
    if (finished)
        return;
    finished = true;
    emit pdfFinished(ok, message);
}
