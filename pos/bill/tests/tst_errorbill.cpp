// Error bill files: a bill written whole and read back as it was, numbers that
// may name files, missing and damaged files, and the move to saved/ after the
// save. The service codes of the paid box.
#include "DbValues.h"
#include "ErrorBill.h"
#include "ServiceCodes.h"
#include "ZqTest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zq;
using namespace zq::pos;
using zqtest::money;
using Status = ErrorBill::ReadResult::Status;

namespace {

// Builds the bill that most tests write: a dish, a set head with its member, and three ways of
// payment. The figures agree: 18 x 2 = 36 for the dish plus 25 for the set gives YTotal 61, 61 x
// 0.9 gives Total 54.9, and the payments 20 + 34.9 cover it. Keep them in step when changing one.
PosBill sampleBill(const QString &number)
{
    PosBill b;
    b.hasHead = true;
    PosBillHead &h = b.head;
    h.BNo = number;
    // Whole seconds only, because roundTrip compares the time read back for equality.
    h.X_Date = QDateTime(QDate(2026, 5, 20), QTime(11, 58, 7));
    h.R_ID = h.R_Name = "No.2";
    h.disFAAut_ID = 4;
    h.disCount = money("0.9");
    h.TCWay = "按比例";
    h.B_XFAut_ID = 1;
    h.CAut_ID = 12;
    // Angle brackets, an ampersand and quotes have a meaning of their own in XML, so this name
    // comes back intact only if the writer escapes it.
    h.C_Name = "张三 <VIP> & \"友\"";
    h.V_ID = "V0012";
    h.tcB_EmployeeAut_ID = 5;
    h.Remark = "外卖";
    h.disMemo = "老顾客";
    h.GathRemark = "九折";
    h.YTotal = money("61");
    h.Total = money("54.9");

    PosBillLine dish;
    dish.No = 1;
    dish.B_ChuPinAut_ID = 101;
    dish.C_ID = "K01";
    dish.C_Name = "香辣鸡腿堡[赠单]";
    dish.C_BarCode = "690123";
    dish.Unit = "个";
    dish.DYPrice = money("18");
    dish.Amount = money("2");
    dish.disCount = money("0.9");
    dish.JGWay = "加辣;去冰";
    dish.JPrice = money("3");
    dish.YTotal = money("36");
    dish.TypeName = "赠单";
    dish.Remark1 = "生日";
    dish.isTJ = dish.isPrint = true;
    dish.XDate = h.X_Date;
    dish.Operator = dish.TCEName = "收银甲";

    PosBillLine head;
    head.role = PosLineRole::SetHead;
    head.B_ChuPinAut_ID = 7;
    head.C_ID = "T01";
    head.C_Name = "超值套餐";
    head.Unit = "套";
    head.DYPrice = head.YPrice = head.SPrice = head.YTotal = head.Total = money("25");
    head.TNo = 1;
    head.TypeName = "点单";

    // The member starts as a copy of the dish, so whatever is not set below keeps the dish's
    // value, such as B_ChuPinAut_ID 101 and disCount 0.9. A field added to the dish reaches the
    // member too.
    PosBillLine member = dish;
    member.role = PosLineRole::SetMember;
    member.No = 2;
    member.C_Name = "可乐[套餐]";
    // Default Money values stand for amounts that are NULL, as opposed to zero; roundTrip checks
    // that they come back the same way.
    member.DYPrice = member.YPrice = member.SPrice = member.YTotal = member.Total = member.JPrice = Money();
    member.JGWay.clear();
    member.Amount = money("1");
    // Ties the member to its set: 7 is the B_ChuPinAut_ID of the head line above, and both carry
    // TNo 1.
    member.B_TaoCanAut_ID = 7;
    member.TNo = 1;
    member.isTJ = false;
    member.isKCPrint = true;
    // The order matters: roundTrip compares by index, and rewrite removes the last two to leave
    // only the dish.
    b.lines = {dish, head, member};

    PosPayRow cash;
    cash.P_ID = "01";
    cash.PName = "现金";
    cash.payWayAutId = 1;
    cash.taken = true;
    cash.YTotal = cash.PTotal = money("20");
    PosPayRow card;
    card.P_ID = "02";
    card.PName = "储值卡";
    card.payWayAutId = 2;
    card.taken = true;
    card.YTotal = card.PTotal = money("34.9");
    card.Remark = "V0012";
    card.cardText = "9988776655";
    // Neither taken nor given amounts, only a rate. This is the row behind the check in roundTrip
    // that missing amounts are not written as zero.
    PosPayRow usd;
    usd.P_ID = "03";
    usd.PName = "美元";
    usd.Rate = money("7.1");
    usd.payWayAutId = 3;
    b.payments = {cash, card, usd};
    return b;
}

// Only joins the folder and the name; the file need not exist.
QString at(const QTemporaryDir &d, const QString &name)
{
    return QDir(d.path()).filePath(name);
}

} // namespace

