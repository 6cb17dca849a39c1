/*
 * Runs the monitor's main window: a grid of bill windows, a list of tables with dishes
 * outstanding, and a command box. FormShow connects the database, loads the settings, creates the
 * board and its windows, and starts the timer, in that order. Each tick asks the shared
 * MonitorBoard for news and redraws when it has refreshed. Typed commands and the two completion
 * buttons meet in RunWindowCommand of the target window, whose number is m_target; table buttons
 * go through RunMonitorCommand like typed text.
 */
#include "FrmMain.h"

#include "AppPaths.h"
#include "Db.h"
#include "FrmHelp.h"
#include "FrmLinkDB.h"
#include "FrmSysOption.h"
#include "FrmTable.h"
#include "HeldScroll.h"
#include "Messenger.h"
#include "MonitorBoard.h"
#include "MonitorCommand.h"
#include "MonitorConnection.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using zq::core::Messenger;
using namespace zq::monitor;

namespace zq::cookboard {

namespace {

// Used both as the height of a table button and as the scroll step, so one step moves the list by
// about one button.
constexpr int PendingButtonHeight = 60;

QPushButton *button(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);   // the command box keeps the keyboard
    b->setMinimumHeight(40);
    return b;
}

} // namespace

// Builds the widgets and connects them, nothing more: the board and the bill windows wait for
// FormShow, and Timer1 gets its interval here but is not started.
TFrmMain::TFrmMain(zq::Db &db, zq::Db &oem, const zq::Clock &clock, QWidget *parent)
    : QMainWindow(parent), m_db(db), m_oem(oem), m_clock(clock)
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("厨吧出品"));
    resize(1280, 860);
    // Kept in a replaceable member, which sbtOptionClick calls after saved settings. Closing the
    // window alone need not end the event loop, so exit(0) follows.
    endProgram = [this] {
        close();
        QCoreApplication::exit(0);
    };

    auto *central = new QWidget(this);
    auto *top = new QVBoxLayout(central);
    auto *upper = new QHBoxLayout;
    m_windowsPanel = new QWidget(central);
    m_windowsPanel->setObjectName(QStringLiteral("pnlWindows"));
    // The panel owns this layout; CreateBillWindows gets it back through layout() and relies on it
    // being a QGridLayout.
    new QGridLayout(m_windowsPanel);
    upper->addWidget(m_windowsPanel, 1);

    auto *right = new QVBoxLayout;
    auto *pending = new QGroupBox(QStringLiteral("有未出品房台列表"), central);
    pending->setObjectName(QStringLiteral("gbPending"));
    pending->setFixedWidth(200);
    auto *pl = new QVBoxLayout(pending);
    auto *scroll = new QHBoxLayout;
    sbtLast = button(pending, QStringLiteral("sbtLast"), QStringLiteral("▲"));
    sbtNext = button(pending, QStringLiteral("sbtNext"), QStringLiteral("▼"));
    scroll->addWidget(sbtLast);
    scroll->addWidget(sbtNext);
    pl->addLayout(scroll);
    sbPending = new QScrollArea(pending);
    sbPending->setObjectName(QStringLiteral("sbPending"));
    sbPending->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbPending->setWidgetResizable(true);
    // Created without a parent because setWidget below hands it to the scroll area.
    pnlPending = new QWidget;
    pnlPending->setObjectName(QStringLiteral("pnlPending"));
    auto *buttons = new QVBoxLayout(pnlPending);
    buttons->setContentsMargins(0, 0, 0, 0);
    // The stretch pushes the buttons to the top and must stay the last item: RefreshPendingTables
    // inserts in front of it.
    buttons->addStretch(1);
    sbPending->setWidget(pnlPending);
    pl->addWidget(sbPending, 1);
    zq::widgets::makeHeldScroll(sbtLast, sbPending->verticalScrollBar(), -PendingButtonHeight);
    zq::widgets::makeHeldScroll(sbtNext, sbPending->verticalScrollBar(), PendingButtonHeight);
    right->addWidget(pending, 1);

    auto *actions = new QGroupBox(QStringLiteral("操作"), central);
    actions->setObjectName(QStringLiteral("gbActions"));
    actions->setFixedWidth(200);
    auto *al = new QVBoxLayout(actions);
    bsSkinSpeedButton3 = button(actions, QStringLiteral("bsSkinSpeedButton3"), QStringLiteral("单品完成"));
    bsSkinSpeedButton4 = button(actions, QStringLiteral("bsSkinSpeedButton4"), QStringLiteral("整单完成"));
    al->addWidget(bsSkinSpeedButton3);
    al->addWidget(bsSkinSpeedButton4);
    right->addWidget(actions);
    upper->addLayout(right);
    top->addLayout(upper, 1);

    auto *info = new QGroupBox(QStringLiteral("信息栏"), central);
    info->setObjectName(QStringLiteral("gbInfo"));
    auto *il = new QHBoxLayout(info);
    lblMessage = new QLabel(info);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    QFont big = lblMessage->font();
    big.setPixelSize(18);
    lblMessage->setFont(big);
    il->addWidget(lblMessage, 1);
    auto *input = new QGroupBox(QStringLiteral("输入框"), info);
    input->setObjectName(QStringLiteral("gbInput"));
    auto *inl = new QHBoxLayout(input);
    Edit1 = new QLineEdit(input);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFont(big);
    Edit1->setMinimumWidth(200);
    inl->addWidget(Edit1);
    il->addWidget(input);
    top->addWidget(info);
    setCentralWidget(central);

    bsSkinStatusPanel1 = new QLabel(this);
    bsSkinStatusPanel1->setObjectName(QStringLiteral("bsSkinStatusPanel1"));
    bsSkinStatusPanel2 = new QLabel(this);
    bsSkinStatusPanel2->setObjectName(QStringLiteral("bsSkinStatusPanel2"));
    sbtOption = button(this, QStringLiteral("sbtOption"), QStringLiteral("系统参数(..1)"));
    sbtHelp = button(this, QStringLiteral("sbtHelp"), QStringLiteral("操作帮助(..2)"));
    // Undoes the minimum height of 40 set by button(), which would make the status bar too tall.
    for (QPushButton *b : {sbtOption, sbtHelp})
        b->setMinimumHeight(0);
    statusBar()->addWidget(bsSkinStatusPanel1, 1);
    statusBar()->addWidget(bsSkinStatusPanel2);
    statusBar()->addPermanentWidget(sbtOption);
    statusBar()->addPermanentWidget(sbtHelp);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFrmMain::Timer1Timer);
    connect(Edit1, &QLineEdit::returnPressed, this, &TFrmMain::RunMonitorCommand);
    connect(bsSkinSpeedButton3, &QPushButton::clicked, this, &TFrmMain::bsSkinSpeedButton3Click);
    connect(bsSkinSpeedButton4, &QPushButton::clicked, this, &TFrmMain::bsSkinSpeedButton4Click);
    connect(sbtOption, &QPushButton::clicked, this, &TFrmMain::sbtOptionClick);
    connect(sbtHelp, &QPushButton::clicked, this, &TFrmMain::sbtHelpClick);
}

