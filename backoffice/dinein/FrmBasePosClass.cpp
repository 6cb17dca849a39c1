/*
 * Starts a cashier's shift or hands it over, depending on whether Shift holds one. FormShow reads
 * the station and the operator's open shift, choosePages sets tabs, captions and fields from
 * Shift, and confirmClick goes on to startShift or handOver. The database work is done by
 * ShiftHandover; this window adds messages, the local HDClass setting and the printed ticket.
 * Double-clicking the station label opens a lookup of a shift by its number, behind the admin
 * gate. Shift and Figures belong together: the ticket text is made from both.
 */
#include "FrmBasePosClass.h"

#include "AppPaths.h"
#include "BusinessShifts.h"
#include "CanYinPublic.h"
#include "CashierShifts.h"
#include "Clock.h"
#include "DM.h"
#include "Messages.h"
#include "Messenger.h"
#include "Modules.h"
#include "Options.h"
#include "PrintHelpers.h"
#include "Registry.h"
#include "Report.h"
#include "ReportDesigner.h"

#include <QCheckBox>
#include <QDir>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace zq::core;

namespace {

// The handover caption is also the base choosePages builds on: it appends the shift's name while
// one is loaded and restores the plain text otherwise.
const QString kStartPage = QStringLiteral("   【当班】   ");
const QString kHandoverPage = QStringLiteral("   【交班】   ");
const QString kStartCaption = QStringLiteral("开始当班");
const QString kHandoverCaption = QStringLiteral("交班确认");

QLineEdit *readOnlyEdit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    return e;
}

// Runs the ticket designer as a modal dialog over the given template, with the ticket text as
// sample data. The dialog lives on the stack and owns its widgets, so they are gone when exec()
// returns.
void showDesigner(QWidget *parent, const QString &file, const QString &ticketText)
{
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("dlgDesigner"));
    dlg.setWindowTitle(QStringLiteral("设计交班小票"));
    dlg.resize(1000, 700);
    auto *designer = new zq::printing::ReportDesigner(&dlg);
    designer->setObjectName(QStringLiteral("Designer"));
    designer->load(file);
    QVariantMap variables;
    if (golPub)
        variables = PrintHelpers::reportVariables(*golPub);
    // Inserted after the general variables, so the ticket text replaces an entry of the same name.
    // Without golPub it is the only variable the designer gets.
    variables.insert(QStringLiteral("PrintContent"), ticketText);
    designer->setVariables(variables);
    auto *save = TFrmBase::makeButton(&dlg, QStringLiteral("btnSave"), QStringLiteral("保存"));
    auto *close = TFrmBase::makeButton(&dlg, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    QObject::connect(save, &QPushButton::clicked, &dlg, [designer, file] {
        // A failed save is logged and reported but leaves the designer open, so the layout can be
        // saved again.
        if (!designer->save(file)) {
            logDetail(designer->report());
            Messenger::current().error(designer->userMessage(), QStringLiteral("打印"));
        }
    });
    QObject::connect(close, &QPushButton::clicked, &dlg, &QDialog::reject);
    auto *v = new QVBoxLayout(&dlg);
    v->addWidget(designer, 1);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(save);
    b->addWidget(close);
    v->addLayout(b);
    dlg.exec();
}

} // namespace

// These hooks have working defaults and can be replaced from outside. By default the station comes
// from CashierShifts, and a changed shift makes golPub load the open shift again.
std::function<QString()> TFrmBasePosClass::stationIdentity = [] { return CashierShifts::StationIdentity(); };
std::function<void()> TFrmBasePosClass::shiftChanged = [] {
    if (golPub)
        golPub->LoadOpenShift();
};
std::function<void(QWidget *, const QString &, const QString &)> TFrmBasePosClass::openDesigner = showDesigner;

