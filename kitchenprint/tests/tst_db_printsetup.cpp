// The set-up dialogs of the print server on a real database: kitchen
// department printers ("打印机设置") and dish print strategies ("打印策略").
#include "FrmPrintCL.h"
#include "FrmPrintSet.h"
#include "KitchenRecorder.h"
#include "Messenger.h"
#include "Registry.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTreeWidget>

using namespace zq;
using namespace zq::kitchenprint;

namespace {

using kitchentest::Recorder;

// Two company departments; kitchens 热菜 (printer Hot) and 凉菜 (Cold) in the
// first, 面点 without a printer in the second; three dishes, one of them stopped.
struct Setup {
    // Each test declares its Setup before the dialog, so the dialog is destroyed first, while the
    // database it works on still exists.
    zqtest::TestDb t;
    zqtest::TestAppDir app;
    qint64 front = 0, back = 0, hot = 0, cold = 0, pastry = 0, fish = 0, salad = 0, stopped = 0, catHot = 0,
           catCold = 0;

    // Departments go in before kitchens, and categories before dishes, because the later rows
    // store the generated ids of the earlier ones.
    bool make()
    {
        if (!t.ok())
            return false;
        front = insert("INSERT INTO B_DepartMent (DepID, DepName) VALUES (?,?)", {"01", "前厅"});
        back = insert("INSERT INTO B_DepartMent (DepID, DepName) VALUES (?,?)", {"02", "后厨"});
        // This is the only kitchen with both printers, so clearing it has to empty MPrint and
        // SPrint alike.
        hot = insert("INSERT INTO B_DepartMentChuPin (B_DepartMentAut_ID, DepC_ID, DepCName, MPrint, SPrint) "
                     "VALUES (?,?,?,?,?)",
                     {front, "01", "热菜", "Hot", "Cold"});
        cold = insert("INSERT INTO B_DepartMentChuPin (B_DepartMentAut_ID, DepC_ID, DepCName, MPrint) VALUES (?,?,?,?)",
                      {front, "02", "凉菜", "Cold"});
        // MPrint stays NULL here, which is why 面点 is missing from the department choices in
        // strategiesForDishes().
        pastry = insert("INSERT INTO B_DepartMentChuPin (B_DepartMentAut_ID, DepC_ID, DepCName) VALUES (?,?,?)",
                        {back, "03", "面点"});
        catHot = insert("INSERT INTO B_ChuPinType (ID, TName, isMertic) VALUES (?,?,0)", {"01", "热菜类"});
        catCold = insert("INSERT INTO B_ChuPinType (ID, TName, isMertic) VALUES (?,?,0)", {"02", "凉菜类"});
        fish = insert("INSERT INTO B_ChuPin (C_ID, C_Name, B_ChuPinTypeAut_ID, isStop) VALUES (?,?,?,0)",
                      {"001", "清蒸鱼", catHot});
        salad = insert("INSERT INTO B_ChuPin (C_ID, C_Name, B_ChuPinTypeAut_ID, isStop) VALUES (?,?,?,0)",
                       {"002", "拍黄瓜", catCold});
        // isStop = 1 keeps this dish out of the dish grid, so the tests expect two dishes although
        // three are stored.
        stopped = insert("INSERT INTO B_ChuPin (C_ID, C_Name, B_ChuPinTypeAut_ID, isStop) VALUES (?,?,?,1)",
                         {"003", "停售菜", catHot});
        return fish > 0 && stopped > 0;
    }
    // Runs one INSERT and returns the generated Aut_ID, or -1 after logging the database error.
    // The clause RETURNING Aut_ID is appended to the text, so sql must be a bare INSERT with no
    // closing semicolon; values fill the question marks in order.
    qint64 insert(const char *sql, const QVariantList &values)
    {
        QSqlQuery q = t.db().newQuery();
        if (!t.db().exec(QString::fromUtf8(sql) + QStringLiteral(" RETURNING Aut_ID"), values, &q) || !q.next()) {
            qWarning() << t.db().lastError();
            return -1;
        }
        const qint64 id = q.value(0).toLongLong();
        // The id has been read, so the statement is released before the next insert uses the same
        // connection.
        q.finish();
        return id;
    }
    // A query that gives no value yields an invalid QVariant, which reads as "" or 0 in the
    // comparisons below.
    QVariant scalar(const QString &sql, const QVariantList &values = {})
    {
        return t.db().scalar(sql, values).value_or(QVariant());
    }
};

// Collects the texts of one column from top to bottom, so a comparison checks row order as well as
// content. Each row must have an item in that column; an empty grid gives an empty list.
QStringList column(const QTableWidget *g, int c)
{
    QStringList out;
    for (int r = 0; r < g->rowCount(); ++r)
        out << g->item(r, c)->text();
    return out;
}

} // namespace

