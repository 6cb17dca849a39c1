/*
 * Registers, checks and clears the cards and fingerprints that identify operators and employees,
 * and changes an employee's password. Three dialogs work on one person: the caller sets PersonId
 * and IsEmployee before showing, FormShow loads m_person through openPerson, and the handlers that
 * store something do nothing useful without it. They write through PersonCards on the connection
 * in DM and update m_person only after the database has accepted the write. The check window lists
 * both kinds of people and narrows the lists by a polled card, a typed card text or a finger, so
 * it depends on which field the registration dialogs filled.
 */
#include "FrmOperatorCards.h"
#include "AdminGate.h"
#include "CanYinPublic.h"
#include "CardReader.h"
#include "CardRoutines.h"
#include "DM.h"
#include "Fingerprint.h"
#include "IdentifyWidgets.h"
#include "Messenger.h"
#include "Modules.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace zq::core;

namespace {

QPushButton *button(const QString &text, const QString &name, QWidget *parent)
{
    return TFrmBase::makeButton(parent, name, text);
}

void info(const QString &text)
{
    Messenger::current().info(text, QStringLiteral("提示"));
}

// Card key from the options, or an empty string while golPub is not set. Timer1Timer takes an
// empty key as "do not read cards".
QString empCardKey()
{
    return golPub ? golPub->empCardPWD : QString();
}

} // namespace

// ---------------------------------------------------------------------------

TFrmBasePersonDialog::TFrmBasePersonDialog(QWidget *parent) : TFrmBase(parent) {}

// Fills m_person from PersonId. A missing database connection is handled like an unknown person:
// m_person stays empty, and the handlers test for that before they store anything.
bool TFrmBasePersonDialog::openPerson()
{
    const auto kind = IsEmployee ? PersonCards::Kind::Employee : PersonCards::Kind::Operator;
    m_person = DM ? PersonCards::find(DM->DBCon, kind, PersonId) : std::nullopt;
    if (!m_person) {
        info(IsEmployee ? QStringLiteral("员工没找到，请重新操作") : QStringLiteral("操作员没找到，请重新操作"));
        // Queued because this runs inside FormShow: the dialog is rejected once control is back in
        // the event loop, not while it is still being shown.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        return false;
    }
    // The plain title is kept from the first show, so that showing the dialog again for someone
    // else gives 卡登记【B】 and not 卡登记【A】【B】.
    if (m_caption.isEmpty())
        m_caption = windowTitle();
    setWindowTitle(m_caption + QStringLiteral("【") + m_person->name + QStringLiteral("】"));
    return true;
}

// ---------------------------------------------------------------------------

