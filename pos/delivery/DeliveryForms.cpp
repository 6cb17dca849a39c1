/*
 * Builds the dialogs that take a delivery customer's phone, address and name, pick a surname with
 * a form of address, assign staff to delivery bills, and settle those bills. Constructors create
 * and wire the widgets, and the dialogs that need database rows read them in showEvent, so a
 * dialog shown again works from fresh data. Choices are kept in member lists and edit fields until
 * a button acts on them, and callers test the Accepted field after exec() returns. The dispatch
 * dialog works on copies in memory, hands them to DeliveryDesk to be written or settled, and then
 * reads its list again. Grid rows and panel buttons are tied to those lists by index alone, so a
 * list and its display have to be refreshed together.
 */
#include "DeliveryForms.h"

#include "ButtonPanel.h"
#include "Clock.h"
#include "Db.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zq::pos {

namespace {

QPushButton *button(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in a line edit
    // would then click one of them. Here Enter is needed for leaving fields and picking names.
    b->setAutoDefault(false);
    return b;
}

QLineEdit *edit(const char *name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

// Starts with no rows and is read-only with single-row selection, so currentRow() is enough for
// the handlers to find the entry behind a row.
QTableWidget *grid(const QStringList &headers, const char *name, QWidget *parent)
{
    auto *g = new QTableWidget(0, int(headers.size()), parent);
    g->setObjectName(QLatin1String(name));
    g->setHorizontalHeaderLabels(headers);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// The row must already exist, so callers set the row count first. setItem takes ownership of the
// new item and deletes the one it replaces, which lets a grid be refilled in place.
void setRow(QTableWidget *g, int row, const QStringList &cells)
{
    for (int c = 0; c < cells.size(); ++c)
        g->setItem(row, c, new QTableWidgetItem(cells.at(c)));
}

QString tick(bool on)
{
    return on ? QStringLiteral("√") : QString();
}

} // namespace

// ---------------------------------------------------------------- surnames

TFrmBaseSelSName::TFrmBaseSelSName(Db &db, PosDialogEnv env, QWidget *parent)
    : QDialog(parent), m_db(db), m_env(std::move(env))
{
    setObjectName(QStringLiteral("FrmBaseSelSName"));
    setWindowTitle(QStringLiteral("选择姓氏"));
    auto *top = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("简拼"), this));
    Edit1 = edit("Edit1", this);
    row->addWidget(Edit1, 1);
    top->addLayout(row);
    grdNames = new QTableWidget(VisibleRows, Columns, this);
    grdNames->setObjectName(QStringLiteral("grdNames"));
    grdNames->horizontalHeader()->hide();
    grdNames->verticalHeader()->hide();
    grdNames->horizontalHeader()->setDefaultSectionSize(56);
    grdNames->verticalHeader()->setDefaultSectionSize(44);
    grdNames->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdNames->setSelectionMode(QAbstractItemView::SingleSelection);
    // Large enough for the full block of cells at the section sizes set above, plus 4 pixels for
    // the frame.
    grdNames->setMinimumSize(56 * Columns + 4, 44 * VisibleRows + 4);
    top->addWidget(grdNames, 1);
    auto *bar = new QHBoxLayout;
    btnUp = button(QStringLiteral("上一行"), "btnUp", this);
    btnDown = button(QStringLiteral("下一行"), "btnDown", this);
    btnMr = button(QStringLiteral("确定（先生）"), "btnMr", this);
    btnMs = button(QStringLiteral("确定（女士）"), "btnMs", this);
    btnClose = button(QStringLiteral("关闭"), "btnClose", this);
    for (QPushButton *b : {btnUp, btnDown, btnMr, btnMs, btnClose})
        bar->addWidget(b);
    top->addLayout(bar);
    // Both widgets are watched because Enter and the arrow keys have to be caught before the line
    // edit or the table handles them itself.
    Edit1->installEventFilter(this);
    grdNames->installEventFilter(this);

