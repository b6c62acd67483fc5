#pragma once

#include "reportmessages.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

// What one DICOM step of a report is made from: the report request's patient and
// organisation fields, the chosen result row of each eye (empty when none), the files
// the report wrote and which of them the DICOM file carries. Paths are local paths.
struct DicomReportInputs
{
    QString patientName;
    QString patientID;
    QString patientBirthday; // "dd/MM/yyyy"
    QString patientGender;
    QString patientEthnicity;
    QString patientOccupation;
    QString patientPhone;
    QString patientEmail;
    QVariantMap patientAddress; // "AddressLine1", "City", ...
    QString organizationName;
    QString organizationSite;
    QVariantMap selectedResultsOD;
    QVariantMap selectedResultsOS;
    QString pdfPath;
    QStringList jpgPaths; // one per page, in page order
    QString dicomPath;
    bool needPDF = false; // the PDF is an output of its own
    bool needJPG = false; // the JPG pages are an output of their own
    bool dicomWithPDF = false;
    bool dicomWithJPG = false;
    QString languageID; // the report's language, which a failure is told in
};

// The DICOM step of a report: turns the inputs into the DICOM input map, attaches the
// report's PDF or pages, queues the map to the DICOM worker ("generateDicom") and, when
// the worker answers, removes the files that were made only for the DICOM file. Each
// step carries its own inputs, so a later report cannot change a step under way; the
// worker answers in the order of the requests. Every step ends with one `finished`.
class DicomReportStep : public QObject
{
    Q_OBJECT
public:
    // `worker` lives on a thread of its own and answers each request with one
    // dicomCreated(bool, QString, QString), which the owner passes to onWorkerFinished.
    explicit DicomReportStep(QObject* worker, QObject* parent = nullptr);

    void setVerbose(bool verbose) { m_verbose = verbose; }
    void start(const DicomReportInputs& inputs);
    // writeError: the system's text of why the file could not be saved, when it says.
    void onWorkerFinished(bool success, const QString& message, const QString& writeError = QString());

    // The largest file the DICOM file carries.
    static constexpr qint64 maxAttachmentSize = 10485760;

    // An eye has data when its row holds a refraction ("s").
    static bool eyeHasData(const QVariantMap& row);
    // The input map without attachments.
    static QVariantMap inputMap(const DicomReportInputs& inputs);
    static QVariantMap eyeMap(const QVariantMap& row);
    // The device model named by a serial number.
    static QString modelOfSerial(const QString& serialNumber);

signals:
    // message: on a failure what the user is told, in the report's language, with why
    // where the step knows it.
    void finished(bool success, QString message);

private:
    // Reads the files the DICOM file is to carry; false with the cause, which it logs,
    // when one is missing, empty, unreadable or too large, or there are no pages.
    bool makeAttachments(const DicomReportInputs& inputs, QVariantList& attachments,
                         ReportMessages::DicomCause& cause) const;
    void removeWorkingFiles(const DicomReportInputs& inputs) const;

    QObject* m_worker;
    QList<DicomReportInputs> m_running;
    bool m_verbose = false;
};
