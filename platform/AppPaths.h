#pragma once
#include <QString>

namespace zq {

// <AppPath>: the program folder. ZQ_APPDIR overrides the folder of the executable,
// so tests can build a private program folder each.
QString appDir();
// Absolute path of a file or folder inside <AppPath>; rel uses '/' separators.
QString appFile(const QString &rel);
// A marker file (net, sample, Master, noCard, CPU, debug.txt ...) lies in <AppPath>.
bool hasMarker(const QString &name);

} // namespace zq
