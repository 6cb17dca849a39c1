// The bar and kitchen output list (TFrmBaseCBChuPin).
#include "FrmServing.h"

#include "DM.h"
#include "FrmBaseSelCS.h"
#include "Messages.h"
#include "Messenger.h"
#include "Options.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using zq::core::Messenger;
using zq::dinein::Serving;
using zq::dinein::ServingLine;

// Runs the cook picker modally; nullopt means it was left without a choice, and CompleteCurrent
// then leaves the dish as it was. The function is replaceable, and an empty one counts as no
// choice too.
std::function<std::optional<QString>(QWidget *)> TFrmBaseCBChuPin::pickCook = [](QWidget *parent) -> std::optional<QString> {
    TFrmBaseSelCS picker(parent);
    picker.exec();
    if (!picker.Chosen)
        return std::nullopt;
    return picker.ChosenName;
};

TFrmBaseCBChuPin::TFrmBaseCBChuPin(zq::Db &db, const zq::core::Options &options, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_refreshSeconds(options.CBRefreshTime)
{
    setObjectName(QStringLiteral("FrmBaseCBChuPin"));
    setWindowTitle(QStringLiteral("吧厨出品"));
    setWindowFlag(Qt::Window, true);
    resize(1000, 700);

    auto *top = new QVBoxLayout(this);
    // The board gets m_current through a callback instead of a copy, so it can read the selection
    // as it stands at the moment of the call.
    QWidget *board = zq::dinein::makeTileBoard(
        this, Columns, Rows, Panels, [this] { return m_current; }, [this](int index) { selectIndex(index); });
    top->addWidget(board, 1);

    auto *bar = new QHBoxLayout;
    btnPrior = makeButton(this, QStringLiteral("btnPrior"), QStringLiteral("上一条"));
    btnNext = makeButton(this, QStringLiteral("btnNext"), QStringLiteral("下一条"));
    btnFinish = makeButton(this, QStringLiteral("btnFinish"), QStringLiteral("完成出品"));
    bar->addWidget(btnPrior);
    bar->addWidget(btnNext);
    bar->addWidget(btnFinish);
    bar->addStretch(1);
    auto *status = new QGroupBox(QStringLiteral("状态查询"), this);
    status->setObjectName(QStringLiteral("gbStatus"));
    auto *sl = new QHBoxLayout(status);
    btnUnfinished = makeButton(status, QStringLiteral("btnUnfinished"), QStringLiteral("未完成"));
    btnProduced = makeButton(status, QStringLiteral("btnProduced"), QStringLiteral("已出品"));
    btnCancelled = makeButton(status, QStringLiteral("btnCancelled"), QStringLiteral("已取消"));
    StatusGroup = new QButtonGroup(this);
    StatusGroup->setExclusive(true);
    // btnCancelled stays out of the exclusive group: it only shows a message, so clicking it must
    // not uncheck the filter in force.
    for (QPushButton *b : {btnUnfinished, btnProduced}) {
        b->setCheckable(true);
        StatusGroup->addButton(b);
    }
    for (QPushButton *b : {btnUnfinished, btnProduced, btnCancelled})
        sl->addWidget(b);
    btnUnfinished->setChecked(true);
    bar->addWidget(status);
    top->addLayout(bar);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    connect(btnPrior, &QPushButton::clicked, this, [this] { selectIndex(m_current - 1); });
    connect(btnNext, &QPushButton::clicked, this, [this] { selectIndex(m_current + 1); });
    connect(btnFinish, &QPushButton::clicked, this, &TFrmBaseCBChuPin::CompleteCurrent);
    // m_current is reset before filtering because applyFilter starts from the old position. The
    // key 0 means there is no line to keep, as in RefreshLines.
    connect(btnUnfinished, &QPushButton::clicked, this, [this] {
        m_showProduced = false;
        m_current = 0;
        applyFilter(0);
    });
    connect(btnProduced, &QPushButton::clicked, this, [this] {
        m_showProduced = true;
        m_current = 0;
        applyFilter(0);
    });
    connect(btnCancelled, &QPushButton::clicked, this, [this] {
        Messenger::current().info(QStringLiteral("取消的出品不在本窗口列出，请在跟单中查看。"), windowTitle());
    });
    connect(Timer1, &QTimer::timeout, this, &TFrmBaseCBChuPin::RefreshLines);
}

void TFrmBaseCBChuPin::FormShow()
{
    TFrmBase::FormShow();
    // With zero or a negative number of seconds the timer stays off and the list is loaded once
    // here. CompleteCurrent makes the same test before it restarts the timer.
    if (m_refreshSeconds > 0) {
        Timer1->setInterval(m_refreshSeconds * 1000);
        Timer1->start();
    }
    RefreshLines();
    QTimer::singleShot(0, this, &TFrmBaseCBChuPin::maximise);
}

void TFrmBaseCBChuPin::RefreshLines()
{
    // The selection is remembered by id, since a reload can move a line to another position. When
    // reading fails, the old lists and the selection stay as they are.
    const qint64 keep = m_current >= 0 && m_current < m_shown.size() ? m_shown.at(m_current).autId : 0;
    QString error;
    const auto lines = Serving::dishesToProduce(m_db, &error);
    if (!lines) {
        Messenger::current().error(error, windowTitle());
        return;
    }
    // Only dishes not yet produced come back: "已出品" shows those confirmed
    // here since this refresh.
    m_all = *lines;
    applyFilter(keep);
}

// Rebuilds m_shown from m_all and settles m_current. With five lines and index 2 confirmed, four
// remain and index 2 now names the former index 3; had index 4 been confirmed, qBound(0, 4, 3)
// gives 3. An empty list gives -1.
void TFrmBaseCBChuPin::applyFilter(qint64 keepLine)
{
    const int old = m_current;
    m_shown.clear();
    for (const ServingLine &l : std::as_const(m_all))
        if (l.produced == m_showProduced)
            m_shown << l;
    // A dish that left the list (confirmed) leaves the place to the next one.
    m_current = m_shown.isEmpty() ? -1 : qBound(0, old, int(m_shown.size()) - 1);
    // A line that is still shown wins over the position worked out above, so the selection follows
    // it when rows move.
    for (int i = 0; i < m_shown.size(); ++i)
        if (m_shown.at(i).autId == keepLine)
            m_current = i;
    drawTiles();
}

void TFrmBaseCBChuPin::selectIndex(int index)
{
    // An index outside the list is ignored, so stepping past either end changes nothing.
    if (index < 0 || index >= m_shown.size())
        return;
    m_current = index;
    drawTiles();
}

void TFrmBaseCBChuPin::drawTiles()
{
    zq::dinein::drawTilePage(Panels, int(m_shown.size()), m_current, [this](int index) {
        const ServingLine &l = m_shown.at(index);
        // The texts go into one arg call, which fills all places at once. In a chain of calls a
        // "%2" inside a dish name would be taken for a place to fill.
        return QStringLiteral("房号：%1\n%2\n%3 %4\n%5\n%6")
            .arg(l.tableCode, l.name, l.amount.toPlainString(), l.unit, l.jgWay, l.cook);
    });
    // With nothing shown m_current is -1 and both buttons are off. At index 4 of five lines, 4 + 1
    // < 5 fails and only btnNext is off.
    btnPrior->setEnabled(m_current > 0);
    btnNext->setEnabled(m_current >= 0 && m_current + 1 < m_shown.size());
}

void TFrmBaseCBChuPin::CompleteCurrent()
{
    if (m_current < 0 || m_current >= m_shown.size()) {
        Messenger::current().info(QStringLiteral("没有需要出品的菜品！"), windowTitle());
        return;
    }
    if (m_shown.at(m_current).produced) {
        Messenger::current().info(QStringLiteral("该出品已经完成出品！"), windowTitle());
        return;
    }
    const qint64 id = m_shown.at(m_current).autId;
    // The picker runs its own event loop, in which a timeout would call RefreshLines and replace
    // the lists under this method. Each path from here on reaches the restart at the end.
    Timer1->stop();
    const auto cook = pickCook ? pickCook(this) : std::nullopt;
    if (cook) {
        const auto r = Serving::CompleteDish(m_db, id, *cook);
        if (r.ok()) {
            // The line is marked in memory instead of reloading, because a reload brings only
            // dishes not yet produced and would take it out of the produced view.
            for (ServingLine &l : m_all) {
                if (l.autId == id) {
                    l.produced = true;
                    l.cook = *cook;
                }
            }
            applyFilter(id);
        } else if (r.status == zq::dinein::CompleteResult::Status::DbError) {
            Messenger::current().error(zq::core::Messages::getLanguageText(QStringLiteral("china"), r.messageId)
                                           + QLatin1Char('\n') + r.error,
                                       windowTitle());
        } else {
            // The name is read before the reload, which may move m_current or empty the list.
            zq::dinein::showServingMessage(r.messageId, m_shown.at(m_current).name, windowTitle());
            RefreshLines();
        }
    }
    if (m_refreshSeconds > 0)
        Timer1->start();
}

void TFrmBaseCBChuPin::changeEvent(QEvent *e)
{
    TFrmBase::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        QTimer::singleShot(0, this, &TFrmBaseCBChuPin::maximise);
}

void TFrmBaseCBChuPin::resizeEvent(QResizeEvent *e)
{
    TFrmBase::resizeEvent(e);
    if (isVisible())
        QTimer::singleShot(0, this, &TFrmBaseCBChuPin::maximise);
}

void TFrmBaseCBChuPin::maximise()
{
    // showMaximized itself causes a resize event, which schedules this method again; the
    // isMaximized test ends that circle. The callers go through a zero timer so that the event in
    // progress is finished first.
    if (isWindow() && isVisible() && !isMaximized())
        showMaximized();
}
