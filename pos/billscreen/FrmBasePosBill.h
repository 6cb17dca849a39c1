#pragma once
#include "PosMenu.h"
#include "TillFrmBase.h"
#include "TillScreens.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class QGroupBox;
class QLabel;
namespace zq {
class CallerId;
struct CallerEvent;
} // namespace zq
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QTimer;
class QWidget;

namespace zq::pos {

class TCanYinPublic;
class BillScreenCore;

// One button of the dish grid: dishes, set meals (tag -1) or daily specials.
struct MenuButtonItem {
    QString caption;
    QString hint;        // C_ID, or T_ID of a set meal
    qint64 tag = 0;      // Aut_ID; -1 set meal; -9 sold out
    QString picture;
    bool soldOut = false;
};

// "开台点菜": the till's bill screen. Menu buttons on the right, the lines of the
// bill being rung up on the left, the payment page as the third page. The
// window only gathers touches and shows results; the bill, the menu, the save,
// the display and the receipts are the services behind BillScreenCore.
class TFrmBasePosBill : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBasePosBill(TCanYinPublic &pub, QWidget *parent = nullptr);
    ~TFrmBasePosBill() override;

    BillScreenCore &core() const { return *m_core; }

    // Status bar
    QLabel *bsSkinStatusPanel1;   // 操作员
    QLabel *bsSkinStatusPanel2;   // clock (double click: restore a failed bill)
    QLabel *bsSkinStatusPanel3;   // company line
    QLabel *bsSkinStatusPanel4;   // last delivery
    QLineEdit *bsSkinEdit1;       // caller's number
    QTimer *Timer1;

    // Left column
    QWidget *PLeft;
    QListWidget *DBCtrlGrid1;     // the lines, one panel each
    QPushButton *sbtUnit1, *sbtUnit2, *sbtUnit3, *sbtPrice;
    QPushButton *sbtPror, *sbtNext;
    QGroupBox *gbReceivable;      // "应收款" / "找赎"
    QLabel *lblTotal1;
    QTabWidget *bsSkinPageControl1;   // 点单信息 / 上一单收银信息
    QLabel *lblBNo, *lblXDate, *lblVIP, *lblRemark, *lblDisCount;
    QLabel *lblLastGath, *lblLastTotal;
    QPushButton *sbtAdd;                 // 加一
    QPushButton *bsSkinSpeedButton45;    // 数量
    QPushButton *sbtRedure;              // 减一
    QPushButton *sbtdelete;              // 删除
    QPushButton *bsSkinSpeedButton27;    // 赠送
    QPushButton *sbtChupinType;          // 会员

    // Right column
    QTabWidget *bsSkinPageControl2;
    // page 0 图像模式
    QScrollArea *TypeStrip;              // category strip
    QPushButton *bsSkinSpeedButton6, *bsSkinSpeedButton1;
    QScrollArea *ChuPin = nullptr;       // dish grid
    QScrollArea *SPJGWay;                // cooking ways
    // page 1 编号模式
    QLineEdit *edtKw;
    QStackedWidget *KeyPads;             // letters / digits
    QPushButton *sbtPadSwitch;
    QPushButton *bsSkinSpeedButton2;     // backspace
    QTableWidget *Grid;
    QPushButton *bsSkinSpeedButton25;    // 确定
    QPushButton *bsSkinSpeedButton15, *bsSkinSpeedButton22;   // previous / next
    // page 2 结账收银
    QGroupBox *gbKeys;                   // 收款
    QList<QPushButton *> payKeys;        // "1".."9","0","00",".","20","50","100"
    QPushButton *bsSkinSpeedButton30;    // 确定
    QPushButton *bsSkinSpeedButton28;    // 开钱箱
    QPushButton *bsSkinSpeedButton47;    // 清除
    QPushButton *bsSkinSpeedButton29;    // 取消
    QTableWidget *DBGridPay;             // 收款金额
    QLabel *lblPaySum;
    QScrollArea *PayWays;
    QPushButton *bsSkinSpeedButton46, *bsSkinSpeedButton48;
    QScrollArea *DisPlans;
    QPushButton *bsSkinSpeedButton50, *bsSkinSpeedButton49;
    QLineEdit *Edit1;                    // 实收
    QLineEdit *Edit2;                    // 牌号
    QLabel *lblTotal, *lblGath, *lblReturn, *lblML;

    // Toolbar
    QWidget *ptoolse;
    QPushButton *sbtZuoFei;              // 作废单据
    QPushButton *bsSkinSpeedButton14;    // 堂食
    QPushButton *sbtTaoCan;              // 外卖
    QPushButton *sbtSongCan;             // 送餐
    QPushButton *dotMenu;                // 今日特价
    QPushButton *bsSkinSpeedButton23;    // 套餐 / 出品
    QPushButton *sbtKW;                  // 品注内容
    QPushButton *bsSkinSpeedButton79, *bsSkinSpeedButton41;   // cooking-way panel
    QPushButton *bsSkinSpeedButton16, *bsSkinSpeedButton17;   // dish grid page up / down
    QPushButton *sbtSave;                // 确定收款
    QPushButton *sbtClose;               // 退出

