/*
 * Builds the till's ordering window and ties its buttons, keys and timer to a BillScreenCore,
 * which holds the bill; the core's onChanged comes back to redraw lines, head and payment.
 * FormShow prepares an opening: it rereads the settings, paints the buttons, fills the panels and
 * opens caller ID and customer display, which closeEvent shuts again. Menu buttons have no layout:
 * one method creates them and another places them, again whenever the viewport is resized. The
 * customer screen is lent the line list's model, so it must be unbound before this window goes.
 */
#include "FrmBasePosBill.h"

#include "BillScreenCore.h"
#include "ButtonCaption.h"
#include "CallerId.h"
#include "CanYinPublic.h"
#include "CustomerScreen.h"
#include "Clock.h"
#include "FrmBaseLogin.h"
#include "Gbk.h"
#include "Messages.h"
#include "PosSettings.h"
#include "ServiceCodes.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace zq::pos {

TFrmBasePosBill::TFrmBasePosBill(TCanYinPublic &pub, QWidget *parent)
    : TFrmBase(parent), m_pub(pub), m_core(std::make_unique<BillScreenCore>(pub))
{
    setObjectName(QStringLiteral("TFrmBasePosBill"));
    setWindowTitle(QStringLiteral("开台点菜"));
    setWindowFlag(Qt::FramelessWindowHint, true);
    resize(1024, 713);

    buildStatusBar();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(buildLeft());
    body->addWidget(buildRight(), 1);
    outer->addLayout(body, 1);
    buildToolbar();
    outer->addWidget(ptoolse);

    auto *status = new QWidget;
    status->setObjectName(QStringLiteral("StatusBar"));
    auto *sh = new QHBoxLayout(status);
    sh->setContentsMargins(6, 1, 6, 1);
    sh->addWidget(bsSkinStatusPanel1);
    sh->addWidget(bsSkinStatusPanel2);
    sh->addWidget(bsSkinStatusPanel3, 1);
    sh->addWidget(bsSkinStatusPanel4);
    sh->addWidget(bsSkinEdit1);
    outer->addWidget(status);
    connect(bsSkinEdit1, &QLineEdit::textChanged, this, &TFrmBasePosBill::bsSkinEdit1Change);

    // The callback does not say what changed, so lines, head and payment are all redrawn.
    m_core->onChanged = [this] {
        refreshLines();
        refreshHead();
        refreshPayment();
    };
    // Whatever the customer display shows, the advertising screen shows too.
    m_core->display().setListener([](const QString &caption, const QString &amount) {
        if (CustomerScreen *screen = CustomerScreen::current())
            screen->ShowAmount(caption, amount);
    });
}

TFrmBasePosBill::~TFrmBasePosBill()
{
    unbindCustomerScreen();
}

void TFrmBasePosBill::unbindCustomerScreen()
{
    // The customer screen is looked up afresh because there may be none. Passing nullptr makes it
    // let go of a model that belongs to this window's list and dies with it.
    if (CustomerScreen *screen = CustomerScreen::current())
        screen->bindLines(nullptr);
}

bool TFrmBasePosBill::saving() const
{
    return m_core->saving();
}

QString TFrmBasePosBill::lastBillNumber() const
{
    return m_core->lastBillNumber();
}

QList<QPushButton *> TFrmBasePosBill::typeButtons() const { return m_typeButtons; }
QList<QPushButton *> TFrmBasePosBill::dishButtons() const { return m_dishButtons; }
QList<QPushButton *> TFrmBasePosBill::cookingWayButtons() const { return m_wayButtons; }
QList<QPushButton *> TFrmBasePosBill::payWayButtons() const { return m_payButtons; }
QList<QPushButton *> TFrmBasePosBill::planButtons() const { return m_planButtons; }

QColor TFrmBasePosBill::panelColour(int k) const
{
    // Read once per opening: a grid of dishes paints hundreds of buttons.
    if (!m_colours.contains(k)) {
        // The key is built from the number, so k = 9 reads the setting "panel9". The entry stays
        // cached until readSettings clears the map.
        const int v = PosSettings::integer(QStringLiteral("panel%1").arg(k));
        m_colours.insert(k, QColor(ColourValue::red(v), ColourValue::green(v), ColourValue::blue(v)));
    }
    return m_colours.value(k);
}

