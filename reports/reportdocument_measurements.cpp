// The measurement sections of the report: the visual-acuity simulation, the results
// tables, the wavefront map and Zernike pages and the screening annex.
#include "reportdocument.h"

#include "decimalrounding.h"
#include "detailedresults.h"
#include "guidelineevaluator.h"
#include "reportpages.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
const QString kText = QStringLiteral("#272727");
const QString kLightRule = QStringLiteral("#A7A9AC");
const QString kRefer = QStringLiteral("#F46C6C");
const QString kChartLine = QStringLiteral("#D1D3D4");
const QString kNoValue = QStringLiteral("-");
const QChar kOrdinal(0x00BA); // º
const QChar kDegree(0x00B0);  // °
const QChar kDelta(0x0394);   // Δ
const QString kWarningIcon = QStringLiteral(":/assets/images/triangle-exclamation-light.svg");
const QString kFoggingIcon = QStringLiteral(":/assets/images/FoggingLens.png");
const QString kMicro = QStringLiteral("\u03bcm");
// The width, in mm, shared by this document's rules and text boxes. The annex's four column widths
// (51.6 + 43.0 + 38.7 + 38.7) add up to it, so they have to change together.
constexpr double kContentWidth = 172;
// An eye block of the Zernike page, from its top rule to the end of its last caption (mm).
constexpr double kZernikeBlockHeight = 99;
constexpr int kTopLeft = Qt::AlignLeft | Qt::AlignTop;
constexpr int kTopWrapped = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// Rows of a prescription column.
enum Row { Sphere, Cylinder, Axis, SphericalEquivalent, Addition, Prism, NearAcuity, FarAcuity };

// An invalid or empty cell reads as empty text, which is not a dash. A caller that wants such a
// cell treated as missing has to test for it separately, as the results table does with isValid.
bool isDash(const QVariant& value)
{
    return value.toString().trimmed() == kNoValue;
}

// "+" for a positive value, two decimals.
QString signedValue(double value)
{
    return (value > 0 ? QStringLiteral("+") : QString()) + DecimalRounding::fixed(value, 2);
}

// A cylinder the tables show as other than 0.00: its axis goes with it only then.
bool isPrintedCylinder(double cylinder)
{
    // Compares the rounded value, as the reader sees it: a cylinder of -0.004 prints as 0.00 and
    // so counts as none, while -0.25 counts.
    return DecimalRounding::toDecimals(cylinder, 2) != 0.0;
}

// A result value with its unit, or the fallback when the result lacks the key.
QString resultValue(const QVariantMap& result, const QString& key, const QString& unit,
                    const QString& fallback)
{
    // The key's presence decides, not its value, so a measured 0 prints "0.00" with its unit and
    // only an absent key gives the fallback.
    if (!result.contains(key))
        return fallback;
    return signedValue(result.value(key).toDouble()) + QLatin1Char(' ') + unit;
}

// A current-glasses cell: "-" or a number (0 when it does not parse).
double cellNumber(const QVariant& cell)
{
    return cell.toString().trimmed().toDouble();
}

// Two values matter here: 2 leaves an eye without refraction values and 1 without keratometry
// values. A result without the key reads as 0 and is restricted in neither way.
int measureMode(const QVariantMap& result)
{
    return result.value(QStringLiteral("measureMode")).toInt();
}

// One of the two cells is enough: sphere "-" with cylinder "-0.50" still counts as glasses. Only a
// dash in both means there are none.
bool currentGlassesPresent(const QVariantList& glasses)
{
    return !(isDash(glasses.value(Sphere)) && isDash(glasses.value(Cylinder)));
}

bool currentAcuityPresent(const QVariantList& glasses)
{
    return !isDash(glasses.value(NearAcuity)) || !isDash(glasses.value(Cylinder));
}

// A number read from a result; 0 for a missing key or a text that is no number.
double coefficient(const QVariantMap& result, const QString& key)
{
    const double value = result.value(key).toDouble();
    return std::isfinite(value) ? value : 0.0;
}

// The risk factors' labels in the "Screening" table.
const QHash<QString, QString>& riskFactorLabels()
{
    // Maps a risk factor's id to the TextID of its label, so the value still has to be looked up
    // in screeningTexts. The three oblique ids share one label. A local static is initialised once
    // even when several threads reach it together, which matters because reports run on their own
    // threads.
    static const QHash<QString, QString> labels = {
        {QStringLiteral("hyperopia"), QStringLiteral("Hyperopia")},
        {QStringLiteral("myopia"), QStringLiteral("Myopia")},
        {QStringLiteral("astigmatism"), QStringLiteral("Astigmatism")},
        {QStringLiteral("anisometropia"), QStringLiteral("Anisometropia")},
        {QStringLiteral("strabismus"), QStringLiteral("Strabismus")},
        {QStringLiteral("flat_cornea"), QStringLiteral("FlatCornea")},
        {QStringLiteral("steep_cornea"), QStringLiteral("SteepCornea")},
        {QStringLiteral("corneal_astigmatism"), QStringLiteral("CornealAstigmatism")},
        {QStringLiteral("oblique_astigmatism"), QStringLiteral("ObliqueAstigmatism")},
        {QStringLiteral("oblique_astigmatism_1"), QStringLiteral("ObliqueAstigmatism")},
        {QStringLiteral("oblique_astigmatism_2"), QStringLiteral("ObliqueAstigmatism")},
        {QStringLiteral("rms_hoa"), QStringLiteral("HoaRms")},
    };
    return labels;
}

QString comparisonSymbol(const QString& comparison)
{
    // A comparison that is not in the table is returned as it came, so an unknown operator is
    // printed rather than lost.
    static const QHash<QString, QString> symbols = {
        {QStringLiteral(">="), QStringLiteral("\u2265")}, {QStringLiteral("<="), QStringLiteral("\u2264")},
        {QStringLiteral("!="), QStringLiteral("\u2260")}, {QStringLiteral("=="), QStringLiteral("=")},
        {QStringLiteral(">"), QStringLiteral(">")},       {QStringLiteral("<"), QStringLiteral("<")},
    };
    return symbols.value(comparison, comparison);
}

// The result of one risk factor in an eye's evaluation; empty when there is none.
QVariantMap eyeResult(const QVariantMap& evaluation, const QString& category, const QString& id)
{
    // Walks evaluation, "categories", the category and its "results". A level that is absent turns
    // into an empty map or list, so the search ends with an empty result instead of failing. The
    // annex prints such an empty result as not available, because it reads an absent "skipped" as
    // true.
    const QVariantList results = evaluation.value(QStringLiteral("categories"))
                                     .toMap()
                                     .value(category)
                                     .toMap()
                                     .value(QStringLiteral("results"))
                                     .toList();
    for (const QVariant& result : results) {
        const QVariantMap map = result.toMap();
        if (map.value(QStringLiteral("id")).toString() == id)
            return map;
    }
    return QVariantMap();
}
} // namespace

