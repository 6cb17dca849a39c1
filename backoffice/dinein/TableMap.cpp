#include "TableMap.h"

#include "AdminGate.h"
#include "CanYinPublic.h"
#include "Clock.h"
#include "DM.h"
#include "DataGrid.h"
#include "Dates.h"
#include "Db.h"
#include "Messenger.h"
#include "Modules.h"
#include "Options.h"
#include "TableStates.h"

#include <QAction>
#include <QColorDialog>
#include <QDateEdit>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QSplitter>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QVBoxLayout>

using namespace zq;
using namespace zq::core;

namespace zq::dinein {

TableStateLook tableStateLook(int state)
{
    // Default legend colours; the installation may override them in RoomColor.
    static const QColor colours[8] = {
        QColor(0x8F, 0xD1, 0x8A),   // idle: green
        QColor(0xF6, 0xD3, 0x65),   // opened: yellow
        QColor(0x7F, 0xB8, 0xF0),   // reserved: blue
        QColor(0xF2, 0x8C, 0x5B),   // ordered: orange
        QColor(0xC9, 0x9B, 0xE8),   // all served: violet
        QColor(0xB8, 0xB8, 0xB8),   // checked out: grey
        QColor(0xF7, 0xA8, 0xC8),   // banquet secondary: pink
        QColor(0xE8, 0x5A, 0x5A),   // bill requested: red
    };
    TableStateLook look;
    if (state < 1 || state > 8) {
        look.colour = QColor(Qt::white);
        return look;
    }
    look.colour = colours[state - 1];
    look.caption = tableStateText(state);
    switch (state) {
    case TableIdle: look.commands = CmdOpenTable; break;
    case TableOpened: look.commands = CmdOrder | CmdOpenBill | CmdClear; break;
    case TableReserved: look.commands = CmdOpenTable | CmdCancelReserve; break;
    case TableOrdered: look.commands = CmdOrder | CmdOpenBill | CmdNotifyKitchen | CmdCheckout; break;
    case TableAllServed: look.commands = CmdOrder | CmdOpenBill | CmdCheckout; break;
    case TableCheckedOut: look.commands = CmdCheckout | CmdClear; break;
    case TableBanquetSecondary: look.commands = CmdOpenBill; break;
    case TableBillRequested: look.commands = CmdCheckout; break;
    default: break;
    }
    return look;
}

unsigned seatingCommands(int state)
{
    if (state == TableCheckedOut)
        return CmdClear;
    unsigned c = CmdOrder | CmdOpenBill | CmdNotifyKitchen | CmdCheckout;
    if (state == TableOpened)
        c |= CmdClear;
    return c;
}

QColor colourFromStored(qint64 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

qint64 colourToStored(const QColor &c)
{
    return qint64(c.red()) | (qint64(c.green()) << 8) | (qint64(c.blue()) << 16);
}

GridShape tableGridShape(int gridWidth, int buttonWidth, int tableCount)
{
    GridShape s;
    if (buttonWidth <= 0 || gridWidth <= 0)
        return s;
    s.columns = gridWidth / buttonWidth;
    if (s.columns < 1) {
        s.columns = 0;
        return s;
    }
    s.rows = tableCount / s.columns + (tableCount % s.columns ? 1 : 0);
    return s;
}

QString legendPercentText(int count, int all)
{
    if (all <= 0)
        return QStringLiteral("0%");
    const qint64 scaled = qint64(count) * 200 / all;   // twice the percentage, for rounding half up
    return QStringLiteral("%1%").arg((scaled + 1) / 2);
}

// ---------------------------------------------------------------------------

TableMapService::TableMapService(Db &db, const Clock &clock) : m_db(db), m_clock(clock) {}

static bool flag(const QVariant &v)
{
    return v.toInt() != 0;
}

std::optional<QList<RoomStatus>> TableMapService::tables(const TableFilter &filter)
{
    QString sql = QStringLiteral(
        "SELECT R.R_ID, T.TName, R.TZContent, R.iType, R.BNo, R.TAut_ID, R.isMessage, R.isCheck, R.isFCheck, "
        "R.isMorning, R.isMoveGo, R.isLock, R.isClear, R.isGroup, R.MNum, R.GR_ID "
        "FROM B_CRoom R LEFT JOIN B_CRoomType T ON T.Aut_ID = R.TAut_ID");
    QVariantList params;
    if (filter.typeId) {
        sql += QStringLiteral(" WHERE R.TAut_ID = ?");
        params << filter.typeId;
    } else if (filter.state) {
        sql += QStringLiteral(" WHERE R.iType = ?");
        params << filter.state;
    }
    sql += QStringLiteral(" ORDER BY R.R_ID");
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(sql, params, &q)) {
        m_error = m_db.lastError();
        return std::nullopt;
    }
    QList<RoomStatus> out;
    while (q.next()) {
        RoomStatus r;
        r.code = q.value(0).toString();
        r.typeName = q.value(1).toString();
        r.name = q.value(2).toString();
        r.state = q.value(3).toInt();
        r.billNo = q.value(4).toString();
        r.typeId = q.value(5).toInt();
        r.isMessage = flag(q.value(6));
        r.isCheck = flag(q.value(7));
        r.isFCheck = flag(q.value(8));
        r.isMorning = flag(q.value(9));
        r.isMoveGo = flag(q.value(10));
        r.isLock = flag(q.value(11));
        r.isClear = flag(q.value(12));
        r.isGroup = flag(q.value(13));
        r.seats = q.value(14).toString();
        r.group = q.value(15).toString();
        out << r;
    }
    return out;
}

QList<RoomType> TableMapService::roomTypes()
{
    QList<RoomType> out;
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID, TName FROM B_CRoomType ORDER BY TypeID, Aut_ID"), {}, &q))
        return out;
    while (q.next())
        out << RoomType{q.value(0).toInt(), q.value(1).toString()};
    return out;
}

QVector<int> TableMapService::stateCounts(int *all)
{
    QVector<int> counts(8, 0);
    int total = 0;
    QSqlQuery q = m_db.newQuery();
    if (m_db.exec(QStringLiteral("SELECT iType, count(*) FROM B_CRoom GROUP BY iType"), {}, &q)) {
        while (q.next()) {
            const int s = q.value(0).toInt();
            const int n = q.value(1).toInt();
            total += n;
            if (s >= 1 && s <= 8)
                counts[s - 1] = n;
        }
    }
    if (all)
        *all = total;
    return counts;
}

QVector<QColor> TableMapService::legendColours()
{
    QVector<QColor> out(8);
    for (int s = 1; s <= 8; ++s)
        out[s - 1] = tableStateLook(s).colour;
    if (!m_db.tableExists(QStringLiteral("RoomColor")))
        return out;
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT UColor, DColor FROM RoomColor ORDER BY Aut_ID"), {}, &q))
        return out;
    int i = 0;
    while (q.next() && i < 8) {
        const qint64 user = q.value(0).toLongLong();
        if (user != 0)
            out[i] = colourFromStored(user);
        else if (!q.value(1).isNull())
            out[i] = colourFromStored(q.value(1).toLongLong());
        ++i;
    }
    return out;
}

bool TableMapService::setUserColour(int state, const QColor &colour)
{
    if (!m_db.tableExists(QStringLiteral("RoomColor")))
        return false;
    return m_db.exec(QStringLiteral("UPDATE RoomColor SET UColor = ? WHERE PName = ?"),
                     {colourToStored(colour), QStringLiteral("P%1").arg(state)});
}

std::optional<TableInfo> TableMapService::tableInfo(const QString &code)
{
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT T.TName, R.R_ID, R.TZContent, R.MNum, X.XWay, X.XType, X.PerMoney, "
                                  "X.ZDXF, X.FWL FROM B_CRoom R LEFT JOIN B_CRoomType T ON T.Aut_ID = R.TAut_ID "
                                  "LEFT JOIN B_XF X ON X.Aut_ID = R.fAut_ID WHERE lower(R.R_ID) = lower(?) "
                                  "ORDER BY R.Aut_ID"),
                   {code}, &q)
        || !q.next())
        return std::nullopt;
    TableInfo i;
    i.typeName = q.value(0).toString();
    i.code = q.value(1).toString();
    i.name = q.value(2).toString();
    i.seats = q.value(3).toString();
    i.xWay = q.value(4).toString();
    i.xType = q.value(5).toString();
    i.perMoney = Money::fromDb(q.value(6));
    i.minSpend = Money::fromDb(q.value(7));
    i.serviceRate = Money::fromDb(q.value(8));
    return i;
}

