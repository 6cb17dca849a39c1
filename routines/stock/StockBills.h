#pragma once
#include "Money.h"
#include "StockBillKinds.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::stock {

// One line of a stock bill (BillDetail). Empty quantities count as 0; an empty
// discount counts as 1.
struct StockBillLine {
    qint64 autId = 0;               // 0 until stored
    qint64 goodsId = 0;             // B_GoodsAut_ID; 0 = no goods
    QString gId, gName;
    std::optional<Money> disCount;
    QString unit1, unit2, unit3;
    Money rate1 = Money::fromInt(1);
    std::optional<Money> rate2, rate3;   // empty when the goods has no such unit
    Money uPrice1, uPrice2, uPrice3;
    Money amount1, amount2, amount3;
    Money total1, total2, total3;
    Money amount, yTotal, total;
    QString remark, userMemo1, userMemo2, userMemo3;
    Money cal1, cal2, cal3;
    QDateTime sDate;
    QString ph;
    Money oAmount;

    bool hasGoods() const { return goodsId != 0; }
};

// The line fields whose change RecalcLine reacts to.
enum class LineField {
    DisCount, YTotal,
    Amount1, Amount2, Amount3,
    UPrice1, UPrice2, UPrice3,
    Total1, Total2, Total3,
    Other,
};

// The flags that lock a bill, as stored.
struct StockBillFlags {
    bool isShenHe = false;
    bool isRed = false;
    bool isPrint = false;
    bool locked() const { return isShenHe || isRed || isPrint; }
    bool operator==(const StockBillFlags &) const = default;
};

// A stock bill: header (BillMaster) and lines.
struct StockBill {
    qint64 autId = 0;
    QString bno = QString::fromLatin1(UnsavedBillNo);
    QString billNo;                 // paper document number
    QDateTime bDate;
    QString operatorName, sheMan, redMan, mRemark;
    int billType = 0;
    int ioType = 0;
    StockBillFlags flags;           // as loaded
    // Party and date columns of the header, by BillMaster column name (any case):
    // B_VendorAut_ID, B_DepmentAut_ID, B_DepMentChuPinAut_ID, B_StoreAut_ID,
    // B_StoreAut_ID_O, B_EmployeeAut_ID, B_DepmentAut_ID_0 (integers, null = empty)
    // and DDate (a QDateTime).
    QVariant value(const QString &column) const;
    bool setValue(const QString &column, const QVariant &v);   // false: not a header column
    QList<StockBillLine> lines;

    bool isNew() const { return bno == QLatin1String(UnsavedBillNo); }

    // Header columns held in value()/setValue().
    std::optional<qint64> vendorId, depmentId, kitchenId, storeId, storeIdO, employeeId, depmentId0;
    QDateTime dDate;
};

// A goods row as the editor adds it (B_ChuPin).
struct StockGoods {
    qint64 autId = 0;
    QString cId, cName, codeBar;
    QString unit1, unit2, unit3;
    Money rate2, rate3, price;
};

// One party row for a lookup list.
struct PartyRow {
    qint64 autId = 0;
    QString code, name;
};

// What a service call came to. messageId is the numbered message to show
// ("1029" saved, "1030" database error, "1052" no lines, "1064" no right,
// "1138"/"1139" delete refused, "1860".."1879" ours); text a fixed text or the
// database's error text when there is one.
struct StockResult {
    bool ok = false;
    QString messageId;
    QString text;
    bool reload = false;     // the bill changed elsewhere: reload it before going on
};

// Outcome of posting (audit or reversal).
struct PostResult {
    enum class Outcome { Posted, Refused, Failed };
    Outcome outcome = Outcome::Failed;
    QString text;            // refusal row's first column, or the database error
    QString messageId;       // "1053"/"1055" posted, "1054"/"1056" refused or failed, "1064" no right
    bool posted() const { return outcome == Outcome::Posted; }
};

// Posting through the named procedures, with the rights of the bill kind's module.
class StockPosting {
public:
    // rightsOf: the logged-in operator's rights mask for a module tag.
    using RightsOf = std::function<int(int moduleTag)>;

    // mode 1 audit (right 256), any other mode reversal (right 512). kitchen:
    // MP_LXAddStoreSum, else MP_AddStoreSum.
    static PostResult post(Db &db, bool kitchen, const QString &bno, const QString &operatorName, int mode,
                           const RightsOf &rightsOf);
};

// The stock-bill service the editor and the browser call.
class StockBills {
public:
    StockBills(Db &db, const Clock &clock);

    // A new bill of a kind in memory: BNo "999999999", today without time,
    // store 1, operator, kind and direction.
    StockBill newBill(int kind, const QString &operatorName) const;