// Members are destroyed before the QObject base deletes its children. Left to Qt, the bill windows
// would outlive m_board and hold a dangling reference.
TFrmMain::~TFrmMain()
{
    // The windows hold the board: they go first.
    qDeleteAll(m_tables);
    m_tables.clear();
}

// Returns false if no database could be connected; then neither board nor windows exist and the
// timer stays off.
bool TFrmMain::FormShow()
{
    ProgramFolder = zq::appDir();
    if (!ConnectDatabase())
        return false;
    // 0 means that no window is chosen: table(0) gives nullptr, so window commands are dropped
    // until one is selected.
    m_target = 0;
    LoadMonitorSettings();
    CreateBillWindows();
    Timer1->start();
    Timer1Timer();   // the windows fill at once, not a second later
    return true;
}

// Returns true only with a usable connection. The branding read afterwards is optional: if none is
// found, the default title stays and the result is still true.
bool TFrmMain::ConnectDatabase()
{
    const StationConnection c = connectStation(m_db, ProgramFolder);
    switch (c.outcome) {
    case StationConnection::Outcome::Connected:
        break;
    case StationConnection::Outcome::ShowLinkDialog: {
        TFrmLinkDB dlg(m_db, this);
        dlg.exec();
        // Leaving the dialog is not enough: it must report a link and the database must really be
        // open.
        if (!dlg.Linked || !m_db.isOpen())
            return false;
        break;
    }
    case StationConnection::Outcome::Failed:
        Messenger::current().error(c.message, windowTitle());
        return false;
    }
    const StationBranding brand = readStationBranding(m_oem);
    if (brand.found) {
        setWindowTitle(brand.caption);
        bsSkinStatusPanel1->setText(brand.company);
        QApplication::setApplicationDisplayName(brand.title);
    }
    return true;
}

