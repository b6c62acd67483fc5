// Times a full PDF report as the facade makes it: all seven sections, both eyes measured
// by the keratometer model (so both wavefront pages), the picture jobs of both eyes
// included, through the report job and its threads; the median of the runs.
//
// Usage: bench_report [runs = 10]
#include "aberrometrymathlibrary.h"
#include "languagedatabaseinstaller.h"
#include "pdfreportjob.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Builds one eye's result map: the prescription becomes a power vector, and that with the pupil
// radius gives the Zernike row that fills zk0 to zk20. The keratometer values are fixed, so both
// eyes get the same ones.
QVariantMap resultFor(double sphere, double cylinder, double axis, double pupilDiameter, const QString& time)
{
    const QList<float> pwv = AberrometryMathLibrary::prescriptionToPWV({sphere, cylinder, axis});
    // The call takes a radius, so a pupil of 5.0 goes in as 2.5. The row must hold at least 21
    // values, since the loop below reads columns 0 to 20.
    const Eigen::MatrixXf row =
        AberrometryMathLibrary::calculateZernikesFromPWV(pwv[0], pwv[1], pwv[2], float(pupilDiameter / 2));
    QVariantMap result{{"spotSize", pupilDiameter},
                       {"s", sphere},
                       {"c", cylinder},
                       {"a", axis},
                       {"se", sphere + cylinder / 2},
                       {"measureMode", 0},
                       {"kErrorType", 0},
                       {"serialNumber", "K2300117"},
                       {"softwareVersion", "8.1.0"},
                       {"dateTime", time},
                       {"kAvgDiopter", 43.5},
                       {"kCylDiopter", -0.75},
                       {"k1Diopter", 43.1},
                       {"k2Diopter", 43.9}};
    for (int j = 0; j < 21; ++j)
        result.insert(QStringLiteral("zk%1").arg(j), double(row(0, j)));
    // Runs after the loop above because insert replaces a key's value: zk6, zk7, zk8 and zk12 end
    // up with these fixed numbers whatever the prescription, and the other coefficients keep the
    // computed ones.
    for (const auto& [j, c] :
         std::vector<std::pair<int, double>>{{6, 0.04}, {7, -0.09}, {8, 0.06}, {12, 0.08}})
        result.insert(QStringLiteral("zk%1").arg(j), c);
    return result;
}

QVariantList column(const char* sphere, const char* cylinder, const char* axis)
{
    return {sphere, cylinder, axis, "-", "-", "-", "0.1", "0"};
}

ReportRequest fullRequest(const QString& pdfPath)
{
    ReportRequest r;
    r.patientName = "Bench Patient";
    r.patientID = "B-0001";
    r.patientBirthday = "05/03/2012";
    r.patientGender = "Other";
    r.patientAdditionalComments = QString("A comment of some length. ").repeated(20);
    QVariantList conditions;
    // The list's size is read before the new entry is added, so the first key (size 0) is checked,
    // the second (size 1) is not, and so on: five of the ten end up checked.
    for (const char* key : {"Cataracts", "CornealInflammation", "CornealOpacity", "DryEye", "Glaucoma",
                            "HighIOP", "Keratoconus", "Presbyopia", "Pterygium", "Strabismus"})
        conditions << QVariantMap{{"key", key}, {"checked", conditions.size() % 2 == 0}};
    r.patientOcularConditions = conditions;
    r.autorrefractionOD = resultFor(-2.5, -0.75, 10, 5.0, "05/03/2025 10:15:00");
    r.autorrefractionOS = resultFor(-2.0, -0.5, 170, 5.0, "05/03/2025 10:16:00");
    r.subjectiveRefractionOD = column("-2.25", "-0.75", "10");
    r.subjectiveRefractionOS = column("-1.75", "-0.50", "170");
    r.currentGlassesOD = column("-2.00", "-0.50", "15");
    r.currentGlassesOS = column("-1.50", "-0.50", "165");
    for (int i = 0; i < 7; ++i)
        r.componentList << QVariantMap{{"checked", true}};
    r.pdfPath = pdfPath;
    r.languageID = "EN";
    return r;
}

// Takes its own copy so that sorting leaves the caller's run order alone. Ten values average the
// sorted items 4 and 5, nine give item 4, and an empty list gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : (v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]));
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir root;
    // Both variables must be set this early: the platform plug-in is chosen when the application
    // object is made, and the data folder asked for below then lies in the temporary folder, not
    // in the user's own.
    qputenv("XDG_DATA_HOME", root.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Text that is not a number converts to 0, which qMax raises to one run.
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;

    const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    const QString images = appData + "/detailedResults/";
    const QString reports = appData + "/pdfReport/";
    QDir().mkpath(images);
    QDir().mkpath(reports);
    if (!LanguageDatabaseInstaller(appData + "/patients/Databases/").install()) {
        std::fprintf(stderr, "could not install the translation database\n");
        return 1;
    }

    PdfReportJob job(images, reports);
    job.setViewer([](const QString&) {});
    std::vector<double> times;
    std::vector<double> pictureTimes;
    for (int run = 0; run <= runs; ++run) {
        QEventLoop loop;
        bool ok = false;
        QString message;
        const auto connection =
            QObject::connect(&job, &PdfReportJob::finished, [&](bool done, QString why, int) {
                ok = done;
                message = why;
                loop.quit();
            });
        QElapsedTimer clock;
        double picturesMs = 0;
        const auto started = QObject::connect(&job, &PdfReportJob::pdfReportStart,
                                              [&] { picturesMs = clock.nsecsElapsed() / 1e6; });
        clock.start();
        job.generate(fullRequest(root.path() + QStringLiteral("/report%1.pdf").arg(run)), {}, {});
        // Limits the wait to two minutes. If this timer ends the loop, ok is still false and the
        // run is reported as failed with an empty message. A timer left over from a finished run
        // does nothing once its loop is gone.
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        const double ms = clock.nsecsElapsed() / 1e6;
        // The lambdas hold references to this pass's locals while the job lives on, so they are
        // cut off before the pass ends; otherwise the next run's signals would write to dead
        // variables.
        QObject::disconnect(connection);
        QObject::disconnect(started);
        if (!ok) {
            std::fprintf(stderr, "the report failed: %s\n", qPrintable(message));
            return 1;
        }
        if (run == 0)
            continue; // the first run registers the fonts and warms the caches
        times.push_back(ms);
        pictureTimes.push_back(picturesMs);
        std::printf("run %2d: %7.1f ms (pictures %7.1f ms)\n", run, ms, picturesMs);
    }
    std::printf(
        "full report (7 sections, both eyes, picture jobs), median of %d: %.1f ms (target < 1000 ms)\n", runs,
        median(times));
    // A median of its own, so it may come from another run than the median total above.
    std::printf("  of which the picture jobs, median: %.1f ms\n", median(pictureTimes));
    return 0;
}
