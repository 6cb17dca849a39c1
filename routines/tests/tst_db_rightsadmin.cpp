// Operator groups, operators and their rights: the fills, the copy, and the
// rules of the rights editor.
#include "LoginService.h"
#include "Passwords.h"
#include "RightsAdmin.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QThread>

#include <atomic>

using namespace zq;
using namespace zq::core;
namespace ra = zq::core::rightsadmin;
using ra::Outcome;
using ra::Owner;

// addColumn and QFETCH carry the outcome through Qt's meta-type system, which needs this
// declaration. It has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(ra::Outcome)

namespace {

// Gives -1 when the query has no value, so a missing row cannot be mistaken for a stored 0.
// Expecting 0 therefore also proves that the row exists.
int intOf(Db &db, const QString &sql, const QVariantList &params = {})
{
    const auto v = db.scalar(sql, params);
    return v ? v->toInt() : -1;
}

// Pairs (owner, BID) of a rights table that have more than one row.
int duplicates(Db &db, const QString &table, const QString &owner)
{
    // Table and column names cannot be bound as parameters and are put into the text; the inner
    // query keeps the repeated pairs and the outer one counts them.
    return intOf(db, QStringLiteral("SELECT COUNT(*) FROM (SELECT %2, BID FROM %1 GROUP BY %2, BID "
                                    "HAVING COUNT(*) > 1) D")
                         .arg(table, owner));
}

// Beside the administrators (group 1, operator 1 "001"): group 2 "收银组" whose
// rights are browse and save on 3102, operator 101 in it (not an administrator),
// operator 102 in group 2, and a second administrator 009.
struct Road {
    zqtest::TestDb t;
    int cashiers = 0, clerk = 0, other = 0, admin2 = 0;
    // Stays false until the group, its rights and the three operators are in, so a test that
    // checks it first does not go on with half a setup.
    bool ok = false;

    Road()
    {
        // Without a database the ids stay 0 and ok stays false.
        if (!t.ok())
            return;
        Db &db = t.db();
        cashiers = ra::addGroup(db, 1, QStringLiteral("收银组")).id;
        // The group's rights are set before any operator is added, because addOperator copies what
        // the group has at that moment. The UPDATE relies on addGroup having created the rights
        // rows already.
        ok = cashiers > 0
            && db.exec("UPDATE B_GMRight SET bBrower = 1, bSave = 1 WHERE R_ID = ? "
                       "AND BID = (SELECT BID FROM B_Model WHERE Tag = 3102)",
                       {cashiers});
        // The id kept here is the U_ID the database gave, not the number "101" that the operator
        // logs in with. Both are needed: rights and edits go by U_ID, the login by number.
        clerk = ra::addOperator(db, 1, {"101", "收银员甲", cashiers, "pw", "pw"}).id;
        other = ra::addOperator(db, 1, {"102", "收银员乙", cashiers, "pw", "pw"}).id;
        admin2 = ra::addOperator(db, 1, {"009", "经理", ra::AdminGroup, "pw", "pw"}).id;
        ok = ok && clerk > 0 && other > 0 && admin2 > 0;
    }
    Db &db() { return t.db(); }
    // Reads one flag of an operator on the module with the given Tag. Rights rows refer to a
    // module by BID, hence the join. A missing row gives -1, a right not granted 0.
    int flag(int uId, int tag, const QString &col)
    {
        return intOf(db(), QStringLiteral("SELECT R.%1 FROM B_UMRight R INNER JOIN B_Model M ON M.BID = R.BID "
                                          "WHERE R.U_ID = ? AND M.Tag = ?")
                               .arg(col),
                     {uId, tag});
    }
};

// Names the editor's actions for the table of rules. Drag is the copy of a group's rights to an
// operator, which leaves the operator's group alone; Move changes the group too.
enum class Act { AddOperator, EditOperator, Move, Drag, DeleteOperator, DeleteGroup, RenameGroup, SaveRights,
                 SavePos };

} // namespace