TFrmBaseOperatorCard::TFrmBaseOperatorCard(QWidget *parent) : TFrmBasePersonDialog(parent)
{
    setObjectName(QStringLiteral("FrmBaseOperatorCard"));
    setWindowTitle(QStringLiteral("制作操作员登陆卡"));

    bsSkinGroupBox1 = new QGroupBox(QStringLiteral("卡初始化操作"), this);
    bsSkinGroupBox1->setObjectName(QStringLiteral("bsSkinGroupBox1"));
    edtOldKey = new QLineEdit(bsSkinGroupBox1);
    edtOldKey->setObjectName(QStringLiteral("edtOldKey"));
    edtOldKey->setEchoMode(QLineEdit::Password);
    lblNote = new QLabel(QStringLiteral("新卡密码默认为空"), bsSkinGroupBox1);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    edtNewKey = new QLineEdit(bsSkinGroupBox1);
    edtNewKey->setObjectName(QStringLiteral("edtNewKey"));
    edtNewKey->setEchoMode(QLineEdit::Password);
    // Read-only and out of the focus order: the new key is the one from the options, filled in by
    // FormShow, and cannot be typed here.
    edtNewKey->setReadOnly(true);
    edtNewKey->setFocusPolicy(Qt::NoFocus);
    btnInit = button(QStringLiteral("初始化"), QStringLiteral("btnInit"), bsSkinGroupBox1);
    auto *g = new QGridLayout(bsSkinGroupBox1);
    g->addWidget(new QLabel(QStringLiteral("原密码"), bsSkinGroupBox1), 0, 0);
    g->addWidget(edtOldKey, 0, 1);
    g->addWidget(lblNote, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("新密码"), bsSkinGroupBox1), 1, 0);
    g->addWidget(edtNewKey, 1, 1);
    g->addWidget(btnInit, 1, 2);

    btnMake = button(QStringLiteral("制作卡"), QStringLiteral("btnMake"), this);
    btnExit = button(QStringLiteral("退出"), QStringLiteral("btnExit"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnMake);
    buttons->addWidget(btnExit);
    auto *v = new QVBoxLayout(this);
    v->addWidget(bsSkinGroupBox1);
    v->addLayout(buttons);

    connect(btnInit, &QPushButton::clicked, this, &TFrmBaseOperatorCard::btnInitClick);
    connect(btnMake, &QPushButton::clicked, this, &TFrmBaseOperatorCard::btnMakeClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

// The key is shown even when the person is not found; openPerson then closes the dialog by itself,
// so its result is not needed here.
void TFrmBaseOperatorCard::FormShow()
{
    edtNewKey->setText(empCardKey());
    openPerson();
}

// Changes the key of the card from the typed old one to the key of the options. This concerns the
// card alone, so it needs no person, and the success message appears only when ChangeCardKey
// returns true.
void TFrmBaseOperatorCard::btnInitClick()
{
    if (!DM)
        return;
    if (CardRoutines::ChangeCardKey(DM->DBCon, edtOldKey->text(), empCardKey(), QString()))
        showNumberedMessage(QStringLiteral("1123"), false, this);
}

// The two kinds use the card in opposite directions. For an operator the number is written to the
// card; for an employee the card is only read and its text is stored as ReadCard. Timer1Timer of
// the check window relies on this difference.
void TFrmBaseOperatorCard::btnMakeClick()
{
    if (!m_person || !DM)
        return;
    // Someone already marked as having a card gets a question first; answering no leaves both card
    // and database untouched.
    if (m_person->isCard && !showNumberedMessage(QStringLiteral("1124"), true, this))
        return;
    if (!IsEmployee) {
        // The card is written before the database is marked, so a failed write never leaves an
        // operator marked as having a card. If the marking fails instead, the card already carries
        // the number while isCard stays unchanged.
        if (!CardRoutines::WriteCardText(empCardKey(), m_person->number))
            return;
        if (!PersonCards::markCardMade(DM->DBCon, *m_person)) {
            Messenger::current().error(DM->DBCon.lastError(), QStringLiteral("错误"));
            return;
        }
        // Keeps the loaded person in step with the database, so that a second press in the same
        // dialog asks before making another card.
        m_person->isCard = true;
    } else {
        const QString text = CardRoutines::ReadCardText(empCardKey());
        // An empty text means nothing was read; stopping here keeps a ReadCard stored earlier from
        // being overwritten with nothing.
        if (text.isEmpty())
            return;
        if (!PersonCards::setReadCard(DM->DBCon, *m_person, text)) {
            Messenger::current().error(DM->DBCon.lastError(), QStringLiteral("错误"));
            return;
        }
        m_person->readCard = text;
    }
    showNumberedMessage(QStringLiteral("1125"), false, this);
}

// ---------------------------------------------------------------------------

TFrmBaseOperatorHand::TFrmBaseOperatorHand(QWidget *parent) : TFrmBasePersonDialog(parent)
{
    setObjectName(QStringLiteral("FrmBaseOperatorHand"));
    setWindowTitle(QStringLiteral("操作员登记指纹"));
    // The engine is created with the dialog but started only in FormShow, after the person has
    // been found.
    ZKFPEngX = zq::createFingerprintEngine(this);
    ZKFPEngX->setObjectName(QStringLiteral("ZKFPEngX"));

    rgFinger = new QGroupBox(QStringLiteral("请用三个不同手指登记"), this);
    rgFinger->setObjectName(QStringLiteral("rgFinger"));
    auto *rl = new QHBoxLayout(rgFinger);
    const QString names[3] = {QStringLiteral("手指一"), QStringLiteral("手指二"), QStringLiteral("手指三")};
    for (int i = 0; i < 3; ++i) {
        rbFinger[i] = new QRadioButton(names[i], rgFinger);
        rbFinger[i]->setObjectName(QStringLiteral("rbFinger%1").arg(i + 1));
        rl->addWidget(rbFinger[i]);
    }
    // One finger is chosen from the start, so btnEnroll can be pressed at once.
    rbFinger[0]->setChecked(true);
    imgFinger = new QLabel(this);
    imgFinger->setObjectName(QStringLiteral("imgFinger"));
    imgFinger->setFixedSize(96, 120);
    btnEnroll = button(QStringLiteral("开始登记"), QStringLiteral("btnEnroll"), this);
    btnExit = button(QStringLiteral("退出"), QStringLiteral("btnExit"), this);
    StatusBar1 = new QLabel(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setFrameShape(QFrame::StyledPanel);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(imgFinger);
    buttons->addStretch();
    buttons->addWidget(btnEnroll);
    buttons->addWidget(btnExit);
    auto *v = new QVBoxLayout(this);
    v->addWidget(rgFinger);
    v->addLayout(buttons);
    v->addWidget(StatusBar1);

    connect(btnEnroll, &QPushButton::clicked, this, &TFrmBaseOperatorHand::btnEnrollClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(ZKFPEngX, &zq::FingerprintEngine::featureInfo, this, [this](int quality) {
        // Features reported outside an enrolment are ignored, so they do not put a count of
        // remaining presses in the status line.
        if (!ZKFPEngX->isRegister())
            return;
        // The count shown is enrollIndex less one: an index of 3 reads as 2 more presses. Quality
        // 0 counts as good; every other value asks for the finger to be placed better.
        StatusBar1->setText(QStringLiteral("还需要按指纹器：【%1】 次!").arg(ZKFPEngX->enrollIndex() - 1)
                            + QStringLiteral(" 上次指纹质量：")
                            + (quality == 0 ? QStringLiteral(" 合格") : QStringLiteral(" 不好，请放好手指位置")));
    });
    connect(ZKFPEngX, &zq::FingerprintEngine::enrolled, this, &TFrmBaseOperatorHand::enrolled);
    connect(ZKFPEngX, &zq::FingerprintEngine::fingerTouching, this,
            [this] { StatusBar1->setText(QStringLiteral("手指接触指纹仪")); });
    connect(ZKFPEngX, &zq::FingerprintEngine::fingerLeaving, this,
            [this] { StatusBar1->setText(QStringLiteral("手指离开指纹仪")); });
    connect(ZKFPEngX, &zq::FingerprintEngine::imageReceived, this, [this] { showFingerImage(ZKFPEngX, imgFinger); });
}

// Gives the chosen finger counted from 1, as setFinger and the messages use it; isHand counts from
// 0, hence the k - 1 in the callers. With no button checked it falls back to finger 1.
int TFrmBaseOperatorHand::finger() const
{
    for (int i = 0; i < 3; ++i)
        if (rbFinger[i]->isChecked())
            return i + 1;
    return 1;
}

void TFrmBaseOperatorHand::FormShow()
{
    if (!openPerson())
        return;
    ZKFPEngX->setImageDirection(true);
    // A result other than 0 is taken as no device. The dialog stays open with enrolment disabled,
    // so it can only be left.
    if (ZKFPEngX->initEngine() != 0) {
        info(QStringLiteral("没有指纹设备，不可以操作"));
        btnEnroll->setEnabled(false);
    }
}

void TFrmBaseOperatorHand::btnEnrollClick()
{
    // The button's own text is the state: 取消 means an enrolment is running and this press ends it.
    // Whoever changes or translates the caption must change this test and the places that set it
    // together.
    if (btnEnroll->text() == QStringLiteral("取消")) {
        // Leaving the enrolment too, so that later presses store nothing.
        ZKFPEngX->cancelEnroll();
        m_enrolFinger = 0;
        btnEnroll->setText(QStringLiteral("开始登记"));
        return;
    }
    if (!m_person)
        return;
    const int k = finger();
    // A finger already registered is replaced only after a confirmation, asked before any state
    // changes, so that a no leaves the dialog idle.
    if (m_person->isHand[k - 1] && !showNumberedMessage(QStringLiteral("1129"), true, this))
        return;
    btnEnroll->setText(QStringLiteral("取消"));
    // The finger is fixed at the start. Choosing another radio button during the presses does not
    // change where the template goes: start with finger 2, switch to 3, and it is still stored as
    // finger 2.
    m_enrolFinger = k;
    info(QStringLiteral("请把手指%1按在指纹器里，操作过程见状态栏提示！").arg(k));
    // Comes last, so that the button, m_enrolFinger and the instruction are in place before the
    // engine can report anything.
    ZKFPEngX->beginEnroll();
}

// End of an enrolment, good or bad. The finger is copied and the dialog reset to idle first, so
// that each exit below leaves it ready for another attempt.
void TFrmBaseOperatorHand::enrolled(bool ok)
{
    const int k = m_enrolFinger;
    m_enrolFinger = 0;
    btnEnroll->setText(QStringLiteral("开始登记"));
    // A k of 0 means no enrolment is pending, for instance after a cancel; a result arriving then
    // is reported as failed and not stored under any finger.
    if (!ok || k == 0 || !m_person || !DM) {
        Messenger::current().error(QStringLiteral("登记失败"), QStringLiteral("警告"));
        return;
    }
    if (!PersonCards::setFinger(DM->DBCon, *m_person, k, ZKFPEngX->getTemplateAsString())) {
        Messenger::current().error(DM->DBCon.lastError(), QStringLiteral("错误"));
        return;
    }
    m_person->isHand[k - 1] = true;
    info(QStringLiteral("手指%1登记成功！").arg(k));
}

// ---------------------------------------------------------------------------

TFrmBaseOperatorReadCard::TFrmBaseOperatorReadCard(QWidget *parent) : TFrmBasePersonDialog(parent)
{
    setObjectName(QStringLiteral("FrmBaseOperatorReadCard"));
    setWindowTitle(QStringLiteral("卡登记"));
    lblSwipe = new QLabel(QStringLiteral("请刷卡...."), this);
    lblSwipe->setObjectName(QStringLiteral("lblSwipe"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    btnExit = button(QStringLiteral("退出"), QStringLiteral("btnExit"), this);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // The label changes every 500 ms, so one full blink takes a second.
    Timer1->setInterval(500);
    auto *v = new QVBoxLayout(this);
    v->addWidget(lblSwipe);
    v->addWidget(Edit1);
    v->addWidget(btnExit, 0, Qt::AlignRight);
    connect(Timer1, &QTimer::timeout, this, [this] { lblSwipe->setVisible(!lblSwipe->isVisible()); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // The filter sees the Enter key before the line edit and the dialog do, which is how the end
    // of a card text is recognised.
    Edit1->installEventFilter(this);
}

void TFrmBaseOperatorReadCard::FormShow()
{
    if (!openPerson())
        return;
    Timer1->start();
    Edit1->setFocus();
}

bool TFrmBaseOperatorReadCard::eventFilter(QObject *o, QEvent *e)
{
    if (o == Edit1 && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QString text = Edit1->text();
            // Enter on an empty field stores nothing and leaves the dialog waiting for a card.
            if (!text.isEmpty() && m_person && DM) {
                if (!PersonCards::setReadCard(DM->DBCon, *m_person, text)) {
                    Messenger::current().error(DM->DBCon.lastError(), QStringLiteral("错误"));
                    // After a database error the dialog stays open with the text still in the
                    // field, so Enter can be pressed again.
                    return true;
                }
                m_person->readCard = text;
                info(QStringLiteral("只读卡登记成功！"));
                accept();
            }
            // Enter is consumed even when nothing was stored; passed on, it could reach the dialog
            // and press a default button such as 退出.
            return true;
        }
    }
    return TFrmBasePersonDialog::eventFilter(o, e);
}

// ---------------------------------------------------------------------------

static QTableWidget *makeGrid(const QStringList &titles, const QString &name, QWidget *parent)
{
    auto *g = new QTableWidget(0, int(titles.size()), parent);
    g->setObjectName(name);
    g->setHorizontalHeaderLabels(titles);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setVisible(false);
    // Actions added to the grid become its right-click menu; this is how the two clear actions are
    // reached.
    g->setContextMenuPolicy(Qt::ActionsContextMenu);
    return g;
}

TFrmBaseCarCheck::TFrmBaseCarCheck(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseCarCheck"));
    setWindowTitle(QStringLiteral("卡检查"));

    auto *boxUser = new QGroupBox(QStringLiteral("操作员列表"), this);
    gridUser = makeGrid({QStringLiteral("编号"), QStringLiteral("操作员")}, QStringLiteral("gridUser"), boxUser);
    (new QVBoxLayout(boxUser))->addWidget(gridUser);
    auto *boxEmp = new QGroupBox(QStringLiteral("员工列表"), this);
    gridEmp = makeGrid({QStringLiteral("编号"), QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("经理")},
                       QStringLiteral("gridEmp"), boxEmp);
    (new QVBoxLayout(boxEmp))->addWidget(gridEmp);

    actClearUser = new QAction(QStringLiteral("清除登记信息"), this);
    actClearUser->setObjectName(QStringLiteral("actClearUser"));
    gridUser->addAction(actClearUser);
    actClearEmp = new QAction(QStringLiteral("清除登记信息"), this);
    actClearEmp->setObjectName(QStringLiteral("actClearEmp"));
    gridEmp->addAction(actClearEmp);

    // The card field, finger image, timer and engine come ready-made from IdentifyWidgets; this
    // window only places them and connects their signals.
    const IdentifyWidgets id = IdentifyWidgets::make(this, QStringLiteral("点这里刷卡"));
    Edit1 = id.edit;
    imgFinger = id.image;
    Timer1 = id.timer;
    ZKFPEngX = id.engine;
    lblSwipe = new QLabel(QStringLiteral("请刷卡"), this);
    lblSwipe->setObjectName(QStringLiteral("lblSwipe"));
    rgCheck = new QGroupBox(QStringLiteral("指纹检查"), this);
    rgCheck->setObjectName(QStringLiteral("rgCheck"));
    rbUser = new QRadioButton(QStringLiteral("检查操作员"), rgCheck);
    rbUser->setObjectName(QStringLiteral("rbUser"));
    rbEmp = new QRadioButton(QStringLiteral("检查员工"), rgCheck);
    rbEmp->setObjectName(QStringLiteral("rbEmp"));
    rbEmp->setChecked(true);
    auto *rl = new QHBoxLayout(rgCheck);
    rl->addWidget(rbUser);
    rl->addWidget(rbEmp);

    auto *top = new QHBoxLayout;
    top->addWidget(lblSwipe);
    top->addWidget(Edit1);
    top->addWidget(rgCheck);
    top->addWidget(imgFinger);
    auto *lists = new QHBoxLayout;
    lists->addWidget(boxUser);
    lists->addWidget(boxEmp, 1);
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(lists);

    connect(Timer1, &QTimer::timeout, this, &TFrmBaseCarCheck::Timer1Timer);
    connect(actClearUser, &QAction::triggered, this, &TFrmBaseCarCheck::clearUser);
    connect(actClearEmp, &QAction::triggered, this, &TFrmBaseCarCheck::clearEmp);
    // Captures may arrive while identification is not running; fingerCaptured drops them by
    // testing m_fingerOn.
    connect(ZKFPEngX, &zq::FingerprintEngine::captured, this, [this] { fingerCaptured(); });
    Edit1->installEventFilter(this);
}

// Replaces the list with the operators that match. The rows are removed first, so without a
// connection or a match the list ends up empty instead of showing earlier people.
void TFrmBaseCarCheck::loadUsers(PersonCards::Match match, const QString &text)
{
    gridUser->setRowCount(0);
    if (!DM)
        return;
    for (const PersonCards::Listed &p : PersonCards::list(DM->DBCon, PersonCards::Kind::Operator, match, text)) {
        const int r = gridUser->rowCount();
        gridUser->insertRow(r);
        auto *id = new QTableWidgetItem(p.number);
        // The database key travels hidden in the first column; clearCurrent reads it back from
        // there, so this column must keep it if the layout changes.
        id->setData(Qt::UserRole, p.key);
        gridUser->setItem(r, 0, id);
        gridUser->setItem(r, 1, new QTableWidgetItem(p.name));
    }
    // Selecting the first row makes the person found the current one, ready for the clear action.
    if (gridUser->rowCount() > 0)
        gridUser->setCurrentCell(0, 0);
}

// Works like loadUsers, with sex and manager added. The key again sits in column 0 and the name in
// column 1, because clearCurrent reads both grids the same way.
void TFrmBaseCarCheck::loadEmployees(PersonCards::Match match, const QString &text)
{
    gridEmp->setRowCount(0);
    if (!DM)
        return;
    for (const PersonCards::Listed &p : PersonCards::list(DM->DBCon, PersonCards::Kind::Employee, match, text)) {
        const int r = gridEmp->rowCount();
        gridEmp->insertRow(r);
        auto *id = new QTableWidgetItem(p.number);
        id->setData(Qt::UserRole, p.key);
        gridEmp->setItem(r, 0, id);
        gridEmp->setItem(r, 1, new QTableWidgetItem(p.name));
        gridEmp->setItem(r, 2, new QTableWidgetItem(p.sex));
        auto *mgr = new QTableWidgetItem;
        mgr->setCheckState(p.manager ? Qt::Checked : Qt::Unchecked);
        gridEmp->setItem(r, 3, mgr);
    }
    if (gridEmp->rowCount() > 0)
        gridEmp->setCurrentCell(0, 0);
}

void TFrmBaseCarCheck::FormShow()
{
    loadUsers(PersonCards::Match::All);
    loadEmployees(PersonCards::Match::All);
    // This option governs both the card poll and the finger check. Without it the window still
    // lists everyone and accepts card texts typed into Edit1.
    if (golPub && golPub->TCReadCard) {
        // The poll runs with the option whether or not a reader answers now.
        Timer1->start();
        if (startFingerIdentification(ZKFPEngX, imgFinger))
            m_fingerOn = true;
    }
    Edit1->setFocus();
}

// One poll of the card reader. The label blinks on every tick, even when no key is set and no card
// can be read.
void TFrmBaseCarCheck::Timer1Timer()
{
    lblSwipe->setVisible(!lblSwipe->isVisible());
    if (empCardKey().isEmpty())
        return;
    Timer1->stop();   // a reader message must not stack further reads
    const QString text = CardRoutines::ReadCardText(empCardKey());
    // Restarted before the text is examined, so that polling goes on whether or not a card was
    // read.
    Timer1->start();
    // No card leaves the lists as they are, so the last person found stays visible after the card
    // is taken away.
    if (text.isEmpty())
        return;
    // The fields differ because btnMakeClick stores an employee's card text in ReadCard but writes
    // an operator's number on the card. A card made for operator 0012 therefore has to be looked
    // up as number 0012.
    loadEmployees(PersonCards::Match::ReadCard, text);
    loadUsers(PersonCards::Match::Number, text);
}

// Text entered in the field is looked up in ReadCard for both kinds, since the 卡登记 dialog stores
// it there for operators and employees alike. Empty input changes nothing.
void TFrmBaseCarCheck::readCardEntered()
{
    const QString text = Edit1->text();
    if (text.isEmpty())
        return;
    loadEmployees(PersonCards::Match::ReadCard, text);
    loadUsers(PersonCards::Match::ReadCard, text);
}

bool TFrmBaseCarCheck::eventFilter(QObject *o, QEvent *e)
{
    if (o == Edit1 && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            readCardEntered();
            return true;
        }
    }
    return TFrmBase::eventFilter(o, e);
}

void TFrmBaseCarCheck::fingerCaptured()
{
    if (!m_fingerOn || !DM)
        return;
    const bool users = rbUser->isChecked();
    // Only the kind chosen in rgCheck is searched, and only its list is narrowed below; the other
    // list keeps its rows.
    const auto kind = users ? PersonCards::Kind::Operator : PersonCards::Kind::Employee;
    const auto key = zq::identifyFingerprint(*ZKFPEngX, PersonCards::fingerprintRows(DM->DBCon, kind),
                                             ZKFPEngX->getTemplateAsString());
    if (!key) {
        info(QStringLiteral("指纹不匹配，不可以登陆！"));
        return;
    }
    // The key returned by the identification is looked up as the person's number, not as the
    // database key held in the rows.
    if (users)
        loadUsers(PersonCards::Match::Number, *key);
    else
        loadEmployees(PersonCards::Match::Number, *key);
}

// Clears the registration of the current row's person, after checking the operator's delete right
// and then asking. Both clear actions come through here, so the right is tested in one place.
void TFrmBaseCarCheck::clearCurrent(QTableWidget *grid, PersonCards::Kind kind)
{
    if (grid->rowCount() == 0 || !DM)
        return;
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Delete, RightsMask, false)) {
        showNumberedMessage(QStringLiteral("1064"), false, this);
        return;
    }
    // With rows present but none current, currentRow is -1 and the first row is used; the question
    // names the person, so the operator sees who is meant.
    const int row = grid->currentRow() < 0 ? 0 : grid->currentRow();
    const QTableWidgetItem *id = grid->item(row, 0);
    if (!id)
        return;
    // The name is used in the question, or the number when the row has no name cell.
    const QString who = grid->item(row, 1) ? grid->item(row, 1)->text() : id->text();
    if (!Messenger::current().confirm(QStringLiteral("是否要清除【%1】的登记信息，请确认！").arg(who),
                                      QStringLiteral("提示")))
        return;
    if (!PersonCards::clearRegistration(DM->DBCon, kind, id->data(Qt::UserRole).toInt()))
        Messenger::current().error(DM->DBCon.lastError(), QStringLiteral("错误"));
}

void TFrmBaseCarCheck::clearUser()
{
    clearCurrent(gridUser, PersonCards::Kind::Operator);
}

void TFrmBaseCarCheck::clearEmp()
{
    clearCurrent(gridEmp, PersonCards::Kind::Employee);
}

// ---------------------------------------------------------------------------

TFrmBaseEmpPWD::TFrmBaseEmpPWD(QWidget *parent) : TFrmBasePwdChange(parent)
{
    setObjectName(QStringLiteral("FrmBaseEmpPWD"));
    setWindowTitle(QStringLiteral("修改密码"));
    // The inherited btnOk is placed and connected here, so that its click runs the employee's
    // password change.
    m_grid->addWidget(btnOk, 3, 1, Qt::AlignRight);
    connect(btnOk, &QPushButton::clicked, this, &TFrmBaseEmpPWD::btnOkClick);
}

// An unknown EmployeeAutId disables the button but leaves the window open, unlike openPerson,
// which closes its dialog.
void TFrmBaseEmpPWD::FormShow()
{
    if (!DM || !PersonCards::employeeExists(DM->DBCon, EmployeeAutId)) {
        info(QStringLiteral("无法找到对应员工！"));
        btnOk->setEnabled(false);
    }
    edtOld->setFocus();
}

void TFrmBaseEmpPWD::btnOkClick()
{
    if (!DM)
        return;
    // All three entries are handed over unchecked; the outcome comes back as one value, and
    // finishChange receives it together with its message text.
    const auto c = PersonCards::changeEmployeePassword(DM->DBCon, EmployeeAutId, edtOld->text(), edtNew->text(),
                                                       edtConfirm->text());
    finishChange(c, PersonCards::changeText(c));
}

#include "moc_FrmOperatorCards.cpp"
