/*
 * Carries a report through a chain of callbacks: generate checks and completes the request, the
 * two picture jobs answer in either order, startGenerator hands m_document to a worker thread, and
 * generatorFinished leads to end. m_runningId ties the chain together: it is nonzero while a
 * request is open, and end swaps it for zero, so a late callback cannot finish the same request
 * twice. m_kept preserves the accepted request with its final paths, while m_document is the
 * working copy that also learns whether the pictures exist.
 */
#include "pdfreportjob.h"

#include "intervals.h"
#include "jobthread.h"
#include "pdfgenerator.h"
#include "reportdocument.h"
#include "reportimagejob.h"
#include "reportmessages.h"
#include "reportpages.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {
void openInSystemViewer(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}
} // namespace

// The picture jobs are built from m_imagesFolder and not from the parameter, which has been moved
// from by then. This relies on the folder being declared before the jobs in the class, because
// members are initialised in that order.
PdfReportJob::PdfReportJob(QString imagesFolder, QString reportFolder, QObject* parent)
    : QObject(parent)
    , m_imagesFolder(std::move(imagesFolder))
    , m_reportFolder(std::move(reportFolder))
    , m_imagesOD(new ReportImageJob(m_imagesFolder, 1, this))
    , m_imagesOS(new ReportImageJob(m_imagesFolder, 2, this))
    , m_viewer(openInSystemViewer)
{
    m_imageStageTimer.setSingleShot(true);
    connect(&m_imageStageTimer, &QTimer::timeout, this, &PdfReportJob::imageStageTimedOut);
    connect(m_imagesOD, &ReportImageJob::finished, this, &PdfReportJob::ODDetailedResultFinished);
    connect(m_imagesOS, &ReportImageJob::finished, this, &PdfReportJob::OSDetailedResultFinished);
}

PdfReportJob::~PdfReportJob()
{
    m_imageStageTimer.stop();
    // Disconnected before the waits, so a job that ends during them does not call into an object
    // being destroyed.
    m_imagesOD->disconnect(this);
    m_imagesOS->disconnect(this);
    m_imagesOD->stop(stopWaitMs);
    m_imagesOS->stop(stopWaitMs);
    if (!m_generatorThread)
        return;
    m_generator->disconnect(this);
    m_generatorThread->disconnect(this);
    JobThread::release(std::exchange(m_generatorThread, nullptr), std::exchange(m_generator, nullptr),
                       PdfGenerator::stopWaitMs,
                       "[PDF] A report did not end in time; it is left to end on its own.");
}

bool PdfReportJob::isBusy() const
{
    // Can stay true after the outcome was told: when a picture job does not stop in time, end has
    // cleared m_runningId but the job still runs and blocks the next report.
    return m_runningId != 0 || m_generatorThread || m_imagesOD->isBusy() || m_imagesOS->isBusy();
}

void PdfReportJob::setImageJobPause(int milliseconds)
{
    m_imagesOD->setPause(milliseconds);
    m_imagesOS->setPause(milliseconds);
}

