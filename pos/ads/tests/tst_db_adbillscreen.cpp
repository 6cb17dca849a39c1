// The advertising screen beside a real bill screen: the strip shows the bill's
// lines as they are rung up, the amount follows the customer display, and the
// strip lets go of the lines when the bill screen goes away.
#include "../../billscreen/tests/BillScreenFixture.h"
#include "BillLineDelegate.h"
#include "FrmBaseAD.h"
#include "ZqTest.h"

#include <QLabel>
#include <QListView>
#include <QListWidget>

using namespace billtest;
using namespace zq::pos;

namespace {
struct QuietPlayer : AdVideoPlayer {
    QWidget *takeVideoWidget() override { return new QWidget; }
    void play(const QString &) override {}
    void stop() override {}
    int volume() const override { return 0; }
    void setVolume(int) override {}
};
} // namespace

class TestAdBillScreen : public QObject {
    Q_OBJECT

private slots:
    void stripAndAmountFollowTheBill()
    {
        Station s;
        QVERIFY(s.ok);
        TFrmBaseAD ad(s.dir.path(), std::make_unique<QuietPlayer>());
        ad.FormShow();
        {
            Screen sc(s);
            QCOMPARE(ad.DBCtrlGrid1->model(), sc.form.DBCtrlGrid1->model());
            QVERIFY(sc.touch("0101"));
            QVERIFY(sc.touch("0105"));
            QCOMPARE(ad.DBCtrlGrid1->model()->rowCount(), 2);
            QVERIFY(TFrmBaseAD::lineText(ad.DBCtrlGrid1->model()->index(1, 0)).startsWith("2 "));
            QCOMPARE(ad.lblAmount->text(), QStringLiteral("26.00"));   // 12 + 14
            QVERIFY(ad.lblCaption->text().startsWith(QStringLiteral("合计")));

            QTest::mouseClick(sc.form.sbtAdd, Qt::LeftButton);
            QCOMPARE(ad.lblAmount->text(), QStringLiteral("40.00"));
            QCOMPARE(ad.DBCtrlGrid1->model()->index(1, 0).data(BillLineDelegate::AmountRole).toString(),
                     QStringLiteral("2"));
        }
        QCOMPARE(ad.DBCtrlGrid1->model(), nullptr);
    }
};

ZQ_TEST_MAIN(TestAdBillScreen)
#include "tst_db_adbillscreen.moc"