    connect(Edit1, &QLineEdit::textChanged, this, &TFrmBaseSelSName::filterChanged);
    // A double click has no way to ask for the title, so it takes the same one as btnMr. Enter in
    // the grid does likewise.
    connect(grdNames, &QTableWidget::cellDoubleClicked, this, [this] { choose(QStringLiteral("先生")); });
    connect(btnMr, &QPushButton::clicked, this, [this] { choose(QStringLiteral("先生")); });
    connect(btnMs, &QPushButton::clicked, this, [this] { choose(QStringLiteral("女士")); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Moves the view and leaves the current cell where it is. The scroll bar clamps the value, so
    // stepping past either end does nothing.
    auto scroll = [this](int step) {
        QScrollBar *bar = grdNames->verticalScrollBar();
        bar->setValue(bar->value() + step);
    };
    connect(btnUp, &QPushButton::clicked, this, [scroll] { scroll(-1); });
    connect(btnDown, &QPushButton::clicked, this, [scroll] { scroll(1); });
}

void TFrmBaseSelSName::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    applyButtonColors(this, m_env);
    // Emptied before loading so that a second showing starts from a clean list. The filter is then
    // run with whatever text is still in Edit1, which also fills the grid.
    m_all.clear();
    zq::dinein::Surnames::load(m_db, m_all);
    filterChanged(Edit1->text());
}

// Gives the surnames in grid order, left to right and then down, because fill() lays out m_shown
// in that same order.
QStringList TFrmBaseSelSName::shownSurnames() const
{
    QStringList out;
    for (const auto &s : m_shown)
        out << s.X;
    return out;
}

void TFrmBaseSelSName::filterChanged(const QString &text)
{
    // The typed initials are compared in memory, never put into a statement.
    m_shown = zq::dinein::Surnames::filter(m_all, text.trimmed());
    fill();
}

// Lays m_shown out row by row. Old items are cleared first, so a shorter result leaves no names
// behind, and cells past the last name hold no item at all, which choose() relies on.
void TFrmBaseSelSName::fill()
{
    grdNames->clearContents();
    // Rounds up to whole rows but keeps at least the visible block. With 10 columns, 23 names need
    // (23 + 9) / 10 = 3 rows, and name 12 lands in row 1, column 2.
    const int rows = std::max<int>(VisibleRows, int((m_shown.size() + Columns - 1) / Columns));
    grdNames->setRowCount(rows);
    for (int i = 0; i < m_shown.size(); ++i)
        grdNames->setItem(i / Columns, i % Columns, new QTableWidgetItem(m_shown.at(i).X));
    // Having a current cell from the start lets the title buttons and Enter pick the first match
    // without a click in the grid.
    if (!m_shown.isEmpty())
        grdNames->setCurrentCell(0, 0);
}

// Shared end of the title buttons, the double click and Enter. On a blank cell it returns without
// closing, so the dialog can only be accepted with a surname set. The fields are filled before
// accept() because the caller reads them once exec() returns.
void TFrmBaseSelSName::choose(const QString &title)
{
    const QTableWidgetItem *item = grdNames->currentItem();
    if (!item || item->text().isEmpty())
        return;
    Surname = item->text();
    Title = title;
    Accepted = true;
    accept();
}

// Gives a two-step keyboard path: Enter or an arrow in the initials field only moves focus to the
// grid, and Enter there makes the choice. Returning true swallows the key, so neither the widget
// nor the dialog acts on it as well. Left and Right also leave the field, so they do not move the
// text cursor.
bool TFrmBaseSelSName::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (o == Edit1 && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down || key == Qt::Key_Up
                           || key == Qt::Key_Left || key == Qt::Key_Right)) {
            grdNames->setFocus();
            return true;
        }
        if (o == grdNames && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            choose(QStringLiteral("先生"));
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// ---------------------------------------------------------------- address

TFrmBaseSongCan::TFrmBaseSongCan(Db &db, PosDialogEnv env, QWidget *parent)
    : QDialog(parent), m_db(db), m_env(std::move(env))
{
    setObjectName(QStringLiteral("FrmBaseSongCan"));
    setWindowTitle(QStringLiteral("送餐地址输入"));
    auto *top = new QVBoxLayout(this);
    auto *form = new QGridLayout;
    Edit1 = edit("Edit1", this);
    Edit2 = edit("Edit2", this);
    Edit3 = edit("Edit3", this);
    btnSName = button(QStringLiteral("姓氏"), "btnSName", this);
    form->addWidget(new QLabel(QStringLiteral("电话"), this), 0, 0);
    form->addWidget(Edit1, 0, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("地址"), this), 1, 0);
    form->addWidget(Edit2, 1, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("称呼"), this), 2, 0);
    form->addWidget(Edit3, 2, 1);
    form->addWidget(btnSName, 2, 2);
    top->addLayout(form);

    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    SPJGWay = new ButtonPanel(QSize(110, 48), this);
    SPJGWay->setObjectName(QStringLiteral("SPJGWay"));
    Pages->addTab(SPJGWay, QStringLiteral("常用地址字典"));
    auto *keyPage = new QWidget(this);
    auto *keyGrid = new QGridLayout(keyPage);
    QStringList hints;
    for (char c = 'A'; c <= 'Z'; ++c)
        hints << QString(QLatin1Char(c));
    for (char c = '0'; c <= '9'; ++c)
        hints << QString(QLatin1Char(c));
    hints << QStringLiteral(".") << QStringLiteral(" ");
    // The 38 keys are A to Z, 0 to 9, dot and space, placed ten to a row. Key 26, the digit 0,
    // goes to row 2, column 6.
    for (int i = 0; i < hints.size(); ++i) {
        const QString hint = hints.at(i);
        auto *k = button(hint == QLatin1String(" ") ? QStringLiteral("空格") : hint, "key", keyPage);
        // Replaces the placeholder name given above with one that is unique per key. The space key
        // is spelled out so that its name stays readable.
        k->setObjectName(QStringLiteral("key_") + (hint == QLatin1String(" ") ? QStringLiteral("space") : hint));
        k->setToolTip(hint);
        // Without this a click would take focus from the line edit, which would fire
        // editingFinished on the phone field and start the customer lookup after a single digit.
        k->setFocusPolicy(Qt::NoFocus);
        connect(k, &QPushButton::clicked, this, [this, hint] { keyClicked(hint); });
        keyGrid->addWidget(k, i / 10, i % 10);
        keys << k;
    }
    btnBack = button(QStringLiteral("退格"), "btnBack", keyPage);
    btnBack->setFocusPolicy(Qt::NoFocus);
    // Follows straight after the last key: 38 / 10 is row 3 and 38 % 10 is column 8, so a span of
    // two columns fills the rest of that row.
    keyGrid->addWidget(btnBack, int(hints.size()) / 10, int(hints.size()) % 10, 1, 2);
    Pages->addTab(keyPage, QStringLiteral("字母数字键盘"));
    top->addWidget(Pages, 1);

    auto *bar = new QHBoxLayout;
    btnOk = button(QStringLiteral("确定下单"), "btnOk", this);
    btnExit = button(QStringLiteral("退出"), "btnExit", this);
    bar->addStretch(1);
    bar->addWidget(btnOk);
    bar->addWidget(btnExit);
    top->addLayout(bar);

    for (QLineEdit *e : {Edit1, Edit2, Edit3})
        e->installEventFilter(this);
    connect(SPJGWay, &ButtonPanel::clicked, this, &TFrmBaseSongCan::addressClicked);
    connect(btnBack, &QPushButton::clicked, this, &TFrmBaseSongCan::backspace);
    // Fires on Enter as well as on loss of focus, so phoneLeft() can run more than once for the
    // same number.
    connect(Edit1, &QLineEdit::editingFinished, this, &TFrmBaseSongCan::phoneLeft);
    connect(btnSName, &QPushButton::clicked, this, &TFrmBaseSongCan::surnameClicked);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        Accepted = true;
        accept();
    });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // Held as a callable so that the picker can be replaced. The default runs the surname dialog
    // modally and joins surname and title, for example 王 and 先生 to 王先生. An empty string means
    // nothing was chosen.
    pickName = [this](QWidget *parent) {
        TFrmBaseSelSName dlg(m_db, m_env, parent);
        dlg.exec();
        return dlg.Accepted ? dlg.Surname + dlg.Title : QString();
    };
}