bool ReportDocument::isRefractionEye(const QVariantMap& result)
{
    // The key "s" is tested for presence, so an eye with a sphere of 0 is still shown. Mode 2
    // rules the eye out even if its result carries a sphere.
    return measureMode(result) != 2 && result.contains(QStringLiteral("s"));
}

QImage ReportDocument::requestPicture(const QString& fileName) const
{
    if (!request.imagesWritten || request.imagesFolder.isEmpty())
        return QImage();
    // Folder and file name are joined as they are, so imagesFolder has to end with a separator. A
    // file that cannot be read also yields a null picture, which the callers skip or pass to
    // drawFittedImage, where it draws nothing.
    return QImage(request.imagesFolder + fileName);
}

// The text starts 5 mm below y whatever titleHeightMm says; that height only sets where the title
// is clipped. On return fontBold is at 8.5 pt and set on the painter, and several callers go on
// writing with it without setting the size again.
void ReportDocument::paintTitleAndText(QPainter* painter, double x, double y, double titleHeightMm,
                                       const QString& titleId, const QString& textId)
{
    fontExtraBold.setPointSizeF(11);
    painter->setFont(fontExtraBold);
    drawBoxText(painter, QRectF(x, y, mm(kContentWidth), mm(titleHeightMm)), kTopLeft, detailedText(titleId));
    fontBold.setPointSizeF(8.5);
    painter->setFont(fontBold);
    drawBoxText(painter, QRectF(x, y + mm(5), mm(kContentWidth), mm(15)), kTopWrapped, detailedText(textId));
}

// ---------------------------------------------------------------------------
// Visual-acuity simulation

void ReportDocument::paintVisualAcuitySimulationSection(QPainter* painter, double x, double y)
{
    // Leaves fontBold at 8.5 pt, the size in which the column titles below are drawn.
    paintTitleAndText(painter, x, y, 105, QStringLiteral("VisualAcSimulation"),
                      QStringLiteral("DisclaimerText"));

    // Points into the request instead of copying its maps and lists, so the request must not
    // change while the section is painted.
    struct Eye
    {
        const QVariantMap* result;
        const QVariantList* glasses;
        QString name; // "OS", "OD"
        int imageEye; // the picture job's eye: 1 right, 2 left
        QString labelId;
    };
    const Eye left{&request.autorrefractionOS, &request.currentGlassesOS, QStringLiteral("OS"), 2,
                   QStringLiteral("LeftEye")};
    const Eye right{&request.autorrefractionOD, &request.currentGlassesOD, QStringLiteral("OD"), 1,
                    QStringLiteral("RightEye")};
    // Only a measured eye with a refraction is shown; the left eye first.
    QList<const Eye*> rows;
    // Positions below follow the row, not the eye: when only the right eye qualifies, it takes the
    // upper row and nothing is left blank for the left one.
    for (const Eye* eye : {&left, &right}) {
        if (isRefractionEye(*eye->result))
            rows << eye;
    }

    // Cells 36 mm wide start at 30, 71 and 112 mm, which leaves 5 mm between them and the first 30
    // mm for the eye's name.
    const double columns[] = {x + mm(30), x + mm(71), x + mm(112)};
    const double cell = mm(36);
    const int u = int(unitsPerMm);
    for (int row = 0; row < rows.size(); ++row) {
        const Eye& eye = *rows.at(row);
        const double top = y + mm(row == 0 ? 16 : 49);
        // The order matches the three columns. The last one shows the subjective refraction when
        // the request uses it and the measured one otherwise.
        const int kinds[] = {DetailedResults::Uncorrected, DetailedResults::CurrentGlasses,
                             request.useSubjRefr ? DetailedResults::SubjectiveRefraction
                                                 : DetailedResults::Autorrefraction};
        for (int column = 0; column < 3; ++column) {
            // The cell stays empty and the third picture keeps its column, so the pictures remain
            // under their titles.
            if (column == 1 && !currentGlassesPresent(*eye.glasses))
                continue;
            // An eye whose picture cannot be loaded loses only that picture; the titles and
            // acuities below are painted all the same.
            QImage picture = requestPicture(DetailedResults::letterFileName(kinds[column], eye.imageEye));
            if (picture.isNull())
                continue;
            // The files hold a light letter on black; the page shows a dark one on white. The
            // picture goes in at its own resolution: scaled up to the page's 1200 dpi it would
            // only make the file larger and slower to write.
            picture.invertPixels();
            drawFittedImage(painter, QRectF(columns[column], top, cell, cell), picture);
        }
    }

    // Column titles.
    painter->setFont(fontBold);
    const int titleFlags = Qt::AlignHCenter | Qt::AlignTop;
    drawBoxText(painter, QRectF(columns[0], y + mm(13), cell, mm(4)), titleFlags,
                detailedText(QStringLiteral("Uncorrected")));
    // The title belongs to both rows, so it appears as soon as one of the shown eyes has current
    // glasses.
    const bool anyCurrentGlasses = std::any_of(
        rows.cbegin(), rows.cend(), [](const Eye* eye) { return currentGlassesPresent(*eye->glasses); });
    if (anyCurrentGlasses) {
        drawBoxText(painter, QRectF(columns[1], y + mm(13), cell, mm(4)), titleFlags,
                    detailedText(QStringLiteral("CurrentGlasses")));
    }
    drawBoxText(painter, QRectF(columns[2], y + mm(13), cell, mm(4)), titleFlags,
                detailedText(QStringLiteral("NewGlasses")));

    // Acuities across the lower edge of the pictures.
    fontBold.setPointSizeF(7);
    painter->setFont(fontBold);
    const QString far = detailedText(QStringLiteral("VAFLetter")) + QLatin1Char(' ');
    const QString near = detailedText(QStringLiteral("VANLetter")) + QLatin1Char(' ');
    // Only an invalid value, such as an absent key or an index past the list's end, becomes "-";
    // an empty text stays empty.
    const auto text = [](const QVariant& value) {
        return value.isValid() ? value.toString() : kNoValue;
    };
    // A second pass, because the rows overlap: the first row's acuities lie at 47 to 51 mm and the
    // second row's pictures start at 49 mm. Written inside the picture loop, the text could be
    // covered by the next row. In both rows the line lies 31 mm below the picture's top.
    for (int row = 0; row < rows.size(); ++row) {
        const Eye& eye = *rows.at(row);
        const double line = y + mm(row == 0 ? 47 : 80);
        const double uncorrectedWidth = row == 0 ? cell : cell - u;
        drawBoxText(painter, QRectF(columns[0], line, uncorrectedWidth, mm(4)), titleFlags,
                    far + request.patientUncorrectedVA.value(eye.name).toString());
        // Near and far share the cell around its middle at 18 mm. The near text ends one u (47
        // units, about 1 mm) before the middle and the far text starts one u after it, and both
        // halves together end at the cell's 36 mm edge.
        const double half = mm(18) - u;
        const auto acuities = [&](double left, const QString& nearValue, const QString& farValue) {
            drawBoxText(painter, QRectF(left, line, half, mm(4)), Qt::AlignRight | Qt::AlignTop,
                        near + nearValue);
            drawBoxText(painter, QRectF(left + mm(18) + u, line, half, mm(4)), kTopLeft, far + farValue);
        };
        if (currentAcuityPresent(*eye.glasses))
            acuities(columns[1], text(eye.glasses->value(NearAcuity)), text(eye.glasses->value(FarAcuity)));
        acuities(columns[2], text(eye.result->value(QStringLiteral("van"))),
                 text(eye.result->value(QStringLiteral("vaf"))));
    }

    // The legend stands above the footer of whichever page the section is on.
    fontBold.setItalic(true);
    painter->setFont(fontBold);
    const double legendTop = mm(ReportPages::simulationLegendTop);
    drawBoxText(painter, QRectF(x, legendTop + mm(4), mm(50), mm(4)), kTopLeft,
                detailedText(QStringLiteral("VANLegend")));
    drawBoxText(painter, QRectF(x, legendTop + mm(8), mm(50), mm(4)), kTopLeft,
                detailedText(QStringLiteral("VAFLegend")));
    static const QString notations[] = {QStringLiteral("Decimal"), QStringLiteral("LogMAR"),
                                        QStringLiteral("SnellenFt"), QStringLiteral("SnellenM")};
    // The notation is an index into the four names. A value outside 0 to 3 gives an empty text,
    // for which drawBoxText draws nothing, instead of reading past the array.
    const QString notation = request.vaNotation >= 0 && request.vaNotation < 4
                                 ? detailedText(notations[request.vaNotation])
                                 : QString();
    drawBoxText(painter, QRectF(x, legendTop, mm(50), mm(4)), kTopLeft, notation);
    // The font is a member shared by the sections, so a slant left on here would appear in
    // whatever is written with it next.
    fontBold.setItalic(false);

    fontExtraBold.setPointSizeF(10);
    painter->setFont(fontExtraBold);
    for (int row = 0; row < rows.size(); ++row) {
        // Given a point, drawText puts the text's baseline there, not its top. 22 and 55 mm are 6
        // mm below the tops of the two picture rows at 16 and 49 mm.
        painter->drawText(QPoint(int(x), int(y + mm(row == 0 ? 22 : 55))),
                          detailedText(rows.at(row)->labelId));
    }
    painter->setFont(fontBold);
}

