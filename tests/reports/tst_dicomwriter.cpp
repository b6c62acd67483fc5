#include "bvdicom.h"
#include "bvdicomwrapper.h"
#include "dicomchecks.h"
#include "dicomlogger.h"
#include "testenvironment.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dctk.h>

#include <algorithm>
#include <iostream>
#include <sstream>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace DicomChecks;

namespace {

const QString kAutorefraction = QStringLiteral("1.2.840.10008.5.1.4.1.1.78.2");
const QString kKeratometry = QStringLiteral("1.2.840.10008.5.1.4.1.1.78.3");
const QString kPdf = QStringLiteral("1.2.840.10008.5.1.4.1.1.104.1");
const QString kPages = QStringLiteral("1.2.840.10008.5.1.4.1.1.7.4");

QVariantMap refraction(double sphere, double cylinder, double axis)
{
    return {{"date", "20240315"},
            {"time", "101530"},
            {"sphere", sphere},
            {"cylinder", cylinder},
            {"axis", axis},
            {"hasRefraction", true},
            {"hasKeratometry", false},
            {"zernikeData", "0.1000;;-0.0500"}};
}

QVariantMap withKeratometry(QVariantMap eye, bool refractionToo = true)
{
    eye.insert({{"kavgMm", 7.8},
                {"kavgDiopter", 43.25},
                {"ck", -0.75},
                {"ak", 90},
                {"k1Mm", 7.9},
                {"k1Diopter", 42.75},
                {"a1", 180},
                {"k2Mm", 7.7},
                {"k2Diopter", 43.5},
                {"a2", 90},
                {"pupilSize", 4.5},
                {"hasKeratometry", true},
                {"hasRefraction", refractionToo}});
    return eye;
}

QVariantMap request(const QVariantMap& right, const QVariantMap& left, const QString& laterality)
{
    QVariantMap map{{"patient", QVariantMap{{"name", "Ann Example"},
                                            {"id", "P-1001"},
                                            {"birthDate", "19800214"},
                                            {"sex", "F"},
                                            {"ethnicity", "Nordic"},
                                            {"email", "ann@example.org"}}},
                    {"entity", QVariantMap{{"name", "Eye Store"}, {"location", "Main Street 1"}}},
                    {"device", QVariantMap{{"serialNumber", "K2405001"},
                                           {"manufacturer", "Tarnholm"},
                                           {"model", "Brenvik Solo Max Keratometry"},
                                           {"softwareVersion", "8.1.2"}}},
                    {"globalLaterality", laterality}};
    if (!right.isEmpty())
        map.insert("rightEye", right);
    if (!left.isEmpty())
        map.insert("leftEye", left);
    return map;
}

QVariantMap attachment(const QByteArray& bytes, const QString& name, const QString& mime)
{
    return {{"buffer", bytes}, {"filename", name}, {"mimeType", mime}};
}

} // namespace

class TestDicomWriter : public QObject
{
    Q_OBJECT

    TestEnvironment m_env;
    QTemporaryDir m_dir;
    int m_count = 0;
    QList<int> m_progress; // the percentages of the last write

    // Writes the map through the worker object; the file's path, or "" after a failure.
    QString write(const QVariantMap& map, QString* message = nullptr)
    {
        BVDicomWrapper wrapper;
        QSignalSpy created(&wrapper, &BVDicomWrapper::dicomCreated);
        QSignalSpy progress(&wrapper, &BVDicomWrapper::progressChanged);
        const QString path = m_dir.filePath(QStringLiteral("file%1.dcm").arg(++m_count));
        const bool ok = wrapper.generateDicom(path, map);
        m_progress.clear();
        for (const QList<QVariant>& step : std::as_const(progress))
            m_progress << step.at(0).toInt();
        if (created.count() != 1)
            qWarning() << "dicomCreated was emitted" << created.count() << "times";
        if (message && !created.isEmpty())
            *message = created.first().at(1).toString();
        return ok ? path : QString();
    }

private slots:
    void validFilesOfEveryContent_data()
    {
        QTest::addColumn<QVariantMap>("map");
        QTest::addColumn<QString>("sopClass");
        QTest::addColumn<QString>("modality");
        QTest::addColumn<QString>("laterality");

        const QVariantMap right = refraction(-1.25, -0.5, 175);
        const QVariantMap left = refraction(0.75, -1.0, 10);
        QTest::newRow("one eye") << request(right, {}, "OD") << kAutorefraction << "AR"
                                 << "R";
        QTest::newRow("left eye") << request({}, left, "OS") << kAutorefraction << "AR"
                                  << "L";
        QTest::newRow("both eyes with keratometry")
            << request(withKeratometry(right), withKeratometry(left), "OS/OD") << kAutorefraction << "AR"
            << "";
        QTest::newRow("keratometry only")
            << request(withKeratometry(right, false), {}, "OD") << kKeratometry << "KER"
            << "R";

        QVariantMap pdf = request(right, left, "OS/OD");
        pdf.insert("attachments", QVariantList{attachment(pdfDocument(2), "report.pdf", "application/pdf")});
        QTest::newRow("pdf") << pdf << kPdf << "DOC"
                             << "";

        QVariantMap pages = request(right, {}, "OD");
        QVariantList jpegs;
        for (const QColor& color : {QColor(Qt::white), QColor(Qt::yellow), QColor(Qt::cyan)})
            jpegs << attachment(jpegPage(620, 877, color), "page.jpg", "image/jpeg");
        pages.insert("attachments", jpegs);
        QTest::newRow("pages") << pages << kPages << "OT"
                               << "R";
    }

