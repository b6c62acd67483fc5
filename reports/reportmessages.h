#pragma once

#include <QString>

// What a report's failure tells the user, in the report's language: one sentence of
// the Messages table per failure and, on a line of its own, why where that is known:
// the cause of a failed write (the folder's fault, a full disk, the file-size limit in
// the program's words, else the system's text), or what kept the DICOM file from being
// asked for.
namespace ReportMessages {

enum class Failure {
    NoSection,       // no section of the report was chosen
    NoFile,          // the request names no file to write
    FontsMissing,    // the report's fonts could not be loaded
    PdfNotPainted,   // the PDF writer failed
    PdfNotWritten,   // the PDF file could not be written
    JpgNotWritten,   // the JPG pages could not be written
    PicturesNotMade, // the report's pictures could not be made
    PicturesTooLong, // the report's pictures took too long
    DicomNotMade,    // the DICOM file could not be made
    Busy,            // another report is being made
};

// Why the DICOM step did not ask for the file.
enum class DicomCause {
    NoEyeData,      // neither eye has measurement data
    PdfUnreadable,  // the report's PDF is missing, empty or cannot be read
    PdfTooLarge,    // the report's PDF is larger than a DICOM file carries
    PageUnreadable, // a JPG page is missing, empty or cannot be read
    PageTooLarge,   // a JPG page is larger than a DICOM file carries
    NoPages,        // the DICOM file was to carry JPG pages and there are none
};

// The failure's sentence in `languageID` (English for an unknown code or a missing
// text), then the cause of a failed write into `path` when one is given; `writeError`
// is the failed write's error text.
QString text(const QString& languageID, Failure failure, const QString& path = QString(),
             const QString& writeError = QString());
// The failure's sentence, then the DICOM step's cause, each in English where the language
// lacks it.
QString text(const QString& languageID, Failure failure, DicomCause cause);

// The English sentence, for the log.
QString englishText(Failure failure);

} // namespace ReportMessages
