#include "TakingsBench.h"

#include "Dates.h"
#include "DayOpening.h"
#include "Db.h"
#include "Generator.h"
#include "Money.h"
#include "Takings.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

using zq::Money;

namespace bench {

namespace {

double ms(qint64 ns)
{
    return ns / 1e6;
}

void print(const QString &name, std::vector<Sample> samples, const QString &label, bool each)
{
    std::vector<qint64> ns;
    double statements = 0;
    for (const Sample &s : samples) {
        ns.push_back(s.ns);
        statements += double(s.statements);
    }
    QStringList runs;
    if (each)
        for (qint64 v : ns)
            runs << QString::number(ms(v), 'f', 1);
    std::sort(ns.begin(), ns.end());
    const size_t n = ns.size();
    std::printf("%-34s %5zu %9.3f %9.3f %9.3f %7.1f %7s %7s  [%s]%s\n", qPrintable(name), n, ms(ns[n / 2]),
                ms(ns[std::min(n - 1, size_t(double(n) * 0.95))]), ms(ns.back()), statements / double(n), "-", "-",
                qPrintable(label),
                each ? qPrintable(QStringLiteral("  runs: ") + runs.join(QStringLiteral(", ")) + QStringLiteral(" ms"))
                     : "");
}

} // namespace

bool TakingsBench::dayOfBills(int run, QString *error)
{
    // Bills, lines and queue rows of one busy day, as order entry, the kitchen
    // and checkout leave them before the opening: some lines held, most not yet
    // marked for the floor and table tickets, part served.
    const QDateTime day(QDate::currentDate(), QTime(10, 0));
    const qint64 first = m_db.scalar(QStringLiteral("SELECT COALESCE(MAX(Aut_ID), 0) FROM XFMaster")).value_or(0).toLongLong() + 1;
    BatchInsert bills(m_db, QStringLiteral("XFMaster"),
                      {"Aut_ID", "BNo", "X_Date", "R_ID", "isFinish", "Total", "GathTotal", "GathDate", "ClassID"}, 500);
    BatchInsert lines(m_db, QStringLiteral("XFDetail"),
                      {"XFMasterAut_ID", "No", "B_ChuPinAut_ID", "C_Name", "Amount", "TuiAmount", "ChuPinAmount", "isPrint",
                       "PrintType", "isChuPin", "isDLPrint", "isPBPrint"},
                      500);
    BatchInsert queue(m_db, QStringLiteral("S_PrintList"), {"XFMasterAut_ID", "PrintType", "C_Name"}, 500);
    for (int b = 0; b < 1000; ++b) {
        const qint64 id = first + b;
        const QString when = zq::dates::toDbText(day.addSecs(b * 40));
        if (!bills.add({id, QStringLiteral("KS%1-%2").arg(run).arg(b), when, QStringLiteral("T01"), 1,
                        Money::fromInt(100).toDb(), Money::fromInt(100).toDb(), when, 0})) {
            *error = bills.error();
            return false;
        }
        for (int j = 0; j < 10; ++j) {
            const int held = (b + j) % 17 == 0 ? 1 : 0;
            if (!lines.add({id, j + 1, 1 + (b * 7 + j) % 400, QStringLiteral("菜品"), Money::fromInt(2).toDb(),
                            Money::fromInt(j % 9 == 0 ? 1 : 0).toDb(), Money::fromInt(j % 3).toDb(), held ? 0 : 1,
                            held ? 0 : 3, j % 4 == 0 ? 0 : 1, 0, 0})) {
                *error = lines.error();
                return false;
            }
        }
        if (!queue.add({id, b % 3 == 0 ? 0 : 2, QStringLiteral("菜品")})) {
            *error = queue.error();
            return false;
        }
    }
    if (!bills.flush() || !lines.flush() || !queue.flush()) {
        *error = bills.error() + lines.error() + queue.error();
        return false;
    }
    // Sold counts and sold-out marks of the day; the open tables' bills closed.
    if (!m_db.exec(QStringLiteral("UPDATE B_ChuPin SET ysAmount = 3, isGQ = CASE WHEN Aut_ID % 50 = 0 THEN 1 ELSE 0 END"
                                  " WHERE Aut_ID % 10 = 0"))
        || !m_db.exec(QStringLiteral("UPDATE B_DepartMentChuPin SET CBNo = 120"))
        || !m_db.exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1 WHERE isFinish = 0"))) {
        *error = m_db.lastError();
        return false;
    }
    return true;
}

bool TakingsBench::run(const QString &label, QString *error)
{
    // The generated year: its last day is the day of the last cashier shift.
    const QDateTime last = zq::dates::fromDb(
        m_db.scalar(QStringLiteral("SELECT MAX(BeginDate) FROM S_PosClass")).value_or(QVariant()));
    if (!last.isValid()) {
        *error = QStringLiteral("no cashier shifts: ") + m_db.lastError();
        return false;
    }
    const QDate lastDay = last.date().addDays(1);

    std::vector<Sample> day, month, cashier;
    for (int i = 0; i < 105; ++i) {
        const QDate d = lastDay.addDays(-1 - (i * 7) % 330);
        zq::dinein::TakingsQuery q{QDateTime(d, QTime(0, 0)), QDateTime(d, QTime(23, 59, 59)), std::nullopt};
        m_meter.start();
        const auto s = zq::dinein::Takings::Run(m_db, q, error);
        const Sample sample = m_meter.stop();
        if (!s || s->figures.closedBills == 0) {
            if (s)
                *error = QStringLiteral("no bills on %1").arg(d.toString(Qt::ISODate));
            return false;
        }
        if (i >= 5)
            day.push_back(sample);
        q.cashier = zq::dinein::TakingsCashier{2, QStringLiteral("收银员2")};
        m_meter.start();
        const auto c = zq::dinein::Takings::Run(m_db, q, error);
        const Sample cs = m_meter.stop();
        if (!c)
            return false;
        if (i >= 5)
            cashier.push_back(cs);
    }
    for (int i = 0; i < 25; ++i) {
        const QDate end = lastDay.addDays(-1 - (i * 11) % 300);
        const QDate start = end.addDays(-29);
        m_meter.start();
        const auto s = zq::dinein::Takings::Run(
            m_db, {QDateTime(start, QTime(0, 0)), QDateTime(end, QTime(23, 59, 59)), std::nullopt}, error);
        const Sample sample = m_meter.stop();
        if (!s)
            return false;
        if (i >= 5)
            month.push_back(sample);
    }
    print(QStringLiteral("takings of one day"), day, label, false);
    print(QStringLiteral("takings of one day, one cashier"), cashier, label, false);
    print(QStringLiteral("takings of 30 days"), month, label, false);
    std::fflush(stdout);

    // The year as its earlier openings left it: the floor and table tickets of
    // the closed bills' lines marked printed (the generator leaves them unmarked
    // for the kitchen print server's own bench). Committed, once.
    if (!m_db.exec(QStringLiteral("UPDATE XFDetail SET isDLPrint = 1, isPBPrint = 1 WHERE (COALESCE(isDLPrint, 0) = 0"
                                  " OR COALESCE(isPBPrint, 0) = 0) AND XFMasterAut_ID IN"
                                  " (SELECT Aut_ID FROM XFMaster WHERE isFinish = 1)"))) {
        *error = QStringLiteral("XFDetail: ") + m_db.lastError();
        return false;
    }
    // The statistics of a database whose lines the openings mark every day: the
    // index of pending lines holds about a day of them. (Those gathered right
    // after generation saw every line pending and would send the opening
    // through the whole table.)
    if (m_db.dialect().isSqlite() && !m_db.execRaw(QStringLiteral("ANALYZE XFDetail"))) {
        *error = QStringLiteral("ANALYZE: ") + m_db.lastError();
        return false;
    }

    std::vector<Sample> opening;
    for (int i = 0; i < 5; ++i) {
        zq::Transaction outer(m_db);
        if (!outer.isActive() || !dayOfBills(i, error))
            return false;
        m_meter.start();
        const auto r = zq::dinein::DayOpening::Run(m_db);
        const Sample sample = m_meter.stop();
        if (!r.ok()) {
            *error = QStringLiteral("day opening: %1 %2").arg(r.messageId, r.error);
            return false;
        }
        opening.push_back(sample);
        outer.rollback();
    }
    print(QStringLiteral("day opening after 1,000 bills"), opening, label, true);
    std::fflush(stdout);
    return true;
}

} // namespace bench