// Qt Test runs the private slots one by one and calls a slot ending in _data first, to fill the
// table of rows for the slot of the same name. The class has no fields, and each test that touches
// files makes its own QTemporaryDir, so no test depends on what another left behind. The folder
// goes away with the object, even when a failed check returns early.
class TestErrorBill : public QObject {
    Q_OBJECT

private slots:
    // Every column comes back as written; NULL amounts stay NULL; nothing read
    // counts as stored.
    void roundTrip()
    {
        QTemporaryDir dir;
        PosBill b = sampleBill("KC0042");
        // Keys set here must not survive the files: the checks below expect 0 for both the head
        // and the lines.
        b.head.Aut_ID = 99;   // a head that got its key before the failure
        b.lines[0].Aut_ID = 98;
        QStringList written;
        QVERIFY(ErrorBill::write(dir.path(), b, "A7", &written));
        // The list of written paths is compared in order: head, lines, payments.
        QCOMPARE(written, QStringList({at(dir, "KC0042.xml"), at(dir, "KC0042Detail.xml"), at(dir, "KC0042Pay.xml")}));
        // Exactly three files also means that no temporary file is left in the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);

        const auto r = ErrorBill::read(dir.path(), "KC0042");
        // A failed check returns from the test, so nothing below looks at a bill that was not
        // read; the reader's own error text is printed.
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.plate, QString("A7"));
        const PosBillHead &h = r.bill.head;
        const PosBillHead &o = b.head;
        QVERIFY(r.bill.hasHead);
        QCOMPARE(h.Aut_ID, qint64(0));
        QCOMPARE(h.BNo, o.BNo);
        QCOMPARE(h.X_Date, o.X_Date);
        QCOMPARE(h.C_Name, o.C_Name);
        QCOMPARE(h.disCount, o.disCount);
        QCOMPARE(h.Total, o.Total);
        QCOMPARE(h.YTotal, o.YTotal);
        QCOMPARE(h.CAut_ID, o.CAut_ID);
        QCOMPARE(h.tcB_EmployeeAut_ID, o.tcB_EmployeeAut_ID);
        // Joined texts let one comparison cover six columns.
        QCOMPARE(h.V_ID + h.TCWay + h.Remark + h.disMemo + h.GathRemark + h.R_ID,
                 o.V_ID + o.TCWay + o.Remark + o.disMemo + o.GathRemark + o.R_ID);
        QCOMPARE(h.disFAAut_ID, o.disFAAut_ID);

