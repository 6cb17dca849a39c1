#pragma once
#include "FrmBase.h"
#include "OpenTable.h"

#include <functional>
#include <optional>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

// "开台信息": opens a table (single, banquet, shared or from a reservation) or
// edits the opening data of a bill.
class TFrmBaseOpenBill : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseOpenBill(QWidget *parent = nullptr);

    // Set by the launcher before showing.
    QString TableCode;
    QString BillNo;          // in: bill to edit / main bill (shared) / reservation Aut_ID (state 3); out: the bill
    bool Shared = false;
    int TableState = 0;      // 3: take the reservation over
    // Kept for a shared table.
    QString MainBillNo;
    QString MainCardNo;

    QLineEdit *edtOpenTime;      // 开台时间
    QLineEdit *edtBillNo;        // 流水号
    QLineEdit *edtCardNo;        // 台卡号
    QLineEdit *edtRemark;        // 单注
    QPushButton *btnRemark;
    QLineEdit *edtGuest;         // 客人
    QPushButton *btnClient;
    QPushButton *btnSurname;     // 姓
    QSpinBox *spnGuests;         // 人数
    QLineEdit *edtMemberCard;    // 会员卡号
    QPushButton *btnMember;
    QLineEdit *edtTableCode;     // 房台号
    QLineEdit *edtTableName;     // 房台名
    QGroupBox *gbReservation;    // 对应订单
    QTableWidget *grdReservation;
    QGroupBox *gbBanquet;        // 宴会房台
    QTableWidget *grdRooms;
    QAction *actDeleteRoom;      // 删除房台号
    QPushButton *btnAddRoom;     // 增加房台
    QPushButton *btnSeats;       // 同房多席
    QPushButton *btnOk;          // 确定开台(F4)
    QPushButton *btnClose;       // 关闭
    QPushButton *btnHelp;        // 帮助(&F1)

    // The banquet rows as they stand.
    const QList<zq::dinein::OpenTableRoom> &rooms() const { return m_rooms; }
    // Adds the chosen tables (the opening table first when the list is empty).
    void addTables(const QStringList &codes);
    // Adds count seatings of the table.
    void addSeatings(int count);

    // Hooks to the windows of other parts of the program.
    // The bill remark picker: its text on OK, nullopt otherwise.
    static std::function<std::optional<QString>(QWidget *parent)> selectBillRemark;
    // The table picker, leaving out excludedTable: the codes chosen (empty: none).
    static std::function<QStringList(QWidget *parent, const QString &excludedTable)> selectTables;
    // Refreshes the table map when it is open.
    static std::function<void()> refreshTableMap;

public slots:
    void clientClicked();
    void memberClicked();
    void surnameClicked();
    void remarkClicked();
    void addRoomClicked();
    void seatsClicked();
    void deleteRoomClicked();
    void okClicked();

protected:
    void FormShow() override;

private:
    void chooseClient(int page, bool member);
    void fillRooms();
    void loadBill();
    void loadReservations(const QList<zq::dinein::OpenTableReservation> &rows);

    std::optional<zq::dinein::OpenTableInfo> m_table;
    QList<zq::dinein::OpenTableRoom> m_rooms;
    qint64 m_reservationId = 0;
    int m_clientId = 0;
    int m_employeeId = 0;
    int m_planId = 0;
    bool m_existing = false;
    QDateTime m_openedAt;
};