    void validFilesOfEveryContent()
    {
        QFETCH(QVariantMap, map);
        QFETCH(QString, sopClass);
        QFETCH(QString, modality);
        QFETCH(QString, laterality);

        QString message;
        const QString path = write(map, &message);
        QVERIFY2(!path.isEmpty(), qPrintable(message));
        QCOMPARE(message, "DICOM generated successfully: " + path);
        QCOMPARE(m_progress.first(), 0);
        QCOMPARE(m_progress.last(), 95);
        QVERIFY(std::is_sorted(m_progress.begin(), m_progress.end()));
        const QString text = dump(path);
        QCOMPARE(value(text, "0008,0016"), sopClass);
        QCOMPARE(value(text, "0002,0002"), sopClass);
        QCOMPARE(value(text, "0008,0060"), modality);
        QCOMPARE(value(text, "0020,0060"), laterality);
        QVERIFY(values(text, "0020,0062").isEmpty());
        QCOMPARE(values(text, "0020,0060").isEmpty(), sopClass == kPdf);
        QCOMPARE(value(text, "0010,0010"), "Ann Example");
        QCOMPARE(value(text, "0010,0040"), "F");
        if (!haveValidator())
            QSKIP("dciodvfy is not installed");
        const QStringList errors = validatorErrors(path);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    }

    // The record the worker would write from the map, under a UID root of choice.
    QString writeRecord(const QVariantMap& map, const std::string& uidRoot = "2.25")
    {
        BVDicomWrapper wrapper;
        BVDicomData record = wrapper.convertToBVDicomData(map);
        record.uidRoot = uidRoot;
        const QString path = m_dir.filePath(QStringLiteral("file%1.dcm").arg(++m_count));
        return generateOphthalmicDicom(path.toStdString(), record, {}) ? path : QString();
    }

    // Each eye's keratometry reads back from its own sequence: the mean values, the
    // cylinder and the pupil in the eye's item, each meridian's radius, power and axis
    // in its own sequence (the flat one K1, the steep one K2), in a keratometry file and
    // beside a refraction alike.
    void keratometryOfEachEyeReadsBack_data()
    {
        QTest::addColumn<bool>("withRefraction");
        QTest::newRow("keratometry file") << false;
        QTest::newRow("refraction file") << true;
    }
    void keratometryOfEachEyeReadsBack()
    {
        QFETCH(bool, withRefraction);
        QVariantMap right = withKeratometry(refraction(-1.25, -0.5, 175), withRefraction);
        QVariantMap left = withKeratometry(refraction(0.75, -1.0, 10), withRefraction);
        left.insert({{"kavgMm", 7.55},
                     {"kavgDiopter", 44.7},
                     {"ck", -1.5},
                     {"ak", 175},
                     {"k1Mm", 7.71},
                     {"k1Diopter", 43.77},
                     {"a1", 85},
                     {"k2Mm", 7.42},
                     {"k2Diopter", 45.48},
                     {"a2", 175},
                     {"pupilSize", 5.2},
                     {"pupilSizeMax", 5.6},
                     {"pupilSizeMin", 4.0},
                     {"pupilSizeSTD", 0.35}});
        const QString path = write(request(right, left, "OS/OD"));
        QVERIFY(!path.isEmpty());
        for (const auto& [rightEye, eye] : {std::pair{true, right}, std::pair{false, left}}) {
            QVariantMap expected;
            for (const QString& key : keratometryKeys())
                expected.insert(key, fourDecimals(eye.value(key).toDouble()));
            if (!rightEye) // the pupil's spread, in the shortest form of each number
                expected.insert("comments", "PupilStats: Max=5.6mm, Min=4mm, STD=0.35mm");
            QCOMPARE(keratometry(path, rightEye), expected);
        }
    }