QList<RoomStatus> TableMapService::openSeatings(const QString &code)
{
    QList<RoomStatus> out;
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT D.R_ID, D.X_ID, M.R_Name, D.iType, D.BNo, D.NR_ID FROM XFDTRoom D "
                                  "LEFT JOIN XFMaster M ON M.BNo = D.BNo AND D.BNo <> '' "
                                  "WHERE lower(D.R_ID) = lower(?) AND D.isFinish = 0 ORDER BY D.NR_ID, D.Aut_ID"),
                   {code}, &q))
        return out;
    while (q.next()) {
        RoomStatus r;
        r.code = q.value(0).toString();
        r.typeName = q.value(1).toString();
        r.name = q.value(2).toString();
        r.state = q.value(3).toInt();
        r.billNo = q.value(4).toString();
        r.group = q.value(5).toString();
        out << r;
    }
    return out;
}

std::optional<OpenBill> TableMapService::bill(const QString &billNo)
{
    if (billNo.isEmpty())
        return std::nullopt;
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID, BNo, C_Name, MNum, X_ID, OpenUser FROM XFMaster WHERE BNo = ?"),
                   {billNo}, &q)
        || !q.next())
        return std::nullopt;
    OpenBill b;
    b.autId = q.value(0).toInt();
    b.billNo = q.value(1).toString();
    b.guest = q.value(2).toString();
    b.guests = q.value(3).toInt();
    b.card = q.value(4).toString();
    b.openUser = q.value(5).toString();
    return b;
}

bool TableMapService::fillLines(int billAutId, QStandardItemModel &model)
{
    model.removeRows(0, model.rowCount());
    if (billAutId <= 0)
        return true;
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT No, C_ID, C_Name, Unit, SPrice, JPrice, AddPrice, Amount, SongAmount, "
                                  "TuiAmount, FeiAmount, ChuPinAmount, NoCPAmount, TypeName, XDate, JGWay, "
                                  "Operator, isPrint, isTaoCan, B_TaoCanAut_ID FROM XFDetail "
                                  "WHERE XFMasterAut_ID = ? ORDER BY Aut_ID"),
                   {billAutId}, &q))
        return false;
    const QSet<int> money{4, 5, 6, 7, 8, 9, 10, 11, 12};
    while (q.next()) {
        QList<QStandardItem *> row;
        const bool inSet = !q.value(19).isNull() && q.value(19).toInt() != 0;
        const bool setLine = q.value(18).toInt() != 0;
        for (int c = 0; c < 19; ++c) {
            QString text;
            if (c == 14)
                text = dates::fromDb(q.value(c)).toString(QStringLiteral("HH:mm"));
            else if (money.contains(c))
                text = Money::fromDb(q.value(c)).toString();
            else
                text = q.value(c).toString();
            auto *item = new QStandardItem(text);
            if (inSet)
                item->setBackground(QColor(Qt::lightGray));
            item->setForeground(setLine ? QColor(91, 91, 91) : QColor(Qt::black));
            row << item;
        }
        model.appendRow(row);
    }
    return true;
}

std::optional<QList<BillRow>> TableMapService::bills(const QDateTime &from, const QDateTime &to, int finished)
{
    QString sql = QStringLiteral("SELECT BNo, X_ID, R_ID, R_Name, X_Date, C_Name, MNum, Pay, YTotal, Total, "
                                 "NoGath, isFinish, GathTotal, Return FROM XFMaster WHERE X_Date >= ? AND X_Date <= ?");
    QVariantList params{dates::toDb(from), dates::toDb(to)};
    if (finished >= 0) {
        sql += QStringLiteral(" AND isFinish = ?");
        params << finished;
    }
    sql += QStringLiteral(" ORDER BY X_Date, Aut_ID");
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(sql, params, &q)) {
        m_error = m_db.lastError();
        return std::nullopt;
    }
    QList<BillRow> out;
    while (q.next()) {
        BillRow b;
        b.billNo = q.value(0).toString();
        b.card = q.value(1).toString();
        b.tableCode = q.value(2).toString();
        b.tableName = q.value(3).toString();
        b.opened = dates::fromDb(q.value(4));
        b.guest = q.value(5).toString();
        b.guests = q.value(6).toInt();
        b.deposit = Money::fromDb(q.value(7));
        b.ordered = Money::fromDb(q.value(8));
        b.total = Money::fromDb(q.value(9));
        b.discount = Money::fromDb(q.value(10));
        b.finished = q.value(11).toInt() != 0;
        b.gathered = Money::fromDb(q.value(12));
        b.change = Money::fromDb(q.value(13));
        out << b;
    }
    return out;
}

ClearResult TableMapService::clearTable(const QString &code, int seenState, const QString &billNo)
{
    if (seenState == TableCheckedOut) {
        const auto r = TableStates::SetTableState(m_db, m_clock, code, OpRelease, 0, billNo, TableCheckedOut);
        if (!r.ok()) {
            m_error = r.error;
            return ClearResult::Failed;
        }
        return r.outcome == TableStateResult::Outcome::Changed ? ClearResult::Released : ClearResult::Stale;
    }
    if (seenState != TableOpened)
        return ClearResult::Stale;
    if (!openSeatings(code).isEmpty())
        return ClearResult::HasSeatings;

    Transaction tx(m_db);
    if (!tx.isActive()) {
        m_error = m_db.lastError();
        return ClearResult::Failed;
    }
    if (!billNo.isEmpty()) {
        // Only an empty, open bill goes: lines or a closed bill must not be lost.
        const auto lines = m_db.scalar(QStringLiteral("SELECT count(*) FROM XFDetail D JOIN XFMaster M "
                                                      "ON M.Aut_ID = D.XFMasterAut_ID WHERE M.BNo = ?"),
                                       {billNo});
        const auto closed = m_db.scalar(QStringLiteral("SELECT count(*) FROM XFMaster WHERE BNo = ? AND isFinish <> 0"),
                                        {billNo});
        if (!lines || !closed) {
            m_error = m_db.lastError();
            return ClearResult::Failed;
        }
        if (lines->toInt() > 0 || closed->toInt() > 0)
            return ClearResult::NotEmpty;
    }
    const auto r = TableStates::SetTableState(m_db, m_clock, code, OpRelease, 0, billNo, TableOpened);
    if (!r.ok()) {
        m_error = r.error;
        return ClearResult::Failed;
    }
    if (r.outcome != TableStateResult::Outcome::Changed)
        return ClearResult::Stale;
    if (!billNo.isEmpty()) {
        // The secondary tables of an empty banquet bill are freed with it.
        QSqlQuery q = m_db.newQuery();
        if (!m_db.exec(QStringLiteral("SELECT R_ID FROM B_CRoom WHERE BNo = ? AND iType = ?"),
                       {billNo, int(TableBanquetSecondary)}, &q)) {
            m_error = m_db.lastError();
            return ClearResult::Failed;
        }
        QStringList secondaries;
        while (q.next())
            secondaries << q.value(0).toString();
        for (const QString &s : secondaries) {
            const auto rs = TableStates::SetTableState(m_db, m_clock, s, OpRelease, 0, billNo, TableBanquetSecondary);
            if (!rs.ok()) {
                m_error = rs.error;
                return ClearResult::Failed;
            }
        }
        if (!m_db.exec(QStringLiteral("DELETE FROM XFRoom WHERE BNo = ?"), {billNo})
            || !m_db.exec(QStringLiteral("DELETE FROM XFMaster WHERE BNo = ? AND isFinish = 0"), {billNo})) {
            m_error = m_db.lastError();
            return ClearResult::Failed;
        }
    }
    if (!tx.commit()) {
        m_error = m_db.lastError();
        return ClearResult::Failed;
    }
    return ClearResult::Released;
}

