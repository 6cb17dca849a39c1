// The two move dialogs driven as staff would: choosing a table by type tab and
// button, moving lines (a set meal never split) and the target, what each says
// when it refuses, and the open table map redrawn after a move.
#include "Clock.h"
#include "DbValues.h"
#include "FrmTableMoves.h"
#include "Messages.h"
#include "Messenger.h"
#include "Options.h"
#include "RecordingMessenger.h"
#include "TableMap.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTest>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;
using zqtest::intOf;
using zqtest::textOf;

namespace {

// Windows are opened on a small seeded restaurant, clicked and typed into, then judged by their
// widgets, the recorded messages and rows read back from the database. Each test builds a Fixture,
// stops if the database or the seeding failed, and gets its dialog from open(), which hands over
// the source table and bill. The messenger belongs to the test class, so init() empties and
// installs it before each test. Windows are given the fixture's database, clock and options, so
// the fixture has to outlive them.
const QDateTime kNow(QDate(2024, 5, 6), QTime(12, 0));

struct Fixture {
    zqtest::TestDb t;
    zqtest::TestAppDir dir;
    FixedClock clock{kNow};
    Options opts;
    // Row ids of bills B01 and B02, kept because XFDetail refers to a bill by id and not by its
    // number.
    qint64 b01 = 0, b02 = 0;
    bool ok = false;

    Fixture()
    {
        dir.copyFromBuild(QStringLiteral("language.ini"));
        opts.buttonWidth = 70;
        opts.buttonHeight = 60;
        ok = t.ok() && seed();
    }
    Db &db() { return t.db(); }
    // After a failure the chained exec() calls are skipped. The ids of B01 and B02 are fetched
    // regardless and tested at the end, where 0 counts as failure.
    bool seed()
    {
        bool ok = db().exec("INSERT INTO B_CRoomType (Aut_ID, TypeID, TName) VALUES (1, '01', '大厅'), (2, '02', '包间')");
        struct T { const char *code, *name; int type, state; const char *bill; };
        // The fourth value is the table's state: 1 for the idle tables, 4 or 2 with an open bill,
        // 6 for A04 with its finished bill. The lists expected in the tests follow from it.
        const T tables[] = {{"A01", "大厅1", 1, 4, "B01"}, {"A02", "大厅2", 1, 2, "B02"}, {"A03", "大厅3", 1, 1, ""},
                            {"A04", "大厅4", 1, 6, "B04"}, {"V01", "牡丹厅", 2, 1, ""}, {"V02", "芙蓉厅", 2, 1, ""}};
        for (const T &r : tables)
            ok = ok && db().exec("INSERT INTO B_CRoom (R_ID, TZContent, TAut_ID, iType, BNo) VALUES (?, ?, ?, ?, ?)",
                                 {QString::fromUtf8(r.code), QString::fromUtf8(r.name), r.type, r.state, QString::fromUtf8(r.bill)});
        const QString bill = "INSERT INTO XFMaster (BNo, R_ID, R_Name, X_Date, X_ID, isFinish) VALUES (?, ?, '', ?, ?, ?)";
        b01 = zqtest::insertId(db(), bill, {"B01", "A01", kNow, "B01", 0});
        b02 = zqtest::insertId(db(), bill, {"B02", "A02", kNow, "B02", 0});
        ok = ok && zqtest::insertId(db(), bill, {"B04", "A04", kNow, "B04", 1});
        // TNo ties a set meal together: the head T01 (isTaoCan 1) and the member D02
        // (B_TaoCanAut_ID 5) both carry 1, while the plain dishes leave it null.
        const QString line = "INSERT INTO XFDetail (XFMasterAut_ID, C_ID, C_Name, Amount, Total, TNo, isTaoCan, B_TaoCanAut_ID)"
                             " VALUES (?, ?, ?, 1, ?, ?, ?, ?)";
        ok = ok && db().exec(line, {b01, "D01", "白切鸡", 48, QVariant(), 0, QVariant()});
        ok = ok && db().exec(line, {b01, "T01", "商务套餐[套餐]", 88, 1, 1, QVariant()});
        ok = ok && db().exec(line, {b01, "D02", "老火汤", 0, 1, 0, 5});
        ok = ok && db().exec(line, {b01, "D03", "米饭", 2, QVariant(), 0, QVariant()});
        ok = ok && db().exec(line, {b02, "D04", "啤酒", 10, QVariant(), 0, QVariant()});
        return ok && b01 && b02;
    }
    // Serves both dialogs, as they share the constructor and these two fields. Table and bill are
    // set before show(), so they are in place when the window first appears.
    template <class W> std::unique_ptr<W> open(const QString &table, const QString &bill)
    {
        auto w = std::make_unique<W>(db(), clock, opts, QStringLiteral("收银员"));
        w->SourceTable = table;
        w->BillNo = bill;
        w->show();
        w->activateWindow();
        // Qt shortcuts fire in an active window only. A timeout here logs a warning and the test
        // goes on, leaving the verdict to the later checks.
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning() << "window not active";
        return w;
    }
};

// visualRect() answers in viewport coordinates, so the click goes to the viewport and not to the
// grid. With twice set, a plain click comes first and the double click follows on the same point.
void clickCell(QTableWidget *grid, int row, int column, bool twice = false)
{
    const QRect r = grid->visualRect(grid->model()->index(row, column));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    if (twice)
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

// A cell without an item gives an empty string, so list positions keep matching row numbers.
QStringList column(QTableWidget *grid, int c)
{
    QStringList out;
    for (int i = 0; i < grid->rowCount(); ++i)
        out << (grid->item(i, c) ? grid->item(i, c)->text() : QString());
    return out;
}

} // namespace

class TestDbTableMoveWindows : public QObject {
    Q_OBJECT
    zqtest::RecordingMessenger rec;

private slots:
    void init()
    {
        rec.reset();
        Messenger::install(&rec);
    }
    // QTest calls this after a failed check too, so the messenger is not left installed between
    // tests.
    void cleanup() { Messenger::install(nullptr); }