class TstDbPrintSetup : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls init() before each test function and cleanup() after it, so each test starts
    // with the recorder installed and with no texts left over from the one before.
    void init() { zq::core::Messenger::install(&rec); }
    void cleanup()
    {
        zq::core::Messenger::install(nullptr);
        rec.texts.clear();
    }
    void departmentPrintersAreHeldUntilSaved();
    void floorAndTablePrinters();
    void strategiesForDishes();
    void batchFillsOnlyRowsWithoutDepartment();

private:
    Recorder rec;
};

void TstDbPrintSetup::departmentPrintersAreHeldUntilSaved()
{
    Setup s;
    QVERIFY(s.make());
    TFrmPrintSet dlg(s.t.db(), {QStringLiteral("Hot"), QStringLiteral("Cold"), QStringLiteral("Bar")});
    dlg.show();
    QCOMPARE(dlg.tvDepartments->topLevelItemCount(), 3);   // 全部, 前厅, 后厨
    QCOMPARE(column(dlg.grdDepartments, 1), (QStringList{"热菜", "凉菜", "面点"}));
    QCOMPARE(dlg.lblCount->text(), QStringLiteral("总量：3"));
    // Nothing has been clicked yet: the combo boxes already show the printers of the first row,
    // 热菜.
    QCOMPARE(dlg.cbMainPrinter->currentText(), QStringLiteral("Hot"));
    QCOMPARE(dlg.cbBackupPrinter->currentText(), QStringLiteral("Cold"));

    // The tree filters by company department; 全部 shows all again.
    emit dlg.tvDepartments->itemClicked(dlg.tvDepartments->topLevelItem(2), 0);
    QCOMPARE(column(dlg.grdDepartments, 1), QStringList{"面点"});
    QCOMPARE(dlg.lblName->text(), QStringLiteral("面点"));
    dlg.cbMainPrinter->setCurrentText(QStringLiteral("Bar"));
    // Under the filter 面点 is row 0, and the choice appears in its printer column at once, without
    // a save.
    QCOMPARE(dlg.grdDepartments->item(0, 3)->text(), QStringLiteral("Bar"));
    emit dlg.tvDepartments->itemClicked(dlg.tvDepartments->topLevelItem(0), 0);
    QCOMPARE(dlg.grdDepartments->rowCount(), 3);
    // The same kitchen is row 2 in the full list, so the edit has to follow the kitchen and not
    // the row number it was made on.
    QCOMPARE(dlg.grdDepartments->item(2, 3)->text(), QStringLiteral("Bar"));   // still held

    // "清除打印机" on 热菜; nothing reaches the database before "保存".
    dlg.grdDepartments->setCurrentCell(0, 0);
    dlg.actClearPrinters->trigger();
    QVERIFY(dlg.hasPendingChanges());
    // Read straight from the table, since the grid already shows the held state.
    QCOMPARE(s.scalar(QStringLiteral("SELECT MPrint FROM B_DepartMentChuPin WHERE Aut_ID = ?"), {s.hot}).toString(),
             QStringLiteral("Hot"));
    QTest::mouseClick(dlg.btnSave, Qt::LeftButton);
    QCOMPARE(rec.texts.last(), QStringLiteral("保存成功"));
    QVERIFY(!dlg.hasPendingChanges());
    // In SQL, joining text with NULL gives NULL, so each column is coalesced first. A bare "/"
    // then means that both printers are empty, whether stored as NULL or as ''.
    QCOMPARE(s.scalar(QStringLiteral("SELECT COALESCE(MPrint, '') || '/' || COALESCE(SPrint, '') FROM B_DepartMentChuPin WHERE Aut_ID = ?"),
                      {s.hot})
                 .toString(),
             QStringLiteral("/"));
    // 热菜 is the current row at the save, yet the edit made earlier on 面点 is written too: one save
    // covers all held rows.
    QCOMPARE(s.scalar(QStringLiteral("SELECT MPrint FROM B_DepartMentChuPin WHERE Aut_ID = ?"), {s.pastry}).toString(),
             QStringLiteral("Bar"));
    QCOMPARE(s.scalar(QStringLiteral("SELECT MPrint FROM B_DepartMentChuPin WHERE Aut_ID = ?"), {s.cold}).toString(),
             QStringLiteral("Cold"));

    // A failed write keeps the changes held.
    dlg.grdDepartments->setCurrentCell(1, 0);
    dlg.cbMainPrinter->setCurrentText(QStringLiteral("Hot"));
    // Dropping the table forces the next save to fail. This has to stay the last step, as nothing
    // after it can read the kitchens.
    QVERIFY(s.t.db().execRaw(QStringLiteral("DROP TABLE B_DepartMentChuPin")));
    QTest::mouseClick(dlg.btnSave, Qt::LeftButton);
    QCOMPARE(rec.texts.last(), QStringLiteral("保存出错，请检查！"));
    QVERIFY(dlg.hasPendingChanges());
}

