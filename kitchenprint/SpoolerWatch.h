#pragma once
#include <QHash>
#include <QString>
#include <QStringList>

namespace zq::kitchenprint {

// Mark of a printer in the printer list (also the index of its icon).
enum class PrinterMark { Ready = 0, Failing = 1, Busy = 2 };

// What the print spooler says about the installed printers.
class SpoolerWatch {
public:
    virtual ~SpoolerWatch() = default;
    // Installed printers, in the platform's order.
    virtual QStringList installedPrinters() = 0;
    // Ready when its queue holds no job, Busy when it holds one, Failing when the
    // queue cannot be asked or is stopped.
    virtual PrinterMark status(const QString &printer) = 0;
};

// CUPS: the printer list of Qt's print support, the jobs of a queue from libcups.
class CupsSpoolerWatch : public SpoolerWatch {
public:
    QStringList installedPrinters() override;
    PrinterMark status(const QString &printer) override;
};

// Printers and their marks set by hand (tests, benchmarks).
class FakeSpoolerWatch : public SpoolerWatch {
public:
    void setPrinters(const QStringList &names);
    void setMark(const QString &printer, PrinterMark mark);
    QStringList installedPrinters() override { return m_names; }
    PrinterMark status(const QString &printer) override { return m_marks.value(printer, PrinterMark::Ready); }

private:
    QStringList m_names;
    QHash<QString, PrinterMark> m_marks;
};

} // namespace zq::kitchenprint