// The cases work on a setup of their own, so one that deletes or moves operators does not disturb
// the next.
class TestRightsAdmin : public QObject {
    Q_OBJECT

private slots:
    // A new group and a new operator get one row per module and report; a second
    // fill adds nothing and keeps the flags given since.
    void fillsAddOnlyMissingRows()
    {
        Road r;
        QVERIFY2(r.ok, qPrintable(r.db().lastError()));
        Db &db = r.db();
        // Counted before the new module goes in, which is why the module tables are expected to
        // hold modules + 1 rows per owner, the report tables just reports.
        const int modules = intOf(db, "SELECT COUNT(*) FROM B_Model");
        const int reports = intOf(db, "SELECT COUNT(*) FROM S_Rep");
        QVERIFY(modules > 0 && reports > 0);
        const int users = intOf(db, "SELECT COUNT(*) FROM B_User");
        const int groups = intOf(db, "SELECT COUNT(*) FROM B_UGroup");
        // Inserted past the editor's functions, so no group or operator has a rights row for it
        // until the fills run.
        QVERIFY(db.exec("INSERT INTO B_Model (Tag, BMName, iNode, iParentNode) VALUES (8888, '新模块', 8888, 1)"));
        // The first pass adds the rows of module 8888; the second must find nothing missing and
        // leave the same counts.
        for (int pass = 0; pass < 2; ++pass) {
            QVERIFY(ra::fillGroupRights(db));
            QVERIFY(ra::fillUserRights(db));
            QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_GMRight"), groups * (modules + 1));
            QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_UMRight"), users * (modules + 1));
            QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_UGRRight"), groups * reports);
            QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_UMRRight"), users * reports);
        }
        // This flag came from the group when the operator was added. A fill that rewrote existing
        // rows would have set it back.
        QCOMPARE(r.flag(r.clerk, 3102, "bSave"), 1);
        QCOMPARE(r.flag(1, 1004, "bDelete"), 1);   // the administrator's rights stay
        QCOMPARE(r.flag(1, 8888, "bBrower"), 0);   // a new row has the defaults
    }

    // Two stations fill at once: the second waits for the first and adds
    // nothing, so no module gets the second row that would refuse it.
    void twoStationsFillAtOnce()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        // Groups and operators written directly have no rights rows, so both stations would have
        // the same rows to add if they did not wait for each other.
        QVERIFY(db.exec("INSERT INTO B_UGroup (UGroup) VALUES ('甲'), ('乙')"));
        QVERIFY(db.exec("INSERT INTO B_User (UserID, UName, RType) VALUES ('201', '丙', 2), ('202', '丁', 2)"));
        // The transaction keeps this station's new rows uncommitted while the other one starts,
        // which is the moment when both could find the same rows missing.
        Transaction tx(db);
        QVERIFY(tx.isActive());
        QVERIFY(ra::fillGroupRights(db));
        QVERIFY(ra::fillUserRights(db));

