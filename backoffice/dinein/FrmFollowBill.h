#pragma once
#include "FollowBill.h"
#include "FrmBase.h"
#include "LineTakeOff.h"

#include <QString>

#include <functional>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableWidget;

namespace zq {
class Clock;
class Db;
} // namespace zq
namespace zq::core {
struct Options;
}

// "跟单": keeps an open dine-in bill up to date after ordering. Every change is
// written at once by a service (FollowBill, LineTakeOff) in a transaction of its
// own; a change another station overtook is refused and the bill reloaded. The
// header shows the totals of the last recalculation.
class TFrmBaseMGenDan : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseMGenDan(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options, const QString &operatorName,
                    QWidget *parent = nullptr);

    // The table map's module: the follow bill needs its Add right.
    static constexpr int RightsTag = 3102;
    // The one opener: right 4 of module 3102 ("1064" otherwise) and an open bill
    // ("1403" missing, "1404" closed); then the window, modal, on the program's
    // connection. True when the window was shown.
    static bool openFollowBill(QWidget *parent, const QString &tableCode, const QString &billNo);

    // Moving the whole bill ("整台移") or single dishes ("单品移") to another
    // table, given the table code and bill number; true when something moved.
    // Unset: the user is told the window is not available.
    static std::function<bool(QWidget *parent, const QString &tableCode, const QString &billNo)> moveWholeBill,
        moveLines;

    QString TableCode;
    QString BillNo;

    // Header "开台信息"
    QGroupBox *gbHeader;
    QLabel *lblRID, *lblXDate, *lblBNo, *lblMode, *lblXFTotal, *lblZDXFMoney, *lblRoomTotal, *lblPay,
        *lblServerMoney, *lblTeaMoney, *lblJGMoney, *lblTotal, *lblXID, *lblMNum;
    // "点单内容"
    QGroupBox *gbLines;
    QTableWidget *DBGrid1;
    // Buttons
    QPushButton *sbtPotMenu;             // 加单
    QPushButton *sbtOpenRoom;            // 改卡号
    QPushButton *sbtSelRoom;             // 人数
    QPushButton *sbtPay;                 // 改数量
    QPushButton *bsSkinSpeedButton1;     // 赠菜
    QPushButton *bsSkinSpeedButton2;     // 退菜
    QPushButton *bsSkinSpeedButton3;     // 作废
    QPushButton *bsSkinSpeedButton4;     // 知会厨部
    QPushButton *sbtCFPrint;             // 安排厨打
    QPushButton *bsSkinMenuSpeedButton1; // 改价
    QPushButton *bsSkinMenuSpeedButton2; // 转台
    QPushButton *bsSkinSpeedButton5;     // 关闭
    QMenu *PopupMenu1;
    QAction *N1, *N3;                    // 改单价, 另加价
    QMenu *PopupMenu2;
    QAction *MenuItem1, *MenuItem3;      // 整台移, 单品移

    const zq::dinein::FollowBillData &data() const { return m_data; }
    // The current line, nullptr when there is none.
    const zq::dinein::FollowLine *currentLine() const;
    void selectLine(int row);

public slots:
    void LoadBill();
    void sbtPotMenuClick();
    void sbtOpenRoomClick();
    void sbtSelRoomClick();
    void sbtPayClick();
    void giftClick();
    void returnClick();
    void voidClick();
    void bsSkinSpeedButton4Click();
    void sbtCFPrintClick();
    void N1Click();
    void N3Click();
    void MenuItem1Click();
    void MenuItem3Click();

protected:
    void FormShow() override;

private:
    void buildUi();
    void fillHeader();
    void fillLines();
    void updateReleaseButton();
    // Asks for a value and applies the change; the line ones act on the current line.
    void change(zq::dinein::FollowOp op, const QString &prompt, const QString &initial);
    void takeOff(zq::dinein::TakeOffKind kind);
    void afterMove(const std::function<bool(QWidget *, const QString &, const QString &)> &hook,
                   const QString &caption);
    // Shows what a service refused with; reloads after a lost race (closing the
    // window when the bill is gone or closed).
    void refusal(const QString &messageId, const QString &error, bool lostRace);
    static bool message(const QString &id);

    zq::Db &m_db;
    const zq::Clock &m_clock;
    const zq::core::Options &m_options;
    QString m_operator;
    zq::dinein::FollowBill m_svc;
    zq::dinein::FollowBillData m_data;
};

// Registers the follow bill and the kitchen notices with the table map.
namespace zq::dinein {
void registerFollowBill();
}
