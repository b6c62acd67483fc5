// The report's frame (header, footer, screening banner), the patient page and the
// refraction and keratometry sections of the visual exam page.
#include "reportdocument.h"

#include "clock.h"
#include "reportpages.h"

#include <QLocale>
#include <QPainter>
#include <QSvgRenderer>

namespace {
const QString kText = QStringLiteral("#272727");
const QString kFooterText = QStringLiteral("#A7A9AC");
// Backgrounds shared by the screening banner and the status boxes of the refraction section. The
// banner uses only the first two; kMissing fills the box of an eye whose agreement is neither 0
// nor 1.
const QColor kPass(197, 224, 179);
const QColor kNotPass(244, 108, 108);
const QColor kMissing(255, 229, 153);
const QString kCheckIcon = QStringLiteral(":/assets/images/circle-check-light.svg");
const QString kWarningIcon = QStringLiteral(":/assets/images/triangle-exclamation-light.svg");
const QString kMakerLogo = QStringLiteral(":/assets/images/Tarnholm-logo-full.svg");
// Ties the comparison sign, the threshold and its unit together, so word wrapping cannot split "<
// 0.5 D" over two lines.
const QChar kNoBreakSpace(0x00A0);

// Widths of the content and of each eye's column on the visual exam page (mm).
constexpr double kContentWidth = 172;
// Both columns have to fill the content exactly: the right one starts at 88 and ends at 88 + 84 =
// 172, leaving a 4 mm gap after the left one. Change the three widths together.
constexpr double kColumnWidth = 84;
constexpr double kRightColumn = 88;

// A null string counts as empty too and gives the dash; a value made only of spaces is kept as it
// is.
QString withDash(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("--") : value;
}

// Kept as a plain int so that it can be combined with Qt::TextWordWrap, which belongs to a
// different Qt enum.
constexpr int kTopLeft = Qt::AlignLeft | Qt::AlignTop;
} // namespace

// ---------------------------------------------------------------------------
// Header, footer, screening banner

void ReportDocument::paintHeader(QPainter* painter, double x, double y, bool withTitle)
{
    setSolidPen(painter, 0.3, kText);
    painter->setBrush(QBrush(QColor(QStringLiteral("#FFFFFF"))));

    // Only the title, store details, date and custom message depend on withTitle; the logo further
    // down is drawn either way.
    if (withTitle) {
        // The two fonts are shared by the paint methods and keep the last size given to them. The
        // painter holds its own copy, so a new size takes effect only after another setFont, and
        // each block sets both before drawing.
        fontExtraBold.setPointSizeF(14);
        painter->setFont(fontExtraBold);
        const QRect title = intBox(x + mm(55), y, mm(57), mm(12));
        drawBoxText(painter, title, Qt::AlignCenter | Qt::TextWordWrap,
                    detailedText(QStringLiteral("VisualExamReport")));
        // Centres the 51 mm store boxes under the 57 mm title: 3 mm on the left, 51 mm of text, 3
        // mm on the right.
        const double storeLeft = title.left() + mm(3);

        fontBold.setPointSizeF(8.5);
        painter->setFont(fontBold);
        const int storeFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;
        drawBoxText(painter, intBox(storeLeft, y + mm(14), mm(51), mm(8)), storeFlags,
                    request.configuration.storeName);
        drawBoxText(painter, intBox(storeLeft, y + mm(21.3), mm(51), mm(15)), storeFlags,
                    request.configuration.storeAddress);

        fontBold.setPointSizeF(10);
        painter->setFont(fontBold);
        // The date follows the short format of the system's locale, so the same day can be written
        // differently on two machines.
        const QString date = detailedText(QStringLiteral("Date")) + QStringLiteral(":    ") +
                             QLocale::system().toString(Clock::today(), QLocale::ShortFormat);
        drawBoxText(painter, intBox(x + mm(137), y + mm(1), x + mm(172), mm(4)), kTopLeft, date);

        fontBold.setPointSizeF(8.5);
        painter->setFont(fontBold);
        // Any value other than 1 hides the message, even when its text is filled in.
        if (request.configuration.customMessageCheck == 1) {
            drawBoxText(painter, intBox(x + mm(117), y + mm(14), mm(54), mm(15)),
                        Qt::AlignRight | Qt::AlignTop | Qt::TextWordWrap,
                        request.configuration.customMessage);
        }
    }

    // The size checks also protect the divisions by w and h below. Because this leaves the method,
    // anything added after the logo would be missing from reports without one.
    if (storeLogo.isNull() || storeLogo.width() <= 0 || storeLogo.height() <= 0)
        return;
    // Fitted into 50 × 30 mm; a logo that fits is drawn at one millimetre a pixel.
    double w = storeLogo.width();
    double h = storeLogo.height();
    const int band = int(mm(30));
    // The tighter of the height and width limits wins. A logo of 200 × 60 pixels gives about
    // min(30 / 60, 50 / 200) = 0.25 and is drawn about 50 × 15 mm.
    const double fit = std::min(band / unitsPerMm / h, int(mm(50)) / unitsPerMm / w);
    if (fit < 1.0) {
        w = std::round(w * fit);
        h = std::round(h * fit);
    }
    // Rounding to whole millimetres can bend the proportions, so the original size is scaled into
    // the rounded box. A 200 × 75 pixel logo gets a box of 50 × 19 mm but is drawn about 50 ×
    // 18.75 mm.
    const QSizeF drawn =
        QSizeF(storeLogo.size()).scaled(std::round(mm(w)), std::round(mm(h)), Qt::KeepAspectRatio);
    // Flush left at x and centred vertically in the 30 mm band, so a low logo leaves equal space
    // above and below.
    painter->drawImage(QRectF(QPointF(x, y + (band - drawn.height()) / 2), drawn), storeLogo);
}

