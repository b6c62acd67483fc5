// The JPG copies of the report's pages, one file per page, for the user and for the
// DICOM export, which wraps them as they are.
#include "reportdocument.h"

#include "savedfile.h"
#include "wholesavefile.h"

#include <QDebug>
#include <QFile>
#include <QImageWriter>
#include <QPainter>
#include <QPdfDocument>
#include <QRegularExpression>

namespace {
const char* const kTag = "[PDF]";
constexpr int kQuality = 90;

// Takes back the pages already written when a later one fails. A file that cannot be removed is
// passed over silently.
void removeAll(const QStringList& paths)
{
    for (const QString& path : paths)
        QFile::remove(path);
}
} // namespace

// Returns exactly one path per page, or an empty list when that cannot be done. Surplus paths are
// cut off; missing ones are derived from the names given, so "r_page_1.jpg" for three pages gains
// "r_page_2.jpg" and "r_page_3.jpg".
QStringList ReportDocument::completeJpgPaths(const QStringList& paths, int pageCount)
{
    if (paths.size() >= pageCount)
        return paths.mid(0, pageCount);
    if (paths.isEmpty())
        return QStringList();
    // Every given path must be "<base>_page_<n>.jpg" with one base and n its place.
    static const QRegularExpression pattern(QStringLiteral("^(.*)_page_(\\d+)\\.jpg$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QString base;
    for (int i = 0; i < paths.size(); ++i) {
        const QRegularExpressionMatch match = pattern.match(paths.at(i));
        // A number too long for an int converts to 0, which cannot equal i + 1, so it is refused
        // too.
        if (!match.hasMatch() || match.captured(2).toInt() != i + 1)
            return QStringList();
        if (i == 0)
            base = match.captured(1);
        else if (match.captured(1) != base)
            return QStringList();
    }
    QStringList completed = paths;
    for (int n = int(paths.size()) + 1; n <= pageCount; ++n)
        completed << QStringLiteral("%1_page_%2.jpg").arg(base).arg(n);
    return completed;
}

// All pages or none: `ok` is set after the last page is saved, and a failure on the way deletes
// the earlier pages and empties `written`.
ReportDocument::JpgPages ReportDocument::convertPdfToJpgPages(const QString& pdfPath,
                                                              const QStringList& outputPaths, int dpi)
{
    JpgPages outcome;
    QPdfDocument document;
    if (document.load(pdfPath) != QPdfDocument::Error::None) {
        outcome.error = QStringLiteral("the PDF could not be read");
        return outcome;
    }
    const int pages = document.pageCount();
    if (pages <= 0) {
        outcome.error = QStringLiteral("the PDF has no pages");
        return outcome;
    }
    const QStringList paths = completeJpgPaths(outputPaths, pages);
    if (paths.isEmpty()) {
        qWarning().noquote() << kTag << "Not enough output paths provided:" << outputPaths.size()
                             << "paths for" << pages << "pages";
        outcome.error =
            QStringLiteral("%1 JPG files were named for %2 pages").arg(outputPaths.size()).arg(pages);
        return outcome;
    }

    // Every page takes the first page's size, so that the pictures form one series.
    const QSizeF points = document.pagePointSize(0);
    // PDF points are 1/72 inch. At 300 dpi a page of 595 x 842 points becomes 2479 x 3508 pixels,
    // fractions dropped. A dpi of zero or less also ends in the size check below.
    const QSize pixels(int(points.width() * dpi / 72.0), int(points.height() * dpi / 72.0));
    if (pixels.isEmpty()) {
        outcome.error = QStringLiteral("the PDF's pages have no size");
        return outcome;
    }
    // An inch is 0.0254 m, so 300 dpi is stored as 11811 dots per metre.
    const int dotsPerMetre = int(dpi / 0.0254);
    for (int page = 0; page < pages; ++page) {
        const QImage rendered = document.render(page, pixels);
        if (rendered.isNull()) {
            removeAll(outcome.written);
            outcome.written.clear();
            outcome.error = QStringLiteral("page %1 could not be rendered").arg(page + 1);
            return outcome;
        }
        // JPEG has no transparency, so the page is laid over white; otherwise its unpainted areas
        // could come out dark.
        QImage picture(pixels, QImage::Format_RGB32);
        picture.fill(Qt::white);
        {
            // The inner block ends the painter before the picture is changed further and encoded.
            QPainter painter(&picture);
            painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                   QPainter::SmoothPixmapTransform);
            painter.drawImage(0, 0, rendered);
        }
        picture.setDotsPerMeterX(dotsPerMetre);
        picture.setDotsPerMeterY(dotsPerMetre);

        WholeSaveFile file(paths.at(page));
        // Stays false if opening, encoding or committing fails, so the three cases share the
        // clean-up below; each leaves its own text in `writeError`.
        bool saved = false;
        if (file.open(QIODevice::WriteOnly)) {
            QImageWriter writer(&file, "jpg");
            writer.setQuality(kQuality);
            writer.setProgressiveScanWrite(false);
            writer.setOptimizedWrite(false);
            if (writer.write(picture))
                saved = SavedFile::commit(file, &outcome.writeError);
            else
                outcome.writeError = SavedFile::cancel(file);
        } else {
            outcome.writeError = file.errorString();
        }
        if (!saved) {
            qWarning().noquote() << kTag << "A JPG page could not be written:" << page + 1 << "of" << pages;
            removeAll(outcome.written);
            outcome.written.clear();
            outcome.error = QStringLiteral("page %1 of %2 could not be written").arg(page + 1).arg(pages);
            outcome.failedPath = paths.at(page);
            return outcome;
        }
        // Added after the commit, so the clean-up deletes just the files this call has completed.
        outcome.written << paths.at(page);
    }
    outcome.ok = true;
    return outcome;
}
