/*
 * Collects the reason for a privileged operation and, where the options ask for it, a manager's
 * consent. Consent comes through the manager list, a card or a fingerprint; ManagerAuth checks
 * each of these, and finish() is the common exit that stores the text and closes the window. The
 * list route takes two passes through confirm(), first for the reason and then for the manager,
 * whereas card and fingerprint use the reason row current at that moment. The timer, the card box
 * and the fingerprint engine work side by side while the window is open, so their handlers guard
 * against repeats and nested event loops.
 */
#include "FrmBaseSelTSMemo.h"

#include "CanYinPublic.h"
#include "CardRoutines.h"
#include "Clock.h"
#include "DM.h"
#include "Fingerprint.h"
#include "FrmBaseKeyBoard.h"
#include "ListGrid.h"
#include "Messenger.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace zq;
using zq::core::Messenger;
using zq::dinein::ManagerAuth;

namespace {
QString reasonRequiredText()
{
    return QStringLiteral("请先选择特权原因！");
}
} // namespace

// Replaceable password prompt. Cancelling gives nullopt, which is distinct from an empty entry:
// confirm() stops on the first and passes the second on to be checked.
std::function<std::optional<QString>(QWidget *, const QString &)> TFrmBaseSelTSMemo::passwordPrompt =
    [](QWidget *parent, const QString &managerName) -> std::optional<QString> {
    TFrmBaseKeyBoard kb(parent);
    kb.Masked = true;
    kb.setWindowTitle(QStringLiteral("【") + managerName + QStringLiteral("】确认操作"));
    kb.exec();
    if (!kb.ResultOk)
        return std::nullopt;
    return kb.ResultText;
};