TFrmBasePosClass::TFrmBasePosClass(zq::Db &db, const zq::Clock &clock, const Options &options, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_clock(clock), m_options(options)
{
    setObjectName(QStringLiteral("FrmBasePosClass"));
    setWindowTitle(QStringLiteral("收银员当班"));
    // No system buttons: the window is left through "关闭".
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auto *top = new QVBoxLayout(this);
    lblIP = new QLabel(this);
    lblIP->setObjectName(QStringLiteral("lblIP"));
    lblIP->setAlignment(Qt::AlignCenter);
    // QLabel has no double-click signal, so the form watches the label's events in eventFilter.
    lblIP->installEventFilter(this);
    top->addWidget(lblIP);

    bsSkinPageControl1 = new QTabWidget(this);
    bsSkinPageControl1->setObjectName(QStringLiteral("bsSkinPageControl1"));
    top->addWidget(bsSkinPageControl1, 1);

    // Start page: business shift, float and its digit pad.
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
        // Gives the pad the order 1 to 9, then 0: i = 0 is "1" in row 2, column 1, and i = 9 is
        // "0" in row 5, column 1. The back button fills the two places left in row 5.
        const QString digit = QString::number((i + 1) % 10);
        auto *b = TFrmBase::makeButton(tsStart, QStringLiteral("btnDigit") + digit, digit);
        // Without this a click on the pad would take the keyboard focus away from the amount
        // field.
        b->setFocusPolicy(Qt::NoFocus);
        digitButtons << b;
        startLay->addWidget(b, 2 + i / 3, 1 + i % 3);
        connect(b, &QPushButton::clicked, this, [this, digit] {
            edtMoney->setText(edtMoney->text() + digit);
            edtMoney->setCursorPosition(edtMoney->text().size());
        });
    }
    btnBack = TFrmBase::makeButton(tsStart, QStringLiteral("btnBack"), QStringLiteral("←"));
    btnBack->setFocusPolicy(Qt::NoFocus);
    startLay->addWidget(btnBack, 5, 2, 1, 2);
    connect(btnBack, &QPushButton::clicked, this, [this] {
        const QString t = edtMoney->text();
        if (!t.isEmpty())
            edtMoney->setText(t.left(t.size() - 1));
        edtMoney->setCursorPosition(edtMoney->text().size());
    });
    bsSkinPageControl1->addTab(tsStart, kStartPage);

    // Handover page: the loaded shift, the amount due and the figures.
    tsHandover = new QWidget;
    tsHandover->setObjectName(QStringLiteral("tsHandover"));
    auto *handLay = new QVBoxLayout(tsHandover);
    auto *form = new QFormLayout;
    dbAut_ID = readOnlyEdit(tsHandover, QStringLiteral("dbAut_ID"));
    dbPosID = readOnlyEdit(tsHandover, QStringLiteral("dbPosID"));
    dbBeginDate = readOnlyEdit(tsHandover, QStringLiteral("dbBeginDate"));
    dbInMoney = readOnlyEdit(tsHandover, QStringLiteral("dbInMoney"));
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
    // Entry field for the shift lookup. It stays hidden until OpenShiftLookup shows it, and
    // choosePages uses its visibility as the sign that the lookup is open.
    Edit1 = new QLineEdit(QStringLiteral("1"), tsHandover);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->hide();
    handLay->addWidget(Edit1);
    bsSkinPageControl1->addTab(tsHandover, kHandoverPage);

    auto *bar = new QHBoxLayout;
    cbPrint = new QCheckBox(QStringLiteral("设计交班小票"), this);
    cbPrint->setObjectName(QStringLiteral("cbPrint"));
    bsSkinSpeedButton1 = TFrmBase::makeButton(this, QStringLiteral("bsSkinSpeedButton1"), kStartCaption);
    bsSkinSpeedButton2 = TFrmBase::makeButton(this, QStringLiteral("bsSkinSpeedButton2"), QStringLiteral("关闭"));
    bar->addWidget(cbPrint);
    bar->addStretch(1);
    bar->addWidget(bsSkinSpeedButton1);
    bar->addWidget(bsSkinSpeedButton2);
    top->addLayout(bar);

    lblTime = new QLabel(this);
    lblTime->setObjectName(QStringLiteral("lblTime"));
    lblTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    top->addWidget(lblTime);
    // Only set up here; FormShow starts it, after showing the time once so that the label is not
    // blank for the first second.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFrmBasePosClass::showTime);

    connect(bsSkinSpeedButton1, &QPushButton::clicked, this, &TFrmBasePosClass::confirmClick);
    connect(bsSkinSpeedButton2, &QPushButton::clicked, this, &QDialog::reject);
    // clicked fires on user clicks in both directions, so ticking and unticking both open the
    // designer; setting the box from code does not.
    connect(cbPrint, &QCheckBox::clicked, this, &TFrmBasePosClass::designTicket);
    connect(Edit1, &QLineEdit::returnPressed, this, &TFrmBasePosClass::ShowShiftByNumber);
    resize(460, 480);
}

