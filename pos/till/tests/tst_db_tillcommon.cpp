// The till's common routines on a database: bill numbers, the limited-sale
// counter, the shift test, the options with the branch and card-server mode,
// and the operator checks of the four ways in.
#include "CanYinPublic.h"
#include "CardRoutines.h"
#include "Clock.h"
#include "Dates.h"
#include "DbValues.h"
#include "LoginService.h"
#include "Passwords.h"
#include "Registry.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "TillServices.h"
#include "ZqTest.h"

#include <QTest>

using namespace zq;
using namespace zq::pos;
using zqtest::intOf;
using zqtest::textOf;

namespace {

// All dates are counted from this fixed noon, so no result depends on the day the tests run; one
// day ago is 19 May.
const QDateTime kNow(QDate(2026, 5, 20), QTime(12, 0));

// One till on its own folder and database. Members are built in the order written, and pub takes
// the database and the clock, so both must stay above it; they are also destroyed after it.
struct Till {
    zqtest::TestAppDir dir;
    zqtest::TestDb t;
    FixedClock clock{kNow};
    TCanYinPublic pub{t.db(), clock};
    Db &db() { return t.db(); }
};

// The password goes into P_WD exactly as given, so a test can store a hash, a scrambled value or
// plain text and see how the login treats each.
void addOperator(Db &db, const QString &number, const QString &name, int rtype, const QString &storedPassword,
                 int posRight, const QString &readCard = {})
{
    QVERIFY(db.exec("INSERT INTO B_User (UserID, UName, RType, P_WD, PosRight, ReadCard) VALUES (?, ?, ?, ?, ?, ?)",
                    {number, name, rtype, storedPassword, posRight, readCard}));
}

} // namespace

class TestTillCommon : public QObject {
    Q_OBJECT

private slots:
    // The throttle is one object for the whole process and outlives a test's database. Without
    // this, failures counted for a number in one row would lock the same number in a later one.
    void init() { core::LoginThrottle::instance().clear(); }