void TFrmMain::LoadMonitorSettings()
{
    Settings = MonitorSettings::load(ProgramFolder);
    // The windows refer to the board, so they are deleted before the assignment below destroys the
    // old one. CreateBillWindows then finds the list empty and builds new ones.
    qDeleteAll(m_tables);
    m_tables.clear();
    m_board = std::make_unique<MonitorBoard>(m_db, m_clock, Settings);
}

void TFrmMain::CreateBillWindows()
{
    // May be called repeatedly: existing windows are kept, and without a board there is nothing to
    // attach them to.
    if (!m_tables.isEmpty() || !m_board)
        return;
    auto *grid = static_cast<QGridLayout *>(m_windowsPanel->layout());
    for (int n = 1; n <= MonitorBoard::WindowCount; ++n) {
        auto *t = new TFrmTable(n, *m_board, m_db, m_clock, ProgramFolder, m_windowsPanel);
        // Two windows to a row, numbered from 1: window 2 goes to row 0, column 1, and window 3 to
        // row 1, column 0.
        grid->addWidget(t, (n - 1) / 2, (n - 1) % 2);
        connect(t, &TFrmTable::activated, this, &TFrmMain::SelectBillWindow);
        // A row message is shown only if it comes from the target window, so another window's
        // selection cannot replace it.
        connect(t, &TFrmTable::rowSelected, this, [this](int number, int, const QString &message) {
            if (number == m_target)
                lblMessage->setText(message);
        });
        connect(t, &TFrmTable::emptied, lblMessage, &QLabel::clear);
        connect(t, &TFrmTable::failed, lblMessage, &QLabel::setText);
        m_tables.append(t);
    }
}

// Window numbers start at 1 and list positions at 0. A number outside the range, such as the 0 of
// an unset target, gives nullptr.
TFrmTable *TFrmMain::table(int n) const
{
    return n >= 1 && n <= m_tables.size() ? m_tables.at(n - 1) : nullptr;
}

void TFrmMain::Timer1Timer()
{
    if (!m_board)
        return;
    // The clock text is updated on each tick, but windows and table list only when the board
    // reports a refresh.
    const MonitorBoard::Tick tick = m_board->tick();
    bsSkinStatusPanel2->setText(tick.clockText);
    // Brings the keyboard back to the command box each second, except while a modal dialog is
    // open, whose fields would otherwise lose the focus while someone types.
    if (!QApplication::activeModalWidget())
        Edit1->setFocus();
    if (!tick.refreshed)
        return;
    if (m_tables.isEmpty())
        CreateBillWindows();
    // A failed refresh says so in the message line (the next tick tries again);
    // the first good one takes the text away.
    if (!tick.ok)
        lblMessage->setText(tick.error);
    else if (!m_refreshError.isEmpty() && lblMessage->text() == m_refreshError)
        lblMessage->clear();
    // Remembers the error put on display, so that the comparison above removes just that text and
    // leaves a message that has replaced it since.
    m_refreshError = tick.ok ? QString() : tick.error;
    drawWindows();
    RefreshPendingTables();
}

// Refreshes the board at once instead of waiting for a tick to do it. After a failure the error is
// shown and the windows are still redrawn from what the board holds.
void TFrmMain::RefreshBillWindows()
{
    if (m_tables.isEmpty())
        CreateBillWindows();
    QString error;
    if (!m_board->refresh(&error))
        lblMessage->setText(error);
    drawWindows();
    RefreshPendingTables();
}

void TFrmMain::drawWindows()
{
    for (TFrmTable *t : std::as_const(m_tables))
        t->redrawIfChanged();
}

void TFrmMain::RefreshPendingTables()
{
    qDeleteAll(m_pending);
    m_pending.clear();
    auto *layout = static_cast<QVBoxLayout *>(pnlPending->layout());
    // Counts the buttons made, not the tables read: if the first of three tables gets no button,
    // the other two are btnPending0 and btnPending1.
    int n = 0;
    for (const PendingTable &p : m_board->pendingTables()) {
        if (!MonitorBoard::hasButton(p.tableCode))
            continue;
        auto *b = new QPushButton(p.caption, pnlPending);
        b->setObjectName(QStringLiteral("btnPending%1").arg(n++));
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedHeight(PendingButtonHeight);
        b->setStyleSheet(QStringLiteral("QPushButton { background: yellow; color: black; font-size: 16px; }"));
        const QString code = p.tableCode;
        connect(b, &QPushButton::clicked, this, [this, code] {
            Edit1->setText(QStringLiteral("/") + code);
            RunMonitorCommand();
            Edit1->clear();
        });
        layout->insertWidget(layout->count() - 1, b);   // above the closing stretch
        m_pending.append(b);
    }
}

