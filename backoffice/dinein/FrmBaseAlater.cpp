/*
 * Shows the stay-on-top warning window and connects the reservation sweep to it. A request goes
 * through ShowAnomalyWindow, which fills both lists through reload and shows a new window only
 * when the page asked has rows; g_alater then leads later requests to that window. Conflict ids
 * gather in m_shownIds while their rows are visible, and finish clears just those from the
 * database when the window ends. The functions at the end run the sweep, pass its result to the
 * table map and this window, and install the hooks other windows call.
 */
#include "FrmBaseAlater.h"

#include "Anomalies.h"
#include "CanYinPublic.h"
#include "DM.h"
#include "FrmMain.h"
#include "InputDialogs.h"
#include "ListGrid.h"
#include "Messenger.h"
#include "ReservationSweep.h"
#include "TableMap.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;

namespace {

// Set only once a new window is known to have rows, and nulled by finish, so a window that is
// closing no longer answers requests.
QPointer<TFrmBaseAlater> g_alater;

QTableWidgetItem *cell(const QString &text)
{
    return new QTableWidgetItem(text);
}

QRect screenArea(const QWidget *w)
{
    // The fixed rectangle serves only when no screen is known at all, so that the position
    // arithmetic still has numbers to work with.
    const QScreen *s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : QRect(0, 0, 1024, 768);
}

} // namespace

