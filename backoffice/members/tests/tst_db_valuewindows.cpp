// The stored-value and charge-account windows on real widgets: recharge 500
// with a bonus rule entered in the window, read the card's history with its
// sum, repay and adjust a charge account from its window; rights refusals.
#include "DataGrid.h"
#include "DbValues.h"
#include "FrmGuaZhang.h"
#include "FrmRecord.h"
#include "FrmVIPMoney.h"
#include "InputDialogs.h"
#include "MemberModules.h"
#include "Messenger.h"
#include "Messages.h"
#include "RecordingMessenger.h"
#include "Stations.h"
#include "StoredValue.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTest>

using namespace zq;
using zqtest::insertId;
using zqtest::intOf;
using zqtest::moneyOf;

namespace {

constexpr auto M = &zqtest::money;
// The clock every Desk starts on. Older rows are dated with kNow.addDays(-1), so they lie before
// whatever a window books during a test.
const QDateTime kNow(QDate(2026, 5, 4), QTime(10, 15, 30));
// Bits 1 to 11 set, bit 0 clear (2 + 4 + ... + 2048 = 4094). A test takes one right away by
// clearing its bit: 4 for recharging, repaying and adjusting, 32 for printing, 128 for exporting.
constexpr int kAll = 4094;

// Looks the expected wording up by its id, so an assertion pins which message was shown and not
// how it is phrased.
QString text(const char *id)
{
    return core::Messages::getLanguageText(QStringLiteral("china"), QString::fromLatin1(id));
}

// A signed-in station whose messages are recorded instead of shown. Check ok before using db().
// Windows borrow that Db, so declare them after the Desk: they are then destroyed before it.
struct Desk : zqtest::BackofficeStation {
    zqtest::RecordingMessenger messages;
    Desk() : BackofficeStation(kNow)
    {
        pub.OperatorId = QStringLiteral("1");
        pub.OperatorName = QStringLiteral("收银员");
        core::Messenger::install(&messages);
        members::registerValueModules();
    }
    // The destructor body runs before the members are destroyed, so the recorder is uninstalled
    // while it still exists.
    ~Desk() { core::Messenger::install(nullptr); }
};

} // namespace

// Each slot builds its own Desk and inserts its own clients, so none relies on rows another slot
// left behind. Most steps are checked twice, in the window and in the database, because a label
// could be right while the stored row is not.
class TestValueWindows : public QObject {
    Q_OBJECT

private slots:
    void rechargeWithBonusThenHistory()
    {
        Desk d;
        QVERIFY(d.ok);
        Db &db = d.db();
        QVERIFY(db.exec("INSERT INTO B_Client (C_ID, C_Name, iType, CCIP) VALUES ('V1', '会员甲', 3, 'CARD-V1')"));
        // The card opens with 20 a day before the recharge. That entry counts in the final balance
        // and is the oldest row of the history.
        QVERIFY(dinein::StoredValue::OpenCards(db, {{"V1", "CARD-V1", M("20")}}, kNow.addDays(-1), "甲"));

        TFrmBaseVIPMoneyCZ cz(db);
        cz.RightsMask = kAll;
        cz.show();
        // Two bonus rules entered in the window and saved together.
        auto *rules = cz.grdRules->model();
        // A recharge of 500 reaches both thresholds, 100 and 500. The later balance of 600 (20 +
        // 500 + 80) shows that only the higher rule pays: adding both bonuses would give 610.
        for (const auto &r : {QStringList{"满100送10", "100", "10"}, QStringList{"满500送80", "500", "80"}}) {
            cz.btnRuleAdd->click();
            const int row = rules->rowCount() - 1;
            // Column 0 is left alone; name, threshold and bonus go into columns 1 to 3.
            for (int c = 0; c < 3; ++c)
                rules->setData(rules->index(row, c + 1), r[c]);
        }
        cz.btnRuleSave->click();
        QCOMPARE(d.messages.infos.last(), "提示: " + text("1029"));
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM P_VIPMoneyCL"), 2);

        // The client number is typed here, not the card number CARD-V1, so the search has to
        // accept C_ID too.
        cz.edtCardNo->setText("V1");
        cz.btnFind->click();
        QCOMPARE(cz.cardBox->lblName->text(), QString("会员甲"));
        // An amount that is not a number must be refused. The balance checked below would also
        // give away a 12 booked by mistake.
        cz.edtAmount->setText("12a");
        cz.btnRecharge->click();
        QCOMPARE(d.messages.infos.last(), "提示: " + text("1092"));
        cz.edtAmount->setText("500");
        cz.memRemark->setPlainText("现金");
        cz.btnRecharge->click();
        QCOMPARE(d.messages.infos.last(), "提示: " + text("1179"));
        // After a successful recharge the amount goes back to 0 and the balance label is up to
        // date without a new search.
        QCOMPARE(cz.edtAmount->text(), QString("0"));
        QCOMPARE(cz.lblBalance->text(), M("600").toString());
        QCOMPARE(moneyOf(db, "SELECT YMoney FROM B_Client WHERE C_ID = 'V1'"), M("600"));
        // The bonus is a ledger row of its own, titled with the rule's name, and is not merged
        // into the 500.
        QCOMPARE(moneyOf(db, "SELECT CMoney FROM P_VIPMoney WHERE CZTT = '满500送80'"), M("80"));
        cz.close();

        TFrmBaseVIPMoneyFind find(db);
        find.RightsMask = kAll & ~128;
        find.show();
        find.edtCardNo->setText("V1");
        // Return in the card field starts the search; no button is clicked.
        QTest::keyClick(find.edtCardNo, Qt::Key_Return);
        // Three rows: the opening 20, the recharge of 500 and the bonus of 80. The newest comes
        // first, so the bonus is row 0, and the footer adds up to 600.
        QCOMPARE(find.history()->rowCount(), 3);
        QCOMPARE(find.history()->item(0, 2)->text(), QString("满500送80"));
        QCOMPARE(find.grdHistory->footerSum(3), M("600"));
        QVERIFY(find.btnChangePwd->isVisibleTo(&find));
        // No export right: refused before any file is asked for.
        bool asked = false;
        TFrmBaseVIPMoneyFind::exportFileName = [&asked](QWidget *) {
            asked = true;
            return QString();
        };
        find.btnExport->click();
        QVERIFY(!asked);
        QCOMPARE(d.messages.infos.last(), "提示: " + text("1064"));
    }