bool TableMapService::releaseSeating(const QString &code, const QString &billNo)
{
    const auto r = TableStates::SetTableState(m_db, m_clock, code, OpRelease, 0, billNo);
    m_error = r.error;
    return r.ok();
}

bool TableMapService::cancelReservation(const QString &code, const QString &reservationId)
{
    const auto r = TableStates::SetTableState(m_db, m_clock, code, OpRelease, 0, reservationId, TableReserved);
    m_error = r.error;
    return r.ok();
}

} // namespace zq::dinein

// ---------------------------------------------------------------------------

using namespace zq::dinein;

namespace {

QPointer<TFrmBaseRoomPos> g_roomPos;

enum { IndexRole = Qt::UserRole + 1 };

// Paints one table or seating button: its state colour, the optional state
// picture, the banquet mark, the type (or card) and the code (and name).
class ButtonDelegate : public QStyledItemDelegate {
public:
    ButtonDelegate(const TFrmBaseRoomPos *form, bool seating, QObject *parent)
        : QStyledItemDelegate(parent), m_form(form), m_seating(seating)
    {
    }
    bool showIcon = false;
    bool posPY = false;

    void paint(QPainter *p, const QStyleOptionViewItem &opt, const QModelIndex &index) const override
    {
        const QRect r = opt.rect;
        p->save();
        p->fillRect(r, QColor(Qt::white));
        const QVariant idx = index.data(IndexRole);
        const auto &list = m_seating ? m_form->seatings() : m_form->tables();
        if (!idx.isValid() || idx.toInt() < 0 || idx.toInt() >= list.size()) {
            p->restore();
            return;
        }
        const RoomStatus &t = list.at(idx.toInt());
        const QRect b = r.adjusted(2, 2, -2, -2);
        p->setPen(QPen(QColor(80, 80, 80), 1));
        p->setBrush(m_form->stateColour(t.state));
        p->drawRoundedRect(b, 5, 5);
        if (opt.state & QStyle::State_Selected) {
            p->setPen(QPen(QColor(30, 30, 160), 3));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(b.adjusted(1, 1, -1, -1), 5, 5);
        }
        p->setPen(Qt::black);
        if (m_seating || showIcon) {
            // A small plate with the state number stands in for the state picture.
            const QRect icon(r.left() + 4, r.top() + 40, 14, 14);
            p->setBrush(QColor(255, 255, 255, 200));
            p->drawEllipse(icon);
            QFont f = p->font();
            f.setPointSize(7);
            p->setFont(f);
            p->drawText(icon, Qt::AlignCenter, QString::number(t.state));
        }
        QFont small = p->font();
        if (!m_seating && t.isGroup) {
            small.setPointSize(8);
            p->setFont(small);
            const QString mark = t.group.isEmpty() ? QStringLiteral("[主席]") : QStringLiteral("[席]") + t.group;
            p->drawText(QRect(r.left() + 20, r.top() + 42, r.width() - 22, 16), Qt::AlignLeft | Qt::AlignTop, mark);
        }
        small.setPointSize(m_seating ? 9 : 8);
        small.setBold(false);
        p->setFont(small);
        const QString second = m_seating ? QStringLiteral("[") + t.typeName + QStringLiteral("]") : t.typeName;
        p->drawText(QRect(r.left() + 4, r.top() + 20, r.width() - 6, 18), Qt::AlignLeft | Qt::AlignTop, second);
        QFont big = p->font();
        big.setPointSize(12);
        big.setBold(true);
        p->setFont(big);
        if (m_seating)
            p->drawText(QRect(r.left() + 10, r.top() + 1, r.width() - 12, 20), Qt::AlignLeft | Qt::AlignTop, t.group);
        else if (posPY)
            p->drawText(QRect(r.left() + 3, r.top() + 1, r.width() - 5, 20), Qt::AlignLeft | Qt::AlignTop,
                        p->fontMetrics().elidedText(t.code + QLatin1Char(' ') + t.name, Qt::ElideRight,
                                                    r.width() - 6));
        else
            p->drawText(QRect(r.left() + 10, r.top() + 1, r.width() - 12, 20), Qt::AlignLeft | Qt::AlignTop, t.code);
        p->restore();
    }

private:
    const TFrmBaseRoomPos *m_form;
    bool m_seating;
};

QTableWidget *buttonGrid(QWidget *parent, const char *name)
{
    auto *g = new QTableWidget(parent);
    g->setObjectName(QLatin1String(name));
    g->horizontalHeader()->hide();
    g->verticalHeader()->hide();
    g->setShowGrid(false);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    return g;
}

QLabel *infoLabel(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    return l;
}

} // namespace

std::function<QString(QWidget *, const QString &, const QString &, bool, int)> TFrmBaseRoomPos::openTableOpening;
std::function<void(QWidget *, const QString &, const QString &, int)> TFrmBaseRoomPos::openTableBill;
std::function<void(QWidget *, int, const QString &, const QString &)> TFrmBaseRoomPos::openOrderEntry;
std::function<void(QWidget *, const QString &, const QString &)> TFrmBaseRoomPos::openKitchenNotice;
std::function<void(QWidget *, const QString &, const QString &)> TFrmBaseRoomPos::openFollowBill;
std::function<void(QWidget *, const QString &, const QString &)> TFrmBaseRoomPos::openCheckout;
std::function<void(QWidget *, int)> TFrmBaseRoomPos::openPrintDesigner;
std::function<void(QWidget *, int)> TFrmBaseRoomPos::printWithDefaultTemplate;
std::function<QString(QWidget *, const QString &)> TFrmBaseRoomPos::inputText;
std::function<void()> TFrmBaseRoomPos::sweepReservations;
std::function<QColor(QWidget *, const QColor &)> TFrmBaseRoomPos::chooseColour =
    [](QWidget *parent, const QColor &initial) { return QColorDialog::getColor(initial, parent); };

TFrmBaseRoomPos *TFrmBaseRoomPos::current()
{
    return g_roomPos.data();
}

void TFrmBaseRoomPos::refreshIfOpen()
{
    if (g_roomPos)
        g_roomPos->RefreshTables();
}

