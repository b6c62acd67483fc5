/*
 * Turns one report request into a job for the DICOM worker and reports how it ended. start checks
 * that at least one eye has a refraction, reads the files to embed, builds a nested map and queues
 * it to the worker's thread. onWorkerFinished later pairs the answer with the oldest waiting
 * request, clears the working files on success and emits the result. The list of waiting requests
 * links the two halves, so the worker has to answer once per request and in order.
 */
#include "dicomreportstep.h"

#include "decimalrounding.h"
#include "reportmessages.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace {

// Stored rows hold day-first dates; the connected device's own rows hold ISO ones.
QDateTime measurementDateTime(const QString& text)
{
    // Tried in order, and each must match the whole text. "05/03/2024 14:07" fails the first
    // format for want of seconds and matches the second as 5 March. Month-first text is not
    // understood: "03/25/2024 10:00" matches none, since there is no month 25.
    static const char* const formats[] = {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy HH:mm", "yyyy-MM-dd HH:mm:ss",
                                          "yyyy-MM-dd HH:mm"};
    const QString trimmed = text.trimmed();
    for (const char* format : formats) {
        const QDateTime value = QDateTime::fromString(trimmed, QLatin1String(format));
        if (value.isValid())
            return value;
    }
    // An invalid value is the signal for "unknown"; eyeMap turns it into an empty date and an
    // empty time.
    return QDateTime();
}

// Twenty-one positions, an unknown coefficient left empty; no text without any.
QString zernikeText(const QVariantMap& row)
{
    QStringList values;
    bool any = false;
    for (int n = 0; n <= 20; ++n) {
        const QVariant value = row.value(QStringLiteral("zk%1").arg(n));
        bool ok = false;
        const double number = value.toDouble(&ok);
        values << (ok ? DecimalRounding::fixed(number, 4) : QString());
        any = any || ok;
    }
    return any ? values.join(QLatin1Char(';')) : QString();
}

// Why a file cannot go into the DICOM file.
enum class Problem { None, Unreadable, Empty, TooLarge };

// The bytes are meant for use only when the result is None, since a failed read can leave part of
// the file in them. The size is tested before reading, so an oversized file is not loaded into
// memory; a file of exactly maxSize passes.
Problem readFile(const QString& path, qint64 maxSize, QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Problem::Unreadable;
    if (file.size() > maxSize)
        return Problem::TooLarge;
    bytes = file.readAll();
    // readAll has no failure result of its own and returns whatever it got, so the error state is
    // what reveals a broken read. Testing it before emptiness keeps a read that failed with no
    // bytes from being reported as an empty file.
    if (file.error() != QFileDevice::NoError)
        return Problem::Unreadable;
    return bytes.isEmpty() ? Problem::Empty : Problem::None;
}

// The size in the TooLarge text is written out by hand: 10 MiB is 10 * 1024 * 1024 = 10485760, the
// value of maxAttachmentSize. Change both together.
const char* logText(Problem problem)
{
    switch (problem) {
    case Problem::Unreadable:
        return "it is missing or cannot be read";
    case Problem::Empty:
        return "it is empty";
    case Problem::TooLarge:
        return "it is larger than 10 MiB";
    case Problem::None:
        break;
    }
    return "";
}

// Only the last part of the path goes into the map, so the local folder is not passed on. The MIME
// type is the caller's word; the bytes are not inspected.
QVariantMap attachment(const QByteArray& bytes, const QString& path, const char* mimeType)
{
    QString name = QFileInfo(path).fileName();
    if (name.isEmpty())
        name = QStringLiteral("image.jpg");
    return {{QStringLiteral("buffer"), bytes},
            {QStringLiteral("filename"), name},
            {QStringLiteral("mimeType"), QLatin1String(mimeType)}};
}

} // namespace

// The worker is held as a plain pointer and not owned, so it must stay alive for as long as start
// may be called. Null is accepted here and makes start end with a failure.
DicomReportStep::DicomReportStep(QObject* worker, QObject* parent)
    : QObject(parent)
    , m_worker(worker)
{}

// The presence of the key decides, not its value: a sphere of 0.0 is data, while an empty row is
// not.
bool DicomReportStep::eyeHasData(const QVariantMap& row)
{
    return row.contains(QStringLiteral("s"));
}

