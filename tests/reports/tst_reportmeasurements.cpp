// The report's measurement pages (simulation, results tables, wavefront and Zernike
// pages, screening annex), its derived screening values and its JPG pages.
#include "clock.h"
#include "detailedresults.h"
#include "reportdocument.h"
#include "reportpages.h"
#include "reporttestsupport.h"
#include "screeningderivedvalues.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using ReportTest::components;

// Checks the report by producing it and reading it back: a test fills a ReportRequest, hands it to
// make(), then examines the PDF through the ReportTest readers as words with positions in mm, as
// plain text, or as pixel colours. Other tests call static helpers of ReportDocument, ReportPages
// and ScreeningDerivedValues directly. QtTest runs init() before and cleanup() after each test
// function and each of its data rows, so the environment, the output folder and the clock start
// fresh. Pictures and a screening configuration must be on disk before make() runs. Expected table
// lines give the left eye first, then the right.
class TestReportMeasurements : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnvironment> env;
    // Holds every file a test writes. Destroying it in cleanup() removes the folder with its
    // contents, so no test can find the pictures or pages of an earlier one.
    std::unique_ptr<QTemporaryDir> out;
    // Ends in a slash, because writePictures() puts the file name straight behind it. The folder
    // does not exist until writePictures() creates it.
    QString pictures;

    // Only joins the text; a subfolder in the name is not created. oneFailedPageFailsTheStep()
    // relies on that to get a path that cannot be written.
    QString path(const QString& name) const { return out->path() + QLatin1Char('/') + name; }

    // Makes the report; true when it ended in success.
    bool make(ReportDocument& document, const ReportRequest& request, QString* message = nullptr)
    {
        document.setReportData(request);
        // The spy has to be connected before doReportPdf(), and it is read right after that call
        // without an event loop, so the signal must be emitted before doReportPdf() returns.
        QSignalSpy finished(&document, &ReportDocument::pdfFinished);
        document.doReportPdf();
        // No signal and a repeated signal both count as failure. The message is left untouched
        // then, so a caller that prints it shows an empty text.
        if (finished.size() != 1)
            return false;
        if (message)
            *message = finished[0][1].toString();
        return finished[0][0].toBool();
    }

    // Pictures of one colour under the names the picture jobs write, for both eyes.
    void writePictures(const QColor& letter, const QColor& map)
    {
        // QVERIFY returns from this helper, not from the test that called it. The failure is
        // recorded, but the calling test carries on.
        QVERIFY(QDir().mkpath(pictures));
        // Eye 1 and eye 2 both get their pictures even when a test gives one of them no result. A
        // picture drawn for the wrong eye is then visible on the page instead of failing for lack
        // of a file.
        for (int eye : {1, 2}) {
            for (int kind : {DetailedResults::Uncorrected, DetailedResults::CurrentGlasses,
                             DetailedResults::Autorrefraction, DetailedResults::SubjectiveRefraction}) {
                QImage picture(500, 500, QImage::Format_ARGB32);
                picture.fill(letter);
                QVERIFY(picture.save(pictures + DetailedResults::letterFileName(kind, eye)));
            }
            for (const QString& name : DetailedResults::mapFileNames(eye)) {
                QImage picture(760, 656, QImage::Format_ARGB32);
                picture.fill(map);
                QVERIFY(picture.save(pictures + name));
            }
        }
    }

    // Compares by the sum of the three channel differences, which leaves room for the small shifts
    // of rendering. White against (250, 250, 250) gives 15 and passes; against (245, 245, 245) it
    // gives 30 and fails, as the limit itself is excluded. White against red gives 510.
    static bool nearly(const QColor& a, const QColor& b)
    {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) <
               30;
    }

    // The line of a text that holds the label, the first or the nth; empty when none does.
    static QString lineWith(const QString& text, const QString& label, int nth = 0)
    {
        // The count nth goes down only on lines that hold the label, since the right side of && is
        // skipped otherwise. With nth = 1 the first match compares 1 with 0 and the second
        // compares 0 with 0 and is returned. The search is for a case-sensitive substring, so
        // "Cylinder" does not find "Axis cylinder", while "K1" would also find "Axis (K1)" if that
        // line came first.
        for (const QString& line : text.split('\n')) {
            if (line.contains(label) && nth-- == 0)
                return line;
        }
        return QString();
    }

    // The screening file the report reads: one active category with one guideline.
    static void writeScreeningConfig(const QString& activeCategory, const QVariantMap& guideline)
    {
        // All three categories are written, the inactive ones with an empty guideline list. An
        // activeCategory that matches none of the names leaves all of them inactive.
        QVariantMap config;
        for (const char* name : {"refraction", "keratometry", "aberrometry"}) {
            const bool active = activeCategory == QLatin1String(name);
            config.insert(name,
                          QVariantMap{{"active", active},
                                      {"guidelines", active ? QVariantList{guideline} : QVariantList{}}});
        }
        const QString file = ReportTest::screeningConfigPath();
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        // The file is closed when this object goes out of scope at the end of the function, so the
        // JSON is complete on disk before the caller makes its report.
        QFile json(file);
        QVERIFY(json.open(QIODevice::WriteOnly));
        json.write(QJsonDocument(QJsonObject::fromVariantMap(config)).toJson());
    }

    // A PDF of blank A4 pages.
    static bool writeBlankPdf(const QString& file, int pages)
    {
        QPdfWriter writer(file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
        // Beginning the painter already opens the first page, so newPage() is called one time
        // fewer than there are pages: 4 times for 5. Calling it for page 0 too would add a page
        // and upset the page counts the JPG tests depend on.
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            painter.drawText(100, 100, QString::number(page + 1));
        }
        // Ending the painter explicitly finishes the document before the writer is destroyed, and
        // lets the caller learn whether that worked.
        return painter.end();
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnvironment>();
        out = std::make_unique<QTemporaryDir>();
        pictures = out->path() + QStringLiteral("/detailedResults/");
        QVERIFY(ReportTest::installTranslations());
        // Noon on 5 March 2025 is the fixed present of the tests. Patient ages, and with them the
        // screening limits that depend on age, would otherwise change with the day of the run.
        Clock::setSource([] { return QDateTime(QDate(2025, 3, 5), QTime(12, 0)); });
    }
    void cleanup()
    {
        // The clock source is a lambda that stays installed after the test has returned, so it
        // must be reset here. The folder and the environment then go in the reverse of the order
        // in which init() made them.
        Clock::reset();
        out.reset();
        env.reset();
    }

    // --- Pages and layout ---

    void theSimulationTakesAPageOfItsOwnAndNothingRunsIntoTheFooter()
    {
        writePictures(Qt::white, Qt::red);
        ReportRequest request = ReportTest::request(path("layout.pdf"), components({1, 2, 3, 6}));
        request.imagesFolder = pictures;
        request.imagesWritten = true;
        ReportDocument document;
        QString message;
        QVERIFY2(make(document, request, &message), qPrintable(message));

        const int pages = ReportTest::pdfPageCount(request.pdfPath);
        QCOMPARE(pages, 3); // exam, simulation, annex
        const QList<ReportTest::Word> words = ReportTest::pdfWords(request.pdfPath);
        // A4 is 297 mm high, so the strip from 276 mm and 21 mm high is all that lies below the
        // footer rule. Page 2 of 3 must show "2/3" in it.
        for (int page = 1; page <= pages; ++page) {
            QVERIFY(ReportTest::wordsIn(request.pdfPath, page, QRectF(0, 276, 210, 21))
                        .contains(QStringLiteral("%1/%2").arg(page).arg(pages)));
        }
        // A word must end by 275.5 mm or begin at 276 mm or lower. One that reaches from 275 to
        // 277 mm meets neither condition, so text crossing the rule is caught as well as text
        // touching it.
        for (const ReportTest::Word& word : words)
            QVERIFY2(word.yMax <= 275.5 || word.yMin >= 276, qPrintable(word.text));
        QVERIFY(!ReportTest::wordsIn(request.pdfPath, 1, QRectF(0, 0, 210, 276)).contains("simulation"));
        QVERIFY(ReportTest::wordsIn(request.pdfPath, 2, QRectF(0, 40, 210, 20))
                    .contains("Visual acuity simulation"));
        // "Near" has to stand in the last 14 mm above the footer rule, which shows that the
        // simulation fills its page downwards and still ends in time.
        QVERIFY(ReportTest::wordsIn(request.pdfPath, 2, QRectF(0, 262, 210, 14)).contains("Near"));
    }

    // Every body text of every page ends above the footer rule at 276 mm, and every
    // page carries its number below it, whatever pages the report holds.
    void noBodyTextRunsIntoTheFooter_data()
    {
        QTest::addColumn<QList<int>>("checked");
        QTest::addColumn<QString>("serialOD");
        QTest::addColumn<QString>("serialOS");
        QTest::addColumn<int>("pages");
        // The expected page count follows from the checked components and from the serial of each
        // eye. In these rows an eye with K1 gets map and Zernike content and an eye with N1 gets
        // none, so the same components can give different totals.
        QTest::newRow("exam with simulation") << QList<int>{1, 2, 3, 6} << "N1"
                                              << "N1" << 3;
        QTest::newRow("zernike, both eyes") << QList<int>{5} << "K1"
                                            << "K1" << 1;
        QTest::newRow("zernike, left eye") << QList<int>{5} << "N1"
                                           << "K1" << 1;
        QTest::newRow("zernike, right eye") << QList<int>{5} << "K1"
                                            << "N1" << 1;
        // Maps take one page for each eye that has them, while both eyes share the Zernike page: 2
        // + 1 = 3 here, and 1 + 1 = 2 in the next row, where only the right eye has them.
        QTest::newRow("maps and zernike, both eyes") << QList<int>{4, 5} << "K1"
                                                     << "K1" << 3;
        QTest::newRow("maps and zernike, right eye") << QList<int>{4, 5} << "K1"
                                                     << "N1" << 2;
        QTest::newRow("screening and zernike, both eyes") << QList<int>{1, 5, 6} << "K1"
                                                          << "K1" << 3;
        // The exam, simulation and annex pages of the first row (3) and the map and Zernike pages
        // of both eyes (3) make 6; component 0 brings the seventh.
        QTest::newRow("everything, both eyes") << QList<int>{0, 1, 2, 3, 4, 5, 6} << "K1"
                                               << "K1" << 7;
    }
    void noBodyTextRunsIntoTheFooter()
    {
        QFETCH(QList<int>, checked);
        QFETCH(QString, serialOD);
        QFETCH(QString, serialOS);
        QFETCH(int, pages);
        writePictures(Qt::white, Qt::red);
        // The numbers in "checked" are indexes into the component rows, and all rows start
        // unchecked. Assigning a new map replaces the whole row, so nothing but its checked flag
        // remains.
        QVariantList rows = components({});
        for (int row : checked)
            rows[row] = QVariantMap{{"checked", true}};
        ReportRequest request = ReportTest::request(path("footer.pdf"), rows);
        request.autorrefractionOD = ReportTest::result(serialOD, -1.25, -0.5, 90);
        request.autorrefractionOS = ReportTest::result(serialOS, -1.0, -0.75, 80);
        request.imagesFolder = pictures;
        request.imagesWritten = true;
        ReportDocument document;
        QString message;
        QVERIFY2(make(document, request, &message), qPrintable(message));

        QCOMPARE(ReportTest::pdfPageCount(request.pdfPath), pages);
        for (int page = 1; page <= pages; ++page) {
            QVERIFY(ReportTest::wordsIn(request.pdfPath, page, QRectF(0, 276, 210, 21))
                        .contains(QStringLiteral("%1/%2").arg(page).arg(pages)));
        }
        // This runs over the words of the whole document, not page by page, so the message has to
        // carry the page and the position for a failure to be found.
        for (const ReportTest::Word& word : ReportTest::pdfWords(request.pdfPath)) {
            QVERIFY2(word.yMax <= 275.5 || word.yMin >= 276,
                     qPrintable(QStringLiteral("page %1: %2 at %3-%4 mm")
                                    .arg(word.page)
                                    .arg(word.text)
                                    .arg(word.yMin)
                                    .arg(word.yMax)));
        }
    }

    void annexBlocksGoOnOverCountedPages_data()
    {
        QTest::addColumn<QList<int>>("rows");
        QTest::addColumn<QString>("layout"); // per page: block:firstRow+rows, last parts marked "|"
        // An empty text describes both no page at all and one page without parts, since joining
        // either gives "". The comparison with sequence() at the end of the test uses the real
        // number of pages.
        QTest::newRow("no blocks") << QList<int>{} << "";
        QTest::newRow("built-in sizes") << QList<int>{6, 5, 1} << "0:0+6| 1:0+5| 2:0+1|";
        // 67.8 + 5.8 + 5.5 n + 7.3 <= 275 holds up to n = 35.
        QTest::newRow("one long block fits") << QList<int>{35} << "0:0+35|";
        // Without its guideline line a block of 36 rows would end at 67.8 + 5.8 + 198 = 271.6 mm
        // and fit, but with the line it reaches 278.9 mm, past 275. One row is therefore moved on,
        // so that the guideline never stands on a page without a row of its block.
        QTest::newRow("one block too long") << QList<int>{36} << "0:0+35 / 0:35+1|";
        // The first block ends at 67.8 + 5.8 + 165 + 7.3 = 245.9 mm. A heading and 4 rows more
        // would reach 273.7 mm even with no space between the blocks; the expected 3 rows
        // therefore include such a space. The part on the next page counts on from row 3.
        QTest::newRow("second block goes on") << QList<int>{30, 10} << "0:0+30| 1:0+3 / 1:3+7|";
        // A part that is not the last needs no room for the guideline, so the first page takes 36
        // rows here and not 35. The continuation page starts higher up and takes 41, which leaves
        // 100 - 36 - 41 = 23.
        QTest::newRow("a very long block") << QList<int>{100} << "0:0+36 / 0:36+41 / 0:77+23|";
    }
    void annexBlocksGoOnOverCountedPages()
    {
        QFETCH(QList<int>, rows);
        QFETCH(QString, layout);
        const QList<QList<ReportPages::AnnexPart>> pages = ReportPages::annexLayout(rows);
        // Each page becomes one text that can be compared whole: block 1 from row 3 with 7 rows
        // and the guideline reads "1:3+7|". Parts are joined by a blank, pages by " / ".
        QStringList described;
        for (const QList<ReportPages::AnnexPart>& parts : pages) {
            QStringList page;
            for (const ReportPages::AnnexPart& part : parts) {
                page << QStringLiteral("%1:%2+%3%4")
                            .arg(part.block)
                            .arg(part.firstRow)
                            .arg(part.rows)
                            .arg(part.last ? "|" : "");
                // Works out the lower edge again from the height constants, apart from the
                // expected text, so a changed height that pushes a part over the limit fails here
                // even where the row counts still agree. The guideline height counts for the last
                // part alone.
                const double bottom = part.top + ReportPages::annexHeadingHeight +
                                      part.rows * ReportPages::annexRowHeight +
                                      (part.last ? ReportPages::annexGuidelineHeight : 0);
                // The small allowance covers the rounding error of adding heights such as 5.8 and
                // 5.5, which binary fractions cannot hold exactly.
                QVERIFY(bottom <= ReportPages::annexBottom + 1e-6);
            }
            described << page.join(' ');
        }
        QCOMPARE(described.join(" / "), layout);

        ReportPages::Components screening;
        // With screening as the sole component the sequence holds no map, Zernike or simulation
        // page, so whatever it has beyond the one exam page must come from the annex layout.
        screening.screening = true;
        // The visual exam page with its banner, then the annex pages.
        QCOMPARE(ReportPages::sequence(screening, {}, {}, rows).size(), pages.size() + 1);
    }

    void aLongGuidelineGoesOnOverCountedPages()
    {
        // An imported guideline of 50 active factors.
        QVariantList factors;
        // Fifty rows exceed the 35 that fit on the first annex page together with their guideline
        // line, so the block has to continue. The numbered ids make the rows distinct and let the
        // test look for the last one, factor_49, by name.
        for (int i = 0; i < 50; ++i) {
            factors << QVariantMap{{"id", QStringLiteral("factor_%1").arg(i)},
                                   {"variableKey", "finalS"},
                                   {"comparison", ">"},
                                   {"cutoffLower", 1.0},
                                   {"cutoffUpper", 1.0},
                                   {"ageCutoffMonths", 60},
                                   {"active", true},
                                   {"unit", "D"}};
        }
        const QVariantMap guideline{
            {"id", "g"}, {"name", "Long"}, {"selected", true}, {"riskFactors", factors}};
        writeScreeningConfig("refraction", guideline);

        ReportRequest request = ReportTest::request(path("long.pdf"), components({6}));
        ReportDocument document;
        QVERIFY(make(document, request));
        const int pages = ReportTest::pdfPageCount(request.pdfPath);
        // The first annex page takes at most 36 of the 50 rows, and the other 14 fit on one
        // continuation page. With the exam page that makes 3.
        QCOMPARE(pages, 3); // exam page, annex, its continuation
        // The wizard names as many JPG files.
        QCOMPARE(ReportDocument::pageCountFor(request), pages);
        for (int page = 1; page <= pages; ++page) {
            QVERIFY(ReportTest::wordsIn(request.pdfPath, page, QRectF(0, 276, 210, 21))
                        .contains(QStringLiteral("%1/%2").arg(page).arg(pages)));
        }
        for (const ReportTest::Word& word : ReportTest::pdfWords(request.pdfPath))
            QVERIFY2(word.yMax <= 275.5 || word.yMin >= 276, qPrintable(word.text));
        // The last row and the guideline line must be together on page 3. The area starts at 40 mm
        // and ends at 270 mm, so header and footer texts cannot satisfy the checks.
        const QString last = ReportTest::wordsIn(request.pdfPath, 3, QRectF(0, 40, 210, 230));
        QVERIFY(last.contains("factor_49"));
        QVERIFY(last.contains("Guideline:") && last.contains("Long"));
    }

    // --- Simulation ---

    void anUnmeasuredEyeShowsNoLetterPictures_data()
    {
        QTest::addColumn<bool>("written");
        QTest::newRow("pictures of this request") << true;
        // The files are on disk in this row too, and imagesWritten alone says that they do not
        // belong to the request. The report has to go by that flag and not by whether a file
        // exists.
        QTest::newRow("pictures left by another") << false;
    }
    void anUnmeasuredEyeShowsNoLetterPictures()
    {
        QFETCH(bool, written);
        // A light letter picture prints dark.
        writePictures(Qt::white, Qt::red);
        ReportRequest request = ReportTest::request(path("simulation.pdf"), components({3}));
        // An empty result map stands for an eye that was not measured. Its letter pictures are
        // still in the folder, so leaving them out must be a decision of the report.
        request.autorrefractionOS.clear();
        request.imagesFolder = pictures;
        request.imagesWritten = written;
        ReportDocument document;
        QVERIFY(make(document, request));

        // The right eye moves up to row 1 (38 + 16 .. 52 mm); row 2 stays empty.
        const QColor row1 = ReportTest::pdfColour(request.pdfPath, 0, QPointF(19 + 30 + 18, 38 + 30));
        // The two points lie at the same distance from the left, at 68 mm and 108 mm from the top.
        // The first falls in the right eye's pictures when they are drawn; the second is where a
        // second eye would be.
        const QColor row2 = ReportTest::pdfColour(request.pdfPath, 0, QPointF(19 + 30 + 18, 38 + 70));
        QVERIFY(nearly(row2, Qt::white));
        QVERIFY2(nearly(row1, written ? Qt::black : Qt::white), qPrintable(row1.name()));
        const QString labels = ReportTest::wordsIn(request.pdfPath, 1, QRectF(0, 50, 50, 60));
        QVERIFY(labels.contains("Right eye"));
        QVERIFY(!labels.contains("Left eye"));
    }

    // --- Results table ---

    void resultsTableTexts()
    {
        ReportRequest request = ReportTest::request(path("table.pdf"), components({1}));
        // Spherical equivalents 0.25 - 0.50 / 2 = 0.00 and -2.00 - 1.00 / 2 = -2.50; each eye
        // its own glasses, so that one eye's cannot pass for the other's.
        request.currentGlassesOD = ReportTest::column("0.25", "-0.50", "90");
        request.currentGlassesOS = ReportTest::column("-2.00", "-1.00", "15");
        // Changes the sphere but not the spherical equivalent stored in the result. The exam
        // column still expects -1.38 D, from -1.00 - 0.75 / 2 = -1.375, while the new sphere would
        // give -0.125. The exam value is thus printed as stored, and the one for the glasses is
        // calculated.
        request.autorrefractionOS.insert("s", 0.25);
        request.autorrefractionOS.remove("add");
        ReportDocument document;
        QVERIFY(make(document, request));
        const QString text = ReportTest::pdfText(request.pdfPath);
        // Compared without blanks: pdftotext joins "- D" into one word.
        const auto line = [&](const QString& label) {
            return lineWith(text, label).remove(' ');
        };
        const auto expected = [](QString cells) {
            return cells.remove(' ');
        };
        QCOMPARE(line("Spherical equivalent"),
                 expected("Spherical equivalent -1.38 D -2.50 D Spherical equivalent -1.50 D 0.00 D"));
        QCOMPARE(line("Sphere"), expected("Sphere +0.25 D -2.00 D Sphere -1.25 D +0.25 D"));
        // The missing addition of the left eye prints as a dash, while the right eye's stored zero
        // prints as 0.00. The glasses have no addition here, so both of their cells are dashes.
        QCOMPARE(line("Addition"), expected("Addition - D - D Addition 0.00 D - D"));
        QCOMPARE(line("Axis"), expected("Axis 80º 15º Axis 90º 90º"));
    }

    // Each table prints an axis beside a cylinder it shows as other than 0.00, at two
    // decimals, not by the unrounded value; none beside a cylinder it does not measure.
    // The right eye's cells close each line: its left eye has cylinders of its own.
    void axisRowsFollowTheirCylinderAsPrinted_data()
    {
        QTest::addColumn<int>("measureMode");
        // A QVariant and not a double, so that a row can pass an invalid value for "no cylinder".
        // The test then removes the key instead of storing a zero, which would print as 0.00 D.
        QTest::addColumn<QVariant>("cylinder");
        QTest::addColumn<double>("cornealCylinder");
        QTest::addColumn<QString>("cylinderCell");
        QTest::addColumn<QString>("axisCell");
        QTest::addColumn<QString>("cornealCylinderCell");
        QTest::addColumn<QString>("cornealAxisCell");
        QTest::newRow("-0.50 and -1.25") << 0 << QVariant(-0.5) << -1.25 << "-0.50 D"
                                         << "90º"
                                         << "-1.25 D"
                                         << "10º";
        QTest::newRow("zero") << 0 << QVariant(0.0) << 0.0 << "0.00 D"
                              << "-"
                              << "0.00 D"
                              << "-";
        // At two decimals -0.004 becomes -0.00, which counts as zero although the sign is kept and
        // the value itself is not zero. The next row is the other side of the limit: -0.005 rounds
        // away from zero to -0.01, and the axis appears.
        QTest::newRow("-0.004, printed -0.00") << 0 << QVariant(-0.004) << -0.004 << "-0.00 D"
                                               << "-"
                                               << "-0.00 D"
                                               << "-";
        QTest::newRow("-0.005, printed -0.01") << 0 << QVariant(-0.005) << -0.005 << "-0.01 D"
                                               << "90º"
                                               << "-0.01 D"
                                               << "10º";
        QTest::newRow("no measured cylinder") << 0 << QVariant() << -1.25 << "- D"
                                              << "-"
                                              << "-1.25 D"
                                              << "10º";
        // The result still holds a refraction cylinder of -0.50, but measure mode 2 means
        // keratometry only, so the mode and not the presence of a value decides. Mode 1 does the
        // same to the corneal cells in the next row.
        QTest::newRow("keratometry only") << 2 << QVariant(-0.5) << -1.25 << "- D"
                                          << "-"
                                          << "-1.25 D"
                                          << "10º";
        QTest::newRow("refraction only") << 1 << QVariant(-0.5) << -1.25 << "-0.50 D"
                                         << "90º"
                                         << "- D"
                                         << "-";
    }
    void axisRowsFollowTheirCylinderAsPrinted()
    {
        QFETCH(int, measureMode);
        QFETCH(QVariant, cylinder);
        QFETCH(double, cornealCylinder);
        QFETCH(QString, cylinderCell);
        QFETCH(QString, axisCell);
        QFETCH(QString, cornealCylinderCell);
        QFETCH(QString, cornealAxisCell);
        ReportRequest request = ReportTest::request(path("axis.pdf"), components({1, 2}));
        request.autorrefractionOD.insert("measureMode", measureMode);
        if (cylinder.isValid())
            request.autorrefractionOD.insert("c", cylinder);
        else
            request.autorrefractionOD.remove("c");
        request.autorrefractionOD.insert("kCylDiopter", cornealCylinder);
        // The left eye gets a corneal cylinder and axis that differ from every value tried on the
        // right, so cells taken from the wrong eye cannot pass.
        request.autorrefractionOS.insert("kCylDiopter", -0.75);
        request.autorrefractionOS.insert("kCylAxis", 5);
        ReportDocument document;
        QVERIFY(make(document, request));
        const QString text = ReportTest::pdfText(request.pdfPath);
        // Compared without blanks: pdftotext joins "- D" into one word.
        const auto line = [&text](const QString& label, int nth = 0) {
            return lineWith(text, label, nth).remove(' ');
        };
        const auto expected = [](const QString& cells) {
            return QString(cells).remove(' ');
        };
        // The cell after cylinderCell belongs to the right eye's current glasses. It keeps its
        // -0.50 D whatever happens to the measured cylinder beside it.
        QCOMPARE(line("Cylinder"),
                 expected("Cylinder -0.75 D -0.50 D Cylinder " + cylinderCell + " -0.50 D"));
        QCOMPARE(line("Axis"), expected("Axis 80º 80º Axis " + axisCell + " 90º"));
        // The second line with "Cylinder" is the one of the corneal table, since the refraction
        // table comes first. Its "Axis cylinder" label is written in lower case and is not
        // counted.
        QCOMPARE(line("Cylinder", 1), expected("Cylinder -0.75 D Cylinder " + cornealCylinderCell));
        QCOMPARE(line("Axis cylinder"), expected("Axis cylinder 5º Axis cylinder " + cornealAxisCell));
    }

    // Each eye's tables print what its result measured and leave the rest out: a
    // keratometry that failed, or was not taken (refraction only), shows dashes for every
    // corneal value; a keratometry-only result shows dashes for the refraction, and an
    // eye without a result shows them for both. The left eye, measured in full with
    // corneal values of its own, keeps all of its values.
    void measurementTablesLeaveOutWhatWasNotMeasured_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<int>("measureMode");
        QTest::addColumn<int>("kErrorType");
        QTest::addColumn<bool>("refraction");
        QTest::addColumn<bool>("keratometry");
        QTest::newRow("both measured") << true << 0 << 0 << true << true;
        QTest::newRow("keratometry with an error") << true << 0 << 3 << true << false;
        QTest::newRow("refraction only") << true << 1 << 0 << true << false;
        QTest::newRow("keratometry only") << true << 2 << 0 << false << true;
        // The two reasons add up: the mode leaves out the refraction and the error leaves out the
        // keratometry, so the eye has a result and still shows nothing but dashes.
        QTest::newRow("keratometry only, with an error") << true << 2 << 3 << false << false;
        QTest::newRow("no result selected") << false << 0 << 0 << false << false;
    }
    void measurementTablesLeaveOutWhatWasNotMeasured()
    {
        QFETCH(bool, selected);
        QFETCH(int, measureMode);
        QFETCH(int, kErrorType);
        QFETCH(bool, refraction);
        QFETCH(bool, keratometry);
        ReportRequest request = ReportTest::request(path("tables.pdf"), components({1, 2}));
        request.autorrefractionOD.insert("measureMode", measureMode);
        request.autorrefractionOD.insert("kErrorType", kErrorType);
        // Clearing has to come after the two inserts above, as they would otherwise put keys back
        // and the eye would count as having a result.
        if (!selected)
            request.autorrefractionOD.clear();
        // Merges these values into the left eye's result and replaces those already there, so its
        // refraction stays and its corneal values differ from the right eye's in every row.
        request.autorrefractionOS.insert({{"k1Diopter", 42.5},
                                          {"k1Mm", 7.94},
                                          {"k1Axis", 5},
                                          {"k2Diopter", 43.75},
                                          {"k2Mm", 7.71},
                                          {"k2Axis", 95},
                                          {"kAvgDiopter", 43.12},
                                          {"kAvgMm", 7.83},
                                          {"kCylDiopter", -0.75},
                                          {"kCylAxis", 5},
                                          {"kPupilSize", 5.25}});
        ReportDocument document;
        QVERIFY(make(document, request));
        const QString text = ReportTest::pdfText(request.pdfPath);
        // Compared without blanks: pdftotext joins "- D" into one word.
        const auto line = [&text](const QString& label, int nth = 0) {
            return lineWith(text, label, nth).remove(' ');
        };
        const auto expected = [](const QString& left, const QString& right) {
            return QString(left + right).remove(' ');
        };
        // Left eye first: its exam and current values, then the right eye's.
        const auto r = [refraction](const char* measured, const char* missing) {
            // Chooses the right eye's expected cells from the flag of the data row. The texts hold
            // characters beyond ASCII, such as the degree signs, and are therefore read as UTF-8.
            return QString::fromUtf8(refraction ? measured : missing);
        };
        QCOMPARE(line("Sphere"),
                 expected("Sphere -1.00 D -3.00 D", r(" Sphere -1.25 D", " Sphere - D") + " -1.25 D"));
        QCOMPARE(line("Cylinder"),
                 expected("Cylinder -0.75 D -0.50 D", r(" Cylinder -0.50 D", " Cylinder - D") + " -0.50 D"));
        QCOMPARE(line("Axis"), expected("Axis 80º 80º", r(" Axis 90º", " Axis -") + " 90º"));
        QCOMPARE(line("Spherical equivalent"),
                 expected("Spherical equivalent -1.38 D -3.25 D",
                          r(" Spherical equivalent -1.50 D", " Spherical equivalent - D") + " -1.50 D"));
        const auto k = [keratometry](const char* measured, const char* missing) {
            return QString::fromUtf8(keratometry ? measured : missing);
        };
        QCOMPARE(line("K1"), expected("K1 +42.50 D +7.94 mm", k(" K1 +43.25 D +7.80 mm", " K1 - D - mm")));
        // Looked up by "(K1)" because "K1" would return the line with the power and radius above
        // it. The degree sign here is another character than the ordinal sign º in the refraction
        // axis and corneal cylinder axis lines; the comparison is exact, so the two must not be
        // exchanged.
        QCOMPARE(line("(K1)"), expected("Axis (K1) 5°", k(" Axis (K1) 10°", " Axis (K1) -")));
        QCOMPARE(line("K2"), expected("K2 +43.75 D +7.71 mm", k(" K2 +44.50 D +7.60 mm", " K2 - D - mm")));
        QCOMPARE(line("(K2)"), expected("Axis (K2) 95°", k(" Axis (K2) 100°", " Axis (K2) -")));
        QCOMPARE(line("K mean"),
                 expected("K mean +43.12 D +7.83 mm", k(" K mean +43.90 D +7.70 mm", " K mean - D - mm")));
        QCOMPARE(line("Cylinder", 1), expected("Cylinder -0.75 D", k(" Cylinder -1.25 D", " Cylinder - D")));
        QCOMPARE(line("Axis cylinder"),
                 expected("Axis cylinder 5º", k(" Axis cylinder 10º", " Axis cylinder -")));
    }

    // --- Helpers ---

    void ages_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("birthday");
        QTest::addColumn<QString>("age");
        QTest::newRow("first birthday") << QDate(2011, 3, 5) << "05/03/2010"
                                        << "1";
        // Also settles the order of the date: read as 5 March the patient turns 15 on this day,
        // read as 3 May he would still be 14. The next row, one day earlier, shows that the
        // birthday itself is counted.
        QTest::newRow("fifteenth") << QDate(2025, 3, 5) << "05/03/2010"
                                   << "15";
        QTest::newRow("the day before") << QDate(2025, 3, 4) << "05/03/2010"
                                        << "14";
        QTest::newRow("born today") << QDate(2025, 3, 5) << "05/03/2025"
                                    << "0";
        // A birthday one day ahead gives a dash and not 0 or a negative age. A date that does not
        // exist, another date format and an empty text end the same way.
        QTest::newRow("future") << QDate(2025, 3, 5) << "06/03/2025"
                                << "-";
        QTest::newRow("no such date") << QDate(2025, 3, 5) << "31/02/2010"
                                      << "-";
        QTest::newRow("other form") << QDate(2025, 3, 5) << "2010-02-01"
                                    << "-";
        QTest::newRow("empty") << QDate(2025, 3, 5) << ""
                               << "-";
    }
    void ages()
    {
        QFETCH(QDate, today);
        QFETCH(QString, birthday);
        QFETCH(QString, age);
        // Replaces the date set by init(). The date is captured by value because the source stays
        // installed until cleanup(), after the local variables of this test are gone.
        Clock::setSource([today] { return QDateTime(today, QTime(12, 0)); });
        QCOMPARE(ReportDocument::calculateAge(birthday), age);
    }

    void modelNames()
    {
        QCOMPARE(ReportDocument::modelName("N1234"), "Brenvik Solo");
        QCOMPARE(ReportDocument::modelName("K5678"), "Brenvik Solo Max");
        // The first letter decides, and it must be a capital: lower case, another letter or an
        // empty serial gives an empty name, not a default model.
        for (const char* serial : {"n1234", "k5678", "X1", ""})
            QCOMPARE(ReportDocument::modelName(serial), QString());
    }

    void aPictureKeepsItsAspectRatio()
    {
        QImage page(720, 600, QImage::Format_RGB32);
        page.fill(Qt::white);
        QImage map(760, 656, QImage::Format_RGB32);
        map.fill(Qt::red);
        QPainter painter(&page);
        // The smaller of the two scales applies: 720 / 760 = 0.947 across and 600 / 656 = 0.915
        // down. The picture therefore fills the height of 600 and is about 695 wide, centred with
        // some 12 pixels free on either side.
        ReportDocument::drawFittedImage(&painter, QRectF(0, 0, 720, 600), map);
        painter.end();
        // The limits start inverted, so the first red pixel sets all four. If nothing was drawn
        // the height comes out as -600 and the comparison below fails.
        int left = page.width();
        int right = -1;
        int top = page.height();
        int bottom = -1;
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                // Only pure red counts. Pixels blended with white at the edges are passed over,
                // which is why width and left edge are allowed one pixel of difference.
                if (page.pixelColor(x, y) == QColor(Qt::red)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
            }
        }
        const double width = right - left + 1;
        const double height = bottom - top + 1;
        QCOMPARE(height, 600.0);
        QVERIFY2(std::abs(width - 600.0 * 760 / 656) <= 1, qPrintable(QString::number(width)));
        QVERIFY(std::abs(left - (720 - width) / 2) <= 1);
    }

    // The fogging-lens mark stands in the refraction header of the eye measured with
    // it, just before the first value column, 2.52 x 3.4 mm.
    void aFoggingResultCarriesItsMarkInTheRefractionHeader()
    {
        ReportRequest plain = ReportTest::request(path("plain.pdf"), components({1}));
        ReportRequest fogged = plain;
        fogged.pdfPath = path("fogged.pdf");
        fogged.autorrefractionOD.insert(QStringLiteral("isFoggingResult"), true);
        // Set to false and not left out, so a report that looked for the key and not for its value
        // would mark this eye too.
        fogged.autorrefractionOS.insert(QStringLiteral("isFoggingResult"), false);
        ReportDocument first;
        QVERIFY(make(first, plain));
        ReportDocument second;
        QVERIFY(make(second, fogged));
        const QImage without = ReportTest::pdfPageImage(plain.pdfPath, 0);
        const QImage with = ReportTest::pdfPageImage(fogged.pdfPath, 0);
        QVERIFY(!without.isNull() && with.size() == without.size());
        // Grows to enclose every pixel in which the two reports differ. They come from the same
        // request but for the flag, so the box is the mark itself; a second mark or a shifted text
        // would widen it beyond the expected size.
        QRect changed;
        for (int y = 0; y < with.height(); ++y) {
            for (int x = 0; x < with.width(); ++x) {
                if (with.pixel(x, y) != without.pixel(x, y))
                    changed |= QRect(x, y, 1, 1);
            }
        }
        QVERIFY(!changed.isEmpty());
        const double px = ReportTest::kPagePixelsPerMm;
        const QRectF mark(changed.x() / px, changed.y() / px, changed.width() / px, changed.height() / px);
        QVERIFY2(std::abs(mark.width() - 2.52) < 0.5 && std::abs(mark.height() - 3.4) < 0.5,
                 qPrintable(QStringLiteral("%1 x %2 mm").arg(mark.width()).arg(mark.height())));
        // Beside the right eye's "Refraction" label, on its line.
        ReportTest::Word label;
        // Keeps the "Refraction" word that lies furthest right. The label stands in both eyes'
        // tables, and the check against 105 mm, half the page width, confirms that this is the
        // right-hand one.
        for (const ReportTest::Word& word : ReportTest::pdfWords(fogged.pdfPath)) {
            if (word.page == 1 && word.text == QStringLiteral("Refraction") && word.xMin > label.xMin)
                label = word;
        }
        QVERIFY(label.xMin > 105);
        QVERIFY2(mark.left() > label.xMax && mark.left() < label.xMin + 40,
                 qPrintable(QString::number(mark.left())));
        QVERIFY(mark.top() < label.yMax && mark.bottom() > label.yMin);
    }

    // --- Wavefront and Zernike pages ---

    void wavefrontPagesShowThePicturesOfThisRequestOnly_data()
    {
        QTest::addColumn<bool>("written");
        QTest::newRow("written for this request") << true;
        QTest::newRow("left by another") << false;
    }
    void wavefrontPagesShowThePicturesOfThisRequestOnly()
    {
        QFETCH(bool, written);
        writePictures(Qt::white, Qt::red);
        ReportRequest request = ReportTest::request(path("maps.pdf"), components({4}));
        request.autorrefractionOD = ReportTest::result("K5678", -1.25, -0.5, 90);
        request.autorrefractionOS = ReportTest::result("N1234", -1.0, -0.75, 80);
        request.imagesFolder = pictures;
        request.imagesWritten = written;
        ReportDocument document;
        QVERIFY(make(document, request));
        QCOMPARE(ReportTest::pdfPageCount(request.pdfPath), 1);
        QVERIFY(ReportTest::wordsIn(request.pdfPath, 1, QRectF(0, 73, 210, 7)).contains("Right eye"));
        // The first map box is (79, 80, 72 x 60 mm); the picture, 69.5 mm wide, leaves its edges white.
        const QColor centre = ReportTest::pdfColour(request.pdfPath, 0, QPointF(79 + 36, 110));
        QVERIFY2(nearly(centre, written ? Qt::red : Qt::white), qPrintable(centre.name()));
        // The map box is 72 mm wide, but at 60 mm height the picture is 60 * 760 / 656 = 69.5 mm
        // wide. That leaves about 1.2 mm on each side, so the point 0.4 mm inside the box must be
        // white; a stretched picture would make it red.
        QVERIFY(nearly(ReportTest::pdfColour(request.pdfPath, 0, QPointF(79.4, 110)), Qt::white));
    }

    void anAllZeroZernikeChartHasASymmetricScale()
    {
        ReportRequest request = ReportTest::request(path("zernike.pdf"), components({5}));
        request.autorrefractionOD = ReportTest::result("K5678", -1.25, -0.5, 90);
        for (int j = 0; j < 21; ++j)
            request.autorrefractionOD.insert(QStringLiteral("zk%1").arg(j), 0.0);
        request.autorrefractionOS = ReportTest::result("N1234", -1.0, -0.75, 80);
        request.autorrefractionOS.remove("spotSize");
        ReportDocument document;
        QVERIFY(make(document, request));
        const QString text = ReportTest::pdfText(request.pdfPath).simplified();
        QVERIFY(text.contains("(left eye = - mm, right eye = 4.50 mm)."));
        QVERIFY(text.contains(QStringLiteral("RMS: 0.00 \u03bcm")));
        // With nothing but zeros there is no largest value to scale by, so the axis falls back to
        // -0.10 to 0.10, divided into five steps of 0.04. A range of zero would mean dividing by
        // zero, which the check for "nan" below guards against.
        for (const char* tick : {"-0.10", "-0.06", "-0.02", "0.02", "0.06", "0.10"})
            QVERIFY2(text.contains(QLatin1String(tick)), tick);
        QVERIFY(!text.contains("nan", Qt::CaseInsensitive));
        QVERIFY(ReportTest::wordsIn(request.pdfPath, 1, QRectF(0, 76, 210, 8)).contains("Right eye"));
    }

    void chartScale()
    {
        ReportRequest request = ReportTest::request(path("chart.pdf"), components({4, 5}));
        request.autorrefractionOS = ReportTest::result("K5678", -1.0, -0.75, 80);
        request.autorrefractionOS.insert("zk3", -0.5);
        request.autorrefractionOS.insert("zk4", 1.0);
        request.autorrefractionOS.insert("zk5", 0.25);
        ReportDocument document;
        QVERIFY(make(document, request));
        // Only the left eye has maps here, and they fill page 1, so the Zernike chart is on page
        // 2.
        const int zernikePage = 2;
        const QString low = ReportTest::wordsIn(request.pdfPath, zernikePage, QRectF(0, 66, 210, 50));
        // The axis runs from the smallest to the largest coefficient, -0.50 to 1.00, in five steps
        // of 0.30. The RMS below is the root of 0.25 + 1 + 0.0625 = 1.3125, which is 1.1456 and
        // prints as 1.15.
        for (const char* tick : {"-0.50", "-0.20", "0.10", "0.40", "0.70", "1.00", "z3", "z4", "z5"})
            QVERIFY2(low.contains(QLatin1String(tick)), qPrintable(low));
        QVERIFY(low.contains(QStringLiteral("RMS: 1.15")));
    }

    // --- Screening annex ---

    void theAnnexListsEachEyesValues()
    {
        ReportRequest request = ReportTest::request(path("annex.pdf"), components({6}));
        request.autorrefractionOD.insert("s", 4.0); // hyperopia beyond every built-in cut-off
        request.autorrefractionOS.clear();
        request.patientBirthday = "05/03/2015";
        ReportDocument document;
        QVERIFY(make(document, request));
        QCOMPARE(ReportTest::pdfPageCount(request.pdfPath), 2);
        // pdftotext puts a form feed between pages, so index 1 is the second page. Should it be
        // missing, value() gives an empty text and the checks fail without an access out of range.
        const QString annex = ReportTest::pdfText(request.pdfPath).split('\f').value(1);
        QVERIFY(annex.contains("Screening details"));
        QVERIFY(annex.contains("Guideline:"));
        QString hyperopia;
        for (const QString& line : annex.split('\n')) {
            if (line.contains("Hyperopia"))
                hyperopia = line.simplified();
        }
        // The left eye has no result: N/A; the right eye's value is triggered.
        QVERIFY2(hyperopia.contains("N/A 4.00 D"), qPrintable(hyperopia));
        QVERIFY(hyperopia.contains(QStringLiteral("> ")) || hyperopia.contains(QStringLiteral("\u2265 ")));
    }

    // --- Derived screening values, through the engine ---

    void derivedValuesThroughTheEngine_data()
    {
        QTest::addColumn<int>("cylinderNotation");
        QTest::newRow("minus cylinder shown") << 0;
        QTest::newRow("plus cylinder shown") << 1;
    }
    void derivedValuesThroughTheEngine()
    {
        QFETCH(int, cylinderNotation);
        ReportRequest request = ReportTest::request(path("derived.pdf"), components({6}));
        request.cylinderNotation = cylinderNotation;
        request.autorrefractionOD.insert("s", 1.0);
        // Sphere 1.00 and cylinder -2.00 give meridians of 1.00 and -1.00. The higher is the
        // hyperopia, the lower the myopia, and their distance of 2.00 the astigmatism. The
        // expected values are the same for both data rows, because the notation chosen for display
        // must not reach the screening.
        request.autorrefractionOD.insert("c", -2.0);
        for (int j = 0; j < 21; ++j)
            request.autorrefractionOD.insert(QStringLiteral("zk%1").arg(j), j == 12 ? 0.1 : 0.0);
        request.autorrefractionOD.insert("spotSize", 6.0);
        // Just below the 3 mm pupil to which the coefficients are rescaled, so the left eye's
        // higher-order RMS is marked as not available.
        request.autorrefractionOS.insert("spotSize", 2.99);
        ReportDocument document;
        // The derived values are added while the data is set, so no PDF has to be made to read
        // them.
        document.setReportData(request);
        const QVariantMap& od = document.request.autorrefractionOD;
        QCOMPARE(od.value("hyperopia").toDouble(), 1.0);
        QCOMPARE(od.value("myopia").toDouble(), -1.0);
        QCOMPARE(od.value("astigmatism").toDouble(), 2.0);
        QVERIFY(od.value("rmshoaAvailable").toBool());
        // The single coefficient, 0.1 at index 12, is of fourth order and shrinks with the fourth
        // power of the pupil ratio: 0.1 * (3 / 6)^4 = 0.00625.
        QVERIFY(std::abs(od.value("rmshoa").toDouble() - 0.00625) < 1e-9);
        QVERIFY(!document.request.autorrefractionOS.value("rmshoaAvailable").toBool());

        // The values of both eyes, and each eye's own from its own inputs.
        request.subjectiveRefractionOD[5] = "1.5"; // prism
        request.subjectiveRefractionOS[5] = "3";
        // Against the right eye's mean of 43.90 this gives the corneal difference of 0.75. Each
        // eye's corneal astigmatism is the size of its own cylinder, 1.25 and 0.5, without the
        // sign.
        request.autorrefractionOS.insert("kAvgDiopter", 43.15);
        request.autorrefractionOS.insert("kCylDiopter", -0.5);
        ReportDocument both;
        both.setReportData(request);
        for (const auto& [eye, strabismus, kAstigmatism] :
             {std::tuple{both.request.autorrefractionOD, 1.5, 1.25},
              std::tuple{both.request.autorrefractionOS, 3.0, 0.5}}) {
            QCOMPARE(eye.value("strabismus").toDouble(), strabismus);
            QCOMPARE(eye.value("kAstigmatism").toDouble(), kAstigmatism);
            // Spheres 1.00 and -1.00 apart by 2.00, second meridians -1.00 and -1.75 by 0.75.
            QCOMPARE(eye.value("anisometropia").toDouble(), 2.0);
            QVERIFY(eye.value("anisometropiaAvailable").toBool());
            QCOMPARE(eye.value("kAnisometropia").toDouble(), 0.75);
            QVERIFY(eye.value("kAnisometropiaAvailable").toBool());
        }

        // The rescaled coefficients behind it.
        const auto rescaled = ScreeningDerivedValues::rescaleTo3mm(
            ScreeningDerivedValues::zernikeCoefficients(request.autorrefractionOD), 6.0);
        // Rescaling moves part of the fourth-order term into defocus: sqrt(15) * 0.1 * 0.25 *
        // (0.25 - 1) = -0.0726, with 0.25 as the squared pupil ratio. This is a low-order term, so
        // it does not appear in the RMS of 0.00625 above.
        QVERIFY(std::abs(rescaled[4] - -0.0726) < 5e-5);
    }

    // --- JPG pages ---

    void jpgPagesFollowTheirPattern_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("ok");
        // The document has five pages. Names that count up from 1 let the fifth be worked out as
        // r_page_5.jpg; the names in the next row give no such pattern, and in the one after it
        // the numbers do not match their positions. Spare names do no harm and stay unused.
        QTest::newRow("four of five, by pattern")
            << QStringList{"r_page_1.jpg", "r_page_2.jpg", "r_page_3.jpg", "r_page_4.jpg"} << true;
        QTest::newRow("four of five, other names")
            << QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg"} << false;
        QTest::newRow("numbers out of place")
            << QStringList{"r_page_1.jpg", "r_page_3.jpg", "r_page_4.jpg", "r_page_5.jpg"} << false;
        QTest::newRow("six for five") << QStringList{"r_page_1.jpg", "r_page_2.jpg", "r_page_3.jpg",
                                                     "r_page_4.jpg", "r_page_5.jpg", "r_page_6.jpg"}
                                      << true;
    }
    void jpgPagesFollowTheirPattern()
    {
        QFETCH(QStringList, names);
        QFETCH(bool, ok);
        const QString pdf = path("five.pdf");
        QVERIFY(writeBlankPdf(pdf, 5));
        QStringList paths;
        for (const QString& name : names)
            paths << path(name);
        const ReportDocument::JpgPages pages = ReportDocument::convertPdfToJpgPages(pdf, paths, 300);
        QCOMPARE(pages.ok, ok);
        if (!ok) {
            QVERIFY(pages.written.isEmpty());
            // Both failing rows give four names for five pages, and the message must contain both
            // numbers.
            QVERIFY2(pages.error.contains("4") && pages.error.contains("5"), qPrintable(pages.error));
            // A refused conversion leaves no picture behind, not even for the pages that had a
            // name.
            QCOMPARE(QDir(out->path()).entryList({"*.jpg"}), QStringList());
            return;
        }
        QCOMPARE(pages.written.size(), 5);
        for (int n = 1; n <= 5; ++n) {
            const QString file = path(QStringLiteral("r_page_%1.jpg").arg(n));
            QCOMPARE(pages.written.at(n - 1), file);
            QImageReader reader(file);
            const QImage picture = reader.read();
            // A4 in whole points is 595 x 842, and at 300 dpi that gives 595 / 72 * 300 = 2479 by
            // 3508 pixels. Calculated from 210 mm the width would be 2480. The density below is
            // 300 / 0.0254 = 11811 dots per metre.
            QCOMPARE(picture.size(), QSize(2479, 3508));
            QCOMPARE(picture.dotsPerMeterX(), 11811);
            QCOMPARE(picture.dotsPerMeterY(), 11811);
            QCOMPARE(picture.pixelColor(5, 5), QColor(Qt::white));
            // Baseline: a start-of-frame 0 marker, no progressive one.
            QFile jpg(file);
            QVERIFY(jpg.open(QIODevice::ReadOnly));
            const QByteArray bytes = jpg.readAll();
            // The length is given so that exactly the two marker bytes are searched for. Within
            // the compressed picture data a byte FF is followed by 00 or a restart marker, so a
            // match cannot come from there.
            QVERIFY(bytes.contains(QByteArray("\xFF\xC0", 2)));
            QVERIFY(!bytes.contains(QByteArray("\xFF\xC2", 2)));
        }
        QVERIFY(!QFile::exists(path("r_page_6.jpg")));
    }

    void oneFailedPageFailsTheStep()
    {
        const QString pdf = path("three.pdf");
        QVERIFY(writeBlankPdf(pdf, 3));
        // The folder "missing" is never created, so the second page cannot be saved. There is a
        // name for every page, which keeps the naming pattern out of this test.
        const QStringList paths{path("x_page_1.jpg"), path("missing/x_page_2.jpg"), path("x_page_3.jpg")};
        const ReportDocument::JpgPages pages = ReportDocument::convertPdfToJpgPages(pdf, paths, 300);
        QVERIFY(!pages.ok);
        QVERIFY(pages.written.isEmpty());
        // Pages are kept all or none: the first page, which could be written, must be gone as well
        // after the second one fails.
        QVERIFY(!QFile::exists(paths[0]) && !QFile::exists(paths[2]));

        QVERIFY(!ReportDocument::convertPdfToJpgPages(path("none.pdf"), {path("n_page_1.jpg")}, 300).ok);
    }

    void aReportWithJpgPagesTellsTheFilesItWrote()
    {
        // Screening only: the exam page and the annex, two pages for one path.
        ReportRequest request = ReportTest::request(path("jpg.pdf"), components({6}));
        request.needJPG = true;
        request.needPDF = false;
        // One name for two pages, so the second is continued from the pattern. The signal must
        // report the files really written, two of them, and not the paths that were asked for.
        request.jpgPaths = {path("jpg_page_1.jpg")};
        ReportDocument document;
        QSignalSpy told(&document, &ReportDocument::jpgPagesWritten);
        QVERIFY(make(document, request));
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0][0].toStringList(), (QStringList{path("jpg_page_1.jpg"), path("jpg_page_2.jpg")}));
        // With needPDF off, the PDF from which the pictures are made must not remain at the path
        // of the request.
        QVERIFY(!QFile::exists(request.pdfPath));
    }

    // --- Numbers as every screen shows them ---

    // The report rounds as the screens do, halves away from zero on the decimal value:
    // a Km given as 42.275 D (held as 42.27499999...) prints 42.28, as the detailed
    // results pane shows it.
    void numbersReadAsOnTheScreens()
    {
        ReportRequest request = ReportTest::request(path("numbers.pdf"), components({2}));
        request.autorrefractionOD.insert("kAvgDiopter", 42.275);
        // Values that end in a 5 at the third decimal, where rounding the binary number would go
        // wrong: 2.675 is held as 2.67499999... and 1.005 as 1.00499999..., yet they must print as
        // 2.68 and 1.01.
        request.autorrefractionOD.insert("k2Mm", 7.005);
        request.autorrefractionOD.insert("kCylDiopter", -1.005);
        request.autorrefractionOD.insert("kPupilSize", 2.675);
        ReportDocument document;
        QVERIFY(make(document, request));
        const QString text = ReportTest::pdfText(request.pdfPath);
        const auto line = [&](const QString& label) {
            return lineWith(text, label).simplified();
        };
        // Left eye first: the right eye's cells close each line.
        QVERIFY2(line("K mean").endsWith("+42.28 D +7.70 mm"), qPrintable(line("K mean")));
        QVERIFY2(line("K2").endsWith("+44.50 D +7.01 mm"), qPrintable(line("K2")));
        // With component 2 alone there is no refraction table, so the first "Cylinder" line is
        // already the corneal one.
        QVERIFY2(line("Cylinder").endsWith("-1.01 D"), qPrintable(line("Cylinder")));
        QVERIFY2(text.contains("2.68 mm"), qPrintable(text));
    }

    // The keratometry block of the annex: each factor with its own cut-off and unit, the
    // oblique axis as both of its ranges, and each eye's value in its own column (the
    // left eye first) at the pane's decimals.
    void theAnnexListsTheKeratometryOfEachEye()
    {
        const auto factor = [](const char* id, const char* key, const char* comparison, double cutoff,
                               const QString& unit) {
            return QVariantMap{{"id", id},
                               {"variableKey", key},
                               {"comparison", comparison},
                               {"cutoffLower", cutoff},
                               {"cutoffUpper", cutoff},
                               {"ageCutoffMonths", 60},
                               {"active", true},
                               {"unit", unit}};
        };
        // The first and the last factor read the same variable, but the id tells them apart: one
        // judges the mean itself, the other the difference between the eyes. The two oblique
        // factors, from 30 and up to 60, are printed together as one row.
        const QVariantList factors{factor("flat_cornea", "finalKavg_D", "<", 42.0, "D"),
                                   factor("oblique_astigmatism_1", "finalK2axis", ">=", 30, "\u00ba"),
                                   factor("oblique_astigmatism_2", "finalK2axis", "<=", 60, "\u00ba"),
                                   factor("anisometropia", "finalKavg_D", ">", 1.0, "D")};
        writeScreeningConfig(
            "keratometry", {{"id", "g"}, {"name", "Corneas"}, {"selected", true}, {"riskFactors", factors}});
        ReportRequest request = ReportTest::request(path("corneas.pdf"), components({6}));
        request.autorrefractionOD = ReportTest::result("K5678", -1.25, -0.5, 90);
        request.autorrefractionOD.insert({{"kAvgDiopter", 41.5}, {"k2Axis", 45}});
        request.autorrefractionOS = ReportTest::result("K5678", -1.0, -0.75, 80);
        request.autorrefractionOS.insert({{"kAvgDiopter", 43.0}, {"k2Axis", 100}});
        ReportDocument document;
        QVERIFY(make(document, request));
        const QString annex = ReportTest::pdfText(request.pdfPath).split('\f').value(1);
        const auto row = [&annex](const QString& label) {
            for (const QString& line : annex.split('\n')) {
                if (line.contains(label))
                    return line.simplified();
            }
            return QString();
        };
        // Cut-offs are printed with two decimals and the values of the eyes with three. The left
        // eye's 43.000 comes before the right eye's 41.500.
        QCOMPARE(row("Flat Cornea"), QString("Flat Cornea < 42.00 D 43.000 D 41.500 D"));
        // The second range mirrors the first: 180 - 60 = 120 and 180 - 30 = 150. The axes
        // themselves are printed without decimals.
        QCOMPARE(row("Oblique Astigmatism"),
                 QString("Oblique Astigmatism 30\u00ba-60\u00ba / 120\u00ba-150\u00ba 100 \u00ba 45 \u00ba"));
        // 43.0 - 41.5 = 1.5 concerns both eyes, so it stands in both columns.
        QCOMPARE(row("Anisometropia"), QString("Anisometropia > 1.00 D 1.500 D 1.500 D"));
    }

    // The annex prints each eye's value with the decimals the screening result pane
    // shows it with, the precision the verdict is judged at: an HOA RMS of 0.054 um is
    // 0.054, above its cut-off of 0.05, and not the 0.05 that would read as equal.
    void annexValuesReadAsTheResultPane()
    {
        const QVariantMap factor{{"id", "rms_hoa"},     {"variableKey", "rms_hoa"}, {"comparison", ">"},
                                 {"cutoffLower", 0.05}, {"cutoffUpper", 0.05},      {"ageCutoffMonths", 60},
                                 {"active", true},      {"unit", "\u00b5m"}};
        const QVariantMap guideline{
            {"id", "g"}, {"name", "HOA"}, {"selected", true}, {"riskFactors", QVariantList{factor}}};
        writeScreeningConfig("aberrometry", guideline);

        ReportRequest request = ReportTest::request(path("hoa.pdf"), components({6}));
        request.autorrefractionOD = ReportTest::result("K5678", -1.25, -0.5, 90);
        for (int j = 0; j < 21; ++j)
            request.autorrefractionOD.insert(QStringLiteral("zk%1").arg(j), j == 6 ? 0.054 : 0.0);
        // At a pupil of exactly 3 mm the rescaling factor is 1, so the only coefficient, 0.054,
        // reaches the annex unchanged as the RMS.
        request.autorrefractionOD.insert("spotSize", 3.0);
        request.autorrefractionOS.clear();
        ReportDocument document;
        QVERIFY(make(document, request));
        // The verdict comes from 0.054 > 0.05. Had the value been rounded to two decimals first,
        // 0.05 would not exceed the cut-off and the eye would pass.
        QVERIFY(!document.screeningResultOD.value("passed").toBool());
        const QString annex = ReportTest::pdfText(request.pdfPath).split('\f').value(1);
        QString row;
        for (const QString& line : annex.split('\n')) {
            // The name of the guideline contains "HOA" as well; asking for the cut-off on the same
            // line picks the row of the factor.
            if (line.contains("HOA") && line.contains("0.05"))
                row = line.simplified();
        }
        QVERIFY2(row.contains(QStringLiteral("> 0.05 \u00b5m")) &&
                     row.endsWith(QStringLiteral("0.054 \u00b5m")),
                 qPrintable(annex));
    }
};

// The class is declared in a source file and not in a header, so its generated meta-object code is
// included below. QtTest finds the test slots and their _data partners through it.
QTEST_MAIN(TestReportMeasurements)
#include "tst_reportmeasurements.moc"