// ---------------------------------------------------------------------------
// Results tables

void ReportDocument::paintTable(QPainter* painter, double x, double y, double width, bool keratometry,
                                bool rightEye)
{
    const QVariantMap& result = rightEye ? request.autorrefractionOD : request.autorrefractionOS;
    const QVariantList& glasses = rightEye ? request.currentGlassesOD : request.currentGlassesOS;
    const double w = width;
    // The shares add up to the whole width: 0.45 + 0.275 + 0.275 = 1. The table therefore scales
    // with the width it is given, while its row heights are fixed in millimetres.
    const double labelWidth = 0.45 * w;
    const double valueWidth = 0.275 * w;
    const int cellFlags = Qt::AlignLeft | Qt::AlignVCenter;
    // The top of the next row. The row lambda moves it down by the row's height, so the order of
    // the calls below is the order on the page.
    double cursor = y;

    setSolidPen(painter, 1, kText);
    painter->drawLine(int(x + mm(0.5)), int(y), int(x + w), int(y));
    setSolidPen(painter, 0.3, kText);

    const auto rule = [&](double at) {
        painter->drawLine(int(x), int(at), int(x + w), int(at));
    };
    // Paints the label and two value cells at the cursor, then advances it. The rule is drawn at
    // the new position, which is the row's lower edge, and the last row of a block goes without
    // it.
    const auto row = [&](double height, const QString& label, const QString& first, const QString& second,
                         bool withRule) {
        drawBoxText(painter, QRectF(x, cursor, labelWidth, height), cellFlags, label);
        drawBoxText(painter, QRectF(x + labelWidth, cursor, valueWidth, height), cellFlags, first);
        drawBoxText(painter, QRectF(x + labelWidth + valueWidth, cursor, valueWidth, height), cellFlags,
                    second);
        cursor += height;
        if (withRule)
            rule(cursor);
    };
    // Does not move the cursor: it fills the right 65% of the row that the next row call paints.
    // It therefore has to come before that call, and that row leaves its value cells empty.
    const auto caption = [&](double height, const QString& text) {
        drawBoxText(painter, QRectF(x + 0.35 * w, cursor, 0.65 * w, height),
                    Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap, text);
    };
    const double header = mm(5.8);
    const double line = mm(5.5);
    const auto t = [this](const char* id) {
        return detailedText(QString::fromLatin1(id));
    };
    const auto useExtraBold = [&] {
        fontExtraBold.setPointSizeF(8.5);
        painter->setFont(fontExtraBold);
    };
    const auto useBold = [&] {
        fontBold.setPointSizeF(8.5);
        painter->setFont(fontBold);
    };
    useExtraBold();

    if (!keratometry) {
        // A result measured with the fogging lens carries its mark just before the values.
        if (result.value(QStringLiteral("isFoggingResult")).toBool()) {
            // Spans 0.405 to 0.435 of the width and so ends before the first value column at 0.45.
            // It is drawn before the header row because that call moves the cursor on.
            painter->drawImage(QRectF(x + 0.405 * w, cursor + mm(1.2), 0.03 * w, header - mm(2.4)),
                               QImage(kFoggingIcon));
        }
        row(header, t("Refraction"), t("ExamResults"), t("CurrentRx"), true);
        useBold();
        const bool keratometryOnly = measureMode(result) == 2;
        const QString noDioptres = QStringLiteral("- D");
        const auto exam = [&](const char* key) {
            // In mode 2 these values are shown as missing even when the result contains their
            // keys.
            return keratometryOnly ? noDioptres
                                   : resultValue(result, QString::fromLatin1(key), "D", noDioptres);
        };
        const auto current = [&](int index, const QString& unit) {
            return signedValue(cellNumber(glasses.value(index))) + QLatin1Char(' ') + unit;
        };
        // zeroIsMissing separates two readings of zero: an addition or prism of 0 means there is
        // none and prints "-", while a sphere of 0 is a prescription and prints "0.00 D". With the
        // flag set, a text that is no number also counts as zero.
        const auto currentOrDash = [&](int index, const QString& unit, bool zeroIsMissing) {
            const QVariant cell = glasses.value(index);
            if (isDash(cell) || !cell.isValid() || (zeroIsMissing && cellNumber(cell) == 0.0))
                return QStringLiteral("- ") + unit;
            return current(index, unit);
        };
        row(line, t("Sphere"), exam("s"), currentOrDash(Sphere, "D", false), true);
        // A dash for the cylinder means different things. Next to a given sphere it means no
        // cylinder, so "-2.00" and "-" print "0.00 D"; with both cells "-" there are no glasses,
        // and "- D" is printed.
        QString currentCylinder;
        if (!isDash(glasses.value(Cylinder)))
            currentCylinder = current(Cylinder, "D");
        else
            currentCylinder = isDash(glasses.value(Sphere)) ? noDioptres : QStringLiteral("0.00 D");
        row(line, t("Cylinder"), exam("c"), currentCylinder, true);
        // The axis follows the printed cylinder: a measured -0.004 appears as 0.00 D, so its axis
        // becomes "-".
        const bool hasCylinder = !keratometryOnly && result.contains(QStringLiteral("c")) &&
                                 isPrintedCylinder(result.value(QStringLiteral("c")).toDouble());
        const QString examAxis =
            hasCylinder ? result.value(QStringLiteral("a")).toString() + kOrdinal : kNoValue;
        const QString currentAxis =
            isDash(glasses.value(Axis)) ? kNoValue : glasses.value(Axis).toString().trimmed() + kOrdinal;
        row(line, t("Axis"), examAxis, currentAxis, true);
        // A current spherical equivalent of 0.00 is a value; only "-" is missing.
        row(line, t("SphericalEquivalent"), exam("se"), currentOrDash(SphericalEquivalent, "D", false), true);
        row(line, t("Addition"), resultValue(result, QStringLiteral("add"), "D", noDioptres),
            currentOrDash(Addition, "D", true), true);
        row(line, t("Prism"),
            resultValue(result, QStringLiteral("prism"), kDelta, QStringLiteral("- ") + kDelta),
            currentOrDash(Prism, kDelta, true), false);
        // The refraction table ends here; the rest of the method is the keratometry table and its
        // pupil block.
        return;
    }

    caption(header, t("ExamResults"));
    row(header, t("Keratometry"), QString(), QString(), true);
    useBold();
    // An eye without a result has no keratometry either.
    const bool available = !result.isEmpty() && result.value(QStringLiteral("kErrorType")).toInt() == 0 &&
                           measureMode(result) != 1;
    // Falls back to "-" with the unit in two cases: the eye has no usable keratometry, or this one
    // key is absent from an otherwise usable result.
    const auto k = [&](const char* key, const QString& unit) {
        return available ? resultValue(result, QString::fromLatin1(key), unit, QStringLiteral("- ") + unit)
                         : QStringLiteral("- ") + unit;
    };
    const auto axis = [&](const char* key) {
        return available ? result.value(QString::fromLatin1(key)).toString() + kDegree : QStringLiteral("- ");
    };
    const QString axisLabel = t("Axis");
    row(line, QStringLiteral("K1"), k("k1Diopter", "D"), k("k1Mm", "mm"), true);
    row(line, axisLabel + QStringLiteral(" (K1)"), axis("k1Axis"), QString(), true);
    row(line, QStringLiteral("K2"), k("k2Diopter", "D"), k("k2Mm", "mm"), true);
    row(line, axisLabel + QStringLiteral(" (K2)"), axis("k2Axis"), QString(), true);
    row(line, QStringLiteral("K ") + t("Mean").toLower(), k("kAvgDiopter", "D"), k("kAvgMm", "mm"), true);
    // Read even when the eye has no keratometry; the value is then 0, and the availability test in
    // both rows below keeps it off the page. Unlike the K values it is printed without a plus
    // sign.
    const double cylinder = result.value(QStringLiteral("kCylDiopter")).toDouble();
    row(line, t("Cylinder"),
        available ? DecimalRounding::fixed(cylinder, 2) + QStringLiteral(" D") : QStringLiteral("- D"),
        QString(), true);
    const QString cylinderAxis =
        available && isPrintedCylinder(cylinder)
            ? QString::number(result.value(QStringLiteral("kCylAxis")).toInt()) + kOrdinal
            : QStringLiteral("- ");
    row(line, t("AxisCylinder"), cylinderAxis, QString(), false);

    // Pupil block.
    setSolidPen(painter, 0.5, kText);
    cursor += mm(1);
    painter->drawLine(int(x + mm(0.5)), int(cursor), int(x + w), int(cursor));
    setSolidPen(painter, 0.3, kText);
    useExtraBold();
    caption(header, t("ExamResults"));
    row(header, t("PupilSize"), QString(), QString(), true);
    useBold();
    // The mean decides for the whole block: if it is 0 or absent, the deviation, maximum and
    // minimum are shown as missing too, whatever the result holds for them.
    const bool pupil = result.value(QStringLiteral("kPupilSize")).toDouble() != 0.0;
    const struct
    {
        const char* label;
        const char* key;
    } pupilRows[] = {{"Mean", "kPupilSize"},
                     {"StandardDeviation", "kPupilSizeSTD"},
                     {"Maximum", "kPupilSizeMax"},
                     {"Minimum", "kPupilSizeMin"}};
    // Bound by reference on purpose: the last row is recognised by its address. With a copy the
    // addresses would never match, and a rule would be drawn under the last row as well.
    for (const auto& pupilRow : pupilRows) {
        caption(line, pupil ? DecimalRounding::fixed(
                                  result.value(QString::fromLatin1(pupilRow.key)).toDouble(), 2) +
                                  QStringLiteral(" mm")
                            : QStringLiteral(" - mm"));
        row(line, t(pupilRow.label), QString(), QString(), &pupilRow != &pupilRows[3]);
    }
}