TFrmBaseAlater::TFrmBaseAlater(Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseAlater"));
    setWindowTitle(QStringLiteral("异常警告"));
    setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The window deletes itself on close, so a pointer got from ShowAnomalyWindow or current must
    // not be kept across a close.
    setAttribute(Qt::WA_DeleteOnClose, true);
    setModal(false);
    resize(420, 240);

    auto *root = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    TabSheet1 = new QWidget(PageControl);
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2 = new QWidget(PageControl);
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    GridDish = makeListGrid(TabSheet1, QStringLiteral("GridDish"), {QStringLiteral("出品名称"), QStringLiteral("英文名称")});
    GridRoom = makeListGrid(TabSheet2, QStringLiteral("GridRoom"),
                            {QStringLiteral("房台号"), QStringLiteral("到达时间"), QStringLiteral("现在状态"),
                             QStringLiteral("备注")});
    (new QVBoxLayout(TabSheet1))->addWidget(GridDish);
    (new QVBoxLayout(TabSheet2))->addWidget(GridRoom);
    PageControl->addTab(TabSheet1, QStringLiteral("出品编号重复"));
    PageControl->addTab(TabSheet2, QStringLiteral("矛盾房台"));
    // The title rows take the window's colour.
    const QString header = QStringLiteral("QHeaderView::section { background-color: %1; }")
                               .arg(palette().color(QPalette::Window).name());
    GridDish->horizontalHeader()->setStyleSheet(header);
    GridRoom->horizontalHeader()->setStyleSheet(header);
    root->addWidget(PageControl, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnRefresh = makeButton(this, QStringLiteral("btnRefresh"), QStringLiteral("刷新"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    buttons->addWidget(btnRefresh);
    buttons->addWidget(btnClose);
    root->addLayout(buttons);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &TFrmBaseAlater::slide);
    connect(btnRefresh, &QPushButton::clicked, this, &TFrmBaseAlater::refresh);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

TFrmBaseAlater::~TFrmBaseAlater()
{
    if (g_alater == this)
        g_alater = nullptr;
}

TFrmBaseAlater *TFrmBaseAlater::current()
{
    return g_alater.data();
}

bool TFrmBaseAlater::reload()
{
    QString error;
    const auto dishes = Anomalies::duplicateDishes(m_db, &error);
    // The second query runs only when the first succeeded, so error belongs to the one that
    // failed. Both results are in hand before a list is touched: on failure the old rows and ids
    // stay.
    const auto rooms = dishes ? Anomalies::conflicts(m_db, &error) : std::nullopt;
    if (!dishes || !rooms) {
        Messenger::current().error(error);
        return false;
    }
    GridDish->setRowCount(0);
    GridDish->setRowCount(int(dishes->size()));
    for (int r = 0; r < dishes->size(); ++r) {
        GridDish->setItem(r, 0, cell(dishes->at(r).name));
        GridDish->setItem(r, 1, cell(dishes->at(r).jianPin));
    }
    m_hasDishes = !dishes->isEmpty();
    m_conflictIds.clear();
    GridRoom->setRowCount(0);
    GridRoom->setRowCount(int(rooms->size()));
    for (int r = 0; r < rooms->size(); ++r) {
        const ReservationConflict &c = rooms->at(r);
        GridRoom->setItem(r, 0, cell(c.tableCode));
        GridRoom->setItem(r, 1, cell(c.arrival.toString(QStringLiteral("MM-dd HH:mm"))));
        GridRoom->setItem(r, 2, cell(c.nowStatus));
        GridRoom->setItem(r, 3, cell(c.remark));
        m_conflictIds << c.id;
    }
    // Rows loaded into a visible window count as shown at once; for a hidden one FormShow does
    // this. Ids are only ever added: with 5 and 6 on show and a refresh that brings 6 and 7,
    // closing clears 5, 6 and 7.
    if (isVisible())
        for (qint64 id : std::as_const(m_conflictIds))
            m_shownIds.insert(id);
    return true;
}

bool TFrmBaseAlater::HasWarnings()
{
    // Each call queries again, and a failed query counts as no warnings. So does a Page other than
    // 0 or 1.
    if (!reload())
        return false;
    if (Page == 0)
        return m_hasDishes;
    if (Page == 1)
        return !m_conflictIds.isEmpty();
    return false;
}

void TFrmBaseAlater::refresh()
{
    reload();
}

void TFrmBaseAlater::FormShow()
{
    TFrmBase::FormShow();
    // What the lists hold now is what the user sees.
    for (qint64 id : std::as_const(m_conflictIds))
        m_shownIds.insert(id);
    const QRect area = screenArea(this);
    // QRect::right and bottom lie one short of the edge, hence the + 1. The window starts just
    // below the visible area, and slide brings it up from there.
    move(area.right() + 1 - frameGeometry().width(), area.bottom() + 1);
    PageControl->setCurrentIndex(Page == 1 ? 1 : 0);
    Timer1->start();
}

void TFrmBaseAlater::slide()
{
    const QRect area = screenArea(this);
    // With an area 768 high from y 0 and a frame of 240 this gives 508, a gap of 20 below the
    // window. From 768 that takes 13 moves of 20 pixels, one per tick, and the next tick stops the
    // timer. The qMax below keeps an uneven last step from passing the resting place.
    const int rest = area.bottom() + 1 - frameGeometry().height() - 20;
    if (y() > rest)
        move(x(), qMax(rest, y() - 20));
    else
        Timer1->stop();
}

void TFrmBaseAlater::finish()
{
    // One closing can come through both closeEvent and done, so the flag lets the clearing run
    // once.
    if (m_finished)
        return;
    m_finished = true;
    Timer1->stop();
    if (g_alater == this)
        g_alater = nullptr;
    // Only the conflicts this window showed: one recorded meanwhile by another
    // station stays for the next window.
    if (!m_shownIds.isEmpty()) {
        QString error;
        if (!Anomalies::clearConflicts(m_db, QList<qint64>(m_shownIds.begin(), m_shownIds.end()), &error))
            Messenger::current().error(error);
    }
}

void TFrmBaseAlater::closeEvent(QCloseEvent *e)
{
    finish();
    TFrmBase::closeEvent(e);
}

void TFrmBaseAlater::done(int r)
{
    // Escape ends the window as "关闭" does.
    finish();
    TFrmBase::done(r);
    // A repeated deleteLater on the same object has no further effect, so this does not clash with
    // WA_DeleteOnClose.
    deleteLater();
}

TFrmBaseAlater *TFrmBaseAlater::ShowAnomalyWindow(Db &db, int page)
{
    if (TFrmBaseAlater *open = g_alater.data()) {
        const int before = open->Page;
        // Page has to be set before HasWarnings, which judges the page it names. Its reload renews
        // both lists even when the page asked turns out to be empty.
        open->Page = page;
        if (open->HasWarnings()) {
            open->PageControl->setCurrentIndex(page == 1 ? 1 : 0);
            open->raise();
        } else {
            open->Page = before;   // nothing there: keep what the user reads
        }
        return open;
    }
    auto *w = new TFrmBaseAlater(db);
    w->Page = page;
    if (!w->HasWarnings()) {
        // This window was never visible, so m_shownIds is empty and finish leaves the recorded
        // conflicts alone.
        w->close();
        return nullptr;
    }
    g_alater = w;
    w->show();
    return w;
}

namespace zq::dinein {

SweepResult runReservationSweep(bool refreshMap)
{
    if (!DM || !golPub)
        return {};
    const SweepResult r = SweepReservations(DM->DBCon, golPub->clock(), golPub->orderHour, golPub->orderOverMinuter);
    // A failed sweep is only logged, without a message box; the flags in its result are still
    // followed below.
    if (!r.ok)
        qWarning("reservation sweep: %s", qPrintable(r.error));
    if (r.refresh && refreshMap)
        TFrmBaseRoomPos::refreshIfOpen();
    else if (r.refresh && TFrmBaseRoomPos::alsoRefresh)
        TFrmBaseRoomPos::alsoRefresh();   // the map redraws itself; the board follows it still
    if (r.showAnomalies)
        TFrmBaseAlater::ShowAnomalyWindow(DM->DBCon, 1);
    return r;
}

void registerAnomalies()
{
    // DM is looked at when a hook is called, not here, so registration may come before the data
    // module exists.
    auto anomalies = [](int page) {
        if (DM)
            TFrmBaseAlater::ShowAnomalyWindow(DM->DBCon, page);
    };
    InputDialogs::anomalyWindow = [anomalies](QWidget *, int page) { anomalies(page); };
    TFrmMain::showAnomalyWindow = anomalies;
    TFrmMain::sweepReservations = [] { runReservationSweep(true); };
    // The map draws itself right after its sweep.
    TFrmBaseRoomPos::sweepReservations = [] { runReservationSweep(false); };
}

} // namespace zq::dinein

#include "moc_FrmBaseAlater.cpp"
