#include "PrintServer.h"
#include "KitchenQueue.h"
#include "Clock.h"
#include "DataRoutines.h"
#include "Dates.h"
#include "Db.h"
#include "DataSet.h"
#include "ErrorLog.h"
#include "KitchenSql.h"
#include "Money.h"
#include "Registry.h"
#include "TicketPrinter.h"

#include <QScopedValueRollback>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <utility>

namespace zq::kitchenprint {

namespace {

QVariant intOrNull(const QVariant &v)
{
    return v.isNull() ? QVariant() : QVariant(v.toLongLong());
}

} // namespace

PrintServer::PrintServer(Db &db, const Clock &clock, SpoolerWatch &spooler, TicketPrinter &printer)
    : m_db(db), m_clock(clock), m_spooler(spooler), m_printer(printer)
{
    readSetting = [](const QString &name) { return zq::Registry::read(name); };
    // While the spooler takes a ticket, the window's events run as between rows.
    m_printer.processEvents = [this] { pump(); };
}

PrintServer::~PrintServer()
{
    m_printer.processEvents = nullptr;
}

void PrintServer::pump()
{
    if (processEvents)
        processEvents();
}

void PrintServer::step(const QString &text)
{
    if (stepMessage)
        stepMessage(text);
}

void PrintServer::LogError(const QString &text, const QString &detail)
{
    const QString line = detail.isEmpty() ? text : QStringLiteral("%1 (%2)").arg(text, detail);
    zq::ErrorLog::append(QStringLiteral("PGalleyjetLog"), line, m_clock.now());
    if (errorReported)
        errorReported(text);
}

bool PrintServer::readQueueRows(const QString &where, const QVariantList &params, const QString &order, int state,
                                QList<QueueRow> *out)
{
    return m_db.eachRow(QStringLiteral("SELECT Aut_ID, PrintName, CNo, No, R_ID, C_Name, Unit, Amount, XDate, "
                                       "PrintTime, fjRemark, JGWay, Remark FROM S_PrintList WHERE %1 ORDER BY %2")
                            .arg(where, order),
                        params, [&](const QSqlQuery &q) {
                            QueueRow r;
                            r.id = q.value(0).toLongLong();
                            r.printer = q.value(1).toString();
                            r.ticketNo = q.value(2).toString();
                            r.lineNo = q.value(3).toString();
                            r.table = q.value(4).toString();
                            r.dish = q.value(5).toString();
                            r.unit = q.value(6).toString();
                            r.amount = Money::fromDb(q.value(7)).toPlainString();
                            r.orderTime = dates::fromDb(q.value(8));
                            r.printTime = dates::fromDb(q.value(9));
                            r.slotRemark = q.value(10).toString();
                            r.ways = q.value(11).toString();
                            r.remark = q.value(12).toString();
                            if (state == JobError)
                                r.reason = m_jobReasons.value(r.id);
                            out->append(r);
                        });
}

bool PrintServer::queueView(int state, QList<QueueRow> *out)
{
    out->clear();
    const QString order = state == JobQueued ? QStringLiteral("Printorder, Aut_ID") : QStringLiteral("Aut_ID");
    if (!readQueueRows(QStringLiteral("PrintType = ?"), {state}, order, state, out))
        return false;
    if (state != JobError)
        return true;
    // Reasons are kept for the jobs still in the list only.
    QHash<qint64, QString> kept;
    for (const QueueRow &r : std::as_const(*out))
        if (m_jobReasons.contains(r.id))
            kept.insert(r.id, m_jobReasons.value(r.id));
    m_jobReasons = kept;
    // Then what waits for the floor or table printer.
    for (const PendingFailure &f : std::as_const(m_failures)) {
        if (f.state == 0) {
            QueueRow r;
            r.printer = f.printer;
            r.table = f.table;
            r.dish = f.what;
            r.reason = f.reason;
            out->append(r);
            continue;
        }
        QList<QueueRow> notices;
        if (!queueView(f.state, &notices))
            return false;
        for (QueueRow &r : notices) {
            r.printer = f.printer;
            if (r.dish.isEmpty())
                r.dish = f.what;
            r.reason = f.reason;
            out->append(r);
        }
    }
    return true;
}

bool PrintServer::doneView(qint64 fromId, QList<QueueRow> *out)
{
    out->clear();
    return readQueueRows(QStringLiteral("PrintType = 2 AND Aut_ID >= ?"), {fromId}, QStringLiteral("Aut_ID"), JobDone,
                         out);
}

// The newest printed jobs are read backwards along (PrintType, Aut_ID), or on
// PostgreSQL along the primary key where nearly every job is printed, and the
// reading stops at the LIMIT: a year of them costs what a day does.

std::optional<qint64> PrintServer::doneListStart(const QDateTime &dayStart, int atLeast, int atMost)
{
    const auto nth = m_db.scalar(QStringLiteral("SELECT Aut_ID FROM S_PrintList WHERE PrintType = 2 "
                                                "ORDER BY Aut_ID DESC LIMIT 1 OFFSET ?"),
                                 {atLeast - 1});
    if (!nth)
        return std::nullopt;
    if (!nth->isValid() || nth->isNull())
        return 0;
    const auto today = m_db.scalar(QStringLiteral("SELECT MIN(Aut_ID) FROM (SELECT Aut_ID, PrintTime FROM S_PrintList "
                                                  "WHERE PrintType = 2 ORDER BY Aut_ID DESC LIMIT ?) t "
                                                  "WHERE PrintTime >= ?"),
                                   {atMost, dates::toDb(dayStart)});
    if (!today)
        return std::nullopt;
    const qint64 start = nth->toLongLong();
    if (!today->isValid() || today->isNull())
        return start;
    return std::min(start, today->toLongLong());
}

std::optional<qint64> PrintServer::earlierDoneStart(qint64 beforeId, int page)
{
    const auto nth = m_db.scalar(QStringLiteral("SELECT Aut_ID FROM S_PrintList WHERE PrintType = 2 AND Aut_ID < ? "
                                                "ORDER BY Aut_ID DESC LIMIT 1 OFFSET ?"),
                                 {beforeId, page - 1});
    if (!nth)
        return std::nullopt;
    return nth->isValid() && !nth->isNull() ? nth->toLongLong() : 0;
}

std::optional<bool> PrintServer::hasDoneBefore(qint64 id)
{
    const auto one = m_db.scalar(QStringLiteral("SELECT Aut_ID FROM S_PrintList WHERE PrintType = 2 AND Aut_ID < ? "
                                                "ORDER BY Aut_ID DESC LIMIT 1"),
                                 {id});
    if (!one)
        return std::nullopt;
    return one->isValid() && !one->isNull();
}

bool PrintServer::queueMarker(qint64 doneFrom, QueueMarker *out)
{
    // One round trip over the indexes of states: the waiting, failed and printing
    // jobs are few, and the printed ones are counted from the list's start only.
    // The states stand in the text (not bound) so that the planner sees how few
    // rows they hold. The sum of ids tells a job that left a list from one that
    // came in.
    *out = QueueMarker();
    out->failures = m_failureRevision;
    return m_db.eachRow(
        QStringLiteral("SELECT PrintType, COUNT(*), MAX(Aut_ID), SUM(Aut_ID) FROM S_PrintList "
                       "WHERE PrintType IN (0, 1, 3, 4, 5) GROUP BY PrintType "
                       "UNION ALL "
                       "SELECT 2, COUNT(*), MAX(Aut_ID), 0 FROM S_PrintList WHERE PrintType = 2 AND Aut_ID >= ?"),
        {doneFrom}, [out](const QSqlQuery &q) {
            const QueueMarker::State st{q.value(1).toLongLong(), q.value(2).toLongLong(), q.value(3).toLongLong()};
            switch (q.value(0).toInt()) {
            case JobQueued: out->queued = st; break;
            case JobError: out->error = st; break;
            case JobPrinting: out->printing = st; break;
            case JobDone: out->done = st; break;
            default:
                out->notices.count += st.count;
                out->notices.maxId = std::max(out->notices.maxId, st.maxId);
                out->notices.idSum += st.idSum;
            }
        });
}

printing::DataSet PrintServer::queuedJobs()
{
    printing::DataSet rows;
    selectDataSet(m_db, QStringLiteral("SELECT * FROM S_PrintList WHERE PrintType = 0 ORDER BY Printorder, Aut_ID"), {},
                  &rows);
    return rows;
}

void PrintServer::RunJobCycle()
{
    if (paused)
        return;
    if (!m_passRunning)
        RunPrintRound();
    if (!m_arrangementRunning)
        ArrangeKitchenJobs();
    // A connection that lives for weeks keeps SQLite's statistics current as the
    // year grows (PostgreSQL's autovacuum does it there): a bounded PRAGMA
    // optimize now and then, as SQLite recommends for long-lived connections.
    const QDateTime now = m_clock.now();
    if (!m_lastOptimize.isValid() || now < m_lastOptimize) {
        m_lastOptimize = now;
    } else if (m_lastOptimize.secsTo(now) >= statisticsEverySeconds && m_db.transactionDepth() == 0) {
        m_lastOptimize = now;
        m_db.optimize();
    }
}

// --- arrangement ---------------------------------------------------------------------

QString PrintServer::formatTicketNo(const QString &prefix, qint64 n)
{
    return core::KitchenQueue::FormatTicketNo(prefix, n);
}

QString PrintServer::NextKitchenTicketNo(qint64 department, bool *ok)
{
    QString mainPrinter, backupPrinter;
    return takeTicketNo(department, ok, &mainPrinter, &backupPrinter);
}

QString PrintServer::takeTicketNo(qint64 department, bool *ok, QString *mainPrinter, QString *backupPrinter)
{
    const auto t = core::KitchenQueue::TakeTicketNo(m_db, department);
    if (ok)
        *ok = t.has_value();
    if (!t)
        return QStringLiteral("999");
    *mainPrinter = t->mainPrinter;
    *backupPrinter = t->backupPrinter;
    return t->no;
}

void PrintServer::ArrangeKitchenJobs()
{
    if (m_arrangementRunning)
        return;
    QScopedValueRollback guard(m_arrangementRunning, true);
    m_strategies.clear();   // read once per pass; a strategy saved meanwhile counts from the next

    // A set meal's head line carries the set meal's id, not a dish's: its member
    // lines are the dishes that reach the kitchen. The pending lines are reached
    // through their dishes: a skip over the partial index of pending lines, one
    // step per dish, gives the dishes and whether they have a print strategy;
    // then their lines. A line of a dish without one is listed in the error list
    // (and so leaves the pending lines); only the lines of dishes kept off
    // fast-food kitchen tickets wait for good, at a step per dish, not per line.
    QList<QPair<qint64, qint64>> pending;   // line, bill
    QList<qint64> unplanned;                // lines of dishes without a strategy
    QVariantList dishes;
    QSet<qint64> planned;
    bool ok = m_db.eachRow(
        QStringLiteral(
            "WITH RECURSIVE k(id) AS ("
            "SELECT (SELECT x.B_ChuPinAut_ID FROM XFDetail x WHERE x.isPrint = 1 AND x.PrintType < 2 AND "
            "COALESCE(x.isTaoCan, 0) = 0 AND x.B_ChuPinAut_ID IS NOT NULL ORDER BY x.B_ChuPinAut_ID LIMIT 1) "
            "UNION ALL SELECT (SELECT x.B_ChuPinAut_ID FROM XFDetail x WHERE x.isPrint = 1 AND x.PrintType < 2 AND "
            "COALESCE(x.isTaoCan, 0) = 0 AND x.B_ChuPinAut_ID > k.id ORDER BY x.B_ChuPinAut_ID LIMIT 1) "
            "FROM k WHERE k.id IS NOT NULL) "
            "SELECT k.id, CASE WHEN EXISTS (SELECT 1 FROM B_ChuPinPrint p WHERE p.B_ChuPinAut_ID = k.id) THEN 1 "
            "WHEN EXISTS (SELECT 1 FROM B_ChuPin c WHERE c.Aut_ID = k.id AND c.isKCPrint = 1) THEN 2 ELSE 0 END "
            "FROM k WHERE k.id IS NOT NULL"),
        {}, [&dishes, &planned](const QSqlQuery &q) {
            // 快餐不打印 without a strategy: meant to reach no kitchen, not an error.
            const int kind = q.value(1).toInt();
            if (kind == 2)
                return;
            dishes << q.value(0).toLongLong();
            if (kind == 1)
                planned.insert(q.value(0).toLongLong());
        });
    if (ok && !dishes.isEmpty())
        ok = m_db.eachRow(QStringLiteral("SELECT d.Aut_ID, d.XFMasterAut_ID, d.B_ChuPinAut_ID FROM XFDetail d WHERE "
                                         "d.isPrint = 1 AND d.PrintType < 2 AND COALESCE(d.isTaoCan, 0) = 0 AND "
                                         "d.B_ChuPinAut_ID IN (%1)")
                              .arg(core::DataRoutines::placeholders(dishes.size())),
                          dishes, [&pending, &unplanned, &planned](const QSqlQuery &q) {
                              if (planned.contains(q.value(2).toLongLong()))
                                  pending.append({q.value(0).toLongLong(), q.value(1).toLongLong()});
                              else
                                  unplanned.append(q.value(0).toLongLong());
                          });
    if (!ok) {
        LogError(m_db.lastError());
    } else {
        // In line order, sorted here: asked of the database, an order by id can
        // tempt SQLite into reading the whole table in id order.
        std::sort(pending.begin(), pending.end());
        // The lines of one bill are arranged in one transaction: a station
        // releases them together, and a commit per bill keeps the queue quick.
        QList<qint64> bills;
        QHash<qint64, QList<qint64>> linesOfBill;
        int total = 0;
        for (const auto &[line, bill] : std::as_const(pending)) {
            if (!linesOfBill.contains(bill))
                bills.append(bill);
            linesOfBill[bill].append(line);
            ++total;
        }
        int done = 0;
        if (progress)
            progress(0, total);
        // Whole bills go together in one transaction, up to a few hundred lines;
        // when one fails, its bills are tried one by one, then line by line, so
        // a line that cannot be saved holds back no other.
        const int batchLines = 400;
        for (int b = 0; b < bills.size();) {
            QList<qint64> batchBills;
            QList<qint64> batch;
            while (b < bills.size() && (batch.isEmpty() || batch.size() + linesOfBill[bills.at(b)].size() <= batchLines)) {
                batchBills.append(bills.at(b));
                batch += linesOfBill[bills.at(b)];
                ++b;
            }
            if (!arrangeBatch(batch, batch.size() == 1) && batch.size() > 1) {
                for (qint64 bill : batchBills) {
                    const QList<qint64> &lines = linesOfBill[bill];
                    if (batchBills.size() > 1 && arrangeBatch(lines, lines.size() == 1))
                        continue;
                    if (lines.size() > 1)
                        for (qint64 id : lines)
                            arrangeBatch({id}, true);
                }
            }
            done += int(batch.size());
            if (progress)
                progress(done, total);
            pump();
        }
        listUnplannedLines(unplanned);
    }
    // A job that no printer can take goes by the error policy at once.
    rejectUnroutableJobs();
    PrintFloorTicket();
    PrintTableTicket();
    PrintReturnNotices();
    PrintTableChangeNotices();
}

bool PrintServer::linesInTransaction(LinesStep step, const QList<qint64> &lineIds, bool logErrors,
                                     QList<qint64> *done)
{
    QString error;
    {
        Transaction tx(m_db);
        if (!tx.isActive())
            error = m_db.lastError();
        else if ((this->*step)(lineIds, done, &error) && !tx.commit())
            error = m_db.lastError();
    }
    if (error.isEmpty())
        return true;
    // Nothing of the failed lines was written: they come again in the next
    // cycle, and no ticket is queued twice.
    if (logErrors)
        LogError(error);
    return false;
}

bool PrintServer::arrangeBatch(const QList<qint64> &lineIds, bool logErrors)
{
    QList<qint64> arranged;
    if (!linesInTransaction(&PrintServer::arrangeLines, lineIds, logErrors, &arranged))
        return false;
    ++m_queueChanges;
    for (qint64 id : arranged) {
        step(QStringLiteral("更新已经打印！"));
        if (lineArranged)
            lineArranged(id);
    }
    return true;
}

bool PrintServer::arrangeLines(const QList<qint64> &lineIds, QList<qint64> *arranged, QString *error)
{
    auto fail = [this, error] {
        *error = m_db.lastError();
        return false;
    };
    QVariantList ids;
    for (qint64 id : lineIds)
        ids << id;
    QList<QVariantMap> lines;
    QVariantList found;
    {
        QStringList names;
        QList<QVariantList> rows;
        // Whether a line still waits is told apart here, not in the WHERE: the
        // lines are found by their ids alone (the partial index of waiting lines
        // would otherwise look usable to PostgreSQL's planner, read whole).
        if (!selectRows(m_db, QStringLiteral(
                           "SELECT d.Aut_ID, d.XFMasterAut_ID, d.B_ChuPinAut_ID, d.No, d.C_ID, d.C_Name, d.Unit, "
                           "d.Amount, d.SPrice, d.YPrice, d.XDate, d.JGWay, d.Remark, d.Operator, d.PrintType, d.CNo, "
                           "m.BNo, m.R_ID AS MR_ID, m.R_Name, m.X_ID, m.OpenUser, m.Remark AS M_Remark, t.TName, "
                           "CASE WHEN d.isPrint = 1 AND d.PrintType < 2 AND COALESCE(d.isTaoCan, 0) = 0 THEN 1 "
                           "ELSE 0 END AS Waiting "
                           "FROM XFDetail d JOIN XFMaster m ON m.Aut_ID = d.XFMasterAut_ID "
                           "LEFT JOIN B_ChuPin c ON c.Aut_ID = d.B_ChuPinAut_ID "
                           "LEFT JOIN B_ChuPinType t ON t.Aut_ID = c.B_ChuPinTypeAut_ID "
                           "WHERE d.Aut_ID IN (%1) ORDER BY d.Aut_ID")
                           .arg(core::DataRoutines::placeholders(ids.size())),
                       ids, &names, &rows))
            return fail();
        const int waiting = int(names.size()) - 1;
        for (const QVariantList &values : std::as_const(rows)) {
            if (values.at(waiting).toInt() != 1)
                continue;
            QVariantMap row;
            for (int i = 0; i < waiting; ++i)
                row.insert(names.at(i).toLower(), values.at(i));
            lines.append(row);
            found << row.value(QStringLiteral("aut_id"));
        }
    }
    if (lines.isEmpty())
        return true;   // gone or arranged meanwhile

    // The lines are claimed before any job is made; a second server finds them taken.
    // The quantities come back with the claim, as they stand under its lock: a
    // return or void posted since the lines were read counts on this ticket.
    int claimed = 0;
    QHash<qint64, Money> toCook;   // line: what is left to cook
    QSet<qint64> nothingLeft;      // returned or voided whole: no job
    if (!m_db.eachRow(QStringLiteral("UPDATE XFDetail SET PrintType = 3 WHERE Aut_ID IN (%1) AND isPrint = 1 AND "
                                     "PrintType < 2 RETURNING Aut_ID, Amount, TuiAmount, FeiAmount")
                          .arg(core::DataRoutines::placeholders(found.size())),
                      found, [&](const QSqlQuery &q) {
                          ++claimed;
                          const qint64 id = q.value(0).toLongLong();
                          const Money takenOff = Money::fromDb(q.value(2)) + Money::fromDb(q.value(3));
                          const Money left = Money::fromDb(q.value(1)) - takenOff;
                          toCook.insert(id, left);
                          if (!takenOff.isZero() && left.sign() <= 0)
                              nothingLeft.insert(id);
                      }))
        return fail();
    if (claimed != lines.size()) {
        *error = QStringLiteral("XFDetail: lines taken by another station");
        return false;   // rolled back; arranged one by one in this or the next cycle
    }

    if (m_queueColumns.isEmpty())
        m_queueColumns = m_db.columns(QStringLiteral("S_PrintList"));
    auto hasColumn = [this](const QString &c) {
        for (const QString &x : m_queueColumns)
            if (x.compare(c, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    const bool withPeople = hasColumn(QStringLiteral("X_ID")) && hasColumn(QStringLiteral("OpenUser"))
                            && hasColumn(QStringLiteral("Operator"));

    // The strategies of the dishes not read yet in this pass, in one statement.
    QVariantList unread;
    for (const QVariantMap &l : std::as_const(lines)) {
        const qint64 dish = l.value(QStringLiteral("b_chupinaut_id")).toLongLong();
        if (!m_strategies.contains(dish) && !unread.contains(dish))
            unread << dish;
    }
    if (!unread.isEmpty()) {
        for (const QVariant &dish : std::as_const(unread))
            m_strategies.insert(dish.toLongLong(), {});
        if (!m_db.eachRow(QStringLiteral("SELECT B_ChuPinAut_ID, MB_Aut_ID, MName, MRmark, MPrint, SB_Aut_ID, SName, "
                                         "SRmark, SPrint, TB_Aut_ID, TName, TRmark, TPrint FROM B_ChuPinPrint WHERE "
                                         "B_ChuPinAut_ID IN (%1) ORDER BY B_ChuPinAut_ID, Aut_ID")
                              .arg(core::DataRoutines::placeholders(unread.size())),
                          unread, [this](const QSqlQuery &strat) {
                              QList<StrategySlot> &slotList = m_strategies[strat.value(0).toLongLong()];
                              for (int s = 0; s < 3; ++s) {
                                  // The department names decide, not the ids.
                                  if (strat.value(1 + s * 4 + 1).toString().isEmpty())
                                      continue;
                                  slotList.append({strat.value(1 + s * 4), strat.value(1 + s * 4 + 2).toString(),
                                                   strat.value(1 + s * 4 + 3).toString()});
                              }
                          })) {
            for (const QVariant &dish : std::as_const(unread))
                m_strategies.remove(dish.toLongLong());
            return fail();
        }
    }

    // The jobs of every line, in line and slot order.
    struct Job {
        int line;
        int slotIndex;
        StrategySlot slot;
        QString no = QStringLiteral("999");
        QString mainPrinter, backupPrinter;
    };
    QList<Job> jobs;
    for (int li = 0; li < lines.size(); ++li) {
        if (nothingLeft.contains(lines.at(li).value(QStringLiteral("aut_id")).toLongLong()))
            continue;   // the kitchen never cooks what was sent back before its ticket
        const qint64 dish = lines.at(li).value(QStringLiteral("b_chupinaut_id")).toLongLong();
        const QList<StrategySlot> slotList = m_strategies.value(dish);
        for (int i = 0; i < slotList.size(); ++i)
            jobs.append({li, i, slotList.at(i), QStringLiteral("999"), QString(), QString()});
    }

    // Ticket numbers: every department's counter moved on by its jobs in one
    // statement, the numbers handed out in line order.
    QList<qint64> departments;
    QHash<qint64, int> wanted;
    for (const Job &j : jobs) {
        if (j.slot.department.isNull())
            continue;
        const qint64 dep = j.slot.department.toLongLong();
        if (!wanted.contains(dep))
            departments.append(dep);
        ++wanted[dep];
    }
    if (!departments.isEmpty()) {
        QStringList whens;
        QVariantList values, in;
        for (qint64 dep : std::as_const(departments)) {
            whens << QStringLiteral("WHEN ? THEN CAST(? AS INTEGER)");
            values << dep << wanted.value(dep);
            in << dep;
        }
        struct Counter {
            qint64 last;
            QString prefix, mainPrinter, backupPrinter;
        };
        QHash<qint64, Counter> counters;   // a department that does not exist: "999" and no printer
        if (!m_db.eachRow(QStringLiteral("UPDATE B_DepartMentChuPin SET CBNo = COALESCE(CBNo, 0) + CASE Aut_ID %1 END "
                                         "WHERE Aut_ID IN (%2) RETURNING Aut_ID, CBNo, PPrex, MPrint, SPrint")
                              .arg(whens.join(QLatin1Char(' ')), core::DataRoutines::placeholders(in.size())),
                          values + in, [&counters](const QSqlQuery &c) {
                              counters.insert(c.value(0).toLongLong(),
                                              {c.value(1).toLongLong(), c.value(2).toString(), c.value(3).toString(),
                                               c.value(4).toString()});
                          }))
            return fail();
        for (qint64 dep : std::as_const(departments)) {
            const auto it = counters.constFind(dep);
            if (it == counters.cend())
                continue;
            qint64 next = it->last - wanted.value(dep) + 1;
            for (Job &j : jobs) {
                if (j.slot.department.isNull() || j.slot.department.toLongLong() != dep)
                    continue;
                j.no = formatTicketNo(it->prefix, next++);
                j.mainPrinter = it->mainPrinter;
                j.backupPrinter = it->backupPrinter;
            }
        }
    }

    QStringList cols = {QStringLiteral("XFMasterAut_ID"), QStringLiteral("B_ChuPinAut_ID"), QStringLiteral("No"),
                        QStringLiteral("R_ID"), QStringLiteral("R_Name"), QStringLiteral("C_ID"),
                        QStringLiteral("C_Name"), QStringLiteral("Unit"), QStringLiteral("Amount"),
                        QStringLiteral("SPrice"), QStringLiteral("YPrice"), QStringLiteral("XDate"),
                        QStringLiteral("BNo"), QStringLiteral("TName"), QStringLiteral("fjRemark"),
                        QStringLiteral("SelPrint"), QStringLiteral("JGWay"), QStringLiteral("Remark"),
                        QStringLiteral("CNo"), QStringLiteral("PrintName"), QStringLiteral("SPrintName"),
                        QStringLiteral("PrintModel"), QStringLiteral("PrintType")};
    if (withPeople)
        cols << QStringLiteral("X_ID") << QStringLiteral("OpenUser") << QStringLiteral("Operator");
    QStringList rowMarks;
    for (int k = 0; k < cols.size(); ++k)
        rowMarks << QStringLiteral("?");
    const QString rowMark = QLatin1Char('(') + rowMarks.join(QLatin1Char(',')) + QLatin1Char(')');

    // All jobs in a few statements (SQLite takes at most 32766 values in one).
    const int chunk = 200;
    for (int from = 0; from < jobs.size(); from += chunk) {
        QVariantList values;
        QStringList rows;
        for (int k = from; k < std::min<int>(from + chunk, int(jobs.size())); ++k) {
            const Job &j = jobs.at(k);
            const QVariantMap &l = lines.at(j.line);
            auto val = [&l](const char *name) { return l.value(QString::fromLatin1(name).toLower()); };
            const int kind = val("PrintType").toInt();
            values << intOrNull(val("XFMasterAut_ID")) << intOrNull(val("B_ChuPinAut_ID")) << intOrNull(val("No"))
                   << val("MR_ID").toString() << val("R_Name").toString() << val("C_ID").toString()
                   << val("C_Name").toString() << val("Unit").toString()
                   << QVariant::fromValue(toCook.value(val("Aut_ID").toLongLong()))
                   << QVariant::fromValue(Money::fromDb(val("SPrice")))
                   << QVariant::fromValue(Money::fromDb(val("YPrice")))
                   << dates::toDb(dates::fromDb(val("XDate"))) << val("BNo").toString() << val("TName").toString()
                   << j.slot.remark << kind << val("JGWay").toString()
                   << (kind == 1 ? val("Remark").toString() : val("M_Remark").toString()) << j.no << j.mainPrinter
                   << j.backupPrinter << j.slot.format << int(JobQueued);
            if (withPeople)
                values << val("X_ID").toString() << val("OpenUser").toString() << val("Operator").toString();
            rows << rowMark;
        }
        if (!m_db.exec(QStringLiteral("INSERT INTO S_PrintList (%1) VALUES %2")
                           .arg(cols.join(QLatin1Char(',')), rows.join(QLatin1Char(','))),
                       values))
            return fail();
    }

    // The lines' ticket numbers, a few hundred lines to a statement.
    QVariantList cnoCase, cnoIds;
    QStringList whens;
    auto flush = [&]() {
        if (cnoIds.isEmpty())
            return true;
        QStringList in;
        for (qsizetype k = 0; k < cnoIds.size(); ++k)
            in << QStringLiteral("?");
        const bool ok = m_db.exec(QStringLiteral("UPDATE XFDetail SET CNo = CASE Aut_ID %1 END WHERE Aut_ID IN (%2)")
                                      .arg(whens.join(QLatin1Char(' ')), in.join(QLatin1Char(','))),
                                  cnoCase + cnoIds);
        cnoCase.clear();
        cnoIds.clear();
        whens.clear();
        return ok;
    };
    for (int li = 0; li < lines.size(); ++li) {
        QString numbers;
        for (const Job &j : jobs) {
            if (j.line != li)
                continue;
            step(QStringLiteral("第%1张厨房打印安排成功！").arg(j.slotIndex));
            numbers += j.no + QLatin1Char(';');
        }
        const qint64 id = lines.at(li).value(QStringLiteral("aut_id")).toLongLong();
        arranged->append(id);
        if (numbers.isEmpty())
            continue;
        QString cno = lines.at(li).value(QStringLiteral("cno")).toString() + numbers;
        // XFDetail.CNo holds 255 characters: the oldest numbers give way.
        while (cno.size() > 255) {
            const int cut = cno.indexOf(QLatin1Char(';'));
            cno = cut < 0 ? cno.right(255) : cno.mid(cut + 1);
        }
        whens << QStringLiteral("WHEN ? THEN ?");
        cnoCase << id << cno;
        cnoIds << id;
        step(QStringLiteral("更新入厨号！"));
        if (cnoIds.size() >= 300 && !flush())
            return fail();
    }
    if (!flush())
        return fail();
    return true;
}

} // namespace zq::kitchenprint