// ---------------------------------------------------------------------------
// Wavefront maps

void ReportDocument::paintWavefrontMapSection(QPainter* painter, double x, double y, int n)
{
    // Everything below hangs from this line. The first page's introduction pushes it down by 31
    // mm; on a later page it lies at y.
    double separator = y;
    if (n == 1) {
        setSolidPen(painter, 0.3, kText);
        paintTitleAndText(painter, x, y, 10, QStringLiteral("AdvancedMeasurementReport"),
                          QStringLiteral("AdvancedMeasurementsText"));
        fontExtraBold.setPointSizeF(8.5);
        painter->setFont(fontExtraBold);
        drawBoxText(painter, QRectF(x, y + mm(11), mm(kContentWidth), mm(5)), kTopWrapped,
                    detailedText(QStringLiteral("WavefrontMaps")));
        painter->setFont(fontBold);
        drawBoxText(painter, QRectF(x, y + mm(16), mm(kContentWidth), mm(15)), kTopWrapped,
                    detailedText(QStringLiteral("WavefrontTextPDF")));
        separator = y + mm(31);
    }
    setSolidPen(painter, 1, kText);
    painter->drawLine(int(x), int(separator), int(x + mm(kContentWidth)), int(separator));

    // The first page shows the left eye if it qualifies and otherwise the right one; a later page
    // can only show the right eye. If the eye due here does not qualify, the page ends after its
    // rule.
    const bool leftQualifies = ReportPages::qualifiesForAberrometry(request.autorrefractionOS);
    const bool rightQualifies = ReportPages::qualifiesForAberrometry(request.autorrefractionOD);
    bool right = false;
    if (n == 1 && leftQualifies)
        right = false;
    else if (rightQualifies)
        right = true;
    else
        return;
    setSolidPen(painter, 0.3, kText);
    fontExtraBold.setPointSizeF(8.5);
    painter->setFont(fontExtraBold);
    drawBoxText(painter, QRectF(x, separator + mm(1), mm(kContentWidth), mm(5)), kTopWrapped,
                detailedText(right ? QStringLiteral("RightEye") : QStringLiteral("LeftEye")));
    // Maps are numbered through both eyes: 1 to 3 are the left eye's and 4 to 6 the right eye's,
    // in the order expected by paintWavefrontMap.
    const int first = right ? 4 : 1;
    // The maps start 7, 69 and 131 mm below the separator. The 62 mm step leaves 2 mm between
    // picture boxes that are 60 mm tall.
    for (int k = 0; k < 3; ++k)
        paintWavefrontMap(painter, x, separator + mm(7 + 62 * k), first + k);
}

