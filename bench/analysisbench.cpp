// Times the detailed-results job: one eye's report road (three wavefront map pictures, four
// point-spread functions, four letter pictures, every file written), first for a typical
// eye, then for a strong myope with a wide pupil; per stage, and both eyes at once. The
// screen's road (surfaces instead of maps) is timed as well.
//
// Usage: bench_analysis [runs = 20]
//        bench_analysis --input FILE --out DIR
// The second form runs one job on a result given as JSON and leaves every picture it makes
// in DIR under the program's own names. FILE holds either
//   {"road": "page", "zernikes": [21 values, µm], "pupil_size": mm, "autorefraction": [S, C, A],
//    "subjective": [...], "current_glasses": [...], "cylinder_notation": 0}
// or
//   {"road": "report", "eye": 1, "result": {"spotSize": mm, "s": .., "c": .., "a": ..,
//    "zk0": .., …, "zk20": ..}, "subjective": [...], "current_glasses": [...]}
#include "aberrometrymathlibrary.h"
#include "detailedresults.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// One test case, in the form the report takes: both reportJob() and pageJob() draw their input
// from it. `name` is only the printed heading and is not owned, so it has to be a literal.
struct Eye
{
    const char* name;
    QVariantMap result;
    QVariantList subjective;
    QVariantList currentGlasses;
};

// A result map as the report reads it: the refraction, its second-order terms over the
// pupil, and higher-order terms.
QVariantMap resultFor(double sphere, double cylinder, double axis, double pupilDiameter,
                      const std::vector<std::pair<int, double>>& higherOrder)
{
    // The refraction is first turned into three power values, which the next call spreads over the
    // pupil. That call wants the radius, hence the halving: a 5 mm pupil goes in as 2.5.
    const QList<float> pwv = AberrometryMathLibrary::prescriptionToPWV({sphere, cylinder, axis});
    const Eigen::MatrixXf row =
        AberrometryMathLibrary::calculateZernikesFromPWV(pwv[0], pwv[1], pwv[2], float(pupilDiameter / 2));
    QVariantMap result{{"spotSize", pupilDiameter}, {"s", sphere}, {"c", cylinder}, {"a", axis}};
    for (int j = 0; j < 21; ++j)
        result.insert(QStringLiteral("zk%1").arg(j), double(row(0, j)));
    // insert() replaces, so these values override what the refraction gave for the same index.
    // Indexes absent from the list, such as 15 and 19, keep the computed value.
    for (const auto& [j, c] : higherOrder)
        result.insert(QStringLiteral("zk%1").arg(j), c);
    return result;
}

// Eight entries: the three numbers, then "-" in the five places that have no value here.
QVariantList prescription(double sphere, double cylinder, double axis)
{
    return {sphere, cylinder, axis, "-", "-", "-", "-", "-"};
}

// Pairs of index and coefficient, shared by both eyes, so that the two cases differ in refraction
// and pupil only.
const std::vector<std::pair<int, double>> kUsualHigherOrder = {
    {6, 0.04},   {7, -0.09}, {8, 0.06},  {9, -0.03},  {10, 0.02},  {11, 0.02}, {12, 0.08},
    {13, -0.02}, {14, 0.01}, {16, 0.01}, {17, -0.01}, {18, 0.005}, {20, 0.01}};

Eye typicalEye()
{
    return {"typical eye (-2.50 / -0.75 x 10, 5 mm)", resultFor(-2.5, -0.75, 10, 5.0, kUsualHigherOrder),
            prescription(-2.25, -0.75, 10), prescription(-2.0, -0.5, 15)};
}

Eye strongMyope()
{
    return {"-8 D eye (-8.00 / -0.50 x 180, 7 mm)", resultFor(-8.0, -0.5, 180, 7.0, kUsualHigherOrder),
            prescription(-7.75, -0.5, 180), prescription(-7.0, 0.0, 0)};
}

