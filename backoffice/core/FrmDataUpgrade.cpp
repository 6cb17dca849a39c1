/*
 * Builds the three-tab maintenance window and runs its jobs: rebuilding the database, deleting
 * business data and making the learning set. Each job takes the same path: the checks that can
 * refuse it, a confirmation, a blocking call into zq::vault under a wait cursor, then one message
 * for success or failure. The repair and the learning set report progress through lambdas that
 * drive the bars. The station file holds the table list a repair works from, so that list is
 * ensured and read before the repair begins.
 */
#include "FrmDataUpgrade.h"
#include "Messenger.h"
#include "Modules.h"
#include "UpgradeList.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using zq::core::Messenger;
using zq::core::ModuleDispatcher;

// exit(0) only tells the running event loops to return; code after the call still executes, so a
// caller should have nothing left to do by then.
std::function<void()> TFrmDataUpgrade::endProgram = [] { QCoreApplication::exit(0); };
// Empty until someone assigns it. Calling an empty std::function throws, hence the test in
// clearWithMessages().
std::function<void()> TFrmDataUpgrade::reloadOptions;

namespace {
// Wrapping keeps a long sentence from forcing its full width on the tab.
QLabel *label(QWidget *parent, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    return l;
}
} // namespace

// The databases and the clock are kept as references, so all three must outlive the window.
TFrmDataUpgrade::TFrmDataUpgrade(zq::Db &live, zq::Db &stationFile, const zq::Clock &clock, QWidget *parent)
    : TFrmBase(parent), m_live(live), m_station(stationFile), m_clock(clock)
{
    setObjectName(QStringLiteral("FrmDataUpgrade"));
    setWindowTitle(QStringLiteral("数据维护"));
    auto *layout = new QVBoxLayout(this);
    bsSkinPageControl1 = new QTabWidget(this);
    bsSkinPageControl1->setObjectName(QStringLiteral("bsSkinPageControl1"));
    layout->addWidget(bsSkinPageControl1, 1);

    // The pages are created without a parent; addTab() hands their ownership to the tab widget.
    bsSkinTabSheet1 = new QWidget;
    bsSkinTabSheet1->setObjectName(QStringLiteral("bsSkinTabSheet1"));
    auto *p1 = new QVBoxLayout(bsSkinTabSheet1);
    p1->addWidget(label(bsSkinTabSheet1, QStringLiteral("修复数据是对数据进行升级或更新")));
    p1->addWidget(label(bsSkinTabSheet1, QStringLiteral("修复数据前，请先备份数据！")));
    lblTable = new QLabel(bsSkinTabSheet1);
    lblTable->setObjectName(QStringLiteral("lblTable"));
    p1->addWidget(lblTable);
    ProgressBar1 = new QProgressBar(bsSkinTabSheet1);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar2 = new QProgressBar(bsSkinTabSheet1);
    ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    p1->addWidget(ProgressBar1);
    p1->addWidget(ProgressBar2);
    p1->addStretch();
    btnRepair = makeButton(bsSkinTabSheet1, QStringLiteral("btnRepair"), QStringLiteral("修复"));
    p1->addWidget(btnRepair, 0, Qt::AlignRight);
    bsSkinPageControl1->addTab(bsSkinTabSheet1, QStringLiteral("【修复数据】"));

    bsSkinTabSheet2 = new QWidget;
    bsSkinTabSheet2->setObjectName(QStringLiteral("bsSkinTabSheet2"));
    auto *p2 = new QVBoxLayout(bsSkinTabSheet2);
    p2->addWidget(label(bsSkinTabSheet2, QStringLiteral("清除数据前，请先备份数据！")));
    chkBaseData = new QCheckBox(QStringLiteral("不保留基本资料"), bsSkinTabSheet2);
    chkBaseData->setObjectName(QStringLiteral("chkBaseData"));
    p2->addWidget(chkBaseData);
    p2->addStretch();
    btnClear = makeButton(bsSkinTabSheet2, QStringLiteral("btnClear"), QStringLiteral("清除"));
    p2->addWidget(btnClear, 0, Qt::AlignRight);
    bsSkinPageControl1->addTab(bsSkinTabSheet2, QStringLiteral("【清除数据】"));

    bsSkinTabSheet3 = new QWidget;
    bsSkinTabSheet3->setObjectName(QStringLiteral("bsSkinTabSheet3"));
    auto *p3 = new QVBoxLayout(bsSkinTabSheet3);
    p3->addWidget(label(bsSkinTabSheet3, QStringLiteral("用当前的营业数据替换学习帐套的数据。")));
    ProgressBar3 = new QProgressBar(bsSkinTabSheet3);
    ProgressBar3->setObjectName(QStringLiteral("ProgressBar3"));
    p3->addWidget(ProgressBar3);
    p3->addStretch();
    btnLearn = makeButton(bsSkinTabSheet3, QStringLiteral("btnLearn"), QStringLiteral("创建学习帐套"));
    p3->addWidget(btnLearn, 0, Qt::AlignRight);
    // Being added third, this page gets index 2, the number FormShow() uses to show or hide it.
    // Keep the two in step when adding or moving tabs.
    bsSkinPageControl1->addTab(bsSkinTabSheet3, QStringLiteral("【创建学习帐套】"));

    bsSkinPanel1 = new QFrame(this);
    bsSkinPanel1->setObjectName(QStringLiteral("bsSkinPanel1"));
    bsSkinPanel1->setFrameShape(QFrame::StyledPanel);
    auto *bottom = new QHBoxLayout(bsSkinPanel1);
    bottom->addStretch();
    btnClose = makeButton(bsSkinPanel1, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    bottom->addWidget(btnClose);
    layout->addWidget(bsSkinPanel1);
    // QFrame has no double-click signal, so eventFilter() has to watch for the event.
    bsSkinPanel1->installEventFilter(this);

    bsSkinPageControl1->setCurrentIndex(0);

    connect(btnRepair, &QPushButton::clicked, this, &TFrmDataUpgrade::btnRepairClick);
    connect(btnClear, &QPushButton::clicked, this, &TFrmDataUpgrade::btnClearClick);
    connect(btnLearn, &QPushButton::clicked, this, &TFrmDataUpgrade::btnLearnClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

// The tab is decided here and not in the constructor because Site is a public member that a caller
// can still replace after construction.
void TFrmDataUpgrade::FormShow()
{
    TFrmBase::FormShow();
    // The learning set is made from the live database, never from itself, and only here.
    bsSkinPageControl1->setTabVisible(2, !Site.network && Site.databaseName == QLatin1String("VaskDB101"));
}

bool TFrmDataUpgrade::eventFilter(QObject *o, QEvent *e)
{
    if (o == bsSkinPanel1 && e->type() == QEvent::MouseButtonDblClick) {
        rebuildList();
        return true;
    }
    return TFrmBase::eventFilter(o, e);
}

// With no adminGate set the answer is false, so the jobs stay closed instead of opening to
// everybody.
bool TFrmDataUpgrade::gate()
{
    return ModuleDispatcher::adminGate && ModuleDispatcher::adminGate(this);
}

// The refusals run from cheapest to last chance: network site, administrator gate, confirmation.
// Leaving at one of them happens before the station file is touched.
void TFrmDataUpgrade::btnRepairClick()
{
    if (Site.network) {
        Messenger::current().info(zq::vault::texts::networkOther(), QStringLiteral("提示"));
        return;
    }
    if (!gate())
        return;
    if (!Messenger::current().confirm(QStringLiteral("修复数据将按模板重建数据库并复制全部数据，完成后程序退出。是否继续？"),
                                      QStringLiteral("提示")))
        return;
    QString err;
    if (!zq::vault::upgradelist::ensure(m_station, &err)) {
        Messenger::current().error(err);
        return;
    }
    // read() can report a failure only through err, since it returns a list. An empty list with an
    // empty err does not stop the repair.
    const QList<zq::vault::UpgradeRow> list = zq::vault::upgradelist::read(m_station, &err);
    if (!err.isEmpty()) {
        Messenger::current().error(err);
        return;
    }
    // The button stays disabled until the call returns, because the progress callback pumps events
    // while the repair is still running.
    btnRepair->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int index = -1;
    const zq::vault::Result r = zq::vault::Vault(Site).repair(
        list, &m_live, m_clock,
        [&](int done, int total) {
            ProgressBar1->setMaximum(total);
            ProgressBar1->setValue(done);
            // Step 1 is the new file; then one step per table of the list.
            index = done - 2;
            // done = 1 gives index -1 and leaves the label as it is; done = 2 gives 0 and shows
            // the first table. The bounds keep steps outside the table range from indexing past
            // the list.
            if (index >= 0 && index < list.size())
                lblTable->setText(list.at(index).name);
            // The repair blocks this thread, so the window repaints only if events are pumped
            // here. User input is held back so that no click or key can start something else
            // halfway.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        },
        [&](int done, int total) {
            ProgressBar2->setMaximum(total);
            ProgressBar2->setValue(done);
        });
    // Override cursors form a stack, so each set needs its restore. It is done before the outcome
    // is looked at, which gives the message box a normal cursor on success and failure alike.
    QApplication::restoreOverrideCursor();
    btnRepair->setEnabled(true);
    if (!r.ok()) {
        Messenger::current().error(QStringLiteral("修复数据失败，数据没有改变。") + QLatin1Char('\n') + zq::vault::texts::describe(r),
                                   QStringLiteral("提示"));
        return;
    }
    Messenger::current().info(QStringLiteral("修复数据完成，程序退出，请重新软件！"), QStringLiteral("提示"));
    // Reached only after a successful repair and after the user has closed the message; a failed
    // one leaves the program running.
    endProgram();
}

namespace zq::vault {
// Asks nothing itself: the caller must already have passed the gate and obtained the confirmation.
// On failure it reports, leaves the options alone and returns false.
bool clearWithMessages(zq::Db &db, bool withBaseData)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const Result r = Vault::clear(db, withBaseData);
    QApplication::restoreOverrideCursor();
    if (!r.ok()) {
        Messenger::current().error(QStringLiteral("清除数据失败，数据没有改变。") + QLatin1Char('\n') + texts::describe(r),
                                   QStringLiteral("提示"));
        return false;
    }
    // The options are reloaded before the success message, so the program already works with them
    // while the message is open.
    if (TFrmDataUpgrade::reloadOptions)
        TFrmDataUpgrade::reloadOptions();
    Messenger::current().numbered(QStringLiteral("1134"), false);
    return true;
}
} // namespace zq::vault

// Works on the open connection m_live and not through Site, and has no network check of its own.
void TFrmDataUpgrade::btnClearClick()
{
    if (!gate())
        return;
    // Read once, so that the text the user confirms and the deletion that follows rest on the same
    // choice.
    const bool withBase = chkBaseData->isChecked();
    const QString what = withBase
        ? QStringLiteral("清除数据将删除全部营业数据（账单、预订、挂账、储值记录、存酒、打印队列、日志、班次、库存单据）"
                         "和基本资料（菜品、套餐、房台、部门、员工、会员、付款方式等），不能恢复；"
                         "系统参数、操作员、权限、模块、报表和单据编号规则保留。是否继续？")
        : QStringLiteral("清除数据将删除全部营业数据（账单、预订、挂账、储值记录、存酒、打印队列、日志、班次、库存单据），不能恢复；"
                         "基本资料（菜品、套餐、房台、部门、员工、会员、付款方式等）保留。是否继续？");
    if (!Messenger::current().confirm(what, QStringLiteral("提示")))
        return;
    zq::vault::clearWithMessages(m_live, withBase);
}

void TFrmDataUpgrade::btnLearnClick()
{
    if (Site.network) {
        Messenger::current().info(zq::vault::texts::networkOther(), QStringLiteral("提示"));
        return;
    }
    if (!gate())
        return;
    if (!Messenger::current().confirm(QStringLiteral("创建学习帐套将用当前数据替换学习帐套的全部数据。是否继续？"), QStringLiteral("提示")))
        return;
    btnLearn->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // One callback is enough here, as this job has a single bar. It pumps events for the same
    // reason as in btnRepairClick().
    const zq::vault::Result r = zq::vault::Vault(Site).createLearningSet([this](int done, int total) {
        ProgressBar3->setMaximum(total);
        ProgressBar3->setValue(done);
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    QApplication::restoreOverrideCursor();
    btnLearn->setEnabled(true);
    if (!r.ok()) {
        Messenger::current().info(QStringLiteral("学习帐套创建失败！") + QLatin1Char('\n') + zq::vault::texts::describe(r),
                                  QStringLiteral("提示"));
        return;
    }
    Messenger::current().info(QStringLiteral("学习帐套创建成功！"), QStringLiteral("提示"));
}

// ensure() runs first so that rebuild() finds a list to fill. The || stops at the first failure,
// so err describes that one.
void TFrmDataUpgrade::rebuildList()
{
    QString err;
    if (!zq::vault::upgradelist::ensure(m_station, &err) || !zq::vault::upgradelist::rebuild(m_station, m_live, &err)) {
        Messenger::current().error(err);
        return;
    }
    Messenger::current().info(QStringLiteral("Finish"));
}

#include "moc_FrmDataUpgrade.cpp"