    // Header and lines of a stored bill; nullopt when there is none (error() tells
    // a database error apart: non-empty).
    std::optional<StockBill> load(const QString &bno);
    // The stored flags of a bill; nullopt when it is gone.
    std::optional<StockBillFlags> storedFlags(const QString &bno);

    // Line maths in Money: totals, base quantity, discount.
    static void RecalcLine(StockBillLine &line, LineField changed, int kind);
    // The lookup of a required header field that is empty, as its message
    // (hint followed by "内容不可以为空！"); nullopt when all are filled.
    static std::optional<QString> CheckRequiredHeader(const StockBill &bill);

    // Goods the editor may add (not stopped, stock or material goods).
    QList<StockGoods> goodsForBills();
    std::optional<StockGoods> goodsById(qint64 autId);
    // Goods whose code or barcode equals text (values compared, never a filter).
    QList<StockGoods> goodsByCodeOrBar(const QString &text);
    // Fills a line from a goods (steps of AddGoodsLine) and recalculates it.
    static void fillLine(StockBillLine &line, const StockGoods &goods, Money q1, Money q2, Money q3, int kind);
    // Appends (or, with replaceIndex >= 0, replaces) a line for goods. Returns
    // true when refused because the goods already has a line and allowDuplicates
    // is off.
    static bool AddGoodsLine(StockBill &bill, const StockGoods &goods, Money q1, Money q2, Money q3,
                             bool allowDuplicates, int replaceIndex = -1);

    // A stock-take line (kind 8): the book quantities go into UPrice_k, the given
    // quantities into Amount_k; nothing is recalculated until a count is typed.
    static void fillStockTakeLine(StockBillLine &line, const StockGoods &goods, const Money book[3], Money q1, Money q2,
                                  Money q3);
    // AddGoodsLine as the editor calls it. Stock-take: a goods already on the bill
    // is refused with "1141" whatever allowDuplicates says, and the book
    // quantities are read through MP_StoreSum for the header's store (none: 0).
    // Other kinds: the static AddGoodsLine; a duplicate is refused without a
    // message id. ok: a line was added or replaced; "1030" on a database error.
    StockResult addGoodsLine(StockBill &bill, const StockGoods &goods, Money q1, Money q2, Money q3,
                             bool allowDuplicates, int replaceIndex = -1);
    // Stock-take whose counted store changed: reads the book quantities of every
    // line again for the header's store; lines already counted get their
    // differences from the new book quantities. False on a database error.
    bool rereadBookQuantities(StockBill &bill);

    // Header lookups (only tables and columns of the kinds' descriptors).
    QList<PartyRow> parties(const QString &table, const QString &nameColumn, const QString &codeColumn);
    std::optional<qint64> lookupByCode(const QString &table, const QString &codeColumn, const QString &code);
    QString codeOf(const QString &table, const QString &codeColumn, qint64 autId);
    // Special rules of kinds 0, 10 and 11 when the kitchen lookup changes:
    // kind 0 sets the department from the kitchen; kinds 10 and 11 preset the
    // empty receiving / return store with the kitchen's store. True when the
    // header changed.
    bool applyKitchenChoice(StockBill &bill);

    // Saves header and lines in one transaction (right 8). A new bill draws its
    // number first (kept in bill.bno even when the save stops at "1052"), drops
    // lines without goods, and is reloaded after the save. A stored bill locked
    // or changed elsewhere is refused ("1861") and handed back as stored.
    StockResult save(StockBill &bill, int rightsMask, const QString &operatorId);
    // Deletes lines and header (right 16), refused for audited ("1138") and
    // reversed ("1139") bills as stored; seen: the flags as loaded.
    StockResult remove(const QString &bno, int rightsMask, std::optional<StockBillFlags> seen = std::nullopt);
    // Audit (mode 1) or reversal (mode 2) of a stored bill, refused when its
    // stored flags differ from seen or forbid it ("1140" reversal of an unaudited bill).
    PostResult post(const QString &bno, int mode, const QString &operatorName, const StockPosting::RightsOf &rightsOf,
                    std::optional<StockBillFlags> seen = std::nullopt);

    // The browser's list: headers of a kind dated from..to (whole end day), with
    // an optional bound condition (" a = ? and ..."), ordered by date and Aut_ID.
    QList<QSqlRecord> list(int kind, const QDate &from, const QDate &to, const QString &condition = QString(),
                           const QVariantList &conditionValues = {});

    // Book quantities of a goods in a store through MP_StoreSum (zero when none).
    bool storeSum(qint64 goodsId, qint64 storeId, Money *a1, Money *a2, Money *a3);

    QString error() const { return m_error; }

private:
    Db &m_db;
    const Clock &m_clock;
    QString m_error;
};

} // namespace zq::stock
