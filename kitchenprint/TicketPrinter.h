#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace zq::printing {
class Report;
}

namespace zq::kitchenprint {

// Puts a loaded template with its data on a printer.
class TicketPrinter {
public:
    virtual ~TicketPrinter() = default;
    // Prepares the report and hands it to the spooler of that printer. False when
    // the spooler did not take it: *error says why for the user (Chinese), *detail
    // holds the library's own text for the error log.
    virtual bool print(printing::Report &report, const QString &printer, QString *error,
                       QString *detail = nullptr) = 0;

    // Run while waiting for the spooler, so the window keeps answering.
    std::function<void()> processEvents;
    // How long the spooler may take to accept one ticket.
    int spoolerTimeoutMs = 10000;
};

// The real one: the prepared pages as PDF, handed to the CUPS queue of that name
// with a bounded wait; a ticket counts as printed once CUPS gave it a job number.
class ReportTicketPrinter : public TicketPrinter {
public:
    bool print(printing::Report &report, const QString &printer, QString *error, QString *detail) override;
};

// Keeps every ticket instead of printing it (tests, benchmarks).
class RecordingTicketPrinter : public TicketPrinter {
public:
    struct Ticket {
        QString printer;
        QString templateFile;   // file name of the template, e.g. "格式一.rmf"
        QStringList pages;      // the text of each prepared page
        QVariantMap variables;
        int rows = 0;           // rows of the main data set the template printed
    };
    bool print(printing::Report &report, const QString &printer, QString *error, QString *detail) override;

    QList<Ticket> tickets;
    QSet<QString> failingPrinters;   // printing on these fails
    bool renderPages = true;         // prepare the pages (off: only record)
    std::function<void(const Ticket &)> printed;   // after each ticket is taken
};

} // namespace zq::kitchenprint
