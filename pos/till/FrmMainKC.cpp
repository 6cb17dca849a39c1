/*
 * Runs the till's start screen: it prepares the common object, opens the database and lets
 * operators in by password, card or finger. FormShow does the start-up in a fixed order and
 * returns false after ending the program when a needed step fails. Card and finger events end in
 * identified, which opens the bill screen; the password buttons ask through passwordLogin first
 * and then open the bill screen, the shift form or the settings. m_busy makes the readers ignore
 * input while a bill screen they opened is up.
 */
#include "FrmMainKC.h"
#include "CustomerScreen.h"

#include "AppPaths.h"
#include "Branding.h"
#include "CanYinPublic.h"
#include "CardReader.h"
#include "CardRoutines.h"
#include "Clock.h"
#include "DatabaseOpener.h"
#include "Db.h"
#include "ErrorLog.h"
#include "Fingerprint.h"
#include "FrmBaseLogin.h"
#include "FrmBasePosSet.h"
#include "FrmTillLinkDB.h"
#include "Launcher.h"
#include "Messenger.h"
#include "PosSettings.h"
#include "Registry.h"
#include "Skins.h"
#include "TillDM.h"
#include "TillPaths.h"
#include "TillScreens.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QGuiApplication>
#include <QTimer>
#include <QVBoxLayout>

using zq::core::Messenger;

namespace zq::pos {

namespace {

QPushButton *barButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);   // the wedge reader's box keeps the keyboard
    b->setMinimumSize(120, 64);
    QFont f = b->font();
    f.setPixelSize(20);
    b->setFont(f);
    return b;
}

} // namespace

