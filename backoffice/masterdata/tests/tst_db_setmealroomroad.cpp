// Rooms and set meals as the staff set them up, on the learning set: in "房台设置"
// a consumption way with a time band, a table type and a table; in "套餐资料" a
// set meal with a compulsory item and an optional item of a choice zone; then
// that table is opened and the set meal ordered in dine-in order entry. Also
// the room window's pages ("显示全部", "取消(F5)", refusals) and the set-meal
// editor's save right, category check and picture.
#include "CanYinPublic.h"
#include "DM.h"
#include "DataGrid.h"
#include "Dates.h"
#include "FrmBOMSelChuPin.h"
#include "FrmBaseCRoom.h"
#include "FrmBaseEditListTalCan.h"
#include "FrmBaseListTaoCan.h"
#include "FrmBaseSelChuPin.h"
#include "MasterDataModules.h"
#include "Messages.h"
#include "Messenger.h"
#include "Modules.h"
#include "OpenTable.h"
#include "RecordingMessenger.h"
#include "RoadFixture.h"
#include "SetMealService.h"
#include "TableMap.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;
using zqtest::RoadStation;
using zqtest::TestDb;
using zqtest::whenModal;

namespace {

using Recorder = zqtest::NumberedRecorder;

// Gives -1 for a query without a value. Ids are therefore checked with > 0 and counts against an
// exact number.
qint64 scalarInt(Db &db, const QString &sql, const QVariantList &p = {})
{
    const auto v = db.scalar(sql, p);
    return v ? v->toLongLong() : -1;
}

// Types text into the cell editor that a "新增" opened on grid's current cell,
// and commits it.
void typeIntoOpenEditor(QTableWidget *grid, const QString &text)
{
    // Finds the editor through the current index, so the "新增" must have made the new cell current
    // and opened it. A failed QVERIFY leaves only this helper; the calling test goes on.
    auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(grid->currentIndex()));
    QVERIFY(editor);
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits an editor's text once the event loop runs.
    QTRY_COMPARE(grid->currentItem()->text(), text);
}

// A cell without an item counts as empty text, so a position in the list is always the row number
// in the grid.
QStringList column(QTableWidget *g, int col)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << (g->item(r, col) ? g->item(r, col)->text() : QString());
    return out;
}

// Gives the first row whose whole text matches, or -1. The match is case-sensitive: "a02" does not
// find "A02", which roomsPage relies on.
int rowWithText(QTableWidget *g, int col, const QString &text)
{
    return int(column(g, col).indexOf(text));
}

void clickNode(QTreeWidget *tree, const QString &text)
{
    // Searches all levels for the exact caption, so "[01]商务套餐" must be written with its code.
    const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    QVERIFY2(!items.isEmpty(), qPrintable(text));
    // The click needs a rectangle inside the viewport, so the node is scrolled into view before
    // its position is taken.
    tree->scrollToItem(items.first());
    tree->setCurrentItem(items.first());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(items.first()).center());
}

// Picks the dish of code in the dish picker that comes up next.
void pickDishWhenAsked(const QString &code)
{
    // Only arms the handler; the picker opens later, after this function has returned, so the code
    // is captured by value. The first Return searches, the second, sent to the grid, takes the row
    // found.
    whenModal<TFrmBOMSelChuPin>([code](TFrmBOMSelChuPin *p) {
        QTest::keyClicks(p->txtFind, code);
        QTest::keyClick(p->txtFind, Qt::Key_Return);
        QTest::keyClick(p->Grid, Qt::Key_Return);
    });
}

} // namespace

