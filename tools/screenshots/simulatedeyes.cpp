// Pictures of the simulated device's eyes, for review: a myope, a hyperope and an
// astigmat of devicesim's data sets (an eye of the newest patient of the first seed that
// has one). For each, the detailed results screen as the device section opens it for
// that shadow entry, at 420 and 1280 px wide and scrolled from top to bottom, and the
// PDF report of the eye with its visual-acuity simulation, wavefront maps and Zernike
// chart, its pages rendered to PNG with pdftoppm. The patient's new glasses (subjective
// refraction) are the measured refraction to the quarter dioptre; the current glasses
// are weaker. The program's own start-up runs, in a temporary data folder.
//
//   simulated_eyes [output folder = ./simulated-eyes]
// The 3-D wavefront view needs OpenGL: run it on an X server (xvfb-run, as
// take_screenshots.sh does).
#include "applicationstartup.h"
#include "maincontroller.h"
#include "pdfreportjob.h"
#include "simdataset.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QJsonArray>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cmath>
#include <functional>

namespace {

// Passed to every SimDataSet that findEye builds; changing it changes the sets searched, and so
// possibly which eye each case gets.
constexpr int kResultsPerSet = 8;
// Used both to build the data sets and to open the results screen, so that the entry and the
// serial number shown with it belong together.
const QString kSerialNumber = QStringLiteral("K2400001");

// One kind of eye to picture. `name` goes into log lines, the report's patient name and the file
// names, so it must be unique among the cases or pictures would overwrite each other.
struct EyeCase
{
    const char* name;
    std::function<bool(double sphere, double cylinder)> fits;
    // The current glasses of such an eye, from its measured sphere and cylinder.
    std::function<std::pair<double, double>(double sphere, double cylinder)> glasses;
};

// Limits are in dioptres and compared with the unrounded measured values. Both spherical cases
// accept at most half a dioptre of cylinder, so blur comes mainly from the sphere.
const EyeCase kCases[] = {
    {"myope", [](double s, double c) { return s <= -3.25 && c >= -0.5; },
     [](double s, double c) {
         // One dioptre short of full correction: a measured -3.25 gives glasses of -2.25.
         return std::pair{s + 1.0, c};
     }},
    {"hyperope", [](double s, double c) { return s >= 1.5 && c >= -0.5; },
     [](double s, double c) {
         return std::pair{s - 1.0, c};
     }},
    {"astigmat", [](double s, double c) { return c <= -2.25 && std::abs(s + c / 2) <= 1.0; },
     [](double s, double c) {
         // Glasses with the spherical equivalent and no cylinder: +1.00 / -2.50 gives -0.25 /
         // 0.00, which leaves the astigmatism uncorrected. The same equivalent must lie within one
         // dioptre of zero for the eye to fit.
         return std::pair{s + c / 2, 0.0};
     }},
};

// Result of the search. An empty `entry` means that nothing fitted; the seed then stays 0, which
// the search never tries because it starts at 1.
struct Found
{
    quint32 seed = 0;
    QJsonObject entry;
    QString eye;
    int patientId = 0;
};

// The first shadow entry of a measured refraction that fits the case.
Found findEye(const EyeCase& eyeCase)
{
    // Seeds are tried in ascending order, the right eye before the left within each, and the first
    // match ends the search. The upper bound makes an unsatisfiable case end with an empty result
    // instead of looping forever.
    for (quint32 seed = 1; seed < 5000; ++seed) {
        const QJsonObject shadow = SimDataSet(seed, kResultsPerSet, kSerialNumber).shadowResults();
        for (const char* side : {"rightEye", "leftEye"}) {
            for (const QJsonValue& value : shadow.value(QLatin1String(side)).toArray()) {
                const QJsonObject entry = value.toObject();
                // Entries not marked for display and those of measure mode 2 are passed over
                // before the case's own limits are tested.
                if (entry.value("display").toBool() && entry.value("measure_mode").toInt() != 2 &&
                    eyeCase.fits(entry.value("s").toDouble(), entry.value("c").toDouble()))
                    return {seed, entry, QLatin1String(side) == QLatin1String("rightEye") ? "OD" : "OS",
                            shadow.value("patientID").toInt()};
            }
        }
    }
    return {};
}

QString dioptres(double value)
{
    // Only positive values need a sign added, since negative ones bring their own: 1.5 becomes
    // "+1.50", -0.5 stays "-0.50" and 0 is "0.00".
    return (value > 0 ? QStringLiteral("+") : QString()) + QString::number(value, 'f', 2);
}

double quarter(double value)
{
    // Halves round away from zero: -3.30 gives -13.2, then -13, so -3.25, while -3.375 gives
    // -13.5, then -14, so -3.50.
    return std::round(value * 4.0) / 4.0;
}

// One eye's prescription rows: sphere, cylinder, axis, spherical equivalent, addition,
// prism, near and far acuity.
QStringList prescription(double sphere, double cylinder, int axis)
{
    // Eight cells in a fixed order, the same number that noPrescription supplies. Without cylinder
    // the axis has no meaning and becomes a dash. Example: +1.00 / -2.50 at 95 yields "+1.00",
    // "-2.50", "95", "-0.25", then the fixed cells.
    return {dioptres(sphere),
            dioptres(cylinder),
            cylinder == 0.0 ? QStringLiteral("-") : QString::number(axis),
            dioptres(sphere + cylinder / 2),
            QStringLiteral("-"),
            QStringLiteral("-"),
            QStringLiteral("0.0"),
            QStringLiteral("0.0")};
}

// The screen's rows of [OD, OS]: the eye's prescription, none for the other eye.
QVariantList rows(const QStringList& column, const QString& eye)
{
    // Turns one column into a list of pairs: for OD the cell "+1.00" becomes ["+1.00", "-"], for
    // OS ["-", "+1.00"].
    QVariantList cells;
    for (const QString& cell : column) {
        const QString none = QStringLiteral("-");
        cells << QVariant(QVariantList{eye == "OD" ? cell : none, eye == "OD" ? none : cell});
    }
    return cells;
}

// Column for the eye that was not measured; its length must match that of prescription.
QVariantList noPrescription()
{
    return QVariantList(8, QStringLiteral("-"));
}

// Polls about every 20 ms. QTest::qWait keeps processing events, without which the awaited QML
// property or signal could not change. The condition is tested once more at the end, so success
// just at the time limit still counts.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs)
        QTest::qWait(20);
    return done();
}