// Gives a button its colours from two panel settings. A darker shade of the background serves both
// as the border and as the pressed state, so no third setting is needed.
void TFrmBasePosBill::paint(QPushButton *b, int bgKey, int fgKey) const
{
    const QColor bg = panelColour(bgKey);
    const QColor fg = panelColour(fgKey);
    // Little padding: the skin's would take a fifth of a dish button's width.
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; border: 1px solid %3; border-radius: 4px;"
                                    " font-size: 13px; padding: 2px; }"
                                    "QPushButton:pressed { background-color: %3; }"
                                    "QPushButton:disabled { background-color: #b8b8b8; color: #eeeeee; }")
                         .arg(bg.name(), fg.name(), bg.darker(140).name()));
}

void TFrmBasePosBill::ColourFunctionKeys()
{
    for (QPushButton *b : {sbtKW, bsSkinSpeedButton79, bsSkinSpeedButton41})
        paint(b, 9, 10);
}

void TFrmBasePosBill::readSettings()
{
    // Emptying the cache makes the next paint read the colours again, so this must run before any
    // button is painted for the new opening.
    m_colours.clear();
    m_ownWaysOnly = PosSettings::check(QStringLiteral("bsSkinCheckRadioBox10"));
    int h = PosSettings::integer(QStringLiteral("KCsetButtonHeight"));
    int w = PosSettings::integer(QStringLiteral("KCsetButtonWidth"));
    (void)PosSettings::integer(QStringLiteral("KCsetTypeHeight"));
    // A stored 0 stands for the default of 92 by 88, each side on its own: width 0 with height 100
    // gives 92 by 100.
    m_dishSize = QSize(w == 0 ? 92 : w, h == 0 ? 88 : h);
    m_pricesOnButtons = PosSettings::check(QStringLiteral("bsSkinCheckRadioBox9"));
}

// Prepares the window for an opening. The order matters in places: settings before colours,
// general colours before the special ones, and the core opened before its problem can be told.
void TFrmBasePosBill::FormShow()
{
    bsSkinPageControl2->setCurrentIndex(0);
    KeyPads->setCurrentIndex(1);
    sbtPadSwitch->setText(QStringLiteral("字母"));
    readSettings();
    ColourFunctionKeys();
    // The station's button colours (panel1/panel2), as the start screen uses them.
    for (QPushButton *b : ptoolse->findChildren<QPushButton *>())
        paint(b, 1, 2);
    for (QPushButton *b : PLeft->findChildren<QPushButton *>())
        paint(b, 1, 2);
    // These come after the two loops, which paint every button under ptoolse and PLeft with the
    // general colours and would otherwise overwrite the special ones.
    paint(sbtSave, 9, 10);
    ColourFunctionKeys();

    bsSkinStatusPanel1->setText(QStringLiteral("操作员: ") + m_pub.OperatorName);
    bsSkinStatusPanel3->setText(m_pub.CompanyLine);
    Timer1Timer();
    Timer1->start();
    setWindowState(windowState() | Qt::WindowMaximized);

    ShowCategoryButtons();
    // With only a dish's own cooking ways in use, the general panel is hidden and its buttons are
    // not built.
    SPJGWay->setVisible(!m_ownWaysOnly);
    if (!m_ownWaysOnly)
        ShowCookingWayButtons();

    // No telephone box: the screen works without caller ID.
    if (!m_callerId) {
        m_callerId = makeCallerId(m_pub.AppPath);
        connect(m_callerId.get(), &CallerId::phoneEvent, this, &TFrmBasePosBill::PhoneBoxEvent);
    }
    // The object is made and connected once but opened at each showing. Connecting again each time
    // would deliver a single call several times.
    m_callerId->open();

    const QString displayProblem = m_core->open();
    // A display that fails to open is reported, and the window goes on without it.
    if (!displayProblem.isEmpty())
        m_core->tell(displayProblem, this);
    showCodeRows();
    refreshLines();
    // Hands over the list's own model; unbindCustomerScreen takes it back at closing and in the
    // destructor.
    if (CustomerScreen *screen = CustomerScreen::current())
        screen->bindLines(DBCtrlGrid1->model());
    refreshHead();
    refreshCurrentLine();
    // A zero timer runs once control is back in the event loop, so the list gets the focus after
    // the showing is finished.
    QTimer::singleShot(0, this, [this] { DBCtrlGrid1->setFocus(); });
}

