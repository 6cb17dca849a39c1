/*
 * Takes a member card in one dialog and, when asked for, its password in a second one. Card text
 * comes in through Timer1Timer, which polls the reader, or through cardEntered, fed by the edit
 * field. Both hand it to lookUp, which gets the holder from RemoteLookup or the local client file,
 * and judge turns the holder into a Lookup result that decides whether the dialog closes. Message
 * boxes and the password prompt run nested event loops, so m_busy keeps a second card out and
 * m_closed tells code still running that the dialog has ended.
 */
#include "FrmBaseVIPSK.h"

#include "CardReader.h"
#include "CardRoutines.h"
#include "DM.h"
#include "MemberCards.h"
#include "Messenger.h"
#include "Passwords.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using zq::core::Messenger;

namespace zq::dinein {

namespace {
const QString SwipeText = QStringLiteral("请刷卡....");
const QString InvalidText = QStringLiteral("卡无效，请重新刷卡.");
// %1 takes the client's use state: "停用" gives "此卡已停用，不能使用."
const QString NotInUseText = QStringLiteral("此卡已%1，不能使用.");

bool isEnter(QEvent *e)
{
    // The type is tested before the cast, since only key events may be read as QKeyEvent.
    // Key_Return is the main key, Key_Enter the one on the keypad.
    if (e->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(e)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

const QString UnreachableText = QStringLiteral("无法连接储值卡服务器");
} // namespace

std::function<void(const QString &, QWidget *)> &TFrmBaseVIPSK::numberedHook()
{
    // One hook for the whole program, created on first use and returned by reference so that it
    // can be replaced by assignment. An empty function switches the message off, because the
    // callers test the hook first.
    static std::function<void(const QString &, QWidget *)> hook = [](const QString &id, QWidget *parent) {
        Messenger::current().numbered(id, false, parent);
    };
    return hook;
}

// ---------------------------------------------------------------- TFrmVIPPWD

TFrmVIPPWD::TFrmVIPPWD(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmVIPPWD"));
    setWindowTitle(QStringLiteral("会员卡密码"));

    Label1 = new QLabel(QStringLiteral("请会员输入储值卡密码"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    btnExit = new QPushButton(QStringLiteral("退出"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setAutoDefault(false);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Label1);
    lay->addWidget(Edit1);
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(btnExit);
    lay->addLayout(bar);

    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    Edit1->installEventFilter(this);
}

void TFrmVIPPWD::FormShow()
{
    // The results start afresh at each showing. Hint is left alone, as the caller fills it before
    // exec().
    Accepted = false;
    NeedsRehash = false;
    Edit1->clear();
    Edit1->setFocus();
}

void TFrmVIPPWD::passwordEntered()
{
    const QString typed = Edit1->text();
    // An empty entry never reaches verify; the prompt just stays open.
    if (typed.isEmpty())
        return;
    // The stored value is verified, never turned back into the password.
    const passwords::Check c = passwords::verify(Hint, typed);
    if (!c.ok) {
        Edit1->clear();
        return;
    }
    // Edit1 is not cleared here: judge reads the typed password from it after exec() returns, when
    // an older stored form has to be replaced.
    Accepted = true;
    NeedsRehash = c.needsRehash;
    accept();
}

bool TFrmVIPPWD::eventFilter(QObject *o, QEvent *e)
{
    if (o == Edit1 && isEnter(e)) {
        passwordEntered();
        return true;
    }
    return TFrmBase::eventFilter(o, e);
}

// ------------------------------------------------------------- TFrmBaseVIPSK

TFrmBaseVIPSK::TFrmBaseVIPSK(Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseVIPSK"));
    setWindowTitle(QStringLiteral("刷卡"));

    Label1 = new QLabel(SwipeText, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Label1);
    lay->addWidget(Edit1);
    auto *bar = new QHBoxLayout;
    bar->addStretch();
    bar->addWidget(btnClose);
    lay->addLayout(bar);

    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(Timer1, &QTimer::timeout, this, &TFrmBaseVIPSK::Timer1Timer);
    Edit1->installEventFilter(this);
}

void TFrmBaseVIPSK::FormShow()
{
    CardText.clear();
    // done() leaves m_closed set; without this reset a dialog shown again would ignore every card.
    m_closed = false;
    m_busy = false;
    m_keyReported = false;
    Label1->setText(SwipeText);
    // Comes before the timer starts, since a tick needs CardKeyText, and a message box about
    // unreadable settings should not have ticks running under it.
    readSettings();
    Edit1->setFocus();
    Timer1->start();
}

void TFrmBaseVIPSK::readSettings()
{
    // Cleared first, so a failed read does not leave the key of an earlier showing in use.
    CardKeyText.clear();
    UsePassword = false;
    QString error;
    const auto settings = MemberCards::settings(m_db, &error);
    if (!settings) {
        // Settings that cannot be read must not waive the card password.
        UsePassword = true;
        Messenger::current().error(error);
        return;
    }
    CardKeyText = settings->keyText;
    UsePassword = settings->usePassword;
}

void TFrmBaseVIPSK::done(int r)
{
    // accept() and reject() both end here, so this one place stops the polling. Only a rejection
    // empties CardText; an accepted dialog keeps what judge left in it.
    Timer1->stop();
    m_closed = true;
    if (r == QDialog::Rejected)
        CardText.clear();
    TFrmBase::done(r);
}

TFrmBaseVIPSK::Lookup TFrmBaseVIPSK::lookUp(const QString &text)
{
    // Both conditions are needed: with LocalLookupOnly off but no RemoteLookup set, the local
    // client file is still used.
    if (!LocalLookupOnly && RemoteLookup) {
        const RemoteHolder remote = RemoteLookup(text);
        // Ends as Failed and not as Unknown, because on Unknown a swipe for a new card would close
        // and hand over the text.
        if (remote.outcome == RemoteHolder::Outcome::Unreachable) {
            CardText.clear();
            Edit1->clear();
            Label1->setText(UnreachableText);
            return Lookup::Failed;
        }
        CardHolderLookup found;
        found.outcome = remote.outcome == RemoteHolder::Outcome::Found ? CardHolderLookup::Outcome::Found
                                                                       : CardHolderLookup::Outcome::Unknown;
        // clientId stays unset for a remote holder. Passing local as false makes judge skip the
        // one step that uses it.
        found.storedPassword = remote.storedPassword;
        found.useState = remote.useState;
        return judge(text, found, false);
    }
    return judge(text, MemberCards::findHolder(m_db, text, PayingCard), true);
}

// The tests run in a fixed order: failed lookup, unknown card, card not in use, password. The use
// state comes before the prompt so that no member types a password for a card that is refused
// anyway.
TFrmBaseVIPSK::Lookup TFrmBaseVIPSK::judge(const QString &, const CardHolderLookup &holder, bool local)
{
    if (holder.outcome == CardHolderLookup::Outcome::Failed) {
        // Not knowing whether the card is a client's is neither answer: a new-card
        // swipe would otherwise bind a card that may belong to someone.
        CardText.clear();
        Edit1->clear();
        Messenger::current().error(holder.error);
        return Lookup::Failed;
    }
    // CardText is kept here, unlike in the refusals below, because a swipe for a new card returns
    // exactly this text.
    if (holder.outcome == CardHolderLookup::Outcome::Unknown) {
        Label1->setText(InvalidText);
        Edit1->clear();
        return Lookup::Unknown;
    }
    if (PayingCard && !MemberCards::inUse(holder.useState)) {
        // Stays open: the label says why, and another card may follow.
        Label1->setText(NotInUseText.arg(holder.useState.trimmed()));
        CardText.clear();
        Edit1->clear();
        return Lookup::NotInUse;
    }
    Label1->setText(SwipeText);
    // The prompt needs both the shop's setting and the caller's wish; with either one off the card
    // is valid as it stands.
    if (!(UsePassword && AskPassword))
        return Lookup::Valid;

    TFrmVIPPWD prompt(this);
    prompt.Hint = holder.storedPassword;
    prompt.exec();
    // This dialog can be closed while the prompt's event loop runs, so even a correct password
    // then counts as refused.
    if (!prompt.Accepted || m_closed) {
        CardText.clear();
        Edit1->clear();
        return Lookup::Refused;
    }
    // The card server's rows are the head office's to change.
    if (prompt.NeedsRehash && local)
        MemberCards::replaceOldPassword(m_db, holder.clientId, holder.storedPassword, prompt.Edit1->text());
    return Lookup::Valid;
}

void TFrmBaseVIPSK::Timer1Timer()
{
    Label1->setHidden(!Label1->isHidden());
    // A read, prompt or message box of an earlier card runs an event loop in
    // which the timer keeps ticking: no second card on top of it.
    if (m_busy || m_closed)
        return;
    if (cardReader().probe() != card::Ok)
        return;
    // Without a key no card can be read; say so once rather than every second.
    if (CardKeyText.isEmpty()) {
        if (m_keyReported)
            return;
        // The first tick without a key still goes on to the read with the empty key; later ticks
        // stop above until FormShow clears the flag.
        m_keyReported = true;
    }
    // Stopped for the whole handling of this card and started again at the end if the dialog is
    // still open. cardEntered does not stop the timer and relies on m_busy alone.
    Timer1->stop();
    m_busy = true;
    const QString text = ReadCard ? ReadCard(CardKeyText) : core::CardRoutines::ReadCardText(CardKeyText);
    // m_closed is checked again after each call that may run an event loop. Storing the text after
    // a rejection would give a closed dialog a card again.
    if (!text.isEmpty() && !m_closed) {
        CardText = text;
        const Lookup r = lookUp(text);
        if (!m_closed) {
            if (r == Lookup::Unknown || r == Lookup::Refused || (r == Lookup::Valid && RequireKnownCard)) {
                m_busy = false;
                accept();
                return;
            }
            // Valid gets here only when RequireKnownCard is off: the card already belongs to a
            // client although a free one is wanted. Message 1183 says so and the dialog waits for
            // another card.
            if (r == Lookup::Valid) {
                Edit1->clear();
                if (numberedHook())
                    numberedHook()(QStringLiteral("1183"), this);
            }
        }
    }
    m_busy = false;
    if (!m_closed)
        Timer1->start();
}

void TFrmBaseVIPSK::cardEntered()
{
    const QString text = Edit1->text();
    if (text.isEmpty() || m_busy || m_closed)
        return;
    m_busy = true;
    CardText = text;
    const Lookup r = lookUp(text);
    if (!m_closed) {
        if (r == Lookup::Valid && !RequireKnownCard)
            if (numberedHook())
                    numberedHook()(QStringLiteral("1183"), this);
        // NotInUse and Failed never close the dialog, so the user can read the reason and try
        // another card.
        const bool close = (r == Lookup::Valid && RequireKnownCard)
                           || ((r == Lookup::Unknown || r == Lookup::Refused) && !RequireKnownCard);
        m_busy = false;
        if (close)
            accept();
    }
    m_busy = false;
}

bool TFrmBaseVIPSK::eventFilter(QObject *o, QEvent *e)
{
    if (o == Edit1 && isEnter(e)) {
        cardEntered();
        return true;
    }
    return TFrmBase::eventFilter(o, e);
}

QString SwipeMemberCard(QWidget *parent, bool requireKnownCard, bool localLookupOnly, bool askPassword)
{
    // Without a data module there is no connection to look cards up on; the empty text looks to
    // the caller like a closed dialog.
    if (!core::DM)
        return {};
    TFrmBaseVIPSK f(core::DM->DBCon, parent);
    f.RequireKnownCard = requireKnownCard;
    f.LocalLookupOnly = localLookupOnly;
    f.AskPassword = askPassword;
    // Only a known card with the wider lookup counts as paying: (true, false) gives true, while
    // (true, true) and (false, false) give false.
    f.PayingCard = requireKnownCard && !localLookupOnly;
    f.exec();
    return f.CardText;
}

} // namespace zq::dinein

#include "moc_FrmBaseVIPSK.cpp"
