#pragma once

#include <QList>
#include <QVariantList>
#include <QVariantMap>

// The pages of a report, in order, with where their contents go. The document paints
// them, the JPG step writes one file per page and the report wizard counts them, all
// from this one sequence.
namespace ReportPages {

// The report's sections, from the wizard's component list.
struct Components
{
    bool patientInfo = false;
    bool refraction = false;
    bool keratometry = false;
    bool visualAcuity = false;
    bool wavefrontMaps = false;
    bool zernikeCoefs = false;
    bool screening = false;

    // Rows 0 to 6, each read by its "checked"; a missing row or key is unchecked.
    static Components fromList(const QVariantList& componentList);
    bool any() const;
};

enum class Kind { Patient, VisualExam, Simulation, Wavefront, Zernike, ScreeningAnnex };

// Where the sections of the visual exam page start (mm from the top); -1 for a section
// the report leaves out. A simulation that would reach into its own legend goes onto a
// page of its own (simulationOnOwnPage).
struct VisualExamLayout
{
    double bannerY = -1;
    double refractionY = -1;
    double keratometryY = -1;
    double simulationY = -1;
    bool simulationOnOwnPage = false;
};

// One screening category's rows on one annex page: a block's heading and the rows
// firstRow .. firstRow + rows - 1; the block's last part carries its guideline box.
struct AnnexPart
{
    int block = 0;
    int firstRow = 0;
    int rows = 0;
    double top = 0; // mm from the page's top
    bool last = true;
};

struct Page
{
    Kind kind = Kind::Patient;
    // Top of the page's contents (mm).
    double contentY = 42;
    // Wavefront and annex pages: the page's ordinal among them, from 1; wavefront pages:
    // the eye shown.
    bool rightEye = false;
    int ordinal = 0;
    // The visual exam page.
    VisualExamLayout visualExam;
    // Screening annex pages: the first carries the title and banner, later ones go on
    // with the blocks.
    QList<AnnexPart> annex;
};

// Positions of the page's content, in millimetres from the page's top-left corner.
constexpr double contentX = 19.0;
constexpr double headerY = 8.0;
constexpr double footerX = 18.3;
constexpr double footerY = 276.0;

VisualExamLayout visualExamLayout(const Components& components);

// The simulation's height and the top of its legend (mm).
constexpr double simulationHeight = 85;
constexpr double simulationLegendTop = 263;
// Where the annex's table starts on its first page and on the pages that go on with it,
// and the lowest its blocks reach (mm).
constexpr double annexFirstTop = 67.8;
constexpr double annexNextTop = 42;
constexpr double annexBottom = 275;
constexpr double annexHeadingHeight = 5.8;
constexpr double annexRowHeight = 5.5;
constexpr double annexGuidelineHeight = 7.3; // 1.5 gap + 5.8 box
constexpr double annexBlockGap = 3;

// The annex's pages for blocks of these numbers of rows: a block that does not fit goes
// on at the top of the next page with its heading repeated. At least one page.
QList<QList<AnnexPart>> annexLayout(const QList<int>& blockRows);

// An eye's result qualifies for the aberrometry pages: measured with refraction
// ("measureMode" other than 2) by a device whose serial number starts with "K".
bool qualifiesForAberrometry(const QVariantMap& result);

// The pages in order: patient page, visual exam page (and the simulation's own page when
// it does not fit there), a wavefront page per qualifying eye (left eye first), Zernike
// page, screening annex pages; each only when its sections are chosen. Empty when no
// section is chosen. The annex takes the rows of its shown blocks when they are known
// (one page otherwise).
QList<Page> sequence(const Components& components, const QVariantMap& resultOD, const QVariantMap& resultOS,
                     const QList<int>& annexBlockRows = {});

} // namespace ReportPages