void ReportDocument::paintFooter(QPainter* painter, double x, double y)
{
    setSolidPen(painter, 0.3, kText);
    painter->drawLine(int(x), int(y), int(x + mm(kContentWidth)), int(y));

    // The rule above is drawn in the dark text colour; from here on the pen is grey, since
    // QPainter draws text with the pen's colour.
    setSolidPen(painter, 0.3, kFooterText);
    fontExtraBold.setPointSizeF(6);
    painter->setFont(fontExtraBold);
    drawBoxText(painter, intBox(x, y + mm(2.5), x + mm(15.5), mm(4)), kTopLeft,
                detailedText(QStringLiteral("PoweredBy")));
    drawBoxText(painter, QRectF(x, y + mm(2.5), mm(kContentWidth), mm(4)), Qt::AlignHCenter | Qt::AlignTop,
                detailedText(QStringLiteral("NotPrescription")));
    // Painting the footer is what advances the page number, so it must run exactly once per page
    // and in page order, with pageCount already set. With a count of 3 and a start at 0, three
    // calls print 1/3, 2/3 and 3/3.
    ++pageNumber;
    drawBoxText(painter, QRectF(x, y + mm(8.5), mm(kContentWidth), mm(4)), Qt::AlignHCenter | Qt::AlignTop,
                QStringLiteral("%1/%2").arg(pageNumber).arg(pageCount));

    // The devices of the eyes that have a result, the left eye first; one name when both
    // eyes were measured by the same device.
    QStringList serials;
    if (hasResultOS)
        serials << request.autorrefractionOS.value(QStringLiteral("serialNumber")).toString();
    if (hasResultOD)
        serials << request.autorrefractionOD.value(QStringLiteral("serialNumber")).toString();
    // Compares serial numbers, not models: two different devices of the same model both stay in
    // the list, and the model name is then printed twice.
    if (serials.size() == 2 && serials.first() == serials.last())
        serials.removeLast();
    if (!serials.isEmpty()) {
        QStringList models;
        for (const QString& serial : std::as_const(serials)) {
            // A serial without a known model name is left out of the models but still printed in
            // the SN line, so the two lines can differ in their number of entries.
            if (const QString model = modelName(serial); !model.isEmpty())
                models << model;
        }
        const int rightAligned = Qt::AlignRight | Qt::AlignTop;
        drawBoxText(painter, intBox(x + mm(135), y + mm(2.5), x + mm(19), mm(4)), rightAligned,
                    models.join(QStringLiteral(" | ")));
        drawBoxText(painter, intBox(x + mm(135), y + mm(5.5), x + mm(19), mm(4)), rightAligned,
                    QStringLiteral("SN  ") + serials.join(QStringLiteral(" | ")));
    }
    if (!softwareVersion.isEmpty()) {
        drawBoxText(painter, intBox(x + mm(145), y + mm(8.5), x + mm(8), mm(4)),
                    Qt::AlignRight | Qt::AlignTop, QStringLiteral("v ") + softwareVersion);
    }

    // The maker's logo at 3.75 device units per pixel of its drawing's own size.
    QSvgRenderer logo(kMakerLogo);
    // If the drawing cannot be loaded, the footer simply has no logo. The factor 3.75 does not
    // depend on unitsPerMm, so a drawing 80 units wide always takes 300 device units, whatever the
    // scale of the rest.
    if (logo.isValid()) {
        const QSizeF size = logo.viewBoxF().size() * 3.75;
        logo.render(painter, QRectF(QPointF(x, y + mm(7.5)), size));
    }
}