// Drives the already running program through its window and its MainController. It blocks inside
// run but keeps events flowing through the waits, so it has to be called on the GUI thread with
// the window loaded.
class EyesDriver
{
public:
    explicit EyesDriver(QString outputDir)
        : m_outputDir(std::move(outputDir))
    {}

    int run()
    {
        QQuickWindow* window = nullptr;
        for (QWindow* candidate : QGuiApplication::topLevelWindows()) {
            // The loop does not stop at the first match, so with several quick windows the last
            // one is used.
            if (auto* quick = qobject_cast<QQuickWindow*>(candidate))
                window = quick;
        }
        auto* facade =
            window ? qobject_cast<MainController*>(window->property("facade").value<QObject*>()) : nullptr;
        if (!facade) {
            qCritical() << "[SimulatedEyes] no host window";
            return 1;
        }
        // Installs a viewer callback that does nothing, so finished reports are left as files.
        facade->pdfReportJob().setViewer([](const QString&) {});
        QDir().mkpath(m_outputDir);
        int failures = 0;
        for (const EyeCase& eyeCase : kCases) {
            const Found found = findEye(eyeCase);
            if (found.entry.isEmpty()) {
                qCritical() << "[SimulatedEyes] no data set holds a" << eyeCase.name;
                ++failures;
                continue;
            }
            const double s = found.entry.value("s").toDouble();
            const double c = found.entry.value("c").toDouble();
            const int a = found.entry.value("a").toInt();
            const auto [glassesSphere, glassesCylinder] = eyeCase.glasses(s, c);
            // The axis goes to the nearest multiple of 5: 93 / 5.0 is 18.6, rounds to 19 and gives
            // 95.
            const QStringList subjective = prescription(quarter(s), quarter(c), 5 * qRound(a / 5.0));
            const QStringList glasses =
                prescription(quarter(glassesSphere), quarter(glassesCylinder), 5 * qRound(a / 5.0));
            // Each arg call fills the lowest-numbered markers still left, so the order of the
            // calls must follow the numbering in the text.
            qInfo().noquote() << QStringLiteral(
                                     "[SimulatedEyes] %1: seed %2, patient %3 %4: %5 / %6 x %7 over "
                                     "%8 mm; new glasses %9 / %10, current glasses %11 / %12")
                                     .arg(QLatin1String(eyeCase.name))
                                     .arg(found.seed)
                                     .arg(found.patientId)
                                     .arg(found.eye, dioptres(s), dioptres(c))
                                     .arg(a)
                                     .arg(found.entry.value("spotSize").toDouble())
                                     .arg(subjective[0], subjective[1], glasses[0], glasses[1]);
            // Declared outside the width loop because the report needs it afterwards; it ends up
            // holding what `open` returned at the last width.
            QVariantMap entry;
            for (const int width : {420, 1280}) {
                window->resize(width, width > 1050 ? 880 : 800);
                QTest::qWait(300);
                QVariant shown;
                // Functions written in QML take and return QVariant, so each argument is wrapped
                // as one, whatever its real type.
                QMetaObject::invokeMethod(
                    window, "open", Q_RETURN_ARG(QVariant, shown),
                    Q_ARG(QVariant, found.entry.toVariantMap()), Q_ARG(QVariant, kSerialNumber),
                    Q_ARG(QVariant, found.patientId), Q_ARG(QVariant, found.eye),
                    Q_ARG(QVariant, rows(subjective, found.eye)), Q_ARG(QVariant, rows(glasses, found.eye)));
                entry = shown.toMap();
                // A screen that is not ready within a minute counts as a failure for this width
                // only; the next width and the report are still tried.
                if (!waitFor([window] { return window->property("ready").toBool(); }, 60000)) {
                    qCritical() << "[SimulatedEyes] the detailed results of the" << eyeCase.name
                                << "were not ready";
                    ++failures;
                    continue;
                }
                QTest::qWait(500);
                bool more = true;
                // Offsets advance by the window height less 120 px, so neighbouring pictures can
                // overlap: at 800 px high they are 0, 680 and 1360. The picture is saved even when
                // `scrollTo` returns false, which makes it the last one; eight is the upper limit.
                for (int page = 0; more && page < 8; ++page) {
                    QVariant below;
                    QMetaObject::invokeMethod(window, "scrollTo", Q_RETURN_ARG(QVariant, below),
                                              Q_ARG(QVariant, page * (window->height() - 120)));
                    more = below.toBool();
                    QTest::qWait(300);
                    save(window->grabWindow(), QStringLiteral("detailed-%1-%2-%3.png")
                                                   .arg(QLatin1String(eyeCase.name))
                                                   .arg(width)
                                                   .arg(page));
                }
                // The position in this list is the number passed to `showCorrection`, so the order
                // must agree with the host window's.
                const char* const corrections[] = {"uncorrected", "autorefraction", "subjective", "glasses"};
                for (int correction = 0; correction < 4; ++correction) {
                    QVariant shownCard;
                    QMetaObject::invokeMethod(window, "showCorrection", Q_RETURN_ARG(QVariant, shownCard),
                                              Q_ARG(QVariant, correction));
                    QTest::qWait(400);
                    // A false return means no picture for this correction, and it is not counted
                    // as a failure.
                    if (shownCard.toBool())
                        save(window->grabWindow(), QStringLiteral("detailed-%1-%2-letter-%3.png")
                                                       .arg(QLatin1String(eyeCase.name))
                                                       .arg(width)
                                                       .arg(QLatin1String(corrections[correction])));
                }
            }
            // One report per eye, after both widths.
            failures += report(*facade, eyeCase.name, entry, found.eye, subjective, glasses) ? 0 : 1;
        }
        return failures ? 1 : 0;
    }

private:
    void save(const QImage& image, const QString& name)
    {
        const QString path = QDir(m_outputDir).filePath(name);
        // A picture that cannot be written is only logged and does not affect the exit code.
        if (!image.save(path))
            qCritical() << "[SimulatedEyes] could not write" << path;
    }