// Takes its own copy because it sorts. {3, 1, 10, 2} becomes {1, 2, 3, 10} and gives 2.5, the mean
// of the middle two; an empty list gives 0 instead of reading past its end.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : (v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]));
}

// The check for an empty list is needed because max_element would then return end(), which must
// not be dereferenced.
double worst(const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
}

// The job is only given its input here; the work starts when runOnThreads() starts its thread. The
// caller owns the job and has to keep it until that thread has ended.
std::unique_ptr<DetailedResults> reportJob(const QString& dir, const Eye& eye, int eyeNumber)
{
    auto job = std::make_unique<DetailedResults>(dir);
    job->setDetailedValuesPDF(eye.result, eye.subjective, eye.currentGlasses, eyeNumber);
    return job;
}

// Feeds the screen's road from the same eye as the report's, so that the two timings can be
// compared. The result map is taken apart into the separate lists setZernikeValues() expects.
std::unique_ptr<DetailedResults> pageJob(const QString& dir, const Eye& eye)
{
    QVariantList zernikes;
    // The first three coefficients go in as 0 whatever the result holds; the other eighteen are
    // copied from "zk3" to "zk20".
    for (int j = 0; j < 21; ++j)
        zernikes << (j < 3 ? 0.0 : eye.result.value(QStringLiteral("zk%1").arg(j)).toDouble());
    QVariantList autorefraction{eye.result["s"], eye.result["c"], eye.result["a"]};
    auto job = std::make_unique<DetailedResults>(dir);
    job->setZernikeValues(zernikes, eye.result["spotSize"].toFloat(), autorefraction, eye.subjective,
                          eye.currentGlasses, 0);
    return job;
}

// Runs jobs each on a thread of its own, the way the facade and the report do, and returns
// the wall time until the last has finished.
double runOnThreads(const std::vector<DetailedResults*>& jobs, bool report)
{
    // Holds the threads until the function returns, which is after every wait() below: a QThread
    // must not be destroyed while it runs.
    std::vector<std::unique_ptr<QThread>> threads;
    for (DetailedResults* job : jobs) {
        auto thread = std::make_unique<QThread>();
        // Once the job lives on the thread, started() calls its slot there and not on the caller's
        // thread. The job must have no parent for the move to work.
        job->moveToThread(thread.get());
        if (report)
            QObject::connect(thread.get(), &QThread::started, job,
                             &DetailedResults::generateImagesFromPrescription);
        else
            QObject::connect(thread.get(), &QThread::started, job,
                             &DetailedResults::generateImagesforDetailedResultsPage);
        // The thread object itself belongs to the calling thread, which sits in wait() below
        // without an event loop. A queued quit() would never be delivered and the wait would not
        // end, so it is called directly from the job's thread.
        QObject::connect(job, &DetailedResults::allImagesSaved, thread.get(), &QThread::quit,
                         Qt::DirectConnection);
        threads.push_back(std::move(thread));
    }
    // Started after all jobs have been wired up, so the time covers starting the threads, the work
    // and the threads' end, but not the preparation.
    QElapsedTimer clock;
    clock.start();
    for (auto& thread : threads)
        thread->start();
    // Waiting for the threads one after the other still gives the time of the slowest: if the
    // first takes 80 ms and the second 100 ms, the second wait lasts only the remaining 20 ms.
    for (auto& thread : threads)
        thread->wait();
    return clock.nsecsElapsed() / 1e6;
}

