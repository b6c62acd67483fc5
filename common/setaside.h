#pragma once

#include <QString>

namespace SetAside {

// Renames the file (or folder) at `path` to `path + suffix`, or, where an earlier one
// already holds that name, to `path + suffix + ".2"`, ".3" and so on: nothing set aside
// before is replaced. Returns the name it now has; empty when it could not be renamed.
QString keep(const QString& path, const QString& suffix);

} // namespace SetAside
