#include "reportmessages.h"

#include "projectenums.h"
#include "reportdocument.h"
#include "savedfile.h"

#include <QFileInfo>

namespace {

struct Sentence
{
    const char* textId;
    const char* english;
};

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

} // namespace

QString ReportMessages::englishText(Failure failure)
{
    return QString::fromLatin1(sentenceOf(failure).english);
}

QString ReportMessages::text(const QString& languageID, Failure failure, const QString& path,
                             const QString& systemError)
{
    const QMap<QString, QString> texts =
        ReportDocument::getTextsFromDatabase(languageID, QStringLiteral("Messages"));
    const Sentence sentence = sentenceOf(failure);
    // The log's English stands in only where the database cannot be read.
    QString message = texts.value(QString::fromLatin1(sentence.textId));
    if (message.isEmpty())
        message = QString::fromLatin1(sentence.english);
    if (path.isEmpty())
        return message;
    QString cause;
    switch (SavedFile::folderFault(QFileInfo(path).absolutePath())) {
    case ProjectEnums::EXPORT_NO_FOLDER:
        cause = texts.value(QStringLiteral("ExportFolderMissingMsg"));
        break;
    case ProjectEnums::EXPORT_FOLDER_NOT_WRITABLE:
        cause = texts.value(QStringLiteral("ExportFolderNotWritableMsg"));
        break;
    default:
        break;
    }
    if (cause.isEmpty())
        cause = systemError;
    return cause.isEmpty() ? message : message + QLatin1Char('\n') + cause;
}