    void changeRoomByTypeTabAndButton()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        // Opened before the move and not touched by the test afterwards, so the state checked at
        // the end has to come from a redraw.
        auto map = std::make_unique<TFrmBaseRoomPos>(f.db(), f.clock, f.opts);
        map->show();
        auto w = f.open<TFrmBaseChangeRoom>("A01", "B01");
        QCOMPARE(w->tabTypes->count(), 3);
        QCOMPARE(w->tabTypes->tabText(0), QStringLiteral("全部"));
        QCOMPARE(w->shownTables().size(), 3);   // A03, V01, V02
        w->tabTypes->setCurrentIndex(2);       // 包间
        QCOMPARE(w->shownTables().size(), 2);
        // V01 and V02 lie side by side in row 0, which puts V02 in column 1.
        QCOMPARE(w->grdRooms->item(0, 1)->text(), QStringLiteral("V02\n芙蓉厅"));
        clickCell(w->grdRooms, 0, 1);
        QCOMPARE(w->edtRoom->text(), QStringLiteral("V02"));
        QCOMPARE(w->edtRemark->text(), QStringLiteral("芙蓉厅"));
        QTest::mouseClick(w->btnOk, Qt::LeftButton);
        QVERIFY2(rec.messages.isEmpty(), qPrintable(rec.messages.join('\n')));
        QVERIFY(w->Done);
        QCOMPARE(w->TargetTable, QStringLiteral("V02"));
        QCOMPARE(w->result(), int(QDialog::Accepted));
        QCOMPARE(textOf(f.db(), "SELECT Remark FROM XFMaster WHERE BNo = 'B01'"), QStringLiteral("芙蓉厅"));
        // The open map was redrawn from the database.
        for (const RoomStatus &t : map->tables())
            if (t.code == "V02")
                QCOMPARE(t.state, 4);
    }