    // The eye's report: patient information, refraction, keratometry, visual-acuity
    // simulation, wavefront maps and Zernike chart; its pages as PNG files.
    bool report(MainController& facade, const char* name, const QVariantMap& entry, const QString& eye,
                const QStringList& subjective, const QStringList& glasses)
    {
        const QString pdf =
            QDir(m_outputDir).filePath(QStringLiteral("report-%1.pdf").arg(QLatin1String(name)));
        QVariantList components;
        // Seven section entries, all checked but the last.
        for (int section = 0; section < 7; ++section)
            components << QVariantMap{{QStringLiteral("checked"), section != 6}};
        const bool right = eye == QLatin1String("OD");
        const QVariantList subjectiveColumn(subjective.begin(), subjective.end());
        const QVariantList glassesColumn(glasses.begin(), glasses.end());
        // Stays empty until the signal arrives, which is how the wait below recognises the end.
        // The connection is made before the report starts, so that an early signal is not missed.
        QList<QVariant> outcome;
        const auto connection = QObject::connect(&facade, &MainController::pdfReportFinished, &facade,
                                                 [&outcome](bool ok, QString message, int) {
                                                     outcome = {ok, message};
                                                 });
        // The measured eye's data goes into the right or left argument of each pair, and the other
        // side gets an empty map or dashes.
        facade.generatePdfReport(
            QStringLiteral("Simulated %1").arg(QLatin1String(name)), QStringLiteral("SIM-1"),
            QStringLiteral("14/02/1990"), QStringLiteral("Female"), QString(), QString(), QString(),
            QString(), QString(), QString(), QVariantMap(), QStringLiteral("Test Store"),
            QStringLiteral("Main Street 1"), QVariantMap(), QVariantList(), QString(), false, QString(),
            right ? entry : QVariantMap(), right ? QVariantMap() : entry,
            right ? subjectiveColumn : noPrescription(), right ? noPrescription() : subjectiveColumn,
            right ? glassesColumn : noPrescription(), right ? noPrescription() : glassesColumn, 0, 0, pdf,
            QVariantList(), QString(), components, false, true, false, false, false, false);
        const bool ended = waitFor([&outcome] { return !outcome.isEmpty(); }, 120000);
        // The lambda refers to the local `outcome`, so it must be disconnected before this method
        // returns; a late signal would otherwise write to a destroyed list.
        QObject::disconnect(connection);
        // `ended` is tested first because after a timeout the list is empty and at(0) would be out
        // of range; value(1) below then just gives an empty message.
        if (!ended || !outcome.at(0).toBool()) {
            qCritical() << "[SimulatedEyes] the report of the" << name
                        << "failed:" << outcome.value(1).toString();
            return false;
        }
        // A prefix, not a file name: pdftoppm appends the page number and the extension.
        const QString pages =
            QDir(m_outputDir).filePath(QStringLiteral("report-%1").arg(QLatin1String(name)));
        // Blocks until pdftoppm ends. A missing or failing tool gives only a warning, as the PDF
        // itself already exists.
        if (QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("110"),
                                                           QStringLiteral("-png"), pdf, pages}) != 0)
            qWarning() << "[SimulatedEyes] pdftoppm did not render" << pdf;
        return true;
    }

    QString m_outputDir;
};

// Global because the start-up function takes no arguments; main sets it before the application
// object exists.
QString g_outputDir;

void scheduleEyes()
{
    // The timer can fire only once the event loop runs, and the delay gives the window time to
    // load. The result of run becomes the program's exit code.
    QTimer::singleShot(1500, QCoreApplication::instance(),
                       [] { QCoreApplication::exit(EyesDriver(g_outputDir).run()); });
}

} // namespace

// Makes Qt call scheduleEyes while the application object is being constructed, which lets the
// driver hook into runApplication without changing it.
Q_COREAPP_STARTUP_FUNCTION(scheduleEyes)

int main(int argc, char* argv[])
{
    g_outputDir =
        QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("simulated-eyes")).absolutePath();
    // Must outlive runApplication, since its destructor deletes the folder. The variables are set
    // first so that paths looked up during start-up already point into it, for example to its
    // subfolder xdg_data_home.
    QTemporaryDir data;
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, data.filePath(QString::fromLatin1(variable).toLower()).toUtf8());
    return runApplication(argc, argv, QUrl(QStringLiteral("qrc:/screenshots/SimulatedEyesHost.qml")));
}
