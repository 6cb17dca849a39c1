#pragma once
#include "Money.h"
#include "OrderEntry.h"
#include "Options.h"
#include "PosBill.h"
#include "PosMenu.h"

#include <QList>
#include <QString>

#include <functional>

namespace zq {
class Clock;
}

namespace zq::pos {

// What the bill takes from the options and the station settings.
struct BillSettings {
    QString stationNumber;        // KCsetPosIndex; heads carry "No." + it
    QString operatorName;         // OperatorName: Operator of every line
    bool isBillMan = false;       // TCEName := operator
    bool isCFPrint = false;       // isPrint of new lines
    bool JYDiscount = false;      // the plan discounts the receivable, not the lines
    qint64 disFAAut_ID = 0;       // the options' plan
    QString TCWay;
    qint64 XFAut_ID = 0;
    core::RoundingMode MoLinMode = core::RoundingMode::None;

    static BillSettings fromOptions(const core::Options &o, const QString &stationNumber,
                                    const QString &operatorName);
};

// The answer of an action: whether it changed the bill, and what to show.
// messageId is set for numbered texts (language.ini), message always holds
// the text itself.
struct BillResult {
    bool ok = true;
    QString message;
    QString messageId;

    static BillResult done() { return {}; }
    static BillResult nothing() { return {false, {}, {}}; }
    static BillResult refused(const QString &text, const QString &id = QString()) { return {false, text, id}; }
};

// One of the three unit buttons of the current line.
struct UnitButton {
    QString caption;              // empty: the button does nothing
    Money price;                  // the unit's list price (hint)
    Money rate;                   // tag: 1, Rate2, Rate3
    bool enabled = false;
};

enum class BillChange {
    LinePosted,   // a line was added or changed (line: its index)
    LineDeleted,
    Totals,       // receivable, paid or change moved
    Cleared,      // the head was emptied
};

enum class PayBox { Paid, Plate };

// The bill being rung up, with every line action and the payment page's
// arithmetic. Dialog answers come in as arguments; it opens nothing and reads
// the database only through its BillMenu.
//
// Every line is priced by one formula, the discount carried by SPrice:
// YTotal = DYPrice * Amount + AddPrice,
// Total = SPrice * (Amount - SongAmount - TuiAmount - FeiAmount) + AddPrice,
// and the receivable (head Total) is the rounded sum of Total and JPrice after
// every change.
class BillModel {
public:
    using NextNumber = std::function<QString(QString *error)>;

    BillModel(BillMenu &menu, const Clock &clock, BillSettings settings, NextNumber nextBillNumber);

    const PosBill &bill() const { return m_bill; }
    PosBill &bill() { return m_bill; }
    const BillSettings &settings() const { return m_settings; }
    void setSettings(const BillSettings &s) { m_settings = s; }

    // Called after every change unless a save is running.
    std::function<void(BillChange, int line)> onChange;
    bool saving() const { return m_saving; }
    void setSaving(bool on) { m_saving = on; }

    // ---- lines
    int current() const { return m_current; }   // -1 without lines
    void setCurrent(int index);
    const PosBillLine *currentLine() const;
    BillResult addDish(const QString &code);
    // chosen: the set-meal dialog's items (cancelled: do not call).
    BillResult addSetMeal(const QString &T_ID, const QList<zq::dinein::SetMealItem> &chosen);
    BillResult plusOne();
    BillResult minusOne();
    // The keypad's entry: empty or 0 does nothing, an unreadable one is refused.
    BillResult setQuantity(const QString &text);
    // "删除"; on an empty list it empties the head (headCleared then true).
    BillResult remove(bool *headCleared = nullptr);
    // Confirmed gift with its reason; an empty reason does nothing.
    BillResult gift(const QString &reason);
    // Unit button k (1..3) of the current line.
    BillResult setUnit(int k);
    QList<UnitButton> unitButtons() const;
    bool priceEnabled() const;
    // "价格": the keypad's entry.
    BillResult setPrice(const QString &text);
    // A cooking-way button: added once, its surcharge onto JPrice.
    BillResult addCookingWay(const QString &caption, Money surcharge);
    // The cooking-way dialog's result.
    BillResult setCookingWays(const QString &text, Money total);
    // The dish whose cooking ways the panel shows (0: every way).
    qint64 wayPanelDish() const { return m_wayDish; }