int PdfReportJob::generate(ReportRequest request, const Outputs& outputs, const t_PdfReport& configuration)
{
    // Refused requests use up an id as well, so each outcome can be matched to its call. They
    // return before m_kept is touched, which goes on describing the last accepted request.
    const int id = ++m_lastId;
    if (isBusy()) {
        refuse(id, ReportMessages::text(request.languageID, ReportMessages::Failure::Busy));
        return id;
    }
    if (!outputs.needPDF && !outputs.needJPG && !outputs.needDicom) {
        refuse(id, ReportMessages::text(request.languageID, ReportMessages::Failure::NoFile));
        return id;
    }

    // Files made only for the JPG pages or the DICOM file go into the report folder,
    // never beside the user's files; the screens may have named a folder of it already.
    if (!outputs.needPDF && !inReportFolder(request.pdfPath))
        request.pdfPath = workingPdfPath(request.pdfPath);
    // One page path outside the report folder is enough to replace the whole list, so the working
    // pages are not split between folders.
    if (!outputs.needJPG && outputs.dicomWithJPG &&
        (request.jpgPaths.isEmpty() ||
         !std::all_of(request.jpgPaths.cbegin(), request.jpgPaths.cend(),
                      [this](const QVariant& path) { return inReportFolder(path.toString()); })))
        request.jpgPaths = workingJpgPaths(request);
    request.needPDF = outputs.needPDF || outputs.dicomWithPDF;
    request.needJPG = outputs.needJPG || outputs.dicomWithJPG;
    // A working file that cannot be written fails what the user asked for.
    using Failure = ReportMessages::Failure;
    // The PDF failure falls back on the JPG one. If only JPG pages are wanted, a failed working
    // PDF reads as JpgNotWritten; if only a DICOM file is wanted, both read as DicomNotMade.
    request.jpgFailure = outputs.needJPG ? Failure::JpgNotWritten : Failure::DicomNotMade;
    request.pdfFailure = outputs.needPDF ? Failure::PdfNotWritten : request.jpgFailure;
    request.imagesFolder = m_imagesFolder;
    request.imagesWritten = false;

    // The page list starts empty, so pages of an earlier report are not taken for this one's; the
    // generator's signal fills it.
    m_kept = {id, request, outputs, {}};
    m_document = request;
    m_configuration = configuration;
    m_runningId = id;

    // A DICOM file of the measurements alone carries no report file: none is made, and
    // the DICOM step that follows tells the outcome.
    if (!request.needPDF && !request.needJPG) {
        // Queued, so the caller has received the id before finished is emitted.
        QMetaObject::invokeMethod(
            this, [this] { end(true, QString()); }, Qt::QueuedConnection);
        return id;
    }

    const auto components = ReportPages::Components::fromList(request.componentList);
    // Without either part no picture is needed: imagesWritten stays false and pdfReportStart is
    // not emitted.
    if (!components.visualAcuity && !components.wavefrontMaps) {
        startGenerator();
        return id;
    }
    // The pictures of both eyes are made for every such report, so that it never shows
    // pictures left by another.
    m_picturesOD = m_picturesOS = {};
    // Both results were emptied before either job starts. Otherwise the first eye to finish would
    // meet the other eye's result from the previous report and go on without waiting.
    m_imagesOD->start(request.autorrefractionOD, request.subjectiveRefractionOD, request.currentGlassesOD);
    m_imagesOS->start(request.autorrefractionOS, request.subjectiveRefractionOS, request.currentGlassesOS);
    // One limit of 60000 ms covers both eyes together.
    m_imageStageTimer.start(Intervals::ms(imageStageTimeoutMs));
    return id;
}

void PdfReportJob::ODDetailedResultFinished(bool saved, const QString& failedPath, const QString& writeError)
{
    // Marked as finished on failure too, since the next step waits for both eyes before it judges
    // either.
    m_picturesOD = {true, saved, failedPath, writeError};
    bothEyesDetailedResultFinished();
}

void PdfReportJob::OSDetailedResultFinished(bool saved, const QString& failedPath, const QString& writeError)
{
    m_picturesOS = {true, saved, failedPath, writeError};
    bothEyesDetailedResultFinished();
}

void PdfReportJob::bothEyesDetailedResultFinished()
{
    // Called once per eye, and only the second call passes. A result that arrives after the
    // time-out finds m_runningId at zero and is ignored.
    if (!m_picturesOD.finished || !m_picturesOS.finished || m_runningId == 0)
        return;
    m_imageStageTimer.stop();
    if (!m_picturesOD.saved || !m_picturesOS.saved) {
        // Why the first picture that could not be written failed, where known.
        const Pictures& failed = m_picturesOD.failedPath.isEmpty() ? m_picturesOS : m_picturesOD;
        return end(false,
                   ReportMessages::text(m_document.languageID, ReportMessages::Failure::PicturesNotMade,
                                        failed.failedPath, failed.writeError));
    }
    m_document.imagesWritten = true;
    emit pdfReportStart();
    startGenerator();
}

void PdfReportJob::imageStageTimedOut()
{
    // Both results are stored first, because stopping inside the condition would skip the second
    // job whenever the first failed to stop.
    const bool stoppedOD = m_imagesOD->stop(stopWaitMs);
    const bool stoppedOS = m_imagesOS->stop(stopWaitMs);
    if (!stoppedOD || !stoppedOS)
        qWarning().noquote() << "[PDF] Reports wait until the earlier pictures have ended.";
    end(false, ReportMessages::text(m_document.languageID, ReportMessages::Failure::PicturesTooLong));
}

