// Dishes: the one-transaction save of a dish with its recipe and processing
// ways, the new-record defaults, recipe lines, "生成简拼", the delete rules, the
// category editor's checks, the pickers' lists, pictures and kitchens.
#include "Browser.h"
#include "Clock.h"
#include "DeleteRules.h"
#include "DishCategories.h"
#include "DishService.h"
#include "MasterFixture.h"
#include "DishPickers.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace zq::masterdata;
using mdtest::count;
using zqtest::TestDb;

namespace {

// The rights mask passed to the saves. Bit 8 is the one a save needs: the full mask is 190, and
// kAll & ~8 is 182, which is refused with NoRight.
constexpr int kAll = 2 | 4 | 8 | 16 | 32 | 128;

// A new dish in category cat named name, with one recipe line of 9001 and one way.
void newDish(zq::Db &db, DishRecord &rec, qint64 cat, const QString &name, const QString &code)
{
    // Id 0 opens a record for a dish that does not exist yet. The QVERIFY and QCOMPARE here leave
    // just this helper when they fail; the failure is recorded, but the calling test runs on.
    QVERIFY(DishService::open(db, rec, 0));
    // The category travels as text, as the tree's preset does. A cat of 0 arrives as "0", which
    // the save later refuses as no category.
    QVariantMap v = DishService::newDefaults(db, zq::Clock::system(), "1", "B_ChuPinTypeAut_ID", QString::number(cat));
    v["C_Name"] = name;
    v["C_ID"] = code;
    rec.dish.append(v);
    // The return value is the index of the line, so the first line of a new record gives 0.
    QCOMPARE(DishService::AddBomLine(db, rec, "9001"), 0);
    DishService::addWayLine(rec, "01", "少辣", QStringLiteral("1.5"), QVariant());
}

} // namespace

class TestDbDishes : public QObject {
    Q_OBJECT
private slots:
    // The dish, its recipe and its ways are three record sets saved as one unit. A bad way line
    // must therefore keep the dish and the recipe line out too, and must leave the record in a
    // state that can be corrected and saved again.
    void saveWritesAllOrNothing()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        mdtest::Master m;
        QVERIFY(m.seed(t.db()));
        const qint64 dishesBefore = count(t.db(), "SELECT count(*) FROM B_ChuPin");

        DishRecord rec;
        newDish(t.db(), rec, m.cat["01"], "海参捞饭", "2001");
        // A way line the database refuses (JGWay may not be null).
        DishService::addWayLine(rec, "02", QString(), QVariant(), QVariant());
        // Sets a real NULL, so the refusal does not depend on how addWayLine stores the empty text
        // it was given.
        rec.ways.setValue(1, "JGWay", QVariant());
        QString error;
        QCOMPARE(DishService::save(t.db(), rec, kAll, &error), DishService::Save::Failed);
        QCOMPARE(DishService::messageOf(DishService::Save::Failed), QString("1030"));
        // Compared with the count taken before the save, since the seed has already put five rows
        // into this table. The recipe and way tables start empty and can be compared with 0.
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_ChuPin"), dishesBefore);
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_ChuPinBOM"), 0);
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_ChupinJGWay"), 0);
        // The input is kept: the dish is still new with both lines pending.
        QVERIFY(rec.isNew());
        // The lines have to survive in memory, or the user would have to type the recipe again
        // after a refusal.
        QCOMPARE(rec.bom.count(), 1);
        QCOMPARE(rec.ways.count(), 2);

