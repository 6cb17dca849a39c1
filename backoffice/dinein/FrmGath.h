#pragma once
#include "CheckoutCalc.h"
#include "CheckoutClose.h"
#include "CheckoutService.h"
#include "Coupons.h"
#include "FrmBase.h"
#include "InputDialogs.h"
#include "Money.h"

#include <QHash>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStandardItemModel;
class QTabWidget;
class QToolButton;

namespace zq {
class Clock;
class Db;
} // namespace zq
namespace zq::core {
struct Options;
}
namespace zq::widgets {
class DataGrid;
}

// "结账": checks out one dine-in bill. The bill is recalculated and written at
// once whenever something that changes its amount is chosen (plan, mode, member,
// client, waivers, line discounts, coupons); payment amounts, coupon rows, the
// change mode, the write-off reason and the invoice fields stay in the window
// until "结账" commits them in one transaction or "挂账" charges the bill. A
// closed bill opens read-only. What it reads and writes goes through the
// checkout services (CheckoutService, CheckoutCalc, CheckoutClose, Coupons,
// ChargeAccount); the window itself runs no SQL.
class TFrmGath : public TFrmBase {
    Q_OBJECT
public:
    TFrmGath(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options, QWidget *parent = nullptr);

    // Module whose Save right checkout needs, wherever it is opened from.
    static constexpr int RightsTag = 3102;
    // The one way to open checkout (table map, table bill, report windows): the
    // operator needs the Save right of module 3102 ("1064" otherwise, nothing
    // opens); then the window is shown modally on the program's connection.
    static void openChecked(QWidget *parent, const QString &billNo, const QString &roomId);

    // Set by the opener: the bill, or the table whose current bill to take.
    QString BillNo;
    QString RoomId;
    // The operator and the station's shift; golPub's when there is one.
    QString OperatorId;
    QString OperatorName;
    int ShiftId = 0;
    QString AppPath;

    // Windows of other parts of the program, wired at start-up; an unset hook
    // behaves as a dialog closed without a result.
    // Manager authorisation for a reason kind (3 discount): the result text.
    static std::function<std::optional<QString>(QWidget *parent, int reasonMode)> authorise;
    // Member card dialog: the card text, empty when closed without a card.
    static std::function<QString(QWidget *parent, bool requireKnownCard, bool localLookupOnly, bool askPassword)>
        swipeMemberCard;
    // Client picker on a start page: the choice, nullopt when cancelled.
    static std::function<std::optional<zq::dinein::ClientChoice>(QWidget *parent, int startPage)> selectClient;
    // Soft keypad for a number (gift quantities): its text when confirmed.
    static std::function<std::optional<QString>(QWidget *parent, const QString &initial)> softKeypad;
    // Soft keypad for a code that may hold letters (coupon numbers); softKeypad when unset.
    static std::function<std::optional<QString>(QWidget *parent, const QString &initial)> softKeypadCode;
    // One-line input (prompt, initial text, hint): the text when confirmed.
    static std::function<std::optional<QString>(QWidget *parent, const QString &prompt, const QString &initial,
                                                const QString &hint)>
        inputText;
    // Print dialog of a print tag with the window's rights mask; the window's
    // named item models are the data sets.
    static std::function<void(QWidget *parent, int tag, int rightsMask)> openPrintDesigner;
    // Prints with the tag's default template; whether a report went out.
    static std::function<bool(QWidget *parent, int tag)> printWithDefaultTemplate;
    // Refreshes the open table map.
    static std::function<void()> refreshTableMap;
    // How long the window waits for the cash drawer's port before it reports it.
    static int drawerTimeoutMs;

    enum Page { PageContent = 0, PagePay, PageMember, PageCharge, PagePlan, PageMode, PageGift };

    // Top bar
    QPushButton *cbtGath;              // 结账 / 买单
    QPushButton *bsSkinSpeedButton10;  // 清除 / 单品折扣
    QPushButton *bsSkinSpeedButton1;   // 打印收款单 (999)
    QPushButton *bsSkinSpeedButton2;   // 打印挂账单 (998)
    QPushButton *bsSkinSpeedButton3;   // 打印消费单 (997)
    QPushButton *bsSkinSpeedButton4;   // 开钱箱
    QPushButton *sbtQuit;              // 退出
    QPushButton *btnHelp;              // 帮助(&F1)
    QLabel *lblFinished, *lblVoid, *lblWalkedOut; // 已结账, 作废, 跑单
    QLineEdit *edtGathTotal;

