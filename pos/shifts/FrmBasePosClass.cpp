/*
 * Lets a cashier start a shift or hand it over in one dialog. FormShow reads the station identity,
 * fills the shift list and loads the operator's open shift, so it has to run before anything is
 * confirmed. Whether Shift holds a value then decides both the page choosePages shows and the
 * action confirmClick takes. Figures carries the amounts from the last reading or handover to the
 * labels and the printed slip. A double click on lblIP leads through the supervisor's login to a
 * lookup by number, which replaces Shift with the one found.
 */
#include "FrmBasePosClass.h"

#include "BusinessShifts.h"
#include "CanYinPublic.h"
#include "CashierShifts.h"
#include "Clock.h"
#include "FrmBaseLogin.h"
#include "Registry.h"
#include "TillSlips.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace zq::core;

namespace zq::pos {

namespace {

const QString kStartPage = QStringLiteral("   【当班】   ");
// Also the start of the longer caption that choosePages builds with the name of the shift.
const QString kHandoverPage = QStringLiteral("   【交班】   ");
const QString kStartCaption = QStringLiteral("开始当班");
const QString kHandoverCaption = QStringLiteral("交班确认");
const QString kStamp = QStringLiteral("yyyy-MM-dd HH:mm:ss");

QLineEdit *readOnlyEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    return e;
}

// Auto-default is switched off because Enter in a line edit of a dialog otherwise presses such a
// button; in Edit1 Enter has to start only the lookup.
QPushButton *button(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

bool defaultAdminGate(TCanYinPublic &pub, QWidget *parent)
{
    // The supervisor's login must not change who is logged in at this station.
    const QString id = pub.OperatorId, name = pub.OperatorName;
    const int right = pub.PosRight;
    TFrmBaseLogin login(pub, parent);
    login.AdminMode = true;
    login.exec();
    // Put back after a successful and a failed login alike; the caller learns the outcome from
    // LoginOk alone.
    pub.OperatorId = id;
    pub.OperatorName = name;
    pub.PosRight = right;
    return login.LoginOk;
}

} // namespace

// These three hooks can be replaced from outside, and each may be empty: without stationIdentity
// the StationId is empty, without showMessage the messages go through m_pub, and without adminGate
// the shift lookup is refused.
std::function<QString()> TFrmBasePosClass::stationIdentity = [] { return CashierShifts::StationIdentity(); };
std::function<bool(const QString &, bool, QWidget *)> TFrmBasePosClass::showMessage;
std::function<bool(TCanYinPublic &, QWidget *)> TFrmBasePosClass::adminGate = defaultAdminGate;

TFrmBasePosClass::TFrmBasePosClass(TCanYinPublic &pub, QWidget *parent) : TFrmBase(parent), m_pub(pub)
{
    setObjectName(QStringLiteral("FrmBasePosClass"));
    setWindowTitle(QStringLiteral("收银员当班"));
    // A title bar without a close button; the dialog has its own button for leaving.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto *top = new QVBoxLayout(this);
    lblIP = new QLabel(this);
    lblIP->setObjectName(QStringLiteral("lblIP"));
    lblIP->setAlignment(Qt::AlignCenter);
    // QLabel has no signal for a double click, so eventFilter watches for it.
    lblIP->installEventFilter(this);
    top->addWidget(lblIP);

    bsSkinPageControl1 = new QTabWidget(this);
    bsSkinPageControl1->setObjectName(QStringLiteral("bsSkinPageControl1"));
    top->addWidget(bsSkinPageControl1, 1);

    // Made without a parent; addTab hands the page over to the tab widget.
    tsStart = new QWidget;
    tsStart->setObjectName(QStringLiteral("tsStart"));
    auto *startLay = new QGridLayout(tsStart);
    startLay->addWidget(new QLabel(QStringLiteral("班次选择"), tsStart), 0, 0);
    ComClass = new QComboBox(tsStart);
    ComClass->setObjectName(QStringLiteral("ComClass"));
    startLay->addWidget(ComClass, 0, 1, 1, 3);
    startLay->addWidget(new QLabel(QStringLiteral("当班金额 "), tsStart), 1, 0);
    edtMoney = new QLineEdit(tsStart);
    edtMoney->setObjectName(QStringLiteral("edtMoney"));
    startLay->addWidget(edtMoney, 1, 1, 1, 3);
    for (int i = 0; i < 10; ++i) {
        // Gives 1 to 9 and then 0 for i = 9. With three keys to a row, i = 4 is digit 5 in row 3,
        // column 2, and 0 lands in row 5, column 1, next to btnBack.
        const QString digit = QString::number((i + 1) % 10);
        auto *b = button(tsStart, QStringLiteral("btnDigit") + digit, digit);
        // The keys take no focus, so the cursor stays in edtMoney while the keypad is used.
        b->setFocusPolicy(Qt::NoFocus);
        digitButtons << b;
        startLay->addWidget(b, 2 + i / 3, 1 + i % 3);
        connect(b, &QPushButton::clicked, this, [this, digit] {
            edtMoney->setText(edtMoney->text() + digit);
            edtMoney->setCursorPosition(edtMoney->text().size());
        });
    }
    btnBack = button(tsStart, QStringLiteral("btnBack"), QStringLiteral("←"));
    btnBack->setFocusPolicy(Qt::NoFocus);
    startLay->addWidget(btnBack, 5, 2, 1, 2);
    connect(btnBack, &QPushButton::clicked, this, [this] {
        // chopped must not be asked for more characters than there are, so an empty text is cut by
        // 0.
        edtMoney->setText(edtMoney->text().chopped(edtMoney->text().isEmpty() ? 0 : 1));
        edtMoney->setCursorPosition(edtMoney->text().size());
    });
    bsSkinPageControl1->addTab(tsStart, kStartPage);

    tsHandover = new QWidget;
    tsHandover->setObjectName(QStringLiteral("tsHandover"));
    auto *handLay = new QVBoxLayout(tsHandover);
    auto *form = new QFormLayout;
    dbAut_ID = readOnlyEdit(tsHandover, "dbAut_ID");
    dbPosID = readOnlyEdit(tsHandover, "dbPosID");
    dbBeginDate = readOnlyEdit(tsHandover, "dbBeginDate");
    dbInMoney = readOnlyEdit(tsHandover, "dbInMoney");
    lblMoney = new QLabel(tsHandover);
    lblMoney->setObjectName(QStringLiteral("lblMoney"));
    form->addRow(QStringLiteral("班次号"), dbAut_ID);
    form->addRow(QStringLiteral("当班机器"), dbPosID);
    form->addRow(QStringLiteral("当班时间"), dbBeginDate);
    form->addRow(QStringLiteral("当班金额"), dbInMoney);
    form->addRow(QStringLiteral("应交金额"), lblMoney);
    handLay->addLayout(form);
    auto *group = new QGroupBox(QStringLiteral("收银情况"), tsHandover);
    auto *groupLay = new QVBoxLayout(group);
    Memo1 = new QPlainTextEdit(group);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    groupLay->addWidget(Memo1);
    handLay->addWidget(group, 1);
    Edit1 = new QLineEdit(tsHandover);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Stays hidden until OpenShiftLookup. Its visibility also serves as state: choosePages reads
    // it to decide whether the handover page may show without a shift.
    Edit1->hide();
    handLay->addWidget(Edit1);
    bsSkinPageControl1->addTab(tsHandover, kHandoverPage);

    auto *bar = new QHBoxLayout;
    cbPrint = new QCheckBox(QStringLiteral("设计交班小票"), this);
    cbPrint->setObjectName(QStringLiteral("cbPrint"));
    bsSkinSpeedButton1 = button(this, QStringLiteral("bsSkinSpeedButton1"), kStartCaption);
    bsSkinSpeedButton2 = button(this, QStringLiteral("bsSkinSpeedButton2"), QStringLiteral("关闭"));
    bar->addWidget(cbPrint);
    bar->addStretch(1);
    bar->addWidget(bsSkinSpeedButton1);
    bar->addWidget(bsSkinSpeedButton2);
    top->addLayout(bar);

    lblTime = new QLabel(this);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    lblTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(lblTime);
    Timer1 = new QTimer(this);
    // Only set up here; FormShow starts the timer and calls showTime once, so the label is not
    // blank for the first second.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFrmBasePosClass::showTime);

    connect(bsSkinSpeedButton1, &QPushButton::clicked, this, &TFrmBasePosClass::confirmClick);
    connect(bsSkinSpeedButton2, &QPushButton::clicked, this, &QDialog::reject);
    // clicked comes on ticking and unticking alike, so either one opens the designer.
    connect(cbPrint, &QCheckBox::clicked, this, &TFrmBasePosClass::designSlip);
    connect(Edit1, &QLineEdit::returnPressed, this, &TFrmBasePosClass::ShowShiftByNumber);
    resize(460, 480);
}

// Printing and designing both take the path from here, so the slip is printed from the template
// that was designed.
QString TFrmBasePosClass::slipFile() const
{
    return QDir(m_pub.AppPath).filePath(QStringLiteral("PosClass.rmf"));
}

// Every message by number goes through here, so a replaced showMessage can answer the questions
// without a dialog. With confirm the result is the user's answer, which handOver depends on.
bool TFrmBasePosClass::message(const QString &id, bool confirm)
{
    if (showMessage)
        return showMessage(id, confirm, this);
    return m_pub.ShowMessageById(id, confirm, this);
}

void TFrmBasePosClass::FormShow()
{
    StationId = stationIdentity ? stationIdentity() : QString();
    lblIP->setText(StationId);
    loadShifts();
    QString error;
    Shift = ShiftHandover::OpenShiftOf(m_pub.db(), m_pub.OperatorId, &error);
    // A failed reading is only logged; the dialog still opens on the page that fits Shift.
    if (!error.isEmpty())
        qWarning("cashier shift: %s", qPrintable(error));
    choosePages();
    Timer1->start();
    showTime();
}

void TFrmBasePosClass::showTime()
{
    lblTime->setText(m_pub.clock().now().toString(QStringLiteral("yyyy年MM月dd日 HH:mm:ss")));
}

void TFrmBasePosClass::loadShifts()
{
    QList<BusinessShift> shifts;
    QString error;
    ComClass->clear();
    if (!BusinessShifts::List(m_pub.db(), shifts, &error))
        qWarning("business shifts: %s", qPrintable(error));
    // The key travels as item data, and startShift sends it on as businessShiftId.
    for (const BusinessShift &s : shifts)
        ComClass->addItem(s.name, s.autId);
    // Adding the first item to an empty combo box selects it. Clearing the selection makes the
    // cashier choose; without a choice startShift sends 0.
    ComClass->setCurrentIndex(-1);
}

// Brings caption, pages and fields in line with Shift and has to be called after each change of
// it. Page 0 is the start page, page 1 the handover page.
void TFrmBasePosClass::choosePages()
{
    setWindowTitle(QStringLiteral("收银员当班 当前收银员【") + m_pub.OperatorName + QStringLiteral("】"));
    const bool loaded = Shift.has_value();
    bsSkinPageControl1->setTabVisible(0, !loaded);
    // The handover page also stays while Edit1 is in use, so another number can be typed. handOver
    // comes here that way when a looked-up shift is no longer found.
    bsSkinPageControl1->setTabVisible(1, loaded || Edit1->isVisible());
    if (!loaded) {
        bsSkinSpeedButton1->setText(kStartCaption);
        bsSkinPageControl1->setTabText(1, kHandoverPage);
        bsSkinPageControl1->setCurrentIndex(Edit1->isVisible() ? 1 : 0);
        // Keeps the values of an earlier shift from staying on the page.
        for (QLineEdit *e : {dbAut_ID, dbPosID, dbBeginDate, dbInMoney})
            e->clear();
        lblMoney->clear();
        Memo1->clear();
        return;
    }
    bsSkinSpeedButton1->setText(kHandoverCaption);
    bsSkinPageControl1->setTabText(1, kHandoverPage + QStringLiteral("  ") + Shift->className);
    bsSkinPageControl1->setCurrentIndex(1);
    dbAut_ID->setText(QString::number(Shift->id));
    dbPosID->setText(Shift->posId);
    dbBeginDate->setText(Shift->beginDate.toString(kStamp));
    dbInMoney->setText(Shift->inMoney.toPlainString());
    showFigures();
}

// Shift must hold a value here; choosePages returns before this call when there is none.
void TFrmBasePosClass::showFigures()
{
    QString error;
    const auto f = ShiftHandover::Figures(m_pub.db(), Shift->id, &error);
    if (!f) {
        qWarning("cashier shift figures: %s", qPrintable(error));
        return;
    }
    Figures = *f;
    // The amount due is worked out from the figures and the money the shift was opened with.
    lblMoney->setText(Figures.amountDue(Shift->inMoney).toPlainString());
    Memo1->setPlainText(Figures.memoLines().join(QLatin1Char('\n')));
}

// Builds the slip from Shift and Figures as they stand, with the operator logged in now. The
// handover passes the stored end time, the designer the current time. Without a shift the list is
// empty.
QStringList TFrmBasePosClass::SlipLines(const QDateTime &handedOverAt) const
{
    if (!Shift)
        return {};
    return ShiftHandover::TicketLines(*Shift, Figures, handedOverAt, m_pub.OperatorId, m_pub.OperatorName);
}

void TFrmBasePosClass::OpenShiftLookup()
{
    if (!adminGate || !adminGate(m_pub, this))
        return;
    // The field and its page are shown before the focus is set, since a hidden widget cannot take
    // it. Page 1 may have been hidden because no shift was loaded.
    Edit1->show();
    bsSkinPageControl1->setTabVisible(1, true);
    bsSkinPageControl1->setCurrentIndex(1);
    Edit1->setFocus();
    Edit1->selectAll();
}

void TFrmBasePosClass::ShowShiftByNumber()
{
    // The typed number is bound, and only a number is looked up.
    bool isNumber = false;
    const int id = Edit1->text().trimmed().toInt(&isNumber);
    QString error;
    // "12" or " 12 " looks up shift 12. An empty text, "A12" or a number too large for an int
    // empties Shift without asking the database.
    Shift = isNumber ? ShiftHandover::Load(m_pub.db(), id, &error) : std::nullopt;
    if (!error.isEmpty())
        qWarning("cashier shift: %s", qPrintable(error));
    if (!Shift) {
        // Not found: back to the start page.
        Edit1->hide();
        // Edit1 is hidden by now, so choosePages hides the handover page as well and turns to page
        // 0.
        choosePages();
        message(QStringLiteral("1490"));
        return;
    }
    choosePages();
}

bool TFrmBasePosClass::eventFilter(QObject *o, QEvent *e)
{
    if (o == lblIP && e->type() == QEvent::MouseButtonDblClick) {
        OpenShiftLookup();
        // The double click is used up here; every other event goes on to the base class.
        return true;
    }
    return TFrmBase::eventFilter(o, e);
}

// Asks the same question as choosePages, so the button does what its caption says.
void TFrmBasePosClass::confirmClick()
{
    if (Shift)
        handOver();
    else
        startShift();
}

// Hands the choice and the amount, still as typed, to ShiftHandover::Start. When that refuses, its
// message is shown and the dialog stays open with the input in place.
void TFrmBasePosClass::startShift()
{
    ShiftHandover::StartRequest req;
    req.operatorId = m_pub.OperatorId;
    req.operatorName = m_pub.OperatorName;
    req.stationId = StationId;
    req.businessShiftId = ComClass->currentIndex() < 0 ? 0 : ComClass->currentData().toInt();
    req.amountText = edtMoney->text();
    const auto r = ShiftHandover::Start(m_pub.db(), m_pub.clock(), req);
    if (!r.ok()) {
        if (!r.error.isEmpty())
            qWarning("cashier shift start: %s", qPrintable(r.error));
        message(r.messageId);
        return;
    }
    Started = true;
    // The shift is already stored, so a failed write is logged and does not undo the start.
    // handOver sets the same key back to 0.
    if (!zq::Registry::write(QStringLiteral("HDClass"), QString::number(r.shiftId)))
        qWarning("HDClass could not be written to %s", qPrintable(zq::Registry::filePath()));
    message(QStringLiteral("1154"));
    // Makes m_pub read the open shift again before the dialog closes with success.
    m_pub.LoadOpenShift();
    accept();
}

void TFrmBasePosClass::handOver()
{
    // These checks use the shift as it was last loaded and spare the cashier a pointless question.
    // Handover reports the same cases itself, as the shift can have changed since.
    if (Shift->finished) {
        message(QStringLiteral("1491"));
        return;
    }
    if (Shift->posId != StationId) {
        message(QStringLiteral("1160"));
        return;
    }
    if (!message(QStringLiteral("1161"), true))
        return;
    const auto r = ShiftHandover::Handover(m_pub.db(), m_pub.clock(), Shift->id, StationId);
    switch (r.status) {
    case ShiftHandover::HandoverStatus::HandedOver:
        break;
    case ShiftHandover::HandoverStatus::AlreadyHandedOver:
        // Takes over the returned shift, so the page shows its present state and another click
        // stops at the finished check.
        Shift = r.shift;
        choosePages();
        message(QStringLiteral("1491"));
        return;
    case ShiftHandover::HandoverStatus::NotFound:
        // With Shift empty the confirm button goes back to starting a shift.
        Shift.reset();
        choosePages();
        message(QStringLiteral("1490"));
        return;
    case ShiftHandover::HandoverStatus::WrongStation:
    case ShiftHandover::HandoverStatus::DbError:
        if (!r.error.isEmpty())
            qWarning("cashier shift handover: %s", qPrintable(r.error));
        message(r.messageId);
        return;
    }

    // The slip shows the figures the handover committed.
    HandedOver = true;
    // Shift and Figures are replaced together by the committed values. The labels and SlipLines
    // both use them, so screen and slip agree even if sales came in after the page was filled.
    Shift = r.shift;
    Figures = r.figures;
    lblMoney->setText(Figures.amountDue(Shift->inMoney).toPlainString());
    Memo1->setPlainText(Figures.memoLines().join(QLatin1Char('\n')));
    if (!zq::Registry::write(QStringLiteral("HDClass"), QStringLiteral("0")))
        qWarning("HDClass could not be written to %s", qPrintable(zq::Registry::filePath()));
    // Without a template the handover stands; only the slip is missing.
    LastSlipMessage.clear();
    // Needs the new Shift from above, because the slip carries its endDate.
    if (!TillSlips::Run(slipFile(), SlipLines(Shift->endDate).join(QLatin1Char('\n')), QStringLiteral("交班小票"),
                        TillSlips::Output::Print, &m_pub, this, &LastSlipMessage))
        qWarning("handover slip: %s", qPrintable(LastSlipMessage));
    message(QStringLiteral("1158"));
    m_pub.LoadOpenShift();
    accept();
}

void TFrmBasePosClass::designSlip()
{
    const QString file = slipFile();
    QString why;
    // A template that cannot be prepared ends it here, with the reason shown to the user.
    if (!TillSlips::Prepare(file, &why)) {
        TCanYinPublic::ShowDialogText(why, false, this);
        return;
    }
    // The sample text comes from the loaded shift with the current time as its end; without a
    // shift it is empty.
    if (TillSlips::openDesigner)
        TillSlips::openDesigner(this, file, SlipLines(m_pub.clock().now()).join(QLatin1Char('\n')));
}

} // namespace zq::pos

#include "moc_FrmBasePosClass.cpp"
