#pragma once
#include "FrmBase.h"
#include "Money.h"
#include "TableMapService.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace zq {
class Db;
}

// "选择房台": picks one or more dining tables, judged by their current state or,
// with a reservation time, by the occupations around that time. Writes nothing.
class TFrmBaseSelRoom : public TFrmBase {
    Q_OBJECT
public:
    // orderHour: hours either side of a reservation time (option orderHour).
    TFrmBaseSelRoom(zq::Db &db, const zq::Money &orderHour, QWidget *parent = nullptr);

    // In
    QDateTime ReserveTime;          // null: no reservation window
    QString RoomCode;               // in: a table left out (not in reservation mode); out: the first chosen
    int StateFilter = 2;            // 2 free (default) or 4 in use
    // Out
    QStringList ChosenRooms;
    bool Confirmed = false;

    // One row of the window's table set: code, type name, name, seats, type and
    // state (iType, or the occupation's value, 0 = none).
    using Row = zq::dinein::RoomStatus;
    // The table set (after "确定(F4)": exactly the chosen tables).
    const QList<Row> &tableSet() const { return m_set; }

    QLineEdit *edtCode;             // 房号
    QLineEdit *edtCount;            // 房台数
    QRadioButton *rbAll, *rbFree, *rbReserved, *rbUsed;   // 全部 空闲 预订 使用
    QListWidget *lstType;           // 房台类型
    QListWidget *lstRooms;          // 房台列表 (check list)
    QPushButton *btnAuto;           // 自动安排
    QPushButton *btnClear;          // 清除(F8)
    QPushButton *btnOk;             // 确定(F4)
    QPushButton *btnClose;          // 关闭
    QPushButton *btnHelp;           // 帮助(&F1)

    // "自动安排"; false (with a message) when the count is not a whole number.
    bool autoArrange();
    void clearTicks();
    void confirm();
    void FillRoomList();

protected:
    void FormShow() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    enum class Filter { All, Free, Reserved, Used };
    void reopen(Filter f);
    void narrow();

    zq::Db &m_db;
    zq::Money m_orderHour;
    QList<Row> m_all;               // the set as opened (state filter applied)
    QList<Row> m_set;               // after type and code narrowing
    QString m_typeName;             // current type of the type list; empty: no narrowing
    QString m_codeText;
    bool m_shown = false;
};