    // The buttons now on the panels (rebuilt whenever a panel is refilled).
    QList<QPushButton *> typeButtons() const;
    QList<QPushButton *> dishButtons() const;
    QList<QPushButton *> cookingWayButtons() const;
    QList<QPushButton *> payWayButtons() const;
    QList<QPushButton *> planButtons() const;

    // Screen state read from PosSet.ini at the opening.
    QSize dishButtonSize() const { return m_dishSize; }
    bool pricesOnButtons() const { return m_pricesOnButtons; }
    bool saving() const;
    QString lastBillNumber() const;

public slots:
    void Timer1Timer();
    void sbtCloseClick();
    void dotMenuClick();
    void bsSkinSpeedButton23Click();
    void bsSkinSpeedButton14Click();
    void sbtTaoCanClick();
    void sbtZuoFeiClick();
    void sbtSongCanClick();
    void bsSkinSpeedButton16Click();
    void bsSkinSpeedButton17Click();
    void sbtSaveClick();
    void bsSkinPageControl2Change(int index);
    void bsSkinSpeedButton21Click(const QString &hint);
    void bsSkinSpeedButton2Click();
    void edtKwChange(const QString &text);
    void edtKwClick();
    void GridCellClick(int row);
    void bsSkinSpeedButton25Click();
    void bsSkinSpeedButton15Click();
    void bsSkinSpeedButton22Click();
    void sbtProrClick();
    void sbtNextClick();
    // lines
    void sbtAddClick();
    void sbtRedureClick();
    void bsSkinSpeedButton45Click();
    void sbtdeleteClick();
    void bsSkinSpeedButton27Click();
    void sbtChupinTypeClick();
    void sbtPriceClick();
    void sbtUnitClick(int k);
    void sbtKWClick();
    // payment page
    void bsSkinSpeedButton38Click(const QString &hint);
    void bsSkinSpeedButton41Click(const QString &hint);
    void bsSkinSpeedButton47Click();
    void bsSkinSpeedButton30Click();
    void bsSkinSpeedButton28Click();
    void bsSkinSpeedButton29Click();
    void Edit1Change(const QString &text);
    void bsSkinStatusPanel2DblClick();
    // The telephone box and the caller-number box.
    void PhoneBoxEvent(const zq::CallerEvent &event);
    void bsSkinEdit1Change(const QString &text);

    // Menu
    void ShowCategoryButtons();
    void ShowDishButtons(const QString &prefix);
    void ShowSetMealButtons();
    void ShowDailySpecials();
    void DishButtonClick(QPushButton *button);

protected:
    void FormShow() override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void unbindCustomerScreen();
    void buildStatusBar();
    QWidget *buildLeft();
    QWidget *buildRight();
    QWidget *buildPicturePage();
    QWidget *buildCodePage();
    QWidget *buildPayPage();
    void buildToolbar();
    void ColourFunctionKeys();
    void readSettings();
    QColor panelColour(int k) const;
    void paint(QPushButton *b, int bgKey, int fgKey) const;

    void fillMenuGrid(const QList<MenuButtonItem> &items, const QSize &size, bool skinColours, int bgKey, int fgKey);
    // Places the menu buttons in as many whole columns as the grid's visible
    // width holds; again whenever that width changes (maximised, scroll bar).
    void placeMenuGrid();
    void ShowCookingWayButtons();
    void ShowPaymentWayButtons();
    void ShowDiscountPlanButtons();
    void PaymentWayButtonClick(int index);
    void TakeStoredValueCard(int row);
    void syncPayBoxes();

    // View refresh after the bill changed.
    void refreshLines();
    void refreshCurrentLine();
    void refreshHead();
    void refreshPayment();
    void showCodeRows();
    void runKwKey(QKeyEvent *e);
    void afterSale(bool stored);
    void lockForPayment(bool locked);
    void EnterPayment();
    void gotoPage(int index);
    QLineEdit *focusedPayBox() const;
    bool adminGate();
    // A window of the till made by its maker, shown modally; message 1760 without one.
    void openTillForm(const TillScreens::Maker &make);
    void runServiceCode(const QString &code);

    TCanYinPublic &m_pub;
    std::unique_ptr<BillScreenCore> m_core;
    std::unique_ptr<zq::CallerId> m_callerId;
    QWidget *m_dishInner = nullptr;
    QWidget *m_typeInner = nullptr;
    QWidget *m_wayInner = nullptr;
    QWidget *m_payInner = nullptr;
    QWidget *m_planInner = nullptr;
    QList<QPushButton *> m_dishButtons, m_typeButtons, m_wayButtons, m_payButtons, m_planButtons;
    QSize m_dishSize{92, 88};
    QSize m_gridCell{92, 88};   // size of the buttons on the grid now (dishes or set meals)
    bool m_pricesOnButtons = false;
    bool m_ownWaysOnly = false;
    bool m_setMealMode = false;
    bool m_blink = false;
    bool m_inPageChange = false;
    QLineEdit *m_lastPayBox = nullptr;
    QList<PosDish> m_codeList, m_codeRows;
    QStringList m_shownWays;
    mutable QHash<int, QColor> m_colours;   // panel1..panel12 of the station file   // the ways the cooking-way panel shows now
};

} // namespace zq::pos
