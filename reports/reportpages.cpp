/*
 * Plans the report without drawing it: which pages it has, in what order, and where the blocks on
 * them sit. The user's checklist becomes a set of flags, and sequence() turns these flags, the two
 * eyes' results and the annex row counts into a list of pages. It calls visualExamLayout() and
 * annexLayout() for the positions, which travel inside each Page. The functions keep no state
 * between calls.
 */
#include "reportpages.h"

#include "screeningderivedvalues.h"

#include <algorithm>

namespace ReportPages {

namespace {
// A row that is absent, or has no "checked" entry, counts as not chosen.
bool checked(const QVariantList& rows, int index)
{
    return index < rows.size() && rows.at(index).toMap().value(QStringLiteral("checked")).toBool();
}

// Heights the page reserves for its sections (mm).
constexpr double kVisualExamTop = 38;
constexpr double kBannerHeight = 18;
constexpr double kRefractionHeight = 63;
constexpr double kKeratometryBelowRefraction = 73;
constexpr double kKeratometryAlone = 80;
} // namespace

Components Components::fromList(const QVariantList& componentList)
{
    // Rows are told apart by position alone, so the order of the list must match these indexes.
    Components c;
    c.patientInfo = checked(componentList, 0);
    c.refraction = checked(componentList, 1);
    c.keratometry = checked(componentList, 2);
    c.visualAcuity = checked(componentList, 3);
    c.wavefrontMaps = checked(componentList, 4);
    c.zernikeCoefs = checked(componentList, 5);
    c.screening = checked(componentList, 6);
    return c;
}

bool Components::any() const
{
    return patientInfo || refraction || keratometry || visualAcuity || wavefrontMaps || zernikeCoefs ||
           screening;
}

// Stacks the chosen sections from the top, each starting where the one before ends. With
// screening, refraction and keratometry chosen they start at 38, 56 and 119, and the simulation is
// tried at 192.
VisualExamLayout visualExamLayout(const Components& components)
{
    VisualExamLayout layout;
    double y = kVisualExamTop;
    if (components.screening) {
        layout.bannerY = y;
        y += kBannerHeight;
    }
    if (components.refraction) {
        layout.refractionY = y;
        y += kRefractionHeight;
    }
    if (components.keratometry) {
        layout.keratometryY = y;
        y += components.refraction ? kKeratometryBelowRefraction : kKeratometryAlone;
    }
    if (components.visualAcuity) {
        // Keeps 1 mm clear above the legend; a simulation ending exactly at that limit still fits.
        if (y + simulationHeight > simulationLegendTop - 1)
            layout.simulationOnOwnPage = true;
        else
            layout.simulationY = y;
    }
    return layout;
}

bool qualifiesForAberrometry(const QVariantMap& result)
{
    return ScreeningDerivedValues::hasRefraction(result) &&
           result.value(QStringLiteral("serialNumber")).toString().startsWith(QLatin1Char('K'));
}

// Fills pages from top to bottom, splitting a block that does not fit. Every part reserves room
// for a heading, but only a block's last part, flagged true, has room for the guideline box.
// Without blocks the result is one empty page.
QList<QList<AnnexPart>> annexLayout(const QList<int>& blockRows)
{
    // Absorbs rounding, so that a block that exactly fills the page is not pushed off it.
    constexpr double epsilon = 1e-9;
    QList<QList<AnnexPart>> pages(1);
    double top = annexFirstTop;
    const auto newPage = [&] {
        pages.append(QList<AnnexPart>());
        top = annexNextTop;
    };
    for (int block = 0; block < blockRows.size(); ++block) {
        const int rows = std::max(0, blockRows.at(block));
        int row = 0;
        for (;;) {
            const int remaining = rows - row;
            const double room = annexBottom - top + epsilon;
            const double whole = annexHeadingHeight + annexRowHeight * remaining + annexGuidelineHeight;
            if (whole <= room) {
                pages.last().append(AnnexPart{block, row, remaining, top, true});
                top += whole + annexBlockGap;
                break;
            }
            // The rows that fit; the block's last part keeps at least one row beside its box.
            int fitting = int((room - annexHeadingHeight) / annexRowHeight);
            // If 5 rows remain and there is space for 7 but not for the box as well, 4 are placed
            // here and the last goes with the box to the next page.
            fitting = std::min(fitting, remaining - 1);
            if (fitting < 1) {
                if (!pages.last().isEmpty()) {
                    newPage();
                    // Retries the same rows on the fresh page. That page is empty, so this branch
                    // cannot be taken twice in a row.
                    continue;
                }
                // Not even one row beside the box fits on an empty page: nothing to gain
                // from another.
                pages.last().append(AnnexPart{block, row, remaining, top, true});
                top += whole + annexBlockGap;
                break;
            }
            pages.last().append(AnnexPart{block, row, fitting, top, false});
            row += fitting;
            newPage();
        }
    }
    return pages;
}

QList<Page> sequence(const Components& components, const QVariantMap& resultOD, const QVariantMap& resultOS,
                     const QList<int>& annexBlockRows)
{
    QList<Page> pages;
    const auto page = [](Kind kind, double contentY = 42, bool rightEye = false, int ordinal = 0) {
        Page p;
        p.kind = kind;
        p.contentY = contentY;
        p.rightEye = rightEye;
        p.ordinal = ordinal;
        return p;
    };
    if (components.patientInfo)
        pages.append(page(Kind::Patient));
    if (components.screening || components.refraction || components.keratometry || components.visualAcuity) {
        Page exam = page(Kind::VisualExam, kVisualExamTop);
        exam.visualExam = visualExamLayout(components);
        pages.append(exam);
        if (exam.visualExam.simulationOnOwnPage)
            pages.append(page(Kind::Simulation));
    }
    if (components.wavefrontMaps) {
        // Counts the pages really made: if only the right eye qualifies, its page is number 1.
        int ordinal = 0;
        if (!resultOS.isEmpty() && qualifiesForAberrometry(resultOS))
            pages.append(page(Kind::Wavefront, 42, false, ++ordinal));
        if (!resultOD.isEmpty() && qualifiesForAberrometry(resultOD))
            pages.append(page(Kind::Wavefront, 42, true, ++ordinal));
    }
    if (components.zernikeCoefs)
        pages.append(page(Kind::Zernike));
    // Screening appears twice in the report: as the banner on the exam page and as these closing
    // annex pages, of which there is at least one even without blocks.
    if (components.screening) {
        const QList<QList<AnnexPart>> annexPages = annexLayout(annexBlockRows);
        for (int n = 0; n < annexPages.size(); ++n) {
            Page annex = page(Kind::ScreeningAnnex, 42, false, n + 1);
            annex.annex = annexPages.at(n);
            pages.append(annex);
        }
    }
    return pages;
}

} // namespace ReportPages
