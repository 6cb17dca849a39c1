/*
 * Runs the opening of a business day from a small modal dialog and shows its progress. A click
 * passes the rights check and a confirmation before DayOpening::Run does the work synchronously,
 * reporting percentages back through a callback. Open bills or an error leave the dialog on screen
 * with the bar at zero; success accepts it.
 */
#include "FrmBaseYYKS.h"

#include "DayOpening.h"
#include "Messages.h"
#include "Messenger.h"
#include "Rights.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using zq::core::Messenger;
using zq::dinein::DayOpening;

TFrmBaseYYKS::TFrmBaseYYKS(zq::Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseYYKS"));
    setWindowTitle(QStringLiteral("营业开市"));
    setModal(true);
    auto *root = new QVBoxLayout(this);
    lblLine1 = new QLabel(QStringLiteral("开市会首先对以前开的单据进行检查是否有未结账的单！"), this);
    lblLine2 = new QLabel(QStringLiteral("接着会对必须初始化的数据进行初始化："), this);
    lblLine3 = new QLabel(QStringLiteral("例如：限量销售出品进行销售清零等..."), this);
    lblLine1->setObjectName(QStringLiteral("lblLine1"));
    lblLine2->setObjectName(QStringLiteral("lblLine2"));
    lblLine3->setObjectName(QStringLiteral("lblLine3"));
    for (QLabel *l : {lblLine1, lblLine2, lblLine3})
        root->addWidget(l);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    root->addWidget(ProgressBar1);
    auto *buttons = new QHBoxLayout;
    btnRun = makeButton(this, QStringLiteral("btnRun"), QStringLiteral("开市"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    buttons->addStretch();
    buttons->addWidget(btnRun);
    buttons->addWidget(btnClose);
    root->addLayout(buttons);
    resize(420, 200);
    connect(btnRun, &QPushButton::clicked, this, &TFrmBaseYYKS::RunClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmBaseYYKS::FormShow()
{
    // A dialog shown again after a successful run would otherwise still stand at 100.
    ProgressBar1->setValue(0);
}

void TFrmBaseYYKS::RunClick()
{
    // The right is tested on the click, before the question, so a user without it gets message
    // 1064 and nothing is started.
    if ((RightsMask & zq::core::Rights::Execute) == 0) {
        Messenger::current().numbered(QStringLiteral("1064"), false, this);
        return;
    }
    ProgressBar1->setValue(0);
    if (!Messenger::current().numbered(QStringLiteral("1111"), true, this))
        return;
    // Both buttons stay disabled while Run is working, so neither a second run nor a close can be
    // started from them.
    btnRun->setEnabled(false);
    btnClose->setEnabled(false);
    // One transaction: the bar repaints between the steps, nothing else runs.
    const auto r = DayOpening::Run(m_db, [this](int percent) {
        ProgressBar1->setValue(percent);
        // Run blocks the event loop, so a plain update would wait until it returns; repaint draws
        // the new value at once.
        ProgressBar1->repaint();
    });
    btnRun->setEnabled(true);
    btnClose->setEnabled(true);
    // Open bills come with their own message number and are handled before the general failure,
    // which joins the text of message 1500 with the error text.
    if (r.status == DayOpening::Status::OpenBills) {
        ProgressBar1->setValue(0);
        Messenger::current().numbered(r.messageId, false, this);
        return;
    }
    if (!r.ok()) {
        ProgressBar1->setValue(0);
        Messenger::current().error(zq::core::Messages::getLanguageText(QStringLiteral("china"), QStringLiteral("1500"))
                                   + QLatin1Char('\n') + r.error);
        return;
    }
    // Set here so that the bar is full whatever percentage the callback reported last.
    ProgressBar1->setValue(100);
    Messenger::current().numbered(QStringLiteral("1115"), false, this);
    accept();
}

#include "moc_FrmBaseYYKS.cpp"