TFrmBaseRoomPos::TFrmBaseRoomPos(Db &db, const Clock &clock, const Options &options, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_clock(clock), m_svc(db, clock)
{
    setObjectName(QStringLiteral("FrmBaseRoomPos"));
    setWindowTitle(QStringLiteral("点菜收银"));
    m_buttonWidth = options.buttonWidth > 0 ? options.buttonWidth : 70;
    m_buttonHeight = options.buttonHeight > 0 ? options.buttonHeight : 60;
    m_refreshTime = options.refreshTime;
    m_showIcon = options.ShowIcon;
    m_posPY = options.PosPY;
    m_colours.resize(8);
    for (int s = 1; s <= 8; ++s)
        m_colours[s - 1] = tableStateLook(s).colour;
    buildUi();
    g_roomPos = this;
}

TFrmBaseRoomPos::~TFrmBaseRoomPos()
{
    if (g_roomPos == this)
        g_roomPos = nullptr;
}

void TFrmBaseRoomPos::buildUi()
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 4, 4, 4);
    auto *top = new QHBoxLayout;
    root->addLayout(top, 3);

    // Left panel: the selected table and its opening.
    pnlLeft = new QGroupBox(QStringLiteral("房台信息"), this);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    pnlLeft->setFixedWidth(190);
    auto *lv = new QVBoxLayout(pnlLeft);
    auto *form = new QGridLayout;
    const std::pair<const char *, QLabel **> infos[] = {
        {"房台类别", &lblTName}, {"房台号", &lblRID}, {"房台名称", &lblTZContent}, {"人数", &lblMNum},
        {"消费方式", &lblXWay}, {"消费类型", &lblXType}, {"茶位费", &lblPerMoney}, {"最低消费", &lblZDXF},
        {"服务费%", &lblFWL}};
    const char *infoNames[] = {"lblTName", "lblRID", "lblTZContent", "lblMNum", "lblXWay",
                               "lblXType", "lblPerMoney", "lblZDXF", "lblFWL"};
    int row = 0;
    for (const auto &[caption, target] : infos) {
        form->addWidget(new QLabel(QString::fromUtf8(caption), pnlLeft), row, 0);
        *target = infoLabel(pnlLeft, infoNames[row]);
        form->addWidget(*target, row, 1);
        ++row;
    }
    lv->addLayout(form);
    gbOpen = new QGroupBox(QStringLiteral("开台信息"), pnlLeft);
    gbOpen->setObjectName(QStringLiteral("gbOpen"));
    auto *og = new QGridLayout(gbOpen);
    const std::pair<const char *, QLabel **> opens[] = {
        {"客人", &lblCName}, {"人数", &lblGuests}, {"台卡号", &lblXID}, {"开台人", &lblOpenUser}};
    const char *openNames[] = {"lblCName", "lblGuests", "lblXID", "lblOpenUser"};
    row = 0;
    for (const auto &[caption, target] : opens) {
        og->addWidget(new QLabel(QString::fromUtf8(caption), gbOpen), row, 0);
        *target = infoLabel(gbOpen, openNames[row]);
        og->addWidget(*target, row, 1);
        ++row;
    }
    lv->addWidget(gbOpen);
    lv->addStretch(1);
    top->addWidget(pnlLeft);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    top->addWidget(PageControl1, 1);

    // Page of the tables.
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto *t1 = new QVBoxLayout(TabSheet1);
    t1->setContentsMargins(2, 2, 2, 2);
    TabSet1 = new QTabBar(TabSheet1);
    TabSet1->setObjectName(QStringLiteral("TabSet1"));
    TabSet1->setExpanding(false);
    t1->addWidget(TabSet1);
    StringGrid1 = buttonGrid(TabSheet1, "StringGrid1");
    auto *tableDelegate = new ButtonDelegate(this, false, StringGrid1);
    tableDelegate->showIcon = m_showIcon;
    tableDelegate->posPY = m_posPY;
    StringGrid1->setItemDelegate(tableDelegate);
    t1->addWidget(StringGrid1, 1);
    gbSeating = new QGroupBox(QStringLiteral("搭台信息"), TabSheet1);
    gbSeating->setObjectName(QStringLiteral("gbSeating"));
    auto *sv = new QVBoxLayout(gbSeating);
    DTStringGrid1 = buttonGrid(gbSeating, "DTStringGrid1");
    DTStringGrid1->setItemDelegate(new ButtonDelegate(this, true, DTStringGrid1));
    DTStringGrid1->setFixedHeight(m_buttonHeight * 2 + 6);
    sv->addWidget(DTStringGrid1);
    gbSeating->hide();
    t1->addWidget(gbSeating);
    PageControl1->addTab(TabSheet1, QStringLiteral("【房台列表】"));

    // Page of the bills.
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    auto *t2 = new QVBoxLayout(TabSheet2);
    auto *bar = new QHBoxLayout;
    FDate = new QDateEdit(m_clock.today(), TabSheet2);
    FDate->setObjectName(QStringLiteral("FDate"));
    FDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    FDate->setCalendarPopup(true);
    beginTime = new QTimeEdit(QTime(0, 0), TabSheet2);
    beginTime->setObjectName(QStringLiteral("beginTime"));
    beginTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    endTime = new QTimeEdit(QTime(23, 59), TabSheet2);
    endTime->setObjectName(QStringLiteral("endTime"));
    endTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    auto mk = [](QWidget *parent, const char *name, const QString &text) {
        return makeButton(parent, QLatin1String(name), text);
    };
    btnRefreshBills = mk(TabSheet2, "btnRefreshBills", QStringLiteral("刷新过滤"));
    btnToday = mk(TabSheet2, "btnToday", QStringLiteral("今天"));
    btnYesterday = mk(TabSheet2, "btnYesterday", QStringLiteral("昨天"));
    btnDayBefore = mk(TabSheet2, "btnDayBefore", QStringLiteral("前天"));
    btnMeal = mk(TabSheet2, "btnMeal", QStringLiteral("入餐类型"));
    mnuMeal = new QMenu(btnMeal);
    mnuMeal->setObjectName(QStringLiteral("mnuMeal"));
    const char *meals[] = {"早市餐饮", "中餐", "晚餐", "夜市餐饮", "整天"};
    for (int i = 0; i < 5; ++i) {
        QAction *a = mnuMeal->addAction(QString::fromUtf8(meals[i]));
        connect(a, &QAction::triggered, this, [this, i] { setMeal(i); });
    }
    btnMeal->setMenu(mnuMeal);
    bar->addWidget(FDate);
    bar->addWidget(beginTime);
    bar->addWidget(endTime);
    bar->addWidget(btnRefreshBills);
    bar->addWidget(btnToday);
    bar->addWidget(btnYesterday);
    bar->addWidget(btnDayBefore);
    bar->addWidget(btnMeal);
    bar->addStretch(1);
    t2->addLayout(bar);
    auto *bar2 = new QHBoxLayout;
    btnLocate = mk(TabSheet2, "btnLocate", QStringLiteral("定位客人"));
    rbAll = new QRadioButton(QStringLiteral("全部"), TabSheet2);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbAll->setChecked(true);
    rbFinished = new QRadioButton(QStringLiteral("结账"), TabSheet2);
    rbFinished->setObjectName(QStringLiteral("rbFinished"));
    rbOpen = new QRadioButton(QStringLiteral("未结账"), TabSheet2);
    rbOpen->setObjectName(QStringLiteral("rbOpen"));
    btnPrint = mk(TabSheet2, "btnPrint", QStringLiteral("打印"));
    mnuPrint = new QMenu(btnPrint);
    mnuPrint->setObjectName(QStringLiteral("mnuPrint"));
    actPreview = mnuPrint->addAction(QStringLiteral("预览"));
    actPreview->setObjectName(QStringLiteral("actPreview"));
    actPrintBills = mnuPrint->addAction(QStringLiteral("打印             (Ctrl+&P)"));
    actPrintBills->setObjectName(QStringLiteral("actPrintBills"));
    actPrintBills->setShortcut(QKeySequence(QStringLiteral("Ctrl+P")));
    btnPrint->setMenu(mnuPrint);
    bar2->addWidget(btnLocate);
    bar2->addWidget(rbAll);
    bar2->addWidget(rbFinished);
    bar2->addWidget(rbOpen);
    bar2->addStretch(1);
    bar2->addWidget(btnPrint);
    t2->addLayout(bar2);
    GridUnit = new zq::widgets::DataGrid(TabSheet2);
    GridUnit->setObjectName(QStringLiteral("GridUnit"));
    GridUnit->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridUnit->setSelectionBehavior(QAbstractItemView::SelectRows);
    BillModel = new QStandardItemModel(this);
    const QStringList billFields{QStringLiteral("BNo"), QStringLiteral("X_ID"), QStringLiteral("R_ID"),
                                 QStringLiteral("R_Name"), QStringLiteral("X_Date"), QStringLiteral("C_Name"),
                                 QStringLiteral("MNum"), QStringLiteral("Pay"), QStringLiteral("YTotal"),
                                 QStringLiteral("Total"), QStringLiteral("NoGath"), QStringLiteral("isFinish"),
                                 QStringLiteral("GathTotal"), QStringLiteral("Return")};
    const QStringList billTitles{QStringLiteral("流水号"), QStringLiteral("台卡号"), QStringLiteral("房台号"),
                                 QStringLiteral("房台名"), QStringLiteral("开单时间"), QStringLiteral("客人"),
                                 QStringLiteral("人数"), QStringLiteral("订金"), QStringLiteral("点单金额"),
                                 QStringLiteral("应收金额"), QStringLiteral("让利金额"), QStringLiteral("结账"),
                                 QStringLiteral("收款金额"), QStringLiteral("找赎")};
    BillModel->setColumnCount(billFields.size());
    GridUnit->setModel(BillModel);
    for (int c = 0; c < billFields.size(); ++c) {
        GridUnit->setFieldName(c, billFields[c]);
        GridUnit->setColumnTitle(c, billTitles[c]);
    }
    GridUnit->setColumnHidden(7, true);
    for (int c : {8, 9, 10, 12, 13})
        GridUnit->setFooterKind(c, zq::widgets::FooterKind::Sum);
    GridUnit->setFooterKind(0, zq::widgets::FooterKind::Label);
    t2->addWidget(GridUnit, 1);
    PageControl1->addTab(TabSheet2, QStringLiteral("【点菜单列表】"));

    // Bill lines of the selected table.
    auto *lines = new QGroupBox(QStringLiteral("已经点单内容"), this);
    lines->setObjectName(QStringLiteral("gbLines"));
    auto *ll = new QVBoxLayout(lines);
    GridDetail = new zq::widgets::DataGrid(lines);
    GridDetail->setObjectName(QStringLiteral("GridDetail"));
    GridDetail->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DetailModel = new QStandardItemModel(this);
    const QStringList lineFields{QStringLiteral("No"), QStringLiteral("C_ID"), QStringLiteral("C_Name"),
                                 QStringLiteral("Unit"), QStringLiteral("SPrice"), QStringLiteral("JPrice"),
                                 QStringLiteral("AddPrice"), QStringLiteral("Amount"), QStringLiteral("SongAmount"),
                                 QStringLiteral("TuiAmount"), QStringLiteral("FeiAmount"),
                                 QStringLiteral("ChuPinAmount"), QStringLiteral("NoCPAmount"),
                                 QStringLiteral("TypeName"), QStringLiteral("XDate"), QStringLiteral("JGWay"),
                                 QStringLiteral("Operator"), QStringLiteral("isPrint"), QStringLiteral("isTaoCan")};
    const QStringList lineTitles{QStringLiteral("序号"), QStringLiteral("编号"), QStringLiteral("出品名称"),
                                 QStringLiteral("单位"), QStringLiteral("单价"), QStringLiteral("加工费"),
                                 QStringLiteral("另加"), QStringLiteral("下单"), QStringLiteral("送"),
                                 QStringLiteral("退"), QStringLiteral("废"), QStringLiteral("出品"),
                                 QStringLiteral("未出"), QStringLiteral("类别"), QStringLiteral("下单时间"),
                                 QStringLiteral("品注"), QStringLiteral("下单人"), QStringLiteral("厨打"),
                                 QStringLiteral("套餐")};
    DetailModel->setColumnCount(lineFields.size());
    GridDetail->setModel(DetailModel);
    for (int c = 0; c < lineFields.size(); ++c) {
        GridDetail->setFieldName(c, lineFields[c]);
        GridDetail->setColumnTitle(c, lineTitles[c]);
    }
    for (int c : {6, 11, 12, 17, 18})
        GridDetail->setColumnHidden(c, true);
    ll->addWidget(GridDetail);
    lines->setMaximumHeight(230);
    root->addWidget(lines, 1);

    // Buttons and the legend.
    auto *bottom = new QHBoxLayout;
    btnHelp = mk(this, "btnHelp", QStringLiteral("帮助(&F1)"));
    btnClose = mk(this, "btnClose", QStringLiteral("关闭"));
    btnOpen = mk(this, "btnOpen", QStringLiteral("开单"));
    btnFollow = mk(this, "btnFollow", QStringLiteral("跟单"));
    btnNotify = mk(this, "btnNotify", QStringLiteral("知会厨部"));
    btnCheckout = mk(this, "btnCheckout", QStringLiteral("结账"));
    for (QLabel *&l : legend)
        l = nullptr;
    legend.resize(8);
    for (int s = 1; s <= 8; ++s) {
        auto *p = new QLabel(this);
        p->setObjectName(QStringLiteral("P%1").arg(s));
        p->setProperty("state", s);
        p->setAlignment(Qt::AlignCenter);
        p->setMinimumSize(64, 38);
        p->setFrameShape(QFrame::Panel);
        p->setFrameShadow(QFrame::Raised);
        p->setAutoFillBackground(true);
        p->installEventFilter(this);
        p->setToolTip(tableStateText(s));
        legend[s - 1] = p;
        bottom->addWidget(p);
    }
    bottom->addStretch(1);
    for (QPushButton *b : {btnOpen, btnFollow, btnNotify, btnCheckout, btnHelp, btnClose}) {
        b->setMinimumHeight(38);
        bottom->addWidget(b);
    }
    root->addLayout(bottom);

    // Popup menus.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto act = [](QMenu *m, const char *name, const QString &text) {
        QAction *a = m->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    actOpenTable = act(PopupMenu1, "actOpenTable", QStringLiteral("开台"));
    actOrder = act(PopupMenu1, "actOrder", QStringLiteral("点菜"));
    actOpenBill = act(PopupMenu1, "actOpenBill", QStringLiteral("开单"));
    actNotify = act(PopupMenu1, "actNotify", QStringLiteral("知会厨房"));
    actCheckout = act(PopupMenu1, "actCheckout", QStringLiteral("结账"));
    actClear = act(PopupMenu1, "actClear", QStringLiteral("清台"));
    actCancelReserve = act(PopupMenu1, "actCancelReserve", QStringLiteral("取消预订"));
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    actDTOrder = act(PopupMenu2, "actDTOrder", QStringLiteral("点菜"));
    actDTBill = act(PopupMenu2, "actDTBill", QStringLiteral("开单"));
    actDTNotify = act(PopupMenu2, "actDTNotify", QStringLiteral("知会厨房"));
    actDTCheckout = act(PopupMenu2, "actDTCheckout", QStringLiteral("结账"));
    actDTSep = PopupMenu2->addSeparator();
    actDTClear = act(PopupMenu2, "actDTClear", QStringLiteral("清台"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    // Wiring.
    connect(StringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int r, int c, int, int) { if (!m_drawing && r >= 0 && c >= 0) selectCell(r, c); });
    connect(StringGrid1, &QTableWidget::cellPressed, this, [this](int r, int c) { selectCell(r, c); });
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this, [this](int, int) { openCommand(); });
    connect(StringGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (m_popup)
            PopupMenu1->popup(StringGrid1->viewport()->mapToGlobal(pos));
    });
    connect(DTStringGrid1, &QTableWidget::cellPressed, this, [this](int r, int c) { selectSeating(r, c); });
    connect(DTStringGrid1, &QTableWidget::currentCellChanged, this,
            [this](int r, int c, int, int) { if (r >= 0 && c >= 0) selectSeating(r, c); });
    connect(DTStringGrid1, &QTableWidget::cellDoubleClicked, this, [this](int, int) {
        const RoomStatus *s = selection();
        if (!s || !seatingFocused())
            return;
        const int st = s->state;
        if (st == 2 || (st >= 4 && st <= 7)) {
            if (openTableBill)
                openTableBill(this, s->code, s->billNo, 0);
            else
                notAvailable(QStringLiteral("房台账单"));
        }
    });
    connect(DTStringGrid1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (m_seatingPopup)
            PopupMenu2->popup(DTStringGrid1->viewport()->mapToGlobal(pos));
    });
    connect(TabSet1, &QTabBar::tabBarClicked, this, [this](int i) { if (i >= 0) typeTabClicked(i); });
    connect(btnOpen, &QPushButton::clicked, this, &TFrmBaseRoomPos::openCommand);
    connect(btnFollow, &QPushButton::clicked, this, &TFrmBaseRoomPos::followCommand);
    connect(btnNotify, &QPushButton::clicked, this, &TFrmBaseRoomPos::notifyCommand);
    connect(btnCheckout, &QPushButton::clicked, this, &TFrmBaseRoomPos::checkoutCommand);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(actOpenTable, &QAction::triggered, this, &TFrmBaseRoomPos::openCommand);
    connect(actOpenBill, &QAction::triggered, this, &TFrmBaseRoomPos::openCommand);
    connect(actOrder, &QAction::triggered, this, &TFrmBaseRoomPos::orderCommand);
    connect(actNotify, &QAction::triggered, this, &TFrmBaseRoomPos::notifyCommand);
    connect(actCheckout, &QAction::triggered, this, &TFrmBaseRoomPos::checkoutCommand);
    connect(actClear, &QAction::triggered, this, &TFrmBaseRoomPos::clearCommand);
    connect(actCancelReserve, &QAction::triggered, this, &TFrmBaseRoomPos::cancelReservationCommand);
    connect(actDTOrder, &QAction::triggered, this, &TFrmBaseRoomPos::orderCommand);
    connect(actDTBill, &QAction::triggered, this, &TFrmBaseRoomPos::openCommand);
    connect(actDTNotify, &QAction::triggered, this, &TFrmBaseRoomPos::notifyCommand);
    connect(actDTCheckout, &QAction::triggered, this, &TFrmBaseRoomPos::checkoutCommand);
    connect(actDTClear, &QAction::triggered, this, &TFrmBaseRoomPos::clearSeatingCommand);
    connect(Timer1, &QTimer::timeout, this, &TFrmBaseRoomPos::timerTick);
    connect(btnToday, &QPushButton::clicked, this, [this] { setDayOffset(0); });
    connect(btnYesterday, &QPushButton::clicked, this, [this] { setDayOffset(-1); });
    connect(btnDayBefore, &QPushButton::clicked, this, [this] { setDayOffset(-2); });
    connect(btnRefreshBills, &QPushButton::clicked, this, &TFrmBaseRoomPos::loadBills);
    connect(rbAll, &QRadioButton::toggled, this, [this](bool on) { if (on) applyBillFilter(); });
    connect(rbFinished, &QRadioButton::toggled, this, [this](bool on) { if (on) applyBillFilter(); });
    connect(rbOpen, &QRadioButton::toggled, this, [this](bool on) { if (on) applyBillFilter(); });
    connect(btnLocate, &QPushButton::clicked, this, &TFrmBaseRoomPos::locateGuest);
    connect(GridUnit, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &i) { billActivated(i.row()); });
    GridUnit->installEventFilter(this);
    connect(actPreview, &QAction::triggered, this, [this] {
        if (!needRight(ModuleDispatcher::Print))
            return;
        if (openPrintDesigner)
            openPrintDesigner(this, Tag);
        else
            notAvailable(QStringLiteral("预览"));
    });
    connect(actPrintBills, &QAction::triggered, this, [this] {
        if (!needRight(ModuleDispatcher::Print))
            return;
        if (printWithDefaultTemplate)
            printWithDefaultTemplate(this, Tag);
        else
            notAvailable(QStringLiteral("打印"));
    });
}

