/*
 * Builds a test database row by row, so that a test can set up bills, lines and tables and then
 * read back what the monitor changed. The insert helpers for bills, departments, dishes and lines
 * return the new row's id, which later calls take as their link: a department before its dishes, a
 * bill and a dish before a line. Time is fixed, and each Shop has its own database and folder
 * members. Settings are built in memory, without an ini file.
 */
#pragma once
// A small restaurant for the monitor's tests: bills, dish lines with their
// served and produced state, kitchen departments, tables and seatings.
#include "Clock.h"
#include "Dates.h"
#include "DbValues.h"
#include "MonitorSettings.h"
#include "TestAppDir.h"
#include "TestDb.h"

#include <QStringList>
#include <QTest>

namespace montest {

// Fixed so that expected clock texts and order times can be written as constants; line() dates its
// orders 600 seconds earlier, at 19:20.
inline const QDateTime kNow(QDate(2026, 3, 2), QTime(19, 30));

struct Shop {
    zqtest::TestDb t;
    zqtest::TestAppDir dir;
    zq::FixedClock clock{kNow};
    // Runs on across all bills of the shop, so no two lines share a No or a C_ID.
    int no = 0;

    // Messages are looked up by number, so the tests need the real language file in their folder.
    Shop() { dir.copyFromBuild(QStringLiteral("language.ini")); }
    zq::Db &db() { return t.db(); }

    qint64 bill(const QString &bno, const QString &table, int finished = 0, const QString &remark = QString())
    {
        // Only the bill is inserted; a test that looks at the table's state must also call
        // table(). Table "A1" with bill "7" gets the name "A1台" and the card "K7".
        return zqtest::insertId(db(),
                                QStringLiteral("INSERT INTO XFMaster (BNo, R_ID, R_Name, X_ID, isFinish, Remark)"
                                               " VALUES (?, ?, ?, ?, ?, ?)"),
                                {bno, table, table + QStringLiteral("台"), QStringLiteral("K") + bno, finished, remark});
    }
    qint64 department(const QString &name)
    {
        return zqtest::insertId(db(), QStringLiteral("INSERT INTO B_DepartMentChuPin (DepCName) VALUES (?)"), {name});
    }
    qint64 dish(qint64 department, const QString &name)
    {
        return zqtest::insertId(db(),
                                QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, B_DepartMentChuPinAut_ID) VALUES (?, ?, ?)"),
                                {name, name, department});
    }
    // amounts: "Amount,FeiAmount,TuiAmount,ChuPinAmount"
    qint64 line(qint64 bill, qint64 dish, const QString &name, const QString &amounts, int produced = 0,
                int setHead = 0, const QString &way = QString())
    {
        // "3,0,1,0" means 3 ordered, 1 taken off through TuiAmount and nothing served, which
        // leaves 2. value() gives an empty string for a part that is not there, where at() would
        // assert.
        const QStringList v = amounts.split(QLatin1Char(','));
        // A braced list is evaluated from left to right, so ++no runs before arg(no) and both use
        // the same number: the first line gets No 1 and C_ID "D1". The dish is linked by its id,
        // since its own C_ID is its name.
        return zqtest::insertId(db(),
                                QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, C_ID, C_Name, Unit, JGWay,"
                                               " XDate, Amount, FeiAmount, TuiAmount, ChuPinAmount, isTaoCan, isChuPin)"
                                               " VALUES (?, ?, ?, ?, ?, '份', ?, ?, ?, ?, ?, ?, ?, ?)"),
                                {bill, ++no, dish, QStringLiteral("D%1").arg(no), name, way,
                                 zq::dates::toDb(kNow.addSecs(-600)), v.value(0), v.value(1), v.value(2), v.value(3),
                                 setHead, produced});
    }
    void table(const QString &code, int state, const QString &bno)
    {
        // A failed QVERIFY2 marks the test as failed but returns only from this helper, so the
        // calling test runs on.
        QVERIFY2(db().exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES (?, ?, ?, ?)"),
                           {code, code, state, bno}),
                 qPrintable(db().lastError()));
    }
    void seating(const QString &code, const QString &label, const QString &bno, const QString &main, int state)
    {
        QVERIFY2(db().exec(QStringLiteral("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, iType) VALUES (?, ?, ?, ?, ?)"),
                           {code, label, bno, main, state}),
                 qPrintable(db().lastError()));
    }
    int tableState(const QString &code)
    {
        return zqtest::intOf(db(), QStringLiteral("SELECT iType FROM B_CRoom WHERE R_ID = ?"), {code});
    }
    int seatingState(const QString &label)
    {
        // Looks up by label alone, so a test should give each seating its own label.
        return zqtest::intOf(db(), QStringLiteral("SELECT iType FROM XFDTRoom WHERE NR_ID = ?"), {label});
    }
    zq::Money served(qint64 line)
    {
        return zqtest::moneyOf(db(), QStringLiteral("SELECT ChuPinAmount FROM XFDetail WHERE Aut_ID = ?"), {line});
    }
    // Another station (or the back office) serves all that is left of a line.
    void servedElsewhere(qint64 line)
    {
        // Written straight to the table, so a board that has already loaded the line keeps its old
        // quantity, which is the lost race to be tested. Amount 3 with TuiAmount 1 ends with
        // ChuPinAmount 2.
        QVERIFY2(db().exec(QStringLiteral("UPDATE XFDetail SET ChuPinAmount = Amount - FeiAmount - TuiAmount,"
                                          " NoCPAmount = 0 WHERE Aut_ID = ?"),
                           {line}),
                 qPrintable(db().lastError()));
    }

    static zq::monitor::MonitorSettings floor(int refresh = 10)
    {
        // What is not set here keeps the struct's defaults, among them the floor kind and printing
        // switched off.
        zq::monitor::MonitorSettings s;
        s.refreshTime = refresh;
        return s;
    }
    static zq::monitor::MonitorSettings kitchen(qint64 department, int refresh = 10)
    {
        zq::monitor::MonitorSettings s;
        s.kind = zq::monitor::StationKind::Kitchen;
        // The settings hold the department id as text, just as the ini file would deliver it.
        s.department = QString::number(department);
        s.refreshTime = refresh;
        return s;
    }
};

} // namespace montest
