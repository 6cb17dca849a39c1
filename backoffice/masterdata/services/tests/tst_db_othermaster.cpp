// Vendors, kitchens, stores, employees, gifts and departments on a real
// database: the tree presets of new records, what refuses a delete, the save
// right, and the set-up lists saved and cancelled together.
#include "CachedRecordSet.h"
#include "CategoryTree.h"
#include "Clock.h"
#include "DeleteRules.h"
#include "MasterFixture.h"
#include "OtherMasterData.h"
#include "SetupLists.h"
#include "TestDb.h"
#include "ZqTest.h"

using namespace zq::masterdata;
using zq::core::CategoryTree;
using zqtest::TestDb;

namespace {

// The mask that lets a save through, 30 in total. The tests for a missing right leave out 8 and
// pass 2 | 4 | 16, which is 22.
constexpr int AllRights = 2 | 4 | 8 | 16;

// The statement must be an INSERT without its own RETURNING. A failed insert gives 0, which
// callers can tell from a real key.
qint64 insertId(zq::Db &db, const QString &sql, const QVariantList &p)
{
    const auto v = db.scalar(sql + QStringLiteral(" RETURNING Aut_ID"), p);
    return v ? v->toLongLong() : 0;
}

// Two departments, a store and a kitchen of the kitchen department.
struct People {
    // No row refers to hall, so a test can give it exactly one use. kitchenDep is used by the
    // store and the kitchen, and store is used by the kitchen.
    qint64 hall = 0, kitchenDep = 0, store = 0, kitchen = 0;
    // The order matters: the store needs the id of kitchenDep, and the kitchen needs both that id
    // and the store's.
    bool seed(zq::Db &db)
    {
        hall = insertId(db, "INSERT INTO B_Department (DepID, DepName) VALUES ('01', '楼面部')", {});
        kitchenDep = insertId(db, "INSERT INTO B_Department (DepID, DepName) VALUES ('02', '厨房部')", {});
        store = insertId(db, "INSERT INTO B_Store (S_ID, S_Name, B_DepartMentAut_ID) VALUES ('01', '总仓', ?)", {kitchenDep});
        kitchen = insertId(db, "INSERT INTO B_DepartMentChuPin (DepC_ID, DepCName, B_DepartMentAut_ID, B_StoreAut_ID) "
                               "VALUES ('01', '热菜厨房', ?, ?)", {kitchenDep, store});
        // Fails if one of the four inserts gave 0, so tests can rely on the ids without checking
        // them again.
        return hall && kitchenDep && store && kitchen;
    }
};

// A new record made as the editor makes it under a tree node, then saved.
qint64 saveUnderNode(zq::Db &db, int moduleTag, const QString &node, const QString &code, CachedRecordSet &rec)
{
    // The module tag leads to the browser, and the browser names its editor. Taking the editor
    // from there keeps the two descriptors matched, as they would be in the running program.
    const BrowserDescriptor b = OtherMasterData::browser(moduleTag);
    const EditorDescriptor e = OtherMasterData::editor(b.editorNumber);
    // The node text is turned into a foreign key value here and handed to newRecord below together
    // with the column it belongs to; this is the link that the preset tests check.
    const TreeChoice c = chooseTreeNode(db, b, node);
    OtherMasterData::open(db, e, rec, 0);
    QVariantMap v = OtherMasterData::newRecord(db, zq::Clock::system(), QString(), e, b.treeFkField, c.treeFkValue);
    // Inserted after the defaults on purpose: insert replaces a proposed code or name that
    // newRecord may have filled in.
    v.insert(e.keyColumn, code);
    v.insert(e.nameColumn, QStringLiteral("新的") + code);
    rec.append(v);
    // A refused or failed save gives 0, so the caller needs a single check. Row 0 is the record
    // just appended.
    return OtherMasterData::save(db, rec, AllRights) == OtherMasterData::Save::Saved ? rec.autId(0) : 0;
}

} // namespace

// The tests open their own TestDb and compare table counts with fixed numbers, so they rely on
// these tables holding no rows of the same kind at the start.
class TestDbOtherMaster : public QObject {
    Q_OBJECT
private slots:

    // A kitchen, store or employee added under a department node lands in
    // that department; a gift under a kind gets that kind; under "全部" none.
    void presetsOfNewRecords_data()
    {
        QTest::addColumn<int>("module");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("expected"); // "dep": the kitchen department's Aut_ID
        // The numbers are module tags, and the column is the one the tree is expected to fill. It
        // is read back from the database after the save, so a preset that got lost while saving
        // would show as well.
        QTest::newRow("kitchen") << 2003 << "厨房部" << "B_DepartMentAut_ID" << "dep";
        QTest::newRow("store") << 2007 << "厨房部" << "B_DepartMentAut_ID" << "dep";
        // Despite its name, this employee column holds the id of a department: the value expected
        // here is a B_Department key, not a kitchen's.
        QTest::newRow("employee") << 2104 << "厨房部" << "B_DepartMentChuPinAut_ID" << "dep";
        // An empty expected value stands for NULL in the database, not for an empty text or 0.
        QTest::newRow("employee under 全部") << 2104 << "全部" << "B_DepartMentChuPinAut_ID" << "";
        QTest::newRow("gift by amount received") << 2105 << "按收款金额" << "LType" << "按收款金额";
        // Under the root a gift does not stay without a kind: it gets the default 按消费金额.
        // Departments have no such default and stay NULL.
        QTest::newRow("gift under 全部") << 2105 << "全部" << "LType" << "按消费金额";
    }
    void presetsOfNewRecords()
    {
        QFETCH(int, module);
        QFETCH(QString, node);
        QFETCH(QString, column);
        QFETCH(QString, expected);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        People p;
        QVERIFY(p.seed(t.db()));
        QVERIFY(t.db().exec("INSERT INTO B_LW (L_ID, L_Name, LType, Total) VALUES ('01', '果盘', '按收款金额', 300)"));
        CachedRecordSet rec;
        const qint64 id = saveUnderNode(t.db(), module, node, "88", rec);
        QVERIFY(id > 0);
        const QString table = OtherMasterData::browser(module).table;
        // Names of columns and tables cannot be bound, so they are put into the text from the
        // test's own table and the descriptor; the id is bound.
        const auto v = t.db().scalar(QStringLiteral("SELECT %1 FROM %2 WHERE Aut_ID = ?").arg(column, table), {id});
        // First makes sure that the row was found. A NULL in the column is a different case and is
        // checked with isNull below.
        QVERIFY(v);
        if (expected == QLatin1String("dep"))
            QCOMPARE(v->toLongLong(), p.kitchenDep);
        else if (expected.isEmpty())
            QVERIFY(v->isNull());
        else
            QCOMPARE(v->toString(), expected);
    }

    // A new employee: "女", not a manager, waiter or stopped. Saving an edit
    // never touches the password.
    void employeeDefaultsAndPassword()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        zq::Db &db = t.db();
        const EditorDescriptor e = OtherMasterData::editor(1007);
        // No tree column and no value are passed, as when the root is chosen, so what comes back
        // are the plain defaults of the employee editor.
        const QVariantMap v = OtherMasterData::newRecord(db, zq::Clock::system(), QString(), e, QString(), QString());
        QCOMPARE(v.value("Sex").toString(), QString("女"));
        for (const char *flag : {"isManger", "isServer", "isStop"})
            QCOMPARE(v.value(QLatin1String(flag)).toInt(), 0);
        // A column that is not among the editor's fields cannot be shown or typed over. The names
        // are compared without regard to case, so another spelling of PWD would be caught too.
        for (const EditField &f : e.fields)
            QVERIFY(f.column.compare("PWD", Qt::CaseInsensitive) != 0);
        // The list must not fetch the password either, neither by name nor through E.*, which
        // would bring in all columns of the employee.
        QVERIFY(!OtherMasterData::browser(2104).listSelect.contains("PWD", Qt::CaseInsensitive)
                && !OtherMasterData::browser(2104).listSelect.contains("E.*"));