void TFrmBaseRoomPos::FormShow()
{
    TFrmBase::FormShow();
    if (sweepReservations)
        sweepReservations();
    m_types = m_svc.roomTypes();
    while (TabSet1->count())
        TabSet1->removeTab(0);
    TabSet1->addTab(QStringLiteral("全部"));
    for (const RoomType &t : m_types)
        TabSet1->addTab(QStringLiteral("%1").arg(t.name, 10));
    m_lastCol = m_lastRow = -1;
    setDayOffset(0);
    DrawTables();
    if (m_refreshTime > 0) {
        Timer1->setInterval(m_refreshTime * 1000);
        Timer1->start();
    } else {
        Timer1->stop();
    }
    if (m_tables.isEmpty() && m_filter.typeId == 0 && m_filter.state == 0) {
        showNumberedMessage(QStringLiteral("1132"), false, this);
        pnlLeft->hide();
        PageControl1->removeTab(PageControl1->indexOf(TabSheet1));
        TabSheet1->hide();
    }
}

QColor TFrmBaseRoomPos::stateColour(int state) const
{
    if (state >= 1 && state <= 8)
        return m_colours[state - 1];
    return QColor(Qt::white);
}

int TFrmBaseRoomPos::cellIndex(int row, int column) const
{
    if (m_columns < 1 || row < 0 || column < 0 || column >= m_columns)
        return -1;
    const int i = row * m_columns + column;
    return i < m_tables.size() ? i : -1;
}