void TFrmBaseSongCan::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    applyButtonColors(this, m_env);
    // Reset here because the same dialog object may be shown again after an earlier confirmation.
    Accepted = false;
    Pages->setCurrentIndex(1);
    m_addresses = DeliveryOrders::commonAddresses(m_db);
    SPJGWay->setColors(m_env.listColor, m_env.listFontColor);
    SPJGWay->setButtons(m_addresses);
    // Phone has to be set before the dialog is shown. With a number present, the newest delivery
    // for it fills address and name, and without such a delivery those two fields stay as they
    // are. Setting text from code does not emit editingFinished, so phoneLeft() is not triggered
    // by this.
    if (!Phone.isEmpty()) {
        Edit1->setText(Phone);
        if (const auto row = DeliveryOrders::newestForPhone(m_db, Phone)) {
            Edit2->setText(row->Address);
            Edit3->setText(row->CName);
        }
    }
    // Gives the on-screen keys a target before the user has entered another field.
    m_focused = Edit1;
}

// Entering the phone field brings up the keyboard page and entering the address field the address
// page, while the name field leaves the page alone. m_focused changes only when a line edit gains
// focus, so it still points at the last field after the user clicks a tab or a button.
bool TFrmBaseSongCan::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::FocusIn) {
        if (o == Edit1)
            Pages->setCurrentIndex(1);
        else if (o == Edit2)
            Pages->setCurrentIndex(0);
        if (auto *le = qobject_cast<QLineEdit *>(o))
            m_focused = le;
    }
    return QDialog::eventFilter(o, e);
}

