// Reading back what the writer embeds: the PDF document and the JPEG frames.
#include "bvdicom.h"

#include "dicomlogger.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dctk.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace {

void log(DicomLogger::LogLevel level, const std::string& message)
{
    DicomLogger::instance().log(level, message);
}

// The bytes are copied into a u8string because a path built from a plain std::string is read in
// the platform's narrow encoding, which need not be UTF-8.
std::filesystem::path utf8Path(const std::string& path)
{
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

// Writes the first `length` bytes; false when the file cannot be written whole.
bool saveBytes(const std::string& path, const Uint8* bytes, unsigned long length)
{
    namespace fs = std::filesystem;
    // The bytes go to a ".part" file beside the target, which takes its name only when it is
    // complete. Being in the same folder, the rename stays on one file system, and an existing
    // target keeps its content until then.
    const fs::path target = utf8Path(path);
    fs::path temporary = target;
    temporary += ".part";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
        log(DicomLogger::ERROR, "The output file could not be opened");
        return false;
    }
    out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(length));
    // Closing flushes the last buffered bytes, so the stream has to be closed before good() is
    // asked; a disk that fills up during the flush would otherwise go unnoticed.
    out.close();
    std::error_code ec;
    // The rename runs only after a clean write. The comma expression yields ec, so a failed rename
    // also enters this branch and the partial file is removed.
    if (!out.good() || (fs::rename(temporary, target, ec), ec)) {
        fs::remove(temporary, ec);
        log(DicomLogger::ERROR, "The output file could not be written");
        return false;
    }
    log(DicomLogger::INFO, "File saved (" + std::to_string(length) + " bytes)");
    return true;
}

// The length comes from the caller because it may be shorter than the element's own, to leave out
// padding. It must not exceed the element's length, since saveBytes reads that many bytes from the
// buffer. The buffer belongs to the element and is not freed here. A length of 0 counts as failure
// and creates no file.
bool saveRawElementToFile(const std::string& path, DcmElement* element, unsigned long length)
{
    if (length == 0) {
        log(DicomLogger::DEBUG, "Element with length 0 ignoring");
        return false;
    }
    Uint8* bytes = nullptr;
    const OFCondition status = element->getUint8Array(bytes);
    if (status.bad()) {
        log(DicomLogger::ERROR, std::string("getUint8Array failed: ") + status.text());
        return false;
    }
    if (!bytes) {
        log(DicomLogger::ERROR, "getUint8Array return a null pointer");
        return false;
    }
    return saveBytes(path, bytes, length);
}

bool prepareFolder(const std::string& folder)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path = utf8Path(folder);
    if (fs::exists(path, ec)) {
        log(DicomLogger::DEBUG, "Output directory already exists");
    } else if (fs::create_directories(path, ec); !ec) {
        // Reached only when create_directories left ec clear; if it failed, ec still holds its
        // error for the check below.
        log(DicomLogger::INFO, "Output directory created");
    }
    if (ec) {
        log(DicomLogger::ERROR, "Failed to create directory: " + ec.message());
        return false;
    }
    return true;
}

} // namespace

