// The table, client and waiter pickers return what they are asked for.
#include "DataGrid.h"
#include "Db.h"
#include "FrmClientPicker.h"
#include "FrmTablePicker.h"
#include "FrmWaiterPicker.h"
#include "Messenger.h"
#include "MessengerTest.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace zq;
using namespace zq::core;

namespace {
// Fills two table types and seven tables for the picker tests. The third value of a row is the
// state stored in iType: A01, A03 and V01 are in state 1, the state the tests expect to be listed
// as free. A02, A04 and A05 are in states 2, 3 and 4 and are expected as used. Returns false as
// soon as an insert fails, because the && skips the remaining ones. The tests compare exact lists,
// so a new row here changes their expected values.
bool fillTables(Db &db)
{
    // The ids are set by hand because the second value of the table rows below refers to them.
    bool ok = db.exec("INSERT INTO B_CRoomType (Aut_ID, TypeID, TName) VALUES (1, '01', '大厅'), (2, '02', '包间')");
    const char *rows[][3] = {{"A01", "1", "1"}, {"A02", "1", "2"}, {"A03", "1", "1"}, {"A04", "1", "3"},
                             {"A05", "1", "4"}, {"V01", "2", "1"}, {"V02", "2", "6"}};
    for (auto &r : rows)
        ok = ok && db.exec("INSERT INTO B_CRoom (R_ID, TZContent, TAut_ID, iType, MNum) VALUES (?, ?, ?, ?, 10)",
                           {r[0], r[0], QString(r[1]).toInt(), QString(r[2]).toInt()});
    return ok;
}

// Clicks a radio button on its indicator (a click beyond its text misses it).
void clickRadio(QRadioButton *b)
{
    // Six pixels from the left edge at half height falls on the indicator, however wide the layout
    // makes the button.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
}

// Reduces the list to table codes by cutting at the first bracket: "A01 (大厅)  (10)" becomes "A01".
// A text without a bracket is kept whole, since left() with -1 returns the full string.
QStringList items(QListWidget *l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text().left(l->item(i)->text().indexOf('(')).trimmed();
    return out;
}

// Runs fn on the dialog once it is shown modally.
template <typename T, typename F> void whenShown(F fn)
{
    // The zero timer fires from the event loop that the modal dialog starts, so this must be
    // called before the blocking call that opens the dialog. fn is captured by value because
    // whenShown has returned by then.
    QTimer::singleShot(0, [fn] {
        auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
        QVERIFY(d);
        fn(d);
    });
}
} // namespace

// The slots build and fill their own TestDb, so the expected counts follow from the rows inserted
// in the same slot. The recorder rec comes from the base class.
class TestDbPickers : public zqtest::MessengerTest {
    Q_OBJECT
    zqtest::TestAppDir dir;

public:
    TestDbPickers() : MessengerTest(zqtest::RecordingMessenger::QuestionsAmongMessages) {}

private slots:
    void tablePickerByState()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(fillTables(t.db()));
        TFrmBaseSelRoom p(t.db(), Money::fromInt(2));
        // The lower case is deliberate: the row holds "A03", so the exclusion has to ignore case.
        p.RoomCode = QStringLiteral("a03");   // the table being opened is never offered
        p.show();
        // At show: free tables of the first type.
        QCOMPARE(items(p.lstRooms), QStringList{"A01"});
        // The entry shows the code, the type name and the MNum of 10 from the fixture.
        QCOMPARE(p.lstRooms->item(0)->text(), QStringLiteral("A01 (大厅)  (10)"));
        p.lstType->setCurrentRow(1);
        QCOMPARE(items(p.lstRooms), QStringList{"V01"});
        // Back to the first type, otherwise the used list would be taken from the second type and
        // show V02.
        p.lstType->setCurrentRow(0);
        clickRadio(p.rbUsed);
        QCOMPARE(items(p.lstRooms), (QStringList{"A02", "A04", "A05"}));
        // Four of the five tables of this type: A03 stays out whatever the state filter is.
        clickRadio(p.rbAll);
        QCOMPARE(items(p.lstRooms), (QStringList{"A01", "A02", "A04", "A05"}));