// Looks the customer up only while the address is empty, so an address already typed or picked is
// not overwritten. A past delivery supplies address and name. A phone book entry supplies the
// address alone and leaves the name field untouched. If neither is found, nothing changes.
void TFrmBaseSongCan::phoneLeft()
{
    if (!Edit2->text().isEmpty())
        return;
    const DeliveryCustomer c = DeliveryOrders::customerForPhone(m_db, Edit1->text());
    if (c.fromDelivery) {
        Edit2->setText(c.address);
        Edit3->setText(c.name);
    } else if (c.fromPhoneBook) {
        Edit2->setText(c.address);
    }
}

// Appends to the address instead of replacing it, so it can be built from parts: picking 人民路 and
// then keying 12 gives 人民路12.
void TFrmBaseSongCan::addressClicked(int index)
{
    if (index < 0 || index >= m_addresses.size())
        return;
    Edit2->setFocus();
    // Set directly as well, since setFocus() sends no FocusIn when the field already has focus.
    m_focused = Edit2;
    Edit2->setText(Edit2->text() + m_addresses.at(index));
    Edit2->setCursorPosition(int(Edit2->text().size()));
}

// Adds the character at the end of the last used field, wherever its cursor was, and falls back to
// the phone field if none is recorded.
void TFrmBaseSongCan::keyClicked(const QString &hint)
{
    QLineEdit *e = m_focused ? m_focused : Edit1;
    e->setText(e->text() + hint);
    e->setCursorPosition(int(e->text().size()));
}