    QTabWidget *PageControl1;
    QTabWidget *PageControl2;          // lines, room time, log
    zq::widgets::DataGrid *DBGrid1;    // lines
    zq::widgets::DataGrid *gridTime;   // room time
    zq::widgets::DataGrid *gridLog;    // log

    // Payment page
    QGroupBox *gbWaivers;              // 免项
    QCheckBox *cbMTea, *cbMServer, *cbMJG, *cbMZDXF;
    QCheckBox *cbTicket;               // 是否开发票
    QLineEdit *edtTicketNo, *edtTicketTotal, *edtGathRemark;
    QLabel *lblGathDate;
    QScrollArea *payPanel;
    QToolButton *btnPayUp, *btnPayDown;    // scroll the payment buttons while held
    QList<QPushButton *> payButtons;
    zq::widgets::DataGrid *gridPay;
    QPushButton *sbtZS, *sbtML, *sbtXF;
    QGroupBox *gbReceivable, *gbReceived, *gbWrittenOff, *gbChange;
    QLabel *lblReceivable, *lblReceived, *lblWrittenOff, *lblChange;
    QGroupBox *gbCoupons;              // 现金券
    zq::widgets::DataGrid *gridTicket;
    QPushButton *bsSkinSpeedButton12;  // 输入现金券
    QPushButton *bsSkinSpeedButton11;  // 删除

    // Member page
    QGroupBox *gbCard;                 // 请刷会员卡
    QLineEdit *Edit1;
    QPushButton *sbtVIP;
    QLabel *lblMemberCode, *lblMemberName, *lblMemberBalance, *lblMemberPoints, *lblMemberSpent, *lblMemberVisit;

    // Charge page
    QGroupBox *gbClient;
    QPushButton *sbtClient, *sbtGuaZhang, *btnPrintCharge;
    QCheckBox *cbGZ;                   // 可挂帐, read-only
    QLabel *lblClientName, *lblGZMoney, *lblUseState, *lblGZTotal, *lblClientPoints, *lblClientSpent,
        *lblClientVisit, *imgClient;
    zq::widgets::DataGrid *gridLedger;

    // Plan and mode pages
    QComboBox *cbPlan, *cbMode;
    zq::widgets::DataGrid *gridPlanDetail;
    QWidget *planPanel, *modePanel;
    QScrollArea *modeScroll;
    QToolButton *btnModeUp, *btnModeDown;  // scroll the mode buttons while held
    QList<QPushButton *> planButtons, modeButtons;
    QLabel *lblModeType, *lblModeMin, *lblModeRate, *lblModeTea, *lblModeRoom;

    // Gift page
    QWidget *giftPanel;
    QList<QPushButton *> giftButtons;
    zq::widgets::DataGrid *gridGift;
    QPushButton *bsSkinSpeedButton6;   // 数量
    QPushButton *bsSkinSpeedButton7;   // 确认发放
    QPushButton *bsSkinSpeedButton9;   // 删除