    // Recharge without the add right, and with an unknown card: nothing written.
    void rechargeRefused()
    {
        Desk d;
        QVERIFY(d.ok);
        Db &db = d.db();
        QVERIFY(db.exec("INSERT INTO B_Client (C_ID, C_Name, iType) VALUES ('V1', '会员甲', 3)"));
        TFrmBaseVIPMoneyCZ cz(db);
        // Card and amount are both filled in properly, so the cleared bit 4 is what the refusal
        // has to come from.
        cz.RightsMask = kAll & ~4;
        cz.show();
        cz.edtCardNo->setText("V1");
        cz.btnFind->click();
        cz.edtAmount->setText("100");
        cz.btnRecharge->click();
        QCOMPARE(d.messages.infos.last(), "提示: " + text("1064"));
        // With the right given back on the open window, an empty card number and an unknown one
        // must each bring their own message, 1188 and 1688.
        cz.RightsMask = kAll;
        cz.edtCardNo->setText("");
        cz.btnFind->click();
        QCOMPARE(d.messages.infos.last(), "提示: " + text("1188"));
        cz.edtCardNo->setText("NOPE");
        cz.btnFind->click();
        cz.btnRecharge->click();
        QCOMPARE(d.messages.infos.last(), "提示: " + text("1688"));
        // One count covers all the attempts above. No card was opened in this test, so the ledger
        // must still be empty.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM P_VIPMoney"), 0);
    }

