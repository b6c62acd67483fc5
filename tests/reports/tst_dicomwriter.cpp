#include "bvdicomwrapper.h"
#include "dicomchecks.h"
#include "testenvironment.h"

#include <QDir>
#include <QRegularExpression>
#include <QSignalSpy>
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

    // Writes the map through the worker object; the file's path, or "" after a failure.
    QString write(const QVariantMap& map, QString* message = nullptr)
    {
        BVDicomWrapper wrapper;
        QSignalSpy created(&wrapper, &BVDicomWrapper::dicomCreated);
        const QString path = m_dir.filePath(QStringLiteral("file%1.dcm").arg(++m_count));
        const bool ok = wrapper.generateDicom(path, map);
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
        const QString text = dump(path);
        QCOMPARE(value(text, "0008,0016"), sopClass);
        QCOMPARE(value(text, "0002,0002"), sopClass);
        QCOMPARE(value(text, "0008,0060"), modality);
        QCOMPARE(value(text, "0020,0060"), laterality);
        QVERIFY(values(text, "0020,0062").isEmpty());
        QCOMPARE(value(text, "0010,0010"), "Ann Example");
        QCOMPARE(value(text, "0010,0040"), "F");
        if (!haveValidator())
            QSKIP("dciodvfy is not installed");
        const QStringList errors = validatorErrors(path);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    }
};

QTEST_MAIN(TestDicomWriter)
#include "tst_dicomwriter.moc"
