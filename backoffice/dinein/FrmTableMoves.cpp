/*
 * Runs two modal dialogs over one service object each: the first moves a table's bill to an idle
 * table, the second moves chosen bill lines to another table. Tables and lines are read from the
 * service into member lists, and the grids are drawn from those lists in the same order, so a
 * clicked grid position is turned back into a list index. OK sends the choice to the service; a
 * refusal keeps the dialog open and rereads the lists only when they are out of date. Success sets
 * Done and TargetTable, refreshes the table map and closes the dialog, after which the shared
 * launcher hands both results to the caller.
 */
#include "FrmTableMoves.h"

#include "CanYinPublic.h"
#include "DM.h"
#include "Messenger.h"
#include "TableMap.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace zq;
using namespace zq::dinein;
using zq::core::Messenger;

namespace {

// The column count ties drawing to clicking: fillGrid places a table by dividing its index by it,
// and roomClicked multiplies back. The row count is only a minimum, as the grid grows for longer
// lists.
const int kRoomColumns = 6;
const int kRoomRows = 4;

// Tells the user why a move did not happen; true when the lists are stale (a
// lost race) and should be read again.
bool showRefusal(QWidget *w, const MoveResult &r)
{
    // A message number takes precedence over the status; only refusals without one are told apart
    // as a failure or a plain notice.
    if (!r.messageId.isEmpty())
        Messenger::current().numbered(r.messageId, false, w);
    else if (r.status == MoveResult::Status::Failed)
        Messenger::current().error(r.text);
    else
        Messenger::current().info(r.text, QStringLiteral("提示"));
    static const QStringList stale{QStringLiteral("1403"), QStringLiteral("1404"), QStringLiteral("1405"),
                                   QStringLiteral("1406"), QStringLiteral("1430"), QStringLiteral("1104"),
                                   QStringLiteral("1431")};
    // The last case is recognised by its exact wording, so the text here and the one the service
    // puts in the result have to change together, or the reload stops happening.
    return stale.contains(r.messageId) || r.text == QStringLiteral("此房号不存在或在已经在使用中，不可以转台");
}

// The editable flag is cleared on the item because the line and target grids keep the default edit
// triggers. Otherwise the double click that moves a line would also open a cell editor.
QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// Row i shows lines.at(i), and the move handlers rely on that when they index the list by grid
// row. Sorting the grid by itself would break the match. The columns follow the headers set in
// lineGrid.
void fillLineGrid(QTableWidget *grid, const QList<MoveLine> &lines)
{
    grid->setRowCount(int(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        const MoveLine &l = lines.at(i);
        grid->setItem(i, 0, cell(l.code));
        grid->setItem(i, 1, cell(l.name));
        grid->setItem(i, 2, cell(l.amount.toPlainString()));
        grid->setItem(i, 3, cell(l.total.toString(2)));
        grid->setItem(i, 4, cell(QString::number(l.autId)));
    }
    // A grid that was empty has no current row, so the first one is made current. The single-line
    // move buttons then have something to act on without a click.
    if (!lines.isEmpty() && grid->currentRow() < 0)
        grid->setCurrentCell(0, 1);
}

QTableWidget *lineGrid(QWidget *parent, const QString &name)
{
    auto *grid = new QTableWidget(0, 5, parent);
    grid->setObjectName(name);
    grid->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("出品名称"), QStringLiteral("数量"),
                                     QStringLiteral("金额"), QStringLiteral("Aut_ID")});
    // The line id is carried in a hidden column; the handlers take ids from the lists, not from
    // here.
    grid->setColumnHidden(4, true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setVisible(false);
    return grid;
}

} // namespace

// ---------------------------------------------------------------------------
// TFrmBaseChangeRoom