void TFrmBasePosBill::changeEvent(QEvent *e)
{
    TFrmBase::changeEvent(e);
    // This event also comes when the window loses activation, hence the isActiveWindow test. On
    // regaining it, a window that is no longer maximized is maximized again.
    if (e->type() == QEvent::ActivationChange && isActiveWindow() && !(windowState() & Qt::WindowMaximized))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TFrmBasePosBill::Timer1Timer()
{
    // In practice mode the panel carries the mode's name instead of the clock. Each tick flips
    // m_blink, so the text alternates between red and transparent.
    if (m_pub.PracticeMode) {
        bsSkinStatusPanel2->setText(QStringLiteral("练习模式"));
        m_blink = !m_blink;
        bsSkinStatusPanel2->setStyleSheet(m_blink ? QStringLiteral("color: transparent;") : QStringLiteral("color: red;"));
        return;
    }
    bsSkinStatusPanel2->setText(m_pub.clock().now().toString(QStringLiteral("yyyy年MM月dd日 HH:mm:ss")));
}

void TFrmBasePosBill::sbtCloseClick()
{
    if (TCanYinPublic::ShowDialogText(QStringLiteral("是否要退出开单收银操作？"), true, this))
        accept();
}

// Shuts what FormShow started: the timer, caller ID and the display. The pointer test covers a
// window closed before caller ID was ever made.
void TFrmBasePosBill::closeEvent(QCloseEvent *e)
{
    Timer1->stop();
    if (m_callerId)
        m_callerId->close();
    m_core->close();
    unbindCustomerScreen();
    TFrmBase::closeEvent(e);
}

void TFrmBasePosBill::keyPressEvent(QKeyEvent *e)
{
    // Esc would end the modal dialog and lose the bill: the cashier leaves by "退出".
    if (e->key() == Qt::Key_Escape || e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        return;
    TFrmBase::keyPressEvent(e);
}

// Handles events of several child widgets in one place. Returning true consumes the event;
// returning false lets the widget handle it as usual.
bool TFrmBasePosBill::eventFilter(QObject *o, QEvent *e)
{
    // ChuPin is tested first because the filter may be asked before the menu area exists. The
    // scroll area still gets the resize itself.
    if (ChuPin && o == ChuPin->viewport() && e->type() == QEvent::Resize) {
        placeMenuGrid();
        return false;
    }
    if (o == bsSkinStatusPanel2 && e->type() == QEvent::MouseButtonDblClick) {
        bsSkinStatusPanel2DblClick();
        return true;
    }
    // The release is passed on, so the box finishes its own mouse handling after the touch
    // keyboard has closed.
    if (o == edtKw && e->type() == QEvent::MouseButtonRelease) {
        edtKwClick();
        return false;
    }
    // Enter and Esc are consumed here after runKwKey has acted; other keys go on to the box as
    // normal typing.
    if ((o == edtKw || o == Edit1 || o == Edit2) && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Escape) {
            runKwKey(k);
            return true;
        }
    }
    // Remembers which of the two payment boxes had the focus last; the event itself goes on to the
    // base class.
    if ((o == Edit1 || o == Edit2) && e->type() == QEvent::FocusIn)
        m_lastPayBox = static_cast<QLineEdit *>(o);
    return TFrmBase::eventFilter(o, e);
}

void TFrmBasePosBill::runKwKey(QKeyEvent *e)
{
    if (e->key() == Qt::Key_Escape) {
        edtKw->clear();
        return;
    }
    // Enter chooses a dish only when the code has narrowed the list to exactly one row. With none
    // or several rows it does nothing, so no dish is picked by guesswork.
    if (Grid->rowCount() == 1) {
        Grid->setCurrentCell(0, 0);
        bsSkinSpeedButton25Click();
    }
}

void TFrmBasePosBill::gotoPage(int index)
{
    bsSkinPageControl2->setCurrentIndex(index);
}

// ---------------------------------------------------------------- menu panels

void TFrmBasePosBill::fillMenuGrid(const QList<MenuButtonItem> &items, const QSize &size, bool skinColours,
                                   int bgKey, int fgKey)
{
    // The old buttons are deleted at once, not merely dropped from the list; as children of
    // m_dishInner they would otherwise stay visible under the new ones.
    qDeleteAll(m_dishButtons);
    m_dishButtons.clear();
    // Kept as a member because placeMenuGrid needs the cell size again at a later resize, when no
    // items are passed.
    m_gridCell = size;
    const QString formColour = palette().color(QPalette::Window).name();
    for (int i = 0; i < items.size(); ++i) {
        const MenuButtonItem &s = items.at(i);
        auto *b = new QPushButton(m_dishInner);
        b->setObjectName(QStringLiteral("dish_") + s.hint);
        b->setFocusPolicy(Qt::NoFocus);
        b->resize(size);
        b->setToolTip(s.hint);
        b->setProperty("hint", s.hint);
        // A sold-out dish carries -9 in place of its own tag, so the tag alone tells it apart,
        // while the hint still names the dish.
        b->setProperty("tag", s.soldOut ? qint64(-9) : s.tag);
        // A missing file or one that cannot be decoded leaves a button with text only. On a 92 by
        // 88 button the picture gets at most 80 by 44, which keeps room for the caption.
        if (!s.picture.isEmpty() && QFileInfo::exists(s.picture)) {
            const QPixmap pic(s.picture);
            if (!pic.isNull()) {
                b->setIcon(QIcon(pic));
                b->setIconSize(QSize(size.width() - 12, size.height() / 2));
            }
        }
        // Sold out is tested before the colours, so such a button is grey and struck through
        // whatever bgKey, fgKey or skinColours say.
        if (s.soldOut) {
            QFont f = b->font();
            f.setStrikeOut(true);
            b->setFont(f);
            b->setStyleSheet(QStringLiteral("QPushButton { color: %1; background-color: #9a9a9a; border: 1px solid #777; "
                                            "border-radius: 4px; padding: 2px; text-decoration: line-through; }")
                                 .arg(formColour));
        } else if (!skinColours) {
            paint(b, bgKey, fgKey);
        }
        // Measured with the font the button's style gives it.
        b->setText(fitCaption(s.caption, b));
        // The lambda holds the button's pointer by value, and the connection ends when the button
        // is deleted at the next filling.
        connect(b, &QPushButton::clicked, this, [this, b] { DishButtonClick(b); });
        b->show();
        m_dishButtons << b;
    }
    // Placing waits until the list is complete, because the number of rows sets the height of the
    // inner widget. A new menu then starts at the top.
    placeMenuGrid();
    ChuPin->verticalScrollBar()->setValue(0);
}

void TFrmBasePosBill::placeMenuGrid()
{
    // The lower bound of 1 keeps the division below valid when a resize arrives before the first
    // filling has set a cell size.
    const int w = qMax(1, m_gridCell.width()), h = m_gridCell.height();
    // Whole buttons only: a column reaching under the scroll bar would be cut off.
    const int columns = qMax(1, ChuPin->viewport()->width() / w);
    // Fills row by row. With a viewport 500 wide and cells of 92 by 88 there are 5 columns, so
    // button 7 lands in column 2 of row 1, at (184, 88).
    for (int i = 0; i < m_dishButtons.size(); ++i)
        m_dishButtons.at(i)->move((i % columns) * w, (i / columns) * h);
    // Rounds up to whole rows: 12 buttons in 5 columns give 11 / 5 + 1 = 3 rows. The empty case is
    // split off so that it counts no row.
    const int rows = m_dishButtons.isEmpty() ? 0 : (int(m_dishButtons.size()) - 1) / columns + 1;
    // The scroll range follows from this size. Without a layout nothing else would adjust it when
    // buttons or columns change.
    m_dishInner->resize(columns * w, qMax(1, rows * h));
}

void TFrmBasePosBill::bsSkinSpeedButton16Click()
{
    QScrollBar *bar = ChuPin->verticalScrollBar();
    // No check at the ends is needed, since a scroll bar limits setValue to its own range.
    bar->setValue(bar->value() - bar->pageStep());
}

void TFrmBasePosBill::bsSkinSpeedButton17Click()
{
    QScrollBar *bar = ChuPin->verticalScrollBar();
    bar->setValue(bar->value() + bar->pageStep());
}

// ---------------------------------------------------------------- code mode

void TFrmBasePosBill::bsSkinSpeedButton21Click(const QString &hint)
{
    edtKw->setText(edtKw->text() + hint);
    edtKw->setCursorPosition(edtKw->text().size());
}

void TFrmBasePosBill::bsSkinSpeedButton2Click()
{
    QString t = edtKw->text();
    // On an empty text chop does nothing, so the key may be pressed at any time.
    t.chop(1);
    edtKw->setText(t);
}

void TFrmBasePosBill::edtKwChange(const QString &)
{
    showCodeRows();
}

void TFrmBasePosBill::edtKwClick()
{
    const QString typed = TCanYinPublic::TouchKeyboardInput(false, edtKw, this);
    // An empty answer from the touch keyboard leaves the box as it was.
    if (!typed.isEmpty())
        edtKw->setText(typed);
}

void TFrmBasePosBill::bsSkinSpeedButton15Click()
{
    if (Grid->currentRow() > 0)
        Grid->selectRow(Grid->currentRow() - 1);
}

void TFrmBasePosBill::bsSkinSpeedButton22Click()
{
    // With no row selected currentRow is -1, so the first press selects row 0. In an empty list 0
    // is not below rowCount and nothing happens.
    if (Grid->currentRow() + 1 < Grid->rowCount())
        Grid->selectRow(Grid->currentRow() + 1);
}

void TFrmBasePosBill::GridCellClick(int row)
{
    // The touched row is selected before the button's handler runs, the same order runKwKey keeps.
    Grid->selectRow(row);
    bsSkinSpeedButton25Click();
}

// ---------------------------------------------------------------- line list

void TFrmBasePosBill::sbtProrClick()
{
    if (DBCtrlGrid1->currentRow() > 0)
        DBCtrlGrid1->setCurrentRow(DBCtrlGrid1->currentRow() - 1);
}

void TFrmBasePosBill::sbtNextClick()
{
    // Works like the code list: from no selection (-1) it goes to the first line, and at the last
    // line it stays.
    if (DBCtrlGrid1->currentRow() + 1 < DBCtrlGrid1->count())
        DBCtrlGrid1->setCurrentRow(DBCtrlGrid1->currentRow() + 1);
}

// ---------------------------------------------------------------- service codes

bool TFrmBasePosBill::adminGate()
{
    // The administrator's login must not change who is selling at this screen.
    const QString id = m_pub.OperatorId, name = m_pub.OperatorName;
    // The right is kept along with id and name, because the login dialog works on the same shared
    // m_pub.
    const int right = m_pub.PosRight;
    TFrmBaseLogin login(m_pub, this);
    login.AdminMode = true;
    login.exec();
    const bool ok = login.LoginOk;
    // Put back after a successful and a failed login alike; the caller learns only whether the
    // login was accepted.
    m_pub.OperatorId = id;
    m_pub.OperatorName = name;
    m_pub.PosRight = right;
    return ok;
}

void TFrmBasePosBill::Edit1Change(const QString &text)
{
    // Text that is no service code is ordinary input and stays in the box untouched.
    const ServiceCode code = serviceCode(text);
    if (code.action == ServiceAction::None)
        return;
    // Clearing the box would call this slot again with an empty text. The blocker lasts to the end
    // of the method, so Edit1 is also silent while the code runs.
    QSignalBlocker block(Edit1);
    Edit1->clear();
    runServiceCode(text);
}

} // namespace zq::pos

#include "moc_FrmBasePosBill.cpp"