    void embeddedPdfReadsBackUnchanged_data()
    {
        QTest::addColumn<bool>("oddLength");
        QTest::newRow("odd length") << true;
        QTest::newRow("even length") << false;
    }

    void embeddedPdfReadsBackUnchanged()
    {
        QFETCH(bool, oddLength);
        QByteArray pdf = pdfDocument(1);
        if ((pdf.size() % 2 == 1) != oddLength)
            pdf.append('\n');
        QVariantMap map = request(refraction(-1.0, 0.0, 0), {}, "OD");
        map.insert("attachments", QVariantList{attachment(pdf, "report.pdf", "application/pdf")});
        const QString path = write(map);
        QVERIFY(!path.isEmpty());

        DcmFileFormat file;
        QVERIFY(file.loadFile(path.toStdString().c_str()).good());
        const QString out = m_dir.filePath("extracted.pdf");
        QVERIFY(extractPDFFromDicom(file.getDataset(), out.toStdString()));
        QCOMPARE(readFile(out), pdf);
        QCOMPARE(value(dump(path), "0042,0015").toInt(), pdf.size());
    }

    void readingBackRefusesWhatItCannotDo()
    {
        const QString missingFolder = m_dir.filePath("no/such/folder/report.pdf");
        QVERIFY(!extractPDFFromDicom(nullptr, m_dir.filePath("x.pdf").toStdString()));
        QVERIFY(!extractImagesFromDicom(nullptr, m_dir.filePath("pages").toStdString()));

        QVariantMap map = request(refraction(-1.0, 0.0, 0), {}, "OD");
        map.insert("attachments", QVariantList{attachment(pdfDocument(1), "report.pdf", "application/pdf")});
        const QString path = write(map);
        DcmFileFormat file;
        QVERIFY(file.loadFile(path.toStdString().c_str()).good());
        QVERIFY(!extractPDFFromDicom(file.getDataset(), ""));
        // A file that cannot be written is a failure, and leaves nothing behind.
        QVERIFY(!extractPDFFromDicom(file.getDataset(), missingFolder.toStdString()));
        QVERIFY(!QFileInfo::exists(missingFolder));
        QVERIFY(!extractImagesFromDicom(file.getDataset(), m_dir.filePath("no pages").toStdString()));

        const QString measurements = write(request(refraction(-1.0, 0.0, 0), {}, "OD"));
        DcmFileFormat plain;
        QVERIFY(plain.loadFile(measurements.toStdString().c_str()).good());
        QVERIFY(!extractPDFFromDicom(plain.getDataset(), m_dir.filePath("none.pdf").toStdString()));
        QVERIFY(!QFileInfo::exists(m_dir.filePath("none.pdf")));
    }

    void pagesReadBackAndDecodeToTheirPages()
    {
        const QList<QColor> colors{Qt::red, Qt::green, Qt::blue};
        QVariantList pages;
        QList<QByteArray> jpegs;
        for (const QColor& color : colors) {
            jpegs << jpegPage(400, 560, color);
            pages << attachment(jpegs.last(), "page.jpg", "image/jpeg");
        }
        QVariantMap map = request(refraction(-1.0, 0.0, 0), {}, "OD");
        map.insert("attachments", pages);
        const QString path = write(map);
        QVERIFY(!path.isEmpty());
        const QString text = dump(path);
        QCOMPARE(value(text, "0028,0008"), "3");
        QCOMPARE(value(text, "0002,0010"), "1.2.840.10008.1.2.4.50");

        DcmFileFormat file;
        QVERIFY(file.loadFile(path.toStdString().c_str()).good());
        const QString folder = m_dir.filePath("pages");
        QVERIFY(extractImagesFromDicom(file.getDataset(), folder.toStdString()));
        for (int n = 0; n < jpegs.size(); ++n)
            QCOMPARE(readFile(QStringLiteral("%1/img_%2.jpg").arg(folder).arg(n)), jpegs.at(n));

        if (QStandardPaths::findExecutable("dcmj2pnm").isEmpty())
            QSKIP("dcmj2pnm is not installed");
        const QString frames = m_dir.filePath("frames");
        QDir().mkpath(frames);
        QProcess decoder;
        decoder.start("dcmj2pnm", {"--all-frames", "--write-png", path, frames + "/frame"});
        QVERIFY(decoder.waitForFinished(60000));
        QCOMPARE(decoder.exitCode(), 0);
        const QStringList decoded = QDir(frames).entryList(QDir::Files, QDir::Name);
        QCOMPARE(decoded.size(), colors.size());
        for (int n = 0; n < colors.size(); ++n) {
            const QImage image(QStringLiteral("%1/frame.%2.png").arg(frames).arg(n));
            QCOMPARE(image.size(), QSize(400, 560));
            const QColor pixel = image.pixelColor(300, 450);
            QVERIFY2(qAbs(pixel.red() - colors.at(n).red()) < 24 &&
                         qAbs(pixel.green() - colors.at(n).green()) < 24 &&
                         qAbs(pixel.blue() - colors.at(n).blue()) < 24,
                     qPrintable(QStringLiteral("frame %1 is %2").arg(n).arg(pixel.name())));
        }
    }