        // "自动安排" with more than the list ticks all; a non-number stops with a message.
        p.edtCount->setText(QStringLiteral("9"));
        // Nine is more than the four listed tables, so all four get ticked and no message is
        // expected.
        QTest::mouseClick(p.btnAuto, Qt::LeftButton);
        for (int i = 0; i < p.lstRooms->count(); ++i)
            QCOMPARE(p.lstRooms->item(i)->checkState(), Qt::Checked);
        p.edtCount->setText(QStringLiteral("x2"));
        // The count of one message also shows that the earlier steps, the nine included, were
        // silent.
        QVERIFY(!p.autoArrange());
        QCOMPARE(rec.messages.size(), 1);
        // All four are still ticked from the nine, so arranging two must also untick the rest, or
        // ChosenRooms would hold four codes.
        p.edtCount->setText(QStringLiteral("2"));
        QVERIFY(p.autoArrange());
        QTest::mouseClick(p.btnOk, Qt::LeftButton);
        QVERIFY(p.Confirmed);
        QCOMPARE(p.ChosenRooms, (QStringList{"A01", "A02"}));
        // RoomCode is both input and output: the "a03" given before show is replaced by the first
        // chosen table.
        QCOMPARE(p.RoomCode, QStringLiteral("A01"));
        QCOMPARE(p.tableSet().size(), 2);
    }

    // Confirming with nothing ticked is a valid answer: Confirmed is true while the results are
    // empty, so a caller has to check both.
    void tablePickerConfirmNothing()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(fillTables(t.db()));
        TFrmBaseSelRoom p(t.db(), Money::fromInt(2));
        // Set before show, which reads it. State 4 selects the whole used group, so A02 and A04
        // are listed as well as A05.
        p.StateFilter = 4;
        p.show();
        QVERIFY(p.rbUsed->isChecked());
        QCOMPARE(items(p.lstRooms), (QStringList{"A02", "A04", "A05"}));
        QTest::mouseClick(p.btnClear, Qt::LeftButton);
        QTest::mouseClick(p.btnOk, Qt::LeftButton);
        QVERIFY(p.Confirmed);
        QVERIFY(p.ChosenRooms.isEmpty());
        QVERIFY(p.RoomCode.isEmpty());
        QVERIFY(p.tableSet().isEmpty());
    }

    // Leaving through Enter in the type list hands back a table without setting Confirmed.
    void tablePickerEnterInTypeList()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(fillTables(t.db()));
        TFrmBaseSelRoom p(t.db(), Money::fromInt(2));
        p.show();
        // A04 is in state 3 and would be missing from the free list. No RoomCode is given here, so
        // A03 counts too and the list has five rows.
        clickRadio(p.rbAll);
        QTest::keyClicks(p.edtCode, QStringLiteral("4"));
        QCOMPARE(p.lstRooms->count(), 5);   // the check list is not refilled by the code box
        QTest::keyClick(p.edtCode, Qt::Key_Return);
        // The window closes with RoomCode set but Confirmed false, so a caller that tests
        // Confirmed alone would miss this choice.
        QTest::keyClick(p.lstType, Qt::Key_Return);
        QVERIFY(!p.Confirmed);
        QCOMPARE(p.RoomCode, QStringLiteral("A04"));
        QVERIFY(!p.isVisible());
    }

    void tablePickerReservationCaption()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(fillTables(t.db()));
        TFrmBaseSelRoom p(t.db(), Money::fromInt(2));
        // A reservation time set before show switches the mode and appears in the caption with
        // seconds.
        p.ReserveTime = QDateTime(QDate(2024, 5, 6), QTime(18, 30));
        p.RoomCode = QStringLiteral("A01");   // ignored in reservation mode
        p.show();
        QCOMPARE(p.windowTitle(), QStringLiteral("选择房台 时间为 2024-05-06 18:30:00"));
        // Without the reservation time A01 would be left out, as A03 is in tablePickerByState.
        QVERIFY(items(p.lstRooms).contains(QStringLiteral("A01")));
    }

    void waiterPicker()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(db.exec("INSERT INTO B_Department (Aut_ID, DepID, DepName) VALUES (1, '01', '楼面部'), (2, '02', '厨房部')"));
        // Employee 004 is stopped and 005 points to department 9, which does not exist. That
        // leaves 001 and 002 in the first department and 003 in the second.
        QVERIFY(db.exec("INSERT INTO B_Employee (E_ID, E_Name, B_DepartMentChuPinAut_ID, isManger, isServer, isStop) VALUES "
                        "('001', '王经理', 1, 1, 0, 0), ('002', '李小红', 1, 0, 1, 0), ('003', '张厨', 2, 1, 0, 0), "
                        "('004', '离职员工', 1, 0, 1, 1), ('005', '无部门', 9, 0, 1, 0)"));
        TFrmBaseSelServerMan p(db);
        p.show();
        QCOMPARE(p.Model->rowCount(), 3);   // stopped and department-less employees are left out
        QCOMPARE(p.lstDep->count(), 2);
        // Item views take mouse events on their viewport, and visualItemRect gives viewport
        // coordinates, so the click goes there and not to the list itself.
        QTest::mouseClick(p.lstDep->viewport(), Qt::LeftButton, {},
                          p.lstDep->visualItemRect(p.lstDep->item(1)).center());
        QCOMPARE(p.Model->rowCount(), 1);
        // Managers are 001 and 003, from different departments. With the department filter still
        // active the count would be 1.
        clickRadio(p.rbManager);   // replaces the department filter
        QCOMPARE(p.Model->rowCount(), 2);
        p.edtName->setText(QStringLiteral("李小"));
        QCOMPARE(p.Model->rowCount(), 0);   // exact names only
        // 002 is not a manager, so finding her shows that the name replaces the manager filter
        // too.
        p.edtName->setText(QStringLiteral("李小红"));
        QCOMPARE(p.Model->rowCount(), 1);
        QTest::keyClick(p.DBGrid1, Qt::Key_Return);
        QVERIFY(p.Accepted);
        QCOMPARE(p.current().value("E_ID").toString(), QStringLiteral("002"));
        QCOMPARE(p.current().value("DepName").toString(), QStringLiteral("楼面部"));
        QVERIFY(p.current().value("Aut_ID").toInt() > 0);
        // The row handed to callers must not carry the password column.
        QVERIFY(!p.current().contains("PWD"));

        TFrmBaseSelServerMan q(db);
        q.show();
        QTest::keyClicks(q.edtCode, QStringLiteral("999"));
        QCOMPARE(q.Model->rowCount(), 0);
        // With no row left the picker still accepts, and current() is empty, so callers must test
        // the row and not just Accepted.
        QTest::mouseClick(q.btnOk, Qt::LeftButton);
        QVERIFY(q.Accepted);
        QVERIFY(q.current().isEmpty());
    }

    void clientPicker()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        // iType 1 puts a client on the first page and 2 on the group page, so G01 and G02 are
        // expected on the first and T01 on the third.
        QVERIFY(db.exec("INSERT INTO B_Client (C_ID, C_Name, iType, aName, Tel, Mobile, CarNo, LinkMan) VALUES "
                        "('G01', '陈先生', 1, '老陈', '020-1111', '13800001111', '', ''), "
                        "('G02', '林小姐', 1, '', '020-2222', '13900002222', '', ''), "
                        "('T01', '华南公司', 2, '华南', '020-3333', '', '', '周经理')"));
        // Members of a group, where the client file keeps them.
        const bool members = db.tableExists("B_ClientList");
        // The database assigns the client's Aut_ID, so the member row looks it up through the code
        // T01.
        if (members)
            QVERIFY(db.exec("INSERT INTO B_ClientList (B_ClientAut_ID, MName, Sex, Tel) "
                            "SELECT Aut_ID, '周经理', '男', '1' FROM B_Client WHERE C_ID = 'T01'"));

        TFrmBaseSelClient p(db, nullptr);
        p.show();
        QCOMPARE(p.models[0]->rowCount(), 2);
        // The phone box matches Tel or Mobile, combined with the other boxes.
        p.filters[0][3]->setText(QStringLiteral("00002"));
        QCOMPARE(p.models[0]->rowCount(), 1);
        // The phone filter still holds G02 and this name holds G01, so no client satisfies both.
        p.filters[0][1]->setText(QStringLiteral("陈"));
        QCOMPARE(p.models[0]->rowCount(), 0);
        p.filters[0][1]->setText(QStringLiteral("林"));
        QCOMPARE(p.models[0]->rowCount(), 1);
        QTest::mouseClick(p.btnOk, Qt::LeftButton);
        QVERIFY(p.Confirmed);
        QCOMPARE(p.ChosenCode, QStringLiteral("G02"));
        QCOMPARE(p.ChosenName, QStringLiteral("林小姐"));
        QVERIFY(p.ChosenId > 0);

        // No members: confirming does nothing and the window stays.
        TFrmBaseSelClient m(db, nullptr);
        m.StartPage = 1;
        m.show();
        QCOMPARE(m.PageControl1->currentIndex(), 1);
        QTest::mouseClick(m.btnOk, Qt::LeftButton);
        QVERIFY(!m.Confirmed);
        QVERIFY(m.isVisible());

        // Group page: "确定(F4)" takes nothing; Enter on the group list takes the group.
        TFrmBaseSelClient g(db, nullptr);
        g.StartPage = 2;
        g.show();
        QTest::mouseClick(g.btnOk, Qt::LeftButton);
        // Confirmed is true with an empty code and id 0, so a caller cannot take it as proof that
        // a client was chosen.
        QVERIFY(g.Confirmed);
        QCOMPARE(g.ChosenCode, QString());
        QCOMPARE(g.ChosenId, 0);
        TFrmBaseSelClient g2(db, nullptr);
        g2.StartPage = 2;
        g2.show();
        // A fresh picker is used because the previous one is already confirmed. The key goes to
        // the group grid, whose current row is T01.
        QTest::keyClick(g2.grids[2], Qt::Key_Return);
        QCOMPARE(g2.ChosenCode, QStringLiteral("T01"));
        if (members) {
            TFrmBaseSelClient g3(db, nullptr);
            g3.StartPage = 2;
            g3.show();
            QCOMPARE(g3.MemberModel->rowCount(), 1);
            QTest::keyClick(g3.GridGroupMember, Qt::Key_Return);
            QCOMPARE(g3.ChosenName, QStringLiteral("周经理"));
            // For a member the code is simply the id written as text, unlike the C_ID of a client.
            QCOMPARE(g3.ChosenCode, QString::number(g3.ChosenId));
        }
    }

    void selectClientReturnsMinusOne()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        // SelectClient blocks until its dialog closes, so the click on the close button has to be
        // queued first.
        whenShown<TFrmBaseSelClient>([](TFrmBaseSelClient *d) { QTest::mouseClick(d->btnClose, Qt::LeftButton); });
        QString code, name;
        QCOMPARE(TFrmBaseSelClient::SelectClient(t.db(), nullptr, 0, &code, &name), -1);
    }
};

ZQ_TEST_MAIN(TestDbPickers)
#include "tst_db_pickers.moc"
