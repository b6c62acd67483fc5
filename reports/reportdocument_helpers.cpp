// Drawing helpers of the report document and the small rules its sections share.
#include "reportdocument.h"

#include "clock.h"
#include "patientage.h"

#include <QDebug>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QTextLayout>

// The test is on the optional, not on the number in it, so an age of 0 prints "0" and only a
// birthday that gives no age prints "-".
QString ReportDocument::calculateAge(const QString& birthday)
{
    const std::optional<int> years = PatientAge::years(birthday, Clock::today());
    return years ? QString::number(*years) : QStringLiteral("-");
}

// The first letter alone decides and its case counts: "N1" names a model, "n1" and an empty serial
// give the empty string.
QString ReportDocument::modelName(const QString& serialNumber)
{
    if (serialNumber.startsWith(QLatin1Char('N')))
        return QStringLiteral("Brenvik Solo");
    if (serialNumber.startsWith(QLatin1Char('K')))
        return QStringLiteral("Brenvik Solo Max");
    return QString();
}

void ReportDocument::drawFittedImage(QPainter* painter, const QRectF& box, const QImage& image)
{
    if (image.isNull() || box.isEmpty())
        return;
    // A 200 x 100 picture in a 36 x 36 box becomes 36 x 18 and starts 9 below the box's top.
    const QSizeF size = QSizeF(image.size()).scaled(box.size(), Qt::KeepAspectRatio);
    const QRectF target(box.left() + (box.width() - size.width()) / 2,
                        box.top() + (box.height() - size.height()) / 2, size.width(), size.height());
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image);
    painter->restore();
}

QRect ReportDocument::intBox(double left, double top, double width, double height) const
{
    return QRect(int(left), int(top), int(width), int(height));
}

// Works on a copy of the painter's pen, so cap and join carry over, and setting the style brings
// lines and text back after Qt::NoPen. The width is cut to whole units: 0.3 mm is 14.17 units and
// becomes 14.
void ReportDocument::setSolidPen(QPainter* painter, double widthMm, const QString& colour) const
{
    QPen pen = painter->pen();
    pen.setStyle(Qt::SolidLine);
    pen.setWidth(int(mm(widthMm)));
    pen.setColor(QColor(colour));
    painter->setPen(pen);
}

void ReportDocument::drawBoxText(QPainter* painter, const QRectF& box, int flags, const QString& text)
{
    if (text.isEmpty())
        return;
    painter->save();
    // Intersecting keeps a clip the caller has already set; what does not fit is cut without an
    // ellipsis.
    painter->setClipRect(box, Qt::IntersectClip);
    painter->drawText(box, flags, text);
    painter->restore();
}

void ReportDocument::drawElidedText(QPainter* painter, const QRectF& box, const QString& text)
{
    if (text.isEmpty() || box.height() <= 0)
        return;
    // QTextLayout lays out a single paragraph, so line breaks have to be line separators to start
    // a new line.
    QString laidOut = text;
    laidOut.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // The painter's device gives the layout its resolution; without it the lines would be measured
    // for the screen.
    QTextLayout layout(laidOut, painter->font(), painter->device());
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);

    QList<QTextLine> lines;
    bool overflows = false;
    double y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(box.width());
        // The flag is set only when a further line exists and does not fit, so text that fills the
        // box exactly is not shortened.
        if (y + line.height() > box.height()) {
            overflows = true;
            break;
        }
        line.setPosition(QPointF(0, y));
        y += line.height();
        lines << line;
    }
    layout.endLayout();
    if (lines.isEmpty())
        return;

    painter->save();
    painter->setClipRect(box, Qt::IntersectClip);
    // With three lines fitting and a fourth left over, two are drawn as laid out and the third is
    // built again below from all the remaining text.
    const qsizetype shown = overflows ? lines.size() - 1 : lines.size();
    for (qsizetype i = 0; i < shown; ++i)
        lines.at(i).draw(painter, box.topLeft());
    if (overflows) {
        // The last line that fits takes what is left, cut with an ellipsis.
        const QTextLine& last = lines.last();
        const QFontMetricsF metrics(painter->font(), painter->device());
        QString rest = laidOut.mid(last.textStart());
        // elidedText works on one line, so the remaining breaks become spaces. If the joined rest
        // fits the width, it is drawn whole without an ellipsis.
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        const QString elided = metrics.elidedText(rest, Qt::ElideRight, box.width());
        const QRectF lineBox(box.left(), box.top() + last.y(), box.width(), last.height());
        painter->drawText(lineBox, Qt::AlignLeft | Qt::AlignTop, elided);
    }
    painter->restore();
}

void ReportDocument::drawIcon(QPainter* painter, const QString& resource, const QRectF& box)
{
    QSvgRenderer renderer(resource);
    if (!renderer.isValid()) {
        qWarning().noquote() << "[PDF] Could not load" << resource;
        return;
    }
    renderer.render(painter, box);
}

void ReportDocument::drawTintedIcon(QPainter* painter, const QString& resource, const QRectF& box,
                                    const QColor& colour)
{
    QSvgRenderer renderer(resource);
    if (!renderer.isValid() || box.isEmpty())
        return;
    QImage icon(box.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before the icon is rendered into it.
    icon.fill(Qt::transparent);
    QPainter tint(&icon);
    renderer.render(&tint);
    // SourceIn takes the colour from the fill and the alpha from the icon: a half-transparent edge
    // pixel becomes the colour at half strength.
    tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
    tint.fillRect(icon.rect(), colour);
    tint.end();
    painter->drawImage(box, icon);
}

void ReportDocument::drawCheckBox(QPainter* painter, QRect box, const QString& textId, bool checked)
{
    const int radius = int(unitsPerMm);
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);
    painter->save();
    if (checked) {
        painter->setPen(QPen(Qt::transparent));
        painter->setBrush(QColor(QStringLiteral("#FF6C00")));
        painter->drawPath(path);
        drawIcon(painter, QStringLiteral(":/assets/images/TickWhite.svg"), box);
    } else {
        painter->setPen(
            QPen(QColor(QStringLiteral("#272727")), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        painter->setBrush(QColor(QStringLiteral("#FFFFFF")));
        painter->drawPath(path);
    }
    painter->restore();

    // Set after the restore, so this pen and the 8.5 pt bold font stay on the painter when the
    // method returns.
    QPen pen(QColor(QStringLiteral("#272727")));
    pen.setWidth(int(unitsPerMm));
    painter->setPen(pen);
    fontBold.setPointSizeF(8.5);
    painter->setFont(fontBold);
    // The 15 mm label is centred on the box's height: beside a 4 mm box it starts 5.5 mm above the
    // box's top.
    const QRectF label(box.right() + mm(1.5), box.top() + (box.height() - mm(15)) / 2, mm(25), mm(15));
    drawBoxText(painter, label, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, detailedText(textId));
}
