#pragma once
#include "CardServer.h"
#include "Money.h"
#include "PosBill.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zq {
class Clock;
class Db;
} // namespace zq

namespace zq::pos {

// What the save needs of the card server: connect, take under a key, give back
// a key. Tests put a refusing, silent or failing server behind it.
class CardPayGateway {
public:
    virtual ~CardPayGateway() = default;
    virtual bool connect() = 0;
    virtual CardCharge pay(const QString &cardText, const QString &key, const Money &amount, const QString &billNo,
                           const QString &operatorName) = 0;
    virtual CardCharge cancel(const QString &key, const QString &operatorName) = 0;
};

// The station's card server client behind that interface.
class CardServerGateway : public CardPayGateway {
public:
    explicit CardServerGateway(CardServer &server) : m_server(server) {}
    bool connect() override;
    CardCharge pay(const QString &cardText, const QString &key, const Money &amount, const QString &billNo,
                   const QString &operatorName) override;
    CardCharge cancel(const QString &key, const QString &operatorName) override;

private:
    CardServer &m_server;
};

// Who saves, where, and how card payments are taken.
struct SaleContext {
    QString operatorId;        // GathUID
    QString operatorName;      // GathName, Operator of ledger rows
    int shiftId = 0;           // ClassID
    QString plate;             // the plate box: X_ID and MRemark ("前台快餐" when empty)
    QString appPath;           // program folder: ErrorBill/ lives there
    // Card-server mode: card payments go to the head office's server (posted
    // with their keys after every local write), else to the local ledger.
    bool cardServerMode = false;
    CardPayGateway *cardServer = nullptr;
};

struct SaleSaveResult {
    enum class Status {
        Stored,
        Empty,            // no head or no lines: nothing to save
        Unbalanced,       // "收款金额不对，请检查！"
        LimitedSale,      // "出品【name】限量销售，剩下n"
        CardOverBalance,  // "储值卡余额不足，需另加其他收款方式结算！"
        CardUnknown,      // a card payment whose member is not exactly one client
        CardServerDown,   // "1193": not reachable or no answer
        CardRefused,      // the card server refused a payment
        AlreadyStored,    // the bill number is stored already
        Failed            // "保存收款时，程序出错！": logged, error bill files written
    };
    Status status = Status::Failed;
    bool stored() const { return status == Status::Stored; }

    qint64 billAutId = 0;        // XFMaster.Aut_ID of the stored bill
    QString billNo;              // BNo: the last bill number once stored
    QString message;             // plain text to show, or empty
    QString messageId;           // numbered message to show, or empty
    QString error;               // what went wrong, for the log (never shown as is)
    QStringList errorFiles;      // error bill files written (Failed)
    QStringList cancelsLost;     // card-server keys whose cancel could not be made (logged)
    Money receivable, paid, change, writeOff;
    QDateTime savedAt;
};

// The sale of the bill screen, stored in one transaction.
class SaleSave {
public:
    // Order: the payment check (receivable = paid - change + write-off; paid is
    // the sum of the taken rows' PTotal); then in one transaction: the head
    // unless its number is stored already (AlreadyStored, no files), the lines with the limited-sale count (one
    // conditional statement per line), every payment row (ways not taken with
    // NULL amounts), local card payments re-checked under the member's lock and
    // written to the ledger, the member's consumption and points; card-server
    // payments are posted last, by their keys (bill number + "-" + k), then the
    // commit. A refusal, no answer or a failed commit rolls back and cancels
    // the posted keys; a cancel that does not get through is logged.
    // Any other failure: the log line, the three error bill files, rollback.
    // On success the bill's Aut_IDs are filled in and error bill files of the
    // number move to ErrorBill/saved/. The bill is never cleared here.
    static SaleSaveResult SaveSale(Db &db, const Clock &clock, PosBill &bill, const SaleContext &context);

    // Inserts the bill's lines in list order under billId, their ids in lineIds;
    // false on a database error. Shared by the sale and the delivery order.
    static bool insertLines(Db &db, qint64 billId, const PosBill &bill, const QDateTime &now, QList<qint64> &lineIds);

    // Paid, change and write-off of a bill as the save reckons them.
    static void Reckon(const PosBill &bill, Money &receivable, Money &paid, Money &change, Money &writeOff);

    // The section of errorlog.ini the save writes to.
    static QString logSection();
    // Texts shown.
    static QString unbalancedText();
    static QString failedText();
    static QString cardOverBalanceText();
    static QString limitedSaleText(const QString &dishName, const Money &left);
    static QString defaultPlate();   // "前台快餐"
    // The tail of a head's INSERT: a bill number stored already inserts no row
    // (RETURNING gives none), also when another station's save holding it
    // commits while this one waits.
    static QString headNumberTaken();
};

} // namespace zq::pos