void TFrmBaseRoomPos::RefreshTables()
{
    DrawTables();
}

void TFrmBaseRoomPos::DrawTables()
{
    StringGrid1->setUpdatesEnabled(false);
    m_drawing = true;
    m_colours = m_svc.legendColours();
    if (auto list = m_svc.tables(m_filter))
        m_tables = *list;
    else
        Messenger::current().error(m_svc.lastError());
    StringGrid1->setUpdatesEnabled(true);
    layoutGrid();
    paintLegend();
    m_popup = false;
    if (PageControl1->currentWidget() == TabSheet1 && isActiveWindow())
        StringGrid1->setFocus();
    if (m_lastCol >= 0 && m_lastRow >= 0 && m_lastRow < StringGrid1->rowCount()
        && m_lastCol < StringGrid1->columnCount())
        StringGrid1->setCurrentCell(m_lastRow, m_lastCol);
    m_drawing = false;
    if (m_lastCol >= 0 && m_lastRow >= 0) {
        const int i = cellIndex(m_lastRow, m_lastCol);
        if (i >= 0) {
            // The selection survives a redraw: its details and popup follow the new state.
            m_selIndex = i;
            showTablePopup();
        } else {
            m_selIndex = -1;
        }
    }
}

void TFrmBaseRoomPos::layoutGrid()
{
    const bool wasDrawing = m_drawing;
    m_drawing = true;
    const int width = StringGrid1->viewport()->width() > 0 ? StringGrid1->viewport()->width() : StringGrid1->width();
    const GridShape shape = tableGridShape(width, m_buttonWidth, int(m_tables.size()));
    m_columns = shape.columns;
    StringGrid1->clear();
    StringGrid1->setColumnCount(shape.columns);
    StringGrid1->setRowCount(shape.rows);
    for (int c = 0; c < shape.columns; ++c)
        StringGrid1->setColumnWidth(c, m_buttonWidth);
    for (int r = 0; r < shape.rows; ++r)
        StringGrid1->setRowHeight(r, m_buttonHeight);
    for (int r = 0; r < shape.rows; ++r) {
        for (int c = 0; c < shape.columns; ++c) {
            const int i = r * shape.columns + c;
            auto *item = new QTableWidgetItem;
            if (i < m_tables.size()) {
                const RoomStatus &t = m_tables.at(i);
                item->setData(IndexRole, i);
                item->setText(t.code);
                item->setToolTip(t.name.isEmpty() ? t.code : t.code + QLatin1Char(' ') + t.name);
                item->setBackground(stateColour(t.state));
            } else {
                item->setFlags(Qt::ItemIsEnabled);
            }
            StringGrid1->setItem(r, c, item);
        }
    }
    m_drawing = wasDrawing;
}

void TFrmBaseRoomPos::paintLegend()
{
    int all = 0;
    const QVector<int> counts = m_svc.stateCounts(&all);
    for (int s = 1; s <= 8; ++s) {
        QLabel *p = legend[s - 1];
        QPalette pal = p->palette();
        pal.setColor(QPalette::Window, m_colours[s - 1]);
        p->setPalette(pal);
        p->setText(tableStateText(s) + QLatin1Char('\n') + legendPercentText(counts[s - 1], all));
    }
}

void TFrmBaseRoomPos::resizeEvent(QResizeEvent *e)
{
    TFrmBase::resizeEvent(e);
    if (isVisible()) {
        layoutGrid();
        if (m_lastRow >= 0 && m_lastCol >= 0 && m_lastRow < StringGrid1->rowCount()
            && m_lastCol < StringGrid1->columnCount()) {
            m_drawing = true;
            StringGrid1->setCurrentCell(m_lastRow, m_lastCol);
            m_drawing = false;
        }
    }
}

