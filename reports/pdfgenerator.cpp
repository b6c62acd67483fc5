/*
 * Runs a report document on a second thread and relays its outcome. setReportData must come before
 * createReport, which hands the stored request to the document. deleteReportObj frees document and
 * thread together once that thread has ended.
 */
#include "pdfgenerator.h"

#include "reportdocument.h"

#include <QDebug>
#include <QThread>

PdfGenerator::PdfGenerator(QString reportFolder, t_PdfReport configuration)
    : reportFolder(std::move(reportFolder))
    , configuration(std::move(configuration))
{}

PdfGenerator::~PdfGenerator()
{
    if (!reportThread)
        return;
    if (!reportThread->wait(stopWaitMs)) {
        // Deleting a running thread would end the program: it is left to the process exit.
        qWarning().noquote() << "[PDF] The report document did not end in time.";
        return;
    }
    deleteReportObj();
}

void PdfGenerator::setReportData(const ReportRequest& input)
{
    request = input;
    request.configuration = configuration;
}

void PdfGenerator::createReport()
{
    reportDocument = new ReportDocument();
    reportDocument->setReportData(request);
    reportThread = new QThread();
    reportDocument->moveToThread(reportThread);
    connect(reportThread, &QThread::started, reportDocument, &ReportDocument::doReportPdf);
    // Direct, so quit is called from the document's thread: a queued call would need this thread's
    // event loop, which the destructor blocks while it waits.
    connect(reportDocument, &ReportDocument::pdfFinished, reportThread, &QThread::quit, Qt::DirectConnection);
    connect(reportDocument, &ReportDocument::jpgPagesWritten, this, &PdfGenerator::jpgPagesWritten);
    // Queued to this thread: the document's thread is ending when it arrives.
    connect(reportDocument, &ReportDocument::pdfFinished, this, [this](bool status, QString message) {
        deleteReportObj();
        emit pdfFinished(status, message);
    });
    reportThread->start(QThread::InheritPriority);
}

void PdfGenerator::deleteReportObj()
{
    if (reportThread)
        reportThread->wait();
    // The document belongs to the other thread, so it may be deleted only after that thread has
    // ended.
    delete reportDocument;
    reportDocument = nullptr;
    delete reportThread;
    reportThread = nullptr;
}