// The first Encapsulated Document decides the result: a failed save returns false and no later
// element is tried. Another MIME type only causes a warning, and the bytes are still written.
bool extractPDFFromDicom(DcmDataset* dataset, const std::string& outputPath)
{
    if (!dataset) {
        log(DicomLogger::ERROR, "Null dataset at extractPDFFromDicom");
        return false;
    }
    if (outputPath.empty()) {
        log(DicomLogger::ERROR, "Output path empty");
        return false;
    }
    log(DicomLogger::INFO, "Searching PDF in " + std::to_string(dataset->card()) + " elements...");
    for (unsigned long i = 0; i < dataset->card(); ++i) {
        DcmElement* element = dataset->getElement(i);
        if (element->getTag() != DCM_EncapsulatedDocument)
            continue;
        log(DicomLogger::INFO, "EncapsulatedDocument found at index " + std::to_string(i));
        OFString mime;
        if (dataset->findAndGetOFString(DCM_MIMETypeOfEncapsulatedDocument, mime).good() &&
            mime != "application/pdf")
            log(DicomLogger::WARN, std::string("Encapsulated document is not PDF: ") + mime.c_str());
        // The value is padded to an even length; the document's own length drops the pad.
        unsigned long length = element->getLength();
        // For example, a 1001-byte PDF is stored as 1002 bytes; with a document length of 1001 the
        // pad byte is left out. A recorded length above the element's is ignored, as it would read
        // past the value.
        Uint32 documentLength = 0;
        if (dataset->findAndGetUint32(DCM_EncapsulatedDocumentLength, documentLength).good() &&
            documentLength <= length)
            length = documentLength;
        return saveRawElementToFile(outputPath, element, length);
    }
    log(DicomLogger::INFO, "There is no PDF in the dataset");
    return false;
}

// True means that at least one frame was saved, not that all were. A frame that fails is passed
// over, and as names follow the item position, the numbering then has a gap.
bool extractImagesFromDicom(DcmDataset* dataset, const std::string& outputFolder)
{
    if (!dataset) {
        log(DicomLogger::ERROR, "Null dataset at extractImagesFromDicom");
        return false;
    }
    if (outputFolder.empty()) {
        log(DicomLogger::ERROR, "Output folder empty");
        return false;
    }
    if (!prepareFolder(outputFolder))
        return false;

    // The sequence stays null when there is no pixel data or its original form is uncompressed.
    // The item count below is then 0, and the method ends without writing a frame.
    DcmElement* element = nullptr;
    DcmPixelSequence* sequence = nullptr;
    if (dataset->findAndGetElement(DCM_PixelData, element).good() && element) {
        auto* pixelData = static_cast<DcmPixelData*>(element);
        E_TransferSyntax syntax = EXS_Unknown;
        const DcmRepresentationParameter* parameter = nullptr;
        pixelData->getOriginalRepresentationKey(syntax, parameter);
        if (DcmXfer(syntax).isEncapsulated())
            pixelData->getEncapsulatedRepresentation(syntax, parameter, sequence);
    }
    // Item 0 is the offset table; each item after it holds one frame.
    Sint32 frames = 0;
    // Without a Number of Frames the value stays 0, and the comparison with the item count is
    // skipped.
    dataset->findAndGetSint32(DCM_NumberOfFrames, frames);
    const unsigned long items = sequence ? sequence->card() : 0;
    // Three frames need four items. With a frame count of 2 and five items, some frame is split
    // over several fragments, so items no longer map to frames and nothing is extracted.
    if (items < 2 || (frames > 0 && items - 1 != static_cast<unsigned long>(frames))) {
        log(DicomLogger::INFO, "There are no images in the dataset");
        return false;
    }
    log(DicomLogger::INFO, "Frames found: " + std::to_string(items - 1));
    int saved = 0;
    for (unsigned long j = 1; j < items; ++j) {
        DcmPixelItem* item = nullptr;
        if (sequence->getItem(item, j).bad() || !item)
            continue;
        const std::string name = "img_" + std::to_string(j - 1) + ".jpg";
        // A frame is padded to an even length after its end-of-image marker.
        unsigned long length = item->getLength();
        Uint8* bytes = nullptr;
        // A frame ending in FF D9 00 loses its last byte, while one ending in FF D9 is kept whole.
        // The test for at least 3 bytes comes first because the three lookups count back from the
        // end.
        if (length >= 3 && item->getUint8Array(bytes).good() && bytes && bytes[length - 1] == 0 &&
            bytes[length - 2] == 0xD9 && bytes[length - 3] == 0xFF)
            --length;
        if (saveRawElementToFile(outputFolder + "/" + name, item, length)) {
            ++saved;
            log(DicomLogger::DEBUG, "Extracted image: " + name);
        }
    }
    return saved > 0;
}
