// Guests' stored drinks: account numbers from the numbering rule, saves as one
// transaction each, deletion only of accounts with nothing stored, and taking
// an item out only while it is still stored, also when two stations race.
#include "StoredDrinks.h"

#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "DbValues.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QTest>
#include <QThread>

#include <atomic>

using namespace zq;
using namespace zq::dinein;
using zqtest::insertId;
using zqtest::intOf;
using zqtest::textOf;

namespace {

// The day is part of the expected account numbers: 4 May 2026 gives the 260504 in CJ2605040001.
// Changing it means changing those literals too.
const QDateTime kNow(QDate(2026, 5, 4), QTime(21, 10, 0));

// Account A of 王先生 holds two items: one stored, one taken out on 1 May.
struct Fixture {
    // The ids stay 0 until build() has inserted the rows, and build() reads a 0 as a failed
    // insert. Tests must not use them before checking its result.
    qint64 account = 0, stored = 0, taken = 0;
    bool build(Db &db)
    {
        // The account goes in first because both items carry its id. Its number is written
        // directly and draws nothing from the numbering rule.
        account = insertId(db, "INSERT INTO C_JSCF (JID, JMan, Tel, JDate, operator) VALUES ('CJ1', '王先生', '139', ?, '管理员')",
                           {dates::toDb(kNow.addDays(-30))});
        // Stored on 4 April for 15 days, so the period ended on 19 April, before kNow. The tests
        // still expect takeOut() to accept this item: being overdue does not block it.
        stored = insertId(db, "INSERT INTO C_JSCFDetail (C_JSCFAut_ID, JSContent, CFDate, KDateNum, COperator, Status) "
                              "VALUES (?, '茅台 半瓶', ?, 15, '小李', '存放')",
                          {account, dates::toDb(kNow.addDays(-30))});
        taken = insertId(db, "INSERT INTO C_JSCFDetail (C_JSCFAut_ID, JSContent, CFDate, KDateNum, COperator, Status, QZDate, QOperator) "
                             "VALUES (?, '干红 1瓶', ?, 15, '小李', '已取', ?, '小张')",
                         {account, dates::toDb(kNow.addDays(-30)), dates::toDb(QDateTime(QDate(2026, 5, 1), QTime(20, 0)))});
        return account && stored && taken;
    }
};

// A table name cannot be bound as a ? parameter, so it is put into the SQL text; pass only
// literals from the tests. The count covers the whole table, which is why each test starts from
// its own TestDb.
int rows(Db &db, const char *table)
{
    return intOf(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
}

} // namespace

// Each database test builds its own TestDb and a clock fixed at kNow, so row counts, ids and times
// are known beforehand. keepDays and search call static functions and need neither.
class TestStoredDrinks : public QObject {
    Q_OBJECT

private slots:
    // "新增" draws the number of rule C_JSCF at once: an account given up
    // leaves a gap; a new item needs a saved account.
    void newAccountsAndItems()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        FixedClock clock(kNow);
        StoredDrinks drinks(t.db(), clock);

        const auto first = drinks.newAccount(QStringLiteral("7"), QStringLiteral("收银甲"));
        QVERIFY(first);
        // The number is CJ, the clock's date as yyMMdd and a four-digit count, here 0001 as the
        // first draw in a new database.
        QCOMPARE(first->JID, QStringLiteral("CJ2605040001"));
        QCOMPARE(first->JDate, kNow);
        QCOMPARE(first->operatorName, QStringLiteral("收银甲"));
        // An id of 0 marks an account that has a number but no row yet.
        QCOMPARE(first->id, qint64(0));

        DrinkItem item;
        // The refusal follows from the id of 0: an item could not refer to an account that has no
        // row.
        QCOMPARE(drinks.newItem(*first, &item).messageId, QStringLiteral("1068"));

        const auto second = drinks.newAccount(QStringLiteral("7"), QStringLiteral("收银甲"));
        QVERIFY(second);
        QCOMPARE(second->JID, QStringLiteral("CJ2605040002"));   // the first was given up
        // The first list holds accounts to write, the second ids to delete. An account with id 0
        // is inserted, and its new id comes back in ids at the same position.
        const auto saved = drinks.saveAccounts({*second}, {});
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        // One row after two draws shows that newAccount() alone writes no account row.
        QCOMPARE(rows(t.db(), "C_JSCF"), 1);