        // Checked before the loop, since at(i) must stay within the list.
        QCOMPARE(r.bill.lines.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const PosBillLine &l = r.bill.lines.at(i);
            const PosBillLine &w = b.lines.at(i);
            // Compared as int so that a failure can print both values.
            QCOMPARE(int(l.role), int(w.role));
            QCOMPARE(l.Aut_ID, qint64(0));
            QCOMPARE(l.No, w.No);
            QCOMPARE(l.C_ID + l.C_Name + l.C_BarCode + l.Unit + l.JGWay + l.TypeName + l.Remark1 + l.Operator,
                     w.C_ID + w.C_Name + w.C_BarCode + w.Unit + w.JGWay + w.TypeName + w.Remark1 + w.Operator);
            QCOMPARE(l.Amount, w.Amount);
            QCOMPARE(l.disCount, w.disCount);
            QCOMPARE(l.DYPrice, w.DYPrice);
            // Covers both cases: 25 on the set head, unset on the dish and the member.
            QCOMPARE(l.SPrice, w.SPrice);
            QCOMPARE(l.JPrice, w.JPrice);
            QCOMPARE(l.YTotal, w.YTotal);
            QCOMPARE(l.Total, w.Total);
            QCOMPARE(l.isTJ, w.isTJ);
            QCOMPARE(l.isPrint, w.isPrint);
            QCOMPARE(l.isKCPrint, w.isKCPrint);
            QCOMPARE(l.B_ChuPinAut_ID, w.B_ChuPinAut_ID);
            QCOMPARE(l.B_TaoCanAut_ID, w.B_TaoCanAut_ID);
            QCOMPARE(l.TNo, w.TNo);
            QCOMPARE(l.XDate, w.XDate);
        }

        QCOMPARE(r.bill.payments.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const PosPayRow &p = r.bill.payments.at(i);
            const PosPayRow &w = b.payments.at(i);
            QCOMPARE(p.taken, w.taken);
            QCOMPARE(p.YTotal, w.YTotal);
            QCOMPARE(p.PTotal, w.PTotal);
            QCOMPARE(p.Rate, w.Rate);
            QCOMPARE(p.P_ID + p.PName + p.Remark + p.cardText, w.P_ID + w.PName + w.Remark + w.cardText);
            QCOMPARE(p.payWayAutId, w.payWayAutId);
        }
        // The way not taken is written without amounts, not with zero.
        const QByteArray pay = [&] {
            // If the file cannot be opened the result is empty, and the first check below fails.
            // Without that check the second one would pass on an empty text.
            QFile f(at(dir, "KC0042Pay.xml"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        QVERIFY(pay.contains("PName=\"美元\""));
        // The taken rows hold 20 and 34.9, so a zero amount here could only come from the row that
        // was not taken.
        QVERIFY(!pay.contains("PTotal=\"0.0000\""));
        QVERIFY(pay.contains("change=\"inserted\""));
    }

    // A second write replaces the files whole.
    void rewrite()
    {
        QTemporaryDir dir;
        PosBill b = sampleBill("KC0043");
        QVERIFY(ErrorBill::write(dir.path(), b, {}, nullptr));
        // Three lines become one, so the second file is shorter than the first; rows or bytes left
        // from the first write would show in the read.
        b.lines.removeLast();
        b.lines.removeLast();
        QVERIFY(ErrorBill::write(dir.path(), b, {}, nullptr));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);
        const auto r = ErrorBill::read(dir.path(), "KC0043");
        QVERIFY(r.ok());
        QCOMPARE(r.bill.lines.size(), 1);
        QCOMPARE(r.plate, QString());
    }

    // Only a plain name is read, and only from the folder given.
    void numbers_data()
    {
        // The rows give plain string literals, which Qt Test stores as QString, matching this
        // column.
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("status");
        // Hyphen, underscore and small letters are allowed in a number.
        QTest::newRow("plain") << "KC-0044_b" << int(Status::Read);
        QTest::newRow("empty") << "" << int(Status::BadNumber);
        // A bill KC0044 really exists one folder up, so without the check of the number this read
        // could succeed.
        QTest::newRow("parent folder") << "../KC0044" << int(Status::BadNumber);
        QTest::newRow("slash") << "sub/KC0044" << int(Status::BadNumber);
        QTest::newRow("blank") << "KC 0044" << int(Status::BadNumber);
        QTest::newRow("dot") << "KC0044.old" << int(Status::BadNumber);
        // Made of allowed letters only, so the length alone is what gets it refused.
        QTest::newRow("31 characters") << QString(31, 'K') << int(Status::BadNumber);
        // A well-formed number without files, to keep Missing apart from BadNumber.
        QTest::newRow("unknown") << "KC9999" << int(Status::Missing);
    }
    // Writes one bill inside the folder and one beside it, then reads each number from the inner
    // folder. A refused number must also be refused by write, so that no bill is stored under a
    // name that read would reject.
    void numbers()
    {
        QFETCH(QString, number);
        QFETCH(int, status);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("ErrorBill"));
        const QString folder = QDir(dir.path()).filePath("ErrorBill");
        QVERIFY(ErrorBill::write(folder, sampleBill("KC-0044_b"), {}, nullptr));
        // Files of a bill beside the folder must stay out of reach.
        QVERIFY(ErrorBill::write(dir.path(), sampleBill("KC0044"), {}, nullptr));
        const auto r = ErrorBill::read(folder, number);
        QCOMPARE(int(r.status), status);
        // The message is a number held as text, and it differs between a refused number and a
        // missing bill.
        if (status == int(Status::BadNumber))
            QCOMPARE(r.message, QString("1722"));
        if (status == int(Status::Missing))
            QCOMPARE(r.message, QString("1723"));
        // A bill whose number cannot name a file is not written either.
        if (status == int(Status::BadNumber))
            QVERIFY(!ErrorBill::write(folder, sampleBill(number), {}, nullptr));
    }