void ReportDocument::paintWavefrontMap(QPainter* painter, double x, double y, int mapIndex)
{
    setSolidPen(painter, 0.3, kText);
    painter->drawLine(int(x), int(y), int(x + mm(kContentWidth)), int(y));
    if (mapIndex < 1 || mapIndex > 6)
        return;
    static const QString titles[] = {QStringLiteral("LowAndHighAberrations"),
                                     QStringLiteral("LowAberrations"), QStringLiteral("HighAberrations")};
    // Turns the running number into a position within the eye's three maps, used for both title
    // and file: map 5 gives (5 - 1) % 3 = 1, the low aberrations.
    const int kind = (mapIndex - 1) % 3;
    fontBold.setPointSizeF(8.5);
    painter->setFont(fontBold);
    drawBoxText(painter, QRectF(x, y, mm(50), mm(15)), kTopWrapped, detailedText(titles[kind]));
    // Here 1 is the right eye and 2 the left, as in the picture files' names. The eye argument of
    // paintZernikes counts the other way round.
    const int eye = mapIndex > 3 ? 1 : 2;
    const QImage picture = requestPicture(DetailedResults::mapFileNames(eye).value(kind));
    // Kept round: the picture keeps its aspect ratio and is centred in its box.
    drawFittedImage(painter, QRectF(x + mm(60), y, mm(72), mm(60)), picture);
}

// ---------------------------------------------------------------------------
// Zernike coefficients

void ReportDocument::paintZernikeSection(QPainter* painter, double x, double y)
{
    setSolidPen(painter, 0.3, kText);
    double band = 0;
    // The wavefront pages already carry this title, so it is painted here only in a report without
    // them. It takes a band of 10 mm, by which the rest of the section moves down.
    if (!components.wavefrontMaps) {
        paintTitleAndText(painter, x, y, 10, QStringLiteral("AdvancedMeasurementReport"),
                          QStringLiteral("AdvancedMeasurementsText"));
        band = mm(10);
    }
    fontExtraBold.setPointSizeF(8.5);
    painter->setFont(fontExtraBold);
    drawBoxText(painter, QRectF(x, y + band + mm(1), mm(kContentWidth), mm(5)), kTopWrapped,
                detailedText(QStringLiteral("ZernikeCoefs")));
    // An eye without the key prints as "- mm" in the sentence, so the sentence names both eyes
    // even when only one gets a block below.
    const auto pupil = [](const QVariantMap& result) {
        const QString key = QStringLiteral("spotSize");
        return result.contains(key) ? DecimalRounding::fixed(result.value(key).toDouble(), 2) : kNoValue;
    };
    const QString sentence = detailedText(QStringLiteral("ZernikeCoefsTextPDF")) + QStringLiteral(" (") +
                             detailedText(QStringLiteral("LeftEye")).toLower() + QStringLiteral(" = ") +
                             pupil(request.autorrefractionOS) + QStringLiteral(" mm, ") +
                             detailedText(QStringLiteral("RightEye")).toLower() + QStringLiteral(" = ") +
                             pupil(request.autorrefractionOD) + QStringLiteral(" mm).");
    fontBold.setPointSizeF(8.5);
    painter->setFont(fontBold);
    drawBoxText(painter, QRectF(x, y + band + mm(6), mm(kContentWidth), mm(18)), kTopWrapped, sentence);

    // The first block starts here whichever eye it belongs to. The position moves on only after a
    // left block, so a right eye alone takes this place.
    double top = y + band + mm(24);
    if (ReportPages::qualifiesForAberrometry(request.autorrefractionOS)) {
        paintZernikes(painter, x, top, 1);
        // Below the title band a second block 102 mm lower would end on the footer rule:
        // it moves up as far as it must to end 1 mm above it.
        top = std::min(top + mm(102), mm(ReportPages::footerY - 1 - kZernikeBlockHeight));
    }
    if (ReportPages::qualifiesForAberrometry(request.autorrefractionOD))
        paintZernikes(painter, x, top, 2);
}

// The block's parts are fixed offsets from y: the low-order plot from 9 to 51 mm, a rule at 53 and
// the high-order plot from 55 to 95. That plot's caption adds a tenth of its 40 mm height below
// it, so the block ends at 99 mm. This is kZernikeBlockHeight, which has to follow any change
// here.
void ReportDocument::paintZernikes(QPainter* painter, double x, double y, int eye)
{
    const QVariantMap& result = eye == 1 ? request.autorrefractionOS : request.autorrefractionOD;
    setSolidPen(painter, 1, kText);
    painter->drawLine(int(x), int(y), int(x + mm(kContentWidth)), int(y));
    fontExtraBold.setPointSizeF(8.5);
    painter->setFont(fontExtraBold);
    drawBoxText(painter, QRectF(x, y + mm(1), mm(kContentWidth), mm(5)), kTopWrapped,
                detailedText(eye == 1 ? QStringLiteral("LeftEye") : QStringLiteral("RightEye")));
    setSolidPen(painter, 0.3, kText);
    painter->drawLine(int(x), int(y + mm(6)), int(x + mm(kContentWidth)), int(y + mm(6)));
    fontBold.setPointSizeF(8.5);
    painter->setFont(fontBold);
    drawBoxText(painter, QRectF(x, y + mm(6), mm(50), mm(15)), kTopWrapped,
                detailedText(QStringLiteral("LowAberrations")));
    drawLoaPlot(painter, QRectF(x + mm(50), y + mm(9), mm(110), mm(42)), result);
    setSolidPen(painter, 0.3, kText);
    painter->drawLine(int(x), int(y + mm(53)), int(x + mm(kContentWidth)), int(y + mm(53)));
    // Set again because the plot above leaves the shared font at 7 pt. The next plot also depends
    // on it, as drawBarChart writes its bar labels in the font it finds on the painter.
    fontBold.setPointSizeF(8.5);
    painter->setFont(fontBold);
    drawBoxText(painter, QRectF(x, y + mm(53), mm(50), mm(15)), kTopWrapped,
                detailedText(QStringLiteral("HighAberrations")));
    drawHoaPlot(painter, QRectF(x + mm(50), y + mm(55), mm(110), mm(40)), result);
}

