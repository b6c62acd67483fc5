// The DICOM file writer.
#include "bvdicom.h"

#include "dicomlogger.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcostrmf.h>
#include <dcmtk/dcmdata/dcpxitem.h>
#include <dcmtk/dcmdata/dctk.h>
#include <dcmtk/dcmdata/dcwcache.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <system_error>

namespace {

// These are SOP class UIDs fixed by the DICOM standard. chooseContent() pairs each with its
// modality, and the class written to the file must match the attributes that the fill methods add.
constexpr const char* kEncapsulatedPdfStorage = "1.2.840.10008.5.1.4.1.1.104.1";
constexpr const char* kMultiframeTrueColorSecondaryCapture = "1.2.840.10008.5.1.4.1.1.7.4";
constexpr const char* kAutorefractionMeasurements = "1.2.840.10008.5.1.4.1.1.78.2";
constexpr const char* kKeratometryMeasurements = "1.2.840.10008.5.1.4.1.1.78.3";
// Attachments are matched against these two strings exactly, so one typed "image/jpg" or
// "IMAGE/JPEG" is not taken as a page.
constexpr const char* kPdfMime = "application/pdf";
constexpr const char* kJpegMime = "image/jpeg";
// 20 MiB (20 * 1048576). Going over it only logs a warning in write(); the limit that refuses a
// file is the maxSize of each attachment.
constexpr std::uint64_t kLargeTotal = 20971520;

// Value lengths of the value representations used here, in bytes.
constexpr std::size_t kShortString = 16; // SH
// The standard counts these limits in characters. Counting bytes is the stricter way for UTF-8
// text, so a value that fits here fits there too.
constexpr std::size_t kLongString = 64;  // LO, and one PN component group
constexpr std::size_t kShortText = 1024; // ST
constexpr std::size_t kLongText = 10240; // LT

// What one file carries. chooseContent() settles it once, and it then steers the UIDs, the
// laterality, the fill method and the transfer syntax.
enum class Content { Pdf, Pages, Autorefraction, Keratometry };

void log(DicomLogger::LogLevel level, const std::string& message)
{
    DicomLogger::instance().log(level, message);
}

// The longest head of the text of at most `maxBytes` that ends on a character boundary.
std::string cutUtf8(const std::string& text, std::size_t maxBytes)
{
    if (text.size() <= maxBytes)
        return text;
    // `end` is the first byte left out. While that byte is a continuation byte (10xxxxxx), the cut
    // would split a character, so it moves back. Two-byte "é" cut to one byte gives end = 1, which
    // is a continuation byte, then end = 0 and an empty text.
    std::size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A single value of a string VR: no control characters, no value delimiter, and for a
// person name no component or group delimiter either.
std::string singleValue(const std::string& text, bool personName = false)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Tab and line breaks become a space so that the words on either side stay apart; other
        // control characters vanish. Bytes from 0x80 up pass, which keeps UTF-8 sequences whole.
        if (byte < 0x20 || byte == 0x7F) {
            if (byte == '\t' || byte == '\n' || byte == '\r')
                out += ' ';
            continue;
        }
        // A backslash would split the text into several values, and in a name ^ and = would start
        // a new component or group: "Smith^John" comes out as "Smith John".
        if (c == '\\' || (personName && (c == '^' || c == '=')))
            out += ' ';
        else
            out += c;
    }
    // Trimming comes last, because replaced characters at either end have turned into spaces by
    // now.
    return trimmed(out);
}

// Text of ST or LT: the control characters other than line breaks removed.
std::string freeText(const std::string& text, std::size_t maxBytes)
{
    std::string out;
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The backslash stays: ST and LT hold a single value, so it delimits nothing there. A tab
        // is dropped without a space in its place.
        if ((byte < 0x20 && c != '\n' && c != '\r') || byte == 0x7F)
            continue;
        out += c;
    }
    return cutUtf8(out, maxBytes);
}

// Maps the spellings accepted here, in upper or lower case, to the codes M, F and O. An unknown or
// empty input gives an empty value, which the attribute may hold, rather than a guess.
std::string dicomSex(const std::string& sex)
{
    std::string upper;
    for (char c : trimmed(sex))
        upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "M" || upper == "MALE")
        return "M";
    if (upper == "F" || upper == "FEMALE")
        return "F";
    if (upper == "O" || upper == "OTHER")
        return "O";
    return std::string();
}

// OD is the right eye and OS the left. Other input, such as a value for both eyes, gives an empty
// string.
std::string dicomLaterality(const std::string& globalLaterality)
{
    if (globalLaterality == "OD")
        return "R";
    if (globalLaterality == "OS")
        return "L";
    return std::string();
}

// Writes without an exponent and with a set number of decimals: -1.25 becomes "-1.250000". The
// toolkit converts this text to whatever representation the tag asks for.
std::string fixed(double value, int decimals = 6)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(decimals) << value;
    return out.str();
}

// Six significant digits without trailing zeros, for text that people read: 3.5 stays "3.5", where
// fixed() would give "3.500000".
std::string general(double value)
{
    std::ostringstream out;
    out << std::setprecision(6) << value;
    return out.str();
}

std::string mebibytes(std::uint64_t bytes)
{
    return fixed(double(bytes) / 1048576.0, 2);
}