void ReportDocument::paintScreeningHeader(QPainter* painter, double x, double y, bool detailed)
{
    // A banner only says something when an eye was screened against an active category.
    bool screened = false;
    // Starts as true and can only be cleared, so one eye that did not pass turns the whole banner
    // to the "not passed" form.
    bool passed = true;
    for (const QVariantMap* result : {&screeningResultOD, &screeningResultOS}) {
        if (result->isEmpty())
            continue;
        if (!result->value(QStringLiteral("categories")).toMap().isEmpty())
            screened = true;
        // A missing "passed" entry reads as false and counts as not passed. This applies to any
        // non-empty result, even one without categories, as long as the other eye makes the banner
        // appear.
        if (!result->value(QStringLiteral("passed")).toBool())
            passed = false;
    }
    if (!screened)
        return;

    // Saving comes after the early return, so each save has its restore. The caller gets back its
    // pen, brush and font, though the sizes set on the shared fonts remain.
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(passed ? kPass : kNotPass);
    painter->drawRect(QRectF(x, y, mm(kContentWidth), mm(16)));
    // The 10 mm icon is centred in the 16 mm banner with 3 mm above and below. The text starts at
    // 14 mm and its 158 mm reach the banner's right edge at 172.
    drawIcon(painter, passed ? kCheckIcon : kWarningIcon, QRectF(x + mm(2), y + mm(3), mm(10), mm(10)));
    setSolidPen(painter, 0.3, kText);
    fontExtraBold.setPointSizeF(11);
    painter->setFont(fontExtraBold);
    // The heading sits at the bottom of the upper 7.2 mm and the explanation at the top of the
    // lower 8.8 mm, so the two stay close together and fill the 16 mm.
    drawBoxText(painter, QRectF(x + mm(14), y, mm(158), mm(7.2)), Qt::AlignLeft | Qt::AlignBottom,
                detailedText(passed ? QStringLiteral("ScreeningPass") : QStringLiteral("ScreeningNotPass")));
    fontBold.setPointSizeF(8.5);
    painter->setFont(fontBold);
    drawBoxText(painter, QRectF(x + mm(14), y + mm(7.2), mm(158), mm(8.8)), kTopLeft | Qt::TextWordWrap,
                detailedText(detailed ? QStringLiteral("ScreeningResultsInfo")
                                      : QStringLiteral("ScreeningRedirectionText")));
    painter->restore();
}

// ---------------------------------------------------------------------------
// Patient page

void ReportDocument::paintSectionTitle(QPainter* painter, double x, double y, const QString& titleId)
{
    // The title ends 6 mm below y, and the sections that use it start their content 8 mm below the
    // same y. A taller title needs those offsets moved as well.
    setSolidPen(painter, 1, kText);
    painter->drawLine(int(x), int(y), int(x + mm(kContentWidth)), int(y));
    fontExtraBold.setPointSizeF(8.5);
    painter->setFont(fontExtraBold);
    drawBoxText(painter, QRectF(x, y + mm(2), mm(kContentWidth), mm(4)), kTopLeft, detailedText(titleId));
}

namespace {
// Label and value of one row of a patient section.
struct PatientRow
{
    // An id that detailedText turns into the label when the row is drawn; the value beside it is
    // already the final text.
    QString labelId;
    QString value;
};
} // namespace