// Removes the last character of the same field keyClicked() writes to, not the one before the
// cursor. On an empty field chop() does nothing.
void TFrmBaseSongCan::backspace()
{
    QLineEdit *e = m_focused ? m_focused : Edit1;
    QString t = e->text();
    t.chop(1);
    e->setText(t);
}

void TFrmBaseSongCan::surnameClicked()
{
    // A cancelled picker returns an empty string, and the name already entered is then kept.
    const QString name = pickName ? pickName(this) : QString();
    if (!name.isEmpty())
        Edit3->setText(name);
}

// ---------------------------------------------------------------- confirm

TFrmBaseSongCanJSGath::TFrmBaseSongCanJSGath(const DeliveryDesk::BillToConfirm &bill, PosDialogEnv env,
                                             QWidget *parent)
    : QDialog(parent)
{
    // All values come from the bill passed in, so the dialog needs no database and nothing has to
    // be loaded when it is shown.
    setObjectName(QStringLiteral("FrmBaseSongCanJSGath"));
    setWindowTitle(QStringLiteral("送餐结算"));
    auto *top = new QGridLayout(this);
    lblBNo = new QLabel(bill.BNo, this);
    lblXDate = new QLabel(bill.X_Date.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), this);
    lblTotal = new QLabel(bill.Total.toString(2), this);
    lblBNo->setObjectName(QStringLiteral("lblBNo"));
    lblXDate->setObjectName(QStringLiteral("lblXDate"));
    lblTotal->setObjectName(QStringLiteral("lblTotal"));
    top->addWidget(new QLabel(QStringLiteral("单号"), this), 0, 0);
    top->addWidget(lblBNo, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("开单时间"), this), 1, 0);
    top->addWidget(lblXDate, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("单据金额"), this), 2, 0);
    top->addWidget(lblTotal, 2, 1);
    btnOk = button(QStringLiteral("确定完成"), "btnOk", this);
    btnExit = button(QStringLiteral("退出"), "btnExit", this);
    top->addWidget(btnOk, 3, 0);
    top->addWidget(btnExit, 3, 1);
    applyButtonColors(this, env);
    connect(btnOk, &QPushButton::clicked, this, [this] {
        // Set before closing because confirmBill tests this field and not the result of exec().
        Accepted = true;
        accept();
    });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

// ---------------------------------------------------------------- dispatch and settlement

