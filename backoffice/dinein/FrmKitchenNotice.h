#pragma once
#include "FrmBase.h"
#include "KitchenNotices.h"

#include <QList>
#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace zq {
class Clock;
class Db;
} // namespace zq
namespace zq::core {
struct Options;
}

// "知会厨部": collects dishes of a bill into a notice list, edits the bill's
// new remark and the dishes' new remarks, and sends them in one transaction.
// Nothing is written before "发出知会"; a send that fails writes nothing and
// keeps the edits.
class TFrmBaseGHChuBu : public TFrmBase {
    Q_OBJECT
public:
    TFrmBaseGHChuBu(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options, const QString &operatorName,
                    QWidget *parent = nullptr);

    // For the table map: an open bill ("1403", "1404" otherwise), then the
    // window, modal, on the program's connection.
    static void openKitchenNotice(QWidget *parent, const QString &tableCode, const QString &billNo);

    QString TableCode;
    QString BillNo;
    bool Sent = false;   // out: the notice went out

    // A dish on the notice list with its pending remark.
    struct Listed {
        zq::dinein::NoticeLine line;
        QString remark;
        QString typeName;
    };

    QTableWidget *DBGrid1;          // 本单出品
    QTableWidget *DBGrid2;          // 知会出品 (新品注 editable)
    QGroupBox *gbBill;              // 知会厨部（主单信息）
    QLabel *lblRID, *lblXID, *lblRemark;
    QLineEdit *edtMRemark;          // 新备注
    QPushButton *bsSkinSpeedButton3;  // 增加
    QPushButton *bsSkinSpeedButton4;  // 删除
    QPushButton *bsSkinSpeedButton7;  // 新单注
    QPushButton *bsSkinSpeedButton1;  // 取消单注
    QPushButton *bsSkinSpeedButton2;  // 新品注
    QPushButton *bsSkinSpeedButton6;  // 取消品注
    QPushButton *bsZH;                // 发出知会
    QPushButton *cbtClose;            // 关闭

    const QList<zq::dinein::NoticeLine> &billLines() const { return m_shown; }
    const QList<Listed> &noticeList() const { return m_listed; }

public slots:
    void LoadBill();
    void addClick();
    void removeClick();
    void billRemarkClick();
    void clearBillRemarkClick();
    void dishRemarkClick();
    void clearDishRemarkClick();
    void sendClick();

protected:
    void FormShow() override;

private:
    void buildUi();
    // Hides the listed lines from the bill lines and redraws both lists.
    void RebuildNoticeLists();
    int currentListed() const;
    static void message(const QString &id);

    zq::Db &m_db;
    zq::dinein::KitchenNotices m_svc;
    zq::dinein::NoticeData m_data;
    QList<zq::dinein::NoticeLine> m_shown;   // bill lines not on the list
    QList<Listed> m_listed;
};