TFrmBaseSelTSMemo::TFrmBaseSelTSMemo(Db &db, const Clock &clock, QWidget *parent)
    : TFrmBase(parent), m_auth(db, clock)
{
    setObjectName(QStringLiteral("FrmBaseSelTSMemo"));
    setWindowTitle(QStringLiteral("特权备注"));
    resize(560, 400);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl2 = new QTabWidget;
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    PageControl1->addTab(PageControl2, QStringLiteral("特权备注"));

    tsManager = new QWidget;
    tsManager->setObjectName(QStringLiteral("tsManager"));
    dbgManager = zq::dinein::makeListGrid(tsManager, QStringLiteral("dbgManager"),
                                          {QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("经理")});
    (new QVBoxLayout(tsManager))->addWidget(dbgManager);
    tsMemo = new QWidget;
    tsMemo->setObjectName(QStringLiteral("tsMemo"));
    dbgMemo = zq::dinein::makeListGrid(tsMemo, QStringLiteral("dbgMemo"),
                                       {QStringLiteral("类别"), QStringLiteral("特权备注")});
    (new QVBoxLayout(tsMemo))->addWidget(dbgMemo);
    PageControl2->addTab(tsManager, QStringLiteral("  经理允许  "));
    PageControl2->addTab(tsMemo, QStringLiteral("  特殊原因  "));

    Panel1 = new QGroupBox(QStringLiteral("点这里刷卡"), this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    btnClose = new QPushButton(QStringLiteral("关闭"), Panel1);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnOk = new QPushButton(QStringLiteral("确定(F4)"), Panel1);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnHelp = new QPushButton(QStringLiteral("帮助(&F1)"), Panel1);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    for (QPushButton *b : {btnClose, btnOk, btnHelp})
        b->setAutoDefault(false);
    imgFinger = new QLabel(Panel1);
    imgFinger->setObjectName(QStringLiteral("imgFinger"));
    imgFinger->setFixedSize(96, 120);
    imgFinger->setVisible(false);
    lblSwipe = new QLabel(QStringLiteral("请刷卡"), Panel1);
    lblSwipe->setObjectName(QStringLiteral("lblSwipe"));
    lblSwipe->setVisible(false);
    edtCard = new QLineEdit(Panel1);
    edtCard->setObjectName(QStringLiteral("edtCard"));
    // One pixel in size rather than hidden, because a hidden widget cannot hold the keyboard focus
    // and the card reader's keys have to land here.
    edtCard->setFixedSize(1, 1);
    auto *pl = new QVBoxLayout(Panel1);
    pl->addWidget(imgFinger, 0, Qt::AlignHCenter);
    pl->addWidget(lblSwipe, 0, Qt::AlignHCenter);
    pl->addWidget(edtCard);
    pl->addStretch(1);
    pl->addWidget(btnOk);
    pl->addWidget(btnClose);
    pl->addWidget(btnHelp);

    auto *root = new QHBoxLayout(this);
    root->addWidget(PageControl1, 1);
    root->addWidget(Panel1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    ZKFPEngX = createFingerprintEngine(this);
    ZKFPEngX->setObjectName(QStringLiteral("ZKFPEngX"));

    connect(btnOk, &QPushButton::clicked, this, &TFrmBaseSelTSMemo::confirm);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    auto *f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    connect(f4, &QShortcut::activated, this, &TFrmBaseSelTSMemo::confirm);
    connect(Timer1, &QTimer::timeout, this, &TFrmBaseSelTSMemo::Timer1Timer);
    connect(ZKFPEngX, &FingerprintEngine::captured, this, &TFrmBaseSelTSMemo::fingerCaptured);
    connect(ZKFPEngX, &FingerprintEngine::imageReceived, this, &TFrmBaseSelTSMemo::drawFinger);
    for (QTableWidget *g : {dbgManager, dbgMemo}) {
        connect(g, &QTableWidget::cellDoubleClicked, this, &TFrmBaseSelTSMemo::confirm);
        // Both objects are watched because a table receives its key presses itself, while mouse
        // presses go to its viewport.
        g->installEventFilter(this);
        g->viewport()->installEventFilter(this);
    }
    edtCard->installEventFilter(this);

    // The options are copied once, at construction; without golPub these members are left as they
    // are.
    if (zq::core::golPub) {
        TCReadCard = zq::core::golPub->TCReadCard;
        TCMangerMIRemark = zq::core::golPub->TCMangerMIRemark;
        MangerMIMA = zq::core::golPub->MangerMIMA;
        empCardPWD = zq::core::golPub->empCardPWD;
    }
}

// Clears what an earlier showing left behind, so that neither an old reason nor a remembered card
// counts in the new one.
void TFrmBaseSelTSMemo::FormShow()
{
    Accepted = false;
    ResultText.clear();
    m_reasonConfirmed = false;
    m_refusedCard.clear();
    loadLists();
    PageControl2->setCurrentWidget(tsMemo);
    // The reasons page is already current here, so hiding the manager page does not take away the
    // page in use. confirm() then works on reasons alone, and a manager consents by card or
    // fingerprint.
    if (TCReadCard) {
        PageControl2->setTabVisible(PageControl2->indexOf(tsManager), false);
        btnOk->setVisible(false);
    }
    // Zero means the engine started. Otherwise the window works without it: the image stays
    // hidden, and fingerCaptured() ignores captures until m_fingerOn is set.
    if (ZKFPEngX->initEngine() == 0) {
        ZKFPEngX->setImageDirection(true);
        imgFinger->setVisible(true);
        if (ZKFPEngX->isRegister())
            ZKFPEngX->cancelEnroll();
        m_fingerOn = true;
    }
    Timer1->start();
    dbgMemo->setFocus();
}

// Row r of each grid stands for entry r of its list, and confirm() and currentReason() index by
// row. Sorting or filtering a grid alone would pair the wrong entries. If either read fails, one
// message is shown and the grids are filled with whatever the lists hold.
void TFrmBaseSelTSMemo::loadLists()
{
    bool okManagers = true, okReasons = true;
    m_managers = m_auth.managers(&okManagers);
    m_reasons = m_auth.reasons(ReasonMode, &okReasons);
    if (!okManagers || !okReasons)
        Messenger::current().error(QStringLiteral("读取数据出错！"));
    dbgManager->setRowCount(int(m_managers.size()));
    for (int r = 0; r < m_managers.size(); ++r) {
        const ManagerAuth::Manager &m = m_managers.at(r);
        dbgManager->setItem(r, 0, new QTableWidgetItem(m.number));
        dbgManager->setItem(r, 1, new QTableWidgetItem(m.name));
        dbgManager->setItem(r, 2, new QTableWidgetItem(m.sex));
        // Every listed manager gets the same tick; nothing here reads it back.
        auto *flag = new QTableWidgetItem;
        flag->setCheckState(Qt::Checked);
        dbgManager->setItem(r, 3, flag);
    }
    dbgMemo->setRowCount(int(m_reasons.size()));
    for (int r = 0; r < m_reasons.size(); ++r) {
        dbgMemo->setItem(r, 0, new QTableWidgetItem(m_reasons.at(r).kind));
        dbgMemo->setItem(r, 1, new QTableWidgetItem(m_reasons.at(r).memo));
    }
    // A current row from the start lets F4 or a card work without a click first.
    if (!m_managers.isEmpty())
        dbgManager->setCurrentCell(0, 0);
    if (!m_reasons.isEmpty())
        dbgMemo->setCurrentCell(0, 0);
}

QString TFrmBaseSelTSMemo::currentReason() const
{
    const int row = dbgMemo->currentRow();
    return row >= 0 && row < m_reasons.size() ? m_reasons.at(row).memo : QString();
}

// True tells the caller to stop; the user has then been told and brought to the reasons page. With
// TCMangerMIRemark off, an empty reason passes.
bool TFrmBaseSelTSMemo::reasonMissing(const QString &reason)
{
    // With "特权备注需经理" the manager consents to a reason; none given, no consent.
    if (!TCMangerMIRemark || !reason.isEmpty())
        return false;
    Messenger::current().info(reasonRequiredText());
    PageControl2->setCurrentWidget(tsMemo);
    return true;
}

// On the reasons page the reason alone closes the window, unless TCMangerMIRemark is on. Then
// ResultText only holds it for the second pass, Accepted stays false, and the manager page comes
// forward.
void TFrmBaseSelTSMemo::confirm()
{
    if (PageControl2->currentWidget() == tsMemo) {
        ResultText = currentReason();
        m_reasonConfirmed = true;
        if (TCMangerMIRemark) {
            // With the manager page hidden the window stays where it is and waits for a card or a
            // finger. The title shows the reason being consented to.
            if (PageControl2->isTabVisible(PageControl2->indexOf(tsManager)))
                PageControl2->setCurrentWidget(tsManager);
            setWindowTitle(ResultText);
            return;
        }
        finish(ResultText);
        return;
    }
    const int row = dbgManager->currentRow();
    if (row < 0 || row >= m_managers.size())
        return;
    // Only a reason confirmed on its page counts here. A user who goes straight to the manager tab
    // has an empty reason, although a row is highlighted in the other list.
    const QString reason = m_reasonConfirmed ? ResultText : QString();
    if (reasonMissing(reason))
        return;
    const ManagerAuth::Manager &m = m_managers.at(row);
    ManagerAuth::Result r;
    // With MangerMIMA on, the manager is checked by number and typed password; otherwise the
    // picked row's autId is looked up. Cancelling the prompt leaves the window open and unchanged.
    if (MangerMIMA) {
        const std::optional<QString> typed = passwordPrompt ? passwordPrompt(this, m.name) : std::nullopt;
        if (!typed)
            return;
        r = m_auth.byPassword(m.number, *typed);
    } else {
        r = m_auth.byAutId(m.autId);
    }
    if (!r.ok()) {
        refuse(r);
        return;
    }
    finish(ManagerAuth::resultText(r.manager, reason));
}

// Shared end of the card and fingerprint routes. True means the window has been finished; false
// means a message was shown and it stays open. The identity is judged first, so an unknown card is
// reported before a missing reason.
bool TFrmBaseSelTSMemo::consentWithCurrentReason(const ManagerAuth::Result &r)
{
    if (!r.ok()) {
        refuse(r);
        return false;
    }
    const QString reason = currentReason();
    if (reasonMissing(reason))
        return false;
    finish(ManagerAuth::resultText(r.manager, reason));
    return true;
}

void TFrmBaseSelTSMemo::refuse(const ManagerAuth::Result &r)
{
    Messenger::current().info(r.message());
}

// Both results are set before accept(), since that call closes the window.
void TFrmBaseSelTSMemo::finish(const QString &text)
{
    ResultText = text;
    Accepted = true;
    accept();
}

// accept() and reject() both arrive here, so polling stops whichever way the window is closed.
void TFrmBaseSelTSMemo::done(int r)
{
    Timer1->stop();
    TFrmBase::done(r);
}

// Runs once a second. The prompt changes state before the guard below, so it blinks even when no
// card key is set.
void TFrmBaseSelTSMemo::Timer1Timer()
{
    lblSwipe->setVisible(!lblSwipe->isVisible());
    // Without a card key no card can be read; saying so every second would bury
    // the window in messages. A message box of the card routine runs an event
    // loop: later ticks must not stack reads on top of it.
    if (m_polling || empCardPWD.isEmpty() || !isVisible())
        return;
    // The flag spans the read alone. Messages shown further down run with it cleared, and there
    // m_refusedCard keeps the same card from being tried again.
    m_polling = true;
    const QString text = zq::core::CardRoutines::ReadCardText(empCardPWD);
    m_polling = false;
    // An empty read forgets the refused card. A card left in place is refused once and skipped on
    // later ticks; taken away for one tick and put back, it is tried again. The same goes for a
    // card turned down because no reason was chosen.
    if (text.isEmpty()) {
        m_refusedCard.clear();
        return;
    }
    if (text == m_refusedCard)
        return;
    // Remembered before any message: its box runs an event loop with further ticks.
    m_refusedCard = text;
    if (consentWithCurrentReason(m_auth.byCard(text)))
        m_refusedCard.clear();
}

void TFrmBaseSelTSMemo::cardEntered()
{
    const QString text = edtCard->text();
    if (text.isEmpty())
        return;
    // A refused text is removed, or the next card's characters would be appended to it.
    if (!consentWithCurrentReason(m_auth.byCard(text)))
        edtCard->clear();
}

void TFrmBaseSelTSMemo::fingerCaptured(bool actionResult, const QString &)
{
    // Accepted is tested because a capture can still arrive after another route has finished the
    // window, which must not be finished twice.
    if (!m_fingerOn || !actionResult || Accepted)
        return;
    consentWithCurrentReason(m_auth.byFingerprint(*ZKFPEngX, ZKFPEngX->getTemplateAsString()));
}

void TFrmBaseSelTSMemo::drawFinger()
{
    QPixmap pm(imgFinger->size());
    // A new QPixmap has undefined content, so it is filled before the print is drawn.
    pm.fill(Qt::white);
    QPainter p(&pm);
    ZKFPEngX->printImageAt(&p, 0, 0, pm.width(), pm.height());
    // The painter has to let go of the pixmap before the label takes it.
    p.end();
    imgFinger->setPixmap(pm);
}

bool TFrmBaseSelTSMemo::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (o == edtCard) {
                cardEntered();
                return true;
            }
            if (o == dbgManager || o == dbgMemo) {
                confirm();
                return true;
            }
        }
    } else if (e->type() == QEvent::MouseButtonPress
               && (o == dbgManager->viewport() || o == dbgMemo->viewport())) {
        // A card reader types into the card box; a click on a list must not take its input.
        QTimer::singleShot(0, edtCard, qOverload<>(&QWidget::setFocus));
    }
    return TFrmBase::eventFilter(o, e);
}

// Runs the window modally and returns its text, or nullopt when DM is absent or the window was not
// accepted. An empty string is a valid result: with no reasons listed and TCMangerMIRemark off,
// confirm() accepts with empty text. Test the optional, not the text.
std::optional<QString> TFrmBaseSelTSMemo::Authorise(int reasonMode, QWidget *parent)
{
    if (!zq::core::DM)
        return std::nullopt;
    const Clock &clock = zq::core::golPub ? zq::core::golPub->clock() : Clock::system();
    TFrmBaseSelTSMemo f(zq::core::DM->DBCon, clock, parent);
    // Has to be set before exec(), because FormShow() loads the reasons for this mode.
    f.ReasonMode = reasonMode;
    f.exec();
    if (!f.Accepted)
        return std::nullopt;
    return f.ResultText;
}

#include "moc_FrmBaseSelTSMemo.cpp"