// All tests share one recorder, and the checks mostly look at its latest number or message. Each
// step must therefore be checked before the next one that can speak. The database, station and
// program directory are new in each test.
class TestDbSetMealRoomRoad : public QObject {
    Q_OBJECT
    Recorder rec;

private slots:
    void initTestCase()
    {
        Messenger::install(&rec);
        // Numbers shown through the dispatcher land in rec.ids, where the tests expect them. The
        // captured this is why cleanupTestCase clears the hook.
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            rec.ids << id;
            return true;
        };
        // OpenModule and openWindow are used below with module tags, so the modules are registered
        // once before any test.
        zq::masterdata::registerMasterDataModules();
    }
    void cleanupTestCase()
    {
        Messenger::install(nullptr);
        ModuleDispatcher::showMessage = nullptr;
        // Stations are locals of the tests and no longer exist here, so the globals are not left
        // set.
        golPub = nullptr;
        DM = nullptr;
    }
    void init()
    {
        // Both lists start empty, so a check of the last entry cannot be met by a previous test.
        rec.ids.clear();
        rec.messages.clear();
    }

    void roomSetMealOrderRoad()
    {
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild("language.ini"));
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        // The program path is pointed at the temporary directory, where language.ini has just been
        // copied.
        golPub->AppPath = dir.path();

        // ---- 房台设置: a way with a band, a type, a table. The table map stays
        // open meanwhile and shows the new table as soon as it is saved.
        TFrmBaseRoomPos map(db, golPub->clock(), *golPub);
        map.resize(900, 700);
        map.show();
        // Asks the open map for its own list and not the database, so a hit proves that the map
        // has refreshed itself.
        const auto onMap = [&map](const QString &code) {
            return std::any_of(map.tables().cbegin(), map.tables().cend(),
                               [&code](const RoomStatus &t) { return t.code == code; });
        };
        // Establishes that Z9 is new; otherwise the later check on the map would prove nothing.
        QVERIFY(!onMap("Z9"));
        // A check that fails inside the handler leaves only the handler. The flag is set after its
        // last check, so the test can tell a full pass from a broken-off one.
        bool roomsDone = false;
        whenModal<TFrmBaseCRoom>([&](TFrmBaseCRoom *w) {
            QVERIFY(w->waysPage());
            // The old row count is also the index of the row about to be added, and it is used as
            // such from here on.
            const int ways = w->GridWays->rowCount();
            QVERIFY(ways > 0);
            QTest::mouseClick(w->sbtNew, Qt::LeftButton);
            QCOMPARE(w->GridWays->rowCount(), ways + 1);
            QCOMPARE(w->GridWays->currentRow(), ways);
            typeIntoOpenEditor(w->GridWays, "W9");
            w->GridWays->item(ways, TFrmBaseCRoom::WName)->setText("计时包厢");
            w->GridWays->item(ways, TFrmBaseCRoom::WRoom)->setText("30");
            // The way is not saved yet: no band.
            QTest::mouseClick(w->btnBandNew, Qt::LeftButton);
            // value(size - 1) gives an empty string on an empty list, so a missing message shows
            // up as a failed comparison and not as an assertion in last().
            QCOMPARE(rec.ids.value(rec.ids.size() - 1), QString("1147"));
            QCOMPARE(w->GridBands->rowCount(), 0);
            QTest::mouseClick(w->sbtSave, Qt::LeftButton);
            QCOMPARE(rec.ids.value(rec.ids.size() - 1), QString("1029"));

            // Saving must leave the new way selected, because the band added next belongs to the
            // current way.
            QCOMPARE(w->GridWays->currentRow(), ways);
            QTest::mouseClick(w->btnBandNew, Qt::LeftButton);
            QCOMPARE(w->GridBands->rowCount(), 1);
            QCOMPARE(qobject_cast<QComboBox *>(w->GridBands->cellWidget(0, TFrmBaseCRoom::BDay))->currentText(), QString("当天"));
            // Hour 25 does not exist: the entry is refused with the format hint and the cell goes
            // back to empty. The reset may come only after the event loop has run, hence the
            // waiting comparison.
            w->GridBands->item(0, TFrmBaseCRoom::BBegin)->setText("25:00");
            QVERIFY(rec.messages.last().contains("时:分"));
            QTRY_COMPARE(w->GridBands->item(0, TFrmBaseCRoom::BBegin)->text(), QString());
            // A valid begin can be typed into the same row after the refusal; band and way are
            // saved by separate buttons.
            w->GridBands->item(0, TFrmBaseCRoom::BBegin)->setText("11:00");
            w->GridBands->item(0, TFrmBaseCRoom::BEnd)->setText("14:00");
            w->GridBands->item(0, TFrmBaseCRoom::BPrice)->setText("50");
            QTest::mouseClick(w->btnBandSave, Qt::LeftButton);
            QCOMPARE(rec.ids.value(rec.ids.size() - 1), QString("1029"));

            // sbtNew and sbtSave serve both pages and act on the one in front, so the page must be
            // changed before they are used for tables.
            w->PageControl->setCurrentWidget(w->TabRooms);
            // As with the ways, the count before adding is the index of the new type's row.
            const int types = w->GridTypes->rowCount();
            QTest::mouseClick(w->btnTypeNew, Qt::LeftButton);
            typeIntoOpenEditor(w->GridTypes, "09");
            w->GridTypes->item(types, TFrmBaseCRoom::TName)->setText("测试区");
            // A table needs a saved type.
            QTest::mouseClick(w->sbtNew, Qt::LeftButton);
            QCOMPARE(rec.ids.value(rec.ids.size() - 1), QString("1121"));
            QTest::mouseClick(w->btnTypeSave, Qt::LeftButton);
            QCOMPARE(rec.ids.value(rec.ids.size() - 1), QString("1029"));
            // The saved type stays current, and as nothing belongs to it yet its list of tables is
            // empty. That makes the next new table row 0.
            QCOMPARE(w->GridTypes->currentRow(), types);
            QCOMPARE(w->GridRooms->rowCount(), 0);

            QTest::mouseClick(w->sbtNew, Qt::LeftButton);
            QCOMPARE(w->GridRooms->rowCount(), 1);
            typeIntoOpenEditor(w->GridRooms, "Z9");
            w->GridRooms->item(0, TFrmBaseCRoom::RName)->setText("测试桌");
            // Seats, way and type are not entered by the test. The new row arrives with 8 seats,
            // the way made above and the current type, and the database check below expects the
            // same three values.
            QCOMPARE(w->GridRooms->item(0, TFrmBaseCRoom::RSeats)->text(), QString("8"));
            QCOMPARE(qobject_cast<QComboBox *>(w->GridRooms->cellWidget(0, TFrmBaseCRoom::RWay))->currentText(),
                     QString("计时包厢"));
            QCOMPARE(qobject_cast<QComboBox *>(w->GridRooms->cellWidget(0, TFrmBaseCRoom::RType))->currentText(),
                     QString("测试区"));
            QTest::mouseClick(w->sbtSave, Qt::LeftButton);
            QCOMPARE(rec.ids.value(rec.ids.size() - 1), QString("1029"));
            // Checked without waiting and with the room window still open: the map must have taken
            // up the table by the time the save click returns.
            QVERIFY(onMap("Z9"));
            // Set before the closing click, since that click ends the modal window and lets
            // OpenModule return.
            roomsDone = true;
            QTest::mouseClick(w->cbtClose, Qt::LeftButton);
        });
        // Blocks until the handler above has closed the window.
        golPub->OpenModule(TFrmBaseCRoom::ModuleTag);
        QVERIFY2(roomsDone, qPrintable(rec.ids.join(' ') + " | " + rec.messages.join(" | ")));

        // The id is kept because both the band and the table are looked up by it.
        const qint64 way = scalarInt(db, "SELECT Aut_ID FROM B_XF WHERE X_ID = 'W9' AND XWay = '计时包厢' AND RoomMoney = 30");
        QVERIFY(way > 0);
        QCOMPARE(scalarInt(db, "SELECT count(*) FROM B_XFTime WHERE B_XFAut_ID = ? AND XDType = '当天' AND XPrice = 50", {way}), 1);
        const auto band = db.firstRow("SELECT XBDate, XEDate FROM B_XFTime WHERE B_XFAut_ID = ?", {way});
        QVERIFY(band && !band->isEmpty());
        // Only the time of day is compared; the date stored beside it does not matter here.
        QCOMPARE(zq::dates::fromDb(band->value(0)).time(), QTime(11, 0));
        QCOMPARE(zq::dates::fromDb(band->value(1)).time(), QTime(14, 0));
        const qint64 type = scalarInt(db, "SELECT Aut_ID FROM B_CRoomType WHERE TypeID = '09' AND TName = '测试区'");
        // Joins the parts made above: the table must point at the new type and the new way. iType
        // 1 with empty BNo and GR_ID is how a table without a bill is stored; roomsPage makes a
        // busy one with iType 2 and a bill number.
        QCOMPARE(scalarInt(db, "SELECT count(*) FROM B_CRoom WHERE R_ID = 'Z9' AND TZContent = '测试桌' AND MNum = 8 "
                               "AND TAut_ID = ? AND fAut_ID = ? AND iType = 1 AND BNo = '' AND GR_ID = ''",
                           {type, way}),
                 1);

        // ---- 套餐资料: a set meal in [01]商务套餐.
        golPub->OpenModule(TFrmBaseListTaoCan::ModuleTag);
        // The window is not modal, so it is fetched from the dispatcher and driven directly.
        auto *list = qobject_cast<TFrmBaseListTaoCan *>(ModuleDispatcher::openWindow(TFrmBaseListTaoCan::ModuleTag));
        QVERIFY2(list, qPrintable(rec.ids.join(' ')));
        QVERIFY(QTest::qWaitForWindowExposed(list));
        // The editor takes its category from the selected node, which the first check in the
        // handler confirms.
        clickNode(list->TV, "[01]商务套餐");
        // Counted after the node is chosen, so it covers this category only and must grow by one
        // once the meal is saved.
        const int inCategory = list->Query->rowCount();
        bool mealDone = false;
        whenModal<TFrmBaseEditListTalCan>([&](TFrmBaseEditListTalCan *e) {
            QCOMPARE(e->cbType->currentText(), QString("[01]商务套餐"));
            e->bsSkinDBEdit1->setText("09");
            e->bsSkinDBEdit2->setText("测试套餐");
            // These inputs are reached by column name through Fields, and the cast expects each of
            // them to be a line edit.
            qobject_cast<QLineEdit *>(e->Fields.value("TPrice"))->setText("88");
            qobject_cast<QLineEdit *>(e->Fields.value("CPAmount"))->setText("2");
            // The first line saves the new set meal first.
            pickDishWhenAsked("0107");
            // The first menu action adds a line and opens the dish picker, so pickDishWhenAsked
            // has to come before it.
            e->PopupItems->actions().at(0)->trigger();
            QCOMPARE(e->GridUnit->rowCount(), 1);
            // A line refers to its set meal by Aut_ID, so the record must exist by the time the
            // first line is in.
            QVERIFY(!e->Record.isNew());
            QCOMPARE(e->GridUnit->item(0, TFrmBaseEditListTalCan::ColName)->text(), QString("蒜泥白肉"));
            QCOMPARE(e->GridUnit->item(0, TFrmBaseEditListTalCan::ColAmount)->text(), QString("0"));
            // A new line starts at amount 0 and unticked. Amount 1 with the tick makes this dish
            // compulsory, stored below as isSel = 1.
            e->GridUnit->item(0, TFrmBaseEditListTalCan::ColAmount)->setText("1");
            e->GridUnit->item(0, TFrmBaseEditListTalCan::ColSel)->setCheckState(Qt::Checked);

            // The second dish keeps amount 0 and no tick and is given a zone instead, which makes
            // it a choice for the guest.
            pickDishWhenAsked("0209");
            e->PopupItems->actions().at(0)->trigger();
            QTRY_COMPARE(e->GridUnit->rowCount(), 2);
            auto *zone = qobject_cast<QComboBox *>(e->GridUnit->cellWidget(1, TFrmBaseEditListTalCan::ColZone));
            QVERIFY(zone);
            // The zone is new text typed into an editable combo box; Return commits it.
            zone->lineEdit()->setText("A区");
            QTest::keyClick(zone->lineEdit(), Qt::Key_Return);
            QTRY_COMPARE(e->lblFooter->text(), QString("总数：2    1"));
            QTest::mouseClick(e->cbtSave, Qt::LeftButton);
            mealDone = true;
        });
        QTest::mouseClick(list->sbtNew, Qt::LeftButton);
        QVERIFY2(mealDone, qPrintable(rec.ids.join(' ') + " | " + rec.messages.join(" | ")));
        QCOMPARE(list->Query->rowCount(), inCategory + 1);
        // Also checks the category by its code 01, so a meal saved under another node would give
        // -1.
        const qint64 meal = scalarInt(db, "SELECT Aut_ID FROM B_TaoCan WHERE T_ID = '09' AND TName = '测试套餐' AND TPrice = 88 "
                                          "AND B_TaoCanTypeAut_ID = (SELECT Aut_ID FROM B_TaoCanType WHERE ID = '01')");
        QVERIFY(meal > 0);
        QCOMPARE(scalarInt(db, "SELECT count(*) FROM B_TaoCanBOM WHERE B_TalCanAut_ID = ? AND C_ID = '0107' AND isSel = 1 "
                               "AND Amount = 1 AND Unit = '例'",
                           {meal}),
                 1);
        QCOMPARE(scalarInt(db, "SELECT count(*) FROM B_TaoCanBOM WHERE B_TalCanAut_ID = ? AND C_ID = '0209' AND isSel = 0 "
                               "AND Amount = 0 AND TName = 'A区'",
                           {meal}),
                 1);
        // The editor is already closed; the list goes too, before order entry is opened.
        list->close();

        // ---- Open table Z9 and order the set meal.
        OpenTableRequest req;
        // Z9 exists only because of the first part, so opening it also proves that the table saved
        // there can be used.
        req.tableCode = QStringLiteral("Z9");
        req.guests = 2;
        const OpenTableResult opened = OpenTable::openTable(db, golPub->clock(), *golPub,
                                                            {golPub->OperatorId, golPub->OperatorName}, req);
        QCOMPARE(int(opened.outcome), int(OpenTableResult::Outcome::Opened));
        TFrmBaseSelChuPin f(db, golPub->clock(), *golPub, golPub->OperatorName);
        // Bill id, number and table are set before show, so the form comes up already tied to the
        // opened bill.
        f.BillAutId = int(opened.billId);
        f.BillNo = opened.billNo;
        f.TableCode = QStringLiteral("Z9");
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        // The waiter box is not visible in every setup; where it is, an entry is chosen before
        // ordering.
        if (f.cbBillMan->isVisible())
            f.cbBillMan->setCurrentIndex(1);
        f.PageDishes->setCurrentIndex(1);
        const int row = rowWithText(f.gridSetMeals, 1, "测试套餐");
        QVERIFY(row >= 0);
        // Making the row current is what loads the zone tabs and the dishes chosen in advance.
        f.gridSetMeals->setCurrentCell(row, 0);
        QStringList tabs;
        for (int i = 0; i < f.TabZones->count(); ++i)
            tabs << f.TabZones->tabText(i);
        // The compulsory dish has no zone, so only "A区" stands beside the tab for all.
        QCOMPARE(tabs, (QStringList{"全部", "A区"}));
        // The compulsory item is already chosen; the zone's item is offered.
        QCOMPARE(column(f.gridChosen, 1), QStringList{"蒜泥白肉"});
        QCOMPARE(column(f.gridChosen, 0), QStringList{"√"});
        // Tab 1 is "A区" by the list just checked. It offers its one optional dish, which is not
        // chosen until it is added.
        f.TabZones->setCurrentIndex(1);
        QCOMPARE(column(f.gridChoices, 0), QStringList{"麻婆豆腐"});
        f.gridChoices->setCurrentCell(0, 0);
        QTest::mouseClick(f.btnAddChosen, Qt::LeftButton);
        QCOMPARE(column(f.gridChosen, 1), (QStringList{"蒜泥白肉", "麻婆豆腐"}));
        const int before = int(f.order().lines.size());
        QTest::mouseClick(f.btnAddSetMeal, Qt::LeftButton);
        // Three more lines for one set meal: the two dishes and one line besides them.
        QCOMPARE(int(f.order().lines.size()), before + 3);
        QTest::mouseClick(f.btnSave, Qt::LeftButton);
        QVERIFY2(f.Saved, qPrintable(rec.messages.join(" | ")));
        // Counts the two dishes by name on the opened bill, so the third line does not enter into
        // the number.
        QCOMPARE(scalarInt(db, "SELECT count(*) FROM XFDetail WHERE XFMasterAut_ID = ? AND C_Name IN ('蒜泥白肉', '麻婆豆腐')",
                           {opened.billId}),
                 2);
    }

    // The rooms page: the type filter and "显示全部", "取消(F5)" on added,
    // changed and deleted tables, the delete refusal of a busy table and the
    // duplicate code, the rights.
    void roomsPage()
    {
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild("language.ini"));
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        // Done before the window is built, so that it loads A01 as a busy table.
        QVERIFY(db.exec("UPDATE B_CRoom SET iType = 2, BNo = 'X1' WHERE R_ID = 'A01'"));
        // The base for the row counts below; the busy table is only changed, so it is included.
        const qint64 tables = scalarInt(db, "SELECT count(*) FROM B_CRoom");
        TFrmBaseCRoom w(db);
        // Bit 4 is the right to add: it is the only one missing when "新增" is refused at the end.
        w.RightsMask = 2 | 4 | 8 | 16;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.PageControl->setCurrentWidget(w.TabRooms);
        QVERIFY(w.GridTypes->rowCount() >= 2);
        w.GridTypes->setCurrentCell(0, 0);
        const QString firstType = w.GridTypes->item(0, TFrmBaseCRoom::TName)->text();
        const int shown = w.GridRooms->rowCount();
        // Fewer rows than tables in all proves that the type filter is at work.
        QVERIFY(shown > 0 && shown < tables);

        // A new table is listed under the type current when it was added.
        QTest::mouseClick(w.sbtNew, Qt::LeftButton);
        // Differs from A02 in case only, which matters once it is saved.
        typeIntoOpenEditor(w.GridRooms, "a02");
        QCOMPARE(w.GridRooms->rowCount(), shown + 1);
        // Moving to another type filters the unsaved row out of sight without dropping it.
        w.GridTypes->setCurrentCell(1, 0);
        QVERIFY(rowWithText(w.GridRooms, TFrmBaseCRoom::RId, "a02") < 0);
        QTest::mouseClick(w.cbShowAll, Qt::LeftButton);
        // All saved tables plus the one still pending.
        QCOMPARE(w.GridRooms->rowCount(), int(tables) + 1);
        const int added = rowWithText(w.GridRooms, TFrmBaseCRoom::RId, "a02");
        QVERIFY(added >= 0);
        QCOMPARE(qobject_cast<QComboBox *>(w.GridRooms->cellWidget(added, TFrmBaseCRoom::RType))->currentText(), firstType);

        // "a02" is A02's code in another case: refused, nothing saved, still pending.
        QTest::mouseClick(w.sbtSave, Qt::LeftButton);
        // The expected text is read from the language file by its number and filled with the code
        // as typed, in lower case.
        QCOMPARE(rec.messages.last(), Messages::getLanguageText("china", "1780").arg("a02"));
        QCOMPARE(scalarInt(db, "SELECT count(*) FROM B_CRoom"), tables);
        QCOMPARE(w.GridRooms->rowCount(), int(tables) + 1);

        // A table in use cannot go.
        w.GridRooms->setCurrentCell(rowWithText(w.GridRooms, TFrmBaseCRoom::RId, "A01"), 0);
        QTest::mouseClick(w.sbtDelete, Qt::LeftButton);
        QCOMPARE(rec.messages.last(), QString("有数据关联不可以删除！"));
        QVERIFY(rowWithText(w.GridRooms, TFrmBaseCRoom::RId, "A01") >= 0);

        // Change one, delete another, then "取消(F5)" brings all back.
        const int a03 = rowWithText(w.GridRooms, TFrmBaseCRoom::RId, "A03");
        QVERIFY(a03 >= 0);
        w.GridRooms->item(a03, TFrmBaseCRoom::RName)->setText("改过的名字");
        w.GridRooms->setCurrentCell(rowWithText(w.GridRooms, TFrmBaseCRoom::RId, "A04"), 0);
        QTest::mouseClick(w.sbtDelete, Qt::LeftButton);
        QVERIFY(rowWithText(w.GridRooms, TFrmBaseCRoom::RId, "A04") < 0);
        QTest::keyClick(&w, Qt::Key_F5);
        // The count alone would not prove the undo: with one row added and one deleted it was
        // tables + 1 - 1, the same number. The checks by code and name that follow do.
        QCOMPARE(w.GridRooms->rowCount(), int(tables));
        QVERIFY(rowWithText(w.GridRooms, TFrmBaseCRoom::RId, "a02") < 0);
        QVERIFY(rowWithText(w.GridRooms, TFrmBaseCRoom::RId, "A04") >= 0);
        QVERIFY(rowWithText(w.GridRooms, TFrmBaseCRoom::RName, "改过的名字") < 0);
        // Saving right after the cancel must succeed and leave the count as it was, which shows
        // that no dropped change was still waiting.
        QTest::mouseClick(w.sbtSave, Qt::LeftButton);
        QCOMPARE(rec.ids.last(), QString("1029"));
        QCOMPARE(scalarInt(db, "SELECT count(*) FROM B_CRoom"), tables);

        // Without the add right nothing is added.
        w.RightsMask = 2 | 8 | 16;
        QTest::mouseClick(w.sbtNew, Qt::LeftButton);
        QCOMPARE(rec.ids.last(), QString("1064"));
        QCOMPARE(w.GridRooms->rowCount(), int(tables));
        // A type used by tables cannot go.
        QTest::mouseClick(w.btnTypeDelete, Qt::LeftButton);
        // The refusal comes as the text for linked data and not as "1064".
        QCOMPARE(rec.messages.last(), QString("有数据关联不可以删除！"));
    }

    // The editor: a line of a new set meal without a category gives "1133";
    // without the save right "1064" and nothing changes; a picture of a new set
    // meal saves it first and is named by its Aut_ID.
    void setMealEditorChecks()
    {
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild("language.ini"));
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        // The base for all later counts: the refused steps must leave it unchanged, and the
        // picture adds exactly one.
        const qint64 meals = scalarInt(db, "SELECT count(*) FROM B_TaoCan");
        QTemporaryDir pics;
        const QString bmp = pics.filePath("meal.bmp");
        // A real image is written, because the editor has to load it and show it as a pixmap.
        QImage img(60, 50, QImage::Format_RGB32);
        img.fill(Qt::darkYellow);
        QVERIFY(img.save(bmp, "BMP"));
        // Takes the place of the file dialog, which would otherwise wait for a user. The path is
        // captured by value, as the hook runs later.
        TFrmBaseEditListTalCan::choosePicture = [bmp](QWidget *) { return bmp; };

        TFrmBaseEditListTalCan e(db);
        // The picture is stored below this path, and the same directory is used to look for it
        // afterwards.
        e.AppPath = dir.path();
        e.IsNew = true;
        e.RightsMask = 2 | 4 | 8;
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        e.bsSkinDBEdit2->setText("无类别套餐");
        // A name alone is not enough: the line would have to save the new meal first, and that is
        // refused while no category is chosen.
        QVERIFY(!e.AddSetMealLine("0107"));
        QCOMPARE(rec.ids.last(), QString("1133"));
        QCOMPARE(scalarInt(db, "SELECT count(*) FROM B_TaoCan"), meals);

        // With a category chosen, the missing right is the only reason left for the refusals that
        // follow.
        e.cbType->setCurrentIndex(1);
        // 2 | 4 leaves out bit 8, the right to save.
        e.RightsMask = 2 | 4;
        QVERIFY(!e.AddSetMealLine("0107"));
        QCOMPARE(rec.ids.last(), QString("1064"));
        // The picture is another way to save a new meal, so it must meet the same refusal as the
        // line.
        QTest::mouseDClick(e.Image1, Qt::LeftButton);
        QCOMPARE(rec.ids.last(), QString("1064"));
        QCOMPARE(scalarInt(db, "SELECT count(*) FROM B_TaoCan"), meals);

        e.RightsMask = 2 | 4 | 8;
        // The file is named by Aut_ID, so the meal has to be saved before the picture can be
        // stored.
        QTest::mouseDClick(e.Image1, Qt::LeftButton);
        QVERIFY(!e.Record.isNew());
        QVERIFY(QFile::exists(zq::masterdata::SetMealService::pictureFile(dir.path(), "img", e.Record.autId())));
        QVERIFY(!e.Image1->pixmap().isNull());
        QVERIFY(e.AddSetMealLine("0107"));

        // Without the right a line neither changes nor goes.
        e.RightsMask = 2 | 4;
        // setText acts like an edit by the user. It is refused, and the old amount 0 is put back,
        // possibly only after the event loop has run.
        e.GridUnit->item(0, TFrmBaseEditListTalCan::ColAmount)->setText("3");
        QCOMPARE(rec.ids.last(), QString("1064"));
        QTRY_COMPARE(e.GridUnit->item(0, TFrmBaseEditListTalCan::ColAmount)->text(), QString("0"));
        e.deleteLine(0);
        QCOMPARE(rec.ids.last(), QString("1064"));
        // One row with amount 0 covers both refusals: a saved change would have made it 3, a
        // deletion would have left none.
        QCOMPARE(scalarInt(db, "SELECT count(*) FROM B_TaoCanBOM WHERE B_TalCanAut_ID = ? AND Amount = 0", {e.Record.autId()}), 1);
        // Closed without saving: the set meal and its line stay.
        e.cbtClose->click();
        QCOMPARE(scalarInt(db, "SELECT count(*) FROM B_TaoCan"), meals + 1);
        // Saved is set although the window was left by its close button, because the picture had
        // already stored the meal.
        QVERIFY(e.Saved);
    }
};

ZQ_TEST_MAIN(TestDbSetMealRoomRoad)
#include "tst_db_setmealroomroad.moc"