    void uidsAreValidStableAndPerPatient_data()
    {
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("UUID root") << "2.25"
                                   << "2.25.";
        QTest::newRow("registered root") << "1.3.6.1.4.1.99999"
                                         << "1.3.6.1.4.1.99999.2.1.";
        QTest::newRow("root too long for the layout") << "1.3.6.1.4.1.99999.1234.5678.90"
                                                      << "2.25.";
    }

    void uidsAreValidStableAndPerPatient()
    {
        QFETCH(QString, root);
        QFETCH(QString, prefix);
        const QVariantMap ann = request(refraction(-1.25, -0.5, 175), {}, "OD");
        QVariantMap bob = ann;
        bob.insert("patient", QVariantMap{{"name", "Bob Example"}, {"id", "P-1002"}});

        QStringList texts;
        for (const QVariantMap& map : {ann, ann, bob}) {
            const QString path = writeRecord(map, root.toStdString());
            QVERIFY(!path.isEmpty());
            texts << dump(path);
        }
        const QRegularExpression valid(QStringLiteral(R"(^(0|[1-9]\d*)(\.(0|[1-9]\d*))*$)"));
        for (const QString& text : texts) {
            for (const char* tag : {"0008,0018", "0020,000d", "0020,000e", "0002,0003"}) {
                const QString uid = value(text, tag);
                QVERIFY2(valid.match(uid).hasMatch() && uid.size() <= 64, qPrintable(uid));
                QVERIFY2(uid.startsWith(prefix), qPrintable(uid));
            }
            QVERIFY(value(text, "0020,000d") != value(text, "0020,000e"));
            QCOMPARE(value(text, "0008,0018"), value(text, "0002,0003"));
        }
        QCOMPARE(value(texts[1], "0020,000d"), value(texts[0], "0020,000d"));
        QCOMPARE(value(texts[1], "0020,000e"), value(texts[0], "0020,000e"));
        QVERIFY(value(texts[1], "0008,0018") != value(texts[0], "0008,0018"));
        QVERIFY(value(texts[2], "0020,000d") != value(texts[0], "0020,000d"));
    }