// Only the first character counts, and it is case sensitive; any other serial number, the empty
// one included, takes the second name.
QString DicomReportStep::modelOfSerial(const QString& serialNumber)
{
    return serialNumber.startsWith(QLatin1Char('N')) ? QStringLiteral("Brenvik Solo")
                                                     : QStringLiteral("Brenvik Solo Max");
}

// Absent or non-numeric fields come out as 0, so the numbers alone cannot tell a measured zero
// from a missing value. The hasRefraction and hasKeratometry entries carry that difference.
QVariantMap DicomReportStep::eyeMap(const QVariantMap& row)
{
    const auto number = [&row](const char* key) {
        return row.value(QLatin1String(key)).toDouble();
    };
    const auto integer = [&row](const char* key) {
        return row.value(QLatin1String(key)).toInt();
    };

    // An unreadable date stays unknown rather than becoming the export's time.
    const QDateTime measured = measurementDateTime(row.value(QStringLiteral("dateTime")).toString());
    // Measure modes: 0 refraction and keratometry, 1 refraction only, 2 keratometry only.
    const int measureMode = integer("measureMode");
    // A row without measureMode reads as mode 0, which allows both kinds. In mode 2 the refraction
    // is not claimed even if "s" is present. Keratometry also needs a zero error type and a
    // non-zero average: mode 0, error 0 and 43.25 D give true, while a missing average reads as
    // 0.0 and gives false.
    const bool hasRefraction = row.contains(QStringLiteral("s")) && measureMode != 2;
    const bool hasKeratometry =
        measureMode != 1 && integer("kErrorType") == 0 && number("kAvgDiopter") != 0.0;

    // Date and time use the compact forms of DICOM's DA and TM values: "05/03/2024 14:07" becomes
    // "20240305" and "140700".
    return {
        {QStringLiteral("date"),
         measured.isValid() ? measured.toString(QStringLiteral("yyyyMMdd")) : QString()},
        {QStringLiteral("time"),
         measured.isValid() ? measured.toString(QStringLiteral("HHmmss")) : QString()},
        {QStringLiteral("sphere"), number("s")},
        {QStringLiteral("cylinder"), number("c")},
        {QStringLiteral("axis"), number("a")},
        {QStringLiteral("sphericalEquivalent"), number("se")},
        {QStringLiteral("spotSize"), number("spotSize")},
        {QStringLiteral("zernikeData"), zernikeText(row)},
        {QStringLiteral("kavgMm"), number("kAvgMm")},
        {QStringLiteral("kavgDiopter"), number("kAvgDiopter")},
        {QStringLiteral("ck"), number("kCylDiopter")},
        {QStringLiteral("ak"), integer("kCylAxis")},
        {QStringLiteral("k1Mm"), number("k1Mm")},
        {QStringLiteral("k1Diopter"), number("k1Diopter")},
        {QStringLiteral("a1"), integer("k1Axis")},
        {QStringLiteral("k2Mm"), number("k2Mm")},
        {QStringLiteral("k2Diopter"), number("k2Diopter")},
        {QStringLiteral("a2"), integer("k2Axis")},
        {QStringLiteral("pupilSize"), number("kPupilSize")},
        {QStringLiteral("pupilSizeMax"), number("kPupilSizeMax")},
        {QStringLiteral("pupilSizeMin"), number("kPupilSizeMin")},
        {QStringLiteral("pupilSizeSTD"), number("kPupilSizeSTD")},
        {QStringLiteral("visualAcuity"), 0.0},
        {QStringLiteral("distanceType"), QStringLiteral("F")},
        {QStringLiteral("vaModifier"), QStringLiteral("SC")},
        {QStringLiteral("hasRefraction"), hasRefraction},
        {QStringLiteral("hasKeratometry"), hasKeratometry},
    };
}