void PdfReportJob::startGenerator()
{
    // Created without a parent, because Qt does not move an object that has one to another thread.
    m_generator = new PdfGenerator(m_reportFolder, m_configuration);
    m_generatorThread = new QThread();
    m_generator->moveToThread(m_generatorThread);
    connect(m_generatorThread, &QThread::started, m_generator, &PdfGenerator::createReport);
    // The thread object belongs to this thread, so a queued quit would not run while this thread
    // is blocked waiting for the worker. The direct call takes effect on the emitting thread, and
    // quit may be called from there.
    connect(m_generator, &PdfGenerator::pdfFinished, m_generatorThread, &QThread::quit, Qt::DirectConnection);
    connect(m_generator, &PdfGenerator::jpgPagesWritten, this,
            [this](const QStringList& paths) { m_kept.jpgPages = paths; });
    connect(m_generator, &PdfGenerator::pdfFinished, this, &PdfReportJob::generatorFinished);
    // Called directly from this thread, so it has to happen before the worker starts and reads the
    // data.
    m_generator->setReportData(m_document);
    m_generatorThread->start(QThread::InheritPriority);
}

void PdfReportJob::generatorFinished(bool ok, const QString& message)
{
    // Released before the outcome is told, so that the next request finds the job idle.
    releaseGenerator();
    // A PDF written only as a working file is not shown.
    if (ok && m_kept.outputs.needPDF)
        m_viewer(m_kept.request.pdfPath);
    end(ok, message);
}

void PdfReportJob::releaseGenerator()
{
    if (m_generatorThread)
        JobThread::release(std::exchange(m_generatorThread, nullptr), std::exchange(m_generator, nullptr));
}

void PdfReportJob::end(bool ok, const QString& message)
{
    // Set to zero before the signal goes out, so a slot that calls generate from finished is not
    // refused because of this request.
    const int id = std::exchange(m_runningId, 0);
    if (id != 0)
        emit finished(ok, message, id);
}

void PdfReportJob::refuse(int requestId, const QString& message)
{
    // Told after generatePdfReport has returned the id.
    QMetaObject::invokeMethod(
        this, [this, requestId, message] { emit finished(false, message, requestId); }, Qt::QueuedConnection);
}

QString PdfReportJob::safeFileName(const QString& name)
{
    // Separators go first and leading dots after them, so "../a:b" becomes "..ab" and then "ab".
    // The result can be empty, and the caller has to supply a name then.
    QString safe;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') ||
            c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            continue;
        safe += c;
    }
    while (safe.startsWith(QLatin1Char('.')))
        safe.remove(0, 1);
    return safe.trimmed();
}

QString PdfReportJob::workingPdfPath(const QString& requestedPath) const
{
    // Only the last suffix is cut: "visit.2.pdf" keeps "visit.2". The folder is joined without a
    // separator, so m_reportFolder has to end with one.
    QString name = safeFileName(QFileInfo(requestedPath).completeBaseName());
    if (name.isEmpty())
        name = QStringLiteral("report");
    return m_reportFolder + name + QStringLiteral(".pdf");
}

bool PdfReportJob::inReportFolder(const QString& path) const
{
    // The closing slash keeps "/data/reports2/a.pdf" from passing as part of "/data/reports".
    // Cleaning both paths resolves "..", so "/data/reports/../a.pdf" counts as outside.
    const QString folder = QDir::cleanPath(QFileInfo(m_reportFolder).absoluteFilePath()) + QLatin1Char('/');
    return !path.isEmpty() && QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(folder);
}

QVariantList PdfReportJob::workingJpgPaths(const ReportRequest& request) const
{
    // Cuts the ".pdf" that workingPdfPath has just added. For "visit.pdf" and two pages the names
    // end in visit_page_1.jpg and visit_page_2.jpg.
    const QString base = workingPdfPath(request.pdfPath).chopped(4);
    const int pages = ReportDocument::pageCountFor(request);
    QVariantList paths;
    for (int n = 1; n <= pages; ++n)
        paths << QStringLiteral("%1_page_%2.jpg").arg(base).arg(n);
    return paths;
}