void TstDbPrintSetup::floorAndTablePrinters()
{
    Setup s;
    QVERIFY(s.make());
    // Written before the dialog is built, so that it finds a stored printer that is not among the
    // names passed to it.
    QVERIFY(Registry::write(QStringLiteral("PBPrint"), QStringLiteral("Gone")));
    TFrmPrintSet dlg(s.t.db(), {QStringLiteral("Hot"), QStringLiteral("Bar")});
    dlg.show();
    QCOMPARE(dlg.cbFloorPrinter->currentText(), QString());
    QCOMPARE(dlg.cbTablePrinter->currentText(), QStringLiteral("Gone"));   // shown though not installed here

    // With nothing chosen the save is refused, and the read below confirms that no value was
    // stored.
    QTest::mouseClick(dlg.btnFloorSave, Qt::LeftButton);
    QCOMPARE(rec.texts.last(), QStringLiteral("请选择打印机！"));
    QCOMPARE(Registry::read(QStringLiteral("DLPrint")), QString());
    dlg.cbFloorPrinter->setCurrentText(QStringLiteral("Bar"));
    QTest::mouseClick(dlg.btnFloorSave, Qt::LeftButton);
    QCOMPARE(rec.texts.last(), QStringLiteral("保存成功！"));
    QCOMPARE(Registry::read(QStringLiteral("DLPrint")), QStringLiteral("Bar"));
    QTest::mouseClick(dlg.btnTableClear, Qt::LeftButton);
    // Clearing takes effect in the stored setting directly; no save click follows it.
    QCOMPARE(Registry::read(QStringLiteral("PBPrint")), QString());
    QCOMPARE(dlg.cbTablePrinter->currentText(), QString());
}