// Measures one eye on both roads, one job at a time, and then the report road with two jobs side
// by side. Each run builds a fresh job, so no run starts from the results of an earlier one.
void benchEye(const Eye& eye, const QString& dir, int runs)
{
    std::printf("\n%s\n", eye.name);
    struct Road
    {
        const char* name;
        bool report;
    };
    for (const Road road :
         {Road{"report road (maps, files)", true}, Road{"screen road (surfaces, files)", false}}) {
        std::vector<double> totals;
        std::vector<DetailedResults::StageTimes> stages;
        bool saved = true;
        for (int run = 0; run < runs; ++run) {
            auto job = road.report ? reportJob(dir, eye, 1) : pageJob(dir, eye);
            // Without a receiver object the lambda runs on the job's thread. `saved` is read only
            // after that thread has been waited for, and &= lets one failed run mark the whole
            // row.
            QObject::connect(job.get(), &DetailedResults::allImagesSaved, [&](bool ok) { saved &= ok; });
            totals.push_back(runOnThreads({job.get()}, road.report));
            // Read after runOnThreads() has returned, when the job's thread no longer writes to
            // them.
            stages.push_back(job->stageTimes());
        }
        // Picks one stage by member pointer and takes its median over the runs. Each stage is
        // ranked on its own, so the printed stages need not add up to the median total.
        const auto stage = [&](double DetailedResults::StageTimes::*member) {
            std::vector<double> v;
            for (const auto& s : stages)
                v.push_back(s.*member);
            return median(v);
        };
        std::printf("  %-30s median %6.1f ms   worst %6.1f ms   (%d runs%s)\n", road.name, median(totals),
                    worst(totals), runs, saved ? "" : ", WRITES FAILED");
        std::printf("    stages (median): point-spread %.1f, basis %.1f, letters %.1f, %s %.1f, files %.1f, "
                    "removal %.1f ms\n",
                    stage(&DetailedResults::StageTimes::pointSpread),
                    stage(&DetailedResults::StageTimes::basis), stage(&DetailedResults::StageTimes::letters),
                    road.report ? "maps" : "surfaces",
                    road.report ? stage(&DetailedResults::StageTimes::maps)
                                : stage(&DetailedResults::StageTimes::surfaces),
                    stage(&DetailedResults::StageTimes::files), stage(&DetailedResults::StageTimes::removal));
    }

    // The same eye is given twice, as numbers 1 and 2. Comparing this with the single report above
    // shows how much the two jobs slow each other down.
    std::vector<double> both;
    for (int run = 0; run < runs; ++run) {
        auto right = reportJob(dir, eye, 1);
        auto left = reportJob(dir, eye, 2);
        both.push_back(runOnThreads({right.get(), left.get()}, true));
    }
    std::printf("  %-30s median %6.1f ms   worst %6.1f ms\n", "both eyes in parallel (report)", median(both),
                worst(both));
}

// A member that is missing or no array becomes an empty list, so optional inputs need no check by
// the caller.
QVariantList listOf(const QJsonValue& value)
{
    return value.toArray().toVariantList();
}

