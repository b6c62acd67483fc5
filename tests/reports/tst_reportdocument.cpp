/*
 * Runs ReportDocument against prepared requests and reads the results back: the PDF's text, word
 * positions, colours and fonts, or the document's own fields after setReportData. The tests that
 * write a PDF go through make, which sets the request, runs the job and turns the pdfFinished
 * signal into an Outcome. A slot ending in _data fills the table from which the slot of the same
 * name fetches one row per run. Before a row, init builds a new environment with translations and
 * a fixed clock; cleanup takes them down. The output folder and the pictures made by fullReport
 * outlive single rows and are shared by the tests that use them.
 */
#include "bvscreening.h"
#include "clock.h"
#include "detailedresults.h"
#include "filesizelimit.h"
#include "fullfolder.h"
#include "patientage.h"
#include "reportdocument.h"
#include "reportpages.h"
#include "reporttestsupport.h"
#include "screeningderivedvalues.h"
#include "testenvironment.h"
#include "unwritablefolder.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <optional>

using ReportTest::components;

namespace {
// What pdfFinished reported: its first argument as ok, its second as message. ok starts as false,
// so an Outcome that was never filled in reads as a failure.
struct Outcome
{
    bool ok = false;
    QString message;
};

// A file that cannot be opened gives the same empty array as an empty file. Callers compare the
// result with non-empty bytes, or look for a stream in it, so a lost file fails their check
// instead of slipping through.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // QFile does not create missing folders, and a new environment need not have the
    // configuration's folder yet, so the parent path is made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // Opening with WriteOnly cuts an existing file to nothing before writing. The file is closed
    // when it goes out of scope, so the bytes are flushed by the time a caller reads the path
    // again.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// One active refraction guideline: hyperopia above 1.0 D under 60 months, above 3.0 D from then on.
QByteArray ageDependentConfig()
{
    // A refraction between the two cut-offs shows which one was applied: 2.0 D is above 1.0 and so
    // fails under 60 months, but is not above 3.0 and so passes from 60 months on.
    const QVariantMap factor{
        {"id", "hyperopia"},  {"variableKey", "finalS"}, {"comparison", ">"}, {"cutoffLower", 1.0},
        {"cutoffUpper", 3.0}, {"ageCutoffMonths", 60},   {"active", true},    {"unit", "D"}};
    const QVariantMap guideline{
        {"id", "g"}, {"name", "Hyperopia only"}, {"selected", true}, {"riskFactors", QVariantList{factor}}};
    // The other two categories are present but switched off, so the verdict rests on refraction
    // alone. Switching refraction off as well leaves no active category, which the banner test
    // makes use of.
    const QVariantMap config{
        {"refraction", QVariantMap{{"active", true}, {"guidelines", QVariantList{guideline}}}},
        {"keratometry", QVariantMap{{"active", false}, {"guidelines", QVariantList{}}}},
        {"aberrometry", QVariantMap{{"active", false}, {"guidelines", QVariantList{}}}}};
    return QJsonDocument(QJsonObject::fromVariantMap(config)).toJson();
}

// Text with its white space (no-break spaces included) folded, for comparisons with pdftotext.
QString folded(QString text)
{
    // Line breaks count as white space too, so a phrase that the page wraps over two lines still
    // matches when it is searched for as one string.
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    // The KC form also replaces compatibility characters, such as a ligature for "fi", by their
    // plain letters. Text taken from a PDF can hold such characters where the expected string has
    // plain ones.
    return text.normalized(QString::NormalizationForm_KC).simplified();
}

// Colours read back from a rendered page: images may be stored with lossy compression.
bool nearly(const QColor& a, const QColor& b)
{
    // The limit is on the sum over the three channels, not on each of them: (3, 3, 250) against
    // (0, 0, 255) gives 3 + 3 + 5 = 11 and matches, while one channel that is off by 12 does not.
    // Alpha is ignored.
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 12;
}

QStringList pagesOf(const QString& text)
{
    // pdftotext ends a page with a form feed, so splitting leaves an empty piece after the last
    // page.
    QStringList pages = text.split(QLatin1Char('\f'));
    // Just one trailing piece is dropped, so a blank last page still counts: "a", feed, feed
    // splits into three pieces and gives two pages. An empty text gives an empty list.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// A result whose wavefront maps have something to show.
QVariantMap aberratedResult(double sphere, double coma)
{
    // The K serial matters: in the page sequence table it is the eyes with K5678 that get a
    // wavefront page, while N1234 gets none.
    QVariantMap row = ReportTest::result("K5678", sphere, -0.5, 90);
    // The three coefficients follow from one number, so that one argument changes the maps: a coma
    // of 0.3 gives 0.15, 0.3 and -0.15.
    row.insert("zk3", coma / 2);
    row.insert("zk7", coma);
    row.insert("zk8", -coma / 2);
    return row;
}

// The middle of a PDF's largest stream (a picture's or a font's data, which the writer
// hands over in one write); -1 when it has none.
qint64 middleOfLargestStream(const QByteArray& pdf)
{
    // Tracks the longest stretch between a "stream" line and the next "endstream". With a stretch
    // from byte 1000 to byte 101000, largest becomes 100000 and middle 51000, an offset from the
    // start of the file.
    qint64 middle = -1;
    qint64 largest = 0;
    for (qsizetype at = pdf.indexOf("stream\n"); at >= 0; at = pdf.indexOf("stream\n", at + 1)) {
        // The search text also matches the tail of the closing keyword, where the letter before it
        // is the "d" of "end". Without this test the bytes between two streams would be measured
        // as a stream.
        if (at > 0 && pdf.at(at - 1) == 'd')
            continue; // "endstream"
        // Seven is the length of the search text, line feed included, so begin is the first byte
        // of the data.
        const qsizetype begin = at + 7;
        const qsizetype end = pdf.indexOf("endstream", begin);
        if (end > begin && end - begin > largest) {
            largest = end - begin;
            middle = begin + largest / 2;
        }
    }
    // A largest stream under 32 KB counts as none. Something that small could be gathered in the
    // file's buffer before it reaches the disk, and a cut there would not show what happens to one
    // large write taken in part.
    return largest >= 32 * 1024 ? middle : -1;
}
} // namespace

// QtTest runs the private slots of one object in the order of their declaration, so the members
// keep their values from test to test unless init or cleanup changes them.
class TestReportDocument : public QObject
{
    Q_OBJECT

    // Why a report is not written, in aFailureIsToldInTheReportLanguage.
    enum Failure {
        // The test's starting target already points into a folder that does not exist, so this
        // kind needs no set-up of its own.
        NoFolder,
        // The folder exists but takes no new file.
        LockedFolder,
        // No component is chosen, so there is no page to write.
        NoSection,
        // The PDF itself goes to the small disk and runs out of room there.
        FullDisk,
        // The PDF goes to a folder with room and the JPG page to a disk with none, so the PDF
        // succeeds and the page is what fails.
        PagesOnAFullDisk,
        // As with the full disk, but with room for part of the JPG page, so that the failure comes
        // during the write and not at its start.
        PagesOnAFillingDisk,
        // The limit is set below the size of the PDF, which is therefore the file that fails.
        FileSizeLimited,
        // The limit lies above the size of the PDF and below that of the JPG page, so the PDF gets
        // through and the page does not.
        PagesFileSizeLimited
    };

    // Held by pointer so that it can be destroyed and built anew around each row.
    std::unique_ptr<TestEnvironment> env;
    // Lives as long as the test object, so files from earlier tests are still there. A test that
    // checks for a missing file needs a name that no other test writes.
    QTemporaryDir out;
    std::unique_ptr<QTemporaryDir> pictures; // made once, by fullReport

