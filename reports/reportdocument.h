#pragma once

#include "reportmessages.h"
#include "reportpages.h"
#include "reportrequest.h"

#include <QFont>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

class BVScreening;
class QIODevice;
class QPainter;

// One patient report painted with QPainter into an A4 PDF (1200 dpi, no margins), page
// by page, on a thread of its own: setReportData takes the request in on the creating
// thread, doReportPdf runs when the document's thread starts and ends with exactly one
// pdfFinished. The file is written under a temporary name and takes the PDF's name
// only once it is complete, so a failed report leaves whatever was there untouched.
// Painters take a top-left point in device units; their offsets and sizes are fixed in
// millimetres and scaled by unitsPerMm; the page sequence decides where they go.
class ReportDocument : public QObject
{
    Q_OBJECT
public:
    explicit ReportDocument(QObject* parent = nullptr);
    ~ReportDocument() override;

    // The texts of one table of the installed translation database in a language (its
    // TextID to its text); English for an unknown code, empty when the database cannot
    // be read. Any thread may ask.
    static QMap<QString, QString> getTextsFromDatabase(const QString& languageID, const QString& table);

    // An acuity given as LogMAR text in decimal or Snellen notation ("20/40"); "-" when
    // it is missing, "-" or no number.
    static QVariant logMARToDecimal(const QVariant& value);
    static QVariant logMARToSnellen(int base, const QVariant& value);
    // The age in months the screening is evaluated with (the program's one age rule).
    static int getPatientAgeMonths(const QString& birthday);
    // Whole calendar years for the patient section; "-" for a birthday that gives no age
    // (empty, malformed or in the future).
    static QString calculateAge(const QString& birthday);
    // The device model a serial number names: "N" and "K" name one; any other serial
    // names none (empty).
    static QString modelName(const QString& serialNumber);

    // The pages a report of this request has, with the annex pages its screening
    // guidelines need (one JPG file each).
    static int pageCountFor(const ReportRequest& request);

    // The JPG copies of a PDF's pages: every page or none.
    struct JpgPages
    {
        bool ok = false;
        QStringList written; // the files written, one per page in page order
        QString error;
        QString failedPath; // the page file that could not be written
        QString writeError; // and its write's error text
    };
    // Renders every page of a PDF into its own baseline JPG file (quality 90, dots per
    // inch stored, all pages the size of the first). Paths missing at the end are derived
    // when the given ones follow "<base>_page_<n>.jpg"; otherwise too few paths fail. A
    // page that cannot be written fails the step and removes the pages it wrote.
    static JpgPages convertPdfToJpgPages(const QString& pdfPath, const QStringList& outputPaths, int dpi);
    // The paths for pageCount pages: the given ones, completed by the "<base>_page_<n>.jpg"
    // pattern they follow; empty when they do not follow it and are too few.
    static QStringList completeJpgPaths(const QStringList& paths, int pageCount);

public slots:
    void setReportData(const ReportRequest& request);
    void doReportPdf();

signals:
    // True only when the PDF (and its JPG pages, when asked for) were written; otherwise
    // the reason.
    void pdfFinished(bool status, QString message);
    // The JPG pages written for this report, told just before a successful pdfFinished.
    void jpgPagesWritten(QStringList paths);

private:
    friend class TestReportDocument;
    friend class TestReportMeasurements;

    // --- Inputs ---
    void convertAcuities();
    void updateRefractionValuesWithSubj();
    static void completeSphericalEquivalent(QVariantList& glasses);
    int rxAgreement(bool hasResult, const QVariantMap& result, const QVariantList& glasses) const;
    QString newerSoftwareVersion() const;

    // --- Screening ---
    void addScreeningResults();
    void evaluateScreening();

    // --- Page sequence and output ---
    QList<ReportPages::Page> pageSequence() const;
    // Paints the pages into the device as a PDF; false when the writer failed.
    bool paintPages(QIODevice* device, const QList<ReportPages::Page>& pages);
    void paintPage(QPainter* painter, const ReportPages::Page& page);
    // Ends with the failure told in the report's language; logDetail (the program's own
    // words) goes only to the log, the cause of a write into `path` only to the user.
    void fail(ReportMessages::Failure failure, const QString& logDetail = QString(),
              const QString& path = QString(), const QString& systemError = QString());
    void finish(bool ok, const QString& message);
    QStringList jpgOutputPaths() const;

