/*
 * Turns the nested variant maps of a measurement into the plain record of the DICOM writer, runs
 * the writer and reports its progress and outcome by signals. Constructing the first object sets
 * up two things for the whole process: DCMTK's data dictionary and the forwarding of DICOM log
 * messages to Qt's log. An export depends on that dictionary and is refused when none is loaded.
 * Missing input does not stop the conversion: each field falls back to a default, and the writer
 * decides whether the record can be written.
 */
#include "bvdicomwrapper.h"

#include "deploymentsettings.h"
#include "dicomlogger.h"
#include "wholefile.h"

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdict.h>

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTime>
#include <QVariantList>

namespace {

constexpr std::uint64_t kMaxAttachmentSize = 10485760;

std::string utf8(const QVariant& value)
{
    return value.toString().toStdString();
}

// The fallback applies only when the key is absent. A key that is present with an empty value
// gives an empty text.
std::string utf8(const QVariantMap& map, const char* key, const char* fallback = "")
{
    return map.contains(QLatin1String(key)) ? utf8(map.value(QLatin1String(key))) : std::string(fallback);
}

// A missing key and a text that is not a number both give 0, so a 0 in the record does not show
// whether a value was measured. That is why eye() sets separate presence flags.
double number(const QVariantMap& map, const char* key)
{
    return map.value(QLatin1String(key)).toDouble();
}

std::int32_t integer(const QVariantMap& map, const char* key)
{
    return map.value(QLatin1String(key)).toInt();
}

BVVisualAcuityData visualAcuity(const QVariantMap& map)
{
    BVVisualAcuityData acuity;
    acuity.value = number(map, "visualAcuity");
    acuity.distanceType = utf8(map, "distanceType", "F");
    return acuity;
}

// The laterality and mode come from the caller, not from the eye's map. Date and time fall back to
// the local clock, each on its own, so a map with only a date gets the current time.
BVEyeMeasurements eye(const QVariantMap& map, const char* laterality, const std::string& mode)
{
    BVEyeMeasurements eye;
    eye.laterality = laterality;
    // The byte arrays are named variables because constData() points into them and must stay valid
    // until utf8() has copied the text.
    const QByteArray today = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toUtf8();
    const QByteArray now = QTime::currentTime().toString(QStringLiteral("HHmmss")).toUtf8();
    eye.date = utf8(map, "date", today.constData());
    eye.time = utf8(map, "time", now.constData());
    eye.mode = mode;

    BVRefractionData& refraction = eye.refraction;
    refraction.sphere = number(map, "sphere");
    refraction.cylinder = number(map, "cylinder");
    refraction.axis = number(map, "axis");
    // Always computed here, not read from the map: a sphere of -2.00 with a cylinder of -1.50
    // gives -2.75.
    refraction.sphericalEquivalent = refraction.sphere + refraction.cylinder * 0.5;
    refraction.vertexDistance = number(map, "vertexDistance");
    refraction.zernikeData = utf8(map, "zernikeData");
    refraction.spotSize = number(map, "spotSize");

    BVKeratometryData& k = eye.keratometry;
    k.kavgMm = number(map, "kavgMm");
    k.kavgDiopter = number(map, "kavgDiopter");
    k.ck = number(map, "ck");
    k.ak = integer(map, "ak");
    k.k1Mm = number(map, "k1Mm");
    k.k1Diopter = number(map, "k1Diopter");
    k.a1 = integer(map, "a1");
    k.k2Mm = number(map, "k2Mm");
    k.k2Diopter = number(map, "k2Diopter");
    k.a2 = integer(map, "a2");
    k.pupilSize = number(map, "pupilSize");
    k.pupilSizeMax = number(map, "pupilSizeMax");
    k.pupilSizeMin = number(map, "pupilSizeMin");
    k.pupilSizeSTD = number(map, "pupilSizeSTD");

    eye.visualAcuity = visualAcuity(map);
    eye.vaModifier = utf8(map, "vaModifier", "SC");

    // Presence comes with the input: a sphere of 0 is a measured plano eye.
    const QLatin1String hasRefraction("hasRefraction");
    const QLatin1String hasKeratometry("hasKeratometry");
    // An explicit flag wins over the values, so hasRefraction set to false hides a sphere that is
    // present. Without the flag, the key "sphere" is enough, whatever its value.
    eye.hasRefraction = map.contains(hasRefraction) ? map.value(hasRefraction).toBool()
                                                    : map.contains(QLatin1String("sphere"));
    // Without a flag, keratometry counts as present only when the average in dioptres is not 0;
    // radii in millimetres alone do not set it.
    eye.hasKeratometry =
        map.contains(hasKeratometry) ? map.value(hasKeratometry).toBool() : k.kavgDiopter != 0.0;
    return eye;
}

} // namespace

