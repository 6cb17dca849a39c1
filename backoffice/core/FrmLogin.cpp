#include "FrmLogin.h"
#include "AppPaths.h"
#include "CanYinPublic.h"
#include "DM.h"
#include "Launcher.h"
#include "Messenger.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>

#include "FrmLanguageEdit.h"

using namespace zq::core;

TFrmLogin::TFrmLogin(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmLogin"));
    setWindowTitle(QStringLiteral("登录系统"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Logo = new QLabel(this);
    Logo->setObjectName(QStringLiteral("Logo"));
    Logo->setAlignment(Qt::AlignCenter);
    Logo->setMinimumHeight(60);

    bsSkinGroupBox1 = new QGroupBox(this);
    bsSkinGroupBox1->setObjectName(QStringLiteral("bsSkinGroupBox1"));
    bsSkinEdit1 = new QLineEdit(bsSkinGroupBox1);
    bsSkinEdit1->setObjectName(QStringLiteral("bsSkinEdit1"));
    bsSkinPasswordEdit1 = new QLineEdit(bsSkinGroupBox1);
    bsSkinPasswordEdit1->setObjectName(QStringLiteral("bsSkinPasswordEdit1"));
    bsSkinPasswordEdit1->setEchoMode(QLineEdit::Password);
    bsSkinSpeedButton1 = new QPushButton(QStringLiteral("确定"), bsSkinGroupBox1);
    bsSkinSpeedButton1->setObjectName(QStringLiteral("bsSkinSpeedButton1"));
    bsSkinSpeedButton1->setAutoDefault(false);
    lblHint = new QLabel(bsSkinGroupBox1);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    auto *lNumber = new QLabel(QStringLiteral("编号"), bsSkinGroupBox1);
    lNumber->setObjectName(QStringLiteral("Label1"));
    auto *lPassword = new QLabel(QStringLiteral("口令"), bsSkinGroupBox1);
    lPassword->setObjectName(QStringLiteral("Label2"));
    auto *g = new QGridLayout(bsSkinGroupBox1);
    g->addWidget(lNumber, 0, 0);
    g->addWidget(bsSkinEdit1, 0, 1);
    g->addWidget(lPassword, 1, 0);
    g->addWidget(bsSkinPasswordEdit1, 1, 1);
    g->addWidget(bsSkinSpeedButton1, 1, 2);
    g->addWidget(lblHint, 2, 0, 1, 3);

    // The card and fingerprint ways of logging in are not active on this station.
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEnabled(false);
    Edit1->setPlaceholderText(QStringLiteral("刷卡"));
    imgFinger = new QLabel(this);
    imgFinger->setObjectName(QStringLiteral("imgFinger"));
    imgFinger->setVisible(false);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);

    bsSkinSpeedButton2 = new QPushButton(QStringLiteral("退出"), this);
    bsSkinSpeedButton2->setObjectName(QStringLiteral("bsSkinSpeedButton2"));
    bsSkinSpeedButton2->setAutoDefault(false);
    sptHelp = new QPushButton(QStringLiteral("帮助(&F1)"), this);
    sptHelp->setObjectName(QStringLiteral("sptHelp"));
    sptHelp->setAutoDefault(false);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Edit1);
    bottom->addWidget(imgFinger);
    bottom->addStretch();
    bottom->addWidget(sptHelp);
    bottom->addWidget(bsSkinSpeedButton2);
    auto *v = new QVBoxLayout(this);
    v->addWidget(Logo);
    v->addWidget(bsSkinGroupBox1);
    v->addLayout(bottom);

    connect(bsSkinSpeedButton1, &QPushButton::clicked, this, &TFrmLogin::bsSkinSpeedButton1Click);
    connect(bsSkinSpeedButton2, &QPushButton::clicked, this, &TFrmLogin::bsSkinSpeedButton2Click);
    connect(sptHelp, &QPushButton::clicked, this, [] {
        const QString help = zq::appFile(QStringLiteral("hlp.chm"));
        if (QFileInfo::exists(help))
            zq::Launcher::openDocument(help);
    });
    lblHint->installEventFilter(this);
    bsSkinEdit1->installEventFilter(this);
    bsSkinPasswordEdit1->installEventFilter(this);
}