// Printing and designing both take the path from here, so a layout saved in the designer is the
// one the next ticket uses.
QString TFrmBasePosClass::ticketFile() const
{
    const QString folder = ProgramFolder.isEmpty() ? zq::appDir() : ProgramFolder;
    return QDir(folder).filePath(QStringLiteral("PosClass.rmf"));
}

// Shows a numbered message and returns whether to go on. With no display hook installed a plain
// message counts as seen, but a question counts as refused, so handOver stops before it writes
// anything.
bool TFrmBasePosClass::message(const QString &id, bool confirm)
{
    if (ModuleDispatcher::showMessage)
        return ModuleDispatcher::showMessage(id, confirm);
    return !confirm;
}

void TFrmBasePosClass::FormShow()
{
    // Must be set before the user can confirm: startShift sends it with the request, and handOver
    // compares it with the shift's station.
    StationId = stationIdentity ? stationIdentity() : QString();
    lblIP->setText(StationId);
    ShowOpenShift();
    showTime();
    Timer1->start();
}

void TFrmBasePosClass::showTime()
{
    lblTime->setText(m_clock.now().toString(QStringLiteral("yyyy年MM月dd日 HH:mm:ss")));
}

// Fills the list of business shifts and loads the operator's open shift. A failed query is
// reported and the window still opens, with an empty list or without a shift.
void TFrmBasePosClass::ShowOpenShift()
{
    QList<BusinessShift> shifts;
    QString error;
    ComClass->clear();
    if (!BusinessShifts::List(m_db, shifts, &error))
        Messenger::current().error(error, windowTitle());
    for (const BusinessShift &s : shifts)
        ComClass->addItem(s.name, s.autId);
    // No business shift is preselected, since adding items would otherwise leave the first one
    // current and it could be taken by mistake.
    ComClass->setCurrentIndex(-1);

    // The variable is used again; without clearing it an error from the list would be reported a
    // second time as one of the shift query.
    error.clear();
    Shift = ShiftHandover::OpenShiftOf(m_db, OperatorId, &error);
    if (!error.isEmpty())
        Messenger::current().error(error, windowTitle());
    choosePages();
}