BVDicomWrapper::BVDicomWrapper(QObject* parent)
    : QObject(parent)
{
    // Static locals run their initialisers once per process, when the first wrapper is
    // constructed, and the language makes this thread-safe. A failed dictionary load is therefore
    // not retried by later objects; generateDicom checks the dictionary itself.
    static const bool loggerConfigured = installLoggerHook();
    static const bool dictionaryConfigured = prepareDictionary();
    Q_UNUSED(loggerConfigured);
    Q_UNUSED(dictionaryConfigured);
}

BVDicomWrapper::~BVDicomWrapper() = default;

// Qt derives this folder from the organisation and application names, so these must be set before
// the first wrapper is constructed.
QString BVDicomWrapper::dictionaryPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/dicom.dic");
}

bool BVDicomWrapper::installLoggerHook()
{
    // The handler captures nothing, so it stays valid after the wrapper that installed it is gone.
    // The return value only serves to initialise the static in the constructor.
    DicomLogger::instance().setCustomHandler([](DicomLogger::LogLevel level, const std::string& message) {
        const QString text = QString::fromStdString(message);
        if (level == DicomLogger::WARN || level == DicomLogger::ERROR)
            qWarning() << "[DICOM]" << text;
        else
            qDebug() << "[DICOM]" << text;
    });
    return true;
}

// Tries three sources in order: a dictionary DCMTK has already loaded, the file in the application
// data folder, and the bundled resource, which is first copied to that file because DCMTK loads
// from a path on disk.
bool BVDicomWrapper::prepareDictionary()
{
    if (dcmDataDict.isDictionaryLoaded())
        return true;
    const QString path = dictionaryPath();
    const QFileInfo info(path);
    // An empty file counts as missing and is filled again. A file with content is used as it is,
    // so a changed bundled dictionary does not replace it.
    if (!info.exists() || info.size() == 0) {
        QFile resource(QStringLiteral(":/dicom/dicom.dic"));
        // The order matters: the folder must exist before the write, and the resource must be open
        // before it is read. The first failure skips the rest.
        const bool copied = QDir().mkpath(info.absolutePath()) && resource.open(QIODevice::ReadOnly) &&
                            WholeFile::write(path, resource.readAll());
        if (!copied) {
            qWarning() << "[DICOM] Failed to extract bundled dicom.dic to" << path;
            return false;
        }
    }
    DcmDataDictionary& dictionary = dcmDataDict.wrlock();
    const bool loaded = dictionary.loadDictionary(QFile::encodeName(path).constData(), OFFalse);
    // The write lock must be released before isDictionaryLoaded() below, which takes a read lock
    // on the same dictionary and would block.
    dcmDataDict.wrunlock();
    if (loaded && dcmDataDict.isDictionaryLoaded()) {
        qDebug() << "[DICOM] Loaded external data dictionary from" << path;
        return true;
    }
    qWarning() << "[DICOM] Failed to load DCMTK data dictionary from" << path;
    return false;
}

