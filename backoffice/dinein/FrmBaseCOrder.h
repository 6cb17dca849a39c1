#pragma once
#include "FrmBase.h"
#include "Reservations.h"

#include <QList>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QShortcut;
class QStandardItemModel;
class QTableWidget;
class QToolButton;

namespace zq {
class Db;
class Clock;
} // namespace zq
namespace zq::core {
struct Options;
}

// "预订登记": enters or edits one reservation with its tables, dishes ordered
// in advance and banquet hosts. Everything is kept in the window until
// "保存(F4)", which writes it all in one transaction.
class TFrmBaseCOrder : public TFrmBase {
    Q_OBJECT
public:
    static constexpr int PrintTag = 31011;

    TFrmBaseCOrder(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options,
                   const zq::dinein::ReservationOperator &op, QWidget *parent = nullptr);

    // The reservation to show; empty: a new one.
    QString OpenCNo;

    // The print designer for a tag (the program sets it).
    static std::function<void(QWidget *parent, int tag, int rightsMask)> openPrintDesigner;

    // The reservation as the window holds it (header as last taken in).
    const zq::dinein::Reservation &reservation() const { return m_res; }
    bool isLocked() const { return m_locked; }
    bool hasChanges() const { return m_dirty; }

    // Header
    QComboBox *cbCType;          // 预订类型
    QLineEdit *edtCNo;           // 流水号
    QLineEdit *edtODate;         // 开单时间
    QLineEdit *edtOperator;      // 操作员
    QLineEdit *edtCID;           // 手工单号
    QLineEdit *edtCName;         // 客人
    QPushButton *btnSurname;     // 姓
    QPushButton *btnClient;      // ...
    QLineEdit *edtTel;           // 电话
    QLineEdit *edtMNum;          // 人数
    QLineEdit *edtRNum;          // 台数
    QLineEdit *edtDPay;          // 订金
    QCheckBox *chkPayGath;       // 计消费
    QToolButton *btnMeal;        // 市别
    QMenu *mnuMeal;
    QDateTimeEdit *dtDDate;      // 到达时间
    QLineEdit *edtEID;           // 营销员
    QPushButton *btnSalesman;    // ...
    QLineEdit *edtEName;
    QLineEdit *edtRemark;        // 备注
    QLabel *lblFinish;           // 完成
    QLabel *lblVoid;             // 作废
    // Lists
    QTableWidget *gridRooms;     // 预订房台号
    QPushButton *btnArrange;     // 安排房号
    QAction *actDeleteRoom;
    QTableWidget *gridDishes;    // 预订菜单(每席菜单)
    QLabel *lblDishSum;          // footer: quantity and amount
    QPushButton *btnDishes;      // 选择菜品
    QAction *actDeleteDish;
    QTableWidget *gridHosts;     // 宴席邀请人
    QPushButton *btnHostInsert, *btnHostDelete, *btnHostEdit, *btnHostPost, *btnHostCancel;
    QAction *actDeleteHost;
    // Commands
    QPushButton *btnNew;         // 新增(F2)
    QPushButton *btnSave;        // 保存(F4)
    QPushButton *btnDelete;      // 删除(F8)
    QPushButton *btnCancel;      // 取消(F5)
    QPushButton *btnPrint;       // 打印
    QPushButton *btnHelp;        // 帮助(&F1)
    QPushButton *btnClose;       // 关闭

    // Actions (also reached by keys and buttons).
    void newReservation();
    bool save();
    void deleteReservation();
    void cancelEdits();
    void arrangeTables();
    void chooseDishes();
    void chooseSalesman();
    void chooseClient();
    void chooseSurname();
    void setMeal(const QString &meal);
    // Adds tables by code (as the table picker returns them): each code that
    // names exactly one table and is not listed yet.
    void addTables(const QStringList &codes);
    void print();

protected:
    void FormShow() override;
    void reject() override;

private:
    void buildUi();
    void loadReservation();
    void showHeader();
    // Takes the header into m_res; false (with "1470") when a number is not one.
    bool takeHeader();
    void fillRooms();
    void fillDishes();
    void fillHosts();
    void takeHosts();
    void lockEditing(bool locked);
    void deleteRow(QTableWidget *grid);
    void changed();
    bool right(int bit);
    void focusMoved(QWidget *now);

    zq::Db &m_db;
    const zq::Clock &m_clock;
    const zq::core::Options &m_options;
    zq::dinein::ReservationOperator m_operator;
    zq::dinein::Reservation m_res;
    zq::dinein::Reservation m_stored;   // header as last loaded or saved ("取消(F5)")
    QStandardItemModel *qryOrder;       // the header as a print data set
    QList<QShortcut *> m_keys;
    bool m_locked = false;
    bool m_dirty = false;
    bool m_filling = false;
};

namespace zq::dinein {
// The reservation form of InputDialogs and the window's print designer.
void registerReservationEntry();
} // namespace zq::dinein
