// The rights editor driven as the administrator and as a cashier: groups,
// operators, unlocking and ticking rights, and what the cashier then sees.
#include "AdminModules.h"
#include "FrmRight.h"
#include "MenuModel.h"
#include "MessengerTest.h"
#include "Modules.h"
#include "RightsAdmin.h"
#include "Stations.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace zq;
using namespace zq::core;
namespace ra = zq::core::rightsadmin;
using zqtest::Station;
using zqtest::whenModal;

namespace {

int rowOf(QListWidget *list, const QString &text)
{
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == text)
            return i;
    return -1;
}

int moduleRow(TFrmRight *w, const QString &name)
{
    for (int i = 0; i < w->modelModule->rowCount(); ++i)
        if (w->modelModule->item(i, 0)->text() == name)
            return i;
    return -1;
}

// Ticks right column k (0 = 使用) of the module row by the keyboard, as a user would.
void tick(TFrmRight *w, const QString &module, int k)
{
    const int row = moduleRow(w, module);
    QVERIFY2(row >= 0, qPrintable(module));
    w->gridModule->setFocus();
    w->gridModule->setCurrentIndex(w->modelModule->index(row, 1 + k));
    QTest::keyClick(w->gridModule, Qt::Key_Space);
    QCOMPARE(w->modelModule->item(row, 1 + k)->checkState(), Qt::Checked);
}

// Fills the operator dialog and saves it.
void fillUser(TFrmUser *d, const QString &number, const QString &name, const QString &group)
{
    QTest::keyClicks(d->edtNumber, number);
    d->edtName->insert(name);
    d->cbGroup->setCurrentIndex(d->cbGroup->findText(group));
    QTest::keyClicks(d->edtPwd, "pw");
    QTest::keyClicks(d->edtPwd2, "pw");
    QTest::mouseClick(d->btnSave, Qt::LeftButton);
}

} // namespace

class TestRightsWindow : public zqtest::MessengerTest {
    Q_OBJECT