// A missing group such as "patient" becomes an empty map, so its fields get their fallbacks
// instead of causing an error.
BVDicomData BVDicomWrapper::convertToBVDicomData(const QVariantMap& data) const
{
    BVDicomData record;
    const QVariantMap patient = data.value(QStringLiteral("patient")).toMap();
    record.patient.name = utf8(patient, "name");
    record.patient.id = utf8(patient, "id");
    record.patient.birthDate = utf8(patient, "birthDate");
    record.patient.sex = utf8(patient, "sex");
    record.patient.ethnicity = utf8(patient, "ethnicity");
    record.patient.occupation = utf8(patient, "occupation");
    record.patient.address = utf8(patient, "address");
    record.patient.phoneNumber = utf8(patient, "phoneNumber");
    record.patient.email = utf8(patient, "email");

    const QVariantMap entity = data.value(QStringLiteral("entity")).toMap();
    record.institutionName = utf8(entity, "name");
    record.institutionAddress = utf8(entity, "location");

    const QVariantMap device = data.value(QStringLiteral("device")).toMap();
    record.serialNumber = utf8(device, "serialNumber");
    // Searching backwards from position 0 can only match the first character, so this tests for a
    // leading capital K: "K123" gives "AR+K", "AK12" gives "AR". Both eyes get the same mode.
    const std::string mode = record.serialNumber.rfind('K', 0) == 0 ? "AR+K" : "AR";
    record.manufacturer = utf8(device, "manufacturer", "Brenvik");
    record.model = utf8(device, "model");
    record.softwareVersion = utf8(device, "softwareVersion", "1.0.0");

    record.rightEye = eye(data.value(QStringLiteral("rightEye")).toMap(), "OD", mode);
    record.leftEye = eye(data.value(QStringLiteral("leftEye")).toMap(), "OS", mode);
    record.globalLaterality = utf8(data, "globalLaterality", "OS/OD");
    record.pupilDistance = number(data, "pupilDistance");
    record.binocularVA = visualAcuity(data.value(QStringLiteral("binocularVA")).toMap());

    // An attachment over its limit stays in the record: the writer refuses the export
    // rather than write a file without it.
    const QVariantList attachments = data.value(QStringLiteral("attachments")).toList();
    for (const QVariant& value : attachments) {
        const QVariantMap map = value.toMap();
        const QByteArray bytes = map.value(QStringLiteral("buffer")).toByteArray();
        BVExternalFileData attachment;
        attachment.buffer.assign(bytes.begin(), bytes.end());
        attachment.filename = utf8(map, "filename");
        attachment.mimeType = utf8(map, "mimeType");
        // The limit is fixed here and not read from the map, so the input cannot raise it.
        attachment.maxSize = kMaxAttachmentSize;
        record.attachments.push_back(std::move(attachment));
    }
    record.uidRoot = DeploymentSettings::dicomUidRoot().toStdString();
    return record;
}

// Each return is preceded by one dicomCreated signal carrying the same result, so a caller may use
// either. The progress callback captures this object, which must outlive the writer's call.
bool BVDicomWrapper::generateDicom(QString outputPath, QVariantMap data)
{
    const QString failure = QStringLiteral("[ERROR] There was an error trying to generate DICOM");
    if (!dcmDataDict.isDictionaryLoaded()) {
        emit dicomCreated(false, failure + QStringLiteral(": no DICOM data dictionary is loaded"), QString());
        return false;
    }
    const BVDicomData record = convertToBVDicomData(data);
    std::string reason;
    int saveErrno = 0;
    const bool ok = generateOphthalmicDicom(
        outputPath.toStdString(), record,
        [this](int percentage, const std::string& stage, bool logLine) {
            const QString text = QString::fromStdString(stage);
            emit progressChanged(percentage, text);
            if (logLine)
                qDebug() << "Progress:" << percentage << "%" << text;
        },
        &reason, &saveErrno);
    // The third argument is the system's own text for a failed save, such as a full disk. It stays
    // empty on success and for failures without an error number, where only the reason in the
    // message explains them.
    emit dicomCreated(ok,
                      ok ? QStringLiteral("DICOM generated successfully: ") + outputPath
                         : failure + QStringLiteral(": ") + QString::fromStdString(reason),
                      saveErrno ? qt_error_string(saveErrno) : QString());
    return ok;
}