// Three bars, zk3 to zk5, all in the darker blue.
void ReportDocument::drawLoaPlot(QPainter* painter, const QRectF& rect, const QVariantMap& result)
{
    drawBarChart(painter, rect, result, BarChart{3, 3, 0.1, 3, false, false});
}

// Nine bars, zk6 to zk14. The first four, zk6 to zk9, are dark and stand on the third-order band;
// the other five stand on the fourth-order one.
void ReportDocument::drawHoaPlot(QPainter* painter, const QRectF& rect, const QVariantMap& result)
{
    drawBarChart(painter, rect, result, BarChart{6, 9, 0.02, 4, true, true});
}

// Scales the chart to its own coefficients, so bar heights cannot be compared between two charts
// without reading their axes. Bands, bars, axis and captions are painted in that order, since
// later parts lie over earlier ones. The bar labels use the font set by the caller; from the axis
// on, the font is 7 pt and stays so on return.
void ReportDocument::drawBarChart(QPainter* painter, const QRectF& rect, const QVariantMap& result,
                                  const BarChart& chart)
{
    const double X = rect.left();
    const double Y0 = rect.top();
    const double w = rect.width();
    const double h = rect.height();
    // The margin left and right of the plot. It comes from the height: a chart of 110 x 42 mm has
    // margins of 8.4 mm and a plot 93.2 mm wide.
    const double m = 0.2 * h;

    QList<double> values;
    double sumOfSquares = 0;
    for (int j = chart.firstIndex; j < chart.firstIndex + chart.count; ++j) {
        values << coefficient(result, QStringLiteral("zk%1").arg(j));
        sumOfSquares += values.last() * values.last();
    }
    const double rms = std::sqrt(sumOfSquares);
    // Including 0 keeps the zero line inside the plot when the values share one sign. Coefficients
    // -0.2, 0.1 and 0.3 give a range from -0.2 to 0.3, while 0.1 and 0.3 alone would start at 0.
    // Reading the largest element needs at least one value, so count must not be 0.
    double top = std::max(0.0, *std::max_element(values.cbegin(), values.cend()));
    double bottom = std::min(0.0, *std::min_element(values.cbegin(), values.cend()));
    // A chart of zeros has no range of its own: a symmetric scale, flat bars.
    if (top - bottom <= 0) {
        top = 0.10;
        bottom = -0.10;
    }
    const double range = top - bottom;
    const double PL = X + m;
    const double PR = X + w - m;
    // The plot's lower edge lies at 74% of the height and its upper edge at 14%, leaving the space
    // below for bar labels and captions.
    const double PB = Y0 + 0.74 * h;
    const double PH = 0.6 * h;
    // Device y grows downwards, so larger values are subtracted from the lower edge. With a range
    // from -0.2 to 0.3, the value 0 lies 0.4 of the plot's height above that edge.
    const auto yOf = [&](double v) {
        return PB - (v - bottom) * PH / range;
    };

    if (chart.orderBands) {
        // 4/9 is the boundary after the fourth of nine bars, so it is tied to the count and
        // darkBars given in drawHoaPlot. The bands stop 20 units before it and start 20 units
        // after it, which leaves a narrow strip between them.
        const double split = PL + 4.0 / 9.0 * (w - 2 * m);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(QStringLiteral("#d7e4ef")));
        painter->drawRect(QRect(int(PL), int(Y0 + 0.06 * h), int(split - PL - 20), int(0.88 * h)));
        painter->setBrush(QColor(QStringLiteral("#e7edf3")));
        painter->drawRect(QRect(int(split + 20), int(Y0 + 0.06 * h), int(PR - split), int(0.88 * h)));
    }

    const double slot = (w - 2 * m) / chart.count;
    // A share of the whole chart, not of the plot. For nine bars in 110 x 40 mm a slot is 94 / 9 =
    // 10.44 mm and the gap 2.2 mm, so a bar is 8.24 mm wide.
    const double gap = chart.gapShare * w;
    // Measured with the font and device the labels are drawn with. Taken after the change to 7 pt,
    // or without the device, the widths would be wrong and the labels off centre.
    const QFontMetricsF metrics(painter->font(), painter->device());
    for (int i = 0; i < values.size(); ++i) {
        const double v = values.at(i);
        const double height = std::abs(v) * PH / range;
        const double left = PL + gap / 2 + i * slot;
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(i < chart.darkBars ? QStringLiteral("#5b9bd5") : QStringLiteral("#a0c3e3")));
        // The rectangle's height stays positive for both signs: a positive bar starts above the
        // zero line and ends on it, a negative one starts on the line and hangs below.
        painter->drawRect(QRectF(left, v >= 0 ? yOf(0) - height : yOf(0), slot - gap, height));
        setSolidPen(painter, 0.3, kText);
        const QString label = QStringLiteral("z%1").arg(chart.firstIndex + i);
        const double centre = left + (slot - gap) / 2;
        painter->drawText(QPointF(centre - metrics.horizontalAdvance(label) / 2, Y0 + 0.84 * h), label);
    }

    fontBold.setPointSizeF(7);
    painter->setFont(fontBold);
    // Six marks divide the range into five equal steps and are not moved to round numbers. From
    // -0.1 to 0.3 they fall at -0.10, -0.02, 0.06, 0.14, 0.22 and 0.30, none of them at zero,
    // which is why the zero line is drawn separately below.
    for (int i = 0; i <= 5; ++i) {
        const double tick = bottom + i * range / 5;
        setSolidPen(painter, 0.15, kChartLine);
        painter->drawLine(QPointF(PL - 0.05 * m, yOf(tick)), QPointF(PL, yOf(tick)));
        setSolidPen(painter, 0.3, kText);
        painter->drawText(QPoint(int(PL - 0.9 * m), int(yOf(tick) + 0.05 * m)),
                          DecimalRounding::fixed(tick, 2));
    }
    setSolidPen(painter, 0.2, kLightRule);
    painter->drawLine(QPointF(PL + 1.5, yOf(0)), QPointF(PR, yOf(0)));
    setSolidPen(painter, 0.15, kChartLine);
    painter->drawLine(QPointF(PL, PB - PH), QPointF(PL, PB + 0.05 * m));
    painter->drawLine(QPointF(PL, PB), QPointF(PR, PB));
    for (int i = 0; i < values.size(); ++i) {
        // The same centre as in the bar loop, so a change to slot or gap there has to be made here
        // too.
        const double centre = PL + gap / 2 + i * slot + (slot - gap) / 2;
        painter->drawLine(QPointF(centre, PB), QPointF(centre, PB + 0.05 * m));
    }

    setSolidPen(painter, 0.3, kText);
    // The chart with bands has its order captions near the lower edge, so this caption goes below
    // the rectangle and takes another tenth of its height there. In the other chart it lies
    // inside, from 88% to 98% of the height.
    const double captionTop = chart.captionBelow ? Y0 + h : Y0 + h - 0.6 * m;
    drawBoxText(painter, QRectF(X, captionTop, w, 0.1 * h),
                Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextWordWrap,
                detailedText(QStringLiteral("ZernikeCoefs")));
    // After the turn by -90 degrees, text runs up the page, so the negative x starts it half a
    // margin below the chart's middle. The restore undoes the shift and turn for the texts that
    // follow.
    painter->save();
    painter->translate(PL - 1.1 * m, Y0 + 0.5 * h);
    painter->rotate(-90);
    painter->drawText(QPointF(-0.5 * m, 0), detailedText(QStringLiteral("Amplitude")) + QStringLiteral(" (") +
                                                kMicro + QLatin1Char(')'));
    painter->restore();
    // The RMS covers this chart's coefficients only: values of 0.3, 0.4 and 0 give the root of
    // 0.25, printed as 0.50.
    painter->drawText(QPointF(X + w - 4 * m, Y0 + 0.06 * h + 0.3 * m),
                      QStringLiteral("RMS: %1 ").arg(DecimalRounding::fixed(rms, 2)) + kMicro);

    if (chart.orderBands) {
        const double baseline = Y0 + h - 0.4 * m;
        painter->drawText(QPoint(int(PL + 0.25 * (w - 2 * m) - 0.75 * m), int(baseline)),
                          detailedText(QStringLiteral("ThirdOrder")));
        painter->drawText(QPoint(int(PL + 0.75 * (w - 2 * m) - 0.75 * m), int(baseline)),
                          detailedText(QStringLiteral("FourthOrder")));
    }
}