TFrmBaseSongCanJS::TFrmBaseSongCanJS(Db &db, const Clock &clock, DeliveryDesk::Settler settler, PosDialogEnv env,
                                     QWidget *parent)
    : QDialog(parent), m_db(db), m_clock(clock), m_settler(std::move(settler)), m_env(std::move(env))
{
    setObjectName(QStringLiteral("FrmBaseSongCanJS"));
    setWindowTitle(QStringLiteral("送餐安排和结算"));
    auto *top = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    Pages = new QTabWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));

    auto *dispatch = new QWidget(this);
    auto *dl = new QVBoxLayout(dispatch);
    DBGrid1 = grid({QStringLiteral("单号"), QStringLiteral("地址"), QStringLiteral("选定")}, "DBGrid1", dispatch);
    dl->addWidget(DBGrid1, 1);
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(QStringLiteral("地方过滤"), dispatch));
    Edit1 = edit("Edit1", dispatch);
    btnFilter = button(QStringLiteral("过滤"), "btnFilter", dispatch);
    btnFilterBack = button(QStringLiteral("退格"), "btnFilterBack", dispatch);
    btnChoose = button(QStringLiteral("确定"), "btnChoose", dispatch);
    filterRow->addWidget(Edit1, 1);
    filterRow->addWidget(btnFilter);
    filterRow->addWidget(btnFilterBack);
    filterRow->addWidget(btnChoose);
    dl->addLayout(filterRow);
    Pages->addTab(dispatch, QStringLiteral("送餐安排"));

    auto *settle = new QWidget(this);
    auto *sl = new QVBoxLayout(settle);
    DBGrid2 = grid({QStringLiteral("单号"), QStringLiteral("地址"), QStringLiteral("送餐员工"), QStringLiteral("结算")},
                   "DBGrid2", settle);
    sl->addWidget(DBGrid2, 1);
    auto *settleRow = new QHBoxLayout;
    btnAll = button(QStringLiteral("全部单据"), "btnAll", settle);
    btnByEmployee = button(QStringLiteral("按送餐员工"), "btnByEmployee", settle);
    settleRow->addWidget(btnAll);
    settleRow->addWidget(btnByEmployee);
    sl->addLayout(settleRow);
    pnlPayWays = new ButtonPanel(QSize(100, 44), settle);
    pnlPayWays->setObjectName(QStringLiteral("pnlPayWays"));
    pnlPayWays->setMinimumHeight(100);
    sl->addWidget(pnlPayWays);
    Pages->addTab(settle, QStringLiteral("送餐结算"));
    body->addWidget(Pages, 3);

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("员工列表"), this));
    pnlEmployees = new ButtonPanel(QSize(90, 40), this);
    pnlEmployees->setObjectName(QStringLiteral("pnlEmployees"));
    right->addWidget(pnlEmployees, 1);
    // Holds the name of the picked employee. Both pages read it from this label: chooseClicked()
    // to assign a bill and byEmployeeClicked() to narrow the settlement list.
    Panel1 = new QLabel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    right->addWidget(Panel1);
    body->addLayout(right, 1);
    top->addLayout(body, 1);

    auto *bar = new QHBoxLayout;
    btnSend = button(QStringLiteral("确定送餐"), "btnSend", this);
    btnExit = button(QStringLiteral("退出"), "btnExit", this);
    bar->addStretch(1);
    bar->addWidget(btnSend);
    bar->addWidget(btnExit);
    top->addLayout(bar);

    connect(pnlEmployees, &ButtonPanel::clicked, this, &TFrmBaseSongCanJS::employeeClicked);
    connect(pnlPayWays, &ButtonPanel::clicked, this, &TFrmBaseSongCanJS::payWayClicked);
    connect(btnChoose, &QPushButton::clicked, this, &TFrmBaseSongCanJS::chooseClicked);
    connect(DBGrid1, &QTableWidget::cellDoubleClicked, this, [this] { chooseClicked(); });
    connect(btnFilter, &QPushButton::clicked, this, &TFrmBaseSongCanJS::filterClicked);
    // Shortens only the typed text. The list keeps its present filter until btnFilter is clicked.
    connect(btnFilterBack, &QPushButton::clicked, this, [this] {
        QString t = Edit1->text();
        t.chop(1);
        Edit1->setText(t);
    });
    connect(btnSend, &QPushButton::clicked, this, &TFrmBaseSongCanJS::sendClicked);
    connect(btnAll, &QPushButton::clicked, this, &TFrmBaseSongCanJS::allClicked);
    connect(btnByEmployee, &QPushButton::clicked, this, &TFrmBaseSongCanJS::byEmployeeClicked);
    connect(DBGrid2, &QTableWidget::cellDoubleClicked, this, [this](int row) { settlementDoubleClicked(row); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // Sending belongs to the dispatch page, which is tab 0, so the button is hidden on the
    // settlement page.
    connect(Pages, &QTabWidget::currentChanged, this, [this](int i) { btnSend->setVisible(i == 0); });
    // Passed to DeliveryDesk::settle() as the question to put to the user about a bill. It blocks
    // until the dialog closes and returns true only for a confirmation. Like pickName, it can be
    // replaced.
    confirmBill = [this](const DeliveryDesk::BillToConfirm &bill) {
        TFrmBaseSongCanJSGath dlg(bill, m_env, this);
        dlg.exec();
        return dlg.Accepted;
    };
}

void TFrmBaseSongCanJS::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    applyButtonColors(this, m_env);
    Pages->setCurrentIndex(0);
    // Needed besides the page change above, because currentChanged is not emitted when page 0 is
    // already current.
    btnSend->setVisible(true);
    m_employees = DeliveryDesk::employees(m_db);
    pnlEmployees->setColors(m_env.listColor, m_env.listFontColor);
    pnlEmployees->setButtons(m_employees);
    m_ways.clear();
    QStringList captions;
    // No card is read here: the stored-value way is not offered.
    for (const auto &w : DeliveryDesk::payWays(m_db)) {
        if (DeliveryDesk::isStoredValueWay(w))
            continue;
        // Way and caption are added as a pair after the skip, so button numbers match m_ways. If
        // the second of four ways is skipped, button 1 stands for the third way read, which is
        // m_ways.at(1).
        m_ways << w;
        captions << w.PName;
    }
    pnlPayWays->setColors(m_env.keyColor, m_env.keyFontColor);
    pnlPayWays->setButtons(captions);
    // Only the dispatch list is loaded on showing. The settlement grid is filled when one of its
    // two list buttons is clicked.
    loadDispatch();
}

