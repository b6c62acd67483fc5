#pragma once

#include "reportrequest.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <initializer_list>

// Report requests for the tests, and the PDF tools that read a report back: pdftotext
// (texts and word boxes), pdffonts (embedded fonts) and Qt Pdf (pages, colours).
namespace ReportTest {

// A result row of one eye as the screens hand it over.
QVariantMap result(const QString& serialNumber, double sphere, double cylinder, double axis,
                   const QString& dateTime = QStringLiteral("05/03/2025 10:15:00"), int measureMode = 0);
// A prescription column of eight rows.
QVariantList column(const QString& sphere, const QString& cylinder, const QString& axis,
                    const QString& equivalent = QStringLiteral("-"));
// The seven component rows with the given ones checked.
QVariantList components(std::initializer_list<int> checkedRows);
QVariantList ocularConditions(bool checked);
// A complete request for a patient with both eyes measured by one device.
ReportRequest request(const QString& pdfPath, const QVariantList& componentList);

// Puts the program's translation database where reports read it.
bool installTranslations();
// The screening configuration file the report reads.
QString screeningConfigPath();

// pdftotext's text of a PDF (physical layout), pages separated by form feeds.
QString pdfText(const QString& path);
// A word and its box on its page, in millimetres from the page's top-left corner.
struct Word
{
    QString text;
    int page = 0;
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
};
QList<Word> pdfWords(const QString& path);
// The words of a page (from 1) that lie inside an area (mm), in reading order, joined by blanks.
QString wordsIn(const QString& path, int page, const QRectF& areaMm);
// pdffonts' lines of the fonts that are not embedded; `listing` gets the whole output.
QStringList unembeddedFonts(const QString& path, QString* listing);
int pdfPageCount(const QString& path);
// A page rendered at 100 dpi onto white paper; a null image when the file does not load.
constexpr double kPagePixelsPerMm = 100 / 25.4;
QImage pdfPageImage(const QString& path, int page);
// The colour of a page at a point (mm), rendered at 100 dpi.
QColor pdfColour(const QString& path, int page, QPointF atMm);

} // namespace ReportTest