// Commands for the whole monitor are carried out here and the rest goes to the target window. Text
// that parses as nothing is left in the box.
void TFrmMain::RunMonitorCommand()
{
    const MonitorCommand command = parseMonitorCommand(Edit1->text());
    switch (command.kind) {
    case MonitorCommand::Kind::Nothing:
        return;
    case MonitorCommand::Kind::Settings:
        // Emptied before the dialog opens, because sbtOptionClick returns only once it is closed.
        Edit1->clear();
        sbtOptionClick();
        return;
    case MonitorCommand::Kind::Help:
        Edit1->clear();
        sbtHelpClick();
        return;
    case MonitorCommand::Kind::Ignored:
        Edit1->clear();
        return;
    case MonitorCommand::Kind::SelectWindow:
        Edit1->clear();
        SelectBillWindow(command.number);
        // SelectBillWindow moves the focus to the window's list; after a typed command it has to
        // come back for the next one.
        Edit1->setFocus();
        return;
    case MonitorCommand::Kind::ShowTable: {
        Edit1->clear();
        QString error;
        const MonitorBoard::ShowTable shown = m_board->showTable(command.tableCode, &error);
        if (shown == MonitorBoard::ShowTable::DbError)
            lblMessage->setText(error);
        // Covers the database error too: unless the table is shown, windows and table list stay as
        // they are. A table that is shown appears in the last window, the one filled below.
        if (shown != MonitorBoard::ShowTable::Shown)
            return;
        table(MonitorBoard::WindowCount)->FillBillList();
        drawWindows();
        RefreshPendingTables();
        return;
    }
    case MonitorCommand::Kind::WindowCommand:
        // The window receives the box itself, not a copy of the text, and reads its command from
        // there. With no target the text is discarded.
        if (TFrmTable *t = table(m_target))
            t->RunWindowCommand(Edit1);
        else
            Edit1->clear();
        return;
    }
}

// Makes window n the target. The highlight goes to it alone and the other lists lose their
// selection, so a row left selected elsewhere cannot be mistaken for the current dish.
void TFrmMain::SelectBillWindow(int n)
{
    TFrmTable *chosen = table(n);
    if (chosen)
        m_target = n;
    for (TFrmTable *t : std::as_const(m_tables)) {
        t->setHighlighted(t == chosen);
        if (chosen && t != chosen)
            t->ListView1->clearSelection();
    }
    if (chosen)
        chosen->ListView1->setFocus();
}

// Writes the command into the box and runs it as if it had been typed, so buttons and keyboard
// share one path.
void TFrmMain::handToTarget(const QString &command)
{
    TFrmTable *t = table(m_target);
    if (!t) {
        Edit1->clear();
        return;
    }
    Edit1->setText(command);
    t->RunWindowCommand(Edit1);
}

void TFrmMain::bsSkinSpeedButton3Click()
{
    TFrmTable *t = table(m_target);
    // Rows count from 1 and 0 stands for no selection or no target. Row 3 becomes the command
    // "-3", the same as typing it.
    const int row = t ? t->selectedRow() : 0;
    if (row < 1) {
        Edit1->clear();
        return;
    }
    handToTarget(QStringLiteral("-%1").arg(row));
}

void TFrmMain::bsSkinSpeedButton4Click()
{
    handToTarget(QStringLiteral("--"));
}

void TFrmMain::sbtOptionClick()
{
    TFrmSysOption dlg(m_db, ProgramFolder, this);
    dlg.exec();
    // Leaving the dialog without saving changes nothing and the monitor runs on.
    if (!dlg.Saved)
        return;
    // The settings are read at start only.
    Timer1->stop();
    if (endProgram)
        endProgram();
}

void TFrmMain::sbtHelpClick()
{
    TFrmHelp dlg(this);
    // The timer goes on ticking while help is open; the modal check in Timer1Timer leaves the
    // focus with the dialog.
    dlg.exec();
}

} // namespace zq::cookboard

#include "moc_FrmMain.cpp"
