/*
 * Holds the screening configuration in m_config and moves it between memory, its JSON file,
 * imported files and a device's copy. Configurations coming from files or a device pass
 * ScreeningConfigCheck before they are taken over, and a load without a usable file falls back to
 * the built-in defaults. A replaced configuration drops the evaluator built from the old one, and
 * load, import and adoption then rebuild the category list before signalling. Edits share one
 * deferred write tracked by m_savePending, which the destructor completes if it is still due.
 */
#include "bvscreening.h"

#include "guidelineevaluator.h"
#include "intervals.h"
#include "screeningconfigcheck.h"
#include "screeningdefaults.h"
#include "setaside.h"
#include "wholefile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QStandardPaths>
#include <QTimer>

namespace {
constexpr int kDeferredSaveMs = 300;

QString localPath(const QUrl& url)
{
    return url.isLocalFile() ? url.toLocalFile() : QString();
}
} // namespace

// Only the path is set here: m_config stays empty until a configuration is loaded, imported,
// adopted or handed over.
BVScreening::BVScreening(QObject* parent)
    : QObject(parent)
    , m_configFilePath(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                       QStringLiteral("/screening/screening.json"))
{}

BVScreening::~BVScreening()
{
    // The deferred save's timer has this object as its context and cannot fire once the object is
    // gone, so edits still waiting are written here.
    if (!m_savePending)
        return;
    // No signal from here: the receivers may be going too.
    QString error;
    if (!writeJson(m_configFilePath, QJsonObject::fromVariantMap(m_config), &error))
        qWarning().noquote() << "[BVScreening] The last edits could not be written:"
                             << WholeFile::cause(error);
}

bool BVScreening::load()
{
    return loadFile(true);
}

bool BVScreening::loadForReading()
{
    return loadFile(false);
}

// Both public loads end here; `repair` decides whether the file may be moved or written. The
// configuration in memory comes out the same either way.
bool BVScreening::loadFile(bool repair)
{
    ReadStatus status = ReadStatus::Missing;
    QString problem;
    const QVariantMap read = readFromFile(m_configFilePath, &status, &problem);
    // Parsed alone is not enough: "{}" and "[]" parse but give an empty map, and then the defaults
    // are used.
    if (status == ReadStatus::Parsed && !read.isEmpty()) {
        replaceConfig(read);
        emit fileLoaded(m_configFilePath);
    } else {
        replaceConfig(ScreeningDefaults::buildDefaultConfig());
        m_savePending = false;
        if (!problem.isEmpty()) {
            // The path and the cause are for the log; the screens say it in the user's
            // language. Queued, so that the screens made after start-up show it.
            qWarning().noquote() << "[BVScreening]" << problem;
            QMetaObject::invokeMethod(
                this, [this] { emit configFileUnusable(); }, Qt::QueuedConnection);
        }
        // "{}" and "[]" hold nothing to keep; anything else the user may want back.
        const bool keep = status == ReadStatus::Unreadable || status == ReadStatus::Invalid ||
                          status == ReadStatus::Rejected;
        // The order matters: the old file is set aside before the defaults are written to its
        // path, and if that fails nothing is written and the old file stays. A missing file has
        // keep == false and goes straight to the write.
        if (repair && (!keep || keepInvalidFileAside(m_configFilePath)) && writeToFile(m_configFilePath))
            emit fileSaved(m_configFilePath);
    }
    rebuildCategoryList();
    emit configChanged(false);
    // Both branches leave a configuration in use, so the result is true even when the defaults had
    // to step in.
    return true;
}

bool BVScreening::save()
{
    m_savePending = false;
    if (!writeToFile(m_configFilePath))
        return false;
    emit fileSaved(m_configFilePath);
    return true;
}