    // Follows one debt down to nothing: 350 owed, 100 repaid leaves 250, an adjustment of -250
    // leaves 0. The list, the statement and GZTotal have to agree along the way.
    void repayAndAdjustFromTheWindow()
    {
        Desk d;
        QVERIFY(d.ok);
        Db &db = d.db();
        QVERIFY(db.exec("INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES ('01', '现金', 1), ('02', '银行卡', 1)"));
        const qint64 c = insertId(db, "INSERT INTO B_Client (C_ID, C_Name, iType, isGZ, GZTotal) VALUES ('T1', '贸易公司', 2, 1, 350)");
        // T2 may buy on account but owes 0, so it must not appear in the list of clients.
        QVERIFY(insertId(db, "INSERT INTO B_Client (C_ID, C_Name, iType, isGZ, GZTotal) VALUES ('T2', '清账公司', 2, 1, 0)"));
        // The charge row carries the same 350 as the client's GZTotal, so statement and total
        // start out in agreement.
        QVERIFY(db.exec("INSERT INTO C_GuaZhang (B_ClientAut_ID, C_ID, BNo, BDate, GDate, GType, IMoney, OMoney, SMoney)"
                        " VALUES (?, 'T1', 'B1', ?, ?, '挂账', 350, 0, 350)",
                        {c, kNow.addDays(-1), kNow.addDays(-1)}));

        TFrmBaseGuaZhang w(db);
        w.RightsMask = kAll;
        w.show();
        QCOMPARE(w.clients()->rowCount(), 1); // only who owes
        // The statement is filled although the test has selected no client.
        QCOMPARE(w.statement()->rowCount(), 1);

        // The handler is set up before the click, because the click does not return until the
        // modal dialog has closed.
        zqtest::whenModal<TFrmBaseHuikuan>([](TFrmBaseHuikuan *h) {
            h->btnSave->click(); // no way chosen: "1108", nothing written
            h->cmbWay->setCurrentText("银行卡");
            h->edtAmount->setText("100");
            h->btnSave->click();
            h->cbtClose->click();
        });
        w.btnRepay->click();
        QVERIFY(d.messages.infos.contains("提示: " + text("1108")));
        // Save was clicked twice but only one question was asked: the missing pay way is refused
        // before the confirmation.
        QCOMPARE(d.messages.confirmations.size(), 1); // "1063" asked once
        QCOMPARE(moneyOf(db, "SELECT GZTotal FROM B_Client WHERE Aut_ID = ?", {c}), M("250"));
        QCOMPARE(w.statement()->rowCount(), 2);
        // Row 1 is the repayment, below the older charge, and its balance column runs on: 350 -
        // 100 = 250.
        QCOMPARE(w.statement()->item(1, TFrmBaseGuaZhang::StBalance)->text(), M("250").toPlainString());

        // The adjustment is a signed change to the debt, not a new total: -250 on 250 gives 0.
        // Once it is saved the button disappears, so this dialog offers no second save.
        zqtest::whenModal<TFrmBaseTiaoZheng>([](TFrmBaseTiaoZheng *t) {
            t->edtAmount->setText("-250");
            t->edtMemo->setText("抹零");
            t->btnSave->click();
            QVERIFY(!t->btnSave->isVisible());
            t->cbtClose->click();
        });
        w.btnAdjust->click();
        QCOMPARE(moneyOf(db, "SELECT GZTotal FROM B_Client WHERE Aut_ID = ?", {c}), M("0"));
        // Settled: the client drops out of the list.
        QCOMPARE(w.clients()->rowCount(), 0);

        // An existing repayment opens without 保存.
        const int repayment = intOf(db, "SELECT Aut_ID FROM C_GuaZhang WHERE GType = '回款'");
        // Starts as true so that the check below also fails if the dialog never opens.
        bool saveShown = true;
        zqtest::whenModal<TFrmBaseHuikuan>([&saveShown](TFrmBaseHuikuan *h) {
            saveShown = h->btnSave->isVisible();
            h->cbtClose->click();
        });
        // All rights are passed, so the hidden save button comes from the entry already existing
        // and not from a missing right. Merely looking at it returns false.
        QVERIFY(!dinein::InputDialogs::ShowRepaymentDialog(repayment, -1, QString(), QString(), &w, kAll));
        QVERIFY(!saveShown);
    }

    // Each row names a button by its object name, with the full mask less the one bit that button
    // needs. Repaying and adjusting share bit 4.
    void chargeRightsRefused_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("mask");
        QTest::newRow("repay needs add") << "btnRepay" << (kAll & ~4);
        QTest::newRow("adjust needs add") << "btnAdjust" << (kAll & ~4);
        QTest::newRow("print needs print") << "btnPrint" << (kAll & ~32);
    }
    // No modal handler is set up, so the refusal has to come before a repay or adjust dialog
    // opens; nothing here would close one.
    void chargeRightsRefused()
    {
        QFETCH(QString, button);
        QFETCH(int, mask);
        Desk d;
        QVERIFY(d.ok);
        Db &db = d.db();
        QVERIFY(db.exec("INSERT INTO B_Client (C_ID, C_Name, iType, isGZ, GZTotal) VALUES ('T1', '贸易公司', 2, 1, 350)"));
        TFrmBaseGuaZhang w(db);
        w.RightsMask = mask;
        w.show();
        w.findChild<QPushButton *>(button)->click();
        QCOMPARE(d.messages.infos.last(), "提示: " + text("1064"));
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_GuaZhang"), 0);
    }

    // Points may go below zero: 10 - 30 = -20. The first save has no reason and must be refused
    // with 1190; the second, with a reason, goes through.
    void pointsAdjustmentWindow()
    {
        Desk d;
        QVERIFY(d.ok);
        Db &db = d.db();
        QVERIFY(db.exec("INSERT INTO B_Client (C_ID, C_Name, iType, RecordTotal) VALUES ('V1', '会员甲', 3, 10)"));
        TFrmBaseVIPRecordUse w(db);
        w.RightsMask = kAll;
        w.show();
        w.edtCardNo->setText("V1");
        w.btnFind->click();
        w.edtPoints->setText("-30");
        // Takes the focus off the points field before saving, as happens when a user moves on to
        // another control.
        w.btnFind->setFocus();
        w.cbtSave->click();
        QCOMPARE(d.messages.infos.last(), "提示: " + text("1190"));
        w.memReason->setPlainText("兑换礼品");
        w.cbtSave->click();
        QCOMPARE(d.messages.infos.last(), "提示: " + text("1029"));
        // A single entry shows that the refused first save left nothing behind.
        QCOMPARE(w.history()->rowCount(), 1);
        QCOMPARE(moneyOf(db, "SELECT RecordTotal FROM B_Client"), M("-20"));
        QCOMPARE(w.cardBox->lblPoints->text(), M("-20").toString());
    }
};

ZQ_TEST_MAIN(TestValueWindows)
#include "tst_db_valuewindows.moc"
