#pragma once
#include "FrmBase.h"
#include "TableMoves.h"

#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTableWidget;

namespace zq {
class Clock;
class Db;
} // namespace zq
namespace zq::core {
struct Options;
}

// "转台": moves the whole bill of a table to an idle table.
class TFrmBaseChangeRoom : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseChangeRoom(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options,
                       const QString &operatorName, QWidget *parent = nullptr);

    // Opens the dialog for the bill on tableCode; true when the bill moved, with
    // the table it is on now in *target.
    static bool run(QWidget *parent, const QString &tableCode, const QString &billNo, QString *target = nullptr);

    // In
    QString SourceTable;
    QString BillNo;
    // Out
    bool Done = false;
    QString TargetTable;

    QLineEdit *edtRoom;        // 转到房台号：
    QLineEdit *edtRemark;      // 备注说明
    QTabBar *tabTypes;         // 全部 + the table types
    QTableWidget *grdRooms;    // idle tables, six a row
    QPushButton *btnOk;        // 确定(F&4)
    QPushButton *btnClose;     // 关闭
    QPushButton *btnHelp;      // 帮助(&F1)

    // The idle tables shown (after the type tab).
    const QList<zq::dinein::RoomStatus> &shownTables() const { return m_shown; }
    void loadTables();
    void typeChosen(int index);
    void roomClicked(int row, int column);
    void okClicked();

protected:
    void FormShow() override;

private:
    void fillGrid();

    zq::dinein::TableMoves m_svc;
    QList<zq::dinein::RoomStatus> m_idle;
    QList<zq::dinein::RoomStatus> m_shown;
};

// "单品移台": moves chosen lines of a bill into another table's open bill, or
// the whole bill to a table that has none.
class TFrmBaseLinkRoom : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseLinkRoom(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options,
                     const QString &operatorName, QWidget *parent = nullptr);

    static bool run(QWidget *parent, const QString &tableCode, const QString &billNo, QString *target = nullptr);

    // In
    QString SourceTable;
    QString BillNo;
    // Out
    bool Done = false;
    QString TargetTable;

    QLabel *lblSource;         // the source table, after "转出台号"
    QTableWidget *grdSource;   // 编号 出品名称 数量 金额 (Aut_ID hidden)
    QTableWidget *grdMove;     // the lines to move, same columns
    QPushButton *btnOne;       // 》
    QPushButton *btnAll;       // 》》
    QPushButton *btnBack;      // 《
    QPushButton *btnBackAll;   // 《《
    QComboBox *cbType;         // 目标房台号: table type (first entry: all)
    QTableWidget *grdTables;   // 房号 状态
    QLabel *lblTarget;         // the chosen table, after "转入台号"
    QPushButton *btnOk;        // 确定(F4)
    QPushButton *btnClose;     // 关闭

    const QList<zq::dinein::MoveLine> &sourceLines() const { return m_source; }
    const QList<zq::dinein::MoveLine> &movingLines() const { return m_moving; }
    const QList<zq::dinein::RoomStatus> &targets() const { return m_targets; }

    void loadAll();
    void loadTargets();
    void moveCurrent();      // 》
    void moveAll();          // 》》
    void backCurrent();      // 《
    void backAll();          // 《《
    void tableClicked(int row);
    void okClicked();

protected:
    void FormShow() override;

private:
    // Moves the line at row of from (with the rest of its set meal) into to.
    void shift(QList<zq::dinein::MoveLine> &from, QList<zq::dinein::MoveLine> &to, int row);
    void fillLines();

    zq::dinein::TableMoves m_svc;
    QList<zq::dinein::MoveLine> m_source;
    QList<zq::dinein::MoveLine> m_moving;
    QList<zq::dinein::RoomStatus> m_targets;
    QString m_target;
};
