#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zq::printing {
class Report;
}

namespace zq::kitchenprint {

// Puts a loaded template with its data on a printer.
class TicketPrinter {
public:
    virtual ~TicketPrinter() = default;
    // Prepares and prints; false with *error when nothing could be printed.
    virtual bool print(printing::Report &report, const QString &printer, QString *error) = 0;
};

// The real one: the report engine prints on the CUPS queue of that name.
class ReportTicketPrinter : public TicketPrinter {
public:
    bool print(printing::Report &report, const QString &printer, QString *error) override;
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
    bool print(printing::Report &report, const QString &printer, QString *error) override;

    QList<Ticket> tickets;
    QSet<QString> failingPrinters;   // printing on these fails
    bool renderPages = true;         // prepare the pages (off: only record)
};

} // namespace zq::kitchenprint
