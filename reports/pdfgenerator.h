#pragma once

#include "reportrequest.h"
#include "t_pdfreport.h"

#include <QObject>
#include <QString>

class QThread;
class ReportDocument;

// The worker of one report request, run on a thread of its own: when that thread starts
// it makes the report document, gives it the request and runs it on a second thread;
// when the document ends, its thread is released and the outcome is passed on as
// pdfFinished. One generator serves one request.
class PdfGenerator : public QObject
{
    Q_OBJECT
public:
    // How long teardown waits for a document that is still painting.
    static constexpr int stopWaitMs = 5000;

    PdfGenerator(QString reportFolder, t_PdfReport configuration);
    ~PdfGenerator() override;

public slots:
    // Called before the generator's thread starts; the report settings given at
    // construction go with the request.
    void setReportData(const ReportRequest& request);
    void createReport();

signals:
    // True only when every file asked for was written; otherwise the reason.
    void pdfFinished(bool status, QString message);
    // The JPG pages this request wrote, told before a successful pdfFinished.
    void jpgPagesWritten(QStringList paths);

private:
    void deleteReportObj();

    QString reportFolder;
    t_PdfReport configuration;
    ReportRequest request;
    ReportDocument* reportDocument = nullptr;
    QThread* reportThread = nullptr;
};
