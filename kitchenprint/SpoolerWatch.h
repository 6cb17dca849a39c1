#pragma once
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace zq::kitchenprint {

// Mark of a printer in the printer list (also the index of its icon).
enum class PrinterMark { Ready = 0, Failing = 1, Busy = 2 };

// What the print spooler says about the installed printers. The print server
// calls these on threads of their own and gives up on a call that takes too
// long (SpoolerCall): implementations must be safe to call from any thread and
// concurrently.
class SpoolerWatch {
public:
    virtual ~SpoolerWatch() = default;
    // Installed printers, in the platform's order; nothing when the spooler
    // cannot be reached at all (not running, or restarting).
    virtual std::optional<QStringList> installedPrinters() = 0;
    // Ready when its queue holds no job, Busy when it holds one, Failing when the
    // queue cannot be asked or is stopped.
    virtual PrinterMark status(const QString &printer) = 0;
};

// CUPS through libcups, each call on a connection of its own whose reads time
// out, so a thread left behind by a spooler that stopped answering ends too.
class CupsSpoolerWatch : public SpoolerWatch {
public:
    std::optional<QStringList> installedPrinters() override;
    PrinterMark status(const QString &printer) override;
};

// Printers and their marks set by hand (tests, benchmarks). A printer, or the
// printer list (name ""), can be made to hang: its calls do not return until
// released (or the fake is destroyed).
class FakeSpoolerWatch : public SpoolerWatch {
public:
    ~FakeSpoolerWatch() override;
    void setPrinters(const QStringList &names);
    void setMark(const QString &printer, PrinterMark mark);
    void setHanging(const QString &printer, bool hanging);
    void setReachable(bool reachable);
    std::optional<QStringList> installedPrinters() override;
    PrinterMark status(const QString &printer) override;

private:
    void waitWhileHanging(std::unique_lock<std::mutex> &lock, const QString &name);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    QStringList m_names;
    QHash<QString, PrinterMark> m_marks;
    QSet<QString> m_hanging;
    int m_inCall = 0;
    bool m_closing = false;
    bool m_reachable = true;
};

} // namespace zq::kitchenprint