    // Runs one report from request to result. Nothing here waits on an event loop, so the signal
    // must be emitted before doReportPdf returns; one that came later would count as missing.
    Outcome make(ReportDocument& document, const ReportRequest& request)
    {
        document.setReportData(request);
        // The spy is attached before the run, since it records just the signals that are emitted
        // after its construction.
        QSignalSpy finished(&document, &ReportDocument::pdfFinished);
        document.doReportPdf();
        // No signal and a repeated signal are both failures, with the count in the message. This
        // keeps the rule that a run reports its end exactly once, and it guards the indexing below
        // against an empty spy.
        if (finished.size() != 1)
            return {false, QStringLiteral("pdfFinished came %1 times").arg(finished.size())};
        return {finished[0][0].toBool(), finished[0][1].toString()};
    }

    // Only builds a path in the shared output folder; it creates nothing and does not look whether
    // the name is taken.
    QString pdf(const QString& name) const { return out.path() + QLatin1Char('/') + name; }

private slots:
    // Called by QtTest before each data row, not once per test function, so a row may damage its
    // environment without harm to the next.
    void init()
    {
        env = std::make_unique<TestEnvironment>();
        // Installed anew for each row, because one test deletes the folder that the translations
        // are read from.
        QVERIFY(ReportTest::installTranslations());
        // Ages depend on today's date, so the clock stands at 5 March 2025. A patient born on
        // 05/03/2010 turns 15 on that very day, which puts the tests right on the birthday
        // boundary.
        Clock::setSource([] { return QDateTime(QDate(2025, 3, 5), QTime(12, 0)); });
    }
    void cleanup()
    {
        Clock::reset();
        // Destroyed here and not left to the assignment in init: that would build the new
        // environment while the old one still existed, and only then tear down the old one.
        env.reset();
    }

    // --- Page sequence ---

    void pageSequence_data()
    {
        // The numbers given to components are positions in the list: 0 patient, 1 refraction, 2
        // keratometry, 3 simulation, 4 maps, 5 Zernike, 6 screening. The expected pages are
        // written as names joined by blanks, and an empty string means no page.
        QTest::addColumn<QVariantList>("componentList");
        QTest::addColumn<QVariantMap>("od");
        QTest::addColumn<QVariantMap>("os");
        QTest::addColumn<QString>("pages");
        // k and n differ in nothing but the serial, so where their rows expect different pages,
        // the serial is the cause.
        const QVariantMap k = ReportTest::result("K5678", -1, -0.5, 90);
        const QVariantMap n = ReportTest::result("N1234", -1, -0.5, 90);
        // Has the K serial too, yet its row expects no map page: the serial alone does not qualify
        // an eye.
        const QVariantMap kOnly = ReportTest::result("K5678", -1, -0.5, 90, "05/03/2025 10:15:00", 2);
        QTest::newRow("patient only") << components({0}) << n << n << "patient";
        QTest::newRow("patient and Zernike") << components({0, 5}) << n << n << "patient zernike";
        // Screening brings two pages, as its banner sits on the exam page and its details go into
        // the annex.
        QTest::newRow("screening only") << components({6}) << n << n << "exam annex";
        // Four exam sections do not fit on one page, so the simulation gets its own. The left
        // eye's map comes before the right eye's.
        QTest::newRow("all, both eyes qualify") << components({0, 1, 2, 3, 4, 5, 6}) << k << k
                                                << "patient exam simulation wave1L wave2R zernike annex";
        QTest::newRow("refraction, keratometry, simulation fit") << components({1, 2, 3}) << n << n << "exam";
        QTest::newRow("banner, refraction, simulation fit")
            << components({1, 3, 6}) << n << n << "exam annex";
        // The number counts the wavefront pages that are made, not the eyes: with the left eye
        // left out, the right eye's page is number 1 and not 2.
        QTest::newRow("maps, right eye qualifies") << components({4}) << k << n << "wave1R";
        QTest::newRow("maps, N serials") << components({4}) << n << n << "";
        QTest::newRow("maps, keratometry only") << components({4}) << kOnly << kOnly << "";
        QTest::newRow("maps, no result") << components({4}) << QVariantMap() << QVariantMap() << "";
        // The list ends after its first entry. Positions past the end count as not chosen and must
        // not be read out of range.
        QTest::newRow("short component list")
            << QVariantList{QVariantMap{{"checked", true}}} << n << n << "patient";
        QTest::newRow("nothing chosen") << components({}) << n << n << "";
    }
    void pageSequence()
    {
        QFETCH(QVariantList, componentList);
        QFETCH(QVariantMap, od);
        QFETCH(QVariantMap, os);
        QFETCH(QString, pages);
        // The pages are turned into one string, so a single comparison covers which pages there
        // are, their order, and the number and side of the wavefront pages.
        QStringList names;
        using ReportPages::Kind;
        for (const ReportPages::Page& page :
             ReportPages::sequence(ReportPages::Components::fromList(componentList), od, os)) {
            switch (page.kind) {
            case Kind::Patient:
                names << "patient";
                break;
            case Kind::VisualExam:
                names << "exam";
                break;
            case Kind::Simulation:
                names << "simulation";
                break;
            case Kind::Wavefront:
                names << QStringLiteral("wave%1%2").arg(page.ordinal).arg(page.rightEye ? 'R' : 'L');
                break;
            case Kind::Zernike:
                names << "zernike";
                break;
            case Kind::ScreeningAnnex:
                names << "annex";
                break;
            }
        }
        QCOMPARE(names.join(' '), pages);
        // pageCountFor is asked about the same input, so the count that is announced cannot drift
        // away from the sequence that is built.
        ReportRequest request;
        request.componentList = componentList;
        request.autorrefractionOD = od;
        request.autorrefractionOS = os;
        QCOMPARE(ReportDocument::pageCountFor(request), names.size());
    }

    void visualExamPositions_data()
    {
        QTest::addColumn<QVariantList>("componentList");
        // Distances in millimetres from the top of the page; -1 stands for a section that is not
        // on it.
        QTest::addColumn<QList<double>>("positions"); // banner, refraction, keratometry, simulation
        QTest::newRow("refraction") << components({1}) << QList<double>{-1, 38, -1, -1};
        // The banner takes 18 mm, so the refraction moves from 38 down to 56. Refraction takes 63
        // mm, which is why what follows it starts at 38 + 63 = 101, or at 56 + 63 = 119 below a
        // banner.
        QTest::newRow("banner, refraction") << components({1, 6}) << QList<double>{38, 56, -1, -1};
        QTest::newRow("keratometry") << components({2}) << QList<double>{-1, -1, 38, -1};
        QTest::newRow("refraction, keratometry") << components({1, 2}) << QList<double>{-1, 38, 101, -1};
        QTest::newRow("simulation") << components({3}) << QList<double>{-1, -1, -1, 38};
        QTest::newRow("keratometry, simulation") << components({2, 3}) << QList<double>{-1, -1, 38, 118};
        QTest::newRow("refraction, simulation") << components({1, 3}) << QList<double>{-1, 38, -1, 101};
        QTest::newRow("refraction, keratometry, simulation")
            << components({1, 2, 3}) << QList<double>{-1, 38, 101, 174};
        // 192 + 85 mm would reach into the legend: the simulation takes a page of its own.
        QTest::newRow("all four") << components({1, 2, 3, 6}) << QList<double>{38, 56, 119, -1};
    }
    void visualExamPositions()
    {
        QFETCH(QVariantList, componentList);
        QFETCH(QList<double>, positions);
        const auto layout = ReportPages::visualExamLayout(ReportPages::Components::fromList(componentList));
        // The values are listed in the order of the table's column. The extra parentheses are
        // needed because the preprocessor would otherwise take the commas inside the braces for
        // separators between macro arguments.
        QCOMPARE((QList<double>{layout.bannerY, layout.refractionY, layout.keratometryY, layout.simulationY}),
                 positions);
    }

    // --- The document as written ---

