/*
 * Shows bills as pages of tiles and leads from a tile to the serving detail of its bill. The board
 * is built once; after that load replaces m_bills and m_current, and drawTiles repaints the same
 * tiles from them. The page is not stored but follows from m_current, so painting and clicks both
 * go through tileItem and agree on what a tile stands for. ServeBill holds the timer while the
 * detail is open, then settles the table and reloads. registerServing supplies the hooks that tie
 * the tracker to the table map and the main window.
 */
#include "FrmServing.h"

#include "CanYinPublic.h"
#include "DM.h"
#include "FrmMain.h"
#include "Messages.h"
#include "Messenger.h"
#include "Modules.h"
#include "Options.h"
#include "TableMap.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using zq::Money;
using zq::core::Messenger;
using zq::dinein::Serving;
using zq::dinein::ServingBill;

// ---------------------------------------------------------------------------
// Tile

TServingTile::TServingTile(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(6, 6, 6, 6);
    Text = new QLabel(this);
    Text->setObjectName(QStringLiteral("Text"));
    Text->setWordWrap(true);
    Text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lay->addWidget(Text);
    setChosen(false);
}

void TServingTile::setChosen(bool chosen)
{
    m_chosen = chosen;
    // On black; the chosen one teal.
    setStyleSheet(chosen ? QStringLiteral("TServingTile { background: #008080; } QLabel { color: white; }")
                         : QStringLiteral("TServingTile { background: black; } QLabel { color: white; }"));
}

void TServingTile::mousePressEvent(QMouseEvent *e)
{
    // Fires on the press, not on the release. A double click starts with an ordinary press, so
    // clicked has already been emitted when doubleClicked comes.
    if (e->button() == Qt::LeftButton)
        emit clicked();
    QFrame::mousePressEvent(e);
}

void TServingTile::mouseDoubleClickEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton)
        emit doubleClicked();
    QFrame::mouseDoubleClickEvent(e);
}

namespace zq::dinein {

int tileItem(int current, int perPage, int slot)
{
    // Integer division finds the page: with 20 tiles and item 23 current, slot 4 stands for 1 * 20
    // + 4 = 24. No current item (-1) means the first page, and the perPage test avoids a division
    // by zero for an empty board.
    const int page = current < 0 || perPage <= 0 ? 0 : current / perPage;
    return page * perPage + slot;
}

QWidget *makeTileBoard(QWidget *parent, int columns, int rows, QVector<TServingTile *> &tiles,
                       const std::function<int()> &current, const std::function<void(int item)> &clicked,
                       const std::function<void(int item)> &doubleClicked)
{
    auto *board = new QWidget(parent);
    board->setObjectName(QStringLiteral("pnlTiles"));
    board->setStyleSheet(QStringLiteral("#pnlTiles { background: black; }"));
    board->setAutoFillBackground(true);
    auto *grid = new QGridLayout(board);
    grid->setSpacing(6);
    const int perPage = columns * rows;
    for (int i = 0; i < perPage; ++i) {
        auto *tile = new TServingTile(board);
        tile->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        // Fills row by row: with 5 columns, tile 7 goes to row 1, column 2. The order in tiles
        // must stay the slot order, since drawTilePage uses the position in the vector as the
        // slot.
        grid->addWidget(tile, i / columns, i % columns);
        // current is called at the moment of the click, so a tile built once gives the right item
        // on whichever page is showing. The callbacks are captured by copy because the references
        // end with this function. The item can lie past the end of the list, which the caller has
        // to check.
        QObject::connect(tile, &TServingTile::clicked, parent,
                         [current, clicked, perPage, i] { clicked(tileItem(current(), perPage, i)); });
        if (doubleClicked)
            QObject::connect(tile, &TServingTile::doubleClicked, parent, [current, doubleClicked, perPage, i] {
                doubleClicked(tileItem(current(), perPage, i));
            });
        tiles << tile;
    }
    return board;
}

void showServingMessage(const QString &id, const QString &dishName, const QString &title)
{
    // Not every message has a place for the dish name; calling arg on a text without a marker
    // would only make Qt print a warning.
    QString text = core::Messages::getLanguageText(QStringLiteral("china"), id);
    if (text.contains(QLatin1String("%1")))
        text = text.arg(dishName);
    Messenger::current().info(text, title);
}

} // namespace zq::dinein