// Expects at least one eye with data, which start checks first. With neither, the left row would
// supply the device fields and the laterality would read "OS".
QVariantMap DicomReportStep::inputMap(const DicomReportInputs& in)
{
    const bool right = eyeHasData(in.selectedResultsOD);
    const bool left = eyeHasData(in.selectedResultsOS);
    // The device fields come from one row only; the right eye's wins when both have data.
    const QVariantMap& deviceRow = right ? in.selectedResultsOD : in.selectedResultsOS;
    const QString serial = deviceRow.value(QStringLiteral("serialNumber")).toString();

    // Without a study id the file still needs one: the device and its result set name it.
    QString id = in.patientID.trimmed();
    // A lone "-" counts as no id. Serial "N12", patientId 7 and resetIndex 2 then give "N12-7-2";
    // an empty patientId or resetIndex is dropped, so no doubled dash appears.
    if (id.isEmpty() || id == QLatin1String("-")) {
        QStringList parts{serial};
        for (const char* key : {"patientId", "resetIndex"}) {
            const QString part = deviceRow.value(QLatin1String(key)).toString();
            if (!part.isEmpty())
                parts << part;
        }
        id = parts.join(QLatin1Char('-'));
    }
    // Must match day, month and year in full: "01/02/1980" becomes "19800201", and anything
    // unparsable becomes an empty birth date.
    const QDate birthday = QDate::fromString(in.patientBirthday.trimmed(), QStringLiteral("dd/MM/yyyy"));
    QStringList address;
    for (const char* key : {"AddressLine1", "City"}) {
        const QString part = in.patientAddress.value(QLatin1String(key)).toString().trimmed();
        if (!part.isEmpty())
            address << part;
    }

    QVariantMap map{
        {QStringLiteral("patient"),
         QVariantMap{{QStringLiteral("name"), in.patientName.trimmed()},
                     {QStringLiteral("id"), id},
                     {QStringLiteral("birthDate"),
                      birthday.isValid() ? birthday.toString(QStringLiteral("yyyyMMdd")) : QString()},
                     {QStringLiteral("sex"), in.patientGender},
                     {QStringLiteral("ethnicity"), in.patientEthnicity},
                     {QStringLiteral("occupation"), in.patientOccupation},
                     {QStringLiteral("address"), address.join(QLatin1Char(' '))},
                     {QStringLiteral("phoneNumber"), in.patientPhone},
                     {QStringLiteral("email"), in.patientEmail}}},
        {QStringLiteral("entity"), QVariantMap{{QStringLiteral("name"), in.organizationName},
                                               {QStringLiteral("location"), in.organizationSite}}},
        {QStringLiteral("device"),
         QVariantMap{{QStringLiteral("serialNumber"), serial},
                     {QStringLiteral("softwareVersion"),
                      deviceRow.value(QStringLiteral("softwareVersion")).toString()},
                     {QStringLiteral("manufacturer"), QStringLiteral("Tarnholm")},
                     {QStringLiteral("model"), modelOfSerial(serial)}}},
        {QStringLiteral("globalLaterality"), right && left ? QStringLiteral("OS/OD")
                                             : right       ? QStringLiteral("OD")
                                                           : QStringLiteral("OS")},
        {QStringLiteral("pupilDistance"), 0.0},
        {QStringLiteral("binocularVA"), QVariantMap{{QStringLiteral("visualAcuity"), 0.0},
                                                    {QStringLiteral("distanceType"), QStringLiteral("F")}}},
    };
    // An eye without data gets no key at all, rather than a map full of zeros.
    if (right)
        map.insert(QStringLiteral("rightEye"), eyeMap(in.selectedResultsOD));
    if (left)
        map.insert(QStringLiteral("leftEye"), eyeMap(in.selectedResultsOS));
    return map;
}

// Stops at the first file that fails. The cause is set only on failure, and the list may then
// already hold earlier files, so the caller has to discard it.
bool DicomReportStep::makeAttachments(const DicomReportInputs& in, QVariantList& attachments,
                                      ReportMessages::DicomCause& cause) const
{
    using Cause = ReportMessages::DicomCause;
    // The log names a file by what it is, never by its name, which may name the patient.
    const auto refuse = [&cause](const QString& what, Problem problem, Cause unreadable, Cause tooLarge) {
        // An empty file shares the unreadable cause in what the user is told; only this log line
        // keeps the two apart.
        qWarning().noquote() << "[DICOM]" << what << "cannot go into the DICOM file:" << logText(problem);
        cause = problem == Problem::TooLarge ? tooLarge : unreadable;
        return false;
    };
    if (in.dicomWithPDF) {
        QByteArray bytes;
        const Problem problem = readFile(in.pdfPath, maxAttachmentSize, bytes);
        if (problem != Problem::None)
            return refuse(QStringLiteral("The report's PDF"), problem, Cause::PdfUnreadable,
                          Cause::PdfTooLarge);
        attachments << attachment(bytes, in.pdfPath, "application/pdf");
    }
    if (in.dicomWithJPG) {
        int page = 0;
        for (const QString& path : in.jpgPaths) {
            // Skipped paths are not counted, so for a list of "" and "a.jpg" the log calls the
            // second one page 1.
            if (path.isEmpty())
                continue;
            ++page;
            QByteArray bytes;
            const Problem problem = readFile(path, maxAttachmentSize, bytes);
            if (problem != Problem::None)
                return refuse(QStringLiteral("JPG page %1").arg(page), problem, Cause::PageUnreadable,
                              Cause::PageTooLarge);
            attachments << attachment(bytes, path, "image/jpeg");
            if (m_verbose)
                qDebug() << "[DICOM] Added JPG attachment (" << bytes.size() << "bytes)";
        }
        // Reached with an empty list and also with one that holds only empty paths.
        if (page == 0) {
            qWarning() << "[DICOM] The DICOM file was to carry the report's JPG pages, but there are none";
            cause = Cause::NoPages;
            return false;
        }
    }
    return true;
}