void TFrmLogin::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_opened)
        return;
    m_opened = true;
    if (golPub)
        golPub->TranslateForm(this);
    // The hint names the first operator's number, never a password.
    if (DM && DM->DBCon.isOpen()) {
        const QString first = LoginService::firstOperatorNumber(DM->DBCon);
        if (!first.isEmpty())
            lblHint->setText(QStringLiteral("初始操作员编号：%1").arg(first));
    }
    if (DM && DM->OEMCon.isOpen()) {
        QSqlQuery q;
        if (DM->OEMCon.exec(QStringLiteral("SELECT AboutImg, Title FROM DBOEM"), {}, &q) && q.next()) {
            QPixmap pm;
            if (!q.value(0).isNull() && pm.loadFromData(q.value(0).toByteArray()))
                Logo->setPixmap(pm);
            else
                Logo->setText(q.value(1).toString());
        }
    }
    setWindowTitle(windowTitle() + QStringLiteral("--") + QApplication::applicationDisplayName());
    bsSkinEdit1->setFocus();
}

bool TFrmLogin::eventFilter(QObject *o, QEvent *e)
{
    if (o == lblHint && e->type() == QEvent::MouseButtonDblClick) {
        if (golPub)
            golPub->CaptionCapture = true;
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (o == bsSkinEdit1) {
                bsSkinPasswordEdit1->setFocus();
                return true;
            }
            if (o == bsSkinPasswordEdit1) {
                bsSkinSpeedButton1Click();
                return true;
            }
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFrmLogin::keyPressEvent(QKeyEvent *e)
{
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (e->key() == Qt::Key_F1 && mods == (Qt::ControlModifier | Qt::AltModifier)) {
        bsSkinGroupBox1->setVisible(true);
        return;
    }
    if (e->key() == Qt::Key_F1 && mods == Qt::ControlModifier) {
        TFrmLanguageEdit ed(this);
        ed.SectionName = objectName();
        ed.exec();
        if (golPub)
            golPub->TranslateForm(this);
        return;
    }
    if (e->key() == Qt::Key_F1 && mods == Qt::NoModifier) {
        sptHelp->click();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        bsSkinSpeedButton2Click();
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;   // never accept the dialog by a default button
    QDialog::keyPressEvent(e);
}

void TFrmLogin::bsSkinSpeedButton1Click()
{
    if (!DM)
        return;
    const LoginService::Result r =
        LoginService::byPassword(DM->DBCon, bsSkinEdit1->text(), bsSkinPasswordEdit1->text());
    if (r.outcome == LoginService::Outcome::Ok) {
        loginSucceeded(r.op);
        return;
    }
    if (r.outcome == LoginService::Outcome::DbError)
        Messenger::current().error(r.error, QStringLiteral("错误"));
    else
        Messenger::current().error(QStringLiteral("用户编号或者密码输入错误，请重新输入"), QStringLiteral("错误"));
    bsSkinEdit1->clear();
    bsSkinPasswordEdit1->clear();
    bsSkinEdit1->setFocus();
}

void TFrmLogin::bsSkinSpeedButton2Click()
{
    LoginOk = false;
    reject();
}

void TFrmLogin::loginSucceeded(const OperatorRow &op)
{
    LoggedIn = op;
    if (golPub) {
        golPub->OperatorName = op.UName;
        golPub->OperatorId = QString::number(op.U_ID);
        golPub->OperatorNumber = op.UserID;
        golPub->IsAdmin = op.RType == 1;
    }
    LoginOk = true;
    Timer1->stop();
    accept();
}

#include "moc_FrmLogin.cpp"