void ReportDocument::paintPatientBasicInfoSection(QPainter* painter, double x, double y)
{
    fontExtraBold.setPointSizeF(11);
    painter->setFont(fontExtraBold);
    drawBoxText(painter, QRectF(x, y, mm(kContentWidth), mm(4)), kTopLeft,
                detailedText(QStringLiteral("PatientInfo")));

    paintSectionTitle(painter, x, y + mm(6), QStringLiteral("PatientBasicInfo"));

    // The age is worked out only when there is a birthday; otherwise the dash stands alone,
    // without empty parentheses.
    const QString birthday = request.patientBirthday.isEmpty()
                                 ? QStringLiteral("--")
                                 : request.patientBirthday + QStringLiteral(" (") +
                                       calculateAge(request.patientBirthday) + QLatin1Char(' ') +
                                       detailedText(QStringLiteral("PatientYears")) + QLatin1Char(')');
    // The gender is stored as its English word, which names its translation.
    QString gender = request.patientGender;
    // The replacement needs both a translation and one of the three known words. Any other text is
    // printed as stored, even if it happens to match another key of patientRecordTexts.
    if (const QString translated = patientRecordTexts.value(gender);
        !translated.isEmpty() &&
        QStringList{QStringLiteral("Male"), QStringLiteral("Female"), QStringLiteral("Other")}.contains(
            gender))
        gender = translated;

    const QList<PatientRow> rows = {{QStringLiteral("PatientID"), request.patientID},
                                    {QStringLiteral("PatientName"), withDash(request.patientName)},
                                    {QStringLiteral("PatientBirthday"), birthday},
                                    {QStringLiteral("PatientGender"), withDash(gender)}};
    fontBold.setPointSizeF(8.5);
    painter->setFont(fontBold);
    // The offset is kept in whole device units, so each step adds the same truncated 6 mm and the
    // rows stay evenly spaced. The start at 14 mm is the section title's 6 mm plus its 8 mm.
    int offset = int(mm(14));
    for (const PatientRow& row : rows) {
        drawBoxText(painter, QRectF(x, y + offset, mm(65), mm(4)), kTopLeft, detailedText(row.labelId));
        drawBoxText(painter, QRectF(x + mm(65), y + offset, mm(100), mm(4)), kTopLeft, row.value);
        offset = int(offset + mm(6));
    }
}

void ReportDocument::paintPatientAdditionalInfoSection(QPainter* painter, double x, double y)
{
    paintSectionTitle(painter, x, y, QStringLiteral("PatientAdditionalInfo"));

    fontBold.setPointSizeF(8.5);
    painter->setFont(fontBold);
    // Draws a label in the first 65 mm and its value in the next 100 mm. It is a lambda because
    // the organization rows after the address need the same layout as the list.
    const auto row = [&](int offset, const QString& labelId, const QString& value) {
        drawBoxText(painter, QRectF(x, y + offset, mm(65), mm(4)), kTopLeft, detailedText(labelId));
        drawBoxText(painter, QRectF(x + mm(65), y + offset, mm(100), mm(4)), kTopLeft, value);
    };
    const QList<PatientRow> rows = {
        {QStringLiteral("PatientEthnicity"), withDash(request.patientEthnicity)},
        {QStringLiteral("PatientOccupation"), withDash(request.patientOccupation)},
        {QStringLiteral("PatientStudentCurrentGrade"), withDash(request.patientStudentCurrentGrade)},
        {QStringLiteral("PatientAcademicQualification"), withDash(request.patientAcademicQualification)},
        {QStringLiteral("PatientPhoneNumber"), withDash(request.patientPhone)},
        {QStringLiteral("PatientEmail"), withDash(request.patientEmail)}};
    int offset = int(mm(8));
    for (const PatientRow& r : rows) {
        row(offset, r.labelId, r.value);
        offset = int(offset + mm(6));
    }

    QStringList address;
    // The order of the keys is the order of the printed lines. Empty parts become dashes instead
    // of being dropped, so the address always has five entries, which the 20 mm box below allows
    // for at 4 mm each.
    for (const char* key : {"AddressLine1", "AddressLine2", "PostalCode", "City", "Country"})
        address << withDash(request.patientAddress.value(QLatin1String(key)).toString());
    drawBoxText(painter, QRectF(x, y + offset, mm(65), mm(4)), kTopLeft,
                detailedText(QStringLiteral("PatientAddress")));
    drawBoxText(painter, QRectF(x + mm(65), y + offset, mm(100), mm(20)), kTopLeft | Qt::TextWordWrap,
                address.join(QLatin1Char('\n')));

    // 20 mm for the address box plus the 2 mm gap that the 6 mm row step leaves after a 4 mm row.
    offset = int(offset + mm(22));
    row(offset, QStringLiteral("PatientOrganizationName"), withDash(request.organizationName));
    offset = int(offset + mm(6));
    row(offset, QStringLiteral("PatientOrganizationSite"), withDash(request.organizationSite));
}