    void writesTheChosenPagesInOrder()
    {
        // The seven chosen components happen to give seven pages, but not one each: the first exam
        // page holds three sections, and the maps take a page for each eye.
        ReportRequest request = ReportTest::request(pdf("full.pdf"), components({0, 1, 2, 3, 4, 5, 6}));
        request.autorrefractionOD = ReportTest::result("K5678", -1.25, -0.5, 90);
        request.autorrefractionOS = ReportTest::result("K5678", -1.0, -0.75, 80);
        ReportDocument document;
        const Outcome outcome = make(document, request);
        QVERIFY2(outcome.ok, qPrintable(outcome.message));

        // Patient, exam, simulation, two wavefront pages, Zernike, annex.
        QCOMPARE(ReportTest::pdfPageCount(request.pdfPath), 7);
        // The page count comes from the document's structure and this one from its text, so a page
        // without its "n/7" mark is noticed as well.
        const QStringList pages = pagesOf(ReportTest::pdfText(request.pdfPath));
        QCOMPARE(pages.size(), 7);
        for (int n = 1; n <= 7; ++n)
            QVERIFY2(folded(pages[n - 1]).contains(QStringLiteral("%1/7").arg(n)), qPrintable(pages[n - 1]));

        const QString first = folded(pages[0]);
        // Each search starts behind the previous find, so the loop checks the reading order along
        // with the presence. A missing text gives -1, which is never greater than at, and so fails
        // too, even for the first text.
        qsizetype at = -1;
        for (const char* text :
             {"Visual exam report", "Patient information", "Basic information", "Ada Quill",
              "05/03/2010 (15 Years)", "Additional information", "1 Lens Road", "Ocular health information",
              "Additional comments", "Follow-up in six months.", "THIS IS NOT A PRESCRIPTION", "SN K5678"}) {
            const qsizetype next = first.indexOf(QLatin1String(text), at + 1);
            QVERIFY2(next > at, text);
            at = next;
        }
        // Both eyes were measured with the same device, so the serial stands once, without the bar
        // that separates two of them.
        QVERIFY(!first.contains(QLatin1String("K5678 |")));
        const QString exam = folded(pages[1]);
        // The page shows the eyes as they face the reader's left to right order: left eye first.
        QVERIFY(exam.indexOf("Left eye") < exam.indexOf("Right eye"));
        QVERIFY(exam.contains("Visual exam"));
        // Only the first page has the title.
        QVERIFY(!exam.contains("Visual exam report"));

        QString listing;
        // A font that is not embedded would be replaced by whatever the reader's machine has. The
        // listing is kept for the failure message.
        const QStringList unembedded = ReportTest::unembeddedFonts(request.pdfPath, &listing);
        QVERIFY2(unembedded.isEmpty(), qPrintable(listing));
    }

    void everyLanguageEmbedsRealGlyphs_data()
    {
        QTest::addColumn<QString>("language");
        for (const char* code : {"EN", "EL", "ZH", "ZHT", "JA", "AR"})
            QTest::newRow(code) << QString::fromLatin1(code);
    }
    void everyLanguageEmbedsRealGlyphs()
    {
        QFETCH(QString, language);
        // Patient, refraction and screening together bring text of many kinds onto the pages, and
        // the language in the file name keeps the rows' PDFs apart.
        ReportRequest request = ReportTest::request(pdf(language + ".pdf"), components({0, 1, 6}));
        request.languageID = language;
        ReportDocument document;
        const Outcome outcome = make(document, request);
        QVERIFY2(outcome.ok, qPrintable(outcome.message));

        QString listing;
        const QStringList unembedded = ReportTest::unembeddedFonts(request.pdfPath, &listing);
        QVERIFY2(unembedded.isEmpty(), qPrintable(listing));
        // A document without fonts would have no unembedded ones either, so the listing must also
        // be longer than two lines.
        QVERIFY2(listing.count(QLatin1Char('\n')) > 2, qPrintable(listing));

        // Blanks are removed from the page's text and from the labels alike, because text
        // extraction may add or drop them between glyphs. "Left eye" is thus searched for as
        // "Lefteye".
        const QString text = folded(ReportTest::pdfText(request.pdfPath)).remove(QLatin1Char(' '));
        // The expected labels come from the same tables that the report reads, so a change of
        // wording in a translation does not break the test.
        const auto texts = document.getTextsFromDatabase(language, "DetailedResults");
        const auto gender = document.getTextsFromDatabase(language, "PatientRecord");
        for (const QString& label : {texts.value("PatientInfo"), texts.value("LeftEye"),
                                     texts.value("RightEye"), gender.value("Female")}) {
            // Every string contains the empty one, so a label missing from the table would pass
            // the next check if it were not caught here.
            QVERIFY(!label.isEmpty());
            QVERIFY2(text.contains(folded(label).remove(QLatin1Char(' '))), qPrintable(label));
        }
    }

    void textsOfTheReportLanguage()
    {
        ReportDocument document;
        const auto english = document.getTextsFromDatabase("EN", "DetailedResults");
        QCOMPARE(english.value("VisualExamReport"), QString("Visual exam report"));
        QCOMPARE(english.value("PatientName"), QString("Name:")); // the later of two rows
        // An unknown code and an empty one both fall back to English as a whole table, not to an
        // empty one.
        QCOMPARE(document.getTextsFromDatabase("XX", "DetailedResults"), english);
        QCOMPARE(document.getTextsFromDatabase("", "DetailedResults"), english);
        // Shows that the fallback is not taken for a language that does have its own texts.
        QVERIFY(document.getTextsFromDatabase("DK", "DetailedResults").value("VisualExamReport") !=
                english.value("VisualExamReport"));
        // An unknown table gives an empty map and no error, so callers get empty strings for their
        // keys. The parentheses hide the comma between the template arguments from the macro.
        QCOMPARE(document.getTextsFromDatabase("EN", "NoSuchTable"), (QMap<QString, QString>()));
    }

