#include "MonitorBoard.h"

#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "Gbk.h"
#include "RowBatch.h"
#include "TableStates.h"

#include <QHash>
#include <QSet>

#include <QSqlQuery>

namespace zq::monitor {

namespace {

// What is left to serve of a line, spelled exactly as the partial index
// IX_XFDetail_ToServe is, so that the planners of both engines use it.
const QString kLeft = QStringLiteral("ROUND(COALESCE(Amount, 0) - COALESCE(FeiAmount, 0) - COALESCE(TuiAmount, 0)"
                                     " - COALESCE(ChuPinAmount, 0), 4)");

// The station's kitchen department; -1 (no department) when it is not a number.
qint64 department(const MonitorSettings &s)
{
    bool isNumber = false;
    const qint64 id = s.department.trimmed().toLongLong(&isNumber);
    return isNumber ? id : qint64(-1);
}

// The partial indexes of open work, and nothing else, tell which lines are work
// left; neither engine walks the year's lines or bills. A kitchen station's
// department is matched on the dish afterwards, against the department's dishes
// read on their own: joined in, a planner without statistics on the lines loops
// over the dishes for every line.
const QString kFloorWork = QStringLiteral("SELECT DISTINCT XFMasterAut_ID, 0 FROM XFDetail WHERE %1 > 0 AND isTaoCan = 0"
                                          " ORDER BY XFMasterAut_ID")
                               .arg(kLeft);
const QString kKitchenWork = QStringLiteral("SELECT XFMasterAut_ID, B_ChuPinAut_ID FROM XFDetail WHERE isChuPin = 0"
                                            " AND isTaoCan = 0 ORDER BY XFMasterAut_ID");

} // namespace

QString BillLine::fifthColumn(StationKind station) const
{
    if (station == StationKind::Kitchen)
        return jgWay;
    return orderedAt.isValid() ? orderedAt.toString(QStringLiteral("MM-dd HH:mm")) : QString();
}

QString BillView::rowMessage(int row, StationKind station) const
{
    if (row < 1 || row > lines.size())
        return QString();
    const BillLine &l = lines.at(row - 1);
    return QStringLiteral("%1(%2)【%3】 %4 %5").arg(tableCode, billNo).arg(row).arg(l.dishName, l.fifthColumn(station));
}

MonitorBoard::MonitorBoard(Db &db, const Clock &clock, const MonitorSettings &settings)
    : m_db(db), m_clock(clock), m_settings(settings)
{
}

MonitorBoard::Tick MonitorBoard::tick()
{
    Tick t;
    t.clockText = m_clock.now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    auto run = [this, &t] {
        t.refreshed = true;
        t.ok = refresh(&t.error);
    };
    if (m_counter == -1)
        run();
    ++m_counter;
    if (t.ok && m_counter >= m_settings.refreshTime) {
        run();
        m_counter = 0;
    }
    // A refresh that failed is tried again at the next tick, not a period later.
    if (!t.ok)
        m_counter = -1;
    return t;
}

bool MonitorBoard::refresh(QString *error)
{
    QList<WorkBill> work;
    if (!readWork(&work, error))
        return false;
    // The first four bills with work left, less those the windows show, go into
    // the empty windows in order; windows that show a bill are not reloaded.
    QList<qint64> next;
    const QList<qint64> shown = shownBills();
    for (int i = 0; i < work.size() && i < WindowCount; ++i)
        if (!shown.contains(work.at(i).id))
            next << work.at(i).id;
    QList<qint64> done;   // bills whose work ended between the two reads
    for (int n = 1; n <= WindowCount && !next.isEmpty(); ++n) {
        if (!window(n).isEmpty())
            continue;
        const WindowLoad load = showBill(n, next.takeFirst());
        if (!load.ok) {
            if (error)
                *error = load.error;
            return false;
        }
        if (load.emptied)
            done << load.billId;
    }
    // The panel: every other bill with work left whose table code is long enough.
    const QList<qint64> nowShown = shownBills();
    QList<PendingTable> pending;
    for (const WorkBill &b : std::as_const(work))
        if (!nowShown.contains(b.id) && !done.contains(b.id) && hasButton(b.tableCode))
            pending.append({b.id, b.tableCode, buttonCaption(b.tableCode)});
    m_pending = pending;
    return true;
}

bool MonitorBoard::readDishes(QString *error)
{
    m_dishes.reset();
    QSet<qint64> dishes;
    if (!m_db.eachRow(QStringLiteral("SELECT Aut_ID FROM B_ChuPin WHERE B_DepartMentChuPinAut_ID = ?"), {department(m_settings)},
                      [&dishes](const QSqlQuery &q) { dishes.insert(q.value(0).toLongLong()); })) {
        if (error)
            *error = m_db.lastError();
        return false;
    }
    m_dishes = dishes;
    return true;
}

bool MonitorBoard::readWork(QList<WorkBill> *out, QString *error)
{
    auto failed = [this, error] {
        if (error)
            *error = m_db.lastError();
        return false;
    };
    const bool kitchen = m_settings.isKitchen();
    if (kitchen && !readDishes(error))
        return false;
    QVariantList ids;
    qint64 last = -1;
    const bool read = m_db.eachRow(kitchen ? kKitchenWork : kFloorWork, {}, [&](const QSqlQuery &q) {
        const qint64 bill = q.value(0).toLongLong();
        if (bill == last || (kitchen && !m_dishes->contains(q.value(1).toLongLong())))
            return;
        last = bill;
        ids << bill;
    });
    if (!read)
        return failed();
    QHash<qint64, QString> tables;
    for (const auto &list : dinein::batch::inLists(ids))
        if (!m_db.eachRow(QStringLiteral("SELECT Aut_ID, R_ID FROM XFMaster WHERE Aut_ID IN %1").arg(list.marks), list.params,
                          [&tables](const QSqlQuery &q) { tables.insert(q.value(0).toLongLong(), q.value(1).toString()); }))
            return failed();
    // Lines of a bill that is gone are nobody's work.
    out->clear();
    for (const QVariant &id : std::as_const(ids))
        if (tables.contains(id.toLongLong()))
            out->append({id.toLongLong(), tables.value(id.toLongLong())});
    return true;
}

bool MonitorBoard::billsOfTable(const QList<qint64> &ids, const QString &tableCode, QList<qint64> *out, QString *error)
{
    QVariantList values;
    for (qint64 id : ids)
        values << id;
    out->clear();
    for (const auto &list : dinein::batch::inLists(values)) {
        QVariantList params = list.params;
        params << tableCode;
        if (!m_db.eachRow(QStringLiteral("SELECT Aut_ID FROM XFMaster WHERE Aut_ID IN %1 AND lower(R_ID) = lower(?)"
                                         " ORDER BY Aut_ID")
                              .arg(list.marks),
                          params, [out](const QSqlQuery &q) { *out << q.value(0).toLongLong(); })) {
            if (error)
                *error = m_db.lastError();
            return false;
        }
    }
    return true;
}

MonitorBoard::ShowTable MonitorBoard::showTable(const QString &tableCode, QString *error)
{
    QList<WorkBill> work;
    if (!readWork(&work, error))
        return ShowTable::DbError;
    // Bills with work left that windows 1 to 3 do not show.
    QList<qint64> candidates;
    for (const WorkBill &b : std::as_const(work)) {
        bool inFirstThree = false;
        for (int n = 1; n <= 3; ++n)
            inFirstThree = inFirstThree || billOf(n) == b.id;
        if (!inFirstThree)
            candidates << b.id;
    }
    QList<qint64> found;
    if (!billsOfTable(candidates, tableCode, &found, error))
        return ShowTable::DbError;
    if (found.isEmpty())
        return ShowTable::NoBill;
    if (found.size() > 1)
        return ShowTable::SeveralBills;
    const WindowLoad load = showBill(4, found.first());
    if (!load.ok) {
        if (error)
            *error = load.error;
        return ShowTable::DbError;
    }
    return refresh(error) ? ShowTable::Shown : ShowTable::DbError;
}

WindowLoad MonitorBoard::showBill(int n, qint64 billId)
{
    if (n < 1 || n > WindowCount)
        return WindowLoad();
    BillView &w = m_windows[size_t(n - 1)];
    w = BillView();
    w.billId = billId;
    const WindowLoad load = loadWindow(n);
    // A bill that could not be read is not shown: the next refresh tries again.
    if (!load.ok)
        w = BillView();
    return load;
}

WindowLoad MonitorBoard::loadWindow(int n)
{
    WindowLoad r;
    if (n < 1 || n > WindowCount || window(n).isEmpty())
        return r;
    BillView &w = m_windows[size_t(n - 1)];
    BillView view;
    view.billId = w.billId;
    auto failed = [this, &r] {
        r.ok = false;
        r.error = m_db.lastError();
        return r;
    };
    const auto headRow = m_db.firstRow(QStringLiteral("SELECT BNo, Remark, R_ID, R_Name, X_ID FROM XFMaster WHERE Aut_ID = ?"),
                                       {view.billId});
    if (!headRow)
        return failed();
    // A bill deleted meanwhile has nothing left to show.
    const bool head = !headRow->isEmpty();
    if (head) {
        view.billNo = headRow->value(0).toString();
        view.remark = headRow->value(1).toString();
        view.tableCode = headRow->value(2).toString();
        view.tableName = headRow->value(3).toString();
        view.cardNo = headRow->value(4).toString();
    }
    r.billId = view.billId;
    r.tableCode = view.tableCode;
    const bool kitchen = m_settings.isKitchen();
    QString sql;
    if (kitchen) {
        if (!m_dishes) {
            QString error;
            if (!readDishes(&error)) {
                r.ok = false;
                r.error = error;
                return r;
            }
        }
        sql = QStringLiteral("SELECT Aut_ID, C_ID, C_Name, JGWay, XDate, ROUND(COALESCE(Amount, 0) - COALESCE(FeiAmount, 0)"
                             " - COALESCE(TuiAmount, 0), 4), B_ChuPinAut_ID FROM XFDetail WHERE XFMasterAut_ID = ?"
                             " AND isChuPin = 0 AND isTaoCan = 0 ORDER BY No, Aut_ID");
    } else {
        sql = QStringLiteral("SELECT Aut_ID, C_ID, C_Name, JGWay, XDate, %1, 0 FROM XFDetail WHERE XFMasterAut_ID = ?"
                             " AND %1 > 0 AND isTaoCan = 0 ORDER BY No, Aut_ID")
                  .arg(kLeft);
    }
    if (head) {
        const bool read = m_db.eachRow(sql, {view.billId}, [this, kitchen, &view](const QSqlQuery &q) {
            // A kitchen station lists its own department's dishes only.
            if (kitchen && !m_dishes->contains(q.value(6).toLongLong()))
                return;
            BillLine l;
            l.lineId = q.value(0).toLongLong();
            l.dishCode = q.value(1).toString();
            l.dishName = q.value(2).toString();
            l.jgWay = q.value(3).toString();
            l.orderedAt = dates::fromDb(q.value(4));
            l.quantity = Money::fromDb(q.value(5));
            view.lines.append(l);
        });
        if (!read)
            return failed();
    }
    if (!view.lines.isEmpty()) {
        w = view;
        return r;
    }
    // Nothing left: at a floor station the table of a bill still open is all served.
    if (!kitchen && head) {
        const auto t = core::TableStates::CheckTableAllServed(m_db, m_clock, view.tableCode, view.billNo, int(view.billId));
        if (!t.ok()) {
            r.ok = false;
            r.error = t.error;
            return r;
        }
        r.tableServed = t.outcome == core::TableStateResult::Outcome::Changed;
    }
    w = BillView();
    r.emptied = true;
    return r;
}

const BillView &MonitorBoard::window(int n) const
{
    static const BillView none;
    if (n < 1 || n > WindowCount)
        return none;
    return m_windows[size_t(n - 1)];
}

QList<qint64> MonitorBoard::shownBills() const
{
    QList<qint64> out;
    for (const BillView &w : m_windows)
        if (!w.isEmpty())
            out << w.billId;
    return out;
}

bool MonitorBoard::hasButton(const QString &tableCode)
{
    return gbk::byteLength(tableCode) > 2;
}

QString MonitorBoard::buttonCaption(const QString &tableCode)
{
    const QString head = gbk::headOfBytes(tableCode, 12);
    if (head.size() == tableCode.size())
        return tableCode;
    return head + QLatin1Char('\n') + tableCode.mid(head.size());
}

} // namespace zq::monitor