void ReportDocument::paintPatientOcularHealthInfoSection(QPainter* painter, double x, double y)
{
    paintSectionTitle(painter, x, y, QStringLiteral("PatientOcularHealthInfo"));

    // Tops of the five lines of the section, roughly 8, 16, 28, 40 and 48 mm below y. Each builds
    // on the one before, so changing one step moves everything under it.
    const int d1 = int(mm(8));
    const int d2 = int(d1 + mm(8));
    const int d3 = int(d2 + mm(12));
    const int d4 = int(d3 + mm(12));
    const int d5 = int(d4 + mm(8));
    fontBold.setPointSizeF(8.5);
    painter->setFont(fontBold);
    drawBoxText(painter, QRectF(x, y + d1, mm(65), mm(4)), kTopLeft,
                detailedText(QStringLiteral("PatientOcularConditions")));

    // Two rows of five conditions; only the conditions the request holds are drawn.
    const int side = int(mm(4));
    const QVariantList& conditions = request.patientOcularConditions;
    for (int row = 0; row < 2; ++row) {
        int column = 0;
        // Row 0 takes entries 0 to 4 and row 1 entries 5 to 9; seven conditions give five boxes
        // and then two. Entries from the eleventh on are not drawn, and an empty second row still
        // keeps its space.
        for (int i = row * 5; i < row * 5 + 5 && i < conditions.size(); ++i) {
            const QVariantMap condition = conditions.at(i).toMap();
            drawCheckBox(painter, QRect(int(x + column), int(y + (row == 0 ? d2 : d3)), side, side),
                         condition.value(QStringLiteral("key")).toString(),
                         condition.value(QStringLiteral("checked")).toBool());
            column = int(column + mm(36));
        }
    }

    drawBoxText(painter, QRectF(x, y + d4, mm(65), mm(4)), kTopLeft,
                detailedText(QStringLiteral("PatientOtherOcularConditions")));
    drawBoxText(painter, QRectF(x + mm(65), y + d4, mm(100), mm(4)), kTopLeft,
                withDash(request.patientOtherOcularConditions));
    drawBoxText(painter, QRectF(x, y + d5, mm(65), mm(4)), kTopLeft,
                detailedText(QStringLiteral("PatientCorrectionGiven")));
    // The box gets no label of its own, because its caption was just drawn in the label column.
    drawCheckBox(painter, QRect(int(x + mm(65)), int(y + d5), side, side), QString(),
                 request.patientCorrectionGiven);
}

void ReportDocument::paintPatientAdditionalCommentsSection(QPainter* painter, double x, double y)
{
    paintSectionTitle(painter, x, y, QStringLiteral("PatientAdditionalComments"));

    // The comment ends a millimetre above the footer's rule.
    fontBold.setPointSizeF(8.5);
    painter->setFont(fontBold);
    const double top = y + int(mm(8));
    // Measured from the top of the page, not from y, so y must use the same origin. The lower the
    // section starts, the shorter its box; y has to be more than 9 mm above footerY for any height
    // to remain.
    const double bottom = mm(ReportPages::footerY - 1);
    drawElidedText(painter, QRectF(x, top, mm(kContentWidth), bottom - top),
                   request.patientAdditionalComments);
}

// ---------------------------------------------------------------------------
// Refraction and keratometry