        // The stored text is a marker: after an edit of the name it has to come back unchanged.
        const qint64 id = insertId(db, "INSERT INTO B_Employee (E_ID, E_Name, PWD) VALUES ('101', '老张', 'hash-kept')", {});
        CachedRecordSet rec;
        QVERIFY(OtherMasterData::open(db, e, rec, id));
        rec.setValue(0, "E_Name", "张师傅");
        QCOMPARE(OtherMasterData::save(db, rec, AllRights), OtherMasterData::Save::Saved);
        // Reads both columns of the row in one query: the name proves that the save took place,
        // and PWD that the save left it alone.
        const auto row = db.firstRow("SELECT E_Name, PWD FROM B_Employee WHERE Aut_ID = ?", {id});
        QCOMPARE(row->value(0).toString(), QString("张师傅"));
        QCOMPARE(row->value(1).toString(), QString("hash-kept"));
    }

    // Without the save right nothing is written and the change stays pending.
    void saveNeedsTheRight()
    {
        // The same pending row is saved twice, first without bit 8 and then with it, so nothing
        // but the mask can explain the two outcomes.
        TestDb t;
        ZQ_REQUIRE_DB(t);
        CachedRecordSet rec;
        QVERIFY(OtherMasterData::open(t.db(), OtherMasterData::editor(1009), rec, 0));
        // Appended straight to the set, without newRecord: the right is checked in save and does
        // not depend on how the row was made.
        rec.append({{"DepID", "09"}, {"DepName", "保安部"}});
        QCOMPARE(OtherMasterData::save(t.db(), rec, 2 | 4 | 16), OtherMasterData::Save::NoRight);
        QCOMPARE(OtherMasterData::messageOf(OtherMasterData::Save::NoRight), QString("1064"));
        QCOMPARE(mdtest::count(t.db(), "SELECT count(*) FROM B_Department"), 0);
        // The department is still waiting in memory, and the second save below needs nothing to be
        // entered again.
        QVERIFY(rec.hasPending());
        QCOMPARE(OtherMasterData::save(t.db(), rec, AllRights), OtherMasterData::Save::Saved);
        QCOMPARE(mdtest::count(t.db(), "SELECT count(*) FROM B_Department WHERE DepName = '保安部'"), 1);
    }

    // A row still used elsewhere cannot be deleted; once free it can.
    void deleteRefusals_data()
    {
        // A row names the table to delete from, the seeded record and one statement that makes it
        // used. An empty statement means that People already holds a use of it.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("what");   // which seeded row
        QTest::addColumn<QString>("use");    // the using row, inserted with ? = the row's Aut_ID
        // hall is chosen because nothing else refers to it, so the employee has to be the reason
        // for the refusal.
        QTest::newRow("department of an employee") << "B_Department" << "hall"
            << "INSERT INTO B_Employee (E_ID, E_Name, B_DepartMentChuPinAut_ID) VALUES ('1', 'a', ?)";
        // kitchenDep is the department of the seeded kitchen, and of the seeded store as well.
        QTest::newRow("department of a kitchen") << "B_Department" << "kitchenDep" << "";
        QTest::newRow("department of a store") << "B_Department" << "hall"
            << "INSERT INTO B_Store (S_ID, S_Name, B_DepartMentAut_ID) VALUES ('9', 'x', ?)";
        QTest::newRow("kitchen of a dish") << "B_DepartMentChuPin" << "kitchen"
            << "INSERT INTO B_ChuPin (C_ID, C_Name, B_DepartMentChuPinAut_ID) VALUES ('1', 'a', ?)";
        // The seeded kitchen draws from this store, which is enough to hold it.
        QTest::newRow("store of a kitchen") << "B_Store" << "store" << "";
        QTest::newRow("employee on a bill") << "B_Employee" << "employee"
            << "INSERT INTO XFMaster (BNo, tcB_EmployeeAut_ID) VALUES ('XF1', ?)";
        QTest::newRow("employee of a client") << "B_Employee" << "employee"
            << "INSERT INTO B_Client (C_ID, C_Name, B_EmployeeAut_ID) VALUES ('K1', 'c', ?)";
        QTest::newRow("gift handed out") << "B_LW" << "gift"
            << "INSERT INTO XFlwList (B_LWAut_ID) VALUES (?)";
        // Stock bills: each department, employee, kitchen and store a header names.
        const char *bill = "INSERT INTO BillMaster (BNo, BillType, %1) VALUES ('BM1', 5, ?)";
        // These cases differ just in the header column that names the record, so one INSERT
        // pattern serves them all. A column left out of the delete rules fails under its own row
        // name.
        const struct {
            const char *name, *table, *what, *column;
        } headers[] = {
            {"department of a stock bill", "B_Department", "hall", "B_DepmentAut_ID"},
            {"sending department of a transfer", "B_Department", "hall", "B_DepmentAut_ID_0"},
            {"employee who handled a stock bill", "B_Employee", "employee", "B_EmployeeAut_ID"},
            {"employee who received a stock bill", "B_Employee", "employee", "B_EmployeeAut_ID_I"},
            {"kitchen of a requisition", "B_DepartMentChuPin", "kitchen", "B_DepMentChuPinAut_ID"},
            {"store of a stock bill", "B_Store", "freeStore", "B_StoreAut_ID"},
            {"sending store of a transfer", "B_Store", "freeStore", "B_StoreAut_ID_O"},
            {"vendor of a stock bill", "B_Vendor", "vendor", "B_VendorAut_ID"},
        };
        // The column name replaces %1, while the ? stays in the text and is bound to the record's
        // id later. For example, the vendor row ends up as INSERT INTO BillMaster (BNo, BillType,
        // B_VendorAut_ID).
        for (const auto &h : headers)
            QTest::newRow(h.name) << h.table << h.what << QString::fromLatin1(bill).arg(QLatin1String(h.column));
        // The recipe run's history: the store, kitchen and material it consumed.
        const char *bom = "INSERT INTO tmpBOMStore (BillAut_ID, GAut_ID, %1) VALUES (1, %2, ?)";
        // Uses freeStore and not store: the seeded kitchen already holds store, so a refusal there
        // would say nothing about the recipe history. GAut_ID is set to 0 so that no material is
        // named.
        QTest::newRow("store in the recipe history") << "B_Store" << "freeStore"
            << QString::fromLatin1(bom).arg("B_StoreAut_ID", "0");
        QTest::newRow("kitchen in the recipe history") << "B_DepartMentChuPin" << "kitchen"
            << QString::fromLatin1(bom).arg("B_DepartMentChuPinAut_ID", "0");
        // Here the id goes into GAut_ID, the material consumed. The next row sets GAut_ID to 0 and
        // puts the id into B_ChuPinAut_ID, so the two columns are tested apart from each other.
        QTest::newRow("material in the recipe history") << "B_ChuPin" << "material"
            << "INSERT INTO tmpBOMStore (BillAut_ID, GAut_ID) VALUES (1, ?)";
        QTest::newRow("dish in the recipe history") << "B_ChuPin" << "material"
            << "INSERT INTO tmpBOMStore (BillAut_ID, GAut_ID, B_ChuPinAut_ID) VALUES (1, 0, ?)";
    }
    // Makes the candidates, adds the one use and then asks for the delete. The record must still
    // be there afterwards, so the verdict alone is not taken as proof.
    void deleteRefusals()
    {
        QFETCH(QString, table);
        QFETCH(QString, what);
        QFETCH(QString, use);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        zq::Db &db = t.db();
        People p;
        QVERIFY(p.seed(db));
        // The five rows added to those of People are not referred to by anything yet. They are
        // made for each case, also where the case needs just one of them.
        const QHash<QString, qint64> ids{
            {"hall", p.hall}, {"kitchenDep", p.kitchenDep}, {"store", p.store}, {"kitchen", p.kitchen},
            {"employee", insertId(db, "INSERT INTO B_Employee (E_ID, E_Name) VALUES ('E1', '甲')", {})},
            {"gift", insertId(db, "INSERT INTO B_LW (L_ID, L_Name) VALUES ('G1', '果盘')", {})},
            {"freeStore", insertId(db, "INSERT INTO B_Store (S_ID, S_Name) VALUES ('02', '分仓')", {})},
            {"vendor", insertId(db, "INSERT INTO B_Vendor (V_ID, V_Name) VALUES ('V1', '供货甲')", {})},
            {"material", insertId(db, "INSERT INTO B_ChuPin (C_ID, C_Name) VALUES ('9001', '鸡胸肉')", {})}};
        // An unknown name gives 0, and the next check stops the test there; otherwise a typing
        // error in the data table would look like a failed delete rule.
        const qint64 id = ids.value(what);
        QVERIFY(id > 0);
        // The database's own error text is printed when the insert fails, since the statement
        // comes from the data table and a wrong column would be hard to find otherwise.
        if (!use.isEmpty())
            QVERIFY2(db.exec(use, {id}), qPrintable(db.lastError()));
        QCOMPARE(DeleteRules::deleteRecord(db, table, id), DeleteRules::Result::InUse);
        QCOMPARE(mdtest::count(db, QStringLiteral("SELECT count(*) FROM %1 WHERE Aut_ID = ?").arg(table), {id}), 1);
        // The browsers' delete refuses it the same way.
        QCOMPARE(DeleteRules::check(db, table, id), DeleteRules::Result::InUse);
    }

    // The counterpart of the refusals: rules that refused too much would pass the test above and
    // fail here.
    void unusedRowsDelete()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        zq::Db &db = t.db();
        const qint64 dep = insertId(db, "INSERT INTO B_Department (DepID, DepName) VALUES ('07', '空部门')", {});
        const qint64 vendor = insertId(db, "INSERT INTO B_Vendor (V_ID, V_Name) VALUES ('1', '供货甲')", {});
        QCOMPARE(DeleteRules::deleteRecord(db, "B_Department", dep), DeleteRules::Result::Deleted);
        QCOMPARE(DeleteRules::deleteRecord(db, "B_Vendor", vendor), DeleteRules::Result::Deleted);
    }

    // The vendor trees: a category or area node in use by a vendor (or by a
    // vendor of a sub-node) cannot go.
    void vendorNodesInUse_data()
    {
        // Both trees follow the same pattern and differ in their own table and in the vendor
        // column that points to it.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::newRow("category") << "B_VendorType" << "B_VendorTypeAut_ID";
        QTest::newRow("area") << "B_Area" << "B_AreaAut_ID";
    }
    void vendorNodesInUse()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        zq::Db &db = t.db();
        // The two tables name their text column differently, AName for areas and TName for
        // categories, so the shared statements below take it as a parameter.
        const QString name = table == "B_Area" ? "AName" : "TName";
        // Makes a small tree: 01 with the sub-node 0101, and 02 beside it with nothing below. The
        // vendor is attached to 0101 and not to 01.
        insertId(db, QStringLiteral("INSERT INTO %1 (ID, %2) VALUES ('01', '上级')").arg(table, name), {});
        const qint64 child = insertId(db, QStringLiteral("INSERT INTO %1 (ID, %2) VALUES ('0101', '下级')").arg(table, name), {});
        insertId(db, QStringLiteral("INSERT INTO %1 (ID, %2) VALUES ('02', '空的')").arg(table, name), {});
        QVERIFY(db.exec(QStringLiteral("INSERT INTO B_Vendor (V_ID, V_Name, %1) VALUES ('1', 'v', ?)").arg(column), {child}));
        QCOMPARE(CategoryTree::deleteCategory(db, table, "0101"), CategoryTree::DeleteResult::HasItems);
        // Just checks that the parent stays. 01 has both a sub-node and a vendor below it, and the
        // test leaves open which of the two is reported.
        QVERIFY(CategoryTree::deleteCategory(db, table, "01") != CategoryTree::DeleteResult::Deleted);
        // The free node has to go, which shows that the refusals above come from the vendor and
        // not from the table as a whole.
        QCOMPARE(CategoryTree::deleteCategory(db, table, "02"), CategoryTree::DeleteResult::Deleted);
    }

    // "其他设置": one save writes the three lists; a refusal writes none and
    // keeps every pending change; cancel drops the changes of all three.
    void otherSettingsTogether()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        zq::Db &db = t.db();
        // A stored payment way is needed so that an edit of an existing row can be cancelled and
        // rolled back, not just new rows.
        QVERIFY(db.exec("INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES ('01', '现金', 1)"));
        SetupLists::OtherSettings s;
        QVERIFY(SetupLists::load(db, s));
        QCOMPARE(s.payWays.count(), 1);

        // A lambda because the same changes are made twice: the first round is cancelled, the
        // second is saved. It touches all three lists and leaves the stored payment way at row 0
        // and the new one at row 1.
        auto edit = [&s] {
            QVariantMap pay = SetupLists::newPayWay();
            pay.insert("P_ID", "02");
            pay.insert("PName", "美元");
            s.payWays.append(pay);
            s.addresses.append({{"CAddress", "幸福小区"}});
            s.phoneBook.append({{"CTel", "13900000001"}, {"CAddress", "幸福小区3栋"}});
            s.payWays.setValue(0, "PName", "人民币");
        };
        edit();
        // all() hands out pointers to the three sets, so cancelling through them acts on the lists
        // in s itself.
        for (CachedRecordSet *l : s.all())
            l->cancel();
        for (CachedRecordSet *l : s.all())
            QVERIFY(!l->hasPending());
        // The edited name is back to what was loaded, and the appended rows are gone. That is why
        // the second round can count on row 1 again.
        QCOMPARE(s.payWays.value(0, "PName").toString(), QString("现金"));

        // The database refuses the new payment way (PName may not be null).
        edit();
        // Just one row in one list is made invalid. The address, the phone entry and the renamed
        // payment way are all valid and must still not be written.
        s.payWays.setValue(1, "PName", QVariant());
        QString error;
        QCOMPARE(SetupLists::saveTogether(db, s.all(), AllRights, &error), SetupLists::Save::Failed);
        QCOMPARE(SetupLists::messageOf(SetupLists::Save::Failed), QString("1030"));
        QCOMPARE(mdtest::count(db, "SELECT count(*) FROM B_Address"), 0);
        QCOMPARE(mdtest::count(db, "SELECT count(*) FROM B_AddressTel"), 0);
        // The edit of the stored row has to be undone along with the new rows.
        QCOMPARE(mdtest::count(db, "SELECT count(*) FROM B_PayWay WHERE PName = '人民币'"), 0);
        for (CachedRecordSet *l : s.all())
            QVERIFY(l->hasPending());

        // Corrected, the same pending changes go in one save.
        s.payWays.setValue(1, "PName", "美元");
        // Nothing is entered again apart from the corrected name, so the changes written here are
        // those kept from the refused save.
        QCOMPARE(SetupLists::saveTogether(db, s.all(), AllRights), SetupLists::Save::Saved);
        // The test did not set Rate; the 1 comes from newPayWay.
        QCOMPARE(mdtest::count(db, "SELECT count(*) FROM B_PayWay WHERE PName = '美元' AND Rate = 1"), 1);
        QCOMPARE(mdtest::count(db, "SELECT count(*) FROM B_PayWay WHERE PName = '人民币'"), 1);
        QCOMPARE(mdtest::count(db, "SELECT count(*) FROM B_Address"), 1);
        QCOMPARE(mdtest::count(db, "SELECT count(*) FROM B_AddressTel WHERE CTel = '13900000001'"), 1);

        // A removal needs the right as much as an insert does: with mask 22 it is refused, and the
        // address stays in the database.
        s.addresses.remove(0);
        QCOMPARE(SetupLists::saveTogether(db, s.all(), 2 | 4 | 16), SetupLists::Save::NoRight);
        QCOMPARE(mdtest::count(db, "SELECT count(*) FROM B_Address"), 1);
    }

    // "出品备注": a group with ways is refused ("1072"); an empty one goes at
    // once; a way of a group not saved saves the group first.
    void processingWays()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        zq::Db &db = t.db();
        // Two groups are needed: 口味 holds a way and must be refused, 空类 is empty and can go. They
        // load in this order as rows 0 and 1.
        const qint64 taste = insertId(db, "INSERT INTO B_JG (J_ID, JGTYPE) VALUES ('01', '口味')", {});
        insertId(db, "INSERT INTO B_JG (J_ID, JGTYPE) VALUES ('02', '空类')", {});
        QVERIFY(db.exec("INSERT INTO B_JGWay (J_ID, JGWay, B_JGAut_ID) VALUES ('0101', '微辣', ?)", {taste}));
        SetupLists::ProcessingWays p;
        QVERIFY(SetupLists::loadGroups(db, p));
        QCOMPARE(p.groups.count(), 2);
        // Ways of the other group are loaded: the database still holds 微辣.
        QVERIFY(SetupLists::loadWays(db, p, 1));
        // With the ways of row 1 loaded, p.ways says nothing about row 0. The answer has to come
        // from a query, or the group would be deleted with its way still stored.
        QCOMPARE(SetupLists::deleteGroup(db, p, 0), SetupLists::GroupDelete::HasWays);
        QCOMPARE(mdtest::count(db, "SELECT count(*) FROM B_JG"), 2);
        // The group is gone from the table at once, without a call to saveTogether.
        QCOMPARE(SetupLists::deleteGroup(db, p, 1), SetupLists::GroupDelete::Deleted);
        QCOMPARE(mdtest::count(db, "SELECT count(*) FROM B_JG"), 1);

        // A new group, not saved, then a way of it.
        const int row = p.groups.append({{"J_ID", "03"}, {"JGTYPE", "做法"}});
        QVERIFY(SetupLists::loadWays(db, p, row));
        // A group without a key has no ways to look up, so loadWays succeeds and marks the state
        // with -1 instead of an id.
        QCOMPARE(p.groupId, -1);
        SetupLists::Save s = SetupLists::Save::Failed;
        // Adding a way would first have to save the new group, so a missing right stops it there:
        // the result is -1, the reason comes back through s, and B_JG keeps its single row.
        QCOMPARE(SetupLists::addWay(db, p, row, 2 | 4, &s), -1);
        QCOMPARE(s, SetupLists::Save::NoRight);
        QCOMPARE(mdtest::count(db, "SELECT count(*) FROM B_JG"), 1);
        // Returns the row of the new way in p.ways. The group has been written by now, because the
        // way needs the group's key for B_JGAut_ID.
        const int way = SetupLists::addWay(db, p, row, AllRights, &s);
        QVERIFY(way >= 0);
        const auto group = db.scalar("SELECT Aut_ID FROM B_JG WHERE JGTYPE = '做法'");
        QVERIFY(group && group->toLongLong() > 0);
        // groupId has moved from -1 to the new key, so further ways go to the same group.
        QCOMPARE(p.groupId, group->toLongLong());
        p.ways.setValue(way, "JGWay", "清蒸");
        // The way itself was still pending: addWay saved just the group, and the text had to be
        // filled in first.
        QCOMPARE(SetupLists::saveTogether(db, {&p.ways}, AllRights), SetupLists::Save::Saved);
        // JPrice was not set here, so the 0 comes from addWay, as does the link to the group.
        QCOMPARE(mdtest::count(db, "SELECT count(*) FROM B_JGWay WHERE JGWay = '清蒸' AND JPrice = 0 AND B_JGAut_ID = ?",
                               {group->toLongLong()}), 1);
    }

    // "单据备注": a new phrase takes the kind chosen in the tree.
    void phraseKinds_data()
    {
        // The kind is the text of the chosen node. The root and an empty choice name no kind, so
        // both fall back to 赠送.
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("kind");
        QTest::newRow("退菜") << "退菜" << "退菜";
        QTest::newRow("作废") << "作废" << "作废";
        QTest::newRow("全部") << "全部" << "赠送";
        QTest::newRow("none chosen") << "" << "赠送";
    }
    void phraseKinds()
    {
        QFETCH(QString, node);
        QFETCH(QString, kind);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        SetupLists::Remarks r;
        QVERIFY(SetupLists::load(t.db(), r));
        // Gives the defaults for a new phrase with the kind already set; the phrase text is added
        // by the test before the row is appended.
        QVariantMap v = SetupLists::newPhrase(node);
        v.insert("Memo", "客人不要了");
        r.phrases.append(v);
        QCOMPARE(SetupLists::saveTogether(t.db(), {&r.phrases}, AllRights), SetupLists::Save::Saved);
        // Matches kind and text together, so a phrase stored under a wrong kind gives 0 and fails.
        QCOMPARE(mdtest::count(t.db(), "SELECT count(*) FROM B_Memo WHERE mType = ? AND Memo = '客人不要了'", {kind}), 1);
    }
};

ZQ_TEST_MAIN(TestDbOtherMaster)
#include "tst_db_othermaster.moc"