    void patientValuesAreMadeValid_data()
    {
        QTest::addColumn<QVariantMap>("patient");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("expected");

        const QStringList words{"Ann", "Maria", "de", "la", "Cruz", "van", "Berg"};
        for (int n = 1; n <= 7; ++n) {
            const QString name = words.mid(0, n).join(' ');
            QTest::newRow(qPrintable(QStringLiteral("%1 words").arg(n)))
                << QVariantMap{{"name", name}, {"id", "P-1"}} << "0010,0010" << name;
        }
        QTest::newRow("component delimiters")
            << QVariantMap{{"name", "Maria^X"}, {"id", "P-1"}} << "0010,0010"
            << "Maria X";
        QTest::newRow("long name") << QVariantMap{{"name", QString(70, QChar(0x00E9))}, {"id", "P-1"}}
                                   << "0010,0010" << QString(32, QChar(0x00E9));
        QTest::newRow("backslash in an id") << QVariantMap{{"name", "Ann"}, {"id", "P\\1"}} << "0010,0020"
                                            << "P 1";
        QTest::newRow("female") << QVariantMap{{"name", "Ann"}, {"id", "P-1"}, {"sex", "Female"}}
                                << "0010,0040"
                                << "F";
        QTest::newRow("male") << QVariantMap{{"name", "Ann"}, {"id", "P-1"}, {"sex", "M"}} << "0010,0040"
                              << "M";
        QTest::newRow("unknown sex") << QVariantMap{{"name", "Ann"}, {"id", "P-1"}, {"sex", "U"}}
                                     << "0010,0040"
                                     << "";
        const QString occupation = QStringLiteral("Senior optometry lab technician");
        QTest::newRow("long occupation")
            << QVariantMap{{"name", "Ann"}, {"id", "P-1"}, {"occupation", occupation}} << "0010,4000"
            << "Occupation: " + occupation;
        QTest::newRow("short occupation")
            << QVariantMap{{"name", "Ann"}, {"id", "P-1"}, {"occupation", "Teacher"}} << "0010,2180"
            << "Teacher";
        QTest::newRow("long telephone")
            << QVariantMap{{"name", "Ann"}, {"id", "P-1"}, {"phoneNumber", "+44 20 7946 0958 ext 12"}}
            << "0010,4000"
            << "Telephone: +44 20 7946 0958 ext 12";
        QTest::newRow("invalid birth date")
            << QVariantMap{{"name", "Ann"}, {"id", "P-1"}, {"birthDate", "20231301"}} << "0010,0030"
            << "";
    }

    void patientValuesAreMadeValid()
    {
        QFETCH(QVariantMap, patient);
        QFETCH(QString, tag);
        QFETCH(QString, expected);
        QVariantMap map = request(refraction(-1.25, -0.5, 175), {}, "OD");
        map.insert("patient", patient);
        const QString path = write(map);
        QVERIFY(!path.isEmpty());
        const QString text = dump(path);
        QCOMPARE(value(text, tag), expected);
        QVERIFY(!value(text, "0010,0010").contains('^'));
        QVERIFY(value(text, "0010,0010").size() <= 64);
        if (!haveValidator())
            QSKIP("dciodvfy is not installed");
        const QStringList errors = validatorErrors(path);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    }

    void refusalsWriteNothing_data()
    {
        QTest::addColumn<QVariantMap>("map");
        QVariantMap noId = request(refraction(-1.0, 0.0, 0), {}, "OD");
        noId.insert("patient", QVariantMap{{"name", "Ann"}});
        QTest::newRow("no patient id") << noId;
        QTest::newRow("no clinical data") << request({}, {}, "OD");
        QVariantMap large = request(refraction(-1.0, 0.0, 0), {}, "OD");
        large.insert("attachments",
                     QVariantList{attachment(QByteArray(10485761, 'x'), "report.pdf", "application/pdf")});
        QTest::newRow("attachment over 10 MiB") << large;
    }

    void refusalsWriteNothing()
    {
        QFETCH(QVariantMap, map);
        QString message;
        QVERIFY(write(map, &message).isEmpty());
        QVERIFY(message.startsWith("[ERROR] There was an error trying to generate DICOM"));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("file%1.dcm").arg(m_count))));
        QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("file%1.dcm.part").arg(m_count))));
    }

    void loggerFiltersAndRoutes()
    {
        DicomLogger& logger = DicomLogger::instance();
        std::ostringstream stream;
        logger.clearCustomHandler();
        logger.setOutputStream(stream);
        logger.log(DicomLogger::DEBUG, "hidden");
        logger.log(DicomLogger::INFO, "shown");
        logger.log(DicomLogger::WARN, "part", "tagged");
        logger.setLevel(DicomLogger::ERROR);
        logger.log(DicomLogger::WARN, "hidden");
        logger.log(DicomLogger::ERROR, "");
        logger.setEnabled(false);
        logger.log(DicomLogger::ERROR, "hidden");
        logger.setEnabled(true);
        logger.setLevel(DicomLogger::INFO);
        QCOMPARE(QString::fromStdString(stream.str()), "[INFO]  shown\n[WARN]  [part] tagged\n[ERROR] \n");

        std::string handled;
        logger.setCustomHandler(
            [&handled](DicomLogger::LogLevel, const std::string& text) { handled += text; });
        logger.log(DicomLogger::INFO, "part", "to the handler");
        logger.setOutputStream(std::cerr);
        logger.clearCustomHandler();
        QCOMPARE(QString::fromStdString(handled), "[part] to the handler");
        QCOMPARE(QString::fromStdString(stream.str()).count('\n'), 3);
    }
};

QTEST_MAIN(TestDicomWriter)
#include "tst_dicomwriter.moc"
