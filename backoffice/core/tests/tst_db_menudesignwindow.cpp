// The menu designer driven for real: a module dropped onto another node, a
// drop refused below itself, a node number refused when taken, a deletion that
// asks first, the right boxes and the export of the narrowed list.
#include "AdminModules.h"
#include "DbValues.h"
#include "FrmBaseMenuDesign.h"
#include "MessengerTest.h"
#include "Modules.h"
#include "Stations.h"
#include "ZqTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace zq;
using namespace zq::core;
using zqtest::intOf;

namespace {

// Drops the item dragged onto the point of the tree's viewport (as the mouse
// would at the end of a drag).
void dropAt(TMenuDesignTree *tree, QTreeWidgetItem *dragged, const QPoint &at)
{
    // The dragged item must be current first, because the mime data below is built from the tree's
    // current index.
    tree->setCurrentItem(dragged);
    // mimeData() hands a new object to the caller. The events keep only a raw pointer to it, so it
    // must live until the last one has been sent.
    std::unique_ptr<QMimeData> mime(tree->model()->mimeData({tree->currentIndex()}));
    // The drop reaches only a widget that the drag entered first.
    QDragEnterEvent enter(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    // Item views receive drag events on their viewport, so all three events go there and the point
    // is in viewport coordinates.
    QApplication::sendEvent(tree->viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &move);
    QDropEvent drop(QPointF(at), Qt::MoveAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &drop);
}

// Scrolls first because visualItemRect() gives the row's place in the viewport as it is now, and a
// point outside it would miss the target. The centre is used because Qt takes the edges of a row
// as a drop between items, not onto one.
void dropOnto(TMenuDesignTree *tree, QTreeWidgetItem *dragged, QTreeWidgetItem *target)
{
    tree->scrollToItem(target);
    dropAt(tree, dragged, tree->visualItemRect(target).center());
}

// Finds a module by the BID kept as user data in column 0, since row numbers change when the list
// is narrowed or a row goes. Every row needs an item in column 0. Gives -1 when the module is not
// listed.
int gridRowOf(QTableWidget *grid, int bid)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0)->data(Qt::UserRole).toInt() == bid)
            return r;
    return -1;
}

} // namespace