// Brings the whole window in line with Shift, so call it after replacing or clearing Shift. Tab 0
// is the start page, tab 1 the handover page. Without a shift the start page is shown and the old
// shift's data is wiped; with one, just the handover page is left.
void TFrmBasePosClass::choosePages()
{
    setWindowTitle(QStringLiteral("收银员当班 当前收银员【") + OperatorName + QStringLiteral("】"));
    const bool loaded = Shift.has_value();
    bsSkinPageControl1->setTabVisible(0, !loaded);
    bsSkinPageControl1->setTabVisible(1, loaded || Edit1->isVisible());
    if (!loaded) {
        bsSkinSpeedButton1->setText(kStartCaption);
        bsSkinPageControl1->setTabText(1, kHandoverPage);
        // With the lookup open the window stays on the handover page, where Edit1 is, so another
        // number can be entered.
        bsSkinPageControl1->setCurrentIndex(Edit1->isVisible() ? 1 : 0);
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
    dbBeginDate->setText(Shift->beginDate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    dbInMoney->setText(Shift->inMoney.toPlainString());
    ShowShiftFigures();
}

// Reads the figures of the loaded shift and shows them with the amount due, which is worked out
// from the figures and the opening float. It writes nothing, so it can also be used for shifts
// that have ended.
void TFrmBasePosClass::ShowShiftFigures()
{
    if (!Shift)
        return;
    QString error;
    const auto f = ShiftHandover::Figures(m_db, Shift->id, &error);
    if (!f) {
        Messenger::current().error(error, windowTitle());
        return;
    }
    Figures = *f;
    lblMoney->setText(Figures.amountDue(Shift->inMoney).toPlainString());
    Memo1->setPlainText(Figures.memoLines().join(QLatin1Char('\n')));
}

// Uses Figures as last loaded, so these must belong to the current Shift when this is called.
// Without a shift the result is empty, and the designer then opens without sample text.
QStringList TFrmBasePosClass::HandoverTicketText(const QDateTime &handedOverAt) const
{
    if (!Shift)
        return {};
    return ShiftHandover::TicketLines(*Shift, Figures, handedOverAt);
}

// Prints the given lines through the template and reports a failure to the user itself. handOver
// does not look at the result, because by then the shift is closed and a missing ticket must not
// change that.
bool TFrmBasePosClass::PrintHandoverTicket(const QStringList &lines)
{
    const QString file = ticketFile();
    // Without the template the handover stands; only the ticket is missing.
    if (!QFileInfo::exists(file)) {
        Messenger::current().error(QStringLiteral("找不到交班小票模板%1，交班小票没有打印。").arg(file),
                                   QStringLiteral("打印"));
        return false;
    }
    zq::printing::Report report;
    if (!report.load(file)) {
        logDetail(report);
        Messenger::current().error(report.userMessage(), QStringLiteral("打印"));
        return false;
    }
    const QVariantMap company = PrintHelpers::reportVariables(m_options);
    for (auto it = company.cbegin(); it != company.cend(); ++it)
        report.setVariable(it.key(), it.value());
    // The whole ticket travels as one variable with line breaks; the template decides where and
    // how it is printed.
    report.setVariable(QStringLiteral("PrintContent"), lines.join(QLatin1Char('\n')));
    if (!PrintOutput::current().print(report, QStringLiteral("交班小票"))) {
        Messenger::current().error(printFailure(report), QStringLiteral("打印"));
        return false;
    }
    return true;
}

// Refuses when the gate is not installed as well as when it says no, so the lookup is never open
// without a passed check.
void TFrmBasePosClass::OpenShiftLookup()
{
    if (!ModuleDispatcher::adminGate || !ModuleDispatcher::adminGate(this))
        return;
    Edit1->show();
    bsSkinPageControl1->setTabVisible(1, true);
    bsSkinPageControl1->setCurrentIndex(1);
    Edit1->setFocus();
    Edit1->selectAll();
}

// Loads a shift by its number alone, whichever cashier it belongs to. Text such as "12a" is not
// looked up at all: it gives no row and no error and ends in the same message as an unknown
// number.
void TFrmBasePosClass::ShowShiftByNumber()
{
    bool isNumber = false;
    const int id = Edit1->text().trimmed().toInt(&isNumber);
    QString error;
    const auto row = isNumber ? ShiftHandover::Load(m_db, id, &error) : std::nullopt;
    if (!error.isEmpty()) {
        Messenger::current().error(error, windowTitle());
        return;
    }
    if (!row) {
        message(QStringLiteral("1490"));
        return;
    }
    Shift = row;
    // The flag describes the shift on display, so it must not carry over from one handled before.
    HandedOver = false;
    choosePages();
}

bool TFrmBasePosClass::eventFilter(QObject *o, QEvent *e)
{
    if (o == lblIP && e->type() == QEvent::MouseButtonDblClick) {
        OpenShiftLookup();
        // Returning true ends the handling of the double click here; other events go on to the
        // base class.
        return true;
    }
    return TFrmBase::eventFilter(o, e);
}

void TFrmBasePosClass::confirmClick()
{
    if (Shift)
        handOver();
    else
        startShift();
}

// Passes the input on unparsed and leaves the checks to ShiftHandover::Start, which answers with
// the number of the message to show. After a refusal the window stays open with the input intact.
void TFrmBasePosClass::startShift()
{
    ShiftHandover::StartRequest req;
    req.operatorId = OperatorId;
    req.operatorName = OperatorName;
    req.stationId = StationId;
    // 0 stands for no choice. The test is needed because the box deliberately starts with no
    // current entry.
    req.businessShiftId = ComClass->currentIndex() < 0 ? 0 : ComClass->currentData().toInt();
    req.amountText = edtMoney->text();
    const auto r = ShiftHandover::Start(m_db, m_clock, req);
    if (!r.ok()) {
        // The technical text goes to the log only; the user sees the numbered message.
        if (!r.error.isEmpty())
            qWarning("cashier shift start: %s", qPrintable(r.error));
        message(r.messageId);
        return;
    }
    Started = true;
    // The shift already exists in the database at this point. If its number cannot be stored on
    // this station, that is reported, but the shift is not taken back.
    if (!zq::Registry::write(QStringLiteral("HDClass"), QString::number(r.shiftId)))
        Messenger::current().error(QStringLiteral("本机设置无法写入（%1），本机暂时不能收银。").arg(zq::Registry::filePath()),
                                   windowTitle());
    message(QStringLiteral("1154"));
    // Called after the setting is written, so a hook that reads HDClass finds the new number.
    if (shiftChanged)
        shiftChanged();
    accept();
}

// Closes the loaded shift or, if it has already ended, reprints its ticket. The station is
// compared and the user asked before anything is written. After that the status returned by
// Handover decides, as the shift may have changed since it was loaded.
void TFrmBasePosClass::handOver()
{
    // A shift handed over before is only shown: its ticket is printed again with
    // its own handover time, nothing is written.
    if (Shift->finished) {
        // The ticket text is made from Figures, so they are read again before printing.
        ShowShiftFigures();
        PrintHandoverTicket(HandoverTicketText(Shift->endDate));
        return;
    }
    // A shift can be handed over only at the station where it was started. StationId is passed to
    // Handover as well, which has a status of its own for a mismatch.
    if (Shift->posId != StationId) {
        message(QStringLiteral("1160"));
        return;
    }
    if (!message(QStringLiteral("1161"), true))
        return;
    const auto r = ShiftHandover::Handover(m_db, m_clock, Shift->id, StationId);
    // HandedOver is the one status that goes on below the switch; the others show a message and
    // leave the window open.
    switch (r.status) {
    case ShiftHandover::HandoverStatus::HandedOver:
        break;
    case ShiftHandover::HandoverStatus::AlreadyHandedOver:
        // Ended by another station meanwhile: show it as it stands now.
        Shift = r.shift;
        choosePages();
        message(QStringLiteral("1491"));
        return;
    case ShiftHandover::HandoverStatus::NotFound:
        // The shift no longer exists, so it is dropped and choosePages clears its data from the
        // window.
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

    // The committed figures, on the window and on the ticket.
    HandedOver = true;
    // Shift and figures are taken from the same result, not queried again, so the window and the
    // ticket show what was committed, including the end time.
    Shift = r.shift;
    Figures = r.figures;
    lblMoney->setText(Figures.amountDue(Shift->inMoney).toPlainString());
    Memo1->setPlainText(Figures.memoLines().join(QLatin1Char('\n')));
    // Counterpart of the write in startShift: 0 replaces the shift number. A failure is reported,
    // but the handover is already done and goes on to the ticket.
    if (!zq::Registry::write(QStringLiteral("HDClass"), QStringLiteral("0")))
        Messenger::current().error(QStringLiteral("本机设置无法写入（%1）。").arg(zq::Registry::filePath()), windowTitle());
    PrintHandoverTicket(HandoverTicketText(Shift->endDate));
    message(QStringLiteral("1158"));
    if (shiftChanged)
        shiftChanged();
    accept();
}

void TFrmBasePosClass::designTicket()
{
    const QString file = ticketFile();
    zq::printing::Report report;
    // A missing template is created empty, so the designer has a file to save to.
    if (QFileInfo::exists(file) && !report.load(file)) {
        logDetail(report);
        Messenger::current().error(report.userMessage(), QStringLiteral("打印"));
        return;
    }
    // Runs for a loaded template as well as for a missing one, so a file that cannot be written is
    // reported before the designer opens and not after the work is done.
    if (!report.save(file)) {
        logDetail(report);
        Messenger::current().error(report.userMessage(), QStringLiteral("打印"));
        return;
    }
    // The current time stands in for the handover time, since the sample is needed before the
    // shift has ended.
    if (openDesigner)
        openDesigner(this, file, HandoverTicketText(m_clock.now()).join(QLatin1Char('\n')));
}

namespace zq::dinein {

// Registers a factory under ModuleTag. The lambda reads golPub when the module is opened, not at
// registration, so the window gets the operator of that moment. Operator and folder are set before
// the window is returned because FormShow already needs the operator to find the open shift.
void registerPosClass()
{
    ModuleDispatcher::registerModule(TFrmBasePosClass::ModuleTag, [](const ModuleContext &ctx) -> QWidget * {
        // Without a database connection or program state no window can be built, and the
        // dispatcher gets a null pointer.
        if (!DM || !golPub)
            return nullptr;
        auto *w = new TFrmBasePosClass(DM->DBCon, golPub->clock(), *golPub, ctx.owner);
        w->RightsMask = ctx.rightsMask;
        w->Tag = ctx.tag;
        w->OperatorId = golPub->OperatorId;
        w->OperatorName = golPub->OperatorName;
        w->ProgramFolder = golPub->AppPath.isEmpty() ? zq::appDir() : golPub->AppPath;
        return w;
    });
}

} // namespace zq::dinein

#include "moc_FrmBasePosClass.cpp"