        DrinkAccount account = *second;
        // The save was given a copy, so the caller has to carry the new id over before it can add
        // items.
        account.id = saved.ids.value(0);
        QVERIFY(drinks.newItem(account, &item).ok());
        QCOMPARE(item.accountId, account.id);
        QCOMPARE(item.CFDate, kNow);
        QCOMPARE(item.KDateNum, 15);
        QCOMPARE(item.Status, QStringLiteral("存放"));
        item.JSContent = QStringLiteral("五粮液 一瓶");
        const auto items = drinks.saveItems(account.id, {item}, {});
        QVERIFY2(items.ok(), qPrintable(items.error));
        const auto back = drinks.items(account.id);
        QVERIFY(back && back->size() == 1);
        QCOMPARE(back->at(0).JSContent, QStringLiteral("五粮液 一瓶"));
        QCOMPARE(back->at(0).CFDate, kNow);
        // An item not yet taken out has no take-out time, and that must read back as an invalid
        // QDateTime, not as some default date.
        QVERIFY(!back->at(0).QZDate.isValid());
    }

    void keepDays_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("days");   // -1: refused
        QTest::newRow("default") << "15" << 15;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("blanks around") << " 30 " << 30;
        QTest::newRow("negative") << "-1" << -1;
        // QString::toInt() would accept a leading plus sign, so this row holds the parser to a
        // stricter rule than a plain conversion.
        QTest::newRow("plus sign") << "+3" << -1;
        QTest::newRow("fraction") << "1.5" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("letters") << "十五" << -1;
        // 99999999999 is above 2147483647, the largest 32-bit int; it must be refused and not
        // wrapped or cut off.
        QTest::newRow("too large") << "99999999999" << -1;
    }
    void keepDays()
    {
        QFETCH(QString, text);
        QFETCH(int, days);
        const auto parsed = StoredDrinks::parseKeepDays(text);
        // A refused text gives an empty optional, shown here as -1 so that one int column can hold
        // both outcomes.
        QCOMPARE(parsed.value_or(-1), days);
    }

    // What deleting an account does, by what it still holds; a refused delete
    // takes the other changes of the same save back with it.
    void deleteAccount_data()
    {
        QTest::addColumn<bool>("takeStoredFirst");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("an item still stored") << false << false;
        QTest::newRow("every item taken out") << true << true;
    }
    void deleteAccount()
    {
        QFETCH(bool, takeStoredFirst);
        QFETCH(bool, deleted);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.build(t.db()));
        FixedClock clock(kNow);
        StoredDrinks drinks(t.db(), clock);
        const qint64 other = insertId(t.db(), "INSERT INTO C_JSCF (JID, JMan) VALUES ('CJ2', '李女士')");
        // The fixture's other item is already taken out, so taking this one leaves the account
        // with nothing stored.
        if (takeStoredFirst)
            QVERIFY(drinks.takeOut(f.stored, QStringLiteral("小张"), QString()).ok());

        // Having an existing id, this account is updated and not inserted.
        DrinkAccount renamed;
        renamed.id = other;
        renamed.JID = QStringLiteral("CJ2");
        renamed.JMan = QStringLiteral("李女士(改)");
        // The rename is valid by itself and shares the save with the deletion, so its fate shows
        // whether both run in one transaction.
        const auto r = drinks.saveAccounts({renamed}, {f.account});
        if (!deleted) {
            QCOMPARE(int(r.status), int(DrinkResult::Status::Refused));
            QCOMPARE(r.messageId, QStringLiteral("1512"));
            // Both accounts, both items and the old name must still be there: the refused deletion
            // undid the rename as well.
            QCOMPARE(rows(t.db(), "C_JSCF"), 2);
            QCOMPARE(rows(t.db(), "C_JSCFDetail"), 2);
            QCOMPARE(textOf(t.db(), "SELECT JMan FROM C_JSCF WHERE Aut_ID = ?", {other}), QStringLiteral("李女士"));
            return;
        }
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM C_JSCF WHERE Aut_ID = ?", {f.account}), 0);
        QCOMPARE(rows(t.db(), "C_JSCFDetail"), 0);   // its items went with it
        QCOMPARE(textOf(t.db(), "SELECT JMan FROM C_JSCF WHERE Aut_ID = ?", {other}), QStringLiteral("李女士(改)"));
    }

    // An item save: days below zero refuse the whole save; an edit never
    // writes the state, so a take-out on another station meanwhile stays; new
    // items under an account deleted meanwhile are refused.
    void saveItems()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.build(t.db()));
        FixedClock clock(kNow);
        StoredDrinks desk(t.db(), clock);
        // A second connection to the same database plays the other station; desk and bar share
        // only what is in the tables.
        auto otherDb = t.openAnother();
        QVERIFY(otherDb && otherDb->isOpen());
        StoredDrinks bar(*otherDb, clock);

        // Loaded before the bar acts, so this copy goes on saying 存放 after the item has been taken
        // out.
        auto loaded = desk.items(f.account);
        QVERIFY(loaded && loaded->size() == 2);
        // The test counts on items() listing the stored item first; the later checks on f.stored
        // depend on it.
        DrinkItem edited = loaded->at(0);
        edited.JSContent = QStringLiteral("茅台 小半瓶");
        DrinkItem fresh;
        QVERIFY(desk.newItem(DrinkAccount{f.account, {}, {}, {}, {}, {}, {}}, &fresh).ok());
        fresh.KDateNum = -3;
        // Only the -3 is wrong here. The edit and the deletion of f.taken are valid, yet the next
        // checks expect neither to have been applied.
        auto r = desk.saveItems(f.account, {edited, fresh}, {f.taken});
        QCOMPARE(r.messageId, QStringLiteral("1513"));
        QCOMPARE(rows(t.db(), "C_JSCFDetail"), 2);
        QCOMPARE(textOf(t.db(), "SELECT JSContent FROM C_JSCFDetail WHERE Aut_ID = ?", {f.stored}), QStringLiteral("茅台 半瓶"));

        QVERIFY(bar.takeOut(f.stored, QStringLiteral("吧台小王"), QStringLiteral("客人取走")).ok());
        // Zero is the lowest number of days accepted, so the same save now goes through.
        fresh.KDateNum = 0;
        // The edited copy is stale by now: its state, operator and remark date from before the
        // bar's take-out.
        r = desk.saveItems(f.account, {edited, fresh}, {f.taken});
        QVERIFY2(r.ok(), qPrintable(r.error));
        const auto row = t.db().firstRow("SELECT JSContent, Status, QOperator, Remark FROM C_JSCFDetail WHERE Aut_ID = ?",
                                         {f.stored});
        QVERIFY(row && !row->isEmpty());
        // The text comes from the desk, the other three columns from the bar. If an edit wrote all
        // columns back, the item would return to 存放 and could be taken out twice.
        QCOMPARE(row->value(0).toString(), QStringLiteral("茅台 小半瓶"));
        QCOMPARE(row->value(1).toString(), QStringLiteral("已取"));
        QCOMPARE(row->value(2).toString(), QStringLiteral("吧台小王"));
        QCOMPARE(row->value(3).toString(), QStringLiteral("客人取走"));
        QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM C_JSCFDetail WHERE Aut_ID = ?", {f.taken}), 0);
        // ids follows the order of the items passed in: position 0 is the edited one, position 1
        // the new one.
        QCOMPARE(intOf(t.db(), "SELECT KDateNum FROM C_JSCFDetail WHERE Aut_ID = ?", {r.ids.value(1)}), 0);

        // Once the new item is taken out too, the bar deletes the account; the desk's next new item is refused.
        QVERIFY(bar.takeOut(r.ids.value(1), QStringLiteral("吧台小王"), QString()).ok());
        // Nothing is stored any more: f.stored and the new item are taken out, and f.taken was
        // deleted in the desk's save.
        QVERIFY(bar.saveAccounts({}, {f.account}).ok());
        fresh.KDateNum = 15;
        r = desk.saveItems(f.account, {fresh}, {});
        QCOMPARE(r.messageId, QStringLiteral("1514"));
        // Zero rows covers two things: the items went with their account, and the refused save
        // left no item without an account.
        QCOMPARE(rows(t.db(), "C_JSCFDetail"), 0);
    }

    // Taking out: a time already filled stays; a second take-out is refused
    // and changes nothing; a deleted item says so.
    void takeOut()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.build(t.db()));
        FixedClock clock(kNow);
        StoredDrinks drinks(t.db(), clock);
        const QDateTime earlier(QDate(2026, 5, 3), QTime(12, 0));
        // The time is filled while the state is still 存放. The take-out below must succeed, so the
        // state decides whether an item is still there, not the time.
        QVERIFY(t.db().exec("UPDATE C_JSCFDetail SET QZDate = ? WHERE Aut_ID = ?", {dates::toDb(earlier), f.stored}));

        const auto first = drinks.takeOut(f.stored, QStringLiteral("小张"), QStringLiteral("取一半"));
        QVERIFY2(first.ok(), qPrintable(first.error));
        auto item = drinks.item(f.stored);
        QVERIFY(item);
        QCOMPARE(item->Status, QStringLiteral("已取"));
        // Noon on 3 May stays; the clock's 21:10 on 4 May would be used only for an empty time.
        QCOMPARE(item->QZDate, earlier);
        QCOMPARE(item->QOperator, QStringLiteral("小张"));

        clock.advance(60);
        const auto again = drinks.takeOut(f.stored, QStringLiteral("小王"), QString());
        QCOMPARE(int(again.status), int(DrinkResult::Status::Refused));
        QCOMPARE(again.messageId, QStringLiteral("1511"));
        item = drinks.item(f.stored);
        QVERIFY(item);
        // The first operator and remark are still there, so the refused call did not overwrite
        // them.
        QCOMPARE(item->QOperator, QStringLiteral("小张"));
        QCOMPARE(item->Remark, QStringLiteral("取一半"));

        QCOMPARE(drinks.takeOut(f.taken, QStringLiteral("小王"), QString()).messageId, QStringLiteral("1511"));
        // No item has this id in a new database with two items. The caller can thus tell a missing
        // item (1514) from one already taken out (1511).
        QCOMPARE(drinks.takeOut(f.taken + 1000, QStringLiteral("小王"), QString()).messageId, QStringLiteral("1514"));
    }

    // Two stations take the same item out at the same moment: exactly one wins,
    // and the item carries the winner's name.
    void takeOutRace()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.build(t.db()));
        FixedClock clock(kNow);
        const int rounds = 5;
        for (int round = 0; round < rounds; ++round) {
            // Each round puts the item back. The operator is cleared too, so that a name from an
            // earlier round cannot satisfy the comparison with the winner.
            QVERIFY(t.db().exec("UPDATE C_JSCFDetail SET Status = '存放', QZDate = NULL, QOperator = '' WHERE Aut_ID = ?",
                                {f.stored}));
            std::atomic<int> ready{0}, won{0}, lost{0};
            // Each thread writes only its own slot, and the test reads the slots after both
            // threads have been waited for.
            QString errors[2];
            QString winner;
            QList<QThread *> threads;
            for (int s = 0; s < 2; ++s) {
                // s is captured by value because the threads start only after this loop has ended;
                // a reference would point to a variable that is gone.
                threads << QThread::create([&, s] {
                    Db own;
                    if (!own.open(t.params())) {
                        errors[s] = QStringLiteral("open");
                        return;
                    }
                    StoredDrinks drinks(own, clock);
                    ++ready;
                    // Each thread waits until both connections are open. Otherwise the time spent
                    // opening could let one station finish before the other starts, and nothing
                    // would race.
                    while (ready < 2)
                        QThread::yieldCurrentThread();
                    const QString name = QStringLiteral("站点%1").arg(s);
                    const auto r = drinks.takeOut(f.stored, name, QString());
                    if (r.ok()) {
                        ++won;
                        winner = name;
                    } else if (r.messageId == QLatin1String("1511")) {
                        ++lost;
                    } else {
                        // Any other outcome, such as a database error, is kept apart and not
                        // counted as a loss, so it cannot pass for the expected refusal.
                        errors[s] = r.messageId + r.error;
                    }
                });
            }
            for (QThread *th : threads)
                th->start();
            for (QThread *th : threads) {
                // A QThread must have finished before it is deleted, so the wait has to succeed
                // first.
                QVERIFY(th->wait(30000));
                delete th;
            }
            // Checked before the counts, so that a failure shows the station's message and not
            // just a wrong number.
            QVERIFY2(errors[0].isEmpty() && errors[1].isEmpty(), qPrintable(errors[0] + errors[1]));
            QCOMPARE(won.load(), 1);
            QCOMPARE(lost.load(), 1);
            QCOMPARE(textOf(t.db(), "SELECT QOperator FROM C_JSCFDetail WHERE Aut_ID = ?", {f.stored}), winner);
        }
    }

    // The search works on the loaded accounts: both boxes narrow, empty ones do not.
    void search_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QStringList>("found");
        // The order matters, since QStringList compares position by position: results keep the
        // order of the loaded accounts.
        QTest::newRow("both empty") << "" << "" << QStringList{"CJ01", "CJ02", "XX03"};
        // 王 begins 王先生 and ends 老王, so the name may match anywhere in the text.
        QTest::newRow("name") << "王" << "" << QStringList{"CJ01", "XX03"};
        // Lower-case cj finds CJ01 and CJ02: the number is matched without regard to case.
        QTest::newRow("number") << "" << "cj" << QStringList{"CJ01", "CJ02"};
        // 王 alone gives CJ01 and XX03, CJ alone gives CJ01 and CJ02; only CJ01 meets both.
        QTest::newRow("both") << "王" << "CJ" << QStringList{"CJ01"};
        QTest::newRow("none") << "赵" << "" << QStringList{};
    }
    void search()
    {
        QFETCH(QString, name);
        QFETCH(QString, number);
        QFETCH(QStringList, found);
        QList<DrinkAccount> loaded;
        for (const auto &[jid, man] : QList<QPair<QString, QString>>{{"CJ01", "王先生"}, {"CJ02", "李女士"}, {"XX03", "老王"}}) {
            DrinkAccount a;
            a.JID = jid;
            a.JMan = man;
            loaded << a;
        }
        QStringList got;
        for (const DrinkAccount &a : StoredDrinks::search(loaded, name, number))
            got << a.JID;
        QCOMPARE(got, found);
    }
};

ZQ_TEST_MAIN(TestStoredDrinks)
#include "tst_db_storeddrinks.moc"
