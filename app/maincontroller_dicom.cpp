#include "bvdicomwrapper.h"
#include "dicomreportstep.h"
#include "maincontroller.h"

DicomReportStep& MainController::dicomReportStep()
{
    if (!m_dicomStep) {
        m_dicomStep = new DicomReportStep(m_dicomWorker.data(), this);
        m_dicomStep->setVerbose(m_verbose);
        connect(m_dicomStep, &DicomReportStep::finished, this, &MainController::dicomReportFinished);
    }
    return *m_dicomStep;
}

void MainController::generateDicomReport(const DicomReportInputs& inputs)
{
    dicomReportStep().start(inputs);
}

void MainController::onDicomGenerationCompleted(bool success, QString message)
{
    dicomReportStep().onWorkerFinished(success, message);
}