void TstDbPrintSetup::strategiesForDishes()
{
    Setup s;
    QVERIFY(s.make());
    TFrmPrintCL dlg(s.t.db());
    dlg.show();
    // Dishes in use without a strategy; only kitchens with a main printer to choose.
    QCOMPARE(column(dlg.grdDishes, 1), (QStringList{"清蒸鱼", "拍黄瓜"}));
    QCOMPARE(dlg.lblDishCount->text(), QStringLiteral("总量：2"));
    QCOMPARE(dlg.cbDepartment[0]->count(), 3);   // empty, 热菜, 凉菜
    QCOMPARE(dlg.cbDepartment[0]->findText(QStringLiteral("面点")), -1);
    // The filter matches part of a name: 黄瓜 finds 拍黄瓜. It is cleared again so that row 0 is 清蒸鱼
    // for the add that follows.
    dlg.edtDishName->setText(QStringLiteral("黄瓜"));
    QCOMPARE(column(dlg.grdDishes, 1), QStringList{"拍黄瓜"});
    dlg.edtDishName->clear();

    // Adding writes at once and takes the dish off the list.
    dlg.grdDishes->setCurrentCell(0, 0);
    QTest::mouseClick(dlg.btnAdd, Qt::LeftButton);
    QCOMPARE(column(dlg.grdDishes, 1), QStringList{"拍黄瓜"});
    QCOMPARE(column(dlg.grdStrategies, 1), QStringList{"清蒸鱼"});
    QCOMPARE(s.scalar(QStringLiteral("SELECT COUNT(*) FROM B_ChuPinPrint WHERE B_ChuPinAut_ID = ? AND C_ID = '001'"),
                      {s.fish})
                 .toInt(),
             1);
    // The three radio buttons choose between dishes with a strategy, all dishes in use, and dishes
    // without one. After the add these give 1, 2 and 1 rows.
    dlg.rbArranged->click();
    QCOMPARE(column(dlg.grdDishes, 1), QStringList{"清蒸鱼"});
    dlg.rbAll->click();
    QCOMPARE(dlg.grdDishes->rowCount(), 2);

    // A slot takes the department's name; "取消" writes the held edits too.
    dlg.cbDepartment[0]->setCurrentText(QStringLiteral("热菜"));
    dlg.cbFormat[0]->setCurrentText(QStringLiteral("格式二"));
    dlg.edtRemark[2]->setText(QStringLiteral("走快"));
    // setText() does not emit textEdited, so a real key press is needed to make the dialog take
    // the remark over. The cursor stands at the end after setText(), which turns 走快 into 走快a.
    QTest::keyClick(dlg.edtRemark[2], Qt::Key_A);   // textEdited
    QCOMPARE(dlg.grdStrategies->item(0, 2)->text(), QStringLiteral("热菜"));
    // The grid already shows 热菜 while the stored name is still empty: the edit is only held so
    // far.
    QCOMPARE(s.scalar(QStringLiteral("SELECT MName FROM B_ChuPinPrint")).toString(), QString());
    QTest::mouseClick(dlg.btnCancel, Qt::LeftButton);
    QSqlQuery q = s.t.db().newQuery();
    QVERIFY(s.t.db().exec(QStringLiteral("SELECT MB_Aut_ID, MName, MPrint, TRmark FROM B_ChuPinPrint"), {}, &q));
    QVERIFY(q.next());
    // Choosing a department fills both the id and the name. Index 0 of the control arrays maps to
    // the M columns and index 2 to the T columns, as the remark below shows.
    QCOMPARE(q.value(0).toLongLong(), s.hot);
    QCOMPARE(q.value(1).toString(), QStringLiteral("热菜"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("格式二"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("走快a"));
    // Ends the read before the dialog writes to the same table again.
    q.finish();

    // Clearing the department clears the name, so the slot makes no job.
    dlg.cbDepartment[0]->setCurrentIndex(0);
    // Called directly instead of clicked so that the result of the save can be checked as well as
    // its message.
    QVERIFY(dlg.btnSaveClick());
    QCOMPARE(rec.texts.last(), QStringLiteral("保存成功"));
    // The id is cast to text for the join, and NULL counts as 0, so "|0" stands for no name and no
    // department id.
    QCOMPARE(s.scalar(QStringLiteral("SELECT COALESCE(MName, '') || '|' || CAST(COALESCE(MB_Aut_ID, 0) AS VARCHAR(10)) "
                                     "FROM B_ChuPinPrint"))
                 .toString(),
             QStringLiteral("|0"));

    // 删除 writes at once and brings the dish back to the unarranged list.
    dlg.rbUnarranged->click();
    // The unarranged filter is switched on first, so the deleted strategy's dish has to reappear
    // beside 拍黄瓜, making two rows.
    QTest::mouseClick(dlg.btnDelete, Qt::LeftButton);
    QCOMPARE(dlg.grdStrategies->rowCount(), 0);
    QCOMPARE(s.scalar(QStringLiteral("SELECT COUNT(*) FROM B_ChuPinPrint")).toInt(), 0);
    QCOMPARE(dlg.grdDishes->rowCount(), 2);
}

void TstDbPrintSetup::batchFillsOnlyRowsWithoutDepartment()
{
    Setup s;
    QVERIFY(s.make());
    const qint64 other = s.insert("INSERT INTO B_ChuPin (C_ID, C_Name, isStop) VALUES (?,?,0)", {"004", "米饭"});
    // The three strategies cover the cases of a batch fill: this one is the source with its first
    // and third slots set, the next has no department and is to be filled, and the last has its
    // own department and must stay as it is.
    s.insert("INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, C_ID, C_Name, MB_Aut_ID, MName, MPrint, TB_Aut_ID, TName, "
             "TPrint) VALUES (?,?,?,?,?,?,?,?,?)",
             {s.fish, "001", "清蒸鱼", s.hot, "热菜", "格式一", s.cold, "凉菜", "格式三"});
    s.insert("INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, C_ID, C_Name) VALUES (?,?,?)", {s.salad, "002", "拍黄瓜"});
    s.insert("INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, C_ID, C_Name, MB_Aut_ID, MName, MPrint) VALUES (?,?,?,?,?,?)",
             {other, "004", "米饭", s.cold, "凉菜", "格式五"});
    TFrmPrintCL dlg(s.t.db());
    dlg.show();
    QCOMPARE(column(dlg.grdStrategies, 1), (QStringList{"清蒸鱼", "拍黄瓜", "米饭"}));

    // The current row needs a slot-1 department and format.
    dlg.grdStrategies->setCurrentCell(1, 0);
    QTest::mouseClick(dlg.btnBatch, Qt::LeftButton);
    QCOMPARE(rec.texts.last(), QStringLiteral("部门或格式没有选定"));

    dlg.grdStrategies->setCurrentCell(0, 0);
    QTest::mouseClick(dlg.btnBatch, Qt::LeftButton);
    // Only the middle row changes; 米饭 keeps 凉菜.
    QCOMPARE(column(dlg.grdStrategies, 2), (QStringList{"热菜", "热菜", "凉菜"}));
    // Column 7 is the format of the third slot. It stays empty for 米饭, so a row with a first
    // department is skipped whole and its empty slots are not filled one by one.
    QCOMPARE(column(dlg.grdStrategies, 7), (QStringList{"格式三", "格式三", ""}));
    // 退出 drops what was not written.
    dlg.btnExit->click();
    // The count of 1 is the source row itself; the copy in 拍黄瓜 was held in the grid and never
    // written.
    QCOMPARE(s.scalar(QStringLiteral("SELECT COUNT(*) FROM B_ChuPinPrint WHERE MName = '热菜'")).toInt(), 1);

    // A second dialog starts from the stored rows, so the same batch can be repeated and this time
    // saved.
    TFrmPrintCL again(s.t.db());
    again.show();
    again.grdStrategies->setCurrentCell(0, 0);
    QTest::mouseClick(again.btnBatch, Qt::LeftButton);
    QVERIFY(again.btnSaveClick());
    QSqlQuery q = s.t.db().newQuery();
    // Sorting by C_ID gives 001, 002, 004, the order of the expected strings.
    QVERIFY(s.t.db().exec(QStringLiteral("SELECT MName, MPrint, TName, TPrint FROM B_ChuPinPrint ORDER BY C_ID"), {}, &q));
    // The second string equals the first because the batch copies the third slot along with the
    // first. The last ends in "||" because its TName and TPrint are NULL and read as empty texts.
    const QStringList expected = {"热菜|格式一|凉菜|格式三", "热菜|格式一|凉菜|格式三", "凉菜|格式五||"};
    for (const QString &e : expected) {
        QVERIFY(q.next());
        QCOMPARE(QStringList({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                              q.value(3).toString()})
                     .join(QLatin1Char('|')),
                 e);
    }
}

// The test class is declared in a .cpp file, so its moc output has to be included below the class
// for the slots to be found.
ZQ_TEST_MAIN(TstDbPrintSetup)
#include "tst_db_printsetup.moc"