    // ---- head
    bool hasHead() const { return m_bill.hasHead; }
    BillResult startBill();
    bool hasMember() const { return m_bill.hasHead && m_bill.head.CAut_ID != 0; }
    // The client chosen in the member dialog (when the bill has none yet).
    BillResult setMember(qint64 autId, const QString &code, const QString &name, std::optional<qint64> plan);
    BillResult takeDineIn();
    BillResult takeTakeaway();
    void clear();
    // A bill read back from its error files: its lines and payment rows as
    // they were; the next payment page keeps those rows.
    void restore(const PosBill &bill);

    // ---- pricing
    BillResult applyLineDiscounts();
    void recalcBillTotal();
    // Receivable as the screen shows it (head Total).
    Money receivable() const;
    int countOrderedLines() const;

    // ---- payment page
    // Tests the lines (limited sales), prices them and prepares the page: the
    // payment rows from the ways, the paid box := receivable, all selected. The
    // box follows the receivable (a discount, a member's plan) until the
    // cashier types, a quick amount or a payment replaces it.
    // shiftHere / mayTakePayment: the operator checks of the screen.
    BillResult enterPayment(bool shiftHere, bool mayTakePayment);
    // Leaving the page (or "取消"): the rows and boxes start afresh.
    void leavePayment();
    bool paymentOpen() const { return m_payOpen; }

    QString paidText() const { return m_paidText; }
    QString plateText() const { return m_plateText; }
    PayBox focus() const { return m_focus; }
    void setFocus(PayBox b) { m_focus = b; }
    void setPaidText(const QString &t, bool allSelected = false);
    void setPlateText(const QString &t, bool allSelected = false);
    bool allSelected(PayBox b) const { return b == PayBox::Paid ? m_paidSelected : m_plateSelected; }
    // Digit keys "0".."9", "00", ".".
    void payKey(const QString &key);
    // "20", "50", "100": the paid box's text.
    void payQuickAmount(const QString &amount);
    // "清除": the last character of the focused box; an emptied paid box resets
    // the payment.
    BillResult payBackspace();
    // Back to the bill's own plan: rows afresh, member and plan of the head cleared.
    BillResult resetPayment();

    int payRow() const { return m_payRow; }
    void setPayRow(int row);
    static bool isCardWay(const PosPayRow &row);   // "储值卡"
    // The paid box onto the current row (not a card row).
    BillResult applyPaidAmount();
    // A stored-value card swiped on the current row: the client's plan and the
    // amount it can take (its balance, at most what is still owed).
    BillResult takeStoredValueCard(const PosCardClient &client);
    // amount onto the current row as a card payment of member code.
    BillResult applyCardAmount(Money amount, const QString &code);
    // A plan button confirmed with its note (an empty note does nothing).
    BillResult chooseDiscountPlan(const PosDiscountPlan &plan, const QString &note);

    Money paid() const;           // sum of PTotal of the rows taken
    Money change() const;         // paid - receivable, 0 below
    Money writeOff() const { return Money(); }
    // "确定": the paid box applied, then the amounts checked; ok: ready to save.
    BillResult confirmPayment();
    // After the save stored the sale: the last sale's figures kept, the bill emptied.
    void saleSaved(const QString &billNo);
    QString lastBillNo() const { return m_lastBillNo; }
    Money lastReceivable() const { return m_lastReceivable; }
    Money lastPaid() const { return m_lastPaid; }
    Money lastChange() const { return m_lastChange; }

private:
    PosBillLine *editableCurrent();
    void lineChanged(int index);
    void notify(BillChange c, int line = -1);
    void repriceLine(PosBillLine &l) const;
    BillResult setAmount(int index, Money amount);
    BillResult preparePayment(bool locked);
    // The paid box := what is still owed, all selected, until typed over.
    void offerOwed();
    std::optional<PosDish> dishOf(const PosBillLine &l) const;
    void renumber();

    BillMenu &m_menu;
    const Clock &m_clock;
    BillSettings m_settings;
    NextNumber m_nextNumber;
    PosBill m_bill;
    int m_current = -1;
    qint64 m_wayDish = 0;
    bool m_saving = false;
    mutable QHash<qint64, PosDish> m_dishes;   // dishes of the lines, by Aut_ID

    bool m_payOpen = false;
    QList<PosPayWay> m_ways;                   // read once
    bool m_waysRead = false;
    bool m_keepPayments = false;               // a restored bill's rows
    int m_payRow = 0;
    QString m_paidText, m_plateText;
    bool m_paidSelected = false, m_plateSelected = false;
    bool m_paidOffered = false;                // the paid box holds what offerOwed put there
    PayBox m_focus = PayBox::Paid;

    QString m_lastBillNo;
    Money m_lastReceivable, m_lastPaid, m_lastChange;
};

} // namespace zq::pos