// The steps run check, compare, write, adopt: a refused or unwritten configuration leaves the one
// in use unchanged.
bool BVScreening::save(const QJsonObject& json)
{
    const QString problem = ScreeningConfigCheck::problem(json);
    if (!problem.isEmpty()) {
        emit errorOccurred(QStringLiteral("Refused the device's screening configuration: %1").arg(problem));
        return false;
    }
    // Both sides are compared as JSON. On a match nothing is written or signalled, and a deferred
    // save that is due stays due.
    if (json == QJsonObject::fromVariantMap(m_config))
        return true; // the device holds what is in use: nothing to adopt
    m_savePending = false;
    if (!writeToFile(m_configFilePath, json))
        return false;
    rebuildCategoryList();
    emit configChangedShadow();
    emit fileSaved(m_configFilePath);
    return true;
}

// Each refusal returns before m_config is touched, so a failed import keeps the current
// configuration; unlike load(), it never falls back to the defaults.
bool BVScreening::importFrom(const QUrl& fileUrl)
{
    const QString urlText = fileUrl.toString();
    QFile file(localPath(fileUrl));
    // localPath gives an empty string for a URL that is not local, and the first test then keeps
    // open() from being tried.
    if (!fileUrl.isLocalFile() || !file.open(QIODevice::ReadOnly)) {
        emit errorOccurred(QStringLiteral("Import failed: cannot open '%1'").arg(urlText));
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        emit errorOccurred(QStringLiteral("Import failed: JSON parse error in '%1': %2")
                               .arg(urlText, parseError.errorString()));
        return false;
    }
    const QJsonObject object = document.object();
    // A top-level array also ends here, since object() is empty for it.
    if (object.isEmpty()) {
        emit errorOccurred(QStringLiteral("Import failed: invalid file '%1'").arg(urlText));
        return false;
    }
    const QString problem = ScreeningConfigCheck::problem(object);
    if (!problem.isEmpty()) {
        emit errorOccurred(QStringLiteral("Import failed: invalid file '%1': %2").arg(urlText, problem));
        return false;
    }
    replaceConfig(object.toVariantMap());
    rebuildCategoryList();
    emit configChanged(false);
    emit fileLoaded(urlText);
    m_savePending = false;
    // The import is already in use at this point. A failed write is told by errorOccurred and does
    // not change the result.
    if (writeToFile(m_configFilePath))
        emit fileSaved(m_configFilePath);
    return true;
}

// Exports what is in memory, including edits whose deferred save is still due, and leaves that
// save alone.
bool BVScreening::exportTo(const QUrl& fileUrl)
{
    const QString urlText = fileUrl.toString();
    if (!fileUrl.isLocalFile()) {
        emit errorOccurred(
            QStringLiteral("Cannot write '%1': %2").arg(urlText, QStringLiteral("not a local file")));
        return false;
    }
    QString error;
    if (!writeJson(fileUrl.toLocalFile(), QJsonObject::fromVariantMap(m_config), &error)) {
        emit errorOccurred(QStringLiteral("Cannot write '%1': %2").arg(urlText, error));
        return false;
    }
    emit fileSaved(urlText);
    return true;
}

QString BVScreening::documentsPath() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// The category list is not rebuilt either, so categoryList() keeps its earlier rows.
void BVScreening::useConfiguration(const QVariantMap& config)
{
    replaceConfig(config);
}