// ---------------------------------------------------------------------------
// Serving tracker

std::function<void()> TFrmBaseDLChuanCai::refreshTableMap;
std::function<void()> TFrmBaseDLChuanCai::onClosed;

// The database and the clock are kept as references and must outlive the window. The refresh time
// is copied, so a changed option takes effect in the next window that is created.
TFrmBaseDLChuanCai::TFrmBaseDLChuanCai(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options,
                                       QWidget *parent)
    : TFrmBase(parent), m_db(db), m_clock(clock), m_refreshSeconds(options.DLRefreshTime)
{
    setObjectName(QStringLiteral("FrmBaseDLChuanCai"));
    setWindowTitle(QStringLiteral("地哩传菜"));
    setWindowFlag(Qt::Window, true);
    resize(1000, 700);

    auto *top = new QVBoxLayout(this);
    QWidget *board = zq::dinein::makeTileBoard(
        this, Columns, Rows, Panels, [this] { return m_current; },
        [this](int index) {
            if (index < m_bills.size())
                selectIndex(index);
        },
        [this](int index) {
            if (index < m_bills.size()) {
                // ServeBill works on m_current, so the bill under the mouse has to be made current
                // first.
                selectIndex(index);
                ServeBill();
            }
        });
    top->addWidget(board, 1);

    auto *bar = new QHBoxLayout;
    btnPrior = makeButton(this, QStringLiteral("btnPrior"), QStringLiteral("上一条"));
    btnNext = makeButton(this, QStringLiteral("btnNext"), QStringLiteral("下一条"));
    btnServe = makeButton(this, QStringLiteral("btnServe"), QStringLiteral("上菜"));
    bar->addWidget(btnPrior);
    bar->addWidget(btnNext);
    bar->addWidget(btnServe);
    bar->addStretch(1);
    auto *status = new QGroupBox(QStringLiteral("状态查询"), this);
    status->setObjectName(QStringLiteral("gbStatus"));
    auto *sl = new QHBoxLayout(status);
    btnUnfinished = makeButton(status, QStringLiteral("btnUnfinished"), QStringLiteral("未完成"));
    btnFinished = makeButton(status, QStringLiteral("btnFinished"), QStringLiteral("已完成"));
    btnAll = makeButton(status, QStringLiteral("btnAll"), QStringLiteral("全部"));
    StatusGroup = new QButtonGroup(this);
    StatusGroup->setExclusive(true);
    for (QPushButton *b : {btnUnfinished, btnFinished, btnAll}) {
        b->setCheckable(true);
        StatusGroup->addButton(b);
        sl->addWidget(b);
    }
    btnUnfinished->setChecked(true);
    bar->addWidget(status);
    top->addLayout(bar);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    connect(btnPrior, &QPushButton::clicked, this, [this] { selectIndex(m_current - 1); });
    connect(btnNext, &QPushButton::clicked, this, [this] { selectIndex(m_current + 1); });
    connect(btnServe, &QPushButton::clicked, this, &TFrmBaseDLChuanCai::ServeBill);
    // The status buttons are wired to clicked, which setChecked does not emit. RefreshBills and
    // showList can therefore set the checked button without starting a second load.
    connect(btnUnfinished, &QPushButton::clicked, this, [this] { showList(Serving::BillList::Unfinished); });
    connect(btnFinished, &QPushButton::clicked, this, [this] { showList(Serving::BillList::Finished); });
    connect(btnAll, &QPushButton::clicked, this, [this] { showList(Serving::BillList::AllOpen); });
    connect(Timer1, &QTimer::timeout, this, &TFrmBaseDLChuanCai::RefreshBills);
}

void TFrmBaseDLChuanCai::FormShow()
{
    TFrmBase::FormShow();
    // 0 seconds: no automatic refresh.
    if (m_refreshSeconds > 0) {
        // The option is in seconds, the timer wants milliseconds: 30 becomes 30000.
        Timer1->setInterval(m_refreshSeconds * 1000);
        Timer1->start();
    }
    RefreshBills();
    // Put off to the event loop, so the window state changes after the current show handling and
    // not in the middle of it.
    QTimer::singleShot(0, this, &TFrmBaseDLChuanCai::maximise);
}

