#pragma once

#include <QJsonObject>
#include <QString>

// The check a configuration from outside (a device's shadow, an imported file) passes
// before the store adopts it.
namespace ScreeningConfigCheck {

// Empty when `config` holds at least one of the three categories with a "guidelines"
// array, each of the three it holds is an object whose "guidelines", if any, is an
// array, and every risk factor of those categories compares with "<", "<=", ">" or
// ">=" against numeric cut-offs; otherwise what is wrong, for the log.
QString problem(const QJsonObject& config);

} // namespace ScreeningConfigCheck