void ReportDocument::paintRefractionSection(QPainter* painter, double x, double y)
{
    struct Eye
    {
        double left;
        // 0 means the results agree, 1 that they differ by the threshold or more, -1 an error with
        // the current prescription values, and anything else an error in the results.
        int agreement;
        QString nameId;
    };
    // Written without trailing zeros and with a decimal point in any locale: 0.50 becomes "0.5"
    // and 1.0 becomes "1".
    const QString threshold = QString::number(request.configuration.visualExamHandle1, 'g', 6);
    const auto statusText = [&](int agreement) {
        switch (agreement) {
        case 0:
            return detailedText(QStringLiteral("AgreeText")) + QStringLiteral(" (<") + kNoBreakSpace +
                   threshold + kNoBreakSpace + QStringLiteral("D ") +
                   detailedText(QStringLiteral("Difference")) + QLatin1Char(')');
        case 1:
            return detailedText(QStringLiteral("DisagreeText")) + QStringLiteral(" (\u2265") + kNoBreakSpace +
                   threshold + kNoBreakSpace + QStringLiteral("D ") +
                   detailedText(QStringLiteral("Difference")) + QLatin1Char(')');
        case -1:
            return detailedText(QStringLiteral("CurrentRxError"));
        default:
            return detailedText(QStringLiteral("ResultsError"));
        }
    };
    const auto fill = [](int agreement) {
        // Both error cases share the kMissing colour, so only the status text tells them apart.
        return agreement == 0 ? kPass : agreement == 1 ? kNotPass : kMissing;
    };

    // The left eye on the left.
    const Eye eyes[] = {{x, rxAgreementOS, QStringLiteral("LeftEye")},
                        {x + mm(kRightColumn), rxAgreementOD, QStringLiteral("RightEye")}};
    // Both backgrounds are filled without an outline before any text is drawn. The solid pen set
    // after the loop is required, as text drawn with no pen would not show.
    QPen pen = painter->pen();
    pen.setStyle(Qt::NoPen);
    painter->setPen(pen);
    for (const Eye& eye : eyes) {
        painter->setBrush(fill(eye.agreement));
        painter->drawRect(QRectF(eye.left, y, mm(kColumnWidth), mm(16)));
    }
    setSolidPen(painter, 0.3, kText);
    const int textFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
    for (const Eye& eye : eyes) {
        drawIcon(painter, eye.agreement == 0 ? kCheckIcon : kWarningIcon,
                 QRectF(eye.left + mm(3), y + mm(3), mm(10), mm(10)));
        const QRectF textBox(eye.left + mm(16), y, mm(68), mm(16));
        fontExtraBold.setPointSizeF(11);
        painter->setFont(fontExtraBold);
        // Name and status share one vertically centred box. The line breaks after the name push it
        // up and the one before the status pushes it down, so the two lines do not overlap; change
        // them together.
        drawBoxText(painter, textBox, textFlags, detailedText(eye.nameId) + QStringLiteral("\n\n"));
        fontBold.setPointSizeF(8.5);
        painter->setFont(fontBold);
        drawBoxText(painter, textBox, textFlags, QStringLiteral("\n") + statusText(eye.agreement));
    }

    fontExtraBold.setPointSizeF(11);
    painter->setFont(fontExtraBold);
    // Replaces the colour of the last eye's box, which would otherwise stay in the brush for
    // whatever is drawn next.
    painter->setBrush(QColor(QStringLiteral("#FFFFFF")));
    for (const Eye& eye : eyes) {
        drawBoxText(painter, QRectF(eye.left, y + mm(18), mm(kColumnWidth), mm(4)), Qt::AlignLeft,
                    detailedText(QStringLiteral("VisualExam")));
    }
    // The tables start below the 16 mm status box, a 2 mm gap, the 4 mm heading and another 2 mm.
    // The last argument is true for the right eye's column; the one before it is true only in the
    // keratometry section.
    paintTable(painter, x, y + mm(24), mm(kColumnWidth), false, false);
    paintTable(painter, x + mm(kRightColumn), y + mm(24), mm(kColumnWidth), false, true);
}

void ReportDocument::paintKeratometrySection(QPainter* painter, double x, double y)
{
    // The refraction section already prints this heading over each column, so it is repeated here
    // only when that section is absent.
    if (components.keratometry && !components.refraction) {
        fontExtraBold.setPointSizeF(12);
        painter->setFont(fontExtraBold);
        painter->setBrush(QColor(QStringLiteral("#FFFFFF")));
        for (double left : {x, x + mm(kRightColumn)}) {
            drawBoxText(painter, QRectF(left, y, mm(kColumnWidth), mm(6)), Qt::AlignLeft,
                        detailedText(QStringLiteral("VisualExam")));
        }
        // Makes room for the heading; when it is not printed, the tables start at y itself.
        y += mm(6);
    }
    paintTable(painter, x, y, mm(kColumnWidth), true, false);
    paintTable(painter, x + mm(kRightColumn), y, mm(kColumnWidth), true, true);
}