    // A logo that fits is drawn at a millimetre a pixel; a larger one is fitted into 50 x 30 mm
    // and centred in its band.
    void theStoreLogo_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<QPointF>("inside");
        QTest::addColumn<QPointF>("outside");
        // The logo covers 19 to 59 mm across and 8 to 28 mm down. The point at (58, 27) is just
        // inside its far corner, and the one at (60, 18) is 1 mm past its right edge.
        QTest::newRow("40 x 20") << QSize(40, 20) << QPointF(19 + 39, 8 + 19) << QPointF(19 + 41, 8 + 10);
        // 800 x 400 shrinks to 50 x 25 mm, which leaves 30 - 25 = 5 mm of the band, 2.5 mm of it
        // above. The logo thus starts at 10.5 mm: the point at 11 mm is blue and the one at 10 mm
        // is still white.
        QTest::newRow("800 x 400") << QSize(800, 400) << QPointF(19 + 49, 8 + 3) << QPointF(19 + 25, 8 + 2);
    }
    void theStoreLogo()
    {
        QFETCH(QSize, pixels);
        QFETCH(QPointF, inside);
        QFETCH(QPointF, outside);
        QImage logo(pixels, QImage::Format_RGB32);
        logo.fill(QColor(0, 0, 255));
        // The document looks for the logo at this fixed place under the application's data folder,
        // so it must be saved there before the report is made.
        const QString path = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                             "/detailedResults/storeLogo.png";
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()) && logo.save(path));
        ReportDocument document;
        const ReportRequest request = ReportTest::request(pdf("logo.pdf"), components({0, 1}));
        QVERIFY(make(document, request).ok);
        // pdfColour counts pages from 0, unlike wordsIn, which is given 1 for the first page. Both
        // pages are probed because the logo belongs to the frame, not to the patient page.
        for (int page : {0, 1}) {
            QVERIFY(nearly(ReportTest::pdfColour(request.pdfPath, page, inside), QColor(0, 0, 255)));
            QVERIFY(nearly(ReportTest::pdfColour(request.pdfPath, page, outside), Qt::white));
        }
    }

    void aTargetThatCannotBeWrittenFailsAndKeepsTheOlderFile()
    {
        QTemporaryDir folder;
        const QString target = folder.path() + "/report.pdf";
        // A short text is enough: the test cares just that these bytes are still there afterwards,
        // not that they form a PDF.
        QVERIFY(writeFile(target, "an older patient's report"));
        {
            // The inner block ends the lock's life before the file is read back and before the
            // temporary folder is removed.
            UnwritableFolder locked(folder.path());
            // Permissions do not stop a user such as root, and then the failure cannot be
            // provoked; skipping avoids a false alarm.
            if (!locked.isUnwritable())
                QSKIP("the folder cannot be made unwritable here");
            ReportDocument document;
            const Outcome outcome = make(document, ReportTest::request(target, components({0, 1})));
            QVERIFY(!outcome.ok);
            QVERIFY(outcome.message.contains("could not be written"));
        }
        QCOMPARE(readAll(target), QByteArray("an older patient's report"));

        // The folder is not created on the way: a missing one is a failure, told through the same
        // signal.
        ReportDocument missing;
        QVERIFY(
            !make(missing, ReportTest::request(folder.path() + "/no/such/folder/r.pdf", components({0}))).ok);
        // A request without pages also ends in a failure, and it must not leave an empty file
        // under the name.
        ReportDocument nothing;
        const Outcome none = make(nothing, ReportTest::request(pdf("none.pdf"), components({})));
        QVERIFY(!none.ok);
        QVERIFY(!QFile::exists(pdf("none.pdf")));
    }

    // A failed report is told wholly in the report's language: the sentence, and why the
    // file could not be written (its folder's fault, a full disk, the file-size limit).
    // The file that was at the target before stays as it was.
    void aFailureIsToldInTheReportLanguage_data()
    {
        // sentence and cause hold keys of the Messages table, not texts. An empty cause means that
        // the message is the sentence alone, without a second line.
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("cause");
        QTest::newRow("German, no folder") << "DE" << int(NoFolder) << "ReportPdfNotWrittenMsg"
                                           << "ExportFolderMissingMsg";
        QTest::newRow("Arabic, no folder") << "AR" << int(NoFolder) << "ReportPdfNotWrittenMsg"
                                           << "ExportFolderMissingMsg";
        QTest::newRow("German, locked folder") << "DE" << int(LockedFolder) << "ReportPdfNotWrittenMsg"
                                               << "ExportFolderNotWritableMsg";
        QTest::newRow("German, no section") << "DE" << int(NoSection) << "ReportNoSectionMsg"
                                            << "";
        QTest::newRow("German, full disk") << "DE" << int(FullDisk) << "ReportPdfNotWrittenMsg"
                                           << "ExportDiskFullMsg";
        QTest::newRow("Arabic, JPG pages on a full disk")
            << "AR" << int(PagesOnAFullDisk) << "ReportJpgNotWrittenMsg"
            << "ExportDiskFullMsg";
        QTest::newRow("German, a JPG page on a disk that fills")
            << "DE" << int(PagesOnAFillingDisk) << "ReportJpgNotWrittenMsg"
            << "ExportDiskFullMsg";
        QTest::newRow("German, file-size limit") << "DE" << int(FileSizeLimited) << "ReportPdfNotWrittenMsg"
                                                 << "ExportFileTooLargeMsg";
        QTest::newRow("German, JPG pages under a file-size limit")
            << "DE" << int(PagesFileSizeLimited) << "ReportJpgNotWrittenMsg"
            << "ExportFileTooLargeMsg";
    }

    void aFailureIsToldInTheReportLanguage()
    {
        QFETCH(QString, language);
        QFETCH(int, kind);
        QFETCH(QString, sentence);
        QFETCH(QString, cause);
        // The bytes of the report that was there before, put at the path of the file that will
        // fail.
        const QByteArray older = "an older patient's report";
        QTemporaryDir folder;
        // Locals are destroyed in reverse order, so the limit, the small disk and the lock are all
        // gone before the temporary folder is removed. Declaring them before it would turn that
        // round.
        std::optional<UnwritableFolder> locked;
        std::optional<FullFolder> full;
        std::optional<FileSizeLimit> limit;
        // Kept as it is for the missing folder and for the request without sections. In the latter
        // case the folder is missing too, yet the expected message speaks of the sections, so that
        // check has to come first.
        QString target = folder.path() + "/no/such/folder/r.pdf";
        if (kind == LockedFolder) {
            target = folder.path() + "/r.pdf";
            locked.emplace(folder.path());
            if (!locked->isUnwritable())
                QSKIP("the folder cannot be made unwritable here");
        }
        // Differs from target in the JPG cases, where the PDF is written elsewhere and succeeds.
        QString written = target; // the file the failure is about
        const bool pages =
            kind == PagesOnAFullDisk || kind == PagesOnAFillingDisk || kind == PagesFileSizeLimited;
        const bool limited = kind == FileSizeLimited || kind == PagesFileSizeLimited;
        if (kind == FullDisk || kind == PagesOnAFullDisk || kind == PagesOnAFillingDisk) {
            const QString name = kind == FullDisk ? "r.pdf" : "r_page_1.jpg";
            // The PDF fills the disk part way through; the first JPG page finds it full, or
            // fills it part way through (the page takes some 400 KB).
            const qint64 room = kind == FullDisk ? 8 * 1024 : kind == PagesOnAFillingDisk ? 128 * 1024 : 0;
            // The older file is placed on the small disk first, then the disk is left with just
            // the given room: 8 KB for the PDF, 128 KB or nothing for the page.
            full.emplace(QMap<QString, QByteArray>{{name, older}}, room, 512 * 1024);
            if (!full->isFull())
                QSKIP(qPrintable(full->whyNot()));
            written = full->filePath(name);
            // For the JPG cases the PDF is sent to the ordinary output folder, so that it cannot
            // be the one that runs out of room.
            target = kind == FullDisk ? written : pdf("pages.pdf");
        }
        if (limited) {
            // The same split as for the disk: in the JPG case the PDF goes to another folder, so
            // the checked folder holds nothing but the page.
            target = kind == FileSizeLimited ? folder.path() + "/r.pdf" : pdf("limited.pdf");
            written = kind == FileSizeLimited ? target : folder.path() + "/r_page_1.jpg";
            QVERIFY(writeFile(written, older));
        }
        ReportRequest request =
            ReportTest::request(target, kind == NoSection ? components({}) : components({0}));
        request.languageID = language;
        if (pages) {
            request.needJPG = true;
            // One path is enough, as the patient section makes a single page.
            request.jpgPaths = {written};
        }
        ReportDocument document;
        if (limited) {
            // Past the patient page's PDF (some 24 KB) for the JPG pages (some 400 KB).
            limit.emplace(kind == FileSizeLimited ? 8 * 1024 : 128 * 1024);
            QVERIFY(limit->isSet());
        }
        const Outcome outcome = make(document, request);
        // Lifted straight after the run and ahead of the checks, so that nothing written from here
        // on falls under it.
        limit.reset();
        QVERIFY(!outcome.ok);
        const auto texts = document.getTextsFromDatabase(language, "Messages");
        const auto english = document.getTextsFromDatabase("EN", "Messages");
        // The text must exist and differ from the English one. Otherwise a message that had fallen
        // back to English would equal the expected one, and the test would prove nothing.
        QVERIFY(!texts.value(sentence).isEmpty() && texts.value(sentence) != english.value(sentence));
        QVERIFY(cause.isEmpty() || texts.value(cause) != english.value(cause));
        // The whole message is compared, so a stray English word or an added system text fails.
        // Sentence and cause stand on two lines.
        QCOMPARE(outcome.message,
                 cause.isEmpty() ? texts.value(sentence) : texts.value(sentence) + "\n" + texts.value(cause));
        // These are the kinds for which an older file was laid down; the others have none to
        // compare.
        if (kind == FullDisk || pages || limited) {
            QCOMPARE(readAll(written), older);
            // One file means that neither a temporary file nor a part of the new one was left
            // beside the older file.
            QCOMPARE(QDir(QFileInfo(written).absolutePath()).entryList(QDir::Files).size(), 1);
        }
    }

    // A report with every section, its pictures written by the picture jobs' own code:
    // wavefront maps, simulations and charts make writes far larger than a file's buffer.
    ReportRequest fullReport(const QString& target)
    {
        // The target may be empty, as one caller sets the path later, once it knows where the
        // report goes.
        ReportRequest request = ReportTest::request(target, components({0, 1, 2, 3, 4, 5, 6}));
        // The eyes differ in sphere and in the sign of their coma, so their maps are not the same
        // picture.
        request.autorrefractionOD = aberratedResult(-1.25, 0.3);
        request.autorrefractionOS = aberratedResult(-1.0, -0.2);
        // Making the pictures is slow, so they are kept for later rows. This holds only while the
        // values above are the same on each call; with values that varied, the stored pictures
        // would belong to another request.
        if (!pictures) {
            pictures = std::make_unique<QTemporaryDir>();
            // Eye 1 is the right eye and takes the OD values, eye 2 the left with the OS values.
            for (int eye : {1, 2}) {
                // The folder is passed with its trailing slash, here and in imagesFolder below.
                DetailedResults job(pictures->path() + '/');
                job.setDetailedValuesPDF(eye == 1 ? request.autorrefractionOD : request.autorrefractionOS,
                                         eye == 1 ? request.subjectiveRefractionOD
                                                  : request.subjectiveRefractionOS,
                                         eye == 1 ? request.currentGlassesOD : request.currentGlassesOS, eye);
                job.generateImagesFromPrescription();
            }
        }
        request.imagesFolder = pictures->path() + '/';
        // Tells the document that the pictures are already in imagesFolder.
        request.imagesWritten = true;
        return request;
    }

    // A disk that fills inside one of the PDF's large writes, or a file-size limit that
    // falls inside one, takes that write only in part: the report fails with the cause in
    // its language, nothing is left under the name, and the older file keeps its bytes.
    void aWriteTakenInPartFailsTheReport_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("fullDisk");
        QTest::addColumn<QString>("cause");
        QTest::newRow("German, the disk fills") << "DE" << true << "ExportDiskFullMsg";
        QTest::newRow("Arabic, the disk fills") << "AR" << true << "ExportDiskFullMsg";
        QTest::newRow("German, file-size limit") << "DE" << false << "ExportFileTooLargeMsg";
    }
    void aWriteTakenInPartFailsTheReport()
    {
        QFETCH(QString, language);
        QFETCH(bool, fullDisk);
        QFETCH(QString, cause);
        ReportRequest request = fullReport(QString());
        request.languageID = language;

        // Where the largest write lands, from the same report written where there is room.
        QTemporaryDir roomy;
        // The same request object serves both runs with just its path changed. That is what lets
        // an offset found in the first PDF be used for the second.
        request.pdfPath = roomy.filePath("whole.pdf");
        {
            ReportDocument whole;
            const Outcome written = make(whole, request);
            QVERIFY2(written.ok, qPrintable(written.message));
        }
        const qint64 cut = middleOfLargestStream(readAll(request.pdfPath));
        // Stops when no stream was large enough, since a cut at -1 would make no sense as a room
        // or a limit.
        QVERIFY(cut > 0);

        const QByteArray older = "an older patient's report";
        QTemporaryDir folder;
        std::optional<FullFolder> full;
        std::optional<FileSizeLimit> limit;
        request.pdfPath = folder.filePath("r.pdf");
        if (fullDisk) {
            // The room ends in the middle of the largest stream. If that stream ran from byte
            // 1,000,000 to byte 1,400,000, the cut would be 1,200,000 and about half of the write
            // would be taken.
            full.emplace(QMap<QString, QByteArray>{{"r.pdf", older}}, cut, cut + 64 * 1024);
            if (!full->isFull())
                QSKIP(qPrintable(full->whyNot()));
            request.pdfPath = full->filePath("r.pdf");
        } else {
            QVERIFY(writeFile(request.pdfPath, older));
        }
        ReportDocument document;
        Outcome outcome;
        {
            if (!fullDisk) {
                // The same offset as for the disk, now as a size that no file may pass. It is set
                // after the older file is written and the document is built, so that it bears on
                // the report alone.
                limit.emplace(cut);
                QVERIFY(limit->isSet());
            }
            outcome = make(document, request);
            limit.reset();
        }
        // The dangerous outcome is success reported for a file that lacks its second half, hence
        // the words shown when this fails.
        QVERIFY2(!outcome.ok, "a cut report was said to be ready");
        const auto texts = document.getTextsFromDatabase(language, "Messages");
        QCOMPARE(outcome.message, texts.value("ReportPdfNotWrittenMsg") + "\n" + texts.value(cause));
        QCOMPARE(readAll(request.pdfPath), older);
        // The names are compared and not just counted, so a leftover temporary file shows up by
        // name in the failure.
        QCOMPARE(QDir(QFileInfo(request.pdfPath).absolutePath()).entryList(QDir::Files),
                 QStringList{"r.pdf"});
    }

    // A cause the program has no words of its own for is told in the system's words on
    // the second line, never left out nor put in the program's words for another cause.
    // (An input/output error is not made here: no file system on this machine makes one
    // on demand.)
    void aCauseWithoutWordsOfItsOwnIsToldInTheSystemsWords_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("cause");
        // This is the text Qt itself gives when the name to be saved belongs to a folder.
        QTest::newRow("a folder at the file's name") << false << "Filename refers to a directory";
        QTest::newRow("a read-only file system") << true << qt_error_string(EROFS);
    }
    void aCauseWithoutWordsOfItsOwnIsToldInTheSystemsWords()
    {
        QFETCH(bool, readOnly);
        QFETCH(QString, cause);
        const QByteArray older = "an older patient's report";
        std::optional<FullFolder> mounted;
        QString target = pdf("taken.pdf");
        if (readOnly) {
            // The room is ample for this report, so that a full disk cannot be the cause in place
            // of the read-only file system.
            mounted.emplace(QMap<QString, QByteArray>{{"r.pdf", older}}, 64 * 1024, 128 * 1024);
            if (!mounted->isFull() || !mounted->makeReadOnly())
                QSKIP(qPrintable(mounted->whyNot()));
            target = mounted->filePath("r.pdf");
        } else {
            // Creates the folder at the target's name with another folder inside, so it is not
            // empty and cannot simply be removed to make way for the file.
            QVERIFY(QDir().mkpath(target + "/inside"));
        }
        ReportRequest request = ReportTest::request(target, components({0}));
        request.languageID = "DE";
        ReportDocument document;
        const Outcome outcome = make(document, request);
        QVERIFY(!outcome.ok);
        const auto texts = document.getTextsFromDatabase("DE", "Messages");
        // The first line is still in the report's language; only the cause is in other words.
        QCOMPARE(outcome.message, texts.value("ReportPdfNotWrittenMsg") + "\n" + cause);
        if (readOnly)
            QCOMPARE(readAll(target), older);
        else
            QVERIFY(QFileInfo(target + "/inside").isDir());
    }

    void jpgPagesAreNotClaimedWhenNoneAreWritten()
    {
        ReportRequest request = ReportTest::request(pdf("jpg.pdf"), components({0}));
        request.needJPG = true;
        ReportDocument withoutPaths;
        // Pages were asked for but no path was given for them, so the run must not be called a
        // success.
        QVERIFY(!make(withoutPaths, request).ok);
        // The PDF is written all the same: a failure over the pages does not take it back.
        QVERIFY(QFile::exists(request.pdfPath));
    }

    void aMissingTranslationDatabaseStillGivesTheReport()
    {
        // This folder is where the translations are read from. It must be gone before the document
        // looks for its texts.
        QVERIFY(QDir(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/patients")
                    .removeRecursively());
        ReportDocument document;
        const Outcome outcome = make(document, ReportTest::request(pdf("plain.pdf"), components({0, 1})));
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        const QString text = folded(ReportTest::pdfText(pdf("plain.pdf")));
        QVERIFY(text.contains("Ada Quill"));
        // The labels are missing while the patient's data and the page numbers are still printed,
        // as these do not come from the database.
        QVERIFY(!text.contains("Patient information"));
        QVERIFY(text.contains("1/2"));
    }

    // --- Inputs ---

    void acuityNotations_data()
    {
        // Values arrive as text or as numbers, so both kinds are in the table. Whatever cannot be
        // read as a number becomes "-", never 0, which would mean normal sight.
        QTest::addColumn<QVariant>("logMAR");
        QTest::addColumn<QString>("decimal");
        QTest::addColumn<QString>("feet");
        QTest::addColumn<QString>("metres");
        QTest::newRow("0") << QVariant("0") << "1.00"
                           << "20/20"
                           << "6/6";
        // The decimal value is 10 to the power of -0.3, which is 0.501. The Snellen denominators
        // are 20 x 1.995 = 39.9 and 6 x 1.995 = 11.97, rounded to 40 and 12.
        QTest::newRow("0.3") << QVariant("0.3") << "0.50"
                             << "20/40"
                             << "6/12";
        QTest::newRow("1") << QVariant(1.0) << "0.10"
                           << "20/200"
                           << "6/60";
        // Negative values mean better than normal sight: 10 to the power of 0.1 is 1.259, and the
        // denominators are 20 x 0.794 = 15.9 and 6 x 0.794 = 4.8, rounded to 16 and 5.
        QTest::newRow("-0.1") << QVariant("-0.1") << "1.26"
                              << "20/16"
                              << "6/5";
        QTest::newRow("empty") << QVariant("") << "-"
                               << "-"
                               << "-";
        QTest::newRow("dash with blanks") << QVariant(" - ") << "-"
                                          << "-"
                                          << "-";
        QTest::newRow("no number") << QVariant("abc") << "-"
                                   << "-"
                                   << "-";
        QTest::newRow("missing") << QVariant() << "-"
                                 << "-"
                                 << "-";
    }
    void acuityNotations()
    {
        QFETCH(QVariant, logMAR);
        QTEST(ReportDocument::logMARToDecimal(logMAR).toString(), "decimal");
        QTEST(ReportDocument::logMARToSnellen(20, logMAR).toString(), "feet");
        QTEST(ReportDocument::logMARToSnellen(6, logMAR).toString(), "metres");
    }

    // Checks what setReportData does to the request; no PDF is written.
    void requestInputs()
    {
        ReportRequest request = ReportTest::request(pdf("inputs.pdf"), components({1}));
        // With this notation the acuities are expected as 20-foot fractions.
        request.vaNotation = 2;
        // OD is left out on purpose: the missing key is to read as "-", just like an empty value.
        request.patientUncorrectedVA = QVariantMap{{"OS", "0.3"}, {"Bino", "0.1"}};
        // Position 3 is the spherical equivalent and position 7 the acuity. The "x" shows that the
        // equivalent is computed from sphere and cylinder and not taken over.
        request.currentGlassesOD = QVariantList{"-2.00", "-0.50", "90", "x", "-", "-", "0", "0.3"};
        request.currentGlassesOS = QVariantList{"-", "-", "-", "-", "-", "-", "-", "-"};
        request.configuration.visualExamHandle1 = 1.0;
        request.autorrefractionOD.insert("se", -1.25);
        ReportDocument document;
        document.setReportData(request);
        QCOMPARE(document.request.patientUncorrectedVA.value("OD").toString(), QString("-"));
        QCOMPARE(document.request.patientUncorrectedVA.value("OS").toString(), QString("20/40"));
        // The binocular value keeps its logMAR form; only the two single eyes are converted.
        QCOMPARE(document.request.patientUncorrectedVA.value("Bino").toString(), QString("0.1"));
        QCOMPARE(document.request.currentGlassesOD.value(7).toString(), QString("20/40"));
        // -2.00 + -0.50 / 2 = -2.25; both "-" stay.
        QCOMPARE(document.request.currentGlassesOD.value(3).toString(), QString("-2.25"));
        QCOMPARE(document.request.currentGlassesOS.value(3).toString(), QString("-"));
        // |-1.25 - -2.25| = 1.0: a difference equal to the threshold does not agree.
        QCOMPARE(document.rxAgreementOD, 1);
        // An eye with a result but without current glasses gets -1, as opposed to -2 for an eye
        // without a result.
        QCOMPARE(document.rxAgreementOS, -1);
    }

    void softwareVersionOfTheNewerResult_data()
    {
        QTest::addColumn<QString>("odTime");
        QTest::addColumn<QString>("osTime");
        QTest::addColumn<QString>("version");
        // With equal times the left eye's version is taken, so the right one has to be strictly
        // newer.
        QTest::newRow("equal") << "05/03/2025 10:15:00"
                               << "05/03/2025 10:15:00"
                               << "OS";
        QTest::newRow("right a minute later") << "05/03/2025 10:16"
                                              << "05/03/2025 10:15"
                                              << "OD";
        QTest::newRow("right later, with seconds") << "05/03/2025 10:15:30"
                                                   << "05/03/2025 10:15:00"
                                                   << "OD";
        // As text "01/04" sorts before "31/03", though it is the later day. Comparing the strings
        // would pick the wrong eye.
        QTest::newRow("day-first, not text order") << "01/04/2025 09:00:00"
                                                   << "31/03/2025 09:00:00"
                                                   << "OD";
        // A time in another format counts as unreadable and loses to a readable one, even though
        // it would be the later of the two.
        QTest::newRow("right unreadable") << "2025-03-05 10:16"
                                          << "05/03/2025 10:15"
                                          << "OS";
        QTest::newRow("left unreadable") << "05/03/2025 10:15"
                                         << "x"
                                         << "OD";
    }
    void softwareVersionOfTheNewerResult()
    {
        QFETCH(QString, odTime);
        QFETCH(QString, osTime);
        ReportRequest request = ReportTest::request(pdf("v.pdf"), components({1}));
        request.autorrefractionOD.insert("dateTime", odTime);
        // The eye's own name serves as the version, so the result says directly which eye was
        // chosen.
        request.autorrefractionOD.insert("softwareVersion", "OD");
        request.autorrefractionOS.insert("dateTime", osTime);
        request.autorrefractionOS.insert("softwareVersion", "OS");
        ReportDocument document;
        document.setReportData(request);
        QTEST(document.softwareVersion, "version");
    }

    // An eye without a result takes nothing from the subjective refraction: it gets no
    // agreement, no screening values and no anisometropia; "-" keeps a measured value.
    void subjectiveRefractionLeavesAnUnmeasuredEyeAlone()
    {
        ReportRequest request = ReportTest::request(pdf("subjective.pdf"), components({1, 6}));
        request.useSubjRefr = true;
        // The left eye has no result, although subjective values are given for it below; these
        // must not be turned into one.
        request.autorrefractionOS = QVariantMap();
        request.subjectiveRefractionOD = ReportTest::column("+0.50", "-", "90", "0.25");
        request.subjectiveRefractionOS = ReportTest::column("-2.00", "-1.00", "80", "-2.50");
        ReportDocument document;
        const Outcome outcome = make(document, request);
        QVERIFY2(outcome.ok, qPrintable(outcome.message));

        QVERIFY(document.request.autorrefractionOS.isEmpty());
        // -2 is the value for an eye without a result, which the page puts into words of its own.
        QCOMPARE(document.rxAgreementOS, -2);
        QVERIFY(document.screeningResultOS.isEmpty());
        QVERIFY(!document.screeningResultOD.isEmpty());
        const QVariantMap& od = document.request.autorrefractionOD;
        QCOMPARE(od.value("s").toDouble(), 0.5);
        QCOMPARE(od.value("c").toDouble(), -0.5); // measured: the subjective cylinder was "-"
        // The equivalent goes with the mixed values: 0.50 + -0.50 / 2 = 0.25.
        QCOMPARE(od.value("se").toDouble(), 0.25);
        // The difference between the eyes needs two measured eyes, so it is marked as not
        // available instead of being taken against zero.
        QVERIFY(!od.value("anisometropiaAvailable").toBool());
        QVERIFY(od.contains("hyperopia"));

        const QString text = folded(ReportTest::pdfText(request.pdfPath));
        QCOMPARE(text.count("No results were selected for this eye"), 1);
        // The box of the left eye starts at 56 mm and not at 38, because the screening banner
        // stands above it.
        QCOMPARE(folded(ReportTest::wordsIn(request.pdfPath, 1, QRectF(19, 56, 84, 16))),
                 QString("Left eye No results were selected for this eye"));
    }

    // --- Screening ---

    void anUnknownAgeScreensAsTheScreeningScreen_data()
    {
        QTest::addColumn<QString>("birthday");
        QTest::newRow("empty") << "";
        QTest::newRow("impossible") << "31/02/2020";
        QTest::newRow("malformed") << "2020-06-15";
        // Lies after the fixed clock's date, so there is no age to compute.
        QTest::newRow("future") << "20/07/2025";
    }
    void anUnknownAgeScreensAsTheScreeningScreen()
    {
        QFETCH(QString, birthday);
        // Written before setReportData, which is where the screening is evaluated.
        QVERIFY(writeFile(ReportTest::screeningConfigPath(), ageDependentConfig()));
        ReportRequest request = ReportTest::request(pdf("age.pdf"), components({6}));
        request.patientBirthday = birthday;
        // 2.0 D lies between the two cut-offs of the configuration, so passing or not tells which
        // of them was used.
        request.autorrefractionOD = ReportTest::result("N1234", 2.0, 0.0, 0);
        request.autorrefractionOS = QVariantMap();
        ReportDocument document;
        document.setReportData(request);

        // The screening results screen: the row with its derived values, the page's age.
        BVScreening screen;
        QVERIFY(screen.load());
        QVariantMap row = ReportTest::result("N1234", 2.0, 0.0, 0);
        // The derived values have to be in the row before it is evaluated, because the guidelines
        // look them up there by key.
        ScreeningDerivedValues::calculateHyperopia(row);
        ScreeningDerivedValues::calculateMyopia(row);
        ScreeningDerivedValues::calculateAstigmatism(row);
        const QVariantMap expected = screen.evaluateAll(row, PatientAge::months(birthday));
        // Report and screen must agree for the same patient; the test compares the two and does
        // not rely on the fixed numbers below alone.
        QCOMPARE(document.screeningResultOD.value("passed"), expected.value("passed"));
        QCOMPARE(document.screeningResultOD.value("categories"), expected.value("categories"));
        // The cut-off of a patient of 60 months or more.
        const QVariantMap hyperopia = document.screeningResultOD.value("categories")
                                          .toMap()
                                          .value("refraction")
                                          .toMap()
                                          .value("results")
                                          .toList()
                                          .value(0)
                                          .toMap();
        // If one of the nested maps were missing, the chain above would end in an empty map and
        // give 0.0 here, so a changed shape fails the test without a crash.
        QCOMPARE(hyperopia.value("cutoff").toDouble(), 3.0);
        QVERIFY(document.screeningResultOD.value("passed").toBool());
        QCOMPARE(document.refractionGuidelineName, QString("Hyperopia only"));
    }

    void theScreeningFileIsOnlyRead_data()
    {
        QTest::addColumn<QByteArray>("broken");
        QTest::newRow("not JSON") << QByteArray("{ this is not json");
        // Valid JSON this time, but with a text where an object belongs, so parsing succeeds and
        // the shape has to be checked.
        QTest::newRow("a category of the wrong shape") << QByteArray("{\"refraction\": \"on\"}");
    }
    void theScreeningFileIsOnlyRead()
    {
        QFETCH(QByteArray, broken);
        QVERIFY(writeFile(ReportTest::screeningConfigPath(), broken));
        ReportDocument document;
        document.setReportData(ReportTest::request(pdf("s.pdf"), components({6})));
        // The broken file keeps its bytes: making a report neither repairs nor replaces it.
        QCOMPARE(readAll(ReportTest::screeningConfigPath()), broken);
        // Nor is it moved or copied aside under another name.
        QVERIFY(!QFile::exists(ReportTest::screeningConfigPath() + ".invalid"));
        // The built-in guidelines were evaluated.
        QVERIFY(document.screeningResultOD.value("categories").toMap().contains("refraction"));
        // The screening object is a child of the document, so Qt deletes it together with the
        // document.
        QCOMPARE(document.screening->parent(), &document);
    }

    void theBannerOnlySpeaksOfScreenedEyes_data()
    {
        QTest::addColumn<QString>("config"); // "none", "inactive", "default"
        QTest::addColumn<bool>("withResults");
        QTest::addColumn<double>("sphere");
        QTest::addColumn<QString>("banner");
        QTest::addColumn<QColor>("colour");
        const QColor white(255, 255, 255);
        // Without a banner the probed point is expected to show the white page.
        QTest::newRow("no result") << "default" << false << 0.0 << "" << white;
        QTest::newRow("no active category") << "inactive" << true << 0.0 << "" << white;
        QTest::newRow("pass") << "default" << true << -0.25 << "Screening pass" << QColor(197, 224, 179);
        QTest::newRow("not pass") << "default" << true << 4.0 << "Screening not pass"
                                  << QColor(244, 108, 108);
    }
    void theBannerOnlySpeaksOfScreenedEyes()
    {
        QFETCH(QString, config);
        QFETCH(bool, withResults);
        QFETCH(double, sphere);
        QFETCH(QString, banner);
        QFETCH(QColor, colour);
        if (config == "inactive") {
            // Starts from the configuration that has just refraction active and switches that off,
            // so no category is left to judge by.
            QVariantMap inactive = QJsonDocument::fromJson(ageDependentConfig()).object().toVariantMap();
            QVariantMap refraction = inactive.value("refraction").toMap();
            refraction.insert("active", false);
            inactive.insert("refraction", refraction);
            QVERIFY(writeFile(ReportTest::screeningConfigPath(),
                              QJsonDocument(QJsonObject::fromVariantMap(inactive)).toJson()));
        }
        ReportRequest request = ReportTest::request(pdf("banner.pdf"), components({1, 6}));
        request.autorrefractionOD = ReportTest::result("N1234", sphere, 0, 0);
        request.autorrefractionOS = ReportTest::result("N1234", sphere, 0, 0);
        if (!withResults)
            request.autorrefractionOD = request.autorrefractionOS = QVariantMap();
        ReportDocument document;
        QVERIFY(make(document, request).ok);
        const QString text = folded(ReportTest::pdfText(request.pdfPath));
        // Neither phrase contains the other, because "not" stands between the words, so finding
        // one does not hide the other.
        QVERIFY(!text.contains(banner == "Screening pass" ? "Screening not pass" : "Screening pass"));
        if (!banner.isEmpty()) {
            QVERIFY(text.contains(banner));
            QVERIFY(text.contains("Refer to the final page for detailed guidelines and results"));
        }
        // The point lies 2 mm below the top of the banner, which starts at 38 mm.
        const QColor found = ReportTest::pdfColour(request.pdfPath, 0, QPointF(150, 40));
        QVERIFY2(nearly(found, colour), qPrintable(found.name()));
    }

    // --- Frame and sections ---

    void agreementBoxes()
    {
        ReportRequest request = ReportTest::request(pdf("agreement.pdf"), components({1}));
        // The difference in dioptres from which on two refractions no longer agree; it also
        // appears in the text of the boxes.
        request.configuration.visualExamHandle1 = 0.5;
        request.currentGlassesOD = ReportTest::column("-1.25", "-0.50", "90"); // se -1.50 agrees with -1.50
        request.currentGlassesOS = ReportTest::column("-", "-", "-");
        ReportDocument document;
        QVERIFY(make(document, request).ok);
        // With no banner on the page the boxes start at 38 mm. The left eye's box is on the left
        // of the page, and each is 84 mm wide and 16 mm high.
        const QRectF leftBox(19, 38, 84, 16);
        const QRectF rightBox(107, 38, 84, 16);
        QCOMPARE(folded(ReportTest::wordsIn(request.pdfPath, 1, rightBox)),
                 QString("Right eye Agrees closely with your current Rx (< 0.5 D difference)"));
        QCOMPARE(folded(ReportTest::wordsIn(request.pdfPath, 1, leftBox)),
                 QString("Left eye Current Rx does not exist"));
        // The point is 1 mm in from the box's left edge and 2 mm above its lower edge. The colours
        // are compared exactly, since boxes are drawn and not stored as pictures.
        QCOMPARE(ReportTest::pdfColour(request.pdfPath, 0, QPointF(20, 52)).name(),
                 QColor(255, 229, 153).name());
        QCOMPARE(ReportTest::pdfColour(request.pdfPath, 0, QPointF(108, 52)).name(),
                 QColor(197, 224, 179).name());

        // Gives an equivalent of -4.00 + -0.50 / 2 = -4.25, far enough from the measured value to
        // turn the box red.
        request.currentGlassesOS = ReportTest::column("-4.00", "-0.50", "80");
        ReportDocument disagreeing;
        // Writes to the same path, so the checks below read the new PDF in place of the first.
        QVERIFY(make(disagreeing, request).ok);
        QCOMPARE(
            folded(ReportTest::wordsIn(request.pdfPath, 1, leftBox)),
            QStringLiteral("Left eye Does not agree closely with your current Rx (\u2265 0.5 D difference)"));
        QCOMPARE(ReportTest::pdfColour(request.pdfPath, 0, QPointF(20, 52)).name(),
                 QColor(244, 108, 108).name());
    }

    void theFooterNamesTheMeasuredDevices_data()
    {
        QTest::addColumn<QString>("odSerial"); // empty: no result
        QTest::addColumn<QString>("osSerial");
        QTest::addColumn<QString>("models");
        QTest::addColumn<QString>("serials");
        QTest::newRow("right eye only") << "N1234"
                                        << ""
                                        << "Brenvik Solo"
                                        << "SN N1234";
        QTest::newRow("left eye only") << ""
                                       << "K5678"
                                       << "Brenvik Solo Max"
                                       << "SN K5678";
        QTest::newRow("one device") << "N1234"
                                    << "N1234"
                                    << "Brenvik Solo"
                                    << "SN N1234";
        // The left eye's device is named first, as on the pages. When both eyes share one, it is
        // named once.
        QTest::newRow("two devices") << "N1234"
                                     << "K5678"
                                     << "Brenvik Solo Max | Brenvik Solo"
                                     << "SN K5678 | N1234";
        QTest::newRow("no result") << ""
                                   << ""
                                   << ""
                                   << "";
    }
    void theFooterNamesTheMeasuredDevices()
    {
        QFETCH(QString, odSerial);
        QFETCH(QString, osSerial);
        QFETCH(QString, models);
        QFETCH(QString, serials);
        ReportRequest request = ReportTest::request(pdf("footer.pdf"), components({0}));
        request.autorrefractionOD =
            odSerial.isEmpty() ? QVariantMap() : ReportTest::result(odSerial, -1, 0, 0);
        request.autorrefractionOS =
            osSerial.isEmpty() ? QVariantMap() : ReportTest::result(osSerial, -1, 0, 0);
        ReportDocument document;
        QVERIFY(make(document, request).ok);
        QStringList footer;
        for (const ReportTest::Word& word : ReportTest::pdfWords(request.pdfPath)) {
            // Takes the words in the lower right corner of the page, below 276 mm and to the right
            // of 150 mm, where the devices are named.
            if (word.yMin > 276 && word.xMin > 150)
                footer << word.text;
        }
        const QString line = footer.join(' ');
        QVERIFY2(line.contains(models), qPrintable(line));
        QVERIFY2(line.contains(serials), qPrintable(line));
        // An empty string is contained in any line, so for the row without results it is this
        // check and the next that show the footer stays empty.
        QCOMPARE(line.contains("SN"), !serials.isEmpty());
        QCOMPARE(line.contains("v 8.1.0"), !serials.isEmpty());
    }

    void aLongCommentStaysAboveTheFooter()
    {
        ReportRequest request = ReportTest::request(pdf("comment.pdf"), components({0}));
        QString comment;
        // Words are numbered by their position in the text: remark0, remark8, remark16 and so on.
        // The loop runs past 3000 characters, so the text is cut back to that length afterwards.
        while (comment.size() < 3000)
            comment += QStringLiteral("remark%1 ").arg(comment.size());
        request.patientAdditionalComments = comment.left(3000);
        ReportDocument document;
        QVERIFY(make(document, request).ok);
        int commentWords = 0;
        bool elided = false;
        for (const ReportTest::Word& word : ReportTest::pdfWords(request.pdfPath)) {
            if (!word.text.startsWith("remark"))
                continue;
            ++commentWords;
            // A word ending in the ellipsis character shows that the text was shortened visibly
            // and not just cut off.
            elided = elided || word.text.endsWith(QChar(0x2026));
            // The comment must keep to its own area, between 243 mm and the start of the footer at
            // 276 mm.
            QVERIFY2(word.yMin > 243 && word.yMax < 276, qPrintable(QString::number(word.yMax)));
        }
        // Without a lower bound, a page that printed none of the comment would pass the position
        // checks.
        QVERIFY(commentWords > 20);
        QVERIFY2(elided, qPrintable(ReportTest::pdfText(request.pdfPath)));
    }

    void patientSectionValues()
    {
        ReportRequest request = ReportTest::request(pdf("patient.pdf"), components({0}));
        // A language other than English, so that a word left untranslated stands out.
        request.languageID = "EL";
        request.patientGender = "Male";
        request.patientAddress = QVariantMap();
        request.patientOcularConditions = ReportTest::ocularConditions(true);
        request.patientBirthday = "06/03/2010";
        ReportDocument document;
        QVERIFY(make(document, request).ok);
        const QString text = folded(ReportTest::pdfText(request.pdfPath));
        QVERIFY(text.contains(document.patientRecordTexts.value("Male")));
        // The gender is stored as an English word, which must be replaced by its translation and
        // not printed beside it.
        QVERIFY(!text.contains("Male"));
        QVERIFY2(text.contains("06/03/2010 (14 "), qPrintable(text)); // a day before the 15th birthday
        // The address lines, grade, qualification, other conditions, organisation site.
        QCOMPARE(text.count("--"), 5 + 4);
        QVERIFY(text.contains(document.detailedResultsTexts.value("Glaucoma")));

        QCOMPARE(ReportDocument::calculateAge("05/03/2010"), QString("15"));
        QCOMPARE(ReportDocument::calculateAge("06/03/2010"), QString("14"));
        // A birthday in the future gives "-" and not a negative age, and so does a text that is no
        // date.
        QCOMPARE(ReportDocument::calculateAge("06/03/2030"), QString("-"));
        QCOMPARE(ReportDocument::calculateAge("aa/bb/cccc"), QString("-"));
    }
};

// Supplies main and runs the slots. The class is declared in a source file and not in a header, so
// its moc code has to be included after it for Q_OBJECT to link.
QTEST_MAIN(TestReportDocument)
#include "tst_reportdocument.moc"