// Also guards the std::stoi calls of the two validators below: with only digits and a short fixed
// length they can neither throw nor overflow.
bool allDigits(const std::string& text, std::size_t length)
{
    if (text.size() != length)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// Expects YYYYMMDD without separators, so "2024-01-15" is refused. Callers write an empty value,
// or none, in place of a refused date.
bool isValidDicomDate(const std::string& text)
{
    if (!allDigits(text, 8))
        return false;
    const int year = std::stoi(text.substr(0, 4));
    const int month = std::stoi(text.substr(4, 2));
    const int day = std::stoi(text.substr(6, 2));
    return year >= 1900 && year <= 2100 && month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

// Expects exactly HHMMSS. A time with a fraction or without seconds is refused by its length, and
// 235960 by its seconds.
bool isValidDicomTime(const std::string& text)
{
    if (!allDigits(text, 6))
        return false;
    return std::stoi(text.substr(0, 2)) <= 23 && std::stoi(text.substr(2, 2)) <= 59 &&
           std::stoi(text.substr(4, 2)) <= 59;
}

std::string localNow(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Room for 15 characters and the terminator. The formats passed here give eight and six; a
    // longer result would make strftime() return 0 and leave the buffer unspecified.
    char text[16];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

// What the JPEG Baseline transfer syntax needs to know of one page.
struct JpegFrame
{
    int rows = 0;
    int columns = 0;
    bool subsampled = false;
};

// The frame header of a baseline (SOF0) 8-bit three-component JPEG; false for anything else.
bool readJpegFrame(const std::vector<std::uint8_t>& jpeg, JpegFrame& frame)
{
    const std::size_t size = jpeg.size();
    if (size < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)
        return false;
    std::size_t pos = 2;
    // Walks from marker to marker behind the start-of-image marker. Four bytes must remain, two
    // for the marker and two for the segment length.
    while (pos + 4 <= size) {
        if (jpeg[pos] != 0xFF)
            return false;
        const std::uint8_t marker = jpeg[pos + 1];
        // A marker may be preceded by any number of 0xFF fill bytes; stepping by one tries the
        // next byte as the marker.
        if (marker == 0xFF) {
            ++pos;
            continue;
        }
        // TEM and the restart markers stand alone. Reading a length after them would take the next
        // marker for one.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        // The length is big-endian and counts its own two bytes but not the marker. Hence the
        // minimum of 2, the bounds check from pos + 2, and the step of 2 + length to the next
        // marker.
        const std::size_t length = (std::size_t(jpeg[pos + 2]) << 8) | jpeg[pos + 3];
        if (length < 2 || pos + 2 + length > size)
            return false;
        // The range C0 to CF holds the frame headers except for C4 (Huffman tables), C8 (reserved)
        // and CC (arithmetic conditioning), which must be skipped like other segments.
        const bool frameHeader =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader) {
            // Only C0, baseline, fits the transfer syntax the file declares; a progressive JPEG
            // (C2) ends here. A length of at least 8 makes p[0] to p[5] readable before the
            // component count is known.
            if (marker != 0xC0 || length < 8)
                return false;
            const std::uint8_t* p = &jpeg[pos + 4];
            const int components = p[5];
            // Eight bytes of fixed part and three per component make 17 for a colour image.
            // Insisting on that length keeps p[7], p[10] and p[13] inside the segment.
            if (p[0] != 8 || components != 3 || length != std::size_t(8 + 3 * components))
                return false;
            frame.rows = (p[1] << 8) | p[2];
            frame.columns = (p[3] << 8) | p[4];
            // The sampling bytes of the three components lie three apart. Each packs the
            // horizontal and vertical factor: 0x22 against 0x11 means subsampled chroma, 0x11
            // throughout means full resolution.
            const int lumaSampling = p[7];
            frame.subsampled = p[10] != lumaSampling || p[13] != lumaSampling;
            return frame.rows > 0 && frame.columns > 0;
        }
        // Scan data or the end of the image before a frame header: no size can be had any more.
        if (marker == 0xDA || marker == 0xD9)
            return false;
        pos += 2 + length;
    }
    return false;
}

// Builds one DICOM file in memory and saves it. write() drives the steps in order: check the
// input, choose the content, derive the UIDs, fill the dataset, save. An object serves for one
// write(), as m_pages and the dataset are filled and not reset. The data is held by reference and
// must outlive the object.
class Writer
{
public:
    Writer(const BVDicomData& data, BVDicomProgress progress)
        : m_data(data)
        , m_progress(std::move(progress))
    {}

    bool write(const std::string& outputPath, std::string& error);
    int saveErrno() const { return m_saveErrno; }

private:
    // An empty callback is skipped, because calling an empty std::function throws. The percentage
    // rises along each path, for a PDF 40, 75, 80, 95, and a failed save sends it back to 0.
    void report(int percent, const std::string& stage) const
    {
        if (m_progress)
            m_progress(percent, stage, false);
    }
    // Logs the reason, hands it to the caller and returns false, so that a failing step can end
    // with a single return statement.
    bool fail(std::string& error, const std::string& reason) const
    {
        log(DicomLogger::ERROR, reason);
        error = reason;
        return false;
    }
    const BVEyeMeasurements& studyEye() const;
    bool eyeHasData(const BVEyeMeasurements& eye) const { return eye.hasRefraction || eye.hasKeratometry; }
    bool chooseContent(std::string& error);
    void buildUids();
    OFCondition put(DcmItem& item, const DcmTagKey& tag, const std::string& value);
    OFCondition put(DcmItem& item, const DcmTag& tag, const std::string& value);
    void putIfNotEmpty(DcmItem& item, const DcmTagKey& tag, const std::string& value);
    bool fillPatient(std::string& error);
    void fillStudySeriesAndEquipment();
    void fillMeasurements();
    void fillEye(const BVEyeMeasurements& eye, const DcmTagKey& refraction, const DcmTagKey& keratometry,
                 const DcmTagKey& visualAcuity);
    void fillRefractionData(DcmItem& item, const BVRefractionData& refraction, const std::string& laterality);
    void fillKeratometryData(DcmItem& item, const BVKeratometryData& keratometry,
                             const std::string& laterality);
    void fillVisualAcuityData(DcmItem& item, const BVVisualAcuityData& acuity);
    bool fillPdf(std::string& error);
    bool fillPages(std::string& error);
    OFCondition saveTo(const std::filesystem::path& temporary, E_TransferSyntax syntax);
    bool save(const std::string& outputPath, std::string& error);

    const BVDicomData& m_data;
    BVDicomProgress m_progress;
    DcmFileFormat m_file;
    // Belongs to m_file and goes with it. It has to be declared after m_file, since members are
    // initialised in the order of declaration.
    DcmDataset* m_dataset = m_file.getDataset();
    Content m_content = Content::Pdf;
    std::string m_modality;
    std::string m_sopClass;
    std::string m_studyDate;
    std::string m_studyTime;
    std::string m_sopInstanceUid;
    std::string m_studyUid;
    std::string m_seriesUid;
    // Points into m_data.attachments and owns nothing. The order of the attachments is the order
    // of the pages.
    std::vector<const BVExternalFileData*> m_pages;
    // The system's error number of a failed save. It stays 0 when the failure came earlier or the
    // system gave no cause.
    int m_saveErrno = 0;
};

// The eye whose date and time stand for the study: the left one only when it alone has
// measurements. With none in either eye, as may be with a bare PDF, the right eye's date is used,
// which may be empty.
const BVEyeMeasurements& Writer::studyEye() const
{
    if (eyeHasData(m_data.rightEye) || !eyeHasData(m_data.leftEye))
        return m_data.rightEye;
    return m_data.leftEye;
}

// The first PDF wins over JPEG pages, pages win over measurements, and refraction wins over
// keratometry. Later PDFs and attachments of other types are passed over. With a PDF or pages, the
// measurements are not written as attributes.
bool Writer::chooseContent(std::string& error)
{
    const BVExternalFileData* pdf = nullptr;
    for (const BVExternalFileData& attachment : m_data.attachments) {
        if (attachment.mimeType == kPdfMime && !pdf)
            pdf = &attachment;
        else if (attachment.mimeType == kJpegMime)
            m_pages.push_back(&attachment);
    }
    const bool refraction = m_data.rightEye.hasRefraction || m_data.leftEye.hasRefraction;
    const bool keratometry = m_data.rightEye.hasKeratometry || m_data.leftEye.hasKeratometry;
    if (pdf) {
        // An empty PDF fails the export even if there are pages or measurements to fall back on.
        if (pdf->buffer.empty())
            return fail(error, "The PDF report is empty");
        m_content = Content::Pdf;
        m_sopClass = kEncapsulatedPdfStorage;
        m_modality = "DOC";
        log(DicomLogger::INFO, "Mode: Encapsulated PDF Storage");
    } else if (!m_pages.empty()) {
        m_content = Content::Pages;
        m_sopClass = kMultiframeTrueColorSecondaryCapture;
        m_modality = "OT";
        log(DicomLogger::INFO, "Mode: Multi-frame True Color Secondary Capture Storage");
    } else if (refraction) {
        m_content = Content::Autorefraction;
        m_sopClass = kAutorefractionMeasurements;
        m_modality = "AR";
        log(DicomLogger::INFO, "Mode: Autorefraction Measurements Storage");
    } else if (keratometry) {
        m_content = Content::Keratometry;
        m_sopClass = kKeratometryMeasurements;
        m_modality = "KER";
        log(DicomLogger::INFO, "Mode: Keratometry Measurements Storage");
    } else {
        return fail(error, "There are no clinical data to export");
    }
    return true;
}

// Needs m_content and m_modality, so chooseContent() must have run. Tries the layout of a
// registered root first and falls back to UUID-derived UIDs when the result does not fit.
void Writer::buildUids()
{
    const std::string& patientId = m_data.patient.id;
    const std::string& date = studyEye().date;
    const std::string& root = m_data.uidRoot;
    // 2.25 is the root under which UUIDs themselves are written as UIDs, so it has no organisation
    // layout and goes straight to the second scheme.
    if (!root.empty() && root != "2.25") {
        // A registered root keeps the layout of the organisation: model, device, date and
        // patient, and the series by its modality.
        const int modelNumber = m_data.model == "Brenvik Solo Max" ? 2 : 1;
        const std::string serialHash = hashSerialNumber(m_data.serialNumber);
        // The patient's part takes what the 64 characters leave beside the series' own
        // component; too few digits would let patients of one day share a study.
        const std::string prefix = buildStableUID(root, modelNumber, serialHash, date) + ".";
        // The 2 is for the series' "." and its one digit. A prefix of 50 characters leaves 12: the
        // study UID gets 62 characters and the series UID 64. With 57 only 5 are left, which the
        // check for 6 below rejects.
        const std::size_t room = prefix.size() + 2 < 64 ? 64 - 2 - prefix.size() : 0;
        const std::string patientPart =
            hashSerialNumber(patientId).substr(0, std::min<std::size_t>(room, 16));
        // Must stay a single digit, as the room above allows for just one. The numbers become part
        // of the series UIDs, so renumbering them would split the series of one study between old
        // and new files.
        const int seriesKind = m_content == Content::Autorefraction ? 1
                               : m_content == Content::Keratometry  ? 2
                               : m_content == Content::Pdf          ? 3
                                                                    : 4;
        m_sopInstanceUid = buildUniqueUID(root, modelNumber, serialHash);
        m_studyUid = prefix + patientPart;
        m_seriesUid = m_studyUid + "." + std::to_string(seriesKind);
        if (patientPart.size() >= 6 && isValidUID(m_sopInstanceUid) && isValidUID(m_studyUid) &&
            isValidUID(m_seriesUid))
            return;
        log(DicomLogger::WARN, "The UID root does not fit; using UUID-derived UIDs");
    }
    // The unit separator keeps the fields apart: without it, serial "12" with patient "3" would
    // give the same name as "1" with "23".
    const std::string separator(1, '\x1f');
    const std::string studyName = m_data.serialNumber + separator + patientId + separator + date;
    // All three are set again, so that none from the rejected layout remains. The study name
    // leaves out the modality: a PDF and a refraction file of the same device, patient and date
    // share the study and differ in the series.
    m_sopInstanceUid = buildRandomUuidUID();
    m_studyUid = buildNameBasedUuidUID("study" + separator + studyName);
    m_seriesUid = buildNameBasedUuidUID("series" + separator + studyName + separator + m_modality);
}

// Looks up the value representation of the tag in the toolkit's dictionary. The value passes as a
// C string, and a backslash in it separates values, so free input goes through singleValue()
// first.
OFCondition Writer::put(DcmItem& item, const DcmTagKey& tag, const std::string& value)
{
    return item.putAndInsertString(DcmTag(tag), value.c_str());
}

// For a tag that brings its own value representation, as the dictionary may not know it.
OFCondition Writer::put(DcmItem& item, const DcmTag& tag, const std::string& value)
{
    return item.putAndInsertString(tag, value.c_str());
}

// For attributes that may be missing altogether. Those that the standard wants present even
// without a value go through put() with an empty string.
void Writer::putIfNotEmpty(DcmItem& item, const DcmTagKey& tag, const std::string& value)
{
    if (!value.empty())
        put(item, tag, value);
}

bool Writer::fillPatient(std::string& error)
{
    const BVPatientData& patient = m_data.patient;
    DcmDataset& ds = *m_dataset;
    // The whole name is one family name: a file's name is not split into components.
    OFCondition status = put(ds, DCM_PatientName, cutUtf8(singleValue(patient.name, true), kLongString));
    // Only the name and the ID can fail the export here; the results of the later insertions are
    // not looked at.
    if (status.good())
        status = put(ds, DCM_PatientID, cutUtf8(singleValue(patient.id), kLongString));
    if (status.bad())
        return fail(error, std::string("[ERROR] Failed to fill patient module: ") + status.text());
    // An unusable birth date is written as empty, since the attribute itself has to be present.
    put(ds, DCM_PatientBirthDate, isValidDicomDate(patient.birthDate) ? patient.birthDate : std::string());
    put(ds, DCM_PatientSex, dicomSex(patient.sex));
    // Not in the data dictionary of the toolkit's release.
    const std::string ethnicity = singleValue(patient.ethnicity);
    if (!ethnicity.empty())
        put(ds, DcmTag(0x0010, 0x2162, EVR_UC), ethnicity);

    // A value too long for its attribute goes whole into the comments.
    std::string comments;
    // Joins the entries with line breaks, which the comments attribute allows. The value goes in
    // as it came; freeText() strips the control characters from the whole at the end.
    const auto addComment = [&comments](const std::string& label, const std::string& value) {
        if (value.empty())
            return;
        if (!comments.empty())
            comments += "\r\n";
        comments += label + value;
    };
    const auto putOrComment = [&](const DcmTagKey& tag, std::size_t maxBytes, const std::string& label,
                                  const std::string& value) {
        // Measured after cleaning and in bytes. "Software engineer" has 17, one more than an
        // occupation may have, so the comments get "Occupation: Software engineer" and the
        // attribute is left out, not cut short.
        const std::string single = singleValue(value);
        if (single.size() <= maxBytes)
            putIfNotEmpty(ds, tag, single);
        else
            addComment(label, value);
    };
    putOrComment(DCM_Occupation, kShortString, "Occupation: ", patient.occupation);
    putOrComment(DCM_PatientAddress, kLongString, "Address: ", patient.address);
    putOrComment(DCM_PatientTelephoneNumbers, kShortString, "Telephone: ", patient.phoneNumber);
    // The e-mail address has no attribute of its own here, so it goes to the comments at any
    // length.
    addComment("Email: ", patient.email);
    putIfNotEmpty(ds, DCM_PatientComments, freeText(comments, kLongText));
    log(DicomLogger::DEBUG, "Patient module filled");
    return true;
}

// write() must have set m_studyDate and m_studyTime, and chooseContent() the modality. The study
// date and time are written even when empty, the series ones only when known, as the standard asks
// for the first and leaves the second optional.
void Writer::fillStudySeriesAndEquipment()
{
    DcmDataset& ds = *m_dataset;
    const std::string date = isValidDicomDate(m_studyDate) ? m_studyDate : std::string();
    const std::string time = isValidDicomTime(m_studyTime) ? m_studyTime : std::string();
    put(ds, DCM_StudyDate, date);
    put(ds, DCM_StudyTime, time);
    put(ds, DCM_ReferringPhysicianName, std::string());
    put(ds, DCM_StudyID, std::string());
    put(ds, DCM_AccessionNumber, std::string());
    putIfNotEmpty(ds, DCM_SeriesDate, date);
    putIfNotEmpty(ds, DCM_SeriesTime, time);
    put(ds, DCM_Modality, m_modality);
    put(ds, DCM_SeriesNumber, "1");
    put(ds, DCM_InstanceNumber, "1");
    // The content is as old as the measurement; without a known one, as the file.
    put(ds, DCM_ContentDate, date.empty() ? localNow("%Y%m%d") : date);
    put(ds, DCM_ContentTime, time.empty() ? localNow("%H%M%S") : time);
    // The document series of an encapsulated PDF has no laterality.
    if (m_content != Content::Pdf)
        put(ds, DCM_Laterality, dicomLaterality(m_data.globalLaterality));
    report(35, "Study information added");

    putIfNotEmpty(ds, DCM_InstitutionName, cutUtf8(singleValue(m_data.institutionName), kLongString));
    putIfNotEmpty(ds, DCM_InstitutionAddress, freeText(m_data.institutionAddress, kShortText));
    put(ds, DCM_Manufacturer, cutUtf8(singleValue(m_data.manufacturer), kLongString));
    put(ds, DCM_ManufacturerModelName, cutUtf8(singleValue(m_data.model), kLongString));
    put(ds, DCM_DeviceSerialNumber, cutUtf8(singleValue(m_data.serialNumber), kLongString));
    put(ds, DCM_SoftwareVersions, cutUtf8(singleValue(m_data.softwareVersion), kLongString));
    log(DicomLogger::DEBUG, "Device module filled: " + m_data.model);
    report(40, "Device information added");
}

// Zero is a real result for a refraction, so sphere, cylinder and axis are written whatever their
// value. The laterality only serves the log; the eye is told by the sequence that holds the item.
void Writer::fillRefractionData(DcmItem& item, const BVRefractionData& refraction,
                                const std::string& laterality)
{
    put(item, DCM_SpherePower, fixed(refraction.sphere));
    DcmItem* cylinder = nullptr;
    // Item 0 is created when the sequence has none yet. A failure leaves out the cylinder alone,
    // and the sphere stays.
    if (item.findOrCreateSequenceItem(DCM_CylinderSequence, cylinder, 0).good() && cylinder) {
        put(*cylinder, DCM_CylinderPower, fixed(refraction.cylinder));
        put(*cylinder, DCM_CylinderAxis, fixed(refraction.axis));
    }
    log(DicomLogger::DEBUG, "Refraction data filled for " + laterality);
}

// Here, unlike for a refraction, 0.0 in a single value stands for not measured, and the attribute
// is left out. Only the two meridians at the end are written in any case.
void Writer::fillKeratometryData(DcmItem& item, const BVKeratometryData& k, const std::string& laterality)
{
    if (k.kavgDiopter != 0.0)
        put(item, DCM_AverageCornealPower, fixed(k.kavgDiopter));
    if (k.kavgMm != 0.0)
        put(item, DCM_RadiusOfCurvature, fixed(k.kavgMm));
    // An axis means nothing without a cylinder, so both depend on the power.
    if (k.ck != 0.0) {
        put(item, DCM_CylinderPower, fixed(k.ck));
        put(item, DCM_CylinderAxis, std::to_string(k.ak));
    }
    if (k.pupilSize != 0.0)
        put(item, DCM_PupilSize, fixed(k.pupilSize));
    // The statistics go into the comment as text, for example "PupilStats: Max=6.5mm, Min=3.2mm,
    // STD=0.4mm". One of the two limits is enough to write all three.
    if (k.pupilSizeMax != 0.0 || k.pupilSizeMin != 0.0) {
        put(item, DCM_ImageComments,
            "PupilStats: Max=" + general(k.pupilSizeMax) + "mm, Min=" + general(k.pupilSizeMin) +
                "mm, STD=" + general(k.pupilSizeSTD) + "mm");
    }
    const auto meridian = [this, &item](const DcmTagKey& sequence, double mm, double diopter,
                                        std::int32_t axis) {
        DcmItem* meridianItem = nullptr;
        if (item.findOrCreateSequenceItem(sequence, meridianItem, 0).good() && meridianItem) {
            put(*meridianItem, DCM_RadiusOfCurvature, fixed(mm));
            put(*meridianItem, DCM_KeratometricPower, fixed(diopter));
            put(*meridianItem, DCM_KeratometricAxis, std::to_string(axis));
        }
    };
    // The data must bring the flat meridian as k1 and the steep one as k2; nothing here compares
    // them.
    meridian(DCM_FlatKeratometricAxisSequence, k.k1Mm, k.k1Diopter, k.a1);
    meridian(DCM_SteepKeratometricAxisSequence, k.k2Mm, k.k2Diopter, k.a2);
    log(DicomLogger::DEBUG, "Keratometry data filled for " + laterality);
}

void Writer::fillVisualAcuityData(DcmItem& item, const BVVisualAcuityData& acuity)
{
    if (acuity.value != 0.0)
        put(item, DCM_DecimalVisualAcuity, fixed(acuity.value));
    // Without a distance type the acuity stands without a code. Otherwise "N" means near, and any
    // other text counts as distance.
    if (acuity.distanceType.empty())
        return;
    DcmItem* code = nullptr;
    if (item.findOrCreateSequenceItem(DCM_VisualAcuityTypeCodeSequence, code, 0).bad() || !code)
        return;
    const bool near = acuity.distanceType == "N";
    // Value, scheme and meaning describe one concept between them, so a changed code value needs
    // its meaning changed too.
    put(*code, DCM_CodeValue, near ? "415207008" : "6709003");
    put(*code, DCM_CodingSchemeDesignator, "SCT");
    put(*code, DCM_CodeMeaning, near ? "Near vision" : "Distance vision");
}

void Writer::fillEye(const BVEyeMeasurements& eye, const DcmTagKey& refraction, const DcmTagKey& keratometry,
                     const DcmTagKey& visualAcuity)
{
    // The eye is told by its address, so callers must pass the members of m_data themselves; a
    // copy of the right eye would be logged as OS.
    const std::string laterality = &eye == &m_data.rightEye ? "OD" : "OS";
    DcmItem* item = nullptr;
    // Refraction is written only in an autorefraction file, but keratometry and visual acuity
    // below do not depend on the content: an autorefraction file carries them too when the eye has
    // them.
    if (m_content == Content::Autorefraction && eye.hasRefraction &&
        m_dataset->findOrCreateSequenceItem(refraction, item, 0).good() && item) {
        fillRefractionData(*item, eye.refraction, laterality);
        std::string comment = eye.mode.empty() ? std::string() : "Mode: " + eye.mode;
        // With both parts present the comment reads "Mode: X; Zernikes: ..."; the separator is
        // left out when there is no mode.
        if (!eye.refraction.zernikeData.empty())
            comment += (comment.empty() ? "" : "; ") + std::string("Zernikes: ") + eye.refraction.zernikeData;
        putIfNotEmpty(*item, DCM_ImageComments, freeText(comment, kLongText));
    }
    if (eye.hasKeratometry && m_dataset->findOrCreateSequenceItem(keratometry, item, 0).good() && item)
        fillKeratometryData(*item, eye.keratometry, laterality);
    // A value of 0.0 means no acuity was taken; the modifier is then not written either, as it has
    // no item to belong to.
    if (eye.visualAcuity.value != 0.0 && m_dataset->findOrCreateSequenceItem(visualAcuity, item, 0).good() &&
        item) {
        fillVisualAcuityData(*item, eye.visualAcuity);
        if (!eye.vaModifier.empty())
            put(*item, DCM_ImageComments, "VA_Modifier: " + singleValue(eye.vaModifier));
    }
}

void Writer::fillMeasurements()
{
    fillEye(m_data.rightEye, DCM_AutorefractionRightEyeSequence, DCM_KeratometryRightEyeSequence,
            DCM_VisualAcuityRightEyeSequence);
    report(50, "Right eye data processed");
    fillEye(m_data.leftEye, DCM_AutorefractionLeftEyeSequence, DCM_KeratometryLeftEyeSequence,
            DCM_VisualAcuityLeftEyeSequence);
    report(60, "Left eye data processed");
    // The pupillary distance belongs to the autorefraction object and is left out of a keratometry
    // file; zero means it was not measured.
    if (m_content == Content::Autorefraction && m_data.pupilDistance != 0.0)
        put(*m_dataset, DCM_DistancePupillaryDistance, fixed(m_data.pupilDistance));
    DcmItem* item = nullptr;
    if (m_data.binocularVA.value != 0.0 &&
        m_dataset->findOrCreateSequenceItem(DCM_VisualAcuityBothEyesOpenSequence, item, 0).good() && item)
        fillVisualAcuityData(*item, m_data.binocularVA);
    report(70, "Binocular data processed");
}

// Shared by the PDF and the page files. WSD marks the content as made on a workstation, and the
// annotation flag warns that the document or image itself can show who the patient is.
void putSecondaryCaptureEquipment(DcmDataset& ds)
{
    ds.putAndInsertString(DCM_ConversionType, "WSD");
    ds.putAndInsertString(DCM_BurnedInAnnotation, "YES");
}

bool Writer::fillPdf(std::string& error)
{
    report(75, "Embedding PDF document");
    // Finds the same attachment as chooseContent() did, the first PDF. That method has chosen this
    // content only after finding it with data in it, so the pointer is set after the loop.
    const BVExternalFileData* pdf = nullptr;
    for (const BVExternalFileData& attachment : m_data.attachments) {
        if (attachment.mimeType == kPdfMime) {
            pdf = &attachment;
            break;
        }
    }
    DcmDataset& ds = *m_dataset;
    putSecondaryCaptureEquipment(ds);
    const std::string date = isValidDicomDate(m_studyDate) ? m_studyDate : std::string();
    const std::string time = isValidDicomTime(m_studyTime) ? m_studyTime : std::string();
    // Date and time form one value: 20240115 and 093000 give "20240115093000". A time without a
    // date would not be valid, so it is dropped, while a date alone is.
    put(ds, DCM_AcquisitionDateTime, date.empty() ? std::string() : date + time);
    put(ds, DCM_DocumentTitle, freeText(pdf->filename, kShortText));
    // The standard wants this sequence present even when the document has no coded title.
    ds.insertEmptyElement(DCM_ConceptNameCodeSequence);
    put(ds, DCM_MIMETypeOfEncapsulatedDocument, kPdfMime);
    log(DicomLogger::INFO, "Adding PDF (" + std::to_string(pdf->buffer.size()) + " bytes)");
    // The element is padded to an even length; the length attribute keeps the real one.
    const OFCondition status = ds.putAndInsertUint8Array(DCM_EncapsulatedDocument, pdf->buffer.data(),
                                                         static_cast<unsigned long>(pdf->buffer.size()));
    if (status.bad())
        return fail(error, std::string("[ERROR] Failed to insert PDF: ") + status.text());
    ds.putAndInsertUint32(DCM_EncapsulatedDocumentLength, static_cast<Uint32>(pdf->buffer.size()));
    report(80, "PDF embedded successfully");
    return true;
}

bool Writer::fillPages(std::string& error)
{
    report(85, "Embedding images");
    log(DicomLogger::INFO, "Loading images...");
    JpegFrame first;
    // Checks every page before the first pixel attribute is set. Rows, columns and colour sampling
    // are stated once for all frames, so a page that differs from the first cannot go into the
    // same file.
    for (std::size_t n = 0; n < m_pages.size(); ++n) {
        JpegFrame frame;
        if (!readJpegFrame(m_pages[n]->buffer, frame))
            return fail(error, "JPG page " + std::to_string(n + 1) + " is not a baseline colour JPEG");
        if (n == 0)
            first = frame;
        else if (frame.rows != first.rows || frame.columns != first.columns ||
                 frame.subsampled != first.subsampled)
            return fail(error, "JPG page " + std::to_string(n + 1) + " differs in size from the first page");
    }

    DcmDataset& ds = *m_dataset;
    putSecondaryCaptureEquipment(ds);
    put(ds, DCM_ImageType, "DERIVED\\SECONDARY");
    put(ds, DCM_PatientOrientation, std::string());
    ds.putAndInsertUint16(DCM_SamplesPerPixel, 3);
    // Has to describe the compressed data as it is, because the pages are stored without being
    // decoded.
    put(ds, DCM_PhotometricInterpretation, first.subsampled ? "YBR_FULL_422" : "YBR_FULL");
    ds.putAndInsertUint16(DCM_PlanarConfiguration, 0);
    ds.putAndInsertUint16(DCM_Rows, static_cast<Uint16>(first.rows));
    ds.putAndInsertUint16(DCM_Columns, static_cast<Uint16>(first.columns));
    ds.putAndInsertUint16(DCM_BitsAllocated, 8);
    ds.putAndInsertUint16(DCM_BitsStored, 8);
    ds.putAndInsertUint16(DCM_HighBit, 7);
    ds.putAndInsertUint16(DCM_PixelRepresentation, 0);
    put(ds, DCM_NumberOfFrames, std::to_string(m_pages.size()));
    // Names the attribute that tells the frames apart, here the page number. That attribute must
    // then hold one value per frame: three pages give "1\2\3".
    ds.putAndInsertTagKey(DCM_FrameIncrementPointer, DCM_PageNumberVector);
    std::string pageNumbers;
    for (std::size_t n = 1; n <= m_pages.size(); ++n)
        pageNumbers += (n > 1 ? "\\" : "") + std::to_string(n);
    put(ds, DCM_PageNumberVector, pageNumbers);
    put(ds, DCM_LossyImageCompression, "01");
    put(ds, DCM_LossyImageCompressionMethod, "ISO_10918_1");

    // The pages go in unchanged, one fragment per frame.
    auto* sequence = new DcmPixelSequence(DcmTag(DCM_PixelSequenceTag));
    auto* offsetTable = new DcmPixelItem(DcmTag(DCM_Item, EVR_OB));
    // The offset table has to be the first item of the sequence, so it goes in empty now and is
    // filled once the offsets of the frames are known.
    sequence->insert(offsetTable);
    DcmOffsetList offsets;
    for (std::size_t n = 0; n < m_pages.size(); ++n) {
        const std::vector<std::uint8_t>& bytes = m_pages[n]->buffer;
        const OFCondition status = sequence->storeCompressedFrame(offsets, const_cast<Uint8*>(bytes.data()),
                                                                  static_cast<Uint32>(bytes.size()), 0);
        if (status.bad()) {
            // Nothing owns the sequence yet, so it is deleted here, along with the table and the
            // frames it already holds. After putOriginalRepresentation() the pixel data owns it.
            delete sequence;
            return fail(error, std::string("[ERROR] Failed to insert image data: ") + status.text());
        }
        log(DicomLogger::DEBUG, "Image #" + std::to_string(n) + " inserted");
    }
    offsetTable->createOffsetTable(offsets);
    auto* pixelData = new DcmPixelData(DCM_PixelData);
    // The representation is registered under the same transfer syntax that save() writes with, so
    // the toolkit has nothing to convert and needs no JPEG codec.
    pixelData->putOriginalRepresentation(EXS_JPEGProcess1, nullptr, sequence);
    ds.insert(pixelData, true);
    log(DicomLogger::INFO, "Total of images inserted: " + std::to_string(m_pages.size()));
    return true;
}

// The toolkit's own file stream reports neither a failed write of its last buffer nor
// a failed close, so a file cut short by a full disk would pass for saved: the file is
// opened here and flushed before the stream closes it, and the system's error number
// of a failed write is kept, as the toolkit says only that its stream ended early.
OFCondition Writer::saveTo(const std::filesystem::path& temporary, E_TransferSyntax syntax)
{
    m_saveErrno = 0;
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        m_saveErrno = errno;
        return makeOFCondition(OFM_dcmdata, 19, OF_error, std::strerror(m_saveErrno));
    }
    DcmOutputFileStream stream(file); // closes the file
    DcmWriteCache cache;
    // Cleared so that a value left by an earlier call is not reported as the cause of a failed
    // write.
    errno = 0;
    // The toolkit wants each write bracketed by transferInit() and transferEnd(), which reset the
    // transfer state of the objects.
    m_file.transferInit();
    OFCondition status = m_file.write(stream, syntax, EET_ExplicitLength, &cache, EGL_recalcGL, EPD_noChange,
                                      0, 0, 0, EWM_createNewMeta);
    m_file.transferEnd();
    if (status.good()) {
        // Two buffers lie between the dataset and the system: flush() empties the toolkit's into
        // the FILE, then fflush() empties that one. Both must succeed before the file counts as
        // written.
        stream.flush();
        if (!stream.isFlushed() || std::fflush(file) != 0 || std::ferror(file)) {
            // EIO stands in when the failure left no number, so that a bad status from here always
            // has a cause.
            m_saveErrno = errno ? errno : EIO;
            status = makeOFCondition(OFM_dcmdata, 19, OF_error, std::strerror(m_saveErrno));
        }
    } else {
        // May be 0 when the toolkit failed for a reason of its own; save() then reports the
        // toolkit's text.
        m_saveErrno = errno;
    }
    return status;
}

// Writes to a ".part" file beside the target and renames it once complete, so a failed write
// leaves an existing target as it was. Being in the same folder, the rename need not cross file
// systems.
bool Writer::save(const std::string& outputPath, std::string& error)
{
    report(95, "Saving DICOM file");
    namespace fs = std::filesystem;
    // Taken through u8string so that the bytes are read as UTF-8 whatever the platform's narrow
    // encoding is.
    const fs::path target(std::u8string(outputPath.begin(), outputPath.end()));
    fs::path temporary = target;
    temporary += ".part";
    const E_TransferSyntax syntax = m_content == Content::Pages ? EXS_JPEGProcess1 : EXS_LittleEndianExplicit;
    // The stream is closed when saveTo() returns, so the file is no longer open here when it is
    // renamed or removed.
    const OFCondition status = saveTo(temporary, syntax);
    std::error_code ec;
    if (status.good()) {
        fs::rename(temporary, target, ec);
        if (ec)
            m_saveErrno = ec.value(); // a folder at the name, say: the system's cause is told
    }
    if (status.bad() || ec) {
        std::error_code removed;
        // The result goes to a variable of its own, so that a failed removal does not hide the
        // first cause.
        fs::remove(temporary, removed);
        report(0, "Error: Failed to save file");
        const std::string why = m_saveErrno ? std::strerror(m_saveErrno) : status.text();
        return fail(error, std::string("Failed to save the DICOM file: ") +
                               (status.bad() ? why : "could not replace the target"));
    }
    log(DicomLogger::INFO, "DICOM file generated successfully");
    return true;
}

// The order matters: the content decides modality and class, the UIDs need the modality and the
// study's eye, and the fill methods read m_studyDate and m_studyTime. The target path is not
// touched before save().
bool Writer::write(const std::string& outputPath, std::string& error)
{
    log(DicomLogger::INFO, "Starting DICOM ophthalmic generation...");
    report(0, "Validating input data");
    if (outputPath.empty())
        return fail(error, "Output path is empty");
    if (m_data.patient.id.empty())
        return fail(error, "Patient data is missing (ID)");
    report(5, "Input validation complete");

    log(DicomLogger::DEBUG, "Validating attachment sizes...");
    std::uint64_t total = 0;
    for (const BVExternalFileData& attachment : m_data.attachments) {
        // Runs over all attachments, so one that is too large fails the export even if its type
        // would be passed over later.
        if (attachment.buffer.size() > attachment.maxSize) {
            return fail(error, "File too large for mobile (Size: " + mebibytes(attachment.buffer.size()) +
                                   " MB, Max: " + mebibytes(attachment.maxSize) + " MB)");
        }
        total += attachment.buffer.size();
    }
    if (total > kLargeTotal) {
        log(DicomLogger::WARN, "Total attachment size is large: " + mebibytes(total) +
                                   " MB. Consider compression for mobile devices.");
    }

    if (!chooseContent(error))
        return false;
    // The eye is chosen once for both date and time, so they come from the same measurement.
    const BVEyeMeasurements& eye = studyEye();
    m_studyDate = eye.date;
    m_studyTime = eye.time;
    buildUids();

    DcmDataset& ds = *m_dataset;
    put(ds, DCM_SOPClassUID, m_sopClass);
    // Declares the text as UTF-8, which is what cutUtf8() assumes when it shortens a value.
    put(ds, DCM_SpecificCharacterSet, "ISO_IR 192");
    put(ds, DCM_SOPInstanceUID, m_sopInstanceUid);
    put(ds, DCM_StudyInstanceUID, m_studyUid);
    put(ds, DCM_SeriesInstanceUID, m_seriesUid);

    // A failure from here on leaves no file behind, as the dataset exists only in memory until
    // save().
    if (!fillPatient(error))
        return false;
    report(30, "Patient data added");
    fillStudySeriesAndEquipment();

    switch (m_content) {
    case Content::Autorefraction:
    case Content::Keratometry:
        fillMeasurements();
        break;
    case Content::Pdf:
        if (!fillPdf(error))
            return false;
        break;
    case Content::Pages:
        if (!fillPages(error))
            return false;
        break;
    }
    return save(outputPath, error);
}

} // namespace

// The one entry point: the writer lives for this call, so `data` need not outlive it. Both output
// pointers may be null. On success the error text is empty and the error number 0; a number of 0
// with a result of false means that no system error was recorded.
bool generateOphthalmicDicom(const std::string& outputPath, const BVDicomData& data, BVDicomProgress progress,
                             std::string* error, int* saveErrno)
{
    std::string reason;
    Writer writer(data, std::move(progress));
    const bool ok = writer.write(outputPath, reason);
    if (error)
        *error = reason;
    if (saveErrno)
        *saveErrno = writer.saveErrno();
    return ok;
}
