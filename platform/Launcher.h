#pragma once
#include <QString>

namespace zq {

// Starting the suite's programs and opening documents.
class Launcher {
public:
    // Starts <AppPath>/<fileName> detached, by its absolute path (never through the
    // search path), without arguments, in <AppPath>. False when the file is missing,
    // not executable, outside the program folder, or the start fails.
    static bool startProgram(const QString &fileName);
    // Opens a document with the desktop's handler: an absolute file path or a URL
    // with a scheme. Relative paths are refused (false).
    static bool openDocument(const QString &absPathOrUrl);
    // Asks a running copy of programName to come to the front (SingleInstance).
    static bool bringToFront(const QString &programName);
};

} // namespace zq
