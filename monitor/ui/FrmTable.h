#pragma once
#include <QFrame>

class QLabel;
class QLineEdit;
class QTableWidget;

namespace zq {
class Clock;
class Db;
} // namespace zq

namespace zq::monitor {
class MonitorBoard;
}

namespace zq::cookboard {

// One of the four bill windows: the dishes of one bill still to cook (kitchen
// station) or to serve (floor station). What it shows is the board's window of
// the same number; the window draws it and turns row commands into completions.
class TFrmTable : public QFrame {
    Q_OBJECT
public:
    TFrmTable(int number, zq::monitor::MonitorBoard &board, zq::Db &db, const zq::Clock &clock,
              const QString &appDir, QWidget *parent = nullptr);

    const int Number;              // 1 to 4, also the caption

    // The bill shown; -1 when the window is empty.
    qint64 billId() const;
    // The selected row, from 1; 0 when none.
    int selectedRow() const;
    int rowCount() const;
    // The selected skin marks the target window.
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool on);
    // Draws the bill again when the board moved another bill into this window.
    void redrawIfChanged();

    QLabel *lblCaption;            // "1" .. "4"
    QLabel *lblTable;              // 台号：
    QLabel *lblBill;               // 单号：
    QLabel *lblRemark;             // 单注：
    QTableWidget *ListView1;       // ID (zero width), 序, 出品名称, 数量, fifth column

    enum class Done { Completed, NothingDone, Failed };

    // Reads the bill again and draws it; with nothing left the window becomes
    // empty (and a floor station's table "菜上齐" while the bill is open).
    void LoadBill();
    // Draws what the board holds for this window.
    void FillBillList();
    // "--", "+n", "-n" from the command box, which is emptied.
    void RunWindowCommand(QLineEdit *box);
    // Completes the dish of one line: a cook confirms it (kitchen) or a quantity is
    // carried out (floor).
    Done CompleteDish(qint64 lineId);
    // The slip of a dish the kitchen completed, when the station prints them.
    void PrintKitchenSlip(qint64 lineId);

    // Selects row (from 1); 0 clears the selection.
    void selectRow(int row);

signals:
    // A click into the list: this window wants to be the target.
    void activated(int number);
    // A row was selected: in the target window the message line follows it.
    void rowSelected(int number, int row, const QString &message);
    // The window became empty: the message line is cleared, no row is selected.
    void emptied(int number);
    // An error for the message line (a failed reload).
    void failed(const QString &text);

private:
    void drawSkin();
    void onCurrentRowChanged();

    zq::monitor::MonitorBoard &m_board;
    zq::Db &m_db;
    const zq::Clock &m_clock;
    QString m_appDir;
    bool m_highlighted = false;
    bool m_filling = false;
    qint64 m_drawn = -1;   // the bill the list shows
};

} // namespace zq::cookboard