// Sets `status` on every path but `problem` only for Invalid and Rejected. The map is empty for
// anything but a parsed, non-empty object.
QVariantMap BVScreening::readFromFile(const QString& path, ReadStatus* status, QString* problem)
{
    QFile file(path);
    // An existing file that cannot be opened must not pass for a missing one: loadFile would then
    // write the defaults without setting it aside first.
    if (!file.open(QIODevice::ReadOnly)) {
        *status = file.exists() ? ReadStatus::Unreadable : ReadStatus::Missing;
        return QVariantMap();
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // A file of zero bytes is not valid JSON and counts as Invalid, whereas "{}" goes on to
    // Parsed.
    if (parseError.error != QJsonParseError::NoError) {
        *status = ReadStatus::Invalid;
        *problem = QStringLiteral("JSON parse error in %1: %2").arg(path, parseError.errorString());
        return QVariantMap();
    }
    const QJsonObject object = document.object(); // an array gives an empty object
    if (!object.isEmpty()) {
        const QString rejected = ScreeningConfigCheck::problem(object);
        if (!rejected.isEmpty()) {
            *status = ReadStatus::Rejected;
            *problem = QStringLiteral("The screening configuration in %1 is unusable (%2); the built-in "
                                      "guidelines are used")
                           .arg(path, rejected);
            return QVariantMap();
        }
        for (const QString& category : GuidelineEvaluator::categoryOrder()) {
            const QJsonValue guidelines =
                object.value(category).toObject().value(QLatin1String("guidelines"));
            // An empty guideline array is accepted and only logged. A category without the key is
            // not an array and is not logged.
            if (guidelines.isArray() && guidelines.toArray().isEmpty())
                qInfo().noquote() << "[BVScreening] The screening configuration has no" << category
                                  << "guidelines";
        }
    }
    *status = ReadStatus::Parsed;
    return object.toVariantMap();
}

bool BVScreening::keepInvalidFileAside(const QString& path)
{
    if (!SetAside::keep(path, QStringLiteral(".invalid")).isEmpty())
        return true;
    qWarning().noquote() << "[BVScreening] Cannot keep the unusable" << path
                         << "aside; the built-in guidelines are used without replacing it";
    return false;
}

bool BVScreening::writeToFile(const QString& path)
{
    return writeConfigFile(path, QJsonObject::fromVariantMap(m_config));
}

// Adopts `json` only once it is on disk, so memory never runs ahead of the file when the write
// fails.
bool BVScreening::writeToFile(const QString& path, const QJsonObject& json)
{
    if (!writeConfigFile(path, json))
        return false;
    replaceConfig(json.toVariantMap());
    return true;
}

bool BVScreening::writeConfigFile(const QString& path, const QJsonObject& json)
{
    QString error;
    if (writeJson(path, json, &error))
        return true;
    qWarning().noquote() << "[BVScreening] Cannot write" << path + ':' << WholeFile::cause(error);
    emit errorOccurred(QStringLiteral("Cannot write: %1 \u2014 %2").arg(path, error));
    return false;
}

bool BVScreening::writeJson(const QString& path, const QJsonObject& json, QString* error)
{
    // The "screening" folder may not exist yet on a first start; mkpath also succeeds when it is
    // already there.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return WholeFile::write(path, QJsonDocument(json).toJson(QJsonDocument::Indented), error);
}

// Reads names and flags from m_config, so it has to run after the configuration has changed. A
// category missing from the configuration still gets its row, inactive and with "None"; pageIndex
// counts from 1, so the first category gets 1.
void BVScreening::rebuildCategoryList()
{
    QVariantList rows;
    const QStringList& keys = GuidelineEvaluator::categoryOrder();
    for (int i = 0; i < keys.size(); ++i) {
        rows.append(QVariantMap{
            {QStringLiteral("screeningCategory"), keys[i]},
            {QStringLiteral("selectedGuideline"), selectedGuidelineName(keys[i])},
            {QStringLiteral("categoryActive"), categoryActive(keys[i])},
            {QStringLiteral("pageIndex"), i + 1},
        });
    }
    m_categoryList = rows;
    emit categoryListChanged();
}

// The first edit starts the timer and later ones do not restart it: with a 300 ms delay, edits at
// 0, 100 and 250 ms share one write at 300 ms.
void BVScreening::scheduleSave()
{
    if (m_savePending)
        return;
    m_savePending = true;
    QTimer::singleShot(Intervals::ms(kDeferredSaveMs), this, &BVScreening::writeDeferredSave);
}

// Writes m_config as it is when the timer fires, which is how edits made after the scheduling get
// in.
void BVScreening::writeDeferredSave()
{
    m_savePending = false;
    if (writeToFile(m_configFilePath))
        emit fileSaved(m_configFilePath);
}

// The evaluator is built from m_config, so both must change together; without the reset,
// evaluation would go on with the previous cut-offs.
void BVScreening::replaceConfig(const QVariantMap& config)
{
    m_config = config;
    m_evaluator.reset();
}

// insert() would also add an unknown category, so callers check first that the category exists.
void BVScreening::replaceCategory(const QString& category, const QVariantMap& object)
{
    m_config.insert(category, object);
    m_evaluator.reset();
}
