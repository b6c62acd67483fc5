#pragma once

#include "reportrequest.h"
#include "t_pdfreport.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class PdfGenerator;
class QThread;
class ReportImageJob;

// The report job behind the facade's generatePdfReport: one report at a time. When the
// report shows the visual-acuity simulation or the wavefront maps, one picture job per
// eye runs first (within a time-out); then a PdfGenerator paints the document on
// threads of its own; a DICOM file of the measurements alone needs neither, and its
// request ends at once. Every request ends with exactly one finished(ok, message, id):
// ok only when every file asked for was written; a request made while a report runs
// is refused with its own. The jobs' threads are released when they end; at teardown
// a running job is waited for within a bound.
class PdfReportJob : public QObject
{
    Q_OBJECT
public:
    // What the screens asked for besides the report's contents.
    struct Outputs
    {
        bool needPDF = true;
        bool needJPG = false;
        bool needDicom = false;
        bool dicomWithPDF = false;
        bool dicomWithJPG = false;
    };
    // The last accepted request as it was made (the paths of the files it writes), for
    // the DICOM step that may follow it.
    struct Kept
    {
        int requestId = 0;
        ReportRequest request;
        Outputs outputs;
        // The JPG pages the request wrote, in page order (the DICOM step takes these).
        QStringList jpgPages;
    };

    static constexpr int imageStageTimeoutMs = 60000;
    static constexpr int stopWaitMs = 3000;

    PdfReportJob(QString imagesFolder, QString reportFolder, QObject* parent = nullptr);
    ~PdfReportJob() override;

    // Starts a report and returns its id.
    int generate(ReportRequest request, const Outputs& outputs, const t_PdfReport& configuration);
    bool isBusy() const;
    const Kept& kept() const { return m_kept; }

    // Shows a finished PDF that was asked for (on this thread); by default the system's viewer.
    void setViewer(std::function<void(const QString&)> viewer) { m_viewer = std::move(viewer); }
    // Tests: picture jobs that pause before each correction.
    void setImageJobPause(int milliseconds);

    // The PDF a report writes only to build its JPG pages or DICOM file: in the report
    // folder, named after the file the screens named, made safe.
    QString workingPdfPath(const QString& requestedPath) const;
    static QString safeFileName(const QString& name);

signals:
    // Both eyes' pictures are written; the document starts.
    void pdfReportStart();
    void finished(bool ok, QString message, int requestId);

private:
    // What one eye's picture job ended with.
    struct Pictures
    {
        bool finished = false;
        bool saved = false;
        QString failedPath;
        QString writeError;
    };
    void ODDetailedResultFinished(bool saved, const QString& failedPath, const QString& writeError);
    void OSDetailedResultFinished(bool saved, const QString& failedPath, const QString& writeError);
    void bothEyesDetailedResultFinished();
    void imageStageTimedOut();
    void startGenerator();
    void generatorFinished(bool ok, const QString& message);
    void releaseGenerator();
    void end(bool ok, const QString& message);
    void refuse(int requestId, const QString& message);
    QVariantList workingJpgPaths(const ReportRequest& request) const;
    bool inReportFolder(const QString& path) const;

    QString m_imagesFolder;
    QString m_reportFolder;
    int m_lastId = 0;
    int m_runningId = 0;
    Kept m_kept;
    ReportRequest m_document;
    t_PdfReport m_configuration;

    ReportImageJob* m_imagesOD = nullptr;
    ReportImageJob* m_imagesOS = nullptr;
    Pictures m_picturesOD;
    Pictures m_picturesOS;
    QTimer m_imageStageTimer;

    PdfGenerator* m_generator = nullptr;
    QThread* m_generatorThread = nullptr;
    std::function<void(const QString&)> m_viewer;
};
