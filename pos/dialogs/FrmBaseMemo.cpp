/*
 * Collects a reason and a manager's consent and leaves the combined text in ReasonText. One button
 * panel serves both lists, and m_mode tells listClicked whether an index points into m_managers or
 * m_reasons. List, password, card and finger each lead to a ManagerAuth::Result that consent
 * judges; finish then stores the text and closes the dialog, while a reason that needs no manager
 * goes to finish directly. The option fields must be set before the dialog is shown, because
 * showEvent picks the starting list and the card and finger input from them.
 */
#include "FrmBaseMemo.h"

#include "ButtonPanel.h"
#include "Clock.h"
#include "Fingerprint.h"
#include "Messenger.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

using zq::dinein::ManagerAuth;

namespace zq::pos {

TFrmBaseMemo::TFrmBaseMemo(Db &db, const Clock &clock, PosDialogEnv env, QWidget *parent)
    : QDialog(parent), m_auth(db, clock), m_env(std::move(env))
{
    setObjectName(QStringLiteral("FrmBaseMemo"));
    setWindowTitle(QStringLiteral("特权备注"));
    resize(640, 420);
    pnlList = new ButtonPanel(QSize(110, 60), this);
    pnlList->setObjectName(QStringLiteral("pnlList"));
    btnManager = new QPushButton(QStringLiteral("经理允许"), this);
    btnManager->setObjectName(QStringLiteral("btnManager"));
    btnReason = new QPushButton(QStringLiteral("特殊原因"), this);
    btnReason->setObjectName(QStringLiteral("btnReason"));
    btnExit = new QPushButton(QStringLiteral("退出"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    for (QPushButton *b : {btnManager, btnReason, btnExit})
        b->setAutoDefault(false);
    lblSwipe = new QLabel(QStringLiteral("请刷卡"), this);
    lblSwipe->setObjectName(QStringLiteral("lblSwipe"));
    lblSwipe->setVisible(false);
    edtCard = new QLineEdit(this);
    edtCard->setObjectName(QStringLiteral("edtCard"));
    // Shrunk to one pixel rather than hidden, since a hidden widget cannot hold the keyboard focus
    // that a wedge reader types into.
    edtCard->setFixedSize(1, 1);
    imgFinger = new QLabel(this);
    imgFinger->setObjectName(QStringLiteral("imgFinger"));
    imgFinger->setFixedSize(96, 120);
    imgFinger->setVisible(false);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    ZKFPEngX = createFingerprintEngine(this);
    ZKFPEngX->setObjectName(QStringLiteral("ZKFPEngX"));

    auto *side = new QVBoxLayout;
    side->addWidget(btnManager);
    side->addWidget(btnReason);
    side->addWidget(imgFinger, 0, Qt::AlignHCenter);
    side->addWidget(lblSwipe, 0, Qt::AlignHCenter);
    side->addWidget(edtCard);
    side->addStretch(1);
    side->addWidget(btnExit);
    auto *lay = new QHBoxLayout(this);
    lay->addWidget(pnlList, 1);
    lay->addLayout(side);

    connect(btnManager, &QPushButton::clicked, this, &TFrmBaseMemo::showManagers);
    connect(btnReason, &QPushButton::clicked, this, &TFrmBaseMemo::showReasons);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(pnlList, &ButtonPanel::clicked, this, &TFrmBaseMemo::listClicked);
    connect(Timer1, &QTimer::timeout, this, &TFrmBaseMemo::Timer1Timer);
    connect(ZKFPEngX, &FingerprintEngine::captured, this, &TFrmBaseMemo::fingerCaptured);
    connect(ZKFPEngX, &FingerprintEngine::imageReceived, this, [this] {
        QPixmap pm(imgFinger->size());
        pm.fill(Qt::white);
        QPainter p(&pm);
        ZKFPEngX->printImageAt(&p, 0, 0, pm.width(), pm.height());
        p.end();
        imgFinger->setPixmap(pm);
    });
    edtCard->installEventFilter(this);
}

void TFrmBaseMemo::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example after minimising, and must
    // not wipe a reason already picked.
    if (e->spontaneous())
        return;
    Accepted = false;
    ReasonText.clear();
    m_refusedCard.clear();
    setWindowTitle(QStringLiteral("特权备注"));
    applyButtonColors(this, m_env);
    pnlList->setColors(m_env.listColor, m_env.listFontColor);
    showManagers();
    if (TCReadCard) {
        btnManager->setVisible(false);
        btnReason->setVisible(false);
        showReasons();
        // Zero is taken as success. On another result the dialog still works with the card reader
        // and the typed card text.
        if (ZKFPEngX->initEngine() == 0) {
            ZKFPEngX->setImageDirection(true);
            if (ZKFPEngX->isRegister())
                ZKFPEngX->cancelEnroll();
            imgFinger->setVisible(true);
            m_fingerOn = true;
        }
        Timer1->start();
        edtCard->setFocus();
    }
}

void TFrmBaseMemo::showManagers()
{
    bool ok = true;
    m_managers = m_auth.managers(&ok);
    if (!ok)
        core::Messenger::current().error(QStringLiteral("读取数据出错！"));
    QStringList captions;
    for (const ManagerAuth::Manager &m : m_managers)
        captions << m.name;
    m_mode = Mode::Managers;
    pnlList->setButtons(captions);
}

void TFrmBaseMemo::showReasons()
{
    bool ok = true;
    // A kind outside 0 to 3 is not queried; ok stays true, so the list is empty and no error is
    // shown.
    m_reasons = ReasonKind >= 0 && ReasonKind <= 3 ? m_auth.reasons(ReasonKind, &ok) : QList<ManagerAuth::Reason>();
    if (!ok)
        core::Messenger::current().error(QStringLiteral("读取数据出错！"));
    QStringList captions;
    for (const ManagerAuth::Reason &r : m_reasons)
        captions << r.memo;
    m_mode = Mode::Reasons;
    pnlList->setButtons(captions);
}

void TFrmBaseMemo::listClicked(int index)
{
    if (m_mode == Mode::Reasons) {
        if (index < 0 || index >= m_reasons.size())
            return;
        ReasonText = m_reasons.at(index).memo;
        // With a manager required, the picked reason only waits in ReasonText. Under TCReadCard
        // the reasons stay on screen and another pick may replace it; otherwise the manager list
        // follows.
        if (TCMangerMIRemark) {
            // The reason waits for a manager: from the list, or his card or finger.
            setWindowTitle(ReasonText);
            if (!TCReadCard)
                showManagers();
            return;
        }
        finish(ReasonText);
        return;
    }
    if (index < 0 || index >= m_managers.size())
        return;
    const ManagerAuth::Manager &m = m_managers.at(index);
    ManagerAuth::Result r;
    if (MangerMIMA) {
        // No value means that the prompt gave no password or that none is configured; the dialog
        // then stays open without consent.
        const std::optional<QString> typed = m_env.passwordPrompt ? m_env.passwordPrompt(this, m.name) : std::nullopt;
        if (!typed)
            return;
        r = m_auth.byPassword(m.number, *typed);
    } else {
        // Listed a moment ago is not enough: stopped since, he authorises nothing.
        r = m_auth.byAutId(m.autId);
    }
    consent(r, true);
}

bool TFrmBaseMemo::consent(const ManagerAuth::Result &r, bool tellRefusal)
{
    // A refusal leaves the dialog open and the reason untouched; tellRefusal only decides whether
    // the message appears.
    if (!r.ok()) {
        if (tellRefusal)
            m_env.showText(this, r.message());
        return false;
    }
    finish(ManagerAuth::resultText(r.manager, ReasonText));
    return true;
}

void TFrmBaseMemo::finish(const QString &text)
{
    ReasonText = text;
    Accepted = true;
    accept();
}

void TFrmBaseMemo::done(int r)
{
    Timer1->stop();
    // Exit, Escape and closing the window end here too, so a cancelled dialog cannot hand out a
    // reason that was picked but not authorised.
    if (r != QDialog::Accepted) {
        Accepted = false;
        ReasonText.clear();
    }
    QDialog::done(r);
}

void TFrmBaseMemo::Timer1Timer()
{
    lblSwipe->setVisible(!lblSwipe->isVisible());
    // m_polling turns away a tick that arrives while readCardText is still running, which can
    // happen if that call spins an event loop. The label blinks even when no reader is polled.
    if (m_polling || !isVisible() || !m_env.readCardText || empCardPWD.isEmpty())
        return;
    m_polling = true;
    const QString text = m_env.readCardText(empCardPWD);
    m_polling = false;
    if (text.isEmpty()) {
        m_refusedCard.clear();
        return;
    }
    // A card left on the reader is judged once.
    if (text == m_refusedCard)
        return;
    // Noted before judging: card A refused on one tick is skipped on the next, and is judged again
    // once an empty reading shows it was lifted or another card came between.
    m_refusedCard = text;
    if (consent(m_auth.byCard(text), false))
        m_refusedCard.clear();
}

void TFrmBaseMemo::cardEntered()
{
    const QString text = edtCard->text();
    if (text.isEmpty())
        return;
    // Emptied after a refusal so that the next card's text is not appended to this one.
    if (!consent(m_auth.byCard(text), false))
        edtCard->clear();
}

void TFrmBaseMemo::fingerCaptured(bool actionResult, const QString &)
{
    // After acceptance a further capture must not run finish again.
    if (!m_fingerOn || !actionResult || Accepted)
        return;
    const ManagerAuth::Result r = m_auth.byFingerprint(*ZKFPEngX, ZKFPEngX->getTemplateAsString());
    // Only an unknown finger is told; others' fingers change nothing.
    consent(r, r.outcome == ManagerAuth::Outcome::FingerNoMatch);
}

bool TFrmBaseMemo::eventFilter(QObject *o, QEvent *e)
{
    if (o == edtCard && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            cardEntered();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace zq::pos

#include "moc_FrmBaseMemo.cpp"
