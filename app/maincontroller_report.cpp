/*
 * Turns the values of the report screen into a ReportRequest and hands it to a single
 * PdfReportJob, made at first use. The caller gets a request id, and the outcome comes back as a
 * signal with the same id. When the job ends, the result is passed on first, then the DICOM step
 * runs if it was asked for, and last the request's working folders are removed. That order
 * matters, because the DICOM step may read files from those folders. The folders wait in
 * m_reportWorkFoldersOf under the request id.
 */
#include "bvdicomwrapper.h"
#include "maincontroller.h"
#include "pdfreportjob.h"
#include "reportdocument.h"
#include "reportmessages.h"
#include "reportworkfolders.h"
#include "screenpath.h"

#include <QDebug>

// The job is created once, as a child of the controller, and its signals are connected in the same
// step, so a report never ends without onPdfReportJobFinished being connected.
PdfReportJob& MainController::pdfReportJob()
{
    if (!m_pdfReport) {
        m_pdfReport = new PdfReportJob(m_detailedResultsDir, m_pdfReportDir, this);
        connect(m_pdfReport, &PdfReportJob::pdfReportStart, this, &MainController::pdfReportStart);
        connect(m_pdfReport, &PdfReportJob::finished, this, &MainController::onPdfReportJobFinished);
    }
    return *m_pdfReport;
}

ReportWorkFolders& MainController::reportWorkFolders()
{
    if (!m_reportWorkFolders)
        m_reportWorkFolders = std::make_unique<ReportWorkFolders>(m_pdfReportDir);
    return *m_reportWorkFolders;
}

// The caller puts the paths of its working files in this folder; generatePdfReport finds the
// folder again from those paths.
QString MainController::newReportWorkFolder()
{
    return reportWorkFolders().create();
}

int MainController::generatePdfReport(
    QString patientName, QString patientID, QString patientBirthday, QString patientGender,
    QString patientEthnicity, QString patientOccupation, QString patientStudentCurrentGrade,
    QString patientAcademicQualification, QString patientPhone, QString patientEmail,
    QVariantMap patientAddress, QString organizationName, QString organizationSite,
    QVariantMap patientUncorrectedVA, QVariantList patientOcularConditions,
    QString patientOtherOcularConditions, bool patientCorrectionGiven, QString patientAdditionalComments,
    QVariantMap selectedResultsOD, QVariantMap selectedResultsOS, QVariantList subjectiveRefractionOD,
    QVariantList subjectiveRefractionOS, QVariantList currentGlassesOD, QVariantList currentGlassesOS,
    int vaNotation, int cylynderNotation, QString pdfPath, QVariantList jpgPaths, QString dicomPath,
    QVariantList componentList, bool useSubjRefr, bool needPDF, bool needJPG, bool needDicom,
    bool dicomWithPDF, bool dicomWithJPG)
{
    ReportRequest request;
    request.patientName = patientName;
    request.patientID = patientID;
    request.patientBirthday = patientBirthday;
    request.patientGender = patientGender;
    request.patientEthnicity = patientEthnicity;
    request.patientOccupation = patientOccupation;
    request.patientStudentCurrentGrade = patientStudentCurrentGrade;
    request.patientAcademicQualification = patientAcademicQualification;
    request.patientPhone = patientPhone;
    request.patientEmail = patientEmail;
    request.patientAddress = patientAddress;
    request.organizationName = organizationName;
    request.organizationSite = organizationSite;
    request.patientUncorrectedVA = patientUncorrectedVA;
    request.patientOcularConditions = patientOcularConditions;
    request.patientOtherOcularConditions = patientOtherOcularConditions;
    request.patientCorrectionGiven = patientCorrectionGiven;
    request.patientAdditionalComments = patientAdditionalComments;
    request.autorrefractionOD = selectedResultsOD;
    request.autorrefractionOS = selectedResultsOS;
    request.subjectiveRefractionOD = subjectiveRefractionOD;
    request.subjectiveRefractionOS = subjectiveRefractionOS;
    request.currentGlassesOD = currentGlassesOD;
    request.currentGlassesOS = currentGlassesOS;
    request.vaNotation = vaNotation;
    request.cylinderNotation = cylynderNotation;
    request.componentList = componentList;
    // Paths are converted before they are claimed below, since the claim works on the converted
    // form.
    request.pdfPath = ScreenPath::toLocalPath(pdfPath);
    for (const QVariant& path : std::as_const(jpgPaths))
        request.jpgPaths << ScreenPath::toLocalPath(path.toString());
    request.dicomPath = ScreenPath::toLocalPath(dicomPath);
    request.useSubjRefr = useSubjRefr;
    request.languageID = getCurrentLanguage();
    // The working files name the folder made for them, which goes when this request ends.
    QStringList workFolders;
    // An empty answer means that the path belongs to no working folder. It is then not noted, and
    // the clean-up later leaves it alone.
    const auto claim = [&](const QString& path) {
        const QString folder = reportWorkFolders().claim(path);
        if (!folder.isEmpty())
            workFolders << folder;
    };
    // A file the user did not ask for is a working file, for instance a PDF made just to go into
    // the DICOM file. With needPDF false and needJPG true only the PDF's folder is claimed, and
    // the pages stay where the user wanted them.
    if (!needPDF)
        claim(request.pdfPath);
    if (!needJPG) {
        for (const QVariant& path : std::as_const(request.jpgPaths))
            claim(path.toString());
    }
    const PdfReportJob::Outputs outputs{needPDF, needJPG, needDicom, dicomWithPDF, dicomWithJPG};
    // The folders can be filed only now, because generate gives out the id.
    const int id = pdfReportJob().generate(request, outputs, m_settings.pdfReport);
    if (!workFolders.isEmpty())
        m_reportWorkFoldersOf.insert(id, workFolders);
    return id;
}