// Each early exit emits finished itself, before start returns, and leaves nothing in m_running. A
// step that was queued gets its finished from onWorkerFinished instead.
void DicomReportStep::start(const DicomReportInputs& inputs)
{
    using ReportMessages::Failure;
    if (!eyeHasData(inputs.selectedResultsOD) && !eyeHasData(inputs.selectedResultsOS)) {
        qWarning() << "[DICOM] No eye measurement data available. Aborting DICOM generation.";
        emit finished(false, ReportMessages::text(inputs.languageID, Failure::DicomNotMade,
                                                  ReportMessages::DicomCause::NoEyeData));
        return;
    }
    QVariantList attachments;
    ReportMessages::DicomCause cause{};
    if (!makeAttachments(inputs, attachments, cause)) {
        emit finished(false, ReportMessages::text(inputs.languageID, Failure::DicomNotMade, cause));
        return;
    }
    QVariantMap map = inputMap(inputs);
    // The key is left out entirely when nothing is attached.
    if (!attachments.isEmpty())
        map.insert(QStringLiteral("attachments"), attachments);
    if (!m_worker) {
        qWarning() << "[DICOM] The DICOM worker is not running";
        emit finished(false, ReportMessages::text(inputs.languageID, Failure::DicomNotMade));
        return;
    }
    // Appended only once the request is sure to be handed over; an entry for a step that had
    // already failed would shift every later answer onto the wrong request.
    m_running.append(inputs);
    // The queued call copies its arguments and runs in the worker's event loop, so this returns at
    // once. The method is looked up by name and argument types at run time, so renaming
    // generateDicom or changing its parameters would still compile here.
    QMetaObject::invokeMethod(m_worker, "generateDicom", Qt::QueuedConnection,
                              Q_ARG(QString, inputs.dicomPath), Q_ARG(QVariantMap, map));
}

// A file goes only if it was embedded and is not an output of its own: with dicomWithPDF set and
// needPDF false the PDF is deleted, with both set it stays.
void DicomReportStep::removeWorkingFiles(const DicomReportInputs& in) const
{
    QStringList files;
    if (!in.needPDF && in.dicomWithPDF && !in.pdfPath.isEmpty())
        files << in.pdfPath;
    if (!in.needJPG && in.dicomWithJPG)
        files << in.jpgPaths;
    for (const QString& path : std::as_const(files)) {
        if (path.isEmpty() || !QFileInfo::exists(path))
            continue;
        // A failed deletion does not change the step's result; it is mentioned only in verbose
        // mode.
        const bool removed = QFile::remove(path);
        if (m_verbose)
            qDebug() << (removed ? "[DICOM] Deleted a working file of the DICOM file"
                                 : "[DICOM] Failed to delete a working file of the DICOM file");
    }
}

// Shares m_running with start without a lock, so both must run on the same thread.
void DicomReportStep::onWorkerFinished(bool success, const QString& message, const QString& writeError)
{
    if (m_running.isEmpty()) {
        qWarning() << "[DICOM] A DICOM result arrived without a request";
        return;
    }
    // Taken off the list before anything is emitted, so a receiver of finished may call start
    // again without disturbing the order.
    const DicomReportInputs inputs = m_running.takeFirst();
    if (!success) {
        // The writer's log lines say why; the user learns which file failed, and why it
        // could not be written where the folder or the system says.
        emit finished(false, ReportMessages::text(inputs.languageID, ReportMessages::Failure::DicomNotMade,
                                                  inputs.dicomPath, writeError));
        return;
    }
    // Done before finished is emitted, so that a receiver no longer meets files that were about to
    // go.
    removeWorkingFiles(inputs);
    emit finished(true, message);
}
