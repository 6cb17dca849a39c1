#pragma once
#include <QByteArray>
#include <QString>

namespace zq::ports {

// The port names the programs store, as one spelling: "LPT1", "COM2". The
// monitor's settings spell the parallel ports "LTP1", "LTP2" and the serial ones
// "Com1", "Com2"; they stand for LPT1, LPT2, COM1, COM2. Other texts come back
// trimmed and upper-cased.
QString canonicalName(const QString &port);

// The device that stands for a port name: <appPath>/ports.ini [ports] (keys
// LPTn / COMn, matched case-insensitively) or the default (LPTn -> /dev/lp(n-1),
// COMn -> /dev/ttyS(n-1)); empty for a name that is no port.
QString deviceFor(const QString &appPath, const QString &port);

enum class WriteOutcome { Written, OpenFailed, WriteFailed, TimedOut };

// Writes bytes to a device on a thread of its own, so that a missing or stuck
// device never holds the caller longer than timeoutMs. A path under /dev/ is never
// created; a path elsewhere (a capture file) is created or emptied. While the
// caller waits on the program's main thread, it keeps painting and running timers
// but takes no input. Bytes that did not get through in time are dropped, and
// while one write hangs on a device, further writes to it are refused at once.
WriteOutcome write(const QString &device, const QByteArray &bytes, int timeoutMs);

} // namespace zq::ports