    // --- Painters (reportdocument_sections.cpp) ---
    void paintHeader(QPainter* painter, double x, double y, bool withTitle);
    void paintFooter(QPainter* painter, double x, double y);
    void paintScreeningHeader(QPainter* painter, double x, double y, bool detailed);
    // A section's one-millimetre rule at y with its title below.
    void paintSectionTitle(QPainter* painter, double x, double y, const QString& titleId);
    void paintPatientBasicInfoSection(QPainter* painter, double x, double y);
    void paintPatientAdditionalInfoSection(QPainter* painter, double x, double y);
    void paintPatientOcularHealthInfoSection(QPainter* painter, double x, double y);
    void paintPatientAdditionalCommentsSection(QPainter* painter, double x, double y);
    void paintRefractionSection(QPainter* painter, double x, double y);
    void paintKeratometrySection(QPainter* painter, double x, double y);
    // (reportdocument_measurements.cpp)
    // A section's title (11 pt) and its text below (8.5 pt, wrapped).
    void paintTitleAndText(QPainter* painter, double x, double y, double titleHeightMm,
                           const QString& titleId, const QString& textId);
    void paintVisualAcuitySimulationSection(QPainter* painter, double x, double y);
    void paintWavefrontMapSection(QPainter* painter, double x, double y, int n);
    void paintWavefrontMap(QPainter* painter, double x, double y, int mapIndex);
    void paintZernikeSection(QPainter* painter, double x, double y);
    void paintZernikes(QPainter* painter, double x, double y, int eye);
    void drawLoaPlot(QPainter* painter, const QRectF& rect, const QVariantMap& result);
    void drawHoaPlot(QPainter* painter, const QRectF& rect, const QVariantMap& result);
    // One bar chart of the coefficients zk<firstIndex> onwards.
    struct BarChart
    {
        int firstIndex;
        int count;
        double gapShare; // the gap between bars, of the chart's width
        int darkBars;    // the first bars in the darker blue
        bool orderBands; // third- and fourth-order bands behind the bars
        bool captionBelow;
    };
    void drawBarChart(QPainter* painter, const QRectF& rect, const QVariantMap& result,
                      const BarChart& chart);
    // The annex page's title and banner (its first page only) and its parts of the blocks.
    void paintScreeningAnexSection(QPainter* painter, double x, double y, const ReportPages::Page& page);
    void paintTable(QPainter* painter, double x, double y, double width, bool keratometry, bool rightEye);

    // One screening category of the annex and its rows (the results of the eye that has
    // them, the right eye first).
    struct AnnexBlock
    {
        QString category;
        QVariantList rows;
    };
    QList<AnnexBlock> annexBlocks() const;
    // The picture of this request's images folder; a null picture when the pictures were
    // not written for this request.
    QImage requestPicture(const QString& fileName) const;
    // Whether an eye is measured with a refraction (its pictures and acuities are shown).
    static bool isRefractionEye(const QVariantMap& result);

    // --- Drawing helpers (reportdocument_helpers.cpp) ---
    void drawCheckBox(QPainter* painter, QRect box, const QString& textId, bool checked);
    void drawIcon(QPainter* painter, const QString& resource, const QRectF& box);
    // The icon in one colour, its own transparency kept.
    void drawTintedIcon(QPainter* painter, const QString& resource, const QRectF& box, const QColor& colour);
    // Text clipped to its box.
    static void drawBoxText(QPainter* painter, const QRectF& box, int flags, const QString& text);
    // A picture scaled into a box, its aspect ratio kept, centred.
    static void drawFittedImage(QPainter* painter, const QRectF& box, const QImage& image);
    // Word-wrapped text that ends with an ellipsis where the box is full.
    static void drawElidedText(QPainter* painter, const QRectF& box, const QString& text);
    QString detailedText(const QString& textId) const { return detailedResultsTexts.value(textId); }
    double mm(double millimetres) const { return millimetres * unitsPerMm; }
    // A box whose left, top, width and height are whole device units, cut toward zero.
    QRect intBox(double left, double top, double width, double height) const;
    void setSolidPen(QPainter* painter, double widthMm, const QString& colour) const;

    // The report's texts: TextID to text in the report language.
    QMap<QString, QString> detailedResultsTexts;
    QMap<QString, QString> screeningTexts;
    QMap<QString, QString> patientRecordTexts;

    QFont fontExtraBold;
    QFont fontBold;
    QFont fontLight;
    QFont fontSemiBold;
    QString fontError;
    double unitsPerMm = 1200.0 / 25.4;
    int pageNumber = 0;
    int pageCount = 1;

    ReportRequest request;
    ReportPages::Components components;
    bool hasResultOD = false;
    bool hasResultOS = false;
    QString softwareVersion;
    // -2 no result chosen, -1 no current glasses, 0 agrees, 1 does not agree.
    int rxAgreementOD = -2;
    int rxAgreementOS = -2;

    // The report's own screening store, and what it found.
    BVScreening* screening = nullptr;
    QVariantMap screeningResultOD;
    QVariantMap screeningResultOS;
    QVariantList refractionRiskFactors;
    QVariantList keratometryRiskFactors;
    QVariantList aberrometryRiskFactors;
    QString refractionGuidelineName;
    QString keratometryGuidelineName;
    QString aberrometryGuidelineName;

    QImage storeLogo;
    bool finished = false;
};
