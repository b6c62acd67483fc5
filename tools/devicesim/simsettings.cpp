/*
 * Keeps the settings in one JSON object and lets a request change them member by member. apply()
 * passes over keys it does not hold or must not change, then asks acceptable(), which picks its
 * rule by the key. The object returned by defaults() is both the starting state and the list of
 * known keys, so a new setting needs an entry there as well as a rule in acceptable().
 */
#include "simsettings.h"

#include <QDateTime>
#include <QStringList>

namespace {
const QStringList kLanguages{"EN", "ES",  "NL", "FR", "DE", "IT", "NO", "PT", "SV",
                             "ZH", "ZHT", "JA", "AR", "PL", "EL", "TR", "DK"};

const QStringList kSwitches{"nightmode",       "usageReminder",   "measurementTips", "foggingLensSuggestion",
                            "detailedResults", "save_to_disk",    "serviceMode",     "showHelp",
                            "modelEye",        "autoSendingMode", "screening_mode",  "screening_pop_up",
                            "updateFirmware"};

// Codes of the option lists: 0 to the largest.
int largestCode(const QString& key)
{
    static const QHash<QString, int> largest{
        {"screen_timeout", 3}, {"shutdown_time", 3},     {"cyl_notation", 1},    {"diopter_precision", 2},
        {"axis_precision", 2}, {"eye_notation", 1},      {"keratometryUnit", 1}, {"keratometricIdx", 4},
        {"va_notation", 3},    {"acquisition_time", 60}, {"bt_port", 30}};
    // The largest codes listed are all above 0, so -1 tells the caller that the key is not a
    // numeric option.
    return largest.value(key, -1);
}

bool isWholeNumber(const QJsonValue& value)
{
    // JSON numbers are read as doubles: 3.0 passes, 2.5 does not. Without this test toInt() would
    // turn 2.5 into its default 0, which many options accept.
    return value.isDouble() && value.toDouble() == double(qint64(value.toDouble()));
}
} // namespace

SimSettings::SimSettings(QSet<QString> refusedKeys)
    : m_settings(defaults())
    , m_refused(std::move(refusedKeys))
{}

QJsonObject SimSettings::defaults()
{
    return QJsonObject{
        {"language", "EN"},         {"nightmode", false},
        {"screenBrightness", 0.85}, {"screen_timeout", 1},
        {"shutdown_time", 1},       {"usageReminder", true},
        {"measurementTips", true},  {"foggingLensSuggestion", false},
        {"detailedResults", false}, {"localTime", ""},
        {"acquisition_time", 10},   {"cyl_notation", 0},
        {"diopter_precision", 0},   {"axis_precision", 0},
        {"eye_notation", 0},        {"keratometryUnit", 0},
        {"keratometricIdx", 3},     {"va_notation", 0},
        {"save_to_disk", false},    {"eraseData", false},
        {"updateFirmware", false},  {"bt_printerName", ""},
        {"bt_printerMac", ""},      {"bt_port", 1},
        {"serviceMode", false},     {"autoSendingMode", false},
        {"showHelp", true},         {"modelEye", false},
        {"screening_mode", false},  {"screening_pop_up", false},
    };
}

bool SimSettings::acceptable(const QString& key, const QJsonValue& value)
{
    if (kSwitches.contains(key))
        return value.isBool();
    const int largest = largestCode(key);
    if (largest >= 0) {
        // These two count from 1, so acquisition_time takes 1 to 60, while screen_timeout takes 0
        // to 3.
        const int minimum =
            key == QLatin1String("acquisition_time") || key == QLatin1String("bt_port") ? 1 : 0;
        return isWholeNumber(value) && value.toInt() >= minimum && value.toInt() <= largest;
    }
    if (key == QLatin1String("language"))
        return kLanguages.contains(value.toString());
    if (key == QLatin1String("screenBrightness"))
        return value.isDouble() && value.toDouble() >= 0.0 && value.toDouble() <= 1.0;
    // Parsing also checks the calendar, so 30 February is rejected even when the digits fit the
    // format.
    if (key == QLatin1String("localTime"))
        return QDateTime::fromString(value.toString(), QStringLiteral("yyyy-MM-dd hh:mm")).isValid();
    if (key == QLatin1String("bt_printerName") || key == QLatin1String("bt_printerMac"))
        return value.isString();
    // Keys without a rule end here, eraseData among them.
    return false;
}

QStringList SimSettings::apply(const QJsonObject& requested)
{
    QStringList changed;
    for (auto it = requested.constBegin(); it != requested.constEnd(); ++it) {
        if (!m_settings.contains(it.key()) || m_refused.contains(it.key()) ||
            it.key() == QLatin1String("eraseData"))
            continue;
        // Members are judged one at a time, so a bad one does not block the others: bt_port 31
        // with nightmode true changes just nightmode. A value equal to the one held is not
        // reported as a change.
        if (!acceptable(it.key(), it.value()) || m_settings.value(it.key()) == it.value())
            continue;
        m_settings.insert(it.key(), it.value());
        changed << it.key();
    }
    return changed;
}
