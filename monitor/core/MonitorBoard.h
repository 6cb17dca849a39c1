#pragma once
#include "Money.h"
#include "MonitorSettings.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariantList>

#include <array>
#include <optional>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::monitor {

// One row of a bill window.
struct BillLine {
    qint64 lineId = 0;      // XFDetail.Aut_ID
    QString dishCode;       // C_ID
    QString dishName;       // C_Name
    Money quantity;         // floor: what is left to serve; kitchen: Amount - FeiAmount - TuiAmount
    QString jgWay;          // JGWay
    QDateTime orderedAt;    // XDate

    // The window's fifth column: "品注,制法" (JGWay) at a kitchen station,
    // "下单时间" (XDate as "MM-dd HH:mm") at a floor station.
    QString fifthColumn(StationKind station) const;
};

// What a bill window shows: the bill's header and its lines with work left,
// in bill line order. billId -1: the window is empty.
struct BillView {
    qint64 billId = -1;
    QString billNo;         // BNo
    QString remark;         // Remark
    QString tableCode;      // R_ID
    QString tableName;      // R_Name
    QString cardNo;         // X_ID
    QList<BillLine> lines;

    bool isEmpty() const { return billId < 0; }
    // The message line for row (1-based): R_ID(BNo)【row】 dish fifth-column.
    QString rowMessage(int row, StationKind station) const;
};

// A button of the waiting-tables panel: a bill with work left that no window shows.
struct PendingTable {
    qint64 billId = 0;
    QString tableCode;      // R_ID; "/" + tableCode is the button's command
    QString caption;        // tableCode, broken after its 12th GBK byte
};

// What happened to one window when it was (re)loaded.
struct WindowLoad {
    bool ok = true;
    QString error;          // database error (the message line shows it)
    bool emptied = false;   // nothing left: the window is empty now
    bool tableServed = false;   // floor station: the bill's table (or seating) went to "菜上齐"
    qint64 billId = -1;     // the bill the window was loaded with (also when it emptied)
    QString tableCode;      // its R_ID (for the message about the table)
};

// The four bill windows and the waiting-tables panel of one station: which bill
// each window shows, the bills that wait, and the timer that refreshes them. The
// frame calls tick() every second and draws what the board holds; tests call the
// same functions with a fixed clock and no screen.
//
// Every value reaches the database bound: the station's department, the bills
// read by key, the table code typed after "/". The windows' bills are left out
// of the fill and the panel after reading, never written into a statement.
class MonitorBoard {
public:
    static constexpr int WindowCount = 4;

    MonitorBoard(Db &db, const Clock &clock, const MonitorSettings &settings);

    const MonitorSettings &settings() const { return m_settings; }
    StationKind station() const { return m_settings.kind; }

    // One second of the frame's timer: the first tick refreshes at once, then every
    // refreshTime ticks; a failed refresh is tried again at the next tick.
    struct Tick {
        QString clockText;      // now as "yyyy-MM-dd HH:mm:ss" (status bar)
        bool refreshed = false; // a refresh ran (the frame redraws the windows and the panel)
        bool ok = true;
        QString error;          // the refresh's database error, for the message line
    };
    Tick tick();
    // -1 before the first refresh, then the ticks since the last one.
    int refreshCounter() const { return m_counter; }

    // Of the first four bills with work left (in bill order), those no window shows
    // go into the empty windows, 1 to 4 in order; windows that show a bill are not
    // reloaded. The panel gets every other bill with work left. False with *error
    // on a database error (the windows keep what they had).
    bool refresh(QString *error = nullptr);

    // The "/" command: the one bill with work left of that table that windows 1 to
    // 3 do not show goes into window 4, then refresh() runs.
    enum class ShowTable { Shown, NoBill, SeveralBills, DbError };
    ShowTable showTable(const QString &tableCode, QString *error = nullptr);

    // Reads window n's bill again (after a completion, or a lost race). When nothing
    // is left, the window becomes empty and, at a floor station, the table of a bill
    // still open goes to "菜上齐" (MarkTableServed).
    WindowLoad loadWindow(int n);
    // Puts bill billId into window n and loads it.
    WindowLoad showBill(int n, qint64 billId);

    const BillView &window(int n) const;       // n: 1 to 4
    qint64 billOf(int n) const { return window(n).billId; }
    // The bills the windows show (the refresh's exclusion).
    QList<qint64> shownBills() const;
    const QList<PendingTable> &pendingTables() const { return m_pending; }

    // The panel's rules for a table code: a button only for codes longer than two
    // GBK bytes; its caption broken after the 12th byte (never inside a character).
    static bool hasButton(const QString &tableCode);
    static QString buttonCaption(const QString &tableCode);

private:
    // A bill with work left at this station, in bill order.
    struct WorkBill {
        qint64 id = 0;
        QString tableCode;
    };
    bool readWork(QList<WorkBill> *out, QString *error);
    // Kitchen station: the dishes of its department (kept in m_dishes).
    bool readDishes(QString *error);
    // The bills of ids whose table code is tableCode (case-insensitive).
    bool billsOfTable(const QList<qint64> &ids, const QString &tableCode, QList<qint64> *out, QString *error);

    Db &m_db;
    const Clock &m_clock;
    MonitorSettings m_settings;
    std::array<BillView, WindowCount> m_windows;
    QList<PendingTable> m_pending;
    std::optional<QSet<qint64>> m_dishes;   // kitchen station: its department's dishes, read at each refresh
    int m_counter = -1;
};

} // namespace zq::monitor