void TFrmBaseDLChuanCai::RefreshBills()
{
    // Remembers the bill by its id, not by its index, because positions shift when bills come or
    // go between two loads. 0 stands for no current bill.
    const qint64 keep = m_current >= 0 && m_current < m_bills.size() ? m_bills.at(m_current).autId : 0;
    btnUnfinished->setChecked(true);
    load(Serving::BillList::Unfinished, keep);
}

void TFrmBaseDLChuanCai::showList(Serving::BillList which)
{
    const qint64 keep = m_current >= 0 && m_current < m_bills.size() ? m_bills.at(m_current).autId : 0;
    QPushButton *b = which == Serving::BillList::Unfinished ? btnUnfinished
        : which == Serving::BillList::Finished             ? btnFinished
                                                           : btnAll;
    b->setChecked(true);
    load(which, keep);
}

void TFrmBaseDLChuanCai::load(Serving::BillList which, qint64 keepBill)
{
    QString error;
    const auto rows = Serving::bills(m_db, which, &error);
    if (!rows) {
        // The timer tries again; the list keeps what it showed.
        Messenger::current().error(error, windowTitle());
        return;
    }
    // Set only after a successful query, so m_list names the list that m_bills came from, and
    // ServeBill can reload that same one.
    m_list = which;
    m_bills = *rows;
    // Keeps m_current either at -1 for an empty list or at a valid index. With bills 11, 12, 13
    // and keepBill 13 the result is 2; if 13 has gone from the list, the first bill becomes
    // current.
    m_current = m_bills.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_bills.size(); ++i)
        if (m_bills.at(i).autId == keepBill)
            m_current = i;
    drawTiles();
}

void TFrmBaseDLChuanCai::selectIndex(int index)
{
    // Out of range requests are dropped, so callers may pass m_current - 1 or + 1 unchecked.
    // Stepping from 19 to 20 turns the page, as drawTiles works the page out from m_current.
    if (index < 0 || index >= m_bills.size())
        return;
    m_current = index;
    drawTiles();
}

void zq::dinein::drawTilePage(const QVector<TServingTile *> &tiles, int count, int current,
                  const std::function<QString(int)> &text)
{
    // With 20 tiles, 23 items and item 21 current, first is 20: slots 0 to 2 show items 20 to 22
    // and the other 17 are emptied.
    const int first = tileItem(current, int(tiles.size()), 0);
    for (int i = 0; i < tiles.size(); ++i) {
        TServingTile *tile = tiles.at(i);
        const int index = first + i;
        if (index >= count) {
            tile->Text->clear();
            tile->setChosen(false);
            // A disabled tile gets no mouse events, so an empty one cannot be clicked.
            tile->setEnabled(false);
            continue;
        }
        tile->setEnabled(true);
        tile->Text->setText(text(index));
        tile->setChosen(index == current);
    }
}

void TFrmBaseDLChuanCai::drawTiles()
{
    zq::dinein::drawTilePage(Panels, int(m_bills.size()), m_current, [this](int index) {
        const ServingBill &b = m_bills.at(index);
        // The five values go in with one arg call, which replaces the markers in a single pass; a
        // table name that itself contains "%3" is not expanded again.
        return QStringLiteral("房台号：%1\n房台名：%2\n台卡号：%3\n上/点：%4/%5")
            .arg(b.tableCode, b.tableName, b.cardNo, b.served.toPlainString(), b.ordered.toPlainString());
    });
    btnPrior->setEnabled(m_current > 0);
    btnNext->setEnabled(m_current >= 0 && m_current + 1 < m_bills.size());
}