void TFrmBaseRoomPos::selectCell(int row, int column)
{
    gbSeating->hide();
    m_seatings.clear();
    m_selSeating = -1;
    m_seatingPopup = false;
    const int i = cellIndex(row, column);
    if (i < 0) {
        m_popup = false;
        m_selIndex = -1;
        m_lastCol = m_lastRow = -1;
        m_bill = OpenBill();
        DetailModel->removeRows(0, DetailModel->rowCount());
        return;
    }
    const bool running = Timer1->isActive();
    Timer1->stop();
    m_selIndex = i;
    const RoomStatus t = m_tables.at(i);
    loadTableInfo(t.code);
    m_seatings = m_svc.openSeatings(t.code);
    if (!m_seatings.isEmpty()) {
        const int cols = qMax(1, DTStringGrid1->viewport()->width() / 70);
        DTStringGrid1->clear();
        DTStringGrid1->setColumnCount(cols);
        DTStringGrid1->setRowCount(int((m_seatings.size() + cols - 1) / cols));
        for (int c = 0; c < cols; ++c)
            DTStringGrid1->setColumnWidth(c, 70);
        for (int r = 0; r < DTStringGrid1->rowCount(); ++r) {
            DTStringGrid1->setRowHeight(r, m_buttonHeight);
            for (int c = 0; c < cols; ++c) {
                auto *item = new QTableWidgetItem;
                const int si = r * cols + c;
                if (si < m_seatings.size()) {
                    item->setData(IndexRole, si);
                    item->setText(m_seatings.at(si).group);
                    item->setBackground(stateColour(m_seatings.at(si).state));
                }
                DTStringGrid1->setItem(r, c, item);
            }
        }
        gbSeating->show();
    }
    openSelectionBill(t.billNo);
    showTablePopup();
    if (!m_drawing) {
        m_lastCol = column;
        m_lastRow = row;
    }
    if (running || m_refreshTime > 0) {
        Timer1->setInterval(m_refreshTime * 1000);
        if (m_refreshTime > 0)
            Timer1->start();
    }
}

void TFrmBaseRoomPos::showTablePopup()
{
    if (m_selIndex < 0 || m_selIndex >= m_tables.size()) {
        m_popup = false;
        return;
    }
    const unsigned c = tableStateLook(m_tables.at(m_selIndex).state).commands;
    actOpenTable->setVisible(c & CmdOpenTable);
    actOrder->setVisible(c & CmdOrder);
    actOpenBill->setVisible(c & CmdOpenBill);
    actNotify->setVisible(c & CmdNotifyKitchen);
    actCheckout->setVisible(c & CmdCheckout);
    actClear->setVisible(c & CmdClear);
    actCancelReserve->setVisible(c & CmdCancelReserve);
    m_popup = true;
}

void TFrmBaseRoomPos::selectSeating(int row, int column)
{
    const int cols = DTStringGrid1->columnCount();
    const int i = cols > 0 ? row * cols + column : -1;
    if (i < 0 || i >= m_seatings.size()) {
        m_seatingPopup = false;
        m_selSeating = -1;
        return;
    }
    m_selSeating = i;
    openSelectionBill(m_seatings.at(i).billNo);
    showSeatingPopup();
}

void TFrmBaseRoomPos::showSeatingPopup()
{
    const unsigned c = seatingCommands(m_seatings.at(m_selSeating).state);
    actDTOrder->setVisible(c & CmdOrder);
    actDTBill->setVisible(c & CmdOpenBill);
    actDTNotify->setVisible(c & CmdNotifyKitchen);
    actDTCheckout->setVisible(c & CmdCheckout);
    actDTSep->setVisible((c & CmdClear) && (c & CmdOrder));
    actDTClear->setVisible(c & CmdClear);
    m_seatingPopup = true;
}

void TFrmBaseRoomPos::openSelectionBill(const QString &billNo)
{
    const auto b = m_svc.bill(billNo);
    m_bill = b ? *b : OpenBill();
    lblCName->setText(m_bill.guest);
    lblGuests->setText(m_bill.autId ? QString::number(m_bill.guests) : QString());
    lblXID->setText(m_bill.card);
    lblOpenUser->setText(m_bill.openUser);
    m_svc.fillLines(m_bill.autId, *DetailModel);
}

void TFrmBaseRoomPos::loadTableInfo(const QString &code)
{
    const auto info = m_svc.tableInfo(code);
    const TableInfo i = info ? *info : TableInfo();
    lblTName->setText(i.typeName);
    lblRID->setText(i.code);
    lblTZContent->setText(i.name);
    lblMNum->setText(i.seats);
    lblXWay->setText(i.xWay);
    lblXType->setText(i.xType);
    lblPerMoney->setText(info ? i.perMoney.toString() : QString());
    lblZDXF->setText(info ? i.minSpend.toString() : QString());
    lblFWL->setText(info ? i.serviceRate.toString() : QString());
}

bool TFrmBaseRoomPos::seatingFocused() const
{
    return gbSeating->isVisible() && DTStringGrid1->hasFocus() && m_selSeating >= 0;
}

const RoomStatus *TFrmBaseRoomPos::selection() const
{
    if (m_tables.isEmpty())
        return nullptr;
    if (seatingFocused())
        return m_selSeating < m_seatings.size() ? &m_seatings.at(m_selSeating) : nullptr;
    if (m_selIndex >= 0 && m_selIndex < m_tables.size())
        return &m_tables.at(m_selIndex);
    return nullptr;
}

std::optional<RoomStatus> TFrmBaseRoomPos::tableByCode(const QString &code)
{
    const auto all = m_svc.tables({});
    if (!all)
        return std::nullopt;
    for (const RoomStatus &t : *all)
        if (t.code.compare(code, Qt::CaseInsensitive) == 0)
            return t;
    return std::nullopt;
}

bool TFrmBaseRoomPos::needRight(int bit)
{
    return ModuleDispatcher::HasRight(bit, RightsMask, true);
}

void TFrmBaseRoomPos::notAvailable(const QString &caption)
{
    Messenger::current().info(ModuleDispatcher::notAvailableText(caption));
}

void TFrmBaseRoomPos::openCommand()
{
    const RoomStatus *sel = selection();
    if (!sel)
        return;
    if (!needRight(ModuleDispatcher::Add))
        return;
    if (seatingFocused()) {
        const int st = sel->state;
        if (st == 2 || (st >= 4 && st <= 7)) {
            if (openTableBill)
                openTableBill(this, sel->code, sel->billNo, 1);
            else
                notAvailable(QStringLiteral("房台账单"));
        }
        return;
    }
    const RoomStatus t = *sel;
    const bool running = Timer1->isActive();
    Timer1->stop();
    if (t.state == TableIdle) {
        if (openTableOpening)
            openTableOpening(this, t.code, t.billNo, false, 0);
        else
            notAvailable(QStringLiteral("开台信息"));
    }
    DrawTables();
    auto now = tableByCode(t.code);
    if (now && (now->state == 2 || (now->state >= 4 && now->state <= 7))) {
        if (openTableBill)
            openTableBill(this, now->code, now->billNo, 0);
        else
            notAvailable(QStringLiteral("房台账单"));
        DrawTables();
        now = tableByCode(t.code);
    }
    if (now && now->state == TableReserved) {
        if (openTableOpening)
            openTableOpening(this, now->code, now->billNo, false, 3);
        else
            notAvailable(QStringLiteral("开台信息"));
        DrawTables();
    }
    if (running)
        Timer1->start();
}

void TFrmBaseRoomPos::orderCommand()
{
    const RoomStatus *sel = selection();
    if (!sel || m_bill.autId <= 0)
        return;
    if (openOrderEntry)
        openOrderEntry(this, m_bill.autId, sel->code, m_bill.billNo);
    else
        notAvailable(QStringLiteral("点菜"));
    RefreshTables();
}

void TFrmBaseRoomPos::notifyCommand()
{
    const RoomStatus *sel = selection();
    if (!sel || !needRight(ModuleDispatcher::Add))
        return;
    if (sel->state != TableOrdered)
        return;
    if (openKitchenNotice)
        openKitchenNotice(this, sel->code, sel->billNo);
    else
        notAvailable(QStringLiteral("知会厨部"));
    RefreshTables();
}

void TFrmBaseRoomPos::followCommand()
{
    const RoomStatus *sel = selection();
    if (!sel || !needRight(ModuleDispatcher::Add))
        return;
    if (sel->state != TableOrdered && sel->state != TableAllServed)
        return;
    if (openFollowBill)
        openFollowBill(this, sel->code, sel->billNo);
    else
        notAvailable(QStringLiteral("跟单"));
    RefreshTables();
}

void TFrmBaseRoomPos::checkoutCommand()
{
    const RoomStatus *sel = selection();
    if (!sel || !needRight(ModuleDispatcher::Save))
        return;
    const int st = sel->state;
    if (st != TableOrdered && st != TableAllServed && st != TableCheckedOut && st != TableBillRequested)
        return;
    if (openCheckout)
        openCheckout(this, sel->code, sel->billNo);
    else
        notAvailable(QStringLiteral("结账"));
    RefreshTables();
    loadBills();
}