// ---------------------------------------------------------------------------
// Screening annex

QList<ReportDocument::AnnexBlock> ReportDocument::annexBlocks() const
{
    // The list's order and gaps matter, because AnnexPart::block is an index into it. A category
    // without results for either eye is left out and the later ones move up: without refraction,
    // keratometry is block 0.
    QList<AnnexBlock> blocks;
    const QVariantMap categoriesOD = screeningResultOD.value(QStringLiteral("categories")).toMap();
    const QVariantMap categoriesOS = screeningResultOS.value(QStringLiteral("categories")).toMap();
    for (const QString& category :
         {QStringLiteral("refraction"), QStringLiteral("keratometry"), QStringLiteral("aberrometry")}) {
        if (!categoriesOD.contains(category) && !categoriesOS.contains(category))
            continue;
        const QVariantList resultsOD =
            categoriesOD.value(category).toMap().value(QStringLiteral("results")).toList();
        const QVariantList resultsOS =
            categoriesOS.value(category).toMap().value(QStringLiteral("results")).toList();
        if (resultsOD.isEmpty() && resultsOS.isEmpty())
            continue;
        // The chosen eye only supplies the row ids and their order. The annex then looks up both
        // eyes' values by id, so a factor found only in the left eye gets no row when the right
        // eye has results.
        blocks.append({category, resultsOD.isEmpty() ? resultsOS : resultsOD});
    }
    return blocks;
}

