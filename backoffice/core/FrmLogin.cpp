/*
 * Signs an operator in by number and password, by card or by fingerprint. The first show runs
 * opened(), which chooses what is offered and starts the card poll. Whichever way is used,
 * LoginService looks the operator up and loginSucceeded() stores the result in LoginOk, LoggedIn
 * and the shared golPub, then accepts the dialog. DM and golPub are globals that can be null, so
 * they are tested before use.
 */
#include "FrmLogin.h"
#include "AppPaths.h"
#include "Branding.h"
#include "CanYinPublic.h"
#include "CardReader.h"
#include "CardRoutines.h"
#include "Clock.h"
#include "DM.h"
#include "EventLog.h"
#include "FrmBaseKeyBoard.h"
#include "IdentifyWidgets.h"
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
    // Enter is handled by eventFilter() and keyPressEvent(); an auto-default button would compete
    // with them.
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

    // The helper makes the card field, finger image, timer and fingerprint engine together. The
    // timer and the identification are started only in opened().
    const IdentifyWidgets id = IdentifyWidgets::make(this, QStringLiteral("刷卡"));
    Edit1 = id.edit;
    imgFinger = id.image;
    Timer1 = id.timer;
    ZKFPEngX = id.engine;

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
        // Without the help file the button does nothing.
        const QString help = zq::appFile(QStringLiteral("hlp.chm"));
        if (QFileInfo::exists(help))
            zq::Launcher::openDocument(help);
    });
    connect(Timer1, &QTimer::timeout, this, &TFrmLogin::Timer1Timer);
    connect(ZKFPEngX, &zq::FingerprintEngine::captured, this, [this] { fingerCaptured(); });
    lblHint->installEventFilter(this);
    bsSkinEdit1->installEventFilter(this);
    bsSkinPasswordEdit1->installEventFilter(this);
    Edit1->installEventFilter(this);
}

// A clock set on the dialog wins, then the one of golPub, then the system clock. Password checks
// and the event log both take their time from here.
const zq::Clock &TFrmLogin::theClock() const
{
    if (clock)
        return *clock;
    if (golPub)
        return golPub->clock();
    return zq::Clock::system();
}

// A dialog can be shown more than once, but opened() must run once: a repeat would append the
// application name to the title again and restart the identification.
void TFrmLogin::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_opened)
        return;
    m_opened = true;
    opened();
}

// The flag records that the group was taken away. It stays set even when Ctrl+Alt+F1 shows the
// group again.
void TFrmLogin::hideGroup()
{
    bsSkinGroupBox1->setVisible(false);
    m_groupHidden = true;
}

// Translation comes first, so that the hint and the title suffix are added to the translated
// texts.
void TFrmLogin::opened()
{
    if (golPub)
        golPub->TranslateForm(this);
    // The hint names the first operator's number, never a password.
    if (DM && DM->DBCon.isOpen()) {
        const QString first = LoginService::firstOperatorNumber(DM->DBCon);
        if (!first.isEmpty())
            lblHint->setText(QStringLiteral("初始操作员编号：%1").arg(first));
    }
    if (const auto brand = DM ? Branding::load(DM->OEMCon) : std::nullopt) {
        // A picture that cannot be decoded is replaced by the title as text; without branding the
        // label stays empty.
        QPixmap pm;
        if (pm.loadFromData(brand->aboutImg))
            Logo->setPixmap(pm);
        else
            Logo->setText(brand->title);
    }
    // The marker switches off both the reader probe here and the fingerprint start below.
    const bool noCard = zq::hasMarker(QStringLiteral("noCard"));
    if (!noCard && zq::cardReader().probe() == zq::card::Ok)
        hideGroup();
    // The poll runs in every case; the marker and the probe only decide the group.
    Timer1->start();
    if (!noCard && startFingerIdentification(ZKFPEngX, imgFinger)) {
        if (DM)
            m_fingerRows = LoginService::fingerprintRows(DM->DBCon);
        zq::offerFingerprintRows(*ZKFPEngX, m_fingerRows);
        // Set only after the rows are loaded and offered to the engine, because fingerCaptured()
        // ignores captures until then.
        m_fingerOn = true;
        hideGroup();
    }
    // This setting hides the password group even if no reader answered the probe.
    const bool cardOnly = golPub && golPub->readCarLogin;
    if (cardOnly)
        hideGroup();
    setWindowTitle(windowTitle() + QStringLiteral("--") + QApplication::applicationDisplayName());
    // With the group hidden the card field gets the focus, so that text followed by Enter reaches
    // Edit1Enter() without a click.
    if (cardOnly || m_groupHidden)
        Edit1->setFocus();
    else
        bsSkinEdit1->setFocus();
}

