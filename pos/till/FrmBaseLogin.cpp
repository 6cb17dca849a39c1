/*
 * Asks for an operator's number and password in a frameless dialog and tells through LoginOk
 * whether they passed. FormShow resets the result, the event filter drives both edits by touch or
 * keys, and the confirm button hands the input to TillLogin::byPassword. A caller sets AdminMode
 * before exec() and reads LoginOk afterwards; the operator's own data is left in the shared
 * TCanYinPublic object.
 */
#include "FrmBaseLogin.h"

#include "CanYinPublic.h"
#include "FrmBaseKeyBoard.h"
#include "LoginService.h"
#include "Messenger.h"
#include "TillPaths.h"
#include "TillServices.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace zq::pos {

TFrmBaseLogin::TFrmBaseLogin(TCanYinPublic &pub, QWidget *parent) : TFrmBase(parent), m_pub(pub)
{
    setObjectName(QStringLiteral("FrmBaseLogin"));
    setWindowTitle(QStringLiteral("操作员登陆"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setMinimumSize(360, 120);
    Image1->setText(QStringLiteral("操作员登陆"));
    QFont big = font();
    big.setPixelSize(22);
    auto edit = [&](const char *name, bool masked) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setFont(big);
        if (masked)
            e->setEchoMode(QLineEdit::Password);
        // Without the filter a touch opens no on-screen keyboard, and Enter and Esc lose their
        // meaning in this edit.
        e->installEventFilter(this);
        return e;
    };
    Edit1 = edit("Edit1", false);
    Edit2 = edit("Edit2", true);
    auto button = [&](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Enter belongs to the edits here, so no button may become the dialog's default and take
        // it.
        b->setAutoDefault(false);
        b->setMinimumHeight(48);
        b->setFont(big);
        return b;
    };
    bsSkinSpeedButton1 = button("bsSkinSpeedButton1", QStringLiteral("确定"));
    bsSkinSpeedButton2 = button("bsSkinSpeedButton2", QStringLiteral("退出"));

    auto *v = new QVBoxLayout(this);
    v->addWidget(Image1);
    auto row = [&](const QString &caption, QLineEdit *e) {
        auto *h = new QHBoxLayout;
        auto *l = new QLabel(caption, this);
        l->setFont(big);
        h->addWidget(l);
        h->addWidget(e, 1);
        v->addLayout(h);
    };
    row(QStringLiteral("编号"), Edit1);
    row(QStringLiteral("口令"), Edit2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(bsSkinSpeedButton1);
    buttons->addWidget(bsSkinSpeedButton2);
    v->addLayout(buttons);

    connect(bsSkinSpeedButton1, &QPushButton::clicked, this, &TFrmBaseLogin::bsSkinSpeedButton1Click);
    connect(bsSkinSpeedButton2, &QPushButton::clicked, this, &TFrmBaseLogin::bsSkinSpeedButton2Click);
}

void TFrmBaseLogin::FormShow()
{
    const QString picture = findCaseless(QStringLiteral("KPos/login.jpg"));
    QPixmap pm;
    if (!picture.isEmpty() && pm.load(picture))
        Image1->setPixmap(pm.scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    // Reset at each showing, so a dialog shown again doesn't carry over an earlier success.
    LoginOk = false;
    if (parentWidget()) {
        // The frame is centred on the parent window; without a parent the dialog stays where the
        // window system puts it.
        QRect r = frameGeometry();
        r.moveCenter(parentWidget()->geometry().center());
        move(r.topLeft());
    }
    Edit1->setFocus();
}

bool TFrmBaseLogin::eventFilter(QObject *o, QEvent *e)
{
    auto *edit = qobject_cast<QLineEdit *>(o);
    if (edit && (edit == Edit1 || edit == Edit2)) {
        if (e->type() == QEvent::MouseButtonPress) {
            // A press never reaches the line edit: the touch keyboard's result replaces the whole
            // text. The first argument is true only for the password.
            edit->setText(TFrmBaseKeyBoard::TouchKeyboardInput(edit == Edit2, edit, this));
            return true;
        }
        if (e->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(e);
            if (k->key() == Qt::Key_Escape) {
                edit->clear();
                return true;
            }
            // Enter walks through the form: from the number to the password, and from the password
            // straight into the login check.
            if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
                if (edit == Edit1)
                    Edit2->setFocus();
                else
                    bsSkinSpeedButton1Click();
                return true;
            }
        }
    }
    return TFrmBase::eventFilter(o, e);
}

// Gets the keys the edits didn't use. A dialog's default handling would reject on Esc and press a
// default button on Enter, so both stop here.
void TFrmBaseLogin::keyPressEvent(QKeyEvent *e)
{
    // Esc empties the edits (above); it never closes the login by itself.
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;
    TFrmBase::keyPressEvent(e);
}

void TFrmBaseLogin::clearAndRestart()
{
    Edit1->clear();
    Edit2->clear();
    Edit1->setFocus();
}

void TFrmBaseLogin::bsSkinSpeedButton1Click()
{
    // An empty number does nothing, not even a message; an empty password is still passed on to
    // the check.
    const QString number = Edit1->text();
    if (number.isEmpty())
        return;
    const TillLogin::Result r = TillLogin::byPassword(m_pub.db(), number, Edit2->text(), m_pub.clock(), AdminMode);
    switch (r.outcome) {
    case TillLogin::Outcome::Ok:
    case TillLogin::Outcome::NoRight:
        // Ok and NoRight both carry an operator, so the common object is filled for either. Only
        // Ok goes on to set LoginOk and close; NoRight shows its message and leaves the dialog
        // open with the text still in the edits.
        m_pub.OperatorId = QString::number(r.op.U_ID);
        m_pub.OperatorName = r.op.UName;
        m_pub.PosRight = r.op.PosRight;
        if (r.outcome == TillLogin::Outcome::NoRight) {
            TCanYinPublic::ShowDialogText(QStringLiteral("你没有操作此功能的权限！"), false, this);
            return;
        }
        LoginOk = true;
        accept();
        return;
    case TillLogin::Outcome::Locked:
        // Cleared before the message opens, so the typed password isn't left in the edit behind
        // it.
        clearAndRestart();
        TCanYinPublic::ShowDialogText(zq::core::LoginService::waitText(r.waitSeconds), false, this);
        return;
    case TillLogin::Outcome::DbError:
        zq::core::Messenger::current().error(r.error, QStringLiteral("错误"));
        clearAndRestart();
        return;
    case TillLogin::Outcome::NoMatch:
        // Wrong number, wrong password and a non-administrator in administrator
        // mode all look the same.
        clearAndRestart();
        return;
    }
}

void TFrmBaseLogin::bsSkinSpeedButton2Click()
{
    LoginOk = false;
    reject();
}

} // namespace zq::pos

#include "moc_FrmBaseLogin.cpp"