void ReportDocument::paintScreeningAnexSection(QPainter* painter, double x, double y,
                                               const ReportPages::Page& page)
{
    if (page.ordinal <= 1) {
        fontExtraBold.setPointSizeF(10);
        painter->setFont(fontExtraBold);
        setSolidPen(painter, 0.3, QStringLiteral("#000000"));
        drawBoxText(painter, QRectF(x, y, mm(kContentWidth), mm(5.8)), Qt::AlignLeft | Qt::AlignVCenter,
                    screeningTexts.value(QStringLiteral("DetailsToolTip")));
        paintScreeningHeader(painter, mm(ReportPages::contentX), y + mm(7.8), true);
    }

    const QList<AnnexBlock> blocks = annexBlocks();
    const double W = mm(kContentWidth);
    const double columns[] = {x, x + mm(51.6), x + mm(94.6), x + mm(133.3)};
    const double widths[] = {mm(51.6), mm(43.0), mm(38.7), mm(38.7)};
    const int centred = Qt::AlignHCenter | Qt::AlignVCenter;
    const int leftCentred = Qt::AlignLeft | Qt::AlignVCenter;
    // Leaves its own width and colour on the painter, so the pen has to be set again before the
    // next text.
    const auto rule = [&](double widthMm, const QString& colour, double at) {
        setSolidPen(painter, widthMm, colour);
        painter->drawLine(int(x + mm(0.5)), int(at), int(x + W), int(at));
    };

    for (const ReportPages::AnnexPart& part : page.annex) {
        // A part that points outside the list is skipped, and the other parts of the page are
        // still painted.
        if (part.block < 0 || part.block >= blocks.size())
            continue;
        const AnnexBlock& block = blocks.at(part.block);
        // The refraction values are the starting point, replaced together for the other two
        // categories so that factors, guideline and title stay matched.
        const QVariantList* factors = &refractionRiskFactors;
        QString guideline = refractionGuidelineName;
        QString titleId = QStringLiteral("Refraction");
        if (block.category == QLatin1String("keratometry")) {
            factors = &keratometryRiskFactors;
            guideline = keratometryGuidelineName;
            titleId = QStringLiteral("Keratometry");
        } else if (block.category == QLatin1String("aberrometry")) {
            factors = &aberrometryRiskFactors;
            guideline = aberrometryGuidelineName;
            titleId = QStringLiteral("Aberrometry");
        }

        // A part's top is measured from the page's upper edge, not from y, so moving the section's
        // start does not move its blocks.
        const double t = mm(part.top);
        rule(1, kText, t);
        const double heading = mm(ReportPages::annexHeadingHeight);
        fontExtraBold.setPointSizeF(8.5);
        painter->setFont(fontExtraBold);
        setSolidPen(painter, 0.3, QStringLiteral("#000000"));
        drawBoxText(painter, QRectF(columns[0], t, widths[0], heading), leftCentred,
                    screeningTexts.value(titleId));
        fontBold.setPointSizeF(7.5);
        painter->setFont(fontBold);
        setSolidPen(painter, 0.3, kText);
        drawBoxText(painter, QRectF(columns[1], t, widths[1], heading), leftCentred,
                    screeningTexts.value(QStringLiteral("Cutoff")));
        drawBoxText(painter, QRectF(columns[2], t, widths[2], heading), centred,
                    detailedText(QStringLiteral("LeftEye")));
        drawBoxText(painter, QRectF(columns[3], t, widths[3], heading), centred,
                    detailedText(QStringLiteral("RightEye")));
        rule(0.5, kLightRule, t + heading);

        fontBold.setPointSizeF(8.5);
        painter->setFont(fontBold);
        const double line = mm(ReportPages::annexRowHeight);
        for (int i = 0; i < part.rows; ++i) {
            // A block may be split between pages: a part with firstRow 4 and 3 rows paints rows 4,
            // 5 and 6, placed from the part's own heading.
            const QVariantMap element = block.rows.value(part.firstRow + i).toMap();
            const QString id = element.value(QStringLiteral("id")).toString();
            const QVariantMap resOS = eyeResult(screeningResultOS, block.category, id);
            const QVariantMap resOD = eyeResult(screeningResultOD, block.category, id);
            // Supplies the unit and the comparison. If no risk factor has this id, the map stays
            // empty and both print as nothing.
            QVariantMap factor;
            for (const QVariant& candidate : *factors) {
                if (candidate.toMap().value(QStringLiteral("id")).toString() == id) {
                    factor = candidate.toMap();
                    break;
                }
            }
            // Matches this id exactly. The ids ending in _1 and _2 share its label but take the
            // ordinary path, with one cutoff and the factor's own unit.
            const bool oblique = id == QLatin1String("oblique_astigmatism");
            const QString unit =
                oblique ? QString(kOrdinal) : factor.value(QStringLiteral("unit")).toString();
            const double r = t + heading + i * line;

            const QString labelId = riskFactorLabels().value(id);
            // An id that has no label, or whose label has no text in the report language, is
            // printed itself, so the row is never nameless.
            const QString label =
                !labelId.isEmpty() && screeningTexts.contains(labelId) ? screeningTexts.value(labelId) : id;
            setSolidPen(painter, 0.3, QStringLiteral("#000000"));
            drawBoxText(painter, QRectF(x + mm(0.5), r, mm(50.6), line), leftCentred, label);

            QString cutoff;
            if (oblique) {
                const QVariantMap& source = resOD.isEmpty() ? resOS : resOD;
                const double lower = source.value(QStringLiteral("cutoffLower")).toDouble();
                const double upper = source.value(QStringLiteral("cutoffUpper")).toDouble();
                // The second range is the first turned by 90 degrees: limits of 15 and 75 print as
                // "15º-75º / 105º-165º". The 'g' format drops trailing zeros, so 22.5 keeps its
                // decimal and 15 gets none.
                cutoff = QStringLiteral("%1%5-%2%5 / %3%5-%4%5")
                             .arg(QString::number(lower, 'g', 6), QString::number(upper, 'g', 6),
                                  QString::number(lower + 90, 'g', 6), QString::number(upper + 90, 'g', 6),
                                  QString(kOrdinal));
            } else {
                const QString key = QStringLiteral("cutoff");
                // One cutoff stands for both eyes: the right eye's if its result has one,
                // otherwise the left eye's. With ">=", 1.5, two decimals and the unit D, the cell
                // reads "≥ 1.50 D".
                const double value =
                    resOD.contains(key) ? resOD.value(key).toDouble() : resOS.value(key).toDouble();
                cutoff = comparisonSymbol(factor.value(QStringLiteral("comparison")).toString()) +
                         QLatin1Char(' ') +
                         DecimalRounding::fixed(value, GuidelineEvaluator::cutoffDecimals(id)) +
                         QLatin1Char(' ') + unit;
            }
            setSolidPen(painter, 0.3, kText);
            drawBoxText(painter, QRectF(columns[1], r, widths[1], line), leftCentred, cutoff);

            // As the screening result pane shows it, the precision it is judged at.
            const int decimals = GuidelineEvaluator::displayDecimals(block.category, id);
            const auto eyeValue = [&](const QVariantMap& res, double column) {
                // The default of true makes an eye without a result for this factor count as
                // skipped, so it prints the not-available text instead of a value of 0. A skipped
                // factor is not marked, even if "triggered" is set.
                const bool skipped = res.value(QStringLiteral("skipped"), true).toBool();
                const bool triggered = !skipped && res.value(QStringLiteral("triggered")).toBool();
                const QString text =
                    skipped
                        ? screeningTexts.value(QStringLiteral("NA"))
                        : DecimalRounding::fixed(res.value(QStringLiteral("value")).toDouble(), decimals) +
                              QLatin1Char(' ') + unit;
                setSolidPen(painter, 0.3, triggered ? kRefer : kText);
                drawBoxText(painter, QRectF(column, r, mm(33.4), line), centred, text);
                if (triggered)
                    drawTintedIcon(painter, kWarningIcon,
                                   QRectF(column + mm(24.4), r + mm(1.1), mm(3.3), mm(3.3)), QColor(kRefer));
            };
            eyeValue(resOS, columns[2]);
            eyeValue(resOD, columns[3]);
            if (i + 1 < part.rows)
                rule(0.3, kText, r + line);
        }
        // The guideline line closes a block once, below its last row. A part that continues on
        // another page ends without it.
        if (!part.last)
            continue;
        const double b = t + heading + part.rows * line + mm(1.5);
        painter->setPen(Qt::NoPen);
        // Without a pen the grey band gets no outline. The pen is set again right after it,
        // because QPainter draws no text with Qt::NoPen.
        painter->setBrush(QColor(QStringLiteral("#F0F0F0")));
        painter->drawRect(QRectF(x, b, W, heading));
        setSolidPen(painter, 0.3, kText);
        fontExtraBold.setPointSizeF(7.5);
        painter->setFont(fontExtraBold);
        drawBoxText(painter, QRectF(x + mm(2), b, mm(20), heading), leftCentred,
                    screeningTexts.value(QStringLiteral("Guideline")) + QStringLiteral(": "));
        fontBold.setPointSizeF(7.5);
        painter->setFont(fontBold);
        // Starts where the label's box ends, at 22 mm, and ends at 170 mm, so the band keeps a 2
        // mm margin on both sides.
        drawBoxText(painter, QRectF(x + mm(22), b, mm(148), heading), leftCentred,
                    guideline.isEmpty() ? kNoValue : guideline);
    }
}
