#pragma once
#include "DeliveryOrders.h"
#include "PosDialogs.h"
#include "Pickers.h"

#include <QDialog>
#include <QList>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTabWidget;

namespace zq {
class Clock;
class Db;
} // namespace zq

namespace zq::pos {

class ButtonPanel;

// "选择姓氏": a surname and a title for the customer's name.
class TFrmBaseSelSName : public QDialog {
    Q_OBJECT
public:
    TFrmBaseSelSName(zq::Db &db, PosDialogEnv env, QWidget *parent = nullptr);
    static constexpr int Columns = 9;
    static constexpr int VisibleRows = 6;

    bool Accepted = false;
    QString Title;       // "先生" or "女士"
    QString Surname;     // X of the chosen tile

    QLineEdit *Edit1;    // 简拼
    QTableWidget *grdNames;
    QPushButton *btnMr, *btnMs, *btnClose, *btnUp, *btnDown;

    QStringList shownSurnames() const;

public slots:
    void filterChanged(const QString &text);
    void choose(const QString &title);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void fill();
    zq::Db &m_db;
    PosDialogEnv m_env;
    QList<zq::dinein::Surname> m_all, m_shown;
};

// "送餐地址输入": phone, address and name of a delivery.
class TFrmBaseSongCan : public QDialog {
    Q_OBJECT
public:
    TFrmBaseSongCan(zq::Db &db, PosDialogEnv env, QWidget *parent = nullptr);

    QString Phone;        // in: the caller's number
    bool Accepted = false;

    QLineEdit *Edit1;     // 电话
    QLineEdit *Edit2;     // 地址
    QLineEdit *Edit3;     // 称呼
    QTabWidget *Pages;    // 常用地址字典, 字母数字键盘
    ButtonPanel *SPJGWay; // common addresses
    QPushButton *btnOk, *btnExit, *btnSName, *btnBack;
    QList<QPushButton *> keys;

    // Surname picker; tests replace it. Returns the name or empty.
    std::function<QString(QWidget *parent)> pickName;

public slots:
    void addressClicked(int index);
    void keyClicked(const QString &hint);
    void backspace();
    void phoneLeft();
    void surnameClicked();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    zq::Db &m_db;
    PosDialogEnv m_env;
    QStringList m_addresses;
    QLineEdit *m_focused = nullptr;
};

// "送餐结算": one bill of a settlement to confirm.
class TFrmBaseSongCanJSGath : public QDialog {
    Q_OBJECT
public:
    TFrmBaseSongCanJSGath(const DeliveryDesk::BillToConfirm &bill, PosDialogEnv env, QWidget *parent = nullptr);
    bool Accepted = false;
    QLabel *lblBNo, *lblXDate, *lblTotal;
    QPushButton *btnOk;     // 确定完成
    QPushButton *btnExit;   // 退出
};

// "送餐安排和结算": dispatch to delivery employees and settlement.
class TFrmBaseSongCanJS : public QDialog {
    Q_OBJECT
public:
    TFrmBaseSongCanJS(zq::Db &db, const zq::Clock &clock, DeliveryDesk::Settler settler, PosDialogEnv env,
                      QWidget *parent = nullptr);

    QTabWidget *Pages;            // 送餐安排, 送餐结算
    QTableWidget *DBGrid1;        // dispatch list
    QLineEdit *Edit1;             // 地方过滤
    QPushButton *btnFilter, *btnFilterBack, *btnChoose;
    ButtonPanel *pnlEmployees;
    QLabel *Panel1;               // the chosen employee
    QTableWidget *DBGrid2;        // settlement list
    QPushButton *btnAll, *btnByEmployee;
    ButtonPanel *pnlPayWays;
    QPushButton *btnSend;         // 确定送餐
    QPushButton *btnExit;         // 退出

    // One bill of a settlement to confirm; the default shows TFrmBaseSongCanJSGath.
    std::function<bool(const DeliveryDesk::BillToConfirm &)> confirmBill;

    // What the lists hold now (cached, in list order).
    QList<DeliveryRow> dispatchRows() const { return m_dispatch; }
    QList<DeliveryRow> settlementRows() const { return m_settle; }

public slots:
    void employeeClicked(int index);
    void chooseClicked();
    void filterClicked();
    void sendClicked();
    void allClicked();
    void byEmployeeClicked();
    void settlementDoubleClicked(int row);
    void payWayClicked(int index);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void loadDispatch();
    void showDispatch();
    void showSettlement();
    zq::Db &m_db;
    const zq::Clock &m_clock;
    DeliveryDesk::Settler m_settler;
    PosDialogEnv m_env;
    QStringList m_employees;
    QList<DeliveryDesk::PayWay> m_ways;
    QList<DeliveryRow> m_dispatchRead, m_dispatch, m_settle;
    QList<int> m_dispatchShown;    // indices into m_dispatch
    QString m_filter;
    QString m_settleEmployee;      // the settlement list's employee, empty for all
};

} // namespace zq::pos
