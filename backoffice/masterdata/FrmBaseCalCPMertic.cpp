/*
 * Drives one recipe run from a dialog and reports how far it has come. The run button gives the
 * database, the clock and a progress callback to a local RecipeRun, which works inside the click
 * handler, so the callback has to pump the event loop to keep the window painted. The result lands
 * in m_last, and its outcome picks the ending: a numbered message, a list of incomplete rows, an
 * error text, or a message followed by closing.
 */
#include "FrmBaseCalCPMertic.h"

#include "FrmBaseNOFaction.h"
#include "Messages.h"
#include "Messenger.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

using zq::core::Messenger;
using zq::stock::RecipeRunResult;

namespace {

QProgressBar *makeBar(QWidget *parent, const char *name)
{
    auto *b = new QProgressBar(parent);
    b->setObjectName(QLatin1String(name));
    b->setRange(0, 100);
    b->setValue(0);
    b->setTextVisible(true);
    b->setFormat(QStringLiteral("%p%"));
    return b;
}

// Rounds down and multiplies in 64 bits, so large counts do not overflow int before the division.
// 1 of 3 gives 33; a total of zero gives 0 instead of dividing by zero.
int percent(int done, int total)
{
    return total > 0 ? int(qint64(done) * 100 / total) : 0;
}

} // namespace

TFrmBaseCalCPMertic::TFrmBaseCalCPMertic(zq::Db &db, const zq::Clock &clock, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_clock(clock)
{
    setObjectName(QStringLiteral("FrmBaseCalCPMertic"));
    setWindowTitle(QStringLiteral("核算点菜用料"));
    resize(520, 300);

    auto *top = new QVBoxLayout(this);
    // Adds each label to the layout as it is made, so the order of the calls below is the order on
    // screen.
    auto label = [this, top](const char *name, const QString &text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(QLatin1String(name));
        l->setWordWrap(true);
        top->addWidget(l);
        return l;
    };
    Label1 = label("Label1", QStringLiteral("核算点菜用料，减少库存量，生成相应报表"));
    Label2 = label("Label2", QStringLiteral("可以核算多次，核算过的不会再算！"));
    Label3 = label("Label3", QStringLiteral("点菜的用料必须核算后才会冲减库存,对应出品才会核算销售成本！"));
    lblProgress1 = label("lblProgress1", QStringLiteral("计算进度......"));
    ProgressBar1 = makeBar(this, "ProgressBar1");
    top->addWidget(ProgressBar1);
    lblProgress2 = label("lblProgress2", QStringLiteral("计算进度......"));
    ProgressBar2 = makeBar(this, "ProgressBar2");
    top->addWidget(ProgressBar2);
    top->addStretch(1);

    auto *bar = new QHBoxLayout;
    btnRun = makeButton(this, QStringLiteral("btnRun"), QStringLiteral("核算用料"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    btnHelp = makeButton(this, QStringLiteral("btnHelp"), QStringLiteral("帮助(&F1)"));
    bar->addStretch(1);
    bar->addWidget(btnRun);
    bar->addWidget(btnClose);
    bar->addWidget(btnHelp);
    top->addLayout(bar);

    connect(btnRun, &QPushButton::clicked, this, &TFrmBaseCalCPMertic::btnRunClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
}

void TFrmBaseCalCPMertic::showProgress(const zq::stock::RecipeProgress &p)
{
    ProgressBar1->setValue(percent(p.billsDone, p.billsTotal));
    ProgressBar2->setValue(p.rowsTotal > 0 ? percent(p.rowsDone, p.rowsTotal) : 0);
    // Keeps the window painted between batches; the buttons are off meanwhile.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Shows the rows in a modal list. The model is a local that the list uses by address, so it is
// declared first and outlives the list.
void TFrmBaseCalCPMertic::showIncomplete(const QList<zq::stock::RecipeCheckRow> &rows)
{
    QStandardItemModel source(0, int(TFrmBaseNOFaction::fields().size()));
    source.setHorizontalHeaderLabels(TFrmBaseNOFaction::fields());
    for (const zq::stock::RecipeCheckRow &r : rows) {
        QList<QStandardItem *> items;
        // These six texts must stay in the order of TFrmBaseNOFaction::fields(), which labels the
        // columns.
        for (const QString &text : {r.cId, r.ccName, r.unit, r.depCName, r.sId, r.sName})
            items << new QStandardItem(text);
        source.appendRow(items);
    }
    TFrmBaseNOFaction list(this);
    list.RightsMask = RightsMask;
    list.setSource(&source);
    list.exec();
}

void TFrmBaseCalCPMertic::btnRunClick()
{
    zq::stock::RecipeRun run(m_db, m_clock);
    run.setBatchBills(BatchBills);
    run.setProgress([this](const zq::stock::RecipeProgress &p) { showProgress(p); });
    ProgressBar1->setValue(0);
    ProgressBar2->setValue(0);
    for (QPushButton *b : {btnRun, btnClose, btnHelp})
        b->setEnabled(false);
    // Override cursors form a stack in Qt, so this call needs exactly one restoreOverrideCursor()
    // after the run.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Stored in the member so that lastResult() still answers after the window has closed.
    m_last = run.run(RightsMask);
    QApplication::restoreOverrideCursor();
    for (QPushButton *b : {btnRun, btnClose, btnHelp})
        b->setEnabled(true);

    switch (m_last.outcome) {
    case RecipeRunResult::Outcome::Done:
        // A run that found no bills has left the bar at 0, since percent() gives 0 for an empty
        // total; a finished run shows full.
        ProgressBar1->setValue(100);
        Messenger::current().numbered(m_last.messageId, false, this);
        // Closes only after the message has been shown, because the message uses this window as
        // its parent.
        accept();
        break;
    case RecipeRunResult::Outcome::NoRight:
        Messenger::current().numbered(m_last.messageId, false, this);
        break;
    case RecipeRunResult::Outcome::Incomplete:
        Messenger::current().numbered(m_last.messageId, false, this);
        showIncomplete(m_last.incomplete);
        break;
    // The error detail is put into the placeholder of the message text, so this case cannot go
    // through numbered() like the others.
    case RecipeRunResult::Outcome::Failed:
        Messenger::current().error(
            zq::core::Messages::getLanguageText(QStringLiteral("china"), m_last.messageId).arg(m_last.error));
        break;
    }
}

#include "moc_FrmBaseCalCPMertic.cpp"
