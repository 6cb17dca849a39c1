#pragma once
#include "DataSet.h"

#include <QMap>
#include <QString>
#include <QStringList>

class QWidget;

namespace zq {
class Db;
}
namespace zq::core {
struct Options;
}
namespace zq::printing {
class ReportDesigner;
}

namespace zq::pos {

// What the station prints (PosSet.ini [KCset]) and whether it may print at all.
struct ReceiptSettings {
    QString print;            // "print": "0" or empty prints no receipt
    bool printBill = false;   // "PrintBill": one receipt per line (188), else one per bill (189)
    bool chupin1 = false;     // "PrintChupin1".."3": kitchen tickets 190..192
    bool chupin2 = false;
    bool chupin3 = false;
    bool perPortion = false;  // "bsSkinCheckRadioBox6": one ticket per portion
    bool practiceMode = false; // nothing is printed in practice mode
};

struct ReceiptResult {
    bool ok = true;           // false: a database, template or printer failure (logged)
    int receipts = 0;         // receipts handed to the printer
    int tickets = 0;          // kitchen tickets handed to the printer
    QStringList errors;       // what failed, for the log
    QString message;          // Chinese, for the user; empty when ok
};

// A stored bill as the templates see it.
struct ReceiptData {
    bool found = false;
    QMap<QString, zq::printing::DataSet> dataSets; // RMDBDataSetMaster, ...Detail, ...QueryPayList, ...VIP, ...SongCan
};

// Receipts and kitchen tickets of the till, printed from a stored bill through
// the templates <appPath>/rep/Tillbay/188.rmf .. 192.rmf and the installed
// print output (core::PrintOutput).
class PosReceipts {
public:
    // Data set names the templates use.
    static QString masterSet() { return QStringLiteral("RMDBDataSetMaster"); }
    static QString detailSet() { return QStringLiteral("RMDBDataSetDetail"); }
    static QString payListSet() { return QStringLiteral("RMDBDataSetQueryPayList"); }
    static QString vipSet() { return QStringLiteral("RMDBDataSetVIP"); }
    static QString songCanSet() { return QStringLiteral("RMDBDataSetSongCan"); }

    // <appPath>/rep/Tillbay/<number>.rmf
    static QString templatePath(const QString &appPath, int number);

    // Reads the bill by XFMaster.Aut_ID: head, lines in list order, payment
    // rows that were taken, the member of the sale. found false when no such bill.
    static bool load(Db &db, qint64 billAutId, ReceiptData &out, QString *error = nullptr);

    // After a stored sale: the receipt, then the kitchen tickets. Nothing in
    // practice mode. Failures are logged (logSection) and returned, never thrown
    // at the caller: the sale is stored already.
    static ReceiptResult printSale(Db &db, const QString &appPath, qint64 billAutId, const zq::core::Options &options,
                                   const ReceiptSettings &settings,
                                   const QString &logSection = QStringLiteral("SnaptillLog"));
    // The receipt again, of the bill numbered lastBillNo (the last sale of this
    // screen); no kitchen tickets. Nothing when no bill was stored yet.
    static ReceiptResult reprintLast(Db &db, const QString &appPath, const QString &lastBillNo,
                                     const zq::core::Options &options, const ReceiptSettings &settings,
                                     const QString &logSection = QStringLiteral("SnaptillLog"));

    // The two steps of printSale, on loaded data.
    static ReceiptResult printReceipt(const ReceiptData &data, const QString &appPath,
                                      const zq::core::Options &options, const ReceiptSettings &settings);
    static ReceiptResult printKitchenTickets(const ReceiptData &data, const QString &appPath,
                                             const zq::core::Options &options, const ReceiptSettings &settings);

    // The template a designer service code opens: "1" 190, "2" 191, "3" 192,
    // "8" 188, "9" 189 (the digit after ".."); 0 for any other.
    static int templateForServiceCode(const QString &digit);
    // Opens the template designer on template number (188..192): the file is
    // loaded when it exists and written back (a missing one is created), the
    // company variables and "wellcome" are offered (190..192 also "TotalAmount"
    // "3" and "TotalIndex" "1"), and the designer is shown as a window of its
    // own, deleted when closed. The sample data are the bill sampleBillAutId
    // (0: column names only). nullptr with *message when the number is no template.
    static zq::printing::ReportDesigner *openDesigner(Db &db, const QString &appPath, int number,
                                                      const zq::core::Options &options, qint64 sampleBillAutId = 0,
                                                      QWidget *parent = nullptr, QString *message = nullptr);
};

} // namespace zq::pos
