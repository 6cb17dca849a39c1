#pragma once
#include "Money.h"
#include "PosBill.h"
#include "SaleSave.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zq {
struct CallerEvent;
class Clock;
class Db;
} // namespace zq

namespace zq::pos {

// One XFSongCan row.
struct DeliveryRow {
    qint64 Aut_ID = 0;
    qint64 XFMasterAut_ID = 0;
    QString BNo, CName, Tel, Address, SName;
    bool isFinish = false;   // picked for a delivery employee
    bool isGath = false;     // settled
    bool operator==(const DeliveryRow &) const = default;
};

// What the address form fills in for a phone number.
struct DeliveryCustomer {
    bool fromDelivery = false;   // from the newest delivery row
    bool fromPhoneBook = false;  // only the address, from B_AddressTel
    QString name, address;
};

// Who stores a delivery order, where.
struct DeliveryContext {
    QString operatorName;      // OpenUser: the cashier the receipt names
    int shiftId = 0;           // ClassID
    QString plate;             // the plate box: X_ID ("送餐" when empty) and MRemark
    QString appPath;           // ErrorBill/ lives there
};

// The takeaway's delivery orders: look-ups by phone, the unpaid save with its
// XFSongCan row, and the row's removal when its bill is voided. Every value is
// bound; phone numbers never become part of a statement.
class DeliveryOrders {
public:
    // The newest delivery row (highest Aut_ID) of a phone; nullopt when none or
    // the phone is empty, or on a database error (*error set).
    static std::optional<DeliveryRow> newestForPhone(Db &db, const QString &phone, QString *error = nullptr);
    // CName of that row, empty for a new number: what the status bar shows.
    static QString callerName(Db &db, const QString &phone);
    // Address and name for the address form: the newest delivery row, else the
    // newest phone-book row's address.
    static DeliveryCustomer customerForPhone(Db &db, const QString &phone);

    // The delivery bill stored unpaid in one transaction: the head open
    // (isFinish 0, no payment, GathTotal 0) with Total and XFTotal the bill's
    // head Total as the recalculation made it, the lines with their limited-sale
    // count (a short count refuses, nothing stored), and the XFSongCan row.
    // A failure: log line, the head and lines error files (no payment file),
    // rollback; the bill stays as it is.
    static SaleSaveResult SaveDeliveryOrder(Db &db, const Clock &clock, PosBill &bill, const DeliveryContext &context,
                                            const QString &name, const QString &address, const QString &phone);

    // Deletes the delivery row of a bill (XFMaster.Aut_ID billId), as a void
    // does. Runs in the caller's transaction when there is one. True also when
    // there was none.
    static bool removeForBill(Db &db, qint64 billId, QString *error = nullptr);

    // The common addresses (B_Address.CAddress) in their order.
    static QStringList commonAddresses(Db &db, QString *error = nullptr);

    // The telephone box's status text of an event (p1: event 22's key).
    static QString phoneEventText(int id, qint64 p1);
    // The line the status panel keeps after an event: handle, id and p1..p4 as
    // decimal numbers.
    static QString phoneDiagnostic(const CallerEvent &event);

    static QString defaultPlate();   // "送餐"
    static QString remark();         // "送餐"
};

// Dispatch and settlement of the delivery rows, without windows. The window
// keeps its list in memory and hands back what it changed.
class DeliveryDesk {
public:
    // "保存送餐内容出错！"
    static QString saveErrorText();
    // "请先选择送餐员工！"
    static QString noEmployeeText();

    // Rows not yet dispatched nor settled, oldest first.
    static QList<DeliveryRow> dispatchList(Db &db, QString *error = nullptr);
    // Rows not settled, of one delivery employee when employee is not empty.
    static QList<DeliveryRow> settlementList(Db &db, const QString &employee = QString(), QString *error = nullptr);

    // The dispatch toggle of a row: on → SName := employee and *areaFilter := the
    // first 14 GBK bytes of the address; off → both empty.
    static void toggleDispatch(DeliveryRow &row, const QString &employee, QString *areaFilter);
    // The area filter: an empty text keeps every row, else the chosen rows and
    // those whose address holds the text as it stands.
    static bool passesArea(const DeliveryRow &row, const QString &filter);

    // Writes the dispatch changes of edited against what was read, in one
    // transaction; a row changed meanwhile by another station refuses the whole
    // batch (false, nothing written).
    static bool writeDispatch(Db &db, const QList<DeliveryRow> &read, const QList<DeliveryRow> &edited,
                              QString *error = nullptr);

    struct BillToConfirm {
        qint64 billId = 0;
        QString BNo;
        QDateTime X_Date;
        Money Total;
    };
    struct PayWay {
        qint64 Aut_ID = 0;
        QString P_ID, PName;
        Money Rate;
    };
    // Names of every employee, in their order: the delivery employees to choose.
    static QStringList employees(Db &db, QString *error = nullptr);
    // Every payment way; the stored-value way ("储值卡") is not offered for settling.
    static QList<PayWay> payWays(Db &db, QString *error = nullptr);
    static bool isStoredValueWay(const PayWay &way);

    struct Settler {
        QString operatorId, operatorName;
        int shiftId = 0;   // the settling cashier's shift: ClassID of the bills
    };
    enum class SettleOutcome { Settled, Cancelled, Failed };
    struct SettleResult {
        SettleOutcome outcome = SettleOutcome::Failed;
        int settled = 0;
        QString message;   // saveErrorText() when Failed
        QString error;     // for the log
    };
    // Settles rows with way: every bill is first shown to confirm (confirm
    // false → Cancelled, nothing written); then one transaction closes each
    // bill that is still open (isFinish 0, KType 0) with its payment rows and
    // marks its row settled. Any bill not open or any failed write rolls all
    // back (Failed).
    static SettleResult settle(Db &db, const Clock &clock, const QList<DeliveryRow> &rows, const PayWay &way,
                               const Settler &settler, const std::function<bool(const BillToConfirm &)> &confirm);
};

} // namespace zq::pos
