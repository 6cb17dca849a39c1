// The dish module as the staff use it, on the learning set: log in, open
// "出品资料", add a category, add a dish in it with two units, a recipe line
// picked in its material's second unit, a processing way and a picture; find
// it by code, export the list to xlsx and read it back; a material used in a
// recipe cannot be deleted.
#include "CanYinPublic.h"
#include "CategoryTree.h"
#include "DataGrid.h"
#include "DM.h"
#include "FrmBOMSelChuPin.h"
#include "FrmBaseChuPinDepartmentSet.h"
#include "FrmBaseEditListChuPin.h"
#include "FrmBaseListChuPin.h"
#include "FrmBaseMMemo.h"
#include "FrmBaseSelGoods.h"
#include "MasterDataModules.h"
#include "Messenger.h"
#include "Modules.h"
#include "QueryPanel.h"
#include "RecordingMessenger.h"
#include "RoadFixture.h"
#include "Skins.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "TextFit.h"
#include "WindowDriving.h"
#include "ZqTest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace zq;
using namespace zq::core;
using zqtest::RoadStation;
using zqtest::TestDb;
using zqtest::whenModal;

namespace {

using Recorder = zqtest::NumberedRecorder;

// Looks through all levels of the tree for the whole text. Returns the first match, or nullptr
// when there is none.
QTreeWidgetItem *findNode(QTreeWidget *tree, const QString &text)
{
    const auto items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return items.isEmpty() ? nullptr : items.first();
}

// The node is scrolled into view first because visualItemRect is in viewport coordinates: a click
// on a node outside the visible part would miss it. The item is made current as well as clicked,
// so handlers of either event run.
void clickNode(QTreeWidget *tree, QTreeWidgetItem *item)
{
    tree->scrollToItem(item);
    tree->setCurrentItem(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
}

// Runs the external unzip program, whose -p option writes the entry to standard output. The result
// is empty when the program cannot start, needs more than 10 seconds or ends with an error, so the
// caller's search for a text then fails.
QByteArray unzipEntry(const QString &zip, const QString &entry)
{
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, entry});
    if (!p.waitForFinished(10000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// Gives the Aut_ID behind a dish code, or 0 when the query has no value; callers therefore test
// for > 0.
qint64 idOf(Db &db, const QString &code)
{
    const auto v = db.scalar("SELECT Aut_ID FROM B_ChuPin WHERE C_ID = ?", {code});
    return v ? v->toLongLong() : 0;
}

} // namespace

// Each test makes its own application directory, database and logged-in station, while the
// recorder is shared, so its lists are cleared before a check that needs exact contents. Numbered
// messages land in rec.ids and plain texts in rec.messages. Modal dialogs are driven by a
// whenModal handler that has to be armed before the click that opens the dialog, because that
// click returns only after the dialog has closed.
class TestDbDishRoad : public QObject {
    Q_OBJECT
    Recorder rec;

private slots:
    void initTestCase()
    {
        Messenger::install(&rec);
        // This hook takes the place of the dispatcher's message display: it notes the number and
        // answers true, so no message box waits for a user.
        ModuleDispatcher::showMessage = [this](const QString &id, bool) {
            rec.ids << id;
            return true;
        };
        zq::masterdata::registerMasterDataModules();
    }
    void cleanupTestCase()
    {
        // Both hooks lead to rec, a member of this object, so they are taken out before the object
        // goes. The two globals are cleared because they outlive the stations, which are locals of
        // the tests.
        Messenger::install(nullptr);
        ModuleDispatcher::showMessage = nullptr;
        golPub = nullptr;
        DM = nullptr;
    }

    void dishRoad()
    {
        // The order of these locals counts: they are destroyed in reverse, so the station goes
        // before the database and the database before the directory.
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        // Files that the program writes below its application path now land in the temporary
        // directory; the check for the saved picture further down relies on this.
        golPub->AppPath = dir.path();

        golPub->OpenModule(TFrmBaseListChuPin::ModuleTag);
        // The cast gives null when no window came back or it is of another class; the recorded
        // message numbers then go into the failure text.
        auto *list = qobject_cast<TFrmBaseListChuPin *>(ModuleDispatcher::openWindow(TFrmBaseListChuPin::ModuleTag));
        QVERIFY2(list, qPrintable(rec.ids.join(' ')));
        QVERIFY(QTest::qWaitForWindowExposed(list));
        QVERIFY(list->RightsMask & 8);
        // The size of the untouched list is kept, because the later checks expect exactly one and
        // then two dishes more.
        const int learningDishes = list->Query->rowCount();
        QVERIFY(learningDishes > 50);

        // ---- A category "[88]测试类" from the node button.
        whenModal<TFrmBaseListChuPinTypeEdit>([](TFrmBaseListChuPinTypeEdit *e) {
            QTest::keyClicks(e->EditID, "88");
            e->EditTName->setText("测试类");
            e->bsSkinButton1->click();
        });
        list->btnNew->click();
        QTreeWidgetItem *node = findNode(list->TV, "[88]测试类");
        QVERIFY2(node, qPrintable(rec.messages.join(' ')));

        // ---- A picture file that Qt reads as BMP.
        QTemporaryDir pics;
        const QString bmp = pics.filePath("dish.bmp");
        QImage img(60, 50, QImage::Format_RGB32);
        img.fill(Qt::darkGreen);
        QVERIFY(img.save(bmp, "BMP"));
        // The hook replaces the file dialog. It is static and outlives this function, so it holds
        // its own copy of the path.
        TFrmBaseEditListChuPin::choosePicture = [bmp](QWidget *) { return bmp; };

        // ---- In that category, a new dish.
        clickNode(list->TV, node);
        // The category was created a moment ago, so filtering on it leaves no row.
        QCOMPARE(list->Query->rowCount(), 0);
        QString code, preset;
        // The locals are captured by reference and read after sbtNew->click() has returned. A
        // QVERIFY or QCOMPARE that fails in here leaves only the lambda, not the test.
        whenModal<TFrmBaseEditListChuPin>([&](TFrmBaseEditListChuPin *e) {
            preset = e->cbType->currentText();
            code = e->bsSkinDBEdit1->text();
            e->bsSkinDBEdit2->setText("测试海参");
            // Fields gives the editor of a database column as a general widget. The static casts
            // are unchecked, so they must be changed together with the kind of editor the form
            // uses for that column.
            static_cast<QComboBox *>(e->Fields["Unit1"])->setCurrentText("例");
            static_cast<QComboBox *>(e->Fields["Unit2"])->setCurrentText("大份");
            QTest::keyClicks(static_cast<QLineEdit *>(e->Fields["UPrice1"]), "88");
            QTest::keyClicks(static_cast<QLineEdit *>(e->Fields["UPrice2"]), "128");
            QTest::keyClicks(static_cast<QLineEdit *>(e->Fields["Rate2"]), "1.5");
            // Recipe: 黄瓜 from the material picker, then its second unit.
            whenModal<TFrmBOMSelChuPin>([](TFrmBOMSelChuPin *p) {
                // Return in the find box runs the search and Return in the grid takes the current
                // row. This handler is armed inside the outer one, since the picker opens on top
                // of the dish dialog.
                p->txtFind->setText("黄瓜");
                QTest::keyClick(p->txtFind, Qt::Key_Return);
                QTest::keyClick(p->Grid, Qt::Key_Return);
            });
            // The recipe page must be in front before the double click, which lands on the still
            // empty grid and opens the picker armed above.
            e->PageControl->setCurrentWidget(e->GridUnit);
            QTest::mouseDClick(e->GridUnit->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
            QCOMPARE(e->GridUnit->rowCount(), 1);
            QVERIFY(!e->Record.isNew()); // the first line saved the dish
            auto *units = qobject_cast<QComboBox *>(e->GridUnit->cellWidget(0, 2));
            QVERIFY(units);
            // The combo has three entries; index 1 is the second unit, which the check on the
            // saved recipe line expects to be 斤.
            QCOMPARE(units->count(), 3);
            units->setCurrentIndex(1);
            e->GridUnit->item(0, 3)->setText("0.5");
            // A processing way picked in "品注".
            whenModal<TFrmBaseMMemo>([](TFrmBaseMMemo *m) {
                m->DBGrid1->selectRow(0);
                m->DBGrid1->setCurrentCell(0, 0);
                m->btnOk->click();
            });
            e->PageControl->setCurrentWidget(e->GridJG);
            QTest::mouseDClick(e->GridJG->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
            QCOMPARE(e->GridJG->rowCount(), 1);
            // The picture.
            QTest::mouseDClick(e->Image1, Qt::LeftButton);
            QVERIFY(e->Image1->pixmap().isNull() == false);
            e->cbtSave->click();
        });
        list->sbtNew->click();
        QCOMPARE(preset, QString("[88]测试类"));
        QVERIFY(!code.isEmpty());
        const qint64 dish = idOf(db, code);
        QVERIFY2(dish > 0, qPrintable(rec.ids.join(' ') + rec.messages.join(' ')));
        const auto row = db.firstRow("SELECT JianPin, Unit2, B_ChuPinTypeAut_ID FROM B_ChuPin WHERE Aut_ID = ?", {dish});
        // Saving a dish uses the quick initials: 测 C, 试 S, 海 H, 参 C. The full walk would read 参 as
        // S and give CSHS, so this value also tells which of the two ran.
        QCOMPARE(row->value(0).toString(), QString("CSHC"));
        QCOMPARE(row->value(1).toString(), QString("大份"));
        // The category is checked through its own table: the dish stores the key of the category
        // row, not the typed ID 88.
        QCOMPARE(db.scalar("SELECT ID FROM B_ChuPinType WHERE Aut_ID = ?", {row->value(2)})->toString(), QString("88"));
        const auto bom = db.firstRow("SELECT G_ID, G_Unit, Amount FROM B_ChuPinBOM WHERE CAut_ID = ?", {dish});
        QCOMPARE(bom->value(0).toString(), QString("9001"));
        QCOMPARE(bom->value(1).toString(), QString("斤"));
        // The amount is compared as Money on both sides, so the number of decimals the database
        // returns makes no difference.
        QCOMPARE(Money::fromDb(bom->value(2)), Money::parse(u"0.5").value());
        QCOMPARE(db.scalar("SELECT count(*) FROM B_ChupinJGWay WHERE B_ChuPinAut_ID = ?", {dish})->toInt(), 1);
        // The picture file is named after the Aut_ID of the dish, which a new dish has only once
        // its record is saved.
        QVERIFY(QFile::exists(dir.file(QStringLiteral("img/chupin/%1.bmp").arg(dish))));
        // The list still shows only the new category, so its count goes from 0 to 1.
        QCOMPARE(list->Query->rowCount(), 1);

        // ---- On the whole list, a new dish from row 3 comes back to row 3.
        clickNode(list->TV, findNode(list->TV, CategoryTree::allText()));
        QCOMPARE(list->Query->rowCount(), learningDishes + 1);
        list->Grid->selectRow(3);
        // The id is remembered rather than the row number, so the check below holds even if the
        // added dish shifts the rows.
        const qint64 before = list->currentId();
        whenModal<TFrmBaseEditListChuPin>([](TFrmBaseEditListChuPin *e) {
            e->bsSkinDBEdit2->setText("第二道");
            // The whole list is showing, so the type is chosen here by its text instead of relying
            // on a preset from the node.
            e->cbType->setCurrentIndex(e->cbType->findText("[88]测试类"));
            e->cbtSave->click();
        });
        list->sbtNew->click();
        QCOMPARE(list->currentId(), before);
        QCOMPARE(list->Query->rowCount(), learningDishes + 2);

        // ---- Find by code.
        const QList<QWidget *> finds = QueryPanel::filterControls(list->PanelFind);
        QVERIFY(!finds.isEmpty());
        auto *codeBox = qobject_cast<QLineEdit *>(finds.first());
        QVERIFY(codeBox);
        codeBox->setText(code);
        list->sbtFind->click();
        QCOMPARE(list->Query->rowCount(), 1);
        QCOMPARE(list->Query->value(0, "C_Name").toString(), QString("测试海参"));

        // ---- Export to xlsx and read it back.
        QTemporaryDir out;
        // The hook returns a name without an extension; the export adds ".xlsx", as the next reads
        // show.
        TFrmBaseList::exportFileName = [&out](QWidget *, int) { return out.filePath("dishes"); };
        QVERIFY(list->exportAs(5));
        // A workbook can keep cell texts in the shared string table or in the sheet itself, so
        // both parts are read and searched together.
        const QByteArray strings = unzipEntry(out.filePath("dishes.xlsx"), "xl/sharedStrings.xml")
            + unzipEntry(out.filePath("dishes.xlsx"), "xl/worksheets/sheet1.xml");
        QVERIFY(QString::fromUtf8(strings).contains("测试海参"));
        QVERIFY(QString::fromUtf8(strings).contains(code));

        // ---- 黄瓜 is in two recipes now: refused.
        codeBox->setText("9001");
        list->sbtFind->click();
        QCOMPARE(list->Query->rowCount(), 1);
        list->Grid->selectRow(0);
        rec.messages.clear();
        list->sbtDelete->click();
        // The whole list is compared, so a second message would fail the test too. This refusal
        // arrives as text in messages, not as a number in ids.
        QCOMPARE(rec.messages, QStringList{"有数据关联不可以删除！"});
        QVERIFY(idOf(db, "9001") > 0);
        // The category holds dishes: its node cannot go either.
        codeBox->clear();
        // An empty code box and a new search take the code filter off again before the category is
        // tried.
        list->sbtFind->click();
        rec.messages.clear();
        clickNode(list->TV, findNode(list->TV, "[88]测试类"));
        list->btnDelete->click();
        QCOMPARE(rec.messages, QStringList{"有数据关联不可以删除！"});
        list->close();
    }

    // Without the rights bits the buttons refuse with "1064" and change nothing.
    void rightsRefusals()
    {
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        TFrmBaseListChuPin list(db);
        // The window is built directly and the mask set by hand, so the rights of the logged-in
        // user play no part here.
        list.RightsMask = 2; // browse only
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const qint64 dishes = db.scalar("SELECT count(*) FROM B_ChuPin")->toLongLong();
        const QList<QPushButton *> refused{list.sbtNew, list.sbtDelete, list.btnNew, list.btnEdit, list.btnDelete, list.bsSkinButton1};
        // A row and a node are selected first, so that a refusal comes from the missing rights and
        // not from having nothing to work on.
        list.Grid->selectRow(0);
        list.TV->setCurrentItem(findNode(list.TV, "[01]凉菜"));
        for (QPushButton *b : refused) {
            // Clearing inside the loop makes the comparison mean exactly one "1064" for each
            // button.
            rec.ids.clear();
            b->click();
            QVERIFY2(rec.ids == QStringList{"1064"}, qPrintable(b->objectName() + ": " + rec.ids.join(' ')));
        }
        rec.ids.clear();
        // The export is called as a method, not through a button, and must refuse by itself: it
        // returns false and gives the same number.
        QVERIFY(!list.exportAs(5));
        QCOMPARE(rec.ids, QStringList{"1064"});
        QCOMPARE(db.scalar("SELECT count(*) FROM B_ChuPin")->toLongLong(), dishes);
        // One of the refused buttons is the one that rewrites all initials; a dish that still has
        // its PHG shows that this stored value was left alone.
        QVERIFY(db.scalar("SELECT count(*) FROM B_ChuPin WHERE JianPin = 'PHG'")->toLongLong() == 1);
    }

    // "生成简拼" asks first, then rewrites every JianPin.
    void generateJianPin()
    {
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        // A value that no initials walk would produce is planted first, so it is plain whether the
        // row was rewritten.
        QVERIFY(db.exec("UPDATE B_ChuPin SET JianPin = 'typed' WHERE C_ID = '0101'"));
        TFrmBaseListChuPin list(db);
        list.RightsMask = 2 | 8;
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        // With the answer no, the question "1641" is the only message and the planted value stays.
        // With yes, "1144" follows it and the row gets PHG.
        rec.answer = false;
        rec.ids.clear();
        list.bsSkinButton1->click();
        QCOMPARE(rec.ids, QStringList{"1641"});
        QCOMPARE(db.scalar("SELECT JianPin FROM B_ChuPin WHERE C_ID = '0101'")->toString(), QString("typed"));
        rec.answer = true;
        rec.ids.clear();
        list.bsSkinButton1->click();
        QCOMPARE(rec.ids, (QStringList{"1641", "1144"}));
        QCOMPARE(db.scalar("SELECT JianPin FROM B_ChuPin WHERE C_ID = '0101'")->toString(), QString("PHG"));
    }

    // On either screen, in the back office's look, the find panel shows its
    // filter and its "查询" key whole.
    void findPanelFits_data()
    {
        // One data row for each screen size, named like "%1x%2", so that a failure tells the size.
        QTest::addColumn<QSize>("size");
        for (const QSize &s : zqtest::screenSizes())
            QTest::newRow(qPrintable(QStringLiteral("%1x%2").arg(s.width()).arg(s.height()))) << s;
    }
    void findPanelFits()
    {
        QFETCH(QSize, size);
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild("skins"));
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Skins::apply(1);
        // The style sheet belongs to the whole application and would carry over into later tests.
        // The destructor removes it on every way out, also when a failed check returns early. It
        // is declared before the list, so the list is destroyed first.
        struct Plain {
            ~Plain() { qApp->setStyleSheet(QString()); }
        } plain;
        TFrmBaseListChuPin list(s.dm.DBCon);
        list.RightsMask = 2 | 8;
        zqtest::showAtSize(&list, size);
        QVERIFY(list.PanelFind->findChild<QLineEdit *>());   // the learning set's name filter
        // The key's geometry is relative to its parent and the rectangle is the panel's own, so
        // the two compare only while the key is a direct child of the panel.
        QVERIFY2(list.PanelFind->rect().contains(list.sbtFind->geometry()),
                 qPrintable(QStringLiteral("%1 wide, key at %2").arg(list.PanelFind->width()).arg(list.sbtFind->x())));
        const QStringList clipped = zqtest::clippedTexts(list.PanelFind);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
    }

    // The kitchen form's modeless picker: picks go to the current kitchen;
    // closing the form takes the picker with it.
    void kitchenPicker()
    {
        zqtest::TestAppDir dir;
        TestDb t(TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(t);
        RoadStation s;
        QVERIFY(s.logIn(t));
        Db &db = s.dm.DBCon;
        // The form is created with new because deleting it is part of the test.
        auto *form = new TFrmBaseChuPinDepartmentSet(db);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        clickNode(form->TV, findNode(form->TV, "吧台"));
        QCOMPARE(form->lblKitchen->text(), QString("吧台"));
        const int before = form->QueryChuPin->rowCount();
        form->btnPick->click();
        // A QPointer turns null when its object is destroyed, which is what the last check reads.
        // The picker is modeless, so the click returns at once and no whenModal handler is needed.
        QPointer<TFrmBaseSelGoods> picker = form->Picker;
        QVERIFY(picker && picker->isVisible());
        // Typing alone narrows the list to one row, without Return, and a row is current
        // afterwards, so OK has something to pick.
        QTest::keyClicks(picker->txtFind, "0101");
        QCOMPARE(picker->Query->rowCount(), 1);
        QVERIFY(picker->Grid->currentIndex().isValid());
        picker->btnOk->click();
        QCOMPARE(form->QueryChuPin->rowCount(), before + 1);
        QVERIFY(picker->isVisible()); // back for the next pick
        // The pick has so far been checked only in the form's own rows; the query below looks for
        // it in the database after save().
        QVERIFY(form->save());
        QCOMPARE(db.scalar("SELECT DepCName FROM B_DepartMentChuPin d JOIN B_ChuPin c ON c.B_DepartMentChuPinAut_ID = d.Aut_ID "
                           "WHERE c.C_ID = '0101'")->toString(), QString("吧台"));
        // Raw materials are not offered in dish mode.
        picker->txtFind->setText("9001");
        QCOMPARE(picker->Query->rowCount(), 0);
        // Deleting the form must destroy the picker too, so the pointer is read only after this
        // line.
        delete form;
        QVERIFY(!picker);
    }
};

ZQ_TEST_MAIN(TestDbDishRoad)
#include "tst_db_dishroad.moc"