TFrmBaseChangeRoom::TFrmBaseChangeRoom(Db &db, const Clock &clock, const core::Options &options,
                                       const QString &operatorName, QWidget *parent)
    : TFrmBase(parent), m_svc(db, clock, options, operatorName)
{
    setObjectName(QStringLiteral("FrmBaseChangeRoom"));
    setWindowTitle(QStringLiteral("转台"));
    resize(720, 420);
    auto *root = new QVBoxLayout(this);
    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("转到房台号："), this), 0, 0);
    edtRoom = new QLineEdit(this);
    edtRoom->setObjectName(QStringLiteral("edtRoom"));
    fields->addWidget(edtRoom, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("备注说明"), this), 1, 0);
    edtRemark = new QLineEdit(this);
    edtRemark->setObjectName(QStringLiteral("edtRemark"));
    fields->addWidget(edtRemark, 1, 1);
    root->addLayout(fields);

    tabTypes = new QTabBar(this);
    tabTypes->setObjectName(QStringLiteral("tabTypes"));
    root->addWidget(tabTypes);
    grdRooms = new QTableWidget(kRoomRows, kRoomColumns, this);
    grdRooms->setObjectName(QStringLiteral("grdRooms"));
    grdRooms->horizontalHeader()->setVisible(false);
    grdRooms->verticalHeader()->setVisible(false);
    grdRooms->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grdRooms->verticalHeader()->setDefaultSectionSize(56);
    // Editing is switched off for the whole grid, since fillGrid creates its items without
    // clearing their editable flag.
    grdRooms->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdRooms->setSelectionMode(QAbstractItemView::SingleSelection);
    root->addWidget(grdRooms, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOk = makeButton(this, QStringLiteral("btnOk"), QStringLiteral("确定(F&4)"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    btnHelp = makeButton(this, QStringLiteral("btnHelp"), QStringLiteral("帮助(&F1)"));
    for (QPushButton *b : {btnOk, btnClose, btnHelp})
        buttons->addWidget(b);
    root->addLayout(buttons);

    connect(btnOk, &QPushButton::clicked, this, &TFrmBaseChangeRoom::okClicked);
    connect(new QShortcut(QKeySequence(Qt::Key_F4), this), &QShortcut::activated, this, &TFrmBaseChangeRoom::okClicked);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    connect(tabTypes, &QTabBar::currentChanged, this, &TFrmBaseChangeRoom::typeChosen);
    connect(grdRooms, &QTableWidget::cellClicked, this, &TFrmBaseChangeRoom::roomClicked);
}

namespace {

// Both move dialogs: on the program's connection, modal; true when the bill or
// its dishes moved, with the table they are on now in *target.
template <class Dialog>
bool runMoveDialog(QWidget *parent, const QString &tableCode, const QString &billNo, QString *target)
{
    using namespace zq::core;
    if (!golPub || !DM)
        return false;
    // exec runs a nested event loop, in which the parent may be destroyed and take the dialog with
    // it. The QPointer then turns null, and the result is reported as not moved instead of being
    // read from a dead object.
    QPointer<Dialog> w = new Dialog(DM->DBCon, golPub->clock(), *golPub, golPub->OperatorName, parent);
    // Both values have to be in place before the dialog is shown, because filling the line dialog
    // already reads them.
    w->SourceTable = tableCode;
    w->BillNo = billNo;
    w->exec();
    if (!w)
        return false;
    // The results are copied out before the dialog is deleted. The caller's target is written only
    // after a completed move and may be null.
    const bool done = w->Done;
    if (done && target)
        *target = w->TargetTable;
    delete w;
    return done;
}

} // namespace

bool TFrmBaseChangeRoom::run(QWidget *parent, const QString &tableCode, const QString &billNo, QString *target)
{
    return runMoveDialog<TFrmBaseChangeRoom>(parent, tableCode, billNo, target);
}

void TFrmBaseChangeRoom::FormShow()
{
    TFrmBase::FormShow();
    // Results are reset on show, so closing without a move can't report an earlier one.
    Done = false;
    TargetTable.clear();
    // Removing and adding tabs changes the current tab, which would run typeChosen repeatedly over
    // a list not yet read. With signals blocked, loadTables filters once at the end.
    const QSignalBlocker block(tabTypes);
    while (tabTypes->count() > 0)
        tabTypes->removeTab(0);
    tabTypes->addTab(QStringLiteral("全部"));
    for (const RoomType &t : m_svc.roomTypes())
        tabTypes->addTab(t.name);
    tabTypes->setCurrentIndex(0);
    loadTables();
    edtRoom->setFocus();
}

void TFrmBaseChangeRoom::loadTables()
{
    QString error;
    const auto idle = m_svc.idleTables(&error);
    // A failed read empties the list, so the grid doesn't go on offering tables from an earlier
    // read.
    if (!idle) {
        Messenger::current().error(error);
        m_idle.clear();
    } else {
        m_idle = *idle;
    }
    // Filtering again by the current tab keeps the cashier's chosen type across a reload.
    typeChosen(tabTypes->currentIndex());
}

// Filters the list already in memory, without asking the service again. Tab 0, or no tab at all
// (-1), gives an empty type and shows all tables; other tabs match by type name.
void TFrmBaseChangeRoom::typeChosen(int index)
{
    const QString type = index > 0 ? tabTypes->tabText(index) : QString();
    m_shown.clear();
    for (const RoomStatus &t : std::as_const(m_idle))
        if (type.isEmpty() || t.typeName == type)
            m_shown << t;
    fillGrid();
}

void TFrmBaseChangeRoom::fillGrid()
{
    // Old items must go first: when the new list is shorter, the cells past its end are not
    // overwritten below.
    grdRooms->clearContents();
    // Rounds up to whole rows: 25 tables give (25 + 5) / 6 = 5 rows, 24 give 4, and an empty list
    // still shows the minimum of 4.
    const int rows = std::max<int>(kRoomRows, int((m_shown.size() + kRoomColumns - 1) / kRoomColumns));
    grdRooms->setRowCount(rows);
    for (int i = 0; i < m_shown.size(); ++i) {
        auto *item = new QTableWidgetItem(m_shown.at(i).code + QLatin1Char('\n') + m_shown.at(i).name);
        item->setTextAlignment(Qt::AlignCenter);
        // Fills row by row: index 13 lands in row 2, column 1.
        grdRooms->setItem(i / kRoomColumns, i % kRoomColumns, item);
    }
}

void TFrmBaseChangeRoom::roomClicked(int row, int column)
{
    // Reverses the placement in fillGrid: row 2, column 1 gives 2 * 6 + 1 = 13. Blank cells after
    // the last table give an index past the list and are ignored.
    const int i = row * kRoomColumns + column;
    if (i < 0 || i >= m_shown.size())
        return;
    edtRoom->setText(m_shown.at(i).code);
    // The table's name replaces whatever was in the remark field, so a remark of the cashier's own
    // has to be typed after picking the table.
    edtRemark->setText(m_shown.at(i).name);
}

void TFrmBaseChangeRoom::okClicked()
{
    // The target is the field's text, whether clicked or typed. It is not compared with the idle
    // list here; the service's answer decides.
    const MoveResult r = m_svc.transferTable(SourceTable, BillNo, edtRoom->text(), edtRemark->text());
    if (!r.ok()) {
        // The dialog stays open with its fields unchanged, so another table can be tried.
        if (showRefusal(this, r))
            loadTables();
        return;
    }
    // The results must be set before the dialog closes, since runMoveDialog reads them as soon as
    // exec returns. The target comes from the service's result, not from the input field.
    Done = true;
    TargetTable = r.targetTable;
    TFrmBaseRoomPos::refreshIfOpen();
    accept();
}

// ---------------------------------------------------------------------------
// TFrmBaseLinkRoom

TFrmBaseLinkRoom::TFrmBaseLinkRoom(Db &db, const Clock &clock, const core::Options &options,
                                   const QString &operatorName, QWidget *parent)
    : TFrmBase(parent), m_svc(db, clock, options, operatorName)
{
    setObjectName(QStringLiteral("FrmBaseLinkRoom"));
    setWindowTitle(QStringLiteral("单品移台"));
    resize(900, 520);
    auto *root = new QHBoxLayout(this);

    auto *left = new QVBoxLayout;
    auto *sourceRow = new QHBoxLayout;
    sourceRow->addWidget(new QLabel(QStringLiteral("转出台号"), this));
    lblSource = new QLabel(this);
    lblSource->setObjectName(QStringLiteral("lblSource"));
    sourceRow->addWidget(lblSource, 1);
    left->addLayout(sourceRow);
    grdSource = lineGrid(this, QStringLiteral("grdSource"));
    left->addWidget(grdSource, 1);
    root->addLayout(left, 3);

    auto *middle = new QVBoxLayout;
    middle->addStretch(1);
    btnOne = makeButton(this, QStringLiteral("btnOne"), QStringLiteral("》"));
    btnAll = makeButton(this, QStringLiteral("btnAll"), QStringLiteral("》》"));
    btnBack = makeButton(this, QStringLiteral("btnBack"), QStringLiteral("《"));
    btnBackAll = makeButton(this, QStringLiteral("btnBackAll"), QStringLiteral("《《"));
    for (QPushButton *b : {btnOne, btnAll, btnBack, btnBackAll})
        middle->addWidget(b);
    middle->addStretch(1);
    root->addLayout(middle);

    auto *movingBox = new QVBoxLayout;
    movingBox->addWidget(new QLabel(QStringLiteral("移出的出品"), this));
    grdMove = lineGrid(this, QStringLiteral("grdMove"));
    movingBox->addWidget(grdMove, 1);
    root->addLayout(movingBox, 3);

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("目标房台号"), this));
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    right->addWidget(cbType);
    grdTables = new QTableWidget(0, 2, this);
    grdTables->setObjectName(QStringLiteral("grdTables"));
    grdTables->setHorizontalHeaderLabels({QStringLiteral("房号"), QStringLiteral("状态")});
    grdTables->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdTables->setSelectionMode(QAbstractItemView::SingleSelection);
    grdTables->verticalHeader()->setVisible(false);
    right->addWidget(grdTables, 1);
    auto *targetRow = new QHBoxLayout;
    targetRow->addWidget(new QLabel(QStringLiteral("转入台号"), this));
    lblTarget = new QLabel(this);
    lblTarget->setObjectName(QStringLiteral("lblTarget"));
    targetRow->addWidget(lblTarget, 1);
    right->addLayout(targetRow);
    auto *buttons = new QHBoxLayout;
    btnOk = makeButton(this, QStringLiteral("btnOk"), QStringLiteral("确定(F4)"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    buttons->addWidget(btnOk);
    buttons->addWidget(btnClose);
    right->addLayout(buttons);
    root->addLayout(right, 2);

    connect(btnOne, &QPushButton::clicked, this, &TFrmBaseLinkRoom::moveCurrent);
    connect(btnAll, &QPushButton::clicked, this, &TFrmBaseLinkRoom::moveAll);
    connect(btnBack, &QPushButton::clicked, this, &TFrmBaseLinkRoom::backCurrent);
    connect(btnBackAll, &QPushButton::clicked, this, &TFrmBaseLinkRoom::backAll);
    // The double-clicked cell is already the current one, so the row argument can be dropped and
    // the button's method reused.
    connect(grdSource, &QTableWidget::cellDoubleClicked, this, [this](int, int) { moveCurrent(); });
    connect(grdMove, &QTableWidget::cellDoubleClicked, this, [this](int, int) { backCurrent(); });
    connect(grdTables, &QTableWidget::cellClicked, this, [this](int row, int) { tableClicked(row); });
    // Unlike the type tabs of the other dialog, a change of type here queries the service again.
    connect(cbType, &QComboBox::currentIndexChanged, this, [this](int) { loadTargets(); });
    connect(btnOk, &QPushButton::clicked, this, &TFrmBaseLinkRoom::okClicked);
    connect(new QShortcut(QKeySequence(Qt::Key_F4), this), &QShortcut::activated, this, &TFrmBaseLinkRoom::okClicked);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

bool TFrmBaseLinkRoom::run(QWidget *parent, const QString &tableCode, const QString &billNo, QString *target)
{
    return runMoveDialog<TFrmBaseLinkRoom>(parent, tableCode, billNo, target);
}

void TFrmBaseLinkRoom::FormShow()
{
    TFrmBase::FormShow();
    Done = false;
    TargetTable.clear();
    lblSource->setText(SourceTable);
    {
        // Adding the first entry makes it current and would trigger loadTargets. The block ends
        // with this scope, and loadAll then loads the targets once.
        const QSignalBlocker block(cbType);
        cbType->clear();
        cbType->addItem(QStringLiteral("全部"));
        for (const RoomType &t : m_svc.roomTypes())
            cbType->addItem(t.name);
        cbType->setCurrentIndex(0);
    }
    loadAll();
}

// Starts over from the stored bill: lines already picked for moving are dropped, because after a
// refusal over stale data they may no longer match it. The chosen target survives if loadTargets
// still finds it.
void TFrmBaseLinkRoom::loadAll()
{
    QString error;
    const auto lines = m_svc.billLines(SourceTable, BillNo, &error);
    if (!lines)
        Messenger::current().error(error);
    m_source = lines ? *lines : QList<MoveLine>{};
    m_moving.clear();
    fillLines();
    loadTargets();
}

void TFrmBaseLinkRoom::loadTargets()
{
    QString error;
    const QString type = cbType->currentIndex() > 0 ? cbType->currentText() : QString();
    const auto tables = m_svc.targetTables(SourceTable, type, &error);
    if (!tables)
        Messenger::current().error(error);
    m_targets = tables ? *tables : QList<RoomStatus>{};
    grdTables->setRowCount(int(m_targets.size()));
    // The earlier choice is looked up by table code, not by row, because a reload may put the
    // table in another position.
    int chosen = -1;
    for (int i = 0; i < m_targets.size(); ++i) {
        grdTables->setItem(i, 0, cell(m_targets.at(i).code));
        grdTables->setItem(i, 1, cell(TableMoves::stateText(m_targets.at(i).state)));
        if (m_targets.at(i).code == m_target)
            chosen = i;
    }
    if (chosen >= 0) {
        grdTables->selectRow(chosen);
    } else {
        // The chosen table is no longer listed, for example after switching to another type. Both
        // the code and its label are cleared, so OK can't send a target the list doesn't show.
        m_target.clear();
        lblTarget->clear();
    }
}

void TFrmBaseLinkRoom::fillLines()
{
    fillLineGrid(grdSource, m_source);
    fillLineGrid(grdMove, m_moving);
}

// Moves one line, or its whole set, between the two lists and redraws both grids. A row of -1,
// meaning no current row, does nothing. Source and destination must be different lists, as the
// source is replaced at the end.
void TFrmBaseLinkRoom::shift(QList<MoveLine> &from, QList<MoveLine> &to, int row)
{
    if (row < 0 || row >= from.size())
        return;
    // A set meal is never split.
    const int set = from.at(row).setNo;
    // Set number 0 marks a line that stands alone. With set numbers 0, 7, 7, 0 and row 1 chosen,
    // both 7 lines move and the two 0 lines stay, though they share a number. Collecting the rest
    // separately keeps the indexes valid during the loop and preserves the order.
    QList<MoveLine> keep;
    for (int i = 0; i < from.size(); ++i) {
        if (i == row || (set != 0 && from.at(i).setNo == set))
            to << from.at(i);
        else
            keep << from.at(i);
    }
    from = keep;
    fillLines();
}

void TFrmBaseLinkRoom::moveCurrent()
{
    shift(m_source, m_moving, grdSource->currentRow());
}

// Needs no set check, since the whole list goes. Lines are appended, so those sent back later end
// up after the remaining ones, not in their old place.
void TFrmBaseLinkRoom::moveAll()
{
    m_moving << m_source;
    m_source.clear();
    fillLines();
}

// Uses the same rule in the other direction, so a set also comes back whole.
void TFrmBaseLinkRoom::backCurrent()
{
    shift(m_moving, m_source, grdMove->currentRow());
}

void TFrmBaseLinkRoom::backAll()
{
    m_source << m_moving;
    m_moving.clear();
    fillLines();
}

// The grid row is the index into m_targets. The code is stored apart from the grid selection,
// which lets loadTargets restore it after a reload.
void TFrmBaseLinkRoom::tableClicked(int row)
{
    if (row < 0 || row >= m_targets.size())
        return;
    m_target = m_targets.at(row).code;
    lblTarget->setText(m_target);
}

void TFrmBaseLinkRoom::okClicked()
{
    // With nothing picked, the user is told so and the service isn't called.
    if (m_moving.isEmpty()) {
        Messenger::current().numbered(QStringLiteral("1435"), false, this);
        return;
    }
    // Only the line ids are sent, together with the source table, bill and target.
    QList<qint64> ids;
    for (const MoveLine &l : std::as_const(m_moving))
        ids << l.autId;
    const MoveResult r = m_svc.moveLines(SourceTable, BillNo, m_target, ids);
    if (!r.ok()) {
        // Stale data reloads everything and discards the picks; after other refusals they stay, so
        // the cashier can choose another table and press OK again.
        if (showRefusal(this, r))
            loadAll();
        return;
    }
    Done = true;
    TargetTable = r.targetTable;
    TFrmBaseRoomPos::refreshIfOpen();
    accept();
}

#include "moc_FrmTableMoves.cpp"