TFrmMainKC::TFrmMainKC(TDM &dm, const zq::Clock &clock, QWidget *parent)
    : QWidget(parent), m_dm(dm), m_clock(clock)
{
    setObjectName(QStringLiteral("FrmMainKC"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // Closing the window alone need not end the event loop, so the exit is asked for as well.
    // FormShow and the exception handler both end the program through this member.
    endProgram = [this] {
        close();
        QCoreApplication::exit(0);
    };

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("background-color: black; color: white; font-weight: bold; font-size: 24px;"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setScaledContents(true);
    // With the size ignored, a large picture can't force the window's size; the label takes the
    // room left over and scales the picture into it.
    Image1->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    GB = new QWidget(this);
    GB->setObjectName(QStringLiteral("GB"));
    bsSkinGroupBox1 = new QGroupBox(GB);
    bsSkinGroupBox1->setObjectName(QStringLiteral("bsSkinGroupBox1"));
    // A group box has no double-click signal; eventFilter turns the event into the skin change.
    bsSkinGroupBox1->installEventFilter(this);
    bsSkinSpeedButton2 = barButton(bsSkinGroupBox1, "bsSkinSpeedButton2", QStringLiteral("参数设置"));
    sbtTallydesk = barButton(bsSkinGroupBox1, "sbtTallydesk", QStringLiteral("后台管理"));
    sbtClass = barButton(bsSkinGroupBox1, "sbtClass", QStringLiteral("当班交班"));
    sbtClass->setStyleSheet(QStringLiteral("color: red;"));
    bsSkinSpeedButton1 = barButton(bsSkinGroupBox1, "bsSkinSpeedButton1", QStringLiteral("登陆点菜"));
    bsSkinSpeedButton3 = barButton(bsSkinGroupBox1, "bsSkinSpeedButton3", QStringLiteral("退出"));
    Image2 = new QLabel(bsSkinGroupBox1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setFixedSize(64, 80);
    Image2->setVisible(false);
    Edit1 = new QLineEdit(bsSkinGroupBox1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The box must stay visible to receive keys, so it is made one pixel wide instead of hidden.
    Edit1->setFixedWidth(1);
    Edit1->setEchoMode(QLineEdit::Password);   // what a card types is a credential
    auto *bar = new QHBoxLayout(bsSkinGroupBox1);
    for (QWidget *w : {static_cast<QWidget *>(bsSkinSpeedButton2), static_cast<QWidget *>(sbtTallydesk),
                       static_cast<QWidget *>(sbtClass), static_cast<QWidget *>(bsSkinSpeedButton1),
                       static_cast<QWidget *>(bsSkinSpeedButton3), static_cast<QWidget *>(Image2),
                       static_cast<QWidget *>(Edit1)})
        bar->addWidget(w);
    auto *gbLayout = new QHBoxLayout(GB);
    gbLayout->setContentsMargins(0, 0, 0, 0);
    gbLayout->addWidget(bsSkinGroupBox1);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(Label1);
    v->addWidget(Image1, 1);
    v->addWidget(GB);
    v->addWidget(Label2);

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    // One poll a second; the timer is started in FormShow only when a card reader answers.
    Timer2->setInterval(1000);
    ZKFPEngX1 = zq::createFingerprintEngine(this);
    ZKFPEngX1->setObjectName(QStringLiteral("ZKFPEngX1"));

    connect(bsSkinSpeedButton1, &QPushButton::clicked, this, &TFrmMainKC::bsSkinSpeedButton1Click);
    connect(bsSkinSpeedButton2, &QPushButton::clicked, this, &TFrmMainKC::bsSkinSpeedButton2Click);
    connect(sbtClass, &QPushButton::clicked, this, &TFrmMainKC::sbtClassClick);
    connect(sbtTallydesk, &QPushButton::clicked, this, &TFrmMainKC::sbtTallydeskClick);
    connect(bsSkinSpeedButton3, &QPushButton::clicked, this, &TFrmMainKC::bsSkinSpeedButton3Click);
    // The slot runs on returnPressed, so a card's text is handled only once an Enter has followed
    // it.
    connect(Edit1, &QLineEdit::returnPressed, this, &TFrmMainKC::Edit1KeyDown);
    connect(Timer2, &QTimer::timeout, this, &TFrmMainKC::Timer2Timer);
    connect(ZKFPEngX1, &zq::FingerprintEngine::captured, this, &TFrmMainKC::ZKFPEngX1Capture);
    connect(ZKFPEngX1, &zq::FingerprintEngine::imageReceived, this, &TFrmMainKC::ZKFPEngX1ImageReceived);
}

// The global pointer is cleared only if it still points at this window's object, so another
// owner's pointer is left alone.
TFrmMainKC::~TFrmMainKC()
{
    if (golPub == m_pub.get())
        golPub = nullptr;
}

// Practice mode or the sample marker is enough on its own to choose the sample database.
// PracticeMode has to be read before this is asked.
QString TFrmMainKC::databaseName() const
{
    const bool sample = (m_pub && m_pub->PracticeMode) || zq::hasMarker(QStringLiteral("sample"));
    return sample ? zq::core::DatabaseOpener::sampleName() : zq::core::DatabaseOpener::liveName();
}

void TFrmMainKC::fail(const QString &text)
{
    Messenger::current().error(text, QStringLiteral("错误"));
}

// Later steps build on earlier ones: the options need the open database, and the look needs the
// common object. A false return means endProgram has already been called, so the caller must not
// go on.
bool TFrmMainKC::FormShow()
{
    // 1-6: the object every window reaches, the picture, the edition and the modes.
    m_busy = false;
    m_pub = std::make_unique<TCanYinPublic>(m_dm.DBCon, m_clock);
    // Set straight after the object is made, since a repeated call replaces the previous object
    // and would leave the global pointer dangling.
    golPub = m_pub.get();
    m_pub->IsHeadOffice = true;
    m_pub->AppPath = zq::appDir() + QLatin1Char('/');
    const QString picture = findCaseless(QStringLiteral("KPOS/main.jpg"));
    QPixmap pm;
    if (!picture.isEmpty() && pm.load(picture))
        Image1->setPixmap(pm);
    m_pub->NetEdition = zq::hasMarker(QStringLiteral("net"));
    // The back-office button is offered only where its program lies in the application folder.
    sbtTallydesk->setVisible(QFileInfo::exists(zq::appFile(QStringLiteral("Tallydesk"))));
    if (m_pub->NetEdition)
        zq::Launcher::startProgram(QStringLiteral("Picferry"));
    if (!zq::hasMarker(QStringLiteral("Master")))
        m_pub->IsHeadOffice = false;

    // 7-8: a finger or a card reader takes the place of the password.
    const bool noCard = zq::hasMarker(QStringLiteral("noCard"));
    // An engine that returns 0 is ready; any other result leaves finger login off. The noCard
    // marker switches off both the finger and the card reader.
    if (!noCard && ZKFPEngX1->initEngine() == 0) {
        ZKFPEngX1->setImageDirection(true);
        Image2->setVisible(true);
        // The engine must identify fingers here, so an enrolment still under way is cancelled
        // first.
        if (ZKFPEngX1->isRegister())
            ZKFPEngX1->cancelEnroll();
        m_fingerLogin = true;
        bsSkinSpeedButton1->setVisible(false);
        bsSkinSpeedButton2->setVisible(false);
    }
    // Probed independently of the finger engine, so a station may use both. The buttons for
    // ordering and settings go away in either case.
    if (!noCard && zq::cardReader().probe() == zq::card::Ok) {
        bsSkinSpeedButton1->setVisible(false);
        bsSkinSpeedButton2->setVisible(false);
        Timer2->start();
    }

    // 9-11: practice mode, the database, the options.
    readPracticeMode();
    // Practice mode is read just before because it decides which database is opened.
    if (!ConnectDatabase()) {
        Timer2->stop();
        endProgram();
        return false;
    }
    // A reader that compares on the device needs the stored fingers before the first one comes.
    if (m_fingerLogin)
        zq::offerFingerprintRows(*ZKFPEngX1, TillLogin::fingerprintRows(m_dm.DBCon));
    QString error;
    // A failure is logged and shown through the exception handler, then the program ends: without
    // the options the till isn't run.
    if (!m_pub->LoadOptions(&error)) {
        ApplicationEvents1Exception(error);
        Timer2->stop();
        endProgram();
        return false;
    }
    sbtClass->setVisible(m_pub->GathClass);

    // 12-16: the look.
    showMaximized();
    // Runs after the options are loaded and before the advertising screen is made.
    applyLook();
    // 14: the advertising screen, shown on the customers' monitor until the program
    // ends. A till with one monitor has nowhere to show it: it would cover the till.
    if (PosSettings::check(QStringLiteral("bsSkinCheckRadioBox7")) && CustomerScreen::maker() && !m_adScreen) {
        // The message about a single monitor is given once per window, even if FormShow runs
        // again.
        if (QGuiApplication::screens().size() < 2) {
            if (!m_toldOneMonitor) {
                m_toldOneMonitor = true;
                m_pub->ShowMessageById(QStringLiteral("1980"), false, this);
            }
        } else {
            // The maker may return null, in which case nothing is shown; a later FormShow would
            // then try again, as m_adScreen is still empty.
            m_adScreen.reset(CustomerScreen::maker()());
            if (m_adScreen)
                m_adScreen->show();
        }
    }
    markLearningSet();
    // With this option on, the password buttons are hidden even if no reader was found above.
    if (m_pub->readCarLogin) {
        bsSkinSpeedButton1->setVisible(false);
        bsSkinSpeedButton2->setVisible(false);
    }

    // 17: a branch whose members live on the head office's card server.
    if (!m_pub->IsHeadOffice && m_pub->CardServerMode)
        m_pub->ResolveCardServer();

    // 18-19.
    Edit1->setFocus();
    // Only the network edition is checked here, as the last step, and a mismatch ends the program.
    if (m_pub->NetEdition && !m_pub->CheckServerDate()) {
        fail(QStringLiteral("跟服务器时间不对应，不可以运行，请纠正系统时间！"));
        Timer2->stop();
        endProgram();
        return false;
    }
    return true;
}

// Called at start and again after the settings form, so the button's caption shows which mode the
// next login enters.
void TFrmMainKC::readPracticeMode()
{
    m_pub->PracticeMode = PosSettings::check(QStringLiteral("CBLX"));
    bsSkinSpeedButton1->setText(m_pub->PracticeMode ? QStringLiteral("练习模式") : QStringLiteral("登陆点菜"));
}

// The check on the ending keeps the mark from being added twice when the method runs again on the
// same title.
void TFrmMainKC::markLearningSet()
{
    static const QString mark = QStringLiteral("-[学习帐套]");
    if (zq::hasMarker(QStringLiteral("sample")) && !Label1->text().endsWith(mark))
        Label1->setText(Label1->text() + mark);
}

void TFrmMainKC::applyLook()
{
    // title: absent keeps the built-in look, empty is stored skin 2, "0".."4" are 1..5.
    const QString title = PosSettings::text(QStringLiteral("title"));
    if (title.isEmpty()) {
        zq::core::Skins::apply(2);
    } else if (title.size() == 1 && title.at(0) >= QLatin1Char('0') && title.at(0) <= QLatin1Char('4')) {
        // "0" gives skin 1 and "4" gives skin 5. Any other text, such as "7" or "12", leaves the
        // skin as it is.
        zq::core::Skins::apply(title.toInt() + 1);
    }
    // Panels 1 and 2 of the settings form: the colour of the function keys and the colour of their
    // font.
    m_pub->ButtonColor = PosSettings::integer(QStringLiteral("panel1"));
    m_pub->ButtonFontColor = PosSettings::integer(QStringLiteral("panel2"));
    m_pub->ApplyButtonColors(this);
    // Appended after the station's colours are applied, so that the shift button's red comes last.
    sbtClass->setStyleSheet(sbtClass->styleSheet() + QStringLiteral(" color: red;"));
}

// Reads the brand, closes the present connection and opens the database that databaseName picks.
// The ways to open it are tried as a choice, not in turn: a set openDatabase, the network edition,
// or the standalone file. On false the reason has been shown, except when the link dialog was left
// without a link.
bool TFrmMainKC::ConnectDatabase()
{
    // Branding from the station file.
    QString error;
    // The station file is opened once and stays open, while the main database is reopened at each
    // call.
    if (!m_dm.OEMCon.isOpen())
        zq::core::DatabaseOpener::openStationFile(m_dm.OEMCon, zq::appFile(QStringLiteral("tmp/Temp.db")),
                                                  QStringLiteral("local/temp.sql"), QStringLiteral("DBOEM"), &error);
    // Without a brand record the titles keep what they had; this isn't treated as a failure.
    if (const auto brand = zq::core::Branding::load(m_dm.OEMCon)) {
        setWindowTitle(brand->title + QStringLiteral(" ver:") + brand->version.toPlainString());
        Label1->setText(brand->title);
        Label2->setText(brand->company + QLatin1Char(' '));
        m_pub->CompanyLine = brand->company;
        QApplication::setApplicationDisplayName(brand->title);
    }

    // Closed first because the name may have changed since the last call, for instance after
    // practice mode was switched.
    m_dm.DBCon.close();
    const QString name = databaseName();
    // When set, this function replaces both the network and the standalone way, including the date
    // check of the network one.
    if (openDatabase) {
        if (!openDatabase(m_dm.DBCon, name, &error)) {
            fail(QStringLiteral("无法连接数据库，请向启动软件后台或服务器！"));
            return false;
        }
        return true;
    }
    if (m_pub->NetEdition) {
        // An empty server name skips the attempt to connect, and the operator is then asked in the
        // link dialog.
        const QString server = zq::Registry::read(QStringLiteral("DBServer"));
        bool linked = !server.isEmpty()
            && zq::core::DatabaseOpener::openNetwork(m_dm.DBCon, server, zq::Registry::read(QStringLiteral("DBUser")),
                                                     zq::Registry::readSecret(QStringLiteral("DBPWD")), name, &error,
                                                     false);
        if (linked) {
            const auto day = serverToday(m_dm.DBCon);
            // A server day that can't be read is refused just like a different one, so the till
            // doesn't run on an unconfirmed date.
            if (!day || *day != m_clock.today()) {
                fail(QStringLiteral("此机时间日期与服务器不统一，不可以运行！"));
                return false;
            }
        } else if (zq::core::DatabaseOpener::isSchemaRefusal(error)) {
            // A schema refusal can't be cured by entering another server login, so it is shown and
            // the link dialog is skipped.
            fail(error);
            return false;
        } else {
            TFrmLinkDB dlg(m_dm.DBCon, name, this);
            dlg.exec();
            // Both are needed: the dialog must report a link and the connection must really be
            // open.
            if (!dlg.Linked || !m_dm.DBCon.isOpen())
                return false;
        }
        return true;
    }
    if (!zq::core::DatabaseOpener::openStandalone(m_dm.DBCon, zq::appDir(), name)) {
        const QString why = m_dm.DBCon.lastError();
        // A schema refusal is shown in its own words; all other failures get the general message.
        fail(zq::core::DatabaseOpener::isSchemaRefusal(why) ? why : QStringLiteral("无法连接数据库，请向启动软件后台或服务器！"));
        return false;
    }
    return true;
}

// Runs the login dialog modally. On success the dialog has already put the operator into the
// common object, so callers need only the yes or no.
bool TFrmMainKC::passwordLogin(bool adminMode)
{
    TFrmBaseLogin login(*m_pub, this);
    login.AdminMode = adminMode;
    login.exec();
    // Given back after success and failure alike, or the next card would type into nothing.
    Edit1->setFocus();
    return login.LoginOk;
}

// Opens the bill screen for true and the shift form for false, and comes back when it is closed.
// The caller has to have logged an operator in.
void TFrmMainKC::openScreen(bool bill)
{
    const TillScreens::Maker &make = bill ? TillScreens::billScreen() : TillScreens::shiftForm();
    // A program that installed no maker for this screen gets a message instead of an empty call.
    if (!make) {
        TCanYinPublic::ShowDialogText(bill ? QStringLiteral("本机尚未安装点菜界面") : QStringLiteral("本机尚未安装当班交班界面"),
                                      false, this);
        Edit1->setFocus();
        return;
    }
    // The window is the dialog's parent and may delete it while exec() runs. The guarded pointer
    // turns null then, so the delete below does nothing instead of freeing it twice.
    QPointer<QDialog> dlg = make(*m_pub, this);
    if (dlg) {
        dlg->exec();
        delete dlg;
    }
    Edit1->setFocus();
}

void TFrmMainKC::bsSkinSpeedButton1Click()
{
    if (!passwordLogin(false))
        return;
    // Loaded after the login and before the bill screen, as identified does for cards and fingers.
    m_pub->LoadOpenShift();
    openScreen(true);
}

// Needs an administrator's login. The inner block destroys the settings form before its effects
// are applied.
void TFrmMainKC::bsSkinSpeedButton2Click()
{
    if (!passwordLogin(true))
        return;
    {
        TFrmBasePosSet settings(this);
        settings.exec();
    }
    // Saved or not, the station's look, practice mode and connection follow the file.
    applyLook();
    readPracticeMode();
    ConnectDatabase();
    // Connecting wrote the brand's title over the mark.
    markLearningSet();
    Edit1->setFocus();
}

void TFrmMainKC::sbtClassClick()
{
    if (passwordLogin(false))
        openScreen(false);
}

// A back office that is already running is brought forward; a new one is started only if that
// fails.
void TFrmMainKC::sbtTallydeskClick()
{
    if (!zq::Launcher::bringToFront(QStringLiteral("Tallydesk")))
        zq::Launcher::startProgram(QStringLiteral("Tallydesk"));
}

void TFrmMainKC::bsSkinSpeedButton3Click()
{
    // Stopped before closing, so no card poll starts while the window goes away.
    Timer2->stop();
    close();
}

// The common end of card, finger and card-box logins. Ok opens the bill screen, NoRight fills the
// operator fields but only shows a message, and a database error is reported.
void TFrmMainKC::identified(const TillLogin::Result &r)
{
    if (r.outcome == TillLogin::Outcome::DbError) {
        fail(r.error);
        return;
    }
    if (r.outcome != TillLogin::Outcome::Ok && r.outcome != TillLogin::Outcome::NoRight)
        return;   // nobody, or several: nothing happens
    m_pub->OperatorId = QString::number(r.op.U_ID);
    m_pub->OperatorName = r.op.UName;
    m_pub->PosRight = r.op.PosRight;
    if (r.outcome == TillLogin::Outcome::NoRight) {
        TCanYinPublic::ShowDialogText(QStringLiteral("你没有操作此功能的权限！"), false, this);
        Edit1->setFocus();
        return;
    }
    // Held until the bill screen closes, so a card or finger presented meanwhile doesn't open a
    // second one on top.
    m_busy = true;
    m_pub->LoadOpenShift();
    openScreen(true);
    m_busy = false;
}

void TFrmMainKC::Edit1KeyDown()
{
    const QString text = Edit1->text();
    // Cleared before anything else, even when the input is ignored, so the next card doesn't
    // append to this one's text.
    Edit1->clear();
    if (text.isEmpty() || m_busy)
        return;
    identified(TillLogin::byReadCard(m_dm.DBCon, text));
}

// A tick is dropped, not queued, while a bill screen opened by a reader is up or a read is still
// running; the next one comes a second later.
void TFrmMainKC::Timer2Timer()
{
    if (m_busy || m_polling)
        return;
    CardLogin();
}

// Reads the card once. No text means no login attempt; otherwise the text is looked up as a user
// id, unlike the card box, whose text is looked up as a card.
void TFrmMainKC::CardLogin()
{
    if (!m_pub)
        return;
    if (m_pub->empCardPWD.isEmpty()) {
        // Without the operator card key no card can be read: said once, and the
        // poll stops instead of repeating the message every second.
        Timer2->stop();
        TCanYinPublic::ShowDialogText(QStringLiteral("读卡密码错误，请检查"), false, this);
        return;
    }
    // Set only around the read, so a tick that arrives during it can't start another one.
    m_polling = true;
    const QString text = TCanYinPublic::ReadCardText(m_pub->empCardPWD);
    m_polling = false;
    if (text.isEmpty())
        return;
    identified(TillLogin::byUserId(m_dm.DBCon, text));
}

void TFrmMainKC::ZKFPEngX1Capture()
{
    if (m_busy || !m_fingerLogin)
        return;
    // The stored fingers are read from the database for each capture, so a finger enrolled since
    // the start is known at once. The match yields a user id, which then takes the same way as a
    // card's.
    const auto key = zq::identifyFingerprint(*ZKFPEngX1, TillLogin::fingerprintRows(m_dm.DBCon),
                                             ZKFPEngX1->getTemplateAsString());
    if (!key) {
        TCanYinPublic::ShowDialogText(QStringLiteral("指纹不匹配，不可以登陆！"), false, this);
        return;
    }
    identified(TillLogin::byUserId(m_dm.DBCon, *key));
}

// Draws the engine's image onto a white pixmap of the label's size; the painter must be ended
// before the pixmap is handed to the label.
void TFrmMainKC::ZKFPEngX1ImageReceived()
{
    QPixmap pm(Image2->size());
    pm.fill(Qt::white);
    QPainter p(&pm);
    ZKFPEngX1->printImageAt(&p, 0, 0, Image2->width(), Image2->height());
    p.end();
    Image2->setPixmap(pm);
}

void TFrmMainKC::bsSkinGroupBox1DblClick()
{
    // Steps through 1 to Skins::Count and around: at Count the remainder is 0 and the next skin is
    // 1. Nothing is saved, so the stored theme returns with the next applyLook.
    m_skin = m_skin % zq::core::Skins::Count + 1;
    bsSkinGroupBox1->setTitle(QString::number(m_skin));
    zq::core::Skins::apply(m_skin);
}

// Logs the message before showing it, so the entry exists even if the program ends next.
void TFrmMainKC::ApplicationEvents1Exception(const QString &message)
{
    zq::ErrorLog::append(PosSettings::logSection(), message, m_clock.now());
    Messenger::current().info(message);
    // Six zeros in a row anywhere in the text count as a memory fault: a second message follows
    // and the program ends. Other errors leave the till running.
    if (message.contains(QLatin1String("000000"))) {
        Messenger::current().info(QStringLiteral("系统内存地址冲突，系统退出，请重新启动软件！"));
        endProgram();
    }
}

bool TFrmMainKC::eventFilter(QObject *o, QEvent *e)
{
    if (o == bsSkinGroupBox1 && e->type() == QEvent::MouseButtonDblClick) {
        bsSkinGroupBox1DblClick();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void TFrmMainKC::changeEvent(QEvent *e)
{
    // The base class handles the change first. The window is then maximised from the event loop
    // rather than inside this handler, which would change the state again while the present change
    // is still being delivered.
    QWidget::changeEvent(e);
    // The start screen always fills the screen.
    if (e->type() == QEvent::WindowStateChange && isVisible() && !(windowState() & Qt::WindowMaximized))
        QTimer::singleShot(0, this, [this] { showMaximized(); });
}

} // namespace zq::pos

#include "moc_FrmMainKC.cpp"