bool TFrmLogin::eventFilter(QObject *o, QEvent *e)
{
    if (o == lblHint && e->type() == QEvent::MouseButtonDblClick) {
        // Caption capture is an administrator's tool: it starts only once an
        // administrator is logged in.
        m_captureRequested = true;
        // Takes effect at once only if an administrator is already signed in; otherwise
        // m_captureRequested keeps the request for loginSucceeded().
        if (golPub && golPub->IsAdmin && !golPub->OperatorId.isEmpty())
            golPub->CaptionCapture = true;
        return true;
    }
    // The comparison proves that o is one of the two line edits, which makes the cast valid. The
    // press is not consumed, so the field still receives it.
    if ((o == bsSkinEdit1 || o == bsSkinPasswordEdit1) && e->type() == QEvent::MouseButtonPress)
        ShowLoginKeyboard(this, static_cast<QLineEdit *>(o));
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter goes from the number to the password and from there to the login. It is
            // consumed each time, so the dialog does not see it.
            if (o == bsSkinEdit1) {
                bsSkinPasswordEdit1->setFocus();
                return true;
            }
            if (o == bsSkinPasswordEdit1) {
                bsSkinSpeedButton1Click();
                return true;
            }
            if (o == Edit1) {
                Edit1Enter();
                return true;
            }
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFrmLogin::keyPressEvent(QKeyEvent *e)
{
    // Only these three modifiers are compared, so others, such as the keypad flag, do not spoil
    // the match.
    const auto mods = e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    if (e->key() == Qt::Key_F1 && mods == (Qt::ControlModifier | Qt::AltModifier)) {
        // If the group had been hidden, m_adminOnly is set and passed to byPassword() from now on.
        // If it was visible all along, the password login is unchanged.
        if (m_groupHidden)
            m_adminOnly = true;
        bsSkinGroupBox1->setVisible(true);
        bsSkinEdit1->setFocus();
        return;
    }
    if (e->key() == Qt::Key_F1 && mods == Qt::ControlModifier) {
        TFrmLanguageEdit ed(this);
        ed.SectionName = objectName();
        ed.exec();
        // Translating again brings the edited texts into the open window.
        if (golPub)
            golPub->TranslateForm(this);
        return;
    }
    if (e->key() == Qt::Key_F1 && mods == Qt::NoModifier) {
        sptHelp->click();
        return;
    }
    // Routed through the exit button's slot because QDialog's own Esc handling would reject
    // without stopping the timer.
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
    const LoginService::Result r = LoginService::byPassword(DM->DBCon, bsSkinEdit1->text(),
                                                            bsSkinPasswordEdit1->text(), theClock(), m_adminOnly);
    if (r.outcome == LoginService::Outcome::Ok) {
        loginSucceeded(r.op);
        return;
    }
    // A lock tells the user how long to wait. The remaining outcomes share one text that does not
    // say whether the number or the password was wrong.
    switch (r.outcome) {
    case LoginService::Outcome::DbError:
        Messenger::current().error(r.error, QStringLiteral("错误"));
        break;
    case LoginService::Outcome::Locked:
        Messenger::current().error(LoginService::waitText(r.waitSeconds), QStringLiteral("错误"));
        break;
    default:
        Messenger::current().error(LoginService::failureText(), QStringLiteral("错误"));
        break;
    }
    // Both fields are emptied after each kind of failure, so the next attempt starts from the
    // number.
    bsSkinEdit1->clear();
    bsSkinPasswordEdit1->clear();
    bsSkinEdit1->setFocus();
}

void TFrmLogin::bsSkinSpeedButton2Click()
{
    LoginOk = false;
    Timer1->stop();
    reject();
}

void TFrmLogin::Timer1Timer()
{
    // A message box of the card routine runs an event loop; the next ticks must
    // not stack further reads and boxes on top of it.
    if (m_polling || !DM || !golPub || LoginOk)
        return;
    // Without a card key no operator card can be read; saying so every second
    // would bury the window in messages.
    if (golPub->empCardPWD.isEmpty())
        return;
    // Held only around the read, the step that can run a nested event loop. An empty text ends
    // this tick and the next one tries again.
    m_polling = true;
    const QString text = CardRoutines::ReadCardText(golPub->empCardPWD);
    m_polling = false;
    if (text.isEmpty())
        return;
    const LoginService::Result r = LoginService::byUserId(DM->DBCon, text);
    // A card that matches no operator is passed over without a message, as the poll goes on
    // anyway.
    if (r.outcome == LoginService::Outcome::Ok)
        loginSucceeded(r.op);
}

void TFrmLogin::Edit1Enter()
{
    const QString text = Edit1->text();
    if (text.isEmpty() || !DM)
        return;
    const LoginService::Result r = LoginService::byReadCard(DM->DBCon, text);
    if (r.outcome == LoginService::Outcome::Ok) {
        loginSucceeded(r.op);
        return;
    }
    // Emptied so that the next card's text is not appended to the rejected one.
    Edit1->clear();
}

// A capture can arrive before the rows are ready or after a login has succeeded; both are dropped.
void TFrmLogin::fingerCaptured()
{
    if (!m_fingerOn || !DM || LoginOk)
        return;
    const auto key = zq::identifyFingerprint(*ZKFPEngX, m_fingerRows, ZKFPEngX->getTemplateAsString());
    if (!key) {
        Messenger::current().info(QStringLiteral("指纹不匹配，不可以登陆！"), QStringLiteral("提示"));
        return;
    }
    // The key of the matching row is a user id, looked up by the same call as the text of a polled
    // card.
    const LoginService::Result r = LoginService::byUserId(DM->DBCon, *key);
    if (r.outcome == LoginService::Outcome::Ok)
        loginSucceeded(r.op);
}

// The operator's identity is stored in golPub before the log entry is written. A failed log entry
// is reported but does not prevent the login.
void TFrmLogin::loginSucceeded(const OperatorRow &op)
{
    LoggedIn = op;
    // RType 1 marks an administrator; other values give ordinary rights.
    const bool admin = op.RType == 1;
    if (golPub) {
        golPub->OperatorName = op.UName;
        golPub->OperatorId = QString::number(op.U_ID);
        golPub->OperatorNumber = op.UserID;
        if (DM) {
            if (!EventLog::WriteEventLog(DM->DBCon, theClock(), golPub->isLog, op.UName, 0, -1, windowTitle(),
                                         op.UName, QStringLiteral("89001")))
                Messenger::current().error(DM->DBCon.lastError(), QStringLiteral("错误"));
        }
        golPub->IsAdmin = admin;
        if (m_captureRequested && admin)
            golPub->CaptionCapture = true;
    }
    // LoginOk, the stopped timer and the cleared m_fingerOn keep a late tick or capture from
    // logging in a second time. They are set before accept() ends the dialog.
    LoginOk = true;
    Timer1->stop();
    m_fingerOn = false;
    if (FrmInKeyBoard)
        delete FrmInKeyBoard.data();
    accept();
}

#include "moc_FrmLogin.cpp"
