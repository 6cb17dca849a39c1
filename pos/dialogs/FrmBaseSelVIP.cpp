/*
 * Looks up one client from a typed code, a typed phone or a swiped card, and accepts only when
 * exactly one matches. The key pad takes no focus of its own: eventFilter records in m_lastEdit
 * which edit was focused last, and keyClicked and cancelClicked act on that one. A swipe only
 * fills in the client's code and then goes through okClicked, so a match is accepted in a single
 * place.
 */
#include "FrmBaseSelVIP.h"

#include "Messenger.h"

#include <QApplication>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace zq::pos {

TFrmBaseSelVIP::TFrmBaseSelVIP(Db &db, PosDialogEnv env, QWidget *parent)
    : QDialog(parent), m_db(db), m_env(std::move(env))
{
    setObjectName(QStringLiteral("FrmBaseSelVIP"));
    setWindowTitle(QStringLiteral("会员/客户"));
    edtKw = new QLineEdit(this);
    edtKw->setObjectName(QStringLiteral("edtKw"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    auto *form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("编号"), this), 0, 0);
    form->addWidget(edtKw, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("电话"), this), 1, 0);
    form->addWidget(Edit1, 1, 1);

    auto *pad = new QGridLayout;
    const QStringList hints = {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("4"),
                               QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("2"),
                               QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("00"), QStringLiteral(".")};
    for (int i = 0; i < hints.size(); ++i) {
        auto *k = new QPushButton(hints.at(i), this);
        k->setObjectName(QStringLiteral("key_%1").arg(i));
        k->setToolTip(hints.at(i));
        k->setProperty("zqRowButton", true); // coloured as number keys
        k->setFocusPolicy(Qt::NoFocus);      // the edit being typed into keeps the focus
        k->setAutoDefault(false);
        k->setMinimumSize(60, 50);
        const QString hint = hints.at(i);
        connect(k, &QPushButton::clicked, this, [this, hint] { keyClicked(hint); });
        // Three keys to a row in the order of hints: index 9, the "0", lands in row 3, column 0.
        pad->addWidget(k, i / 3, i % 3);
        keys << k;
    }
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    btnCancel = button("btnCancel", QStringLiteral("取消"));
    btnSwipe = button("btnSwipe", QStringLiteral("刷卡"));
    btnOk = button("btnOk", QStringLiteral("确定"));
    btnExit = button("btnExit", QStringLiteral("退出"));
    auto *side = new QVBoxLayout;
    for (QPushButton *b : {btnCancel, btnSwipe, btnOk, btnExit})
        side->addWidget(b);
    auto *body = new QHBoxLayout;
    body->addLayout(pad);
    body->addLayout(side);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addLayout(body);

    connect(btnCancel, &QPushButton::clicked, this, &TFrmBaseSelVIP::cancelClicked);
    connect(btnSwipe, &QPushButton::clicked, this, &TFrmBaseSelVIP::swipeClicked);
    connect(btnOk, &QPushButton::clicked, this, &TFrmBaseSelVIP::okClicked);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    for (QLineEdit *e : {edtKw, Edit1})
        e->installEventFilter(this);
}

void TFrmBaseSelVIP::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    Accepted = false;
    Client = {};
    applyButtonColors(this, m_env);
    // Painted after applyButtonColors so that the keys end up with their own colours.
    for (QPushButton *k : keys)
        paintButton(k, m_env.keyColor, m_env.keyFontColor);
    edtKw->setFocus();
    // Set by hand as well, since setFocus brings no FocusIn event when the edit already has the
    // focus or the window is not active yet.
    m_lastEdit = edtKw;
}

bool TFrmBaseSelVIP::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::FocusIn && (o == edtKw || o == Edit1))
        m_lastEdit = static_cast<QLineEdit *>(o);
    // Only a mouse press clears; moving with Tab leaves both texts, and okClicked then lets the
    // phone decide.
    if (e->type() == QEvent::MouseButtonPress) {
        // A click into one edit starts afresh: the other one is emptied.
        if (o == edtKw)
            Edit1->clear();
        else if (o == Edit1)
            edtKw->clear();
    }
    return QDialog::eventFilter(o, e);
}

void TFrmBaseSelVIP::keyClicked(const QString &hint)
{
    QLineEdit *e = m_lastEdit == Edit1 ? Edit1 : edtKw;
    // A fully selected text is replaced, otherwise the key is appended at the end wherever the
    // cursor stands. With "138" unselected, "00" gives "13800"; with it selected, just "00".
    if (e->hasSelectedText() && e->selectedText() == e->text())
        e->setText(hint);
    else
        e->setText(e->text() + hint);
    e->setCursorPosition(int(e->text().size()));
}

void TFrmBaseSelVIP::cancelClicked()
{
    (m_lastEdit == Edit1 ? Edit1 : edtKw)->clear();
}

void TFrmBaseSelVIP::okClicked()
{
    const QString code = edtKw->text();
    const QString phone = Edit1->text();
    if (code.isEmpty() && phone.isEmpty())
        return;
    const ClientMatch m = phone.isEmpty() ? PosMembers::byCode(m_db, code) : PosMembers::byPhone(m_db, phone);
    // A failed query is reported with its own error, apart from a wrong number, which is a query
    // that succeeded with no match or several.
    if (m.failed) {
        core::Messenger::current().error(m.error);
        return;
    }
    if (m.count != 1) {
        m_env.showText(this, QStringLiteral("号码有误，请检查！"));
        return;
    }
    Client = m.client;
    Accepted = true;
    accept();
}

void TFrmBaseSelVIP::swipeClicked()
{
    // Without a swipe hook the card text is empty and the button does nothing.
    const QString card = m_env.swipeMemberCard ? m_env.swipeMemberCard(this, true, true, false) : QString();
    if (card.isEmpty())
        return;
    const ClientMatch m = PosMembers::byCard(m_db, card);
    // Anything but one match leaves the typed texts alone.
    if (m.count != 1)
        return;
    // The card's client by his code; a phone typed before would name someone else.
    Edit1->clear();
    edtKw->setText(m.client.code);
    // Looks the client up again by code, so both routes end with the same checks.
    okClicked();
}

} // namespace zq::pos

#include "moc_FrmBaseSelVIP.cpp"