    // The rule's counter, its restart on a new day, its width, and numbers
    // already used by a bill.
    void nextBillNumber_data()
    {
        QTest::addColumn<int>("isUse");
        QTest::addColumn<int>("isPerDate");
        QTest::addColumn<int>("lastId");
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<QString>("usedBill");
        QTest::addColumn<QString>("expected");
        // LastID 6 gives 7, padded to the rule's iLen of 4 and put behind the prefix KC: KC0007.
        QTest::newRow("next counter, four digits") << 1 << 0 << 6 << 0 << "" << "KC0007";
        // With isPerDate set, the last use on 19 May is an earlier day than the clock's 20 May, so
        // the 6 is forgotten and counting begins at 1.
        QTest::newRow("per day, yesterday restarts") << 1 << 1 << 6 << 1 << "" << "KC0001";
        QTest::newRow("per day, today goes on") << 1 << 1 << 6 << 0 << "" << "KC0007";
        // The counter offers 7, but XFMaster already holds KC0007 in BNo, so the number moves on
        // to 8.
        QTest::newRow("number already on a bill is skipped") << 1 << 0 << 6 << 0 << "KC0007" << "KC0008";
        // A rule that is switched off yields an empty number, which is a normal answer and not an
        // error.
        QTest::newRow("numbering off") << 0 << 0 << 6 << 0 << "" << "";
    }
    void nextBillNumber()
    {
        QFETCH(int, isUse);
        QFETCH(int, isPerDate);
        QFETCH(int, lastId);
        QFETCH(int, daysAgo);
        QFETCH(QString, usedBill);
        QFETCH(QString, expected);
        Till s;
        ZQ_REQUIRE_DB(s.t);
        // Any rule the schema brings for this bill type is removed, so the one inserted next is
        // the only one that can apply.
        QVERIFY(s.db().exec("DELETE FROM D_BID WHERE BillType = 'KCMaster'"));
        QVERIFY(s.db().exec("INSERT INTO D_BID (BillType, Prex, iLen, LastID, isPerDate, isUse, uDate) "
                            "VALUES ('KCMaster', 'KC', 4, ?, ?, ?, ?)",
                            {lastId, isPerDate, isUse, dates::toDb(kNow.addDays(-daysAgo))}));
        if (!usedBill.isEmpty())
            QVERIFY(s.db().exec("INSERT INTO XFMaster (BNo) VALUES (?)", {usedBill}));
        // Checked apart from the number, since an empty number alone does not tell "numbering off"
        // from a failure.
        QString error;
        QCOMPARE(s.pub.NextBillNumber("KCMaster", "BNo", 1, &error), expected);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Exactly what is left sells and marks the dish sold out; more is refused
    // with what is left; a test asks without counting; other dishes pass.
    void checkLimitedSale_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<bool>("testOnly");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("quantityAfter");
        QTest::addColumn<QString>("soldAfter");
        QTest::addColumn<int>("soldOut");
        // L1 has a limit of 10 with 7 sold, so 3 are left. Selling 3 brings ysAmount to 10 and
        // sets isGQ.
        QTest::newRow("the rest") << "L1" << "3" << false << true << "3" << "10" << 1;
        // 7 + 1.5 = 8.5 is still below 10, so the dish stays on sale; fractions of a portion are
        // counted.
        QTest::newRow("part of the rest") << "L1" << "1.5" << false << true << "1.5" << "8.5" << 0;
        // 4 is more than the 3 left: the sale is refused, the asked quantity comes back as 3 and
        // the counter stays at 7.
        QTest::newRow("more than the rest") << "L1" << "4" << false << false << "3" << "7" << 0;
        // The answer is the same as for a real sale of 3, but neither ysAmount nor isGQ moves.
        QTest::newRow("test only") << "L1" << "3" << true << true << "3" << "7" << 0;
        QTest::newRow("test only, too many") << "L1" << "5" << true << false << "3" << "7" << 0;
        // N1 has isXL 0, so 99 passes although its limit is 0. The 7 expected here is still the
        // count of L1, which must not be touched.
        QTest::newRow("not limited") << "N1" << "99" << false << true << "99" << "7" << 0;
    }
    void checkLimitedSale()
    {
        QFETCH(QString, code);
        QFETCH(QString, asked);
        QFETCH(bool, testOnly);
        QFETCH(bool, accepted);
        QFETCH(QString, quantityAfter);
        QFETCH(QString, soldAfter);
        QFETCH(int, soldOut);
        Till s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.db().exec("INSERT INTO B_ChuPin (C_ID, C_Name, isXL, XlAmount, ysAmount) VALUES ('L1', '限量鸡腿', 1, 10, 7)"));
        QVERIFY(s.db().exec("INSERT INTO B_ChuPin (C_ID, C_Name, isXL, XlAmount, ysAmount) VALUES ('N1', '米饭', 0, 0, 0)"));
        // The quantity is passed in and out: on a refusal CheckLimitedSale lowers it to what can
        // still be sold, which is why it is compared after the call.
        Money q = *Money::parse(asked);
        QString error;
        QCOMPARE(s.pub.CheckLimitedSale(code, q, testOnly, &error), accepted);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(q.toPlainString(), quantityAfter);
        // Read from L1 in every row, including the one that sells N1.
        QCOMPARE(zqtest::moneyOf(s.db(), "SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'L1'").toPlainString(), soldAfter);
        QCOMPARE(intOf(s.db(), "SELECT isGQ FROM B_ChuPin WHERE C_ID = 'L1'"), soldOut);
    }

    // The shift belongs to this station only when the station's HDClass names it.
    void isShiftOnThisMachine_data()
    {
        QTest::addColumn<bool>("gathClass");
        QTest::addColumn<bool>("openShift");
        QTest::addColumn<QString>("hdClass");   // "*": the open shift's number
        QTest::addColumn<bool>("expected");
        // Without cashier shifts there is nothing to compare, so the station always passes.
        QTest::newRow("shifts off") << false << false << "" << true;
        // Having no shift and no HDClass must not count as a match between two empty values.
        QTest::newRow("no open shift, HDClass empty") << true << false << "" << false;
        QTest::newRow("open shift started here") << true << true << "*" << true;
        QTest::newRow("open shift of another station") << true << true << "999" << false;
        QTest::newRow("open shift, HDClass empty") << true << true << "" << false;
    }
    void isShiftOnThisMachine()
    {
        QFETCH(bool, gathClass);
        QFETCH(bool, openShift);
        QFETCH(QString, hdClass);
        QFETCH(bool, expected);
        Till s;
        ZQ_REQUIRE_DB(s.t);
        addOperator(s.db(), "20", "收银甲", 3, passwords::hash("pw"), 3);
        // Shifts refer to the operator by the generated U_ID, not by the number 20 typed at login.
        const int uid = intOf(s.db(), "SELECT U_ID FROM B_User WHERE UserID = '20'");
        // A finished shift of the same operator is present in every row, so LoadOpenShift has to
        // choose by isFinish and not just take any shift it finds.
        QVERIFY(s.db().exec("INSERT INTO S_PosClass (U_ID, UName, PosID, isFinish) VALUES (?, '收银甲', 'P1', 1)", {uid}));
        if (openShift)
            QVERIFY(s.db().exec("INSERT INTO S_PosClass (U_ID, UName, PosID, isFinish) VALUES (?, '收银甲', 'P1', 0)", {uid}));
        // Operator and shift option must be in place before LoadOpenShift, which finds the shift
        // of the operator logged in.
        s.pub.OperatorId = QString::number(uid);
        s.pub.GathClass = gathClass;
        s.pub.LoadOpenShift();
        // COALESCE turns "no open shift" into 0, the value ShiftId must have in that case.
        const int open = intOf(s.db(), "SELECT COALESCE(MAX(Aut_ID), 0) FROM S_PosClass WHERE isFinish = 0");
        QCOMPARE(s.pub.ShiftId, open);
        // The star can be replaced only now, because the shift's number is given by the database
        // on insert.
        QVERIFY(Registry::write("HDClass", hdClass == "*" ? QString::number(open) : hdClass));
        QCOMPARE(s.pub.IsShiftOnThisMachine(), expected);
    }

    // The default consumption way and plan go only into empty tables, once.
    void loadOptionsAddsDefaultsOnce()
    {
        // Both tables are emptied and LoadOptions runs twice: the first call has to add the
        // defaults, the second has to find them and add nothing.
        Till s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.db().exec("DELETE FROM B_XF"));
        QVERIFY(s.db().exec("DELETE FROM disFA"));
        QString error;
        QVERIFY2(s.pub.LoadOptions(&error), qPrintable(error));
        QVERIFY2(s.pub.LoadOptions(&error), qPrintable(error));
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM B_XF"), 1);
        QCOMPARE(intOf(s.db(), "SELECT COUNT(*) FROM disFA"), 1);
        QCOMPARE(textOf(s.db(), "SELECT XWay FROM B_XF"), QStringLiteral("默认消费"));
        // The ids kept in the options must be those of the rows just written, not merely some
        // values.
        QCOMPARE(s.pub.XFAut_ID, intOf(s.db(), "SELECT Aut_ID FROM B_XF"));
        QCOMPARE(s.pub.disFAAut_ID, intOf(s.db(), "SELECT Aut_ID FROM disFA"));
        // No transaction may stay open after the defaults are written, or later work on this
        // connection would land inside it.
        QCOMPARE(s.db().transactionDepth(), 0);

        // A table that has rows keeps them and the options keep naming theirs.
        Till t;
        ZQ_REQUIRE_DB(t.t);
        QVERIFY(t.db().exec("INSERT INTO B_XF (X_ID, XWay, XType) VALUES ('07', '外卖', '正常消费')"));
        // Counted after the insert, so rows the schema may bring along are part of the comparison.
        const int before = intOf(t.db(), "SELECT COUNT(*) FROM B_XF");
        QVERIFY2(t.pub.LoadOptions(&error), qPrintable(error));
        QCOMPARE(intOf(t.db(), "SELECT COUNT(*) FROM B_XF"), before);
    }

    // Whether members live on the card server, from the branch and the
    // stored-value settings; the head office never.
    void cardServerMode_data()
    {
        QTest::addColumn<bool>("headOffice");
        QTest::addColumn<bool>("hasSettings");
        QTest::addColumn<int>("isFDSelf");
        QTest::addColumn<QString>("useState");
        QTest::addColumn<QString>("branchType");
        QTest::addColumn<bool>("expected");
        // Cards valid in all branches put even a franchise on the card server.
        QTest::newRow("branch, chain cards") << false << true << 0 << "各店通用" << "加盟分店" << true;
        // isFDSelf 1 wins over the card's range: the branch keeps its members although the cards
        // are valid everywhere.
        QTest::newRow("branch keeps its own members") << false << true << 1 << "各店通用" << "直营分店" << false;
        // Cards limited to own branches depend on the branch's TType; this row and the next differ
        // in nothing else.
        QTest::newRow("own-branch cards, own branch") << false << true << 0 << "自营店可用" << "直营分店" << true;
        QTest::newRow("own-branch cards, franchise") << false << true << 0 << "自营店可用" << "加盟分店" << false;
        // No L_FD row is made for B07 here. The decoy branch named B07 is an own branch, so a
        // lookup by name instead of code would wrongly give true.
        QTest::newRow("own-branch cards, branch unknown") << false << true << 0 << "自营店可用" << "" << false;
        // The same settings would give true for a branch; only the head office flag turns the
        // answer round.
        QTest::newRow("head office") << true << true << 0 << "各店通用" << "直营分店" << false;
        QTest::newRow("no stored-value settings") << false << false << 0 << "" << "直营分店" << false;
    }
    void cardServerMode()
    {
        QFETCH(bool, headOffice);
        QFETCH(bool, hasSettings);
        QFETCH(int, isFDSelf);
        QFETCH(QString, useState);
        QFETCH(QString, branchType);
        QFETCH(bool, expected);
        Till s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.db().exec("UPDATE S_Option SET L_ID = 'B07'"));
        // A branch whose name equals another's code must not be taken for it.
        QVERIFY(s.db().exec("INSERT INTO L_FD (L_ID, L_Name, TType) VALUES ('B01', 'B07', '直营分店')"));
        if (!branchType.isEmpty())
            QVERIFY(s.db().exec("INSERT INTO L_FD (L_ID, L_Name, TType) VALUES ('B07', '东门店', ?)", {branchType}));
        // Cleared first, so that a row without settings really meets an empty table.
        QVERIFY(s.db().exec("DELETE FROM P_VIPSet"));
        if (hasSettings)
            QVERIFY(s.db().exec("INSERT INTO P_VIPSet (isFDSelf, UseState, DServer, DUser, DPwd, DPort) "
                                "VALUES (?, ?, 'hq', 'branch7', 'x', '5432')",
                                {isFDSelf, useState}));
        // Must be set before LoadOptions, which takes both the branch and the card server mode
        // from it.
        s.pub.IsHeadOffice = headOffice;
        QString error;
        QVERIFY2(s.pub.LoadOptions(&error), qPrintable(error));
        QCOMPARE(s.pub.CardServerMode, expected);
        if (!headOffice) {
            QCOMPARE(s.pub.L_ID, QStringLiteral("B07"));
            QCOMPARE(s.pub.L_Name, branchType.isEmpty() ? QString() : QStringLiteral("东门店"));
            QCOMPARE(s.pub.DUser, hasSettings ? QStringLiteral("branch7") : QString());
        } else {
            // S_Option names B07 here too, yet the head office must not take on a branch's code.
            QVERIFY(s.pub.L_ID.isEmpty());
        }
    }

    // Number and password: only the one operator whose stored password accepts
    // the typed one, only administrators in administrator mode, only with the
    // use bit; typed texts never become SQL.
    void passwordLogin_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("adminMode");
        // The outcome travels as an int, because an enum class would need its own metatype to be a
        // test column.
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("name");
        using O = TillLogin::Outcome;
        // PosRight 1 is enough to log in. The use bit is the lowest one: 1 and 3 contain it, 2
        // does not.
        QTest::newRow("cashier") << "002" << "pw2" << false << int(O::Ok) << "收银乙";
        QTest::newRow("wrong password") << "002" << "pw" << false << int(O::NoMatch) << "";
        QTest::newRow("unknown number") << "099" << "pw2" << false << int(O::NoMatch) << "";
        QTest::newRow("injection in the number") << "002' or '1'='1" << "pw2" << false << int(O::NoMatch) << "";
        QTest::newRow("injection in the password") << "002" << "' or '1'='1" << false << int(O::NoMatch) << "";
        // The password fits both operators with number 005, and since neither can be preferred the
        // login is refused.
        QTest::newRow("duplicate number") << "005" << "pw5" << false << int(O::NoMatch) << "";
        // A right password does not help a cashier here; the answer is the same as for a wrong
        // one.
        QTest::newRow("cashier in administrator mode") << "002" << "pw2" << true << int(O::NoMatch) << "";
        QTest::newRow("administrator in administrator mode") << "001" << "admin" << true << int(O::Ok) << "店长";
        // Unlike NoMatch, this refusal still names the operator, since number and password were
        // right.
        QTest::newRow("without the use bit") << "003" << "pw3" << false << int(O::NoRight) << "只收款";
        QTest::newRow("scrambled stored password") << "004" << "pw4" << false << int(O::Ok) << "老员工";
        QTest::newRow("plain stored password") << "006" << "zz9" << false << int(O::Ok) << "新员工";
        QTest::newRow("empty number") << "" << "" << false << int(O::NoMatch) << "";
    }
    void passwordLogin()
    {
        QFETCH(QString, number);
        QFETCH(QString, password);
        QFETCH(bool, adminMode);
        QFETCH(int, outcome);
        QFETCH(QString, name);
        Till s;
        ZQ_REQUIRE_DB(s.t);
        // Only the operators added below may exist, or a number could match more often than a row
        // intends.
        QVERIFY(s.db().exec("DELETE FROM B_User"));
        addOperator(s.db(), "001", "店长", 1, passwords::hash("admin"), 3);
        addOperator(s.db(), "002", "收银乙", 3, passwords::hash("pw2"), 1);
        addOperator(s.db(), "003", "只收款", 3, passwords::hash("pw3"), 2);
        // One of two older forms of stored password; number 006 below holds the other, plain text.
        addOperator(s.db(), "004", "老员工", 3, core::CardRoutines::ScramblePassword("pw4", true), 3);
        // Data from before operator numbers were unique may hold one twice.
        QVERIFY(s.db().execRaw("DROP INDEX UX_B_User_UserID"));
        addOperator(s.db(), "005", "甲", 3, passwords::hash("pw5"), 3);
        addOperator(s.db(), "005", "乙", 3, passwords::hash("pw5"), 3);
        addOperator(s.db(), "006", "新员工", 3, "zz9", 3);
        const TillLogin::Result r = TillLogin::byPassword(s.db(), number, password, s.clock, adminMode);
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(r.op.UName, name);
        if (r.outcome == TillLogin::Outcome::Ok) {
            // An older stored value was replaced by a hash at this login.
            const QString stored = textOf(s.db(), "SELECT P_WD FROM B_User WHERE UserID = ?", {number});
            // Read back after the login: the typed password must still fit the stored value, and
            // that value must need no further conversion. For 004 and 006 this holds only if the
            // login itself rewrote P_WD.
            QVERIFY(passwords::verify(stored, password).ok);
            QVERIFY(!passwords::verify(stored, password).needsRehash);
        }
    }

    // Five failures make a number wait 30 s, even with the right password.
    void lockOut()
    {
        Till s;
        ZQ_REQUIRE_DB(s.t);
        addOperator(s.db(), "020", "收银甲", 3, passwords::hash("pw"), 3);
        // The clock moves one second after each try, so the five failures fall on seconds 0 to 4
        // and the next try on second 5.
        for (int i = 0; i < core::LoginThrottle::MaxFailures; ++i) {
            QCOMPARE(TillLogin::byPassword(s.db(), "020", "bad", s.clock, false).outcome, TillLogin::Outcome::NoMatch);
            s.clock.advance(1);
        }
        TillLogin::Result r = TillLogin::byPassword(s.db(), "020", "pw", s.clock, false);
        QCOMPARE(r.outcome, TillLogin::Outcome::Locked);
        // The wait runs from the last failure: 4 + 30 = 34, and at second 5 that leaves 29.
        QCOMPARE(r.waitSeconds, 29);
        // This reaches second 34 exactly; the login must be open again at the end of the wait, not
        // one second later.
        s.clock.advance(29);
        QCOMPARE(TillLogin::byPassword(s.db(), "020", "pw", s.clock, false).outcome, TillLogin::Outcome::Ok);
    }

    // Cards: the wedge text against ReadCard, the Mifare text against UserID;
    // none or several operators give nothing.
    void cardLogins_data()
    {
        QTest::addColumn<bool>("wedge");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("name");
        using O = TillLogin::Outcome;
        QTest::newRow("wedge card") << true << "M-7781" << int(O::Ok) << "收银甲";
        // Two operators carry DUP-1, and the login must not pick the first it finds.
        QTest::newRow("wedge card of two operators") << true << "DUP-1" << int(O::NoMatch) << "";
        QTest::newRow("wedge card, injection") << true << "x' or '1'='1" << int(O::NoMatch) << "";
        QTest::newRow("wedge card without the use bit") << true << "R-2" << int(O::NoRight) << "只收款";
        // 020 is a valid UserID, but the wedge way looks only at ReadCard. The last row is the
        // reverse: a ReadCard text offered as a UserID.
        QTest::newRow("wedge text is not a number") << true << "020" << int(O::NoMatch) << "";
        QTest::newRow("Mifare card") << false << "020" << int(O::Ok) << "收银甲";
        QTest::newRow("Mifare card, injection") << false << "020' or '1'='1" << int(O::NoMatch) << "";
        QTest::newRow("Mifare card, unknown") << false << "M-7781" << int(O::NoMatch) << "";
    }
    void cardLogins()
    {
        QFETCH(bool, wedge);
        QFETCH(QString, text);
        QFETCH(int, outcome);
        QFETCH(QString, name);
        Till s;
        ZQ_REQUIRE_DB(s.t);
        addOperator(s.db(), "020", "收银甲", 3, passwords::hash("pw"), 3, "M-7781");
        // PosRight 2 lacks the use bit, so this operator is found by the card and then refused.
        addOperator(s.db(), "021", "只收款", 3, passwords::hash("pw"), 2, "R-2");
        addOperator(s.db(), "022", "甲", 3, passwords::hash("pw"), 3, "DUP-1");
        addOperator(s.db(), "023", "乙", 3, passwords::hash("pw"), 3, "DUP-1");
        const TillLogin::Result r = wedge ? TillLogin::byReadCard(s.db(), text) : TillLogin::byUserId(s.db(), text);
        QCOMPARE(int(r.outcome), outcome);
        QCOMPARE(r.op.UName, name);
    }
};

ZQ_TEST_MAIN(TestTillCommon)
#include "tst_db_tillcommon.moc"