        std::atomic<bool> started{false};
        bool otherOk = false;
        QString otherError;
        // Needs its own connection: a Qt SQL connection belongs to one thread, and the wait
        // between two stations needs two sessions.
        QThread *station = QThread::create([&] {
            Db own;
            if (!own.open(t.params())) {
                otherError = own.lastError();
                return;
            }
            // Set after the connection is open, so the pause below is not spent on connecting.
            started = true;
            otherOk = ra::fillGroupRights(own, &otherError) && ra::fillUserRights(own, &otherError);
            own.close();
        });
        station->start();
        // Also ends when the thread has finished, since a failed open returns without ever setting
        // started.
        while (!started && !station->isFinished())
            QThread::msleep(5);
        QThread::msleep(300);   // the other station is now waiting on this one
        // The commit ends the other station's wait; it then finds these rows and has nothing to
        // add.
        QVERIFY(tx.commit());
        // The thread is joined before otherOk and otherError are read, as they are plain variables
        // it writes.
        QVERIFY(station->wait(30000));
        delete station;
        QVERIFY2(otherOk, qPrintable(otherError));
        QCOMPARE(duplicates(db, "B_GMRight", "R_ID"), 0);
        QCOMPARE(duplicates(db, "B_UMRight", "U_ID"), 0);
        QCOMPARE(duplicates(db, "B_UGRRight", "R_ID"), 0);
        QCOMPARE(duplicates(db, "B_UMRRight", "U_ID"), 0);
        // No pair occurs twice and the total is operators times modules, so together the checks
        // show exactly one row for each operator and module.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_UMRight"),
                 intOf(db, "SELECT COUNT(*) FROM B_User") * intOf(db, "SELECT COUNT(*) FROM B_Model"));
    }

    // The tables refuse a second operator of a number and a second rights row of
    // an owner and module, whoever writes them.
    void uniqueIndexes_data()
    {
        // Each statement repeats a key that exists already, from the seeded data or from Road, so
        // it is the unique index that must refuse it. The literal 2 is the group that Road adds.
        QTest::addColumn<QString>("sql");
        QTest::newRow("operator number") << "INSERT INTO B_User (UserID, UName, RType) VALUES ('101', 'x', 2)";
        QTest::newRow("group module right") << "INSERT INTO B_GMRight (R_ID, BID) VALUES (2, 1004)";
        QTest::newRow("operator module right") << "INSERT INTO B_UMRight (U_ID, BID) VALUES (1, 1004)";
        // MIN(Aut_ID) picks a report that exists, whatever the keys of the seeded reports are.
        QTest::newRow("group report right")
            << "INSERT INTO B_UGRRight (R_ID, BID) SELECT 2, MIN(Aut_ID) FROM S_Rep";
        QTest::newRow("operator report right")
            << "INSERT INTO B_UMRRight (U_ID, BID) SELECT 1, MIN(Aut_ID) FROM S_Rep";
    }
    void uniqueIndexes()
    {
        QFETCH(QString, sql);
        Road r;
        QVERIFY(r.ok);
        QVERIFY(!r.db().exec(sql));
    }

    // A new operator: a hash of the password that the login accepts, the
    // group's module rights at once, report rights as rows with their defaults.
    void newOperator()
    {
        Road r;
        QVERIFY(r.ok);
        Db &db = r.db();
        // Read straight from the table to see the form in which the password is kept; the login
        // check below then shows that this form still accepts the typed one.
        const QString stored = db.scalar("SELECT P_WD FROM B_User WHERE U_ID = ?", {r.clerk})->toString();
        QCOMPARE(passwords::classify(stored), passwords::StoredKind::Hash);
        QVERIFY(stored.startsWith("$argon2id$"));
        QCOMPARE(LoginService::byPassword(db, "101", "pw").outcome, LoginService::Outcome::Ok);
        QCOMPARE(r.flag(r.clerk, 3102, "bBrower"), 1);
        QCOMPARE(r.flag(r.clerk, 3102, "bSave"), 1);
        // The 0 says that the row is there without the right. A module the group has no rights on
        // gets its row as well, as the check on 1004 shows.
        QCOMPARE(r.flag(r.clerk, 3102, "bDelete"), 0);
        QCOMPARE(r.flag(r.clerk, 1004, "bBrower"), 0);
        // The number of rows without browse equals the number of reports, so the operator has a
        // row for each report and none is granted yet.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_UMRRight WHERE U_ID = ? AND bBrower = 0", {r.clerk}),
                 intOf(db, "SELECT COUNT(*) FROM S_Rep"));
        // RType of an operator holds the R_ID of the group, which is how membership is stored.
        QCOMPARE(intOf(db, "SELECT RType FROM B_User WHERE U_ID = ?", {r.clerk}), r.cashiers);
    }

    // The rules of the editor, each as the acting operator meets it.
    void rules_data()
    {
        // Stored as int because only Outcome is declared as a meta-type; rules() casts it back.
        QTest::addColumn<int>("act");
        QTest::addColumn<QString>("actor");    // "admin", "clerk"
        QTest::addColumn<QString>("target");   // see target() below
        QTest::addColumn<int>("group");        // 1 = administrators, 2 = 收银组, 99 = none such
        QTest::addColumn<Outcome>("outcome");
        // Keeps each rule on one line. The group number is symbolic: rules() replaces 2 by the
        // real id of the cashiers' group and passes 0, 1 and 99 on unchanged.
        auto row = [](const char *name, Act a, const char *actor, const char *target, int group, Outcome o) {
            QTest::newRow(name) << int(a) << QString(actor) << QString(target) << group << o;
        };
        // Into the administrators' group only by an administrator.
        row("clerk adds an administrator", Act::AddOperator, "clerk", "new", 1, Outcome::AdminOnly);
        row("admin adds an administrator", Act::AddOperator, "admin", "new", 1, Outcome::Ok);
        row("clerk adds a cashier", Act::AddOperator, "clerk", "new", 2, Outcome::Ok);
        // The three ways into group 1, by moving, editing and dragging, are tried one by one,
        // because each has its own function and must make the check itself.
        row("clerk moves a cashier into group 1", Act::Move, "clerk", "other", 1, Outcome::AdminOnly);
        row("admin moves a cashier into group 1", Act::Move, "admin", "other", 1, Outcome::Ok);
        row("clerk edits a cashier into group 1", Act::EditOperator, "clerk", "other", 1, Outcome::AdminOnly);
        row("clerk drags a cashier onto group 1", Act::Drag, "clerk", "other", 1, Outcome::AdminOnly);
        row("admin drags a cashier onto group 1", Act::Drag, "admin", "other", 1, Outcome::Ok);
        // The rule works in both directions: an operator who is not an administrator may not take
        // one out of group 1 either.
        row("clerk moves an administrator out", Act::Move, "clerk", "admin2", 2, Outcome::AdminOnly);
        // Group 1 and operator 1 belong to the system.
        row("operator 1 dragged", Act::Drag, "admin", "system", 2, Outcome::SystemRow);
        row("operator 1 moved", Act::Move, "admin", "system", 2, Outcome::SystemRow);
        row("operator 1 edited out of group 1", Act::EditOperator, "admin", "system", 2, Outcome::SystemRow);
        row("operator 1 deleted", Act::DeleteOperator, "admin", "system", 0, Outcome::SystemRow);
        row("group 1 deleted", Act::DeleteGroup, "admin", "", 1, Outcome::SystemRow);
        row("clerk renames group 1", Act::RenameGroup, "clerk", "", 1, Outcome::AdminOnly);
        row("clerk unlocks group 1's rights", Act::SaveRights, "clerk", "group", 1, Outcome::AdminOnly);
        // The owner here is the operator and not the group, so the check must look at the group
        // the target belongs to.
        row("clerk changes operator 1's rights", Act::SaveRights, "clerk", "system", 0, Outcome::AdminOnly);
        row("clerk changes an administrator's rights", Act::SaveRights, "clerk", "admin2", 0, Outcome::AdminOnly);
        row("clerk changes a cashier's rights", Act::SaveRights, "clerk", "other", 0, Outcome::Ok);
        row("admin changes group 1's rights", Act::SaveRights, "admin", "group", 1, Outcome::Ok);
        row("clerk saves an administrator's till rights", Act::SavePos, "clerk", "admin2", 0, Outcome::AdminOnly);
        // Deleting
        row("nobody deletes himself", Act::DeleteOperator, "clerk", "clerk", 0, Outcome::DeletesHimself);
        row("clerk deletes an administrator", Act::DeleteOperator, "clerk", "admin2", 0, Outcome::AdminOnly);
        row("clerk deletes a cashier", Act::DeleteOperator, "clerk", "other", 0, Outcome::Ok);
        row("group with operators", Act::DeleteGroup, "admin", "", 2, Outcome::GroupHasOperators);
        row("group gone", Act::DeleteGroup, "admin", "", 99, Outcome::NotFound);
        // Numbers and groups
        row("number taken", Act::AddOperator, "admin", "dup", 2, Outcome::DuplicateNumber);
        // " 101 " counts as 101, so the number is trimmed before it is compared.
        row("number taken, padded", Act::AddOperator, "admin", "dup padded", 2, Outcome::DuplicateNumber);
        row("edited to a number taken", Act::EditOperator, "admin", "other as 101", 2, Outcome::DuplicateNumber);
        // The operator's own row must be left out when looking for a number already taken, or an
        // edit that keeps 102 would be refused.
        row("keeps its own number", Act::EditOperator, "admin", "other", 2, Outcome::Ok);
        row("no group chosen", Act::AddOperator, "admin", "new", 0, Outcome::NoGroup);
        // A group that does not exist gives the same outcome as none chosen, while deleting such a
        // group above gives NotFound.
        row("new operator, group gone", Act::AddOperator, "admin", "new", 99, Outcome::NoGroup);
        row("moved to a group gone", Act::Move, "admin", "other", 99, Outcome::NoGroup);
        row("no password", Act::AddOperator, "admin", "no password", 2, Outcome::EmptyPassword);
        row("passwords differ", Act::AddOperator, "admin", "mismatch", 2, Outcome::PasswordMismatch);
        row("no name", Act::AddOperator, "admin", "no name", 2, Outcome::EmptyField);
    }
    void rules()
    {
        QFETCH(int, act);
        QFETCH(QString, actor);
        QFETCH(QString, target);
        QFETCH(int, group);
        QFETCH(Outcome, outcome);
        Road r;
        QVERIFY2(r.ok, qPrintable(r.db().lastError()));
        Db &db = r.db();
        // Operator 1 acts as the administrator; the clerk is in the cashiers' group and so stands
        // for everyone else.
        const int by = actor == "admin" ? 1 : r.clerk;
        const int rId = group == 2 ? r.cashiers : group;
        const QHash<QString, int> ids{{"clerk", r.clerk}, {"other", r.other}, {"admin2", r.admin2},
                                      {"system", 1}, {"other as 101", r.other}};
        // A target not in the list, such as "new" or "group", gives 0. The actions used with those
        // do not read uId.
        const int uId = ids.value(target);
        // A valid input to begin with. The target then spoils or adapts one part of it, so that
        // the outcome can come from that part only. Edits of an existing operator get its own
        // number, since 300 would change it.
        ra::OperatorInput in{"300", "新人", rId, "pw", "pw"};
        if (target == "dup")
            in.number = "101";
        else if (target == "dup padded")
            in.number = " 101 ";
        else if (target == "other as 101")
            in.number = "101";
        else if (target == "other")
            in.number = "102";
        else if (target == "system")
            in.number = "001";
        else if (target == "no password")
            in.password = in.confirmation = "";
        else if (target == "mismatch")
            in.confirmation = "pw2";
        else if (target == "no name")
            in.name = " ";
        // Taken after Road has added its own operators and group, so a refusal has to leave
        // exactly these counts.
        const int usersBefore = intOf(db, "SELECT COUNT(*) FROM B_User");
        const int groupRows = intOf(db, "SELECT COUNT(*) FROM B_GMRight");

        ra::Result res;
        switch (Act(act)) {
        case Act::AddOperator: res = ra::addOperator(db, by, in); break;
        case Act::EditOperator: res = ra::editOperator(db, by, uId, in); break;
        case Act::Move: res = ra::moveOperator(db, by, uId, rId); break;
        case Act::Drag: res = ra::copyGroupToOperator(db, by, uId, rId); break;
        case Act::DeleteOperator: res = ra::deleteOperator(db, by, uId); break;
        case Act::DeleteGroup: res = ra::deleteGroup(db, by, rId); break;
        case Act::RenameGroup: res = ra::renameGroup(db, by, rId, "改名"); break;
        case Act::SaveRights: {
            const Owner owner = target == "group" ? Owner::Group : Owner::Operator;
            const int id = owner == Owner::Group ? rId : uId;
            QList<ra::ModuleRight> rows = ra::moduleRights(db, owner, id);
            QVERIFY(!rows.isEmpty());
            // Clearing all flags makes the effect easy to see: if the save went through, no right
            // is left; if it was refused, the earlier ones are still there.
            for (auto &row : rows)
                std::fill(std::begin(row.flags), std::end(row.flags), false);
            // The question whether the editor may change these rights must have the same answer as
            // the save itself, or the form would offer what the save then refuses.
            QCOMPARE(ra::mayEditRightsOf(db, by, owner, id), outcome == Outcome::Ok);
            res = ra::saveModuleRights(db, by, owner, id, rows);
            bool granted = false;
            // Read back from the database and not from the list that was passed in. A refusal
            // needs at least one browse right still set, so the targets must have had one before.
            for (const ra::ModuleRight &row : ra::moduleRights(db, owner, id))
                granted = granted || row.flags[0];
            QCOMPARE(!granted, outcome == Outcome::Ok);
            break;
        }
        case Act::SavePos: res = ra::savePosRight(db, by, uId, 0); break;
        }
        QCOMPARE(res.outcome, outcome);
        if (outcome != Outcome::Ok) {
            // A refusal changes nothing.
            QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_User"), usersBefore);
            QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_GMRight"), groupRows);
            // The two are operator 1 and the second administrator. This catches a move or edit
            // that returns a refusal but has already changed the group.
            QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_User WHERE RType = 1"), 2);
            QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_UGroup WHERE UGroup = '改名'"), 0);
        }
    }

    // Moving puts the operator into the group with the group's module rights;
    // dragging gives the rights and leaves the group.
    void moveAndDrag_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("move") << true;
        QTest::newRow("drag") << false;
    }
    void moveAndDrag()
    {
        QFETCH(bool, move);
        Road r;
        QVERIFY(r.ok);
        Db &db = r.db();
        const int store = ra::addGroup(db, 1, "库管组").id;
        // The new group gets rights on another module than the cashiers have, so the old and the
        // new set can be told apart afterwards.
        QVERIFY(db.exec("UPDATE B_GMRight SET bBrower = 1, bAdd = 1 WHERE R_ID = ? "
                        "AND BID = (SELECT BID FROM B_Model WHERE Tag = 3003)",
                        {store}));
        // Acted by the clerk: between groups other than the administrators' this needs no
        // administrator.
        const ra::Result res = move ? ra::moveOperator(db, r.clerk, r.other, store)
                                    : ra::copyGroupToOperator(db, r.clerk, r.other, store);
        QVERIFY(res.ok());
        QCOMPARE(r.flag(r.other, 3003, "bAdd"), 1);
        // The 0 shows that the group's rights replace the operator's and are not merged with them.
        QCOMPARE(r.flag(r.other, 3102, "bBrower"), 0);   // the old group's rights went
        // The one difference between the two: a move changes RType to the new group, a drag leaves
        // the cashiers' group in place.
        QCOMPARE(intOf(db, "SELECT RType FROM B_User WHERE U_ID = ?", {r.other}), move ? store : r.cashiers);
    }

    // A deleted group or operator takes all its rights rows along, and nobody
    // else's; a failure half-way deletes nothing.
    void deleteTakesRightsAlong_data()
    {
        QTest::addColumn<bool>("group");
        QTest::addColumn<bool>("fails");
        QTest::newRow("group") << true << false;
        QTest::newRow("operator") << false << false;
        QTest::newRow("group, report rights cannot be deleted") << true << true;
        QTest::newRow("operator, report rights cannot be deleted") << false << true;
    }
    void deleteTakesRightsAlong()
    {
        QFETCH(bool, group);
        QFETCH(bool, fails);
        Road r;
        QVERIFY(r.ok);
        Db &db = r.db();
        // A group without operators, because one that has any is refused with GroupHasOperators
        // before anything is deleted.
        const int empty = ra::addGroup(db, 1, "空组").id;
        // Groups and operators keep their rights in parallel tables that differ in name and owner
        // column, so one body serves both cases.
        const QString col = group ? "R_ID" : "U_ID";
        const QString modules = group ? "B_GMRight" : "B_UMRight";
        const QString reports = group ? "B_UGRRight" : "B_UMRRight";
        const int id = group ? empty : r.other;
        // Rows of other owners, to be compared at the end: a DELETE with a missing or wrong
        // condition would change this count.
        const int othersBefore = intOf(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 <> ?").arg(modules, col), {id});
        // There must be report rows to delete, otherwise the check that they are gone would prove
        // nothing.
        QVERIFY(intOf(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(reports, col), {id}) > 0);
        if (fails) {
            // Nothing may be deleted from the report rights: the statement fails.
            QVERIFY(db.execRaw(QStringLiteral("ALTER TABLE %1 RENAME TO %1_gone").arg(reports)));
            // The view takes the table's name. A view with DISTINCT can still be read but takes no
            // DELETE, so the delete function meets an error at its report rights.
            QVERIFY(db.execRaw(QStringLiteral("CREATE VIEW %1 AS SELECT DISTINCT * FROM %1_gone").arg(reports)));
        }
        const ra::Result res = group ? ra::deleteGroup(db, r.clerk, id) : ra::deleteOperator(db, r.clerk, id);
        QCOMPARE(res.ok(), !fails);
        const int left = intOf(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(modules, col), {id});
        const int owner = group ? intOf(db, "SELECT COUNT(*) FROM B_UGroup WHERE R_ID = ?", {id})
                                : intOf(db, "SELECT COUNT(*) FROM B_User WHERE U_ID = ?", {id});
        // When the delete fails the owner must still be there, whichever order the function works
        // in.
        QCOMPARE(owner, fails ? 1 : 0);
        // Module rows remain exactly when the delete failed, which needs all its statements to be
        // in one transaction that is rolled back.
        QCOMPARE(left > 0, fails);
        QCOMPARE(intOf(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 <> ?").arg(modules, col), {id}),
                 othersBefore);
        if (!fails)
            QCOMPARE(intOf(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ?").arg(reports, col), {id}), 0);
    }

    // Editing keeps the password unless a new one is given; the new one is hashed.
    void editPassword()
    {
        Road r;
        QVERIFY(r.ok);
        Db &db = r.db();
        // Two empty passwords mean "unchanged" in an edit, while the same input to addOperator is
        // refused as EmptyPassword. The old password must still log in after the name has changed.
        QVERIFY(ra::editOperator(db, 1, r.other, {"102", "改名乙", r.cashiers, "", ""}).ok());
        QCOMPARE(LoginService::byPassword(db, "102", "pw").outcome, LoginService::Outcome::Ok);
        // Number and password change together, so the login below has to use 103.
        QVERIFY(ra::editOperator(db, 1, r.other, {"103", "改名乙", r.cashiers, "new", "new"}).ok());
        QCOMPARE(LoginService::byPassword(db, "103", "new").outcome, LoginService::Outcome::Ok);
        QCOMPARE(db.scalar("SELECT UName FROM B_User WHERE U_ID = ?", {r.other})->toString(), QStringLiteral("改名乙"));
    }

    // The editor lists only modules under rights, with the module's own titles
    // and the rights that do not apply.
    void moduleRows()
    {
        Road r;
        QVERIFY(r.ok);
        Db &db = r.db();
        // Gives the module a title of its own for one right and a MiRight of 4, under which right
        // 2 does not apply and right 1 still does.
        QVERIFY(db.exec("UPDATE B_Model SET MiRight = 4, bSave = '结账' WHERE Tag = 3102"));
        const QList<ra::ModuleRight> rows = ra::moduleRights(db, Owner::Operator, r.clerk);
        // Guards the checks inside the loop, which would be skipped without notice if the module
        // were not listed.
        bool found = false;
        for (const ra::ModuleRight &m : rows) {
            QVERIFY2(m.name != "修改口令" && m.name != "系统(&A)", qPrintable(m.name));   // not under rights, title
            if (m.name == "点菜收银") {
                found = true;
                // Browse and save, the two rights Road gave the group. Flags and titles are
                // numbered differently: save is flags[2], while its title is titles[1].
                QVERIFY(m.flags[0] && m.flags[2]);
                QVERIFY(m.applies(1));
                QVERIFY(!m.applies(2));
                QCOMPARE(m.titles[1], QStringLiteral("结账"));
            }
        }
        QVERIFY(found);
        // Neighbours are compared with <=, so equal nodes may follow each other but the list must
        // never step back.
        for (int i = 1; i < rows.size(); ++i)
            QVERIFY(rows[i - 1].node <= rows[i].node);
    }
};

// As this class is declared in a .cpp, its .moc has to be included after it.
ZQ_TEST_MAIN(TestRightsAdmin)
#include "tst_db_rightsadmin.moc"