// Runs one job from a JSON file, on the calling thread and without repeats. The result is the exit
// code: 0 when every picture was written, 1 when not, 2 when the input or the folder cannot be
// used.
int runInput(const QString& inputPath, const QString& outDir)
{
    QFile file(inputPath);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(inputPath));
        return 2;
    }
    QJsonParseError error;
    const QJsonObject input = QJsonDocument::fromJson(file.readAll(), &error).object();
    // Only a parse error is caught here. Valid JSON that is no object leaves `input` empty and is
    // turned away further down, where "road" is then neither of the two names.
    if (error.error != QJsonParseError::NoError) {
        std::fprintf(stderr, "%s is not JSON: %s\n", qPrintable(inputPath), qPrintable(error.errorString()));
        return 2;
    }
    if (!QDir().mkpath(outDir)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(outDir));
        return 2;
    }
    // The closing slash is part of what the job is given, just as main() adds it to the temporary
    // folder's path.
    const QString dir = QDir(outDir).absolutePath() + QLatin1Char('/');
    const QString road = input.value("road").toString();
    DetailedResults job(dir);
    if (road == QLatin1String("page")) {
        // Only the page road connects this summary. It has to be in place before the job runs, as
        // a signal sent earlier is lost.
        QObject::connect(&job, &DetailedResults::sendSurfaces2MainController,
                         [](QJsonArray all, QJsonArray lower, QJsonArray higher, float arcmin, float maxAll,
                            float maxLower, float maxHigher, QVariantList) {
                             std::printf(
                                 "surfaces: %lld / %lld / %lld points, largest %.3f / %.3f / %.3f um, "
                                 "arcmin %.1f\n",
                                 qlonglong(all.size()), qlonglong(lower.size()), qlonglong(higher.size()),
                                 maxAll, maxLower, maxHigher, arcmin);
                         });
        job.setZernikeValues(listOf(input.value("zernikes")),
                             static_cast<float>(input.value("pupil_size").toVariant().toDouble()),
                             listOf(input.value("autorefraction")), listOf(input.value("subjective")),
                             listOf(input.value("current_glasses")),
                             input.value("cylinder_notation").toInt());
    } else if (road == QLatin1String("report")) {
        job.setDetailedValuesPDF(input.value("result").toObject().toVariantMap(),
                                 listOf(input.value("subjective")), listOf(input.value("current_glasses")),
                                 input.value("eye").toInt(1));
    } else {
        std::fprintf(stderr, "\"road\" must be \"page\" or \"report\"\n");
        return 2;
    }
    // Starts as false, so a job that ends without reporting anything counts as not written.
    bool saved = false;
    QObject::connect(&job, &DetailedResults::allImagesSaved, [&](bool ok) { saved = ok; });
    QElapsedTimer clock;
    clock.start();
    if (road == QLatin1String("page"))
        job.generateImagesforDetailedResultsPage();
    else
        job.generateImagesFromPrescription();
    std::printf("%s road: %.1f ms, %s\n", qPrintable(road), clock.nsecsElapsed() / 1e6,
                saved ? "every picture written" : "SOME PICTURES WERE NOT WRITTEN");
    // Lists whatever PNG files the folder holds, sorted by name, including those left there by
    // earlier runs.
    for (const QString& name : QDir(dir).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name))
        std::printf("  %s%s\n", qPrintable(dir), qPrintable(name));
    return saved ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    // Has to be set before the application object exists, because its constructor loads the
    // platform plugin. A platform chosen by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The interface font, as the program sets it.
    const QStringList families = QFontDatabase::applicationFontFamilies(
        QFontDatabase::addApplicationFont(":/assets/fonts/BentonSansRegular.ttf"));
    // If the font cannot be loaded the list of families is empty and the default font stays in
    // use.
    if (!families.isEmpty())
        QGuiApplication::setFont(QFont(families.first()));

    const QStringList args = app.arguments();
    const qsizetype input = args.indexOf(QStringLiteral("--input"));
    const qsizetype out = args.indexOf(QStringLiteral("--out"));
    // Index 0 is the program itself and -1 means absent, so a match is above 0. Either option
    // alone selects the second form, which then insists on both.
    if (input > 0 || out > 0) {
        // Each option needs a word after it: with "--input a.json --out" the index of --out is 3
        // of 4 arguments, 3 + 1 >= 4, and the usage line is shown.
        if (input < 0 || out < 0 || input + 1 >= args.size() || out + 1 >= args.size()) {
            std::fprintf(stderr, "usage: bench_analysis --input FILE --out DIR\n");
            return 2;
        }
        return runInput(args.at(input + 1), args.at(out + 1));
    }

    // A count that is no number reads as 0 and is raised to 1, so there is at least one run to
    // take a median of.
    const int runs = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 20;
    // Takes the pictures of every run and is deleted with them when main() returns.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }
    std::printf("detailed-results job, %d runs each, %d cores\n", runs, QThread::idealThreadCount());
    benchEye(typicalEye(), dir.path() + QLatin1Char('/'), runs);
    benchEye(strongMyope(), dir.path() + QLatin1Char('/'), runs);
    return 0;
}