// Keeps two copies: m_dispatchRead stays as it came from the database, while m_dispatch takes the
// user's marks. sendClicked() hands over both. Calling this drops unsent marks and clears the
// filter and its text.
void TFrmBaseSongCanJS::loadDispatch()
{
    m_dispatchRead = DeliveryDesk::dispatchList(m_db);
    m_dispatch = m_dispatchRead;
    m_filter.clear();
    Edit1->clear();
    showDispatch();
}

void TFrmBaseSongCanJS::showDispatch()
{
    // Remembers the current entry by its index in m_dispatch, because its grid row can shift when
    // the filter changes. This has to be worked out before m_dispatchShown is rebuilt.
    const int keep = DBGrid1->currentRow() >= 0 && DBGrid1->currentRow() < m_dispatchShown.size()
                         ? m_dispatchShown.at(DBGrid1->currentRow())
                         : -1;
    // Maps grid rows to entries of m_dispatch. If only entries 1, 3 and 4 pass the filter, row 1
    // shows entry 3. Should entry 1 then drop out, entry 3 moves to row 0 and is selected there.
    // An entry that no longer passes leaves the first row selected.
    m_dispatchShown.clear();
    for (int i = 0; i < m_dispatch.size(); ++i)
        if (DeliveryDesk::passesArea(m_dispatch.at(i), m_filter))
            m_dispatchShown << i;
    DBGrid1->setRowCount(int(m_dispatchShown.size()));
    int current = 0;
    for (int r = 0; r < m_dispatchShown.size(); ++r) {
        const DeliveryRow &d = m_dispatch.at(m_dispatchShown.at(r));
        setRow(DBGrid1, r, {d.BNo, d.Address, tick(d.isFinish)});
        if (m_dispatchShown.at(r) == keep)
            current = r;
    }
    if (!m_dispatchShown.isEmpty())
        DBGrid1->setCurrentCell(current, 0);
}

// Rows match m_settle one to one, with no filter in between. The first row is made current only if
// none is, so redrawing after a mark keeps the user's place.
void TFrmBaseSongCanJS::showSettlement()
{
    DBGrid2->setRowCount(int(m_settle.size()));
    for (int r = 0; r < m_settle.size(); ++r) {
        const DeliveryRow &d = m_settle.at(r);
        setRow(DBGrid2, r, {d.BNo, d.Address, d.SName, tick(d.isGath)});
    }
    if (!m_settle.isEmpty() && DBGrid2->currentRow() < 0)
        DBGrid2->setCurrentCell(0, 0);
}

// Only records the name in Panel1. No bill is assigned until chooseClicked() runs.
void TFrmBaseSongCanJS::employeeClicked(int index)
{
    if (index >= 0 && index < m_employees.size())
        Panel1->setText(m_employees.at(index));
}

