/*
 * Composes the text shown when a report fails. Each failure and each DICOM cause maps to a
 * Sentence, which pairs a key of the Messages table with an English fallback. Both text()
 * functions load the table for the language once per call, look up the failure's sentence and
 * append a cause on a second line: one works it out from the path and error of a failed write, the
 * other is given it as a DicomCause. englishText() needs no database.
 */
#include "reportmessages.h"

#include "projectenums.h"
#include "reportdocument.h"
#include "savedfile.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <cerrno>

namespace {

struct Sentence
{
    const char* textId;
    const char* english;
};

// There is no default case, so a compiler can warn when a new Failure lacks its sentence; a value
// outside the enum falls through to the empty pair at the end.
Sentence sentenceOf(ReportMessages::Failure failure)
{
    using F = ReportMessages::Failure;
    switch (failure) {
    case F::NoSection:
        return {"ReportNoSectionMsg", "No section of the report was chosen"};
    case F::NoFile:
        return {"ReportNoFileMsg", "No file was named for the report"};
    case F::FontsMissing:
        return {"ReportFontsMissingMsg", "The report's fonts could not be loaded"};
    case F::PdfNotPainted:
        return {"ReportNotPaintedMsg", "The PDF could not be drawn"};
    case F::PdfNotWritten:
        return {"ReportPdfNotWrittenMsg", "The PDF file could not be written"};
    case F::JpgNotWritten:
        return {"ReportJpgNotWrittenMsg", "The JPG pages could not be written"};
    case F::PicturesNotMade:
        return {"ReportPicturesNotMadeMsg", "The pictures of the report could not be made"};
    case F::PicturesTooLong:
        return {"ReportPicturesTooLongMsg", "The pictures of the report took too long"};
    case F::DicomNotMade:
        return {"ReportDicomNotMadeMsg", "The DICOM file could not be made"};
    case F::Busy:
        return {"ReportBusyMsg", "A report is already being made"};
    }
    return {"", ""};
}

Sentence causeOf(ReportMessages::DicomCause cause)
{
    using C = ReportMessages::DicomCause;
    switch (cause) {
    case C::NoEyeData:
        return {"ReportDicomNoEyeDataMsg", "No eye measurement data available"};
    case C::PdfUnreadable:
        return {"ReportDicomPdfUnreadableMsg", "The report's PDF is missing, empty or cannot be read."};
    case C::PdfTooLarge:
        // \xA0 is a no-break space in Latin-1, which keeps the number and its unit on one line. It
        // relies on textOf() decoding with fromLatin1; as UTF-8 the lone byte would be invalid.
        return {"ReportDicomPdfTooLargeMsg",
                "The report's PDF is larger than the 10\xA0MiB a DICOM file can hold."};
    case C::PageUnreadable:
        return {"ReportDicomJpgUnreadableMsg",
                "A JPG page of the report is missing, empty or cannot be read."};
    case C::PageTooLarge:
        return {"ReportDicomJpgTooLargeMsg",
                "A JPG page of the report is larger than the 10\xA0MiB a DICOM file can hold."};
    case C::NoPages:
        return {"ReportDicomNoJpgMsg", "The report has no JPG pages for the DICOM file."};
    }
    return {"", ""};
}

// The Messages text of a write's fault; none for a fault the program has no words for.
const char* faultId(int fault)
{
    // The empty result for other faults finds no words of the program's own, which lets text()
    // fall back to the raw write error.
    switch (fault) {
    case ProjectEnums::EXPORT_NO_FOLDER:
        return "ExportFolderMissingMsg";
    case ProjectEnums::EXPORT_FOLDER_NOT_WRITABLE:
        return "ExportFolderNotWritableMsg";
    case ProjectEnums::EXPORT_DISK_FULL:
        return "ExportDiskFullMsg";
    case ProjectEnums::EXPORT_FILE_TOO_LARGE:
        return "ExportFileTooLargeMsg";
    default:
        return "";
    }
}

// The text in the report's language; English where the database cannot be read or the
// language lacks the text.
QString textOf(const QMap<QString, QString>& texts, const Sentence& sentence)
{
    // A missing key and a stored but empty text both give an empty string here, so both lead to
    // the English sentence.
    const QString message = texts.value(QString::fromLatin1(sentence.textId));
    return message.isEmpty() ? QString::fromLatin1(sentence.english) : message;
}

QString withCause(const QString& message, const QString& cause)
{
    // Without a cause the message gets no trailing line break.
    return cause.isEmpty() ? message : message + QLatin1Char('\n') + cause;
}

QMap<QString, QString> messagesIn(const QString& languageID)
{
    return ReportDocument::getTextsFromDatabase(languageID, QStringLiteral("Messages"));
}

} // namespace

QString ReportMessages::englishText(Failure failure)
{
    return QString::fromLatin1(sentenceOf(failure).english);
}

QString ReportMessages::text(const QString& languageID, Failure failure, const QString& path,
                             const QString& writeError)
{
    const QMap<QString, QString> texts = messagesIn(languageID);
    const QString message = textOf(texts, sentenceOf(failure));
    // Without a path there is no write to explain, and `writeError` is ignored.
    if (path.isEmpty())
        return message;
    const int fault = SavedFile::writeFault(path, writeError);
    QString cause;
    // A folder on a read-only file system reads as not writable; the program has no words
    // for that cause, the system has.
    if (fault == ProjectEnums::EXPORT_FOLDER_NOT_WRITABLE &&
        QStorageInfo(QFileInfo(path).absolutePath()).isReadOnly())
        cause = qt_error_string(EROFS);
    else
        cause = texts.value(QLatin1String(faultId(fault)));
    // Fault texts have no English fallback of their own: when the language lacks one, the write's
    // own error text stands in. If that is empty too, the sentence is shown alone.
    if (cause.isEmpty())
        cause = writeError;
    return withCause(message, cause);
}

QString ReportMessages::text(const QString& languageID, Failure failure, DicomCause cause)
{
    const QMap<QString, QString> texts = messagesIn(languageID);
    // Sentence and cause fall back to English separately, so one message can mix two languages.
    return withCause(textOf(texts, sentenceOf(failure)), textOf(texts, causeOf(cause)));
}