    void changeRoomRefusals_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("messageId");
        QTest::newRow("nothing typed") << "" << "1057";
        // The buttons offer idle tables, but a code can also be typed. A02 exists and holds bill
        // B02, so it has to be stopped on confirming.
        QTest::newRow("table in use") << "A02" << "1104";
    }
    void changeRoomRefusals()
    {
        QFETCH(QString, typed);
        QFETCH(QString, messageId);
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        auto w = f.open<TFrmBaseChangeRoom>("A01", "B01");
        QTest::keyClicks(w->edtRoom, typed);
        QTest::keyClick(w.get(), Qt::Key_F4);
        QCOMPARE(rec.infos.size(), 1);
        QCOMPARE(rec.infos.first(), QStringLiteral("提示: ") + zq::core::Messages::getLanguageText("china", messageId));
        QVERIFY(!w->Done);
        QVERIFY(w->isVisible());
        // A refused change must leave no log entry.
        QCOMPARE(intOf(f.db(), "SELECT COUNT(*) FROM S_Log"), 0);
    }

    void linkRoomMovesChosenLines()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        auto w = f.open<TFrmBaseLinkRoom>("A01", "B01");
        QCOMPARE(w->lblSource->text(), QStringLiteral("A01"));
        QCOMPARE(column(w->grdSource, 1), (QStringList{"白切鸡", "商务套餐[套餐]", "老火汤", "米饭"}));
        // Idle tables first, then those with a bill; not the checked-out one.
        QCOMPARE(column(w->grdTables, 0), (QStringList{"A03", "V01", "V02", "A02"}));
        QCOMPARE(column(w->grdTables, 1), (QStringList{"空闲", "空闲", "空闲", "使用"}));

        // A set-meal member brings its head along; 《 puts them back together.
        clickCell(w->grdSource, 2, 1, true);
        QCOMPARE(column(w->grdMove, 1), (QStringList{"商务套餐[套餐]", "老火汤"}));
        clickCell(w->grdMove, 0, 1, true);
        QVERIFY(w->movingLines().isEmpty());
        QTest::mouseClick(w->btnAll, Qt::LeftButton);
        QCOMPARE(w->sourceLines().size(), 0);
        QTest::mouseClick(w->btnBackAll, Qt::LeftButton);
        QCOMPARE(w->sourceLines().size(), 4);
        // With all four lines back, row 0 is 白切鸡 again, a plain dish that moves alone.
        w->grdSource->setCurrentCell(0, 1);
        QTest::mouseClick(w->btnOne, Qt::LeftButton);
        QCOMPARE(column(w->grdMove, 1), (QStringList{"白切鸡"}));

        // Without a target the dialog says so.
        QTest::mouseClick(w->btnOk, Qt::LeftButton);
        QCOMPARE(rec.infos, (QStringList{"提示: 请选择目标房台号！"}));
        QVERIFY(!w->Done);

        clickCell(w->grdTables, 3, 0);
        QCOMPARE(w->lblTarget->text(), QStringLiteral("A02"));
        QTest::keyClick(w.get(), Qt::Key_F4);
        QVERIFY(w->Done);
        QCOMPARE(w->TargetTable, QStringLiteral("A02"));
        // B02 had one line and gains 白切鸡, giving 2; B01 keeps 4 - 1 = 3.
        QCOMPARE(intOf(f.db(), "SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ?", {f.b02}), 2);
        QCOMPARE(intOf(f.db(), "SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ?", {f.b01}), 3);
    }

    void linkRoomTypeChooserAndRefusals()
    {
        Fixture f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.ok);
        auto w = f.open<TFrmBaseLinkRoom>("A01", "B01");
        w->cbType->setCurrentIndex(2);   // 包间
        QCOMPARE(column(w->grdTables, 0), (QStringList{"V01", "V02"}));
        // Row 3 is A02 only in the full list; the 包间 list has just two rows.
        w->cbType->setCurrentIndex(0);

        // Nothing chosen to move.
        clickCell(w->grdTables, 3, 0);
        QTest::mouseClick(w->btnOk, Qt::LeftButton);
        QCOMPARE(rec.infos.size(), 1);
        QVERIFY(rec.infos.first().endsWith(zq::core::Messages::getLanguageText("china", "1435")));

        // Another station closed the target's bill meanwhile: refused, lists read again.
        QVERIFY(f.db().exec("UPDATE XFMaster SET isFinish = 1 WHERE BNo = 'B02'"));
        QVERIFY(f.db().exec("UPDATE B_CRoom SET iType = 6 WHERE R_ID = 'A02'"));
        QTest::mouseClick(w->btnAll, Qt::LeftButton);
        QTest::mouseClick(w->btnOk, Qt::LeftButton);
        QCOMPARE(rec.infos.size(), 2);
        QVERIFY(rec.infos.last().endsWith(zq::core::Messages::getLanguageText("china", "1431")));
        QVERIFY(!w->Done);
        // The refusal undoes the choice: the four lines stand at the source again, A02 leaves the
        // list and the target is cleared.
        QCOMPARE(w->sourceLines().size(), 4);
        QVERIFY(!column(w->grdTables, 0).contains("A02"));
        QVERIFY(w->lblTarget->text().isEmpty());
        QCOMPARE(intOf(f.db(), "SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ?", {f.b01}), 4);
    }
};

ZQ_TEST_MAIN(TestDbTableMoveWindows)
#include "tst_db_tablemovewindows.moc"