    // One file missing, damaged, or of another bill: a message, no bill.
    void damaged_data()
    {
        QTest::addColumn<QString>("file");
        // The rows must spell out QByteArray, because a bare literal would be stored as QString
        // and not match the column.
        QTest::addColumn<QByteArray>("content");   // empty: removed
        QTest::addColumn<int>("status");
        // The head file is still there and intact, yet one missing file is enough to lose the
        // whole bill.
        QTest::newRow("lines missing") << "KC0045Detail.xml" << QByteArray() << int(Status::Missing);
        QTest::newRow("payments missing") << "KC0045Pay.xml" << QByteArray() << int(Status::Missing);
        // Ends inside a row tag, as a write broken off halfway would leave it.
        QTest::newRow("cut short") << "KC0045Detail.xml" << QByteArray("<?xml version=\"1.0\"?><xml table=\"XFDetail\"><data><row")
                                   << int(Status::Unreadable);
        // Well-formed XML with the right table name; only the amount 1.2.3 is no number.
        QTest::newRow("bad amount") << "KC0045Pay.xml"
                                    << QByteArray("<xml table=\"XFPayList\"><data><row PTotal=\"1.2.3\"/></data></xml>")
                                    << int(Status::Unreadable);
        // Valid and empty of rows, but the table attribute names the lines, not the payments.
        QTest::newRow("lines in the payments file") << "KC0045Pay.xml"
                                                    << QByteArray("<xml table=\"XFDetail\"><data/></xml>")
                                                    << int(Status::Unreadable);
        // The file is named KC0045 while its row says KC0001, so the number inside must agree with
        // the number asked for.
        QTest::newRow("head of another bill") << "KC0045.xml"
                                              << QByteArray("<xml table=\"XFMaster\"><data><row BNo=\"KC0001\"/></data></xml>")
                                              << int(Status::Unreadable);
    }
    // Writes a good bill, spoils one of its files as the row says, and expects the read to give a
    // status, a message and no head, even where the head file itself is sound.
    void damaged()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(int, status);
        QTemporaryDir dir;
        QVERIFY(ErrorBill::write(dir.path(), sampleBill("KC0045"), {}, nullptr));
        if (content.isEmpty()) {
            // Fails if the row names a file that write did not create, so a mistyped name cannot
            // pass as a missing file.
            QVERIFY(QFile::remove(at(dir, file)));
        } else {
            // The file object ends with this block, which flushes and closes it before the read
            // below.
            QFile f(at(dir, file));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(content);
        }
        const auto r = ErrorBill::read(dir.path(), "KC0045");
        QCOMPARE(int(r.status), status);
        QVERIFY(!r.message.isEmpty());
        QVERIFY(!r.bill.hasHead);
    }

    // After the save the files go to saved/, replacing older ones there.
    void moveToSaved()
    {
        QTemporaryDir dir;
        // The plate marks the two generations of the same bill: "old" goes to saved/ first, "new"
        // must take its place.
        QVERIFY(ErrorBill::write(dir.path(), sampleBill("KC0046"), "old", nullptr));
        QVERIFY(ErrorBill::moveToSaved(dir.path(), "KC0046"));
        QVERIFY(ErrorBill::write(dir.path(), sampleBill("KC0046"), "new", nullptr));
        QVERIFY(ErrorBill::moveToSaved(dir.path(), "KC0046"));
        // Counts files only, so the saved folder itself does not matter here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 0);
        // The moved files keep their names, so the ordinary read works with saved/ as its folder.
        const auto r = ErrorBill::read(QDir(dir.path()).filePath("saved"), "KC0046");
        QVERIFY(r.ok());
        QCOMPARE(r.plate, QString("new"));
        // Nothing to move is no failure.
        QVERIFY(ErrorBill::moveToSaved(dir.path(), "KC0047"));
    }

    void serviceCodes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("gate");
        QTest::addColumn<int>("templateNo");
        using A = ServiceAction;
        using G = ServiceGate;
        // For the kitchen tickets the template number is the digit itself.
        QTest::newRow("..1") << "..1" << int(A::DesignKitchenTicket) << int(G::AdministratorLogin) << 1;
        QTest::newRow("..3") << "..3" << int(A::DesignKitchenTicket) << int(G::AdministratorLogin) << 3;
        // For the receipts it is 180 plus the digit: 188 for ..8 and 189 for ..9.
        QTest::newRow("..8") << "..8" << int(A::DesignReceipt) << int(G::AdministratorLogin) << 188;
        QTest::newRow("..9") << "..9" << int(A::DesignReceipt) << int(G::AdministratorLogin) << 189;
        // Codes that design no template carry 0 as template number.
        QTest::newRow("..4") << "..4" << int(A::VoidBill) << int(G::ManagerAuthorisation) << 0;
        QTest::newRow("..5") << "..5" << int(A::BusinessSummary) << int(G::None) << 0;
        QTest::newRow("..0") << "..0" << int(A::ReprintLast) << int(G::None) << 0;
        QTest::newRow("..6 is nothing") << "..6" << int(A::None) << int(G::None) << 0;
        QTest::newRow("a partly typed code") << ".." << int(A::None) << int(G::None) << 0;
        QTest::newRow("an amount") << "10.1" << int(A::None) << int(G::None) << 0;
        // The code must start the text; finding it further in is not enough.
        QTest::newRow("a code after digits") << "1..1" << int(A::None) << int(G::None) << 0;
        // Unicode counts this character as a digit with the value 1, and QChar::isDigit accepts
        // it, so the code has to compare with the ASCII digit.
        QTest::newRow("full-width digit") << "..１" << int(A::None) << int(G::None) << 0;
    }
    void serviceCodes()
    {
        QFETCH(QString, text);
        QFETCH(int, action);
        QFETCH(int, gate);
        QFETCH(int, templateNo);
        const ServiceCode c = serviceCode(text);
        QCOMPARE(int(c.action), action);
        QCOMPARE(int(c.gate), gate);
        QCOMPARE(c.templateNo, templateNo);
    }
};

// Because the Q_OBJECT class is defined in a .cpp file, its moc output has to be included after
// the class; without it the program does not link.
ZQ_TEST_MAIN(TestErrorBill)
#include "tst_errorbill.moc"
