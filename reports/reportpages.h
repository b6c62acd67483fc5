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

enum class Kind { Patient, VisualExam, Wavefront, Zernike, ScreeningAnnex };

// Where the sections of the visual exam page start (mm from the top); -1 for a section
// the report leaves out.
struct VisualExamLayout
{
    double bannerY = -1;
    double refractionY = -1;
    double keratometryY = -1;
    double simulationY = -1;
};

struct Page
{
    Kind kind = Kind::Patient;
    // Top of the page's contents (mm).
    double contentY = 42;
    // Wavefront pages: the eye shown and the page's ordinal among them (1 or 2).
    bool rightEye = false;
    int ordinal = 0;
    // The visual exam page.
    VisualExamLayout visualExam;
};

// Positions of the page's content, in millimetres from the page's top-left corner.
constexpr double contentX = 19.0;
constexpr double headerY = 8.0;
constexpr double footerX = 18.3;
constexpr double footerY = 276.0;

VisualExamLayout visualExamLayout(const Components& components);

// An eye's result qualifies for the aberrometry pages: measured with refraction
// ("measureMode" other than 2) by a device whose serial number starts with "K".
bool qualifiesForAberrometry(const QVariantMap& result);

// The pages in order: patient page, visual exam page, a wavefront page per qualifying
// eye (left eye first), Zernike page, screening annex; each only when its sections
// are chosen. Empty when no section is chosen.
QList<Page> sequence(const Components& components, const QVariantMap& resultOD, const QVariantMap& resultOS);

int pageCount(const QVariantList& componentList, const QVariantMap& resultOD, const QVariantMap& resultOS);

} // namespace ReportPages