        // Row 1 is the way with the null. The same record is saved again without being reopened,
        // which proves that the failed save left it usable.
        rec.ways.remove(1);
        QCOMPARE(DishService::save(t.db(), rec, kAll, &error), DishService::Save::Saved);
        const qint64 id = rec.autId();
        QVERIFY(id > 0);
        // CAut_ID is the dish that owns the line and B_ChuPinAut_ID the material in it. Neither
        // unit nor amount was given: 克 is the first unit of 9001, and 1 is the amount a new line
        // starts with.
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_ChuPinBOM WHERE CAut_ID = ? AND B_ChuPinAut_ID = ? AND G_Unit = '克' AND Amount = 1",
                       {id, m.dish["9001"]}), 1);
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_ChupinJGWay WHERE B_ChuPinAut_ID = ? AND JGWay = '少辣'", {id}), 1);
        // The empty JianPin got the quick initials (参 is C there).
        QCOMPARE(t.db().scalar("SELECT JianPin FROM B_ChuPin WHERE Aut_ID = ?", {id})->toString(), QString("HCLF"));

        // Reopened, a changed line and a typed JianPin are saved as they are.
        DishRecord again;
        // Opened by id, the record loads its lines along with the dish, so the changes below are
        // updates of stored rows.
        QVERIFY(DishService::open(t.db(), again, id));
        QCOMPARE(again.bom.count(), 1);
        again.bom.setValue(0, "G_Unit", "斤");
        // Lower case on purpose: had the save rebuilt or upper-cased the field, the check below
        // would find HCLF or HSLF instead.
        again.dish.setValue(0, "JianPin", "hslf");
        QCOMPARE(DishService::save(t.db(), again, kAll), DishService::Save::Saved);
        QCOMPARE(t.db().scalar("SELECT G_Unit FROM B_ChuPinBOM WHERE CAut_ID = ?", {id})->toString(), QString("斤"));
        QCOMPARE(t.db().scalar("SELECT JianPin FROM B_ChuPin WHERE Aut_ID = ?", {id})->toString(), QString("hslf"));
    }

    // The outcome is compared as an int and the message by its id. An empty category and a missing
    // right are separate refusals, so each row breaks just one of the two conditions.
    void saveRefusals_data()
    {
        QTest::addColumn<bool>("withCategory");
        QTest::addColumn<int>("mask");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        QTest::newRow("no category") << false << kAll << int(DishService::Save::NoCategory) << "1130";
        QTest::newRow("no save right") << true << (kAll & ~8) << int(DishService::Save::NoRight) << "1064";
    }
    // Shows that a refusal happens before anything is written, in contrast to the failed save
    // above, which the database itself turned down.
    void saveRefusals()
    {
        QFETCH(bool, withCategory);
        QFETCH(int, mask);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        mdtest::Master m;
        QVERIFY(m.seed(t.db()));
        DishRecord rec;
        // The record is complete apart from the category, with a recipe line and a way, so there
        // would be something to find if the save went ahead in part.
        newDish(t.db(), rec, withCategory ? m.cat["01"] : 0, "新菜", "2002");
        const DishService::Save s = DishService::save(t.db(), rec, mask);
        QCOMPARE(int(s), outcome);
        QCOMPARE(DishService::messageOf(s), message);
        // Neither the dish nor its lines reach the database.
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_ChuPin WHERE C_ID = '2002'"), 0);
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_ChuPinBOM") + count(t.db(), "SELECT count(*) FROM B_ChupinJGWay"), 0);
    }

    // "连续新增": the next record takes the next code and the same category.
    void nextNewRecord()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        mdtest::Master m;
        QVERIFY(m.seed(t.db()));
        const QString cat = QString::number(m.cat["0101"]);
        DishRecord rec;
        QVERIFY(DishService::open(t.db(), rec, 0));
        QVariantMap first = DishService::newDefaults(t.db(), zq::Clock::system(), "1", "B_ChuPinTypeAut_ID", cat);
        // The code is generated, and the test leaves its format open: it must exist here and must
        // change after the save.
        QVERIFY(!first["C_ID"].toString().isEmpty());
        first["C_Name"] = "一";
        rec.dish.append(first);
        QCOMPARE(DishService::save(t.db(), rec, kAll), DishService::Save::Saved);
        const QVariantMap second = DishService::newDefaults(t.db(), zq::Clock::system(), "1", "B_ChuPinTypeAut_ID", cat);
        QVERIFY(second["C_ID"].toString() != first["C_ID"].toString());
        QCOMPARE(second["B_ChuPinTypeAut_ID"].toString(), cat);
        QCOMPARE(second["isMertic"].toInt(), 0);
        // No preset (the root was chosen): no category.
        QVERIFY(!DishService::newDefaults(t.db(), zq::Clock::system(), "1", "B_ChuPinTypeAut_ID", "").contains("B_ChuPinTypeAut_ID"));
    }

    void addBomLine_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("editRow");
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("unit");
        QTest::newRow("new line") << "9001" << -1 << 1 << 2 << "克";
        QTest::newRow("overwrites the edited line") << "9002" << 0 << 0 << 1 << "克";
        QTest::newRow("unknown code") << "7777" << -1 << -1 << 1 << "";
        // A code shared by two items names no single one, so it is refused and not settled by
        // taking the first match.
        QTest::newRow("code of two items") << "DUP" << -1 << -1 << 1 << "";
        // Read as SQL this text would match every item; bound as a value it matches no code.
        QTest::newRow("a quote is a value") << "9001' OR '1'='1" << -1 << -1 << 1 << "";
    }
    void addBomLine()
    {
        QFETCH(QString, code);
        QFETCH(int, editRow);
        QFETCH(int, result);
        QFETCH(int, lines);
        QFETCH(QString, unit);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        mdtest::Master m;
        QVERIFY(m.seed(t.db()));
        // Both rows carry the same code, which the table accepts. They have to exist before
        // AddBomLine looks the code up.
        QVERIFY(t.db().exec("INSERT INTO B_ChuPin (C_ID, C_Name) VALUES ('DUP', 'a'), ('DUP', 'b')"));
        DishRecord rec;
        // An existing dish is opened here, so a new line can carry its CAut_ID at once, before any
        // save.
        QVERIFY(DishService::open(t.db(), rec, m.dish["1001"]));
        QCOMPARE(DishService::AddBomLine(t.db(), rec, "9002"), 0);
        QCOMPARE(DishService::AddBomLine(t.db(), rec, code, editRow), result);
        QCOMPARE(rec.bom.count(), lines);
        // A refused code has no line to read, and -1 would not be a valid row index.
        if (result >= 0) {
            QCOMPARE(rec.bom.value(result, "G_ID").toString(), code);
            QCOMPARE(rec.bom.value(result, "G_Unit").toString(), unit);
            // An overwritten line has to keep its link to the dish, as an appended one has to get
            // it.
            QCOMPARE(rec.bom.value(result, "CAut_ID").toLongLong(), m.dish["1001"]);
        }
    }

    // The unit list follows the unit names, not the rates: 9002 has rates for units 2 and 3 as
    // well, yet offers one unit. The result is dereferenced without a check, so both codes must be
    // in the seed.
    void materialUnits()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        mdtest::Master m;
        QVERIFY(m.seed(t.db()));
        QCOMPARE(DishService::materialByCode(t.db(), "9001")->units(), (QStringList{"克", "斤", "箱"}));
        // Units 2 and 3 empty: only the first is offered.
        QCOMPARE(DishService::materialByCode(t.db(), "9002")->units(), QStringList{"克"});
    }

    // Rebuilds the initials of the whole table in one call. The return value is the number of
    // dishes handled, or -1 without right 8.
    void regenerateJianPin()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        mdtest::Master m;
        QVERIFY(m.seed(t.db()));
        // Gives 1001 a typed value and a name that ends in a Latin letter, so that one row shows
        // both the replacing and the upper-casing.
        QVERIFY(t.db().exec("UPDATE B_ChuPin SET C_Name = '海参a', JianPin = 'typed' WHERE C_ID = '1001'"));
        QCOMPARE(DishService::regenerateJianPin(t.db(), kAll & ~8), -1);
        QCOMPARE(t.db().scalar("SELECT JianPin FROM B_ChuPin WHERE C_ID = '1001'")->toString(), QString("typed"));
        int last = 0;
        // Bit 8 alone is enough. The callback receives the running count, and its last call must
        // report all five seeded rows, materials and the stopped dish included.
        QCOMPARE(DishService::regenerateJianPin(t.db(), 8, nullptr, [&](int done, int) { last = done; }), 5);
        QCOMPARE(last, 5);
        // Typed values are replaced too; the full walk reads 参 as S and upper-cases.
        QCOMPARE(t.db().scalar("SELECT JianPin FROM B_ChuPin WHERE C_ID = '1001'")->toString(), QString("HSA"));
        QCOMPARE(t.db().scalar("SELECT JianPin FROM B_ChuPin WHERE C_ID = '9001'")->toString(), QString("HG"));
    }

    // The user column picks which table gets a row that refers to the victim, so a refusal can be
    // traced to one kind of use. "recipe" needs no extra insert, because the test's own set-up
    // puts 9001 into the recipe of 1001.
    void deleteRules_data()
    {
        QTest::addColumn<QString>("victim");
        QTest::addColumn<QString>("user");     // the table that uses the victim, "" none
        QTest::addColumn<int>("result");
        // Rows that belong to the dish itself must not count as uses, or a dish with a recipe
        // could not be deleted at all.
        QTest::newRow("dish with its own lines") << "1001" << "" << int(DeleteRules::Result::Deleted);
        QTest::newRow("material in another recipe") << "9001" << "recipe" << int(DeleteRules::Result::InUse);
        QTest::newRow("item of a set meal") << "1002" << "setmeal" << int(DeleteRules::Result::InUse);
        QTest::newRow("line of a sales bill") << "1002" << "sale" << int(DeleteRules::Result::InUse);
        QTest::newRow("line of a stock bill") << "9001" << "stockbill" << int(DeleteRules::Result::InUse);
        QTest::newRow("held in a store") << "9001" << "stock" << int(DeleteRules::Result::InUse);
        QTest::newRow("gone already") << "none" << "" << int(DeleteRules::Result::NotFound);
    }
    // Builds the same base for each row, adds the one use under test and then checks both the
    // verdict and the row count, so a refusal that deleted something anyway would be noticed.
    void deleteRules()
    {
        QFETCH(QString, victim);
        QFETCH(QString, user);
        QFETCH(int, result);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        mdtest::Master m;
        QVERIFY(m.seed(t.db()));
        zq::Db &db = t.db();
        // 1001 owns a recipe line of 9001, a way and a print strategy.
        DishRecord rec;
        // The recipe line and the way go through the service, as the editor would save them; the
        // print strategy is inserted directly.
        QVERIFY(DishService::open(db, rec, m.dish["1001"]));
        DishService::AddBomLine(db, rec, "9001");
        DishService::addWayLine(rec, "01", "少辣", 0, QVariant());
        QCOMPARE(DishService::save(db, rec, kAll), DishService::Save::Saved);
        QVERIFY(db.exec("INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, MB_Aut_ID) VALUES (?, ?)", {m.dish["1001"], m.kitchen["热菜部"]}));
        // 99999 lies far above the ids that the few rows of this test get, so it stands for a dish
        // that is already gone.
        const qint64 id = victim == "none" ? 99999 : m.dish[victim];
        // The set meal, and the sales bill below, are given the master key 1 without a master row
        // being made; the column that names the dish is what makes it used.
        if (user == "setmeal")
            QVERIFY(db.exec("INSERT INTO B_TaoCanBOM (B_TalCanAut_ID, B_ChuPinAut_ID) VALUES (1, ?)", {id}));
        if (user == "sale")
            QVERIFY(db.exec("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID) VALUES (1, ?)", {id}));
        // 9001 is also in the recipe of 1001, which would refuse the delete by itself. That line
        // has to go first, or the row would pass without proving anything about stock.
        if (user == "stockbill" || user == "stock") {
            // Only the stock row or the bill line holds it, not the recipe.
            QVERIFY(db.exec("DELETE FROM B_ChuPinBOM WHERE B_ChuPinAut_ID = ?", {id}));
            QVERIFY(user == "stock"
                        ? db.exec("INSERT INTO S_StoreSum (B_StoreAut_ID, B_GoodsAut_ID) VALUES (1, ?)", {id})
                        : db.exec("INSERT INTO BillDetail (BNo, B_GoodsAut_ID) VALUES ('RK1', ?)", {id}));
        }
        const qint64 rowsBefore = count(db, "SELECT count(*) FROM B_ChuPin");
        QCOMPARE(int(DeleteRules::deleteRecord(db, "B_ChuPin", id)), result);
        const bool deleted = result == int(DeleteRules::Result::Deleted);
        QCOMPARE(count(db, "SELECT count(*) FROM B_ChuPin"), rowsBefore - (deleted ? 1 : 0));
        // The delete has to take the dish's recipe lines, ways and print strategies with it, or
        // they would be left pointing at an id that no longer exists.
        if (victim == "1001") {
            for (const char *sql : {"SELECT count(*) FROM B_ChuPinBOM WHERE CAut_ID = ?", "SELECT count(*) FROM B_ChupinJGWay WHERE B_ChuPinAut_ID = ?",
                                    "SELECT count(*) FROM B_ChuPinPrint WHERE B_ChuPinAut_ID = ?"})
                QCOMPARE(count(db, sql, {id}), 0);
        }
    }

    // Goes through the three ends of confirmDelete in order: refused as in use, declined by the
    // user, confirmed. The recording messenger takes the place of the dialogs and gives the preset
    // answer.
    void confirmDeleteMessages()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        mdtest::Master m;
        QVERIFY(m.seed(t.db()));
        DishRecord rec;
        QVERIFY(DishService::open(t.db(), rec, m.dish["1001"]));
        // Saved below, this recipe line is what makes 9001 a used material, while 9002 stays free
        // to be deleted.
        DishService::AddBomLine(t.db(), rec, "9001");
        QCOMPARE(DishService::save(t.db(), rec, kAll), DishService::Save::Saved);
        mdtest::IdMessenger msg;
        zq::core::Messenger::install(&msg);
        // Used: refused before asking.
        QVERIFY(!DeleteRules::confirmDelete(t.db(), "B_ChuPin", m.dish["9001"]));
        QCOMPARE(msg.messages, QStringList{"有数据关联不可以删除！"});
        // A question before the check would ask the user to confirm a delete that cannot happen.
        QVERIFY(msg.ids.isEmpty());
        // Asked and declined: nothing goes.
        msg.answer = false;
        QVERIFY(!DeleteRules::confirmDelete(t.db(), "B_ChuPin", m.dish["9002"]));
        QCOMPARE(msg.ids, QStringList{"1640"});
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_ChuPin WHERE Aut_ID = ?", {m.dish["9002"]}), 1);
        msg.answer = true;
        // The same material as before: with nothing changed but the answer, the delete goes
        // through.
        QVERIFY(DeleteRules::confirmDelete(t.db(), "B_ChuPin", m.dish["9002"]));
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_ChuPin WHERE Aut_ID = ?", {m.dish["9002"]}), 0);
        // The messenger is installed by address and msg is local to this test, so it has to be
        // taken out before msg is destroyed.
        zq::core::Messenger::install(nullptr);
    }

    // An empty message means that the category was saved. The rows keep the other fields valid, so
    // each refusal can come from just one check.
    void categoryEditor_data()
    {
        QTest::addColumn<QString>("editCode"); // "" a new category
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty code") << "" << "" << "新" << "编号内容不能为空!";
        // Codes grow by two characters for each tree level, 01 and then 0101, so a code of three
        // characters fits no level.
        QTest::newRow("odd length") << "" << "010" << "新" << "编号长度应该是偶数位！";
        // The name is a single blank: blanks alone count as empty.
        QTest::newRow("empty name") << "" << "04" << " " << "出品类别内容不能为空!";
        QTest::newRow("new with a used code") << "" << "01" << "新" << "编号已经存在!";
        QTest::newRow("changed to a used code") << "03" << "0101" << "酒水" << "编号已经存在!";
        // The check for a used code has to leave out the category being edited, or a mere change
        // of name would be refused.
        QTest::newRow("kept code") << "03" << "03" << "酒水饮料" << "";
        // Five levels deep, and saved although its parents 010101 and 01010101 are not in the
        // seed.
        QTest::newRow("ten characters") << "" << "0101010101" << "深" << "";
        QTest::newRow("quote in the name") << "" << "05" << "O'Brien's" << "";
    }
    // One save serves both new and edited categories. A loaded category brings its Aut_ID along
    // and is updated; an untouched DishCategory is inserted.
    void categoryEditor()
    {
        QFETCH(QString, editCode);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, message);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        mdtest::Master m;
        QVERIFY(m.seed(t.db()));
        DishCategory c;
        if (!editCode.isEmpty())
            QVERIFY(DishCategories::load(t.db(), editCode, &c));
        c.id = code;
        c.name = name;
        const qint64 before = count(t.db(), "SELECT count(*) FROM B_ChuPinType");
        QCOMPARE(DishCategories::save(t.db(), c), message);
        // The number of rows may grow just for a new category that was accepted; a refusal and an
        // edit both leave it as it was.
        const qint64 added = message.isEmpty() && editCode.isEmpty() ? 1 : 0;
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_ChuPinType"), before + added);
        // Matches on Aut_ID too, so for a new category save must have put the generated key back
        // into c.
        if (message.isEmpty())
            QCOMPARE(count(t.db(), "SELECT count(*) FROM B_ChuPinType WHERE ID = ? AND TName = ? AND Aut_ID = ?", {code, name, c.autId}), 1);
    }

    // The seed gives each list something to leave out: 1003 is stopped, 1001 and 9002 are not kept
    // in stock, and 9001 and 9002 are materials.
    void pickerLists_data()
    {
        QTest::addColumn<int>("kind"); // 0 recipe materials, 1 recipe items, 2 goods stock, 3 goods dishes
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("materials") << 0 << QStringList{"9001", "9002"};
        // A stopped dish can still have its recipe edited, so 1003 stays in this list.
        QTest::newRow("items, stopped ones too") << 1 << QStringList{"1001", "1002", "1003"};
        // 1003 is a stock item as well but is stopped, so 1002 and 9001 remain.
        QTest::newRow("stock goods, never stopped") << 2 << QStringList{"1002", "9001"};
        QTest::newRow("sale items, never stopped") << 3 << QStringList{"1001", "1002"};
    }
    void pickerLists()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, codes);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        mdtest::Master m;
        QVERIFY(m.seed(t.db()));
        // Maps the kind to a call: 0 and 1 ask bomPickerList for materials or items, 2 and 3 ask
        // goodsList for stock goods or sale items. The codes are compared in order, so the sorting
        // of the lists is checked too.
        const SqlCondition sql = kind < 2 ? DishPickers::bomPickerList(kind == 0) : DishPickers::goodsList(kind == 3);
        RecordTable table;
        QVERIFY(table.load(t.db(), sql));
        QStringList got;
        for (int r = 0; r < table.rowCount(); ++r)
            got << table.value(r, "C_ID").toString();
        QCOMPARE(got, codes);
    }

    // The panel beside the goods list shows the units of the chosen row from data the list has
    // already loaded; unitsOf gets the view and a row, and no database.
    void goodsUnitsPanel()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        mdtest::Master m;
        QVERIFY(m.seed(t.db()));
        QVERIFY(t.db().exec("UPDATE B_ChuPin SET UPrice1 = '0.02', UPrice2 = '9.5', Price = '0.01' WHERE C_ID = '9001'"));
        RecordTable table;
        QVERIFY(table.load(t.db(), DishPickers::goodsList(false)));
        RecordView view;
        view.setTable(&table);
        // Looks the row up by id, because the position of 9001 depends on which goods the list
        // holds and how the view orders them.
        const int row = view.viewRowOfId(m.dish["9001"]);
        const auto units = DishPickers::unitsOf(view, row);
        QCOMPARE(units.size(), 3);
        QCOMPARE(units[0].unit, QString("克"));
        // The first unit is the base the others are measured in, so its rate is 1. The 500 for 斤
        // is the seeded Rate2: one 斤 is 500 克.
        QCOMPARE(units[0].rate, QString("1"));
        QCOMPARE(units[1].unit, QString("斤"));
        QCOMPARE(units[1].rate, QString("500"));
        // Stored as 9.5 and shown with two decimals. UPrice2 belongs to the second unit.
        QCOMPARE(units[1].salePrice, QString("9.50"));
    }

    // Needs no database: pictures are files named after the dish id below the application folder,
    // and the format is judged by reading the content and not by the file name.
    void pictures()
    {
        QTemporaryDir app;
        QImage img(6, 5, QImage::Format_RGB32);
        img.fill(Qt::red);
        const QString bmp = app.filePath("in.bmp"), png = app.filePath("in.png"), fake = app.filePath("fake.bmp");
        QVERIFY(img.save(bmp, "BMP"));
        QVERIFY(img.save(png, "PNG"));
        QFile f(fake);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Starts with the two letters that mark a BMP file, so a check of the signature alone
        // would let it through; the image has to be readable as a whole.
        f.write("BM not really a bitmap");
        // Closed before use, so that the buffered text is on disk when storePicture opens the
        // file.
        f.close();
        QString written;
        // Not a readable BMP (even when named .bmp): nothing is copied.
        QCOMPARE(DishService::storePicture(png, app.path(), "img", 7, false), DishService::Picture::NotBmp);
        QCOMPARE(DishService::storePicture(fake, app.path(), "img", 7, false), DishService::Picture::NotBmp);
        QVERIFY(!QFile::exists(DishService::pictureFile(app.path(), "img", 7)));
        // The test makes no img folder, so storePicture has to create the target path itself. It
        // reports the path through the last argument, which must agree with pictureFile.
        QCOMPARE(DishService::storePicture(bmp, app.path(), "img", 7, false, &written), DishService::Picture::Stored);
        QCOMPARE(written, DishService::pictureFile(app.path(), "img", 7));
        QVERIFY(QFile::exists(app.filePath("img/chupin/7.bmp")));
        // Learning mode writes beside it, into schupin.
        QCOMPARE(DishService::storePicture(bmp, app.path(), "img", 8, true, &written), DishService::Picture::Stored);
        QVERIFY(QFile::exists(app.filePath("img/schupin/8.bmp")));
        // Dish 8 must not appear in the normal folder, or trying things out in learning mode would
        // change the real pictures.
        QVERIFY(!QFile::exists(app.filePath("img/chupin/8.bmp")));
    }

    // Takes pairs of dish id and kitchen id in one call, and the dishes start out in another
    // kitchen.
    void kitchenAssignment()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        mdtest::Master m;
        QVERIFY(m.seed(t.db()));
        QVERIFY(KitchenAssignment::apply(t.db(), {{m.dish["1001"], m.kitchen["热菜部"]}, {m.dish["1002"], m.kitchen["热菜部"]}}));
        // 1001 and 1002 moved over from 凉菜部, while 1003 was in 热菜部 from the seed: three in total.
        QCOMPARE(count(t.db(), "SELECT count(*) FROM B_ChuPin WHERE B_DepartMentChuPinAut_ID = ?", {m.kitchen["热菜部"]}), 3);
    }
};

ZQ_TEST_MAIN(TestDbDishes)
#include "tst_db_dishes.moc"