void TFrmBaseRoomPos::clearCommand()
{
    if (m_selIndex < 0 || m_selIndex >= m_tables.size())
        return;
    const RoomStatus t = m_tables.at(m_selIndex);
    if (t.state == TableCheckedOut) {
        if (m_svc.clearTable(t.code, t.state, t.billNo) == ClearResult::Failed)
            Messenger::current().error(m_svc.lastError());
        RefreshTables();
        return;
    }
    if (t.state != TableOpened)
        return;
    if (!m_svc.openSeatings(t.code).isEmpty()) {
        showNumberedMessage(QStringLiteral("1101"), false, this);
        return;
    }
    if (!showNumberedMessage(QStringLiteral("1100"), true, this))
        return;
    switch (m_svc.clearTable(t.code, t.state, t.billNo)) {
    case ClearResult::HasSeatings:
        showNumberedMessage(QStringLiteral("1101"), false, this);
        break;
    case ClearResult::NotEmpty:
        Messenger::current().info(QStringLiteral("该台账单已有点菜内容，不能清台。"));
        break;
    case ClearResult::Failed:
        Messenger::current().error(m_svc.lastError());
        break;
    default:
        break;
    }
    RefreshTables();
}

void TFrmBaseRoomPos::clearSeatingCommand()
{
    if (m_selSeating < 0 || m_selSeating >= m_seatings.size())
        return;
    const RoomStatus s = m_seatings.at(m_selSeating);
    if (s.state != TableOpened && s.state != TableCheckedOut)
        return;
    if (!showNumberedMessage(QStringLiteral("1100"), true, this))
        return;
    if ((!s.code.isEmpty() || !s.billNo.isEmpty()) && !m_svc.releaseSeating(s.code, s.billNo))
        Messenger::current().error(m_svc.lastError());
    RefreshTables();
}

void TFrmBaseRoomPos::cancelReservationCommand()
{
    if (m_selIndex < 0 || m_selIndex >= m_tables.size())
        return;
    const RoomStatus t = m_tables.at(m_selIndex);
    if (t.state != TableReserved)
        return;
    if (!m_svc.cancelReservation(t.code, t.billNo))
        Messenger::current().error(m_svc.lastError());
    RefreshTables();
}

void TFrmBaseRoomPos::legendClicked(int state)
{
    m_lastCol = m_lastRow = -1;
    m_selIndex = -1;
    m_filter = TableFilter{0, state};
    DrawTables();
}

void TFrmBaseRoomPos::legendDoubleClicked(int state)
{
    if (state < 1 || state > 8 || !chooseColour)
        return;
    const QColor c = chooseColour(this, m_colours[state - 1]);
    if (!c.isValid())
        return;
    m_svc.setUserColour(state, c);
    m_colours[state - 1] = c;
    DrawTables();
    // Without a RoomColor table the choice lasts for this window only.
    m_colours[state - 1] = c;
    paintLegend();
    layoutGrid();
}

void TFrmBaseRoomPos::typeTabClicked(int index)
{
    m_lastCol = m_lastRow = -1;
    m_selIndex = -1;
    m_filter = TableFilter();
    if (index > 0) {
        const QString name = TabSet1->tabText(index).trimmed();
        for (const RoomType &t : m_types)
            if (t.name == name) {
                m_filter.typeId = t.autId;
                break;
            }
    }
    DrawTables();
}

void TFrmBaseRoomPos::timerTick()
{
    if (sweepReservations)
        sweepReservations();
    DrawTables();
}

bool TFrmBaseRoomPos::eventFilter(QObject *o, QEvent *e)
{
    if (auto *l = qobject_cast<QLabel *>(o); l && l->property("state").isValid()) {
        if (e->type() == QEvent::MouseButtonRelease) {
            legendClicked(l->property("state").toInt());
            return true;
        }
        if (e->type() == QEvent::MouseButtonDblClick) {
            legendDoubleClicked(l->property("state").toInt());
            return true;
        }
    }
    if (o == GridUnit && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (GridUnit->currentIndex().isValid())
                billActivated(GridUnit->currentIndex().row());
            return true;
        }
    }
    return TFrmBase::eventFilter(o, e);
}

// ---- bill page ------------------------------------------------------------

void TFrmBaseRoomPos::setDayOffset(int days)
{
    FDate->setDate(m_clock.today().addDays(days));
}

void TFrmBaseRoomPos::setMeal(int meal)
{
    static const QTime bands[5][2] = {{QTime(7, 0), QTime(9, 0)},
                                      {QTime(11, 0), QTime(13, 0)},
                                      {QTime(17, 0), QTime(19, 0)},
                                      {QTime(20, 0), QTime(22, 0)},
                                      {QTime(0, 0), QTime(23, 59)}};
    if (meal < 0 || meal > 4)
        return;
    beginTime->setTime(bands[meal][0]);
    endTime->setTime(bands[meal][1]);
}

void TFrmBaseRoomPos::loadBills()
{
    const QDate d = FDate->date();
    const auto list = m_svc.bills(QDateTime(d, beginTime->time()), QDateTime(d, endTime->time()), -1);
    if (!list) {
        Messenger::current().error(m_svc.lastError());
        return;
    }
    m_bills = *list;
    applyBillFilter();
}

void TFrmBaseRoomPos::applyBillFilter()
{
    BillModel->removeRows(0, BillModel->rowCount());
    for (const BillRow &b : m_bills) {
        if ((rbFinished->isChecked() && !b.finished) || (rbOpen->isChecked() && b.finished))
            continue;
        QList<QStandardItem *> row;
        auto text = [&row](const QString &s) { row << new QStandardItem(s); };
        auto money = [&row](const Money &m) {
            auto *i = new QStandardItem;
            i->setData(m.toString(), Qt::DisplayRole);
            i->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row << i;
        };
        text(b.billNo);
        text(b.card);
        text(b.tableCode);
        text(b.tableName);
        text(b.opened.toString(QStringLiteral("MM-dd HH:mm")));
        text(b.guest);
        text(QString::number(b.guests));
        money(b.deposit);
        money(b.ordered);
        money(b.total);
        money(b.discount);
        text(b.finished ? QStringLiteral("1") : QStringLiteral("0"));
        money(b.gathered);
        money(b.change);
        BillModel->appendRow(row);
    }
    GridUnit->recalcFooter();
}

void TFrmBaseRoomPos::locateGuest()
{
    if (!inputText) {
        notAvailable(QStringLiteral("定位客人"));
        return;
    }
    const QString name = inputText(this, QStringLiteral("客户名称"));
    if (name.isEmpty())
        return;
    for (int r = 0; r < BillModel->rowCount(); ++r) {
        if (BillModel->item(r, 5)->text().compare(name, Qt::CaseInsensitive) == 0) {
            GridUnit->setCurrentIndex(BillModel->index(r, 0));
            return;
        }
    }
}

void TFrmBaseRoomPos::billActivated(int row)
{
    if (row < 0 || row >= BillModel->rowCount())
        return;
    if (!needRight(ModuleDispatcher::Save))
        return;
    const QString table = BillModel->item(row, 2)->text();
    const QString bill = BillModel->item(row, 0)->text();
    if (openCheckout)
        openCheckout(this, table, bill);
    else
        notAvailable(QStringLiteral("结账"));
    RefreshTables();
    loadBills();
}

// ---------------------------------------------------------------------------

namespace zq::dinein {

void registerTableMap()
{
    // The dispatcher checks the default schemes (message "1122") before it calls this.
    ModuleDispatcher::registerModule(3102, [](const ModuleContext &ctx) -> QWidget * {
        if (!DM || !golPub)
            return nullptr;
        auto *w = new TFrmBaseRoomPos(DM->DBCon, golPub->clock(), *golPub, ctx.owner);
        w->setAttribute(Qt::WA_DeleteOnClose, true);
        w->RightsMask = ctx.rightsMask;
        w->Tag = ctx.tag;
        return w;
    }, [](QWidget *w) {
        // The map fills the main window's work area.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w->parentWidget()))
            sub->showMaximized();
        else
            w->showMaximized();
    });
}

} // namespace zq::dinein

#include "moc_TableMap.cpp"
