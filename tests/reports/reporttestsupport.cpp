/*
 * Builds a filled-in report request from fixed patient data, and reads a finished PDF back for
 * checking. request() joins the pieces made by result(), column() and ocularConditions() with the
 * component rows its caller chose. Texts, word boxes and font tables come from command-line tools
 * started through run(), page counts and colours from Qt Pdf. Positions are in millimetres
 * throughout: pdfWords() converts the tool's points, and wordsIn() and pdfColour() take their
 * places on the page in the same unit.
 */
#include "reporttestsupport.h"

#include "languagedatabaseinstaller.h"

#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QXmlStreamReader>

namespace ReportTest {

namespace {
// A point is 1/72 inch, so a page 595 points wide comes to about 209.9 mm.
constexpr double kMmPerPoint = 25.4 / 72.0;

// Takes standard output alone, so that a tool's warnings do not get into the text or the XML. A
// failed start or a run of more than 30 seconds gives an empty array.
QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return QByteArray();
    return process.readAllStandardOutput();
}
} // namespace

QVariantMap result(const QString& serialNumber, double sphere, double cylinder, double axis,
                   const QString& dateTime, int measureMode)
{
    // The spherical equivalent is the sphere plus half the cylinder: -1.25 and -0.5 give -1.5. The
    // keratometry is the same for every row, whatever the refraction.
    QVariantMap row{{"serialNumber", serialNumber},
                    {"softwareVersion", "8.1.0"},
                    {"dateTime", dateTime},
                    {"measureMode", measureMode},
                    {"s", sphere},
                    {"c", cylinder},
                    {"a", axis},
                    {"se", sphere + cylinder / 2},
                    {"add", 0.0},
                    {"prism", 0.0},
                    {"isFoggingResult", false},
                    {"kErrorType", 0},
                    {"k1Mm", 7.8},
                    {"k2Mm", 7.6},
                    {"k1Diopter", 43.25},
                    {"k2Diopter", 44.5},
                    {"k1Axis", 10},
                    {"k2Axis", 100},
                    {"kAvgMm", 7.7},
                    {"kAvgDiopter", 43.9},
                    {"kCylDiopter", -1.25},
                    {"kCylAxis", 10},
                    {"kPupilSize", 4.5},
                    {"spotSize", 4.5}};
    // Fills zk0 to zk20; zk4 is 0.4, zk12 is 0.05 and the others are zero.
    for (int j = 0; j < 21; ++j)
        row.insert(QStringLiteral("zk%1").arg(j), j == 4 ? 0.4 : j == 12 ? 0.05 : 0.0);
    return row;
}

QVariantList column(const QString& sphere, const QString& cylinder, const QString& axis,
                    const QString& equivalent)
{
    // The rows go by position: the four arguments first, then four fixed entries.
    return {sphere, cylinder, axis, equivalent, "-", "-", "0.1", "0"};
}

// The row numbers count from 0 and must stay below 7: components({0, 6}) checks the first and the
// last row.
QVariantList components(std::initializer_list<int> checkedRows)
{
    QVariantList rows;
    for (int i = 0; i < 7; ++i)
        rows << QVariantMap{{"checked", false}};
    // The seven unchecked rows exist by now, so each given one can be replaced in place; a number
    // given twice does no harm.
    for (int row : checkedRows)
        rows[row] = QVariantMap{{"checked", true}};
    return rows;
}

// The ten conditions share one state: all checked or none.
QVariantList ocularConditions(bool checked)
{
    QVariantList list;
    for (const char* key : {"Cataracts", "CornealInflammation", "CornealOpacity", "DryEye", "Glaucoma",
                            "HighIOP", "Keratoconus", "Presbyopia", "Pterygium", "Strabismus"})
        list << QVariantMap{{"key", key}, {"checked", checked}};
    return list;
}

ReportRequest request(const QString& pdfPath, const QVariantList& componentList)
{
    ReportRequest r;
    r.patientName = "Ada Quill";
    r.patientID = "P-0042";
    r.patientBirthday = "05/03/2010";
    r.patientGender = "Female";
    r.patientEthnicity = "Caucasian";
    r.patientOccupation = "Student";
    r.patientPhone = "+34 600 000 000";
    r.patientEmail = "ada@example.org";
    r.patientAddress = QVariantMap{{"AddressLine1", "1 Lens Road"}, {"City", "Optica"}, {"Country", "Spain"}};
    r.organizationName = "North School";
    r.patientUncorrectedVA = QVariantMap{{"OD", "0.1"}, {"OS", "0.2"}, {"Bino", "0"}};
    r.patientOcularConditions = ocularConditions(false);
    r.patientAdditionalComments = "Follow-up in six months.";
    // Both eyes carry the same serial number and the default date, so they count as measured by
    // one device at one time.
    r.autorrefractionOD = result("N1234", -1.25, -0.5, 90);
    r.autorrefractionOS = result("N1234", -1.0, -0.75, 80);
    r.subjectiveRefractionOD = column("-1.00", "-0.50", "90");
    r.subjectiveRefractionOS = column("-1.00", "-0.75", "80");
    r.currentGlassesOD = column("-1.25", "-0.50", "90");
    // The left eye's glasses are set 2 dioptres away from its subjective sphere, -3.00 against
    // -1.00; the right eye's differ by 0.25.
    r.currentGlassesOS = column("-3.00", "-0.50", "80");
    r.vaNotation = 1;
    r.componentList = componentList;
    r.pdfPath = pdfPath;
    r.languageID = "EN";
    return r;
}