// Counts pages from the components and the two results alone; the other request fields keep their
// defaults. No job is created and no file is asked for.
int MainController::pdfReportPageCount(QVariantList componentList, QVariantMap selectedResultsOD,
                                       QVariantMap selectedResultsOS) const
{
    ReportRequest request;
    request.componentList = componentList;
    request.autorrefractionOD = selectedResultsOD;
    request.autorrefractionOS = selectedResultsOS;
    return ReportDocument::pageCountFor(request);
}

// A refused request has an id other than the kept one, so it skips the DICOM step, yet its folders
// are still removed. For an id without folders take returns an empty list and the loop does
// nothing.
void MainController::onPdfReportJobFinished(bool ok, QString message, int requestId)
{
    emit pdfReportFinished(ok, message, requestId);
    // A refused request was never kept and has no DICOM step.
    if (pdfReportJob().kept().requestId == requestId)
        onPdfGenerationCompleted(ok);
    // The DICOM step has read the files it carries when it started: the working files
    // are done with, whatever the outcome.
    for (const QString& folder : m_reportWorkFoldersOf.take(requestId))
        reportWorkFolders().remove(folder);
}

// A failed report does not always stop the DICOM step. With success false and neither PDF nor
// pages to be carried, generateDicomReport still runs; with dicomWithPDF set, the failure is
// reported instead.
void MainController::onPdfGenerationCompleted(bool success)
{
    if (m_verbose)
        qDebug() << "[Main Controller] PDF completed:" << (success ? "true" : "false");
    const PdfReportJob::Kept& kept = pdfReportJob().kept();
    if (!kept.outputs.needDicom)
        return;
    // A DICOM file that carries the report's PDF or pages is made only from files written
    // for this request.
    if (!success && (kept.outputs.dicomWithPDF || kept.outputs.dicomWithJPG)) {
        qWarning() << "[DICOM] The report's files were not written, so no DICOM file is made";
        // The text uses the language stored with the request, so switching the language during the
        // run does not change it.
        emit dicomReportFinished(
            false, ReportMessages::text(kept.request.languageID, ReportMessages::Failure::DicomNotMade));
        return;
    }
    generateDicomReport();
}
