/*
 * Turns the data kept from the PDF report into a DICOM report. The request and the output choices
 * are copied into one input record, which goes to a step object created together with its worker
 * on first use. The worker's answer comes back through the three-argument
 * onDicomGenerationCompleted() and is handed to the same step, whose finished signal is passed on
 * as dicomReportFinished().
 */
#include "bvdicomwrapper.h"
#include "dicomreportstep.h"
#include "maincontroller.h"
#include "pdfreportjob.h"

DicomReportStep& MainController::dicomReportStep()
{
    if (!m_dicomStep) {
        // The worker loads DCMTK's data dictionary (about 1.2 MB): only once a DICOM
        // report is asked for, not at start.
        startDicomWorker();
        m_dicomStep = new DicomReportStep(m_dicomWorker.data(), this);
        m_dicomStep->setVerbose(m_verbose);
        // Made inside the creation block so that it exists once; a connection for each request
        // would announce one report several times.
        connect(m_dicomStep, &DicomReportStep::finished, this, &MainController::dicomReportFinished);
    }
    return *m_dicomStep;
}

void MainController::generateDicomReport()
{
    const PdfReportJob::Kept& kept = pdfReportJob().kept();
    const ReportRequest& request = kept.request;
    DicomReportInputs inputs;
    inputs.patientName = request.patientName;
    inputs.patientID = request.patientID;
    inputs.patientBirthday = request.patientBirthday;
    inputs.patientGender = request.patientGender;
    inputs.patientEthnicity = request.patientEthnicity;
    inputs.patientOccupation = request.patientOccupation;
    inputs.patientPhone = request.patientPhone;
    inputs.patientEmail = request.patientEmail;
    inputs.patientAddress = request.patientAddress;
    inputs.organizationName = request.organizationName;
    inputs.organizationSite = request.organizationSite;
    inputs.selectedResultsOD = request.autorrefractionOD;
    inputs.selectedResultsOS = request.autorrefractionOS;
    inputs.pdfPath = request.pdfPath;
    // The pages the report wrote; the requested names when it reported none.
    inputs.jpgPaths = kept.jpgPages;
    // Two pages in jpgPages are used as they are; with none, each requested path is converted to
    // text and used instead.
    if (inputs.jpgPaths.isEmpty()) {
        for (const QVariant& path : request.jpgPaths)
            inputs.jpgPaths << path.toString();
    }
    inputs.dicomPath = request.dicomPath;
    inputs.needPDF = kept.outputs.needPDF;
    inputs.needJPG = kept.outputs.needJPG;
    inputs.dicomWithPDF = kept.outputs.dicomWithPDF;
    inputs.dicomWithJPG = kept.outputs.dicomWithJPG;
    inputs.languageID = request.languageID;
    generateDicomReport(inputs);
}

void MainController::generateDicomReport(const DicomReportInputs& inputs)
{
    dicomReportStep().start(inputs);
}

void MainController::onDicomGenerationCompleted(bool success, QString message, QString writeError)
{
    dicomReportStep().onWorkerFinished(success, message, writeError);
}