void TFrmBaseDLChuanCai::ServeBill()
{
    if (m_current < 0 || m_current >= m_bills.size()) {
        Messenger::current().info(QStringLiteral("没有需要上菜的账单！"), windowTitle());
        return;
    }
    // A copy, because load replaces m_bills further down while the bill's id is still needed.
    const ServingBill bill = m_bills.at(m_current);
    // exec runs its own event loop, so a tick would otherwise reload the list, or raise an error
    // box, behind the open detail.
    Timer1->stop();
    {
        TFrmBaseDLChuanCaiMX detail(m_db, m_clock, this);
        // Tag and label have to be set before exec: the detail loads its lines by Tag when it is
        // shown.
        detail.Tag = int(bill.autId);
        detail.Label1->setText(QStringLiteral("台号:") + bill.tableCode);
        detail.exec();
    }
    // Whatever the detail did (or another station did meanwhile): a bill with
    // nothing left to serve puts its table to "菜上齐".
    const auto r = Serving::SettleTable(m_db, m_clock, bill.autId);
    if (!r.ok())
        Messenger::current().error(r.error, windowTitle());
    else if (r.tableAllServed && refreshTableMap)
        refreshTableMap();
    // Reloads the list that was showing, not the unfinished one as RefreshBills would. A bill that
    // no longer belongs to it drops out, and the first one becomes current.
    load(m_list, bill.autId);
    if (m_refreshSeconds > 0)
        Timer1->start();
}

void TFrmBaseDLChuanCai::closeEvent(QCloseEvent *e)
{
    Timer1->stop();
    TFrmBase::closeEvent(e);
    // The base class may refuse the close; the hook must not run for a window that stays open.
    if (e->isAccepted() && onClosed)
        onClosed();
}

void TFrmBaseDLChuanCai::changeEvent(QEvent *e)
{
    TFrmBase::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(0, this, &TFrmBaseDLChuanCai::maximise);
}

void TFrmBaseDLChuanCai::resizeEvent(QResizeEvent *e)
{
    TFrmBase::resizeEvent(e);
    if (isVisible())
        QTimer::singleShot(0, this, &TFrmBaseDLChuanCai::maximise);
}

void TFrmBaseDLChuanCai::maximise()
{
    // Also ends the cycle with resizeEvent: maximising causes another resize, whose deferred call
    // finds the window maximised and does nothing. A window embedded in another widget is left at
    // its size.
    if (isWindow() && isVisible() && !isMaximized())
        showMaximized();
}

// ---------------------------------------------------------------------------
// Registration

namespace zq::dinein {

void registerServing()
{
    using zq::core::DM;
    using zq::core::golPub;
    using zq::core::ModuleContext;
    using zq::core::ModuleDispatcher;
    const auto maximised = [](QWidget *w) { w->showMaximized(); };
    ModuleDispatcher::registerModule(7102, [](const ModuleContext &ctx) -> QWidget * {
        // Tested when the module is opened, not when it is registered, since the factory runs
        // later. Without the data module or the options there is no window.
        if (!DM || !golPub)
            return nullptr;
        auto *w = new TFrmBaseDLChuanCai(DM->DBCon, golPub->clock(), *golPub, ctx.owner);
        w->RightsMask = ctx.rightsMask;
        w->Tag = ctx.tag;
        // The main window's navigation panel comes back when its box is ticked.
        if (auto *main = qobject_cast<TFrmMain *>(ctx.owner)) {
            // onClosed is static and outlives both this factory call and the tracker window. The
            // QPointer turns null when the main window is destroyed, where a plain pointer would
            // dangle.
            QPointer<TFrmMain> frame(main);
            TFrmBaseDLChuanCai::onClosed = [frame] {
                if (frame && frame->bsSkinCheckRadioBox1 && frame->bsSkinCheckRadioBox1->isChecked())
                    frame->ShowNavPanel(true);
            };
        }
        return w;
    }, maximised);
    ModuleDispatcher::registerModule(7101, [](const ModuleContext &ctx) -> QWidget * {
        if (!DM || !golPub)
            return nullptr;
        auto *w = new TFrmBaseCBChuPin(DM->DBCon, *golPub, ctx.owner);
        w->RightsMask = ctx.rightsMask;
        w->Tag = ctx.tag;
        return w;
    }, maximised);
    // This hook is set at registration, whereas onClosed is set when a tracker is opened from the
    // main window. ServeBill skips the refresh while the hook is empty.
    TFrmBaseDLChuanCai::refreshTableMap = [] { TFrmBaseRoomPos::refreshIfOpen(); };
}

} // namespace zq::dinein

#include "moc_FrmServing.cpp"