    QStringList rightMessages;   // "1064" of the rights tests

private slots:
    void init()
    {
        rec.reset();
        rightMessages.clear();
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            rightMessages << id;
            return false;
        };
        registerRightsModules();
    }
    void cleanup()
    {
        if (FrmRight)
            delete FrmRight.data();
        ModuleDispatcher::unregisterModule(1004);
    }

    // The administrator makes group 收银组 (browse and save on 3102, browse and
    // add on 1004) and operator 101 in it; 101 then has those menus only, and
    // can neither put an operator into group 1 nor drag one onto it.
    void administratorMakesCashier()
    {
        Station s;
        QVERIFY(s.ok);
        s.pub.OperatorId = "1";
        s.pub.IsAdmin = true;
        {
            ModuleDispatcher admin(s.db(), "1", true, "系统管理员");
            admin.OpenModule(1004);
        }
        TFrmRight *w = FrmRight;
        QVERIFY(w);
        QCOMPARE(w->ModuleRights, 4094);
        QCOMPARE(w->lstGroup->item(0)->text(), QStringLiteral("全部"));

        whenModal<TFrmUGroup>([](TFrmUGroup *d) {
            d->edtName->insert("收银组");   // typed through the input method
            QTest::mouseClick(d->btnSave, Qt::LeftButton);
        });
        QTest::mouseClick(w->btnAddGroup, Qt::LeftButton);
        QCOMPARE(w->lstGroup->currentItem()->text(), QStringLiteral("收银组"));
        QCOMPARE(w->windowTitle(), QStringLiteral("操作权限-->[操作用户组]->[收银组]"));
        QVERIFY(w->modelModule->rowCount() > 0);
        QVERIFY(!w->editable());

        QTest::mouseClick(w->btnUnlock, Qt::LeftButton);
        QVERIFY(w->editable());
        QVERIFY(w->btnGrant->isVisible());
        tick(w, "点菜收银", 0);
        tick(w, "点菜收银", 2);
        tick(w, "权限管理", 0);
        tick(w, "权限管理", 1);

        whenModal<TFrmUser>([](TFrmUser *d) { fillUser(d, "101", "收银员", "收银组"); });
        QTest::mouseClick(w->btnAddUser, Qt::LeftButton);
        QCOMPARE(rec.messages, QStringList());
        QCOMPARE(w->lstUser->currentItem()->text(), QStringLiteral("[101]收银员"));
        delete w;

        // 101 logs in.
        const LoginService::Result login = LoginService::byPassword(s.db(), "101", "pw", s.clock);
        QCOMPARE(login.outcome, LoginService::Outcome::Ok);
        const QString id = QString::number(login.op.U_ID);
        QList<ModuleRow> rows;
        QVERIFY(loadMenuRows(s.db(), id, s.pub.ModuleFilter, &rows));
        const MenuTree menu = buildMenuTree(rows);
        // Of the menu's modules under rights, those that open for him.
        ModuleDispatcher cashier(s.db(), id, false, "收银员");
        QList<int> usable;
        for (const MenuItem &item : menu.items)
            if (item.tag > 0 && cashier.GetRightsMask(item.tag) != 0
                && cashier.GetRightsMask(item.tag) != ModuleDispatcher::UncontrolledMask)
                usable << item.tag;
        std::sort(usable.begin(), usable.end());
        QCOMPARE(usable, (QList<int>{1004, 3102}));
        QCOMPARE(cashier.GetRightsMask(3102), 2 + 8);
        QCOMPARE(cashier.GetRightsMask(1004), 2 + 4);
        QCOMPARE(cashier.GetRightsMask(2004), 0);

        // 101 in the rights editor.
        s.pub.OperatorId = id;
        s.pub.IsAdmin = false;
        cashier.OpenModule(1004);
        w = FrmRight;
        QVERIFY(w);
        QCOMPARE(w->ModuleRights, 6);
        w->lstGroup->setCurrentRow(rowOf(w->lstGroup, "收银组"));

        // Into group 1: refused, the dialog comes back as filled and is closed.
        whenModal<TFrmUser>([](TFrmUser *d) {
            QTimer::singleShot(50, [] {
                whenModal<TFrmUser>([](TFrmUser *again) {
                    QCOMPARE(again->edtNumber->text(), QStringLiteral("102"));
                    QTest::mouseClick(again->btnClose, Qt::LeftButton);
                });
            });
            fillUser(d, "102", "新管理员", "系统管理员");
        });
        QTest::mouseClick(w->btnAddUser, Qt::LeftButton);
        QCOMPARE(rec.messages, QStringList{"1540"});
        QCOMPARE(s.db().scalar("SELECT COUNT(*) FROM B_User WHERE UserID = '102'")->toInt(), 0);

        // Dragging needs the save right, unlocking too.
        w->dropUserOnGroup(rowOf(w->lstUser, "[101]收银员"), rowOf(w->lstGroup, "系统管理员"));
        QTest::mouseClick(w->btnUnlock, Qt::LeftButton);
        QCOMPARE(rightMessages, (QStringList{"1064", "1064"}));
        QVERIFY(!w->editable());
        QCOMPARE(cashier.GetRightsMask(2004), 0);
        QVERIFY(!ra::isAdministrator(s.db(), login.op.U_ID));
    }

    // System rows: group 1 cannot be deleted nor unlocked without caption
    // capture; a group with operators is kept; deleting asks first.
    void systemRowsAndDeleting()
    {
        Station s;
        QVERIFY(s.ok);
        s.pub.OperatorId = "1";
        const int group = ra::addGroup(s.db(), 1, "吧台组").id;
        const int emptyGroup = ra::addGroup(s.db(), 1, "空组").id;
        QVERIFY(ra::addOperator(s.db(), 1, {"201", "吧员", group, "pw", "pw"}).ok());
        TFrmRight w;
        w.ModuleRights = 4094;
        w.show();
        w.lstGroup->setCurrentRow(rowOf(w.lstGroup, "系统管理员"));
        QTest::mouseClick(w.btnDelGroup, Qt::LeftButton);
        QTest::mouseClick(w.btnUnlock, Qt::LeftButton);
                QCOMPARE(rec.messages, (QStringList{"系统保留不可以删除！", "系统保留不可以修改！"}));
        QVERIFY(!w.editable());
        s.pub.CaptionCapture = true;   // the administrator's caption mode unlocks it
        QTest::mouseClick(w.btnUnlock, Qt::LeftButton);
        QVERIFY(w.editable());

        rec.reset();
        w.lstGroup->setCurrentRow(rowOf(w.lstGroup, "吧台组"));
        QVERIFY(!w.editable());   // a new selection locks again
        QTest::mouseClick(w.btnDelGroup, Qt::LeftButton);
        QCOMPARE(rec.confirmations, QStringList{"是否要删除这个操作用户组，请确认！"});
        QCOMPARE(rec.messages, QStringList{"1542"});
        QVERIFY(rowOf(w.lstGroup, "吧台组") >= 0);

        rec.reset();
        rec.answer = false;
        w.lstGroup->setCurrentRow(rowOf(w.lstGroup, "空组"));
        QTest::mouseClick(w.btnDelGroup, Qt::LeftButton);
        QVERIFY(rowOf(w.lstGroup, "空组") >= 0);
        rec.answer = true;
        QTest::mouseClick(w.btnDelGroup, Qt::LeftButton);
        QCOMPARE(rowOf(w.lstGroup, "空组"), -1);
        QCOMPARE(s.db().scalar("SELECT COUNT(*) FROM B_GMRight WHERE R_ID = ?", {emptyGroup})->toInt(), 0);
    }

    // The till rights of an operator: shown from PosRight, saved with "保存权限".
    void tillRights()
    {
        Station s;
        QVERIFY(s.ok);
        s.pub.OperatorId = "1";
        const int group = ra::addGroup(s.db(), 1, "吧台组").id;
        const int uId = ra::addOperator(s.db(), 1, {"201", "吧员", group, "pw", "pw"}).id;
        TFrmRight w;
        w.ModuleRights = 4094;
        w.show();
        w.lstGroup->setCurrentRow(rowOf(w.lstGroup, "吧台组"));
        QVERIFY(!w.gbPos->isVisible());
        w.lstUser->setCurrentRow(0);
        QVERIFY(w.gbPos->isVisible());
        QVERIFY(w.chkPosUse->isChecked() && w.chkPosPay->isChecked());   // the column's default 3
        QTest::mouseClick(w.chkPosPay, Qt::LeftButton);
        QTest::mouseClick(w.btnSavePos, Qt::LeftButton);
                QCOMPARE(rec.messages, QStringList{"保存成功！"});
        QCOMPARE(ra::findOperator(s.db(), uId).posRight, 1);
    }
};

ZQ_TEST_MAIN(TestRightsWindow)
#include "tst_db_rightswindow.moc"
