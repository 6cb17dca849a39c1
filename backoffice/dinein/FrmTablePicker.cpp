/*
 * Builds a window for ticking dining tables and hands the picks back in public fields. Data passes
 * through three stages: m_all holds the rows read under a state filter, m_set holds those left
 * after narrowing by type and code, and the check list is drawn from m_set. A change of state
 * filter reads the database again, while a new type or code only works on rows already in memory.
 * On confirmation the ticks are read back from the list texts, and m_set is cut down to the chosen
 * rows for the caller.
 */
#include "FrmTablePicker.h"

#include "Messenger.h"
#include "PickerButtons.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QVBoxLayout>

using namespace zq;
using namespace zq::dinein;

TFrmBaseSelRoom::TFrmBaseSelRoom(Db &db, const Money &orderHour, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_orderHour(orderHour)
{
    setObjectName(QStringLiteral("FrmBaseSelRoom"));
    setWindowTitle(QStringLiteral("选择房台"));
    resize(640, 460);
    auto *root = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    auto *codes = new QGridLayout;
    codes->addWidget(new QLabel(QStringLiteral("房号"), this), 0, 0);
    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    codes->addWidget(edtCode, 0, 1);
    codes->addWidget(new QLabel(QStringLiteral("房台数"), this), 1, 0);
    edtCount = new QLineEdit(QStringLiteral("1"), this);
    edtCount->setObjectName(QStringLiteral("edtCount"));
    codes->addWidget(edtCount, 1, 1);
    left->addLayout(codes);
    auto *states = new QGroupBox(QStringLiteral("状态"), this);
    auto *sl = new QVBoxLayout(states);
    rbAll = new QRadioButton(QStringLiteral("全部"), states);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbFree = new QRadioButton(QStringLiteral("空闲"), states);
    rbFree->setObjectName(QStringLiteral("rbFree"));
    rbReserved = new QRadioButton(QStringLiteral("预订"), states);
    rbReserved->setObjectName(QStringLiteral("rbReserved"));
    rbUsed = new QRadioButton(QStringLiteral("使用"), states);
    rbUsed->setObjectName(QStringLiteral("rbUsed"));
    rbFree->setChecked(true);
    for (QRadioButton *b : {rbAll, rbFree, rbReserved, rbUsed})
        sl->addWidget(b);
    left->addWidget(states);
    auto *types = new QGroupBox(QStringLiteral("房台类型"), this);
    auto *tl = new QVBoxLayout(types);
    lstType = new QListWidget(types);
    lstType->setObjectName(QStringLiteral("lstType"));
    tl->addWidget(lstType);
    left->addWidget(types, 1);
    root->addLayout(left);

    auto *right = new QVBoxLayout;
    auto *rooms = new QGroupBox(QStringLiteral("房台列表"), this);
    auto *rl = new QVBoxLayout(rooms);
    lstRooms = new QListWidget(rooms);
    lstRooms->setObjectName(QStringLiteral("lstRooms"));
    lstRooms->setFlow(QListView::TopToBottom);
    lstRooms->setWrapping(true);
    lstRooms->setResizeMode(QListView::Adjust);
    lstRooms->setGridSize(QSize(250, 24));
    rl->addWidget(lstRooms);
    right->addWidget(rooms, 1);
    auto *buttons = new QHBoxLayout;
    btnAuto = makeButton(this, QStringLiteral("btnAuto"), QStringLiteral("自动安排"));
    btnClear = makeButton(this, QStringLiteral("btnClear"), QStringLiteral("清除(F8)"));
    buttons->addWidget(btnAuto);
    buttons->addWidget(btnClear);
    zq::dinein::addPickerButtons(this, buttons, btnOk, btnClose, btnHelp, [this] { confirm(); });
    right->addLayout(buttons);
    root->addLayout(right, 1);

    connect(btnAuto, &QPushButton::clicked, this, [this] { autoArrange(); });
    connect(btnClear, &QPushButton::clicked, this, &TFrmBaseSelRoom::clearTicks);
    connect(new QShortcut(QKeySequence(Qt::Key_F8), this), &QShortcut::activated, this, &TFrmBaseSelRoom::clearTicks);
    // Changing the choice toggles two buttons, one off and one on, so the test of on makes one
    // reload instead of two. m_shown keeps these handlers from reading the database before
    // FormShow() has made its first load.
    connect(rbAll, &QRadioButton::toggled, this, [this](bool on) { if (on && m_shown) reopen(Filter::All); });
    connect(rbFree, &QRadioButton::toggled, this, [this](bool on) { if (on && m_shown) reopen(Filter::Free); });
    connect(rbReserved, &QRadioButton::toggled, this, [this](bool on) { if (on && m_shown) reopen(Filter::Reserved); });
    connect(rbUsed, &QRadioButton::toggled, this, [this](bool on) { if (on && m_shown) reopen(Filter::Used); });
    connect(lstType, &QListWidget::currentTextChanged, this, [this](const QString &t) {
        m_typeName = t;
        narrow();
        FillRoomList();
    });
    // Typing changes m_set but not the list, so ticks already made survive. The narrowed set still
    // counts: Enter in the type list returns its first row. Emptying the box also drops the type
    // narrowing, which brings m_set back to all of m_all.
    connect(edtCode, &QLineEdit::textChanged, this, [this](const QString &t) {
        m_codeText = t;
        if (t.isEmpty())
            m_typeName.clear();
        narrow();   // the check list keeps its items
    });
    // The filter sees the keys before these widgets do, so Enter and Escape can move the focus
    // instead of triggering the dialog's default button or closing it.
    for (QWidget *w : {static_cast<QWidget *>(edtCode), static_cast<QWidget *>(edtCount),
                       static_cast<QWidget *>(lstType)})
        w->installEventFilter(this);
}

// Clears the results of an earlier showing, then loads in a fixed order: the tables, the type
// list, and last the optional switch to the tables in use.
void TFrmBaseSelRoom::FormShow()
{
    TFrmBase::FormShow();
    ChosenRooms.clear();
    Confirmed = false;
    if (!ReserveTime.isNull())
        setWindowTitle(QStringLiteral("选择房台") + QStringLiteral(" 时间为 ")
                       + ReserveTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    // m_all has to be filled before a type row is selected below, because that selection only
    // narrows the rows already loaded.
    reopen(Filter::Free);
    lstType->clear();
    for (const RoomType &t : readRoomTypes(m_db))
        lstType->addItem(t.name);
    if (lstType->count() > 0)
        lstType->setCurrentRow(0);   // narrows to the first type
    else
        FillRoomList();
    // Must come before rbUsed is checked, as the toggled handler ignores changes while m_shown is
    // false. With StateFilter 4 the free tables are read first and then replaced by those in use.
    m_shown = true;
    if (StateFilter == 4)
        rbUsed->setChecked(true);
}

// Reads the tables anew and keeps those that pass f. The current type and code are then applied
// again. Since m_all is emptied first, a failed read shows its message and leaves an empty list
// rather than old rows.
void TFrmBaseSelRoom::reopen(Filter f)
{
    m_all.clear();
    const bool reservation = !ReserveTime.isNull();
    QString error;
    const auto tables = reservation ? readTablesAround(m_db, ReserveTime, m_orderHour, &error)
                                    : readTables(m_db, {}, &error);
    if (!tables) {
        zq::core::Messenger::current().error(error);
    } else {
        for (const Row &r : *tables) {
            // Outside reservation mode the table named in RoomCode is left out, whatever the case
            // of its letters.
            if (!reservation && !RoomCode.isEmpty() && r.code.compare(RoomCode, Qt::CaseInsensitive) == 0)
                continue;
            bool keep = true;
            const int s = r.state;
            switch (f) {
            case Filter::All: break;
            // The number for a free table depends on the source: 0 when the rows describe
            // occupations around a reservation time, 1 when they carry the current state.
            case Filter::Free: keep = reservation ? s == 0 : s == 1; break;
            case Filter::Reserved: keep = s == 3; break;
            // The range includes 3, so a table in state 3 is listed under both the reserved and
            // the used filter.
            case Filter::Used: keep = s >= 2 && s <= 5; break;
            }
            if (keep)
                m_all << r;
        }
    }
    narrow();
    FillRoomList();
}

// Starts from m_all each time, so loosening a filter brings rows back without another read. The
// type must match exactly, the code only in part and in either case: "a1" keeps both "A12" and
// "BA1". An empty filter is skipped.
void TFrmBaseSelRoom::narrow()
{
    m_set.clear();
    for (const Row &r : std::as_const(m_all)) {
        if (!m_typeName.isEmpty() && r.typeName != m_typeName)
            continue;
        if (!m_codeText.isEmpty() && !r.code.contains(m_codeText, Qt::CaseInsensitive))
            continue;
        m_set << r;
    }
}

// Rebuilding the list drops all ticks. confirm() gets the code back from the item text, so the
// code has to stay in front of the first "(".
void TFrmBaseSelRoom::FillRoomList()
{
    lstRooms->clear();
    for (const Row &r : std::as_const(m_set)) {
        auto *item = new QListWidgetItem(r.code + QStringLiteral(" (") + r.typeName + QStringLiteral(")  (")
                                         + r.seats + QStringLiteral(")"),
                                         lstRooms);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Qt draws a check box only once an item has a check state, so it is set even though it is
        // the unticked one.
        item->setCheckState(Qt::Unchecked);
    }
}

// Ticks the first rows of the list up to the count and unticks the rest. An empty count is
// accepted and leaves the ticks as they are.
bool TFrmBaseSelRoom::autoArrange()
{
    const QString text = edtCount->text().trimmed();
    if (text.isEmpty())
        return true;
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok) {
        zq::core::Messenger::current().info(QStringLiteral("“%1”不是有效的整数。").arg(text));
        return false;
    }
    // With a count of 3 and five rows, rows 0 to 2 are ticked and 3 and 4 cleared. A count above
    // the number of rows ticks them all; zero or a negative one ticks none.
    for (int i = 0; i < lstRooms->count(); ++i)
        lstRooms->item(i)->setCheckState(i < n ? Qt::Checked : Qt::Unchecked);
    return true;
}

void TFrmBaseSelRoom::clearTicks()
{
    for (int i = 0; i < lstRooms->count(); ++i)
        lstRooms->item(i)->setCheckState(Qt::Unchecked);
}

// Collects the ticked codes in list order. With nothing ticked the window still closes as
// confirmed, with RoomCode, ChosenRooms and m_set all empty.
void TFrmBaseSelRoom::confirm()
{
    Confirmed = true;
    // RoomCode may still hold the table to leave out. It must be empty here, or the first ticked
    // code would not be stored in it below.
    RoomCode.clear();
    ChosenRooms.clear();
    for (int i = 0; i < lstRooms->count(); ++i) {
        if (lstRooms->item(i)->checkState() != Qt::Checked)
            continue;
        const QString text = lstRooms->item(i)->text();
        // For "A1 (Hall)  (8)" the first "(" is at index 3, so left(3) gives "A1 " and trimming
        // gives "A1".
        const QString code = text.left(text.indexOf(QLatin1Char('('))).trimmed();
        ChosenRooms << code;
        if (RoomCode.isEmpty())
            RoomCode = code;
    }
    QList<Row> chosen;
    // Looks the codes up in m_all, not m_set, because typing in the code box can remove a row from
    // m_set while its tick is still in the list.
    for (const QString &c : std::as_const(ChosenRooms))
        for (const Row &r : std::as_const(m_all))
            if (r.code == c) {
                chosen << r;
                break;
            }
    m_set = chosen;
    accept();
}

bool TFrmBaseSelRoom::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (o == edtCode || o == edtCount) {
            if (enter) {
                lstType->setFocus();
                return true;
            }
            if (key == Qt::Key_Escape) {
                // The code box is tested even when the key came from the count box. The first
                // Escape clears a typed code, and the next one closes the window.
                if (edtCode->text().isEmpty())
                    reject();
                else
                    edtCode->clear();
                return true;
            }
        } else if (o == lstType) {
            if (enter) {
                // A quick pick: the first row of m_set goes back through RoomCode alone, while
                // ChosenRooms stays empty and Confirmed stays false. RoomCode is empty when no row
                // is left.
                RoomCode = m_set.isEmpty() ? QString() : m_set.first().code;
                reject();   // closes without Confirmed
                return true;
            }
            if (key == Qt::Key_Escape) {
                edtCode->setFocus();
                return true;
            }
        }
    }
    return TFrmBase::eventFilter(o, e);
}

#include "moc_FrmTablePicker.cpp"