    // State
    bool billFound() const { return m_found; }
    bool isClosed() const { return m_closed; }
    bool requestMode() const { return m_requestMode; }
    qint64 billId() const { return m_billId; }
    const QString &billNo() const { return m_billNo; }
    const QSqlRecord &header() const { return m_head; }
    const QVector<zq::dinein::PaymentRow> &payments() const { return m_payments; }
    const QVector<zq::dinein::CouponRow> &coupons() const { return m_coupons; }
    const QVector<zq::dinein::GiftRow> &gifts() const { return m_gifts; }
    int changeMode() const { return m_changeMode; }
    zq::Money receivable() const { return m_receivable; }
    zq::Money received() const { return m_received; }
    zq::Money writtenOff() const { return m_writtenOff; }
    zq::Money changeAmount() const { return m_change; }
    QStandardItemModel *masterModel() const { return m_master; }
    QStandardItemModel *detailModel() const { return m_detail; }
    QStandardItemModel *logModel() const { return m_log; }

public slots:
    void LoadBill();
    void Recalculate();
    void cbtGathClick();
    void sbtGuaZhangClick();
    void sbtClientClick();
    void sbtVIPClick();
    void PaymentButtonClick(qint64 rowId);
    void PlanButtonClick(qint64 planId);
    void ModeButtonClick(qint64 modeId);
    void sbtZSClick(int tag);
    void bsSkinSpeedButton10Click();
    void DBCheckBox1MouseUp();
    void bsSkinSpeedButton1Click();
    void bsSkinSpeedButton2Click();
    void bsSkinSpeedButton3Click();
    void bsSkinSpeedButton4Click();
    void bsSkinSpeedButton12Click();
    void bsSkinSpeedButton11Click();
    void GiftButtonClick(qint64 giftId);
    void bsSkinSpeedButton6Click();
    void bsSkinSpeedButton7Click();
    void bsSkinSpeedButton9Click();
    void sbtQuitClick();
    void UpdateChangeLabels();

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    // FrmGath.cpp: pages and button panels, messages.
    void buildUi();
    QWidget *buildContentPage();
    QWidget *buildPayPage();
    QWidget *buildMemberPage();
    QWidget *buildChargePage();
    QWidget *buildPlanPage();
    QWidget *buildModePage();
    QWidget *buildGiftPage();
    void buildPaymentButtons();
    void buildPlanButtons();
    void buildModeButtons();
    void buildLookupButtons(QStandardItemModel *model, QWidget *panel, const QString &prefix,
                            QList<QPushButton *> &buttons, void (TFrmGath::*click)(qint64), int margin);
    bool message(const QString &id, bool confirm = false);
    void plain(const QString &text);
    void refusal(const QString &messageId, const QString &text = QString(), const QString &error = QString());
    void notANumber(const QString &text);

    // FrmGathBill.cpp: opening and showing the bill, recalculating it.
    bool readHeader();
    void QueryMasterAfterOpen();
    void ShowBillState();
    void loadLines();
    void loadRoomTime(const QVector<zq::dinein::RoomSegment> *computed);
    void loadLog();
    void loadMember();
    void loadClient();
    void loadLookups();
    void loadPlanDetail();
    void fillCoupons();
    void showHeader();
    void fillMaster();
    void setEditing(bool open);
    void updateClearCaption();
    void afterRecalculation(const QVector<zq::dinein::RoomSegment> *segments);
    void reloadAfterClose();
    void writeLog(const QString &kind, const QString &log);
    void selectPlanInLookup(const QVariant &planId);
    void selectModeInLookup(const QVariant &modeId);
    QString headText(const char *field) const;

    // FrmGathPricing.cpp: changes of what the bill comes to.
    bool written(const zq::dinein::CheckoutService::WriteResult &result);
    std::optional<QString> askReason();
    void discountCurrentLine();

    // FrmGathPayment.cpp: payment rows, card payment, close and charge.
    void fillPayments(bool paidOnly = false);
    void clearPayments();
    void takeCardPayment(int rowIndex);
    int paymentIndex(qint64 rowId) const;
    std::optional<zq::Money> ticketTotal();
    bool planAndModeChosen();
    void checkedOut();
    void takeOffUsedCoupons(const QStringList &used, const QString &messageId);
    void changedElsewhere();

    // FrmGathGifts.cpp.
    void buildGiftButtons();
    void fillGifts();

    zq::Db &m_db;
    const zq::Clock &m_clock;
    const zq::core::Options &m_opt;

    QStandardItemModel *m_master, *m_detail, *m_time, *m_log, *m_payModel, *m_ticket, *m_gift, *m_room, *m_modes,
        *m_plans, *m_planDetail, *m_member, *m_client, *m_ledger;

    QString m_billNo;
    int m_tableState = 0;
    bool m_shown = false;
    bool m_found = false;
    bool m_closed = false;
    bool m_requestMode = false;
    qint64 m_billId = 0;
    QSqlRecord m_head;
    QSqlRecord m_clientRow;
    QVector<zq::dinein::PaymentRow> m_payments;
    QVector<zq::dinein::CouponRow> m_coupons;
    QVector<zq::dinein::GiftRow> m_gifts;
    int m_changeMode = 0;
    zq::Money m_receivable, m_received, m_writtenOff, m_change;
    bool m_heldLoaded = false; // the window-held header values were taken from the header
    QHash<QString, QLabel *> m_headLabels;
};
