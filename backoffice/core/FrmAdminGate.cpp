/*
 * Asks for an administrator's number and password before a risky command, and lets the operator
 * change the own password. Both dialogs collect the text, hand it to AdminGate together with the
 * connection in DM, and turn the outcome into a message. Only success sets the result flag
 * (Confirmed or Saved) and closes with accept(); after another outcome the dialog stays open for a
 * new try. The password change is split: the base class makes the fields and handles the outcome,
 * the derived dialog adds the buttons and starts the check.
 */
#include "FrmAdminGate.h"
#include "AdminGate.h"
#include "CanYinPublic.h"
#include "Clock.h"
#include "DM.h"
#include "FrmBaseKeyBoard.h"
#include "Messenger.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace zq::core;

static QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    return TFrmBase::makeButton(parent, name, text);
}

TFrmUser1::TFrmUser1(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmUser1"));
    setWindowTitle(QStringLiteral("管理员确认"));
    edtNumber = new QLineEdit(this);
    edtNumber->setObjectName(QStringLiteral("edtNumber"));
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    btnLogin = button(QStringLiteral("登陆"), QStringLiteral("btnLogin"), this);
    btnClose = button(QStringLiteral("关闭"), QStringLiteral("btnClose"), this);
    auto *g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("编号"), this), 0, 0);
    g->addWidget(edtNumber, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("口令"), this), 1, 0);
    g->addWidget(edtPassword, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnLogin);
    buttons->addWidget(btnClose);
    g->addLayout(buttons, 2, 0, 1, 2);
    connect(btnLogin, &QPushButton::clicked, this, &TFrmUser1::btnLoginClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Both fields are watched so that eventFilter can open the on-screen keyboard on a double
    // click.
    edtNumber->installEventFilter(this);
    edtPassword->installEventFilter(this);
}

// Runs the gate as a local object and reads Confirmed after exec() returns. Closing the dialog in
// another way than by a successful login leaves the flag at its initial false, so the command
// stays refused.
bool TFrmUser1::Confirm(QWidget *parent)
{
    TFrmUser1 gate(parent);
    gate.exec();
    return gate.Confirmed;
}

bool TFrmUser1::eventFilter(QObject *o, QEvent *e)
{
    if ((o == edtNumber || o == edtPassword) && e->type() == QEvent::MouseButtonDblClick) {
        auto *edit = static_cast<QLineEdit *>(o);
        // The first argument is true for the password field only. An empty result leaves the typed
        // text as it was, so the keyboard can't be used to clear a field.
        const QString text = TFrmBaseKeyBoard::TouchKeyboardInput(edit == edtPassword, nullptr, this);
        if (!text.isEmpty())
            edit->setText(text);
        // The double click ends here; passed on, it would also select a word in the line edit.
        return true;
    }
    return TFrmBase::eventFilter(o, e);
}

void TFrmUser1::btnLoginClick()
{
    if (!DM)
        return;
    // A clock set on the dialog wins, then the one of golPub, then the system clock, so the check
    // has a clock even before golPub exists.
    const zq::Clock &c = clock ? *clock : golPub ? golPub->clock() : zq::Clock::system();
    const AdminGate::Result r = AdminGate::check(DM->DBCon, edtNumber->text(), edtPassword->text(), c);
    if (r.outcome == AdminGate::Outcome::Ok) {
        Confirmed = true;
        accept();
        return;
    }
    // Only a database failure is shown as an error; other refusals are plain notices, and the
    // dialog stays open after either.
    if (r.outcome == AdminGate::Outcome::DbError)
        Messenger::current().error(AdminGate::text(r), QStringLiteral("错误"));
    else
        Messenger::current().info(AdminGate::text(r), QStringLiteral("提示"));
}

// ---------------------------------------------------------------------------

TFrmBasePwdChange::TFrmBasePwdChange(QWidget *parent) : TFrmBase(parent)
{
    auto makeEdit = [this](const QString &name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(10);
        return e;
    };
    edtOld = makeEdit(QStringLiteral("edtOld"));
    edtNew = makeEdit(QStringLiteral("edtNew"));
    edtConfirm = makeEdit(QStringLiteral("edtConfirm"));
    btnOk = button(QStringLiteral("确定"), QStringLiteral("btnOk"), this);
    m_grid = new QGridLayout(this);
    m_grid->addWidget(new QLabel(QStringLiteral("旧口令"), this), 0, 0);
    m_grid->addWidget(edtOld, 0, 1);
    m_grid->addWidget(new QLabel(QStringLiteral("新口令"), this), 1, 0);
    m_grid->addWidget(edtNew, 1, 1);
    m_grid->addWidget(new QLabel(QStringLiteral("确认口令"), this), 2, 0);
    m_grid->addWidget(edtConfirm, 2, 1);
}

// A database failure shows the connection's own last error and ignores text; every other outcome
// shows text. Saved is set before accept(), so a caller can read it once the dialog has closed.
void TFrmBasePwdChange::finishChange(zq::passwords::Change c, const QString &text)
{
    if (c == zq::passwords::Change::DbError) {
        Messenger::current().error(DM ? DM->DBCon.lastError() : QString(), QStringLiteral("提示"));
        return;
    }
    Messenger::current().info(text, QStringLiteral("提示"));
    if (c == zq::passwords::Change::Ok) {
        Saved = true;
        accept();
    }
}

// ---------------------------------------------------------------------------

TFrmPwd::TFrmPwd(QWidget *parent) : TFrmBasePwdChange(parent)
{
    setObjectName(QStringLiteral("FrmPwd"));
    setWindowTitle(QStringLiteral("修改口令"));
    Tag = 1007;
    btnClose = button(QStringLiteral("关闭"), QStringLiteral("btnClose"), this);
    btnHelp = button(QStringLiteral("帮助(&F1)"), QStringLiteral("btnHelp"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnHelp);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnClose);
    // Row 3 comes right below the three field rows of the base class and spans both grid columns.
    m_grid->addLayout(buttons, 3, 0, 1, 2);
    connect(btnOk, &QPushButton::clicked, this, &TFrmPwd::btnOkClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
}

void TFrmPwd::btnOkClick()
{
    if (!DM || !golPub)
        return;
    // The operator is the one in golPub, not one typed in; an OperatorId that isn't a number
    // becomes 0 through toInt().
    const auto c = AdminGate::changePassword(DM->DBCon, golPub->OperatorId.toInt(), edtOld->text(), edtNew->text(),
                                             edtConfirm->text());
    finishChange(c, AdminGate::changeText(c));
}

#include "moc_FrmAdminGate.cpp"