// Toggles the current bill for the employee in Panel1. An empty list is ignored silently, while a
// missing employee is reported before the row is looked at.
void TFrmBaseSongCanJS::chooseClicked()
{
    if (m_dispatchShown.isEmpty())
        return;
    if (Panel1->text().isEmpty()) {
        m_env.showText(this, DeliveryDesk::noEmployeeText());
        return;
    }
    const int row = DBGrid1->currentRow();
    if (row < 0 || row >= m_dispatchShown.size())
        return;
    QString area;
    // Goes through m_dispatchShown, since the grid row is not the index in m_dispatch. The change
    // stays in memory until btnSend is clicked.
    DeliveryDesk::toggleDispatch(m_dispatch[m_dispatchShown.at(row)], Panel1->text(), &area);
    // The area handed back only pre-fills the filter field. m_filter is unchanged, so the list
    // narrows to it when the user clicks btnFilter.
    Edit1->setText(area);
    showDispatch();
}

void TFrmBaseSongCanJS::filterClicked()
{
    m_filter = Edit1->text();
    showDispatch();
}

// Writes the whole of m_dispatch, including marked bills that the present filter hides from the
// grid.
void TFrmBaseSongCanJS::sendClicked()
{
    QString error;
    if (!DeliveryDesk::writeDispatch(m_db, m_dispatchRead, m_dispatch, &error))
        m_env.showText(this, DeliveryDesk::saveErrorText());
    // Either way the list is read again: what another station did shows.
    loadDispatch();
}

void TFrmBaseSongCanJS::allClicked()
{
    // Cleared because payWayClicked() re-reads the list with this name, and a name left from an
    // earlier choice would narrow the result.
    m_settleEmployee.clear();
    m_settle = DeliveryDesk::settlementList(m_db);
    showSettlement();
}

void TFrmBaseSongCanJS::byEmployeeClicked()
{
    if (Panel1->text().isEmpty()) {
        m_env.showText(this, DeliveryDesk::noEmployeeText());
        return;
    }
    // Copied from the label so that clicking another employee later does not change which list
    // payWayClicked() reads again.
    m_settleEmployee = Panel1->text();
    m_settle = DeliveryDesk::settlementList(m_db, m_settleEmployee);
    showSettlement();
}

void TFrmBaseSongCanJS::settlementDoubleClicked(int row)
{
    if (row < 0 || row >= m_settle.size())
        return;
    // The mark is kept in memory only. Payment happens when a pay way is clicked, and reading the
    // list again discards it.
    m_settle[row].isGath = !m_settle[row].isGath;
    showSettlement();
}

// Settles the marked bills with the clicked way. Does nothing for an index outside m_ways or while
// no settlement list is loaded.
void TFrmBaseSongCanJS::payWayClicked(int index)
{
    if (index < 0 || index >= m_ways.size() || m_settle.isEmpty())
        return;
    const int current = DBGrid2->currentRow();
    // The current row counts as marked, so a single bill can be paid without double-clicking it
    // first. With rows 0 and 2 marked and row 1 current, three bills are passed on.
    if (current >= 0 && current < m_settle.size())
        m_settle[current].isGath = true;
    QList<DeliveryRow> marked;
    for (const DeliveryRow &d : m_settle)
        if (d.isGath)
            marked << d;
    const auto r = DeliveryDesk::settle(m_db, m_clock, marked, m_ways.at(index), m_settler, confirmBill);
    // Only a failure is reported, as a cancellation was the user's own choice.
    if (r.outcome == DeliveryDesk::SettleOutcome::Failed)
        m_env.showText(this, r.message);
    // Settled, cancelled or failed: the marks go, the list is read again.
    m_settle = DeliveryDesk::settlementList(m_db, m_settleEmployee);
    showSettlement();
}

} // namespace zq::pos

#include "moc_DeliveryForms.cpp"