// The folder depends on the application's name and on the standard paths in force, so the
// application and the test's environment must be set up before this call.
bool installTranslations()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                           QStringLiteral("/patients/Databases/");
    return LanguageDatabaseInstaller(folder).install();
}

// Gives the path only; neither the folder nor the file is made here.
QString screeningConfigPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
           QStringLiteral("/screening/screening.json");
}

// The closing "-" sends the text to standard output. An empty string may mean a page without text
// or a tool that did not run.
QString pdfText(const QString& path)
{
    return QString::fromUtf8(run(QStringLiteral("pdftotext"), {"-layout", "-enc", "UTF-8", path, "-"}));
}

// With -bbox the tool writes a page element for each page, holding word elements whose corners are
// attributes in points.
QList<Word> pdfWords(const QString& path)
{
    QList<Word> words;
    QXmlStreamReader xml(run(QStringLiteral("pdftotext"), {"-bbox", "-enc", "UTF-8", path, "-"}));
    int page = 0;
    // The reader is also at its end after an XML error, so broken or empty output ends the loop
    // with the words found so far.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            // A page's start comes before its words, so the first page's words get the number 1.
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            // The attributes are taken before readElementText(), which moves the reader on to the
            // word's end tag.
            const auto a = xml.attributes();
            Word w;
            w.page = page;
            w.xMin = a.value("xMin").toDouble() * kMmPerPoint;
            w.yMin = a.value("yMin").toDouble() * kMmPerPoint;
            w.xMax = a.value("xMax").toDouble() * kMmPerPoint;
            w.yMax = a.value("yMax").toDouble() * kMmPerPoint;
            w.text = xml.readElementText();
            words << w;
        }
    }
    return words;
}

// A word counts when its whole box lies in the area; one that crosses the edge is left out. The
// tool runs again on each call.
QString wordsIn(const QString& path, int page, const QRectF& areaMm)
{
    QStringList words;
    for (const Word& word : pdfWords(path)) {
        if (word.page == page &&
            areaMm.contains(QRectF(word.xMin, word.yMin, word.xMax - word.xMin, word.yMax - word.yMin)))
            words << word.text;
    }
    return words.join(QLatin1Char(' '));
}

// An empty list also comes from a tool that gave no output; the listing lets a caller tell the two
// apart, and may be null.
QStringList unembeddedFonts(const QString& path, QString* listing)
{
    const QString output = QString::fromUtf8(run(QStringLiteral("pdffonts"), {path}));
    if (listing)
        *listing = output;
    QStringList missing;
    const QStringList lines = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The first two lines are the table's heading and its rule.
    for (int i = 2; i < lines.size(); ++i) {
        // name, type, encoding, emb, sub, uni, object number, generation
        const QStringList fields =
            lines[i].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // Counted from the end, because a type such as "CID TrueType" splits into two fields. A
        // line of nine fields has its emb column at index 4. A line too short to be read is
        // reported as well.
        if (fields.size() < 6 || fields.at(fields.size() - 5) != QLatin1String("yes"))
            missing << lines[i];
    }
    return missing;
}

// -1 stands for a file that does not load, which keeps it apart from a count.
int pdfPageCount(const QString& path)
{
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None)
        return -1;
    return document.pageCount();
}

// Pages count from 0 here, as Qt Pdf has them, while wordsIn() counts from 1.
QImage pdfPageImage(const QString& path, int page)
{
    QPdfDocument document;
    if (document.load(path) != QPdfDocument::Error::None)
        return QImage();
    // The page is taken as A4: 210 by 297 mm become 827 by 1169 pixels.
    const QSize size(qRound(210 * kPagePixelsPerMm), qRound(297 * kPagePixelsPerMm));
    QImage paper(size, QImage::Format_RGB32);
    paper.fill(Qt::white);
    QPainter painter(&paper);
    // The rendering can be transparent where the page has no ink; drawn over white, those places
    // read as white.
    painter.drawImage(0, 0, document.render(page, size));
    painter.end();
    return paper;
}

QColor pdfColour(const QString& path, int page, QPointF atMm)
{
    const QImage paper = pdfPageImage(path, page);
    if (paper.isNull())
        return QColor();
    // The position is cut down to a whole pixel: 10 mm falls on pixel 39. The point must lie on
    // the A4 page.
    return paper.pixelColor(int(atMm.x() * kPagePixelsPerMm), int(atMm.y() * kPagePixelsPerMm));
}

} // namespace ReportTest