// Each test builds its own Station and then a window on its database and directory. The window is
// declared after the station, so it is destroyed first, while the database still exists.
class TestMenuDesignWindow : public zqtest::MessengerTest {
    Q_OBJECT

private slots:
    void dragAndDrop()
    {
        zqtest::Station s;
        QVERIFY(s.ok);
        TFrmBaseMenuDesign w(s.db(), s.dir.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The branches are opened so that the nodes used below have a visible row to drop onto.
        QTest::mouseClick(w.btnExpand, Qt::LeftButton);
        QCOMPARE(w.treeItem(1004)->parent(), w.treeItem(1));

        dropOnto(w.tvModules, w.treeItem(1004), w.treeItem(2));
        // Each move is checked twice, in the stored row and in the tree, since either could change
        // without the other.
        QCOMPARE(intOf(s.db(), "SELECT iParentNode FROM B_Model WHERE BID = 1004"), 2);
        QCOMPARE(w.treeItem(1004)->parent(), w.treeItem(2));
        QVERIFY(rec.messages.isEmpty());

        // Not below itself: the tree and the row stay as they were.
        dropOnto(w.tvModules, w.treeItem(1), w.treeItem(1001));
        QCOMPARE(rec.messages, QStringList{"1570"});
        // A parent of 0 marks a module at the top level, which in the tree is an item without a
        // parent.
        QCOMPARE(intOf(s.db(), "SELECT iParentNode FROM B_Model WHERE BID = 1"), 0);
        QVERIFY(!w.treeItem(1)->parent());
        QCOMPARE(w.treeItem(1001)->parent(), w.treeItem(1));

        // A drop outside every node moves the module to the top.
        QTest::mouseClick(w.btnCollapse, Qt::LeftButton);
        // With the branches collapsed only the top nodes take up rows, which leaves free space
        // near the lower edge. The check on the next line makes sure that the point really hits no
        // node.
        const QPoint below(5, w.tvModules->viewport()->height() - 5);
        QVERIFY(!w.tvModules->itemAt(below));
        dropAt(w.tvModules, w.treeItem(1004), below);
        QCOMPARE(intOf(s.db(), "SELECT iParentNode FROM B_Model WHERE BID = 1004"), 0);
        QVERIFY(!w.treeItem(1004)->parent());
    }

    // Choosing a node narrows the list to it and its children; "顺号"
    // renumbers the chosen module unless another has the number.
    void renumber()
    {
        zqtest::Station s;
        QVERIFY(s.ok);
        TFrmBaseMenuDesign w(s.db(), s.dir.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.selectNode(w.treeItem(1));
        QCOMPARE(w.gridModules->rowCount(), 1 + intOf(s.db(), "SELECT COUNT(*) FROM B_Model WHERE iParentNode = 1"));
        // The row is looked up after the narrowing, because that changes the positions in the
        // grid.
        const int row = gridRowOf(w.gridModules, 1003);
        QVERIFY(row >= 0);
        w.gridModules->setCurrentCell(row, 0);
        QCOMPARE(w.edtNode->text(), QStringLiteral("1003"));

        // The field still holds 1003 from the chosen row. Typed keys are added to existing text,
        // so it has to be emptied first.
        w.edtNode->clear();
        QTest::keyClicks(w.edtNode, QStringLiteral("1004"));
        QTest::mouseClick(w.btnPost, Qt::LeftButton);
        // 1004 belongs to another module, so the post is refused with a message. Module 1003 keeps
        // its number and 1004 is still held by one row.
        QCOMPARE(rec.messages, QStringList{"1571"});
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM B_Model WHERE iNode = 1004"), 1);
        QCOMPARE(intOf(s.db(), "SELECT iNode FROM B_Model WHERE BID = 1003"), 1003);

        w.edtNode->clear();
        QTest::keyClicks(w.edtNode, QStringLiteral("1099"));
        QTest::mouseClick(w.btnPost, Qt::LeftButton);
        // Still the one message from the refusal: a free number is taken without any notice.
        QCOMPARE(rec.messages.size(), 1);
        QCOMPARE(intOf(s.db(), "SELECT iNode FROM B_Model WHERE BID = 1003"), 1099);
        // Only iNode has changed, from 1003 to 1099. The BID is the module's identity and stays
        // 1003, and the window still has that module chosen.
        QCOMPARE(w.currentBid(), 1003);
    }

    void deleteAsksFirst()
    {
        zqtest::Station s;
        QVERIFY(s.ok);
        // Adds an operator's rights row for the module, so that the deletion has one to remove.
        QVERIFY(s.db().exec("INSERT INTO B_UMRight (U_ID, BID, bBrower) VALUES (7, 1004, 1)"));
        TFrmBaseMenuDesign w(s.db(), s.dir.path());
        w.show();
        w.gridModules->setCurrentCell(gridRowOf(w.gridModules, 1004), 0);

        // The question is answered while the click is being handled, so the answer must be set
        // beforehand.
        rec.answer = false;
        QTest::mouseClick(w.btnDelete, Qt::LeftButton);
        QCOMPARE(rec.confirmations, QStringList{"1573"});
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM B_Model WHERE BID = 1004"), 1);

        rec.answer = true;
        // The row is chosen again, so the second click does not rely on the refused deletion
        // having kept the selection.
        w.gridModules->setCurrentCell(gridRowOf(w.gridModules, 1004), 0);
        QTest::mouseClick(w.btnDelete, Qt::LeftButton);
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM B_Model WHERE BID = 1004"), 0);
        // Deleting a module also takes its rights rows, for operators and for groups, so none is
        // left pointing to a missing BID.
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM B_UMRight WHERE BID = 1004"), 0);
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM B_GMRight WHERE BID = 1004"), 0);
        QCOMPARE(gridRowOf(w.gridModules, 1004), -1);
        QVERIFY(!w.treeItem(1004));
    }

    void rightBoxesAndExport()
    {
        zqtest::Station s;
        QVERIFY(s.ok);
        TFrmBaseMenuDesign w(s.db(), s.dir.path());
        w.show();
        w.selectNode(w.treeItem(1));
        w.gridModules->setCurrentCell(gridRowOf(w.gridModules, 1003), 0);
        for (QCheckBox *b : w.rightBoxes)
            QVERIFY(b->isChecked());
        for (QCheckBox *b : w.rightBoxes)
            b->setChecked(false);
        QTest::mouseClick(w.btnSetRights, Qt::LeftButton);
        // Clearing every box does not store 0. The value is 2046, which is 2 + 4 + 8 and so on up
        // to 1024, so bits 1 to 10 are set.
        QCOMPARE(intOf(s.db(), "SELECT MiRight FROM B_Model WHERE BID = 1003"), 2046);

        // The export writes only the chosen module and its children.
        QTest::mouseClick(w.btnExport, Qt::LeftButton);
        QCOMPARE(rec.infos, QStringList{"提示: 导出成功！"});
        // The window was given the station's directory, and the export lands below it.
        QFile f(s.dir.file(QStringLiteral("Template/ver0")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Without trimming, a final newline would give an extra empty element and the line count
        // would be one too high.
        const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 1 + intOf(s.db(), "SELECT COUNT(*) FROM B_Model WHERE iParentNode = 1"));
        QVERIFY(lines.contains("UPDATE B_Model SET isMenuShow=1, isRight=1, isToolBar=0, isNav=0 WHERE BID=1003;"));
    }

    void openedThroughTheDispatcher()
    {
        zqtest::Station s;
        QVERIFY(s.ok);
        // Registering the option modules is what sets the menu designer factory checked on the
        // next line.
        registerOptionModules();
        QVERIFY(ModuleDispatcher::menuDesignerFactory);
        ModuleDispatcher d(s.db(), QStringLiteral("1"), true);
        d.OpenMenuDesigner();
        TFrmBaseMenuDesign *w = nullptr;
        // The window is not handed back by the dispatcher call, so it is searched for among the
        // visible top-level widgets.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (auto *found = qobject_cast<TFrmBaseMenuDesign *>(top); found && found->isVisible())
                w = found;
        QVERIFY(w);
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
        // With WA_DeleteOnClose set, closing also deletes the window, so w must not be used from
        // here on.
        w->close();
        // The registration and the factory are static and would outlast this test, so both are
        // taken back.
        ModuleDispatcher::unregisterModule(1001);
        ModuleDispatcher::menuDesignerFactory = nullptr;
    }
};

ZQ_TEST_MAIN(TestMenuDesignWindow)
#include "tst_db_menudesignwindow.moc"
