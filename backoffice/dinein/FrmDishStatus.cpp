/*
 * Shows and changes the sales state of dishes in modal windows and registers them as modules. The
 * sold-out window writes at once: a button or double click calls DishStatus, then report reloads
 * both dish lists. The other windows share TFrmDishListBase, which collects cell edits in m_edits
 * and writes them only on Save; their subclasses supply just the list kind, names and columns.
 * Grid rows are matched to the loaded lists by index, so a list and its grid have to be refilled
 * together. Changes need the Save bit of RightsMask, which the module factory sets after
 * construction.
 */
#include "FrmDishStatus.h"

#include "CanYinPublic.h"
#include "DM.h"
#include "DataGrid.h"
#include "FrmStoredDrinks.h"
#include "ListGrid.h"
#include "Messages.h"
#include "Messenger.h"
#include "Modules.h"
#include "Rights.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using zq::core::Messenger;
using zq::dinein::DishEdit;
using zq::dinein::DishField;
using zq::dinein::DishList;
using zq::dinein::DishStatus;
using zq::dinein::DishStatusResult;
using zq::dinein::StatusDish;

namespace {

// An invalid time gives an empty cell.
QString timeText(const QDateTime &t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QString flagText(bool on)
{
    return on ? QStringLiteral("是") : QStringLiteral("否");
}

// Replaces the contents of a grid and keeps the current row number, not the dish that was in it.
// With row 4 current and 3 new rows, qBound(0, 4, 2) gives row 2; with no current row, -1 becomes
// 0. When a dish leaves the list, the one after it therefore becomes current. Moving the current
// cell emits currentCellChanged, which matters for a grid with a handler on that signal.
void fillRows(QTableWidget *grid, const QList<QStringList> &rows)
{
    const int keep = grid->currentRow();
    // Going through zero rows deletes the old items, so no cell of the previous list survives
    // where a new row has fewer texts.
    grid->setRowCount(0);
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            grid->setItem(r, c, new QTableWidgetItem(rows[r][c]));
    if (!rows.isEmpty())
        grid->setCurrentCell(qBound(0, keep, int(rows.size()) - 1), 0);
}

} // namespace

// ---------------------------------------------------------------- sold out

TFrmBaseGQChuPin::TFrmBaseGQChuPin(zq::Db &db, const zq::Clock &clock, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_clock(clock)
{
    setObjectName(QStringLiteral("FrmBaseGQChuPin"));
    setWindowTitle(QStringLiteral("出品沽清"));
    setModal(true);
    auto *root = new QVBoxLayout(this);
    auto *lists = new QHBoxLayout;

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("沽清出品列表"), this));
    gridSoldOut = zq::dinein::makeListGrid(this, QStringLiteral("gridSoldOut"),
                                           {QStringLiteral("编号"), QStringLiteral("出品名称"), QStringLiteral("沽清"),
                                            QStringLiteral("沽清时间")});
    left->addWidget(gridSoldOut);
    lists->addLayout(left, 1);

    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("出品类型列表"), this));
    gridTypes = zq::dinein::makeListGrid(this, QStringLiteral("gridTypes"),
                                         {QStringLiteral("编号"), QStringLiteral("出品类型")});
    right->addWidget(gridTypes, 1);
    right->addWidget(new QLabel(QStringLiteral("可沽清出品列表"), this));
    gridDishes = zq::dinein::makeListGrid(this, QStringLiteral("gridDishes"),
                                          {QStringLiteral("编号"), QStringLiteral("出品名称"), QStringLiteral("沽清")});
    right->addWidget(gridDishes, 2);
    lists->addLayout(right, 1);
    root->addLayout(lists, 1);

    auto *buttons = new QHBoxLayout;
    btnSoldOut = makeButton(this, QStringLiteral("btnSoldOut"), QStringLiteral("菜品沽清"));
    btnSellable = makeButton(this, QStringLiteral("btnSellable"), QStringLiteral("可销售"));
    btnClearAll = makeButton(this, QStringLiteral("btnClearAll"), QStringLiteral("清空沽清"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    buttons->addStretch();
    for (QPushButton *b : {btnSoldOut, btnSellable, btnClearAll, btnClose})
        buttons->addWidget(b);
    root->addLayout(buttons);
    resize(760, 520);

    // A double click acts like the button for that list. The click has already made its row
    // current, and the slots read the current row instead of the signal's arguments.
    connect(btnSoldOut, &QPushButton::clicked, this, &TFrmBaseGQChuPin::MarkSoldOut);
    connect(gridDishes, &QTableWidget::cellDoubleClicked, this, &TFrmBaseGQChuPin::MarkSoldOut);
    connect(btnSellable, &QPushButton::clicked, this, &TFrmBaseGQChuPin::MarkSellable);
    connect(gridSoldOut, &QTableWidget::cellDoubleClicked, this, &TFrmBaseGQChuPin::MarkSellable);
    connect(btnClearAll, &QPushButton::clicked, this, &TFrmBaseGQChuPin::ClearAll);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Only a change of row means another type. Moving between the columns of one row would repeat
    // the same query.
    connect(gridTypes, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previous, int) {
                if (row != previous)
                    loadSellable();
            });
}

// The types come first because the sellable list depends on the current type. If they cannot be
// read, the dish lists are not loaded either.
void TFrmBaseGQChuPin::FormShow()
{
    QString error;
    const auto types = DishStatus::categories(m_db, &error);
    if (!types) {
        Messenger::current().error(error);
        return;
    }
    m_types = *types;
    QList<QStringList> rows;
    for (const auto &t : m_types)
        rows << QStringList{t.ID, t.TName};
    {
        // Refilling can move the current row away and back, and each move would run loadSellable.
        // Signals are blocked for this scope only, and the list is then loaded once below.
        const QSignalBlocker block(gridTypes);
        fillRows(gridTypes, rows);
    }
    loadSoldOut();
    loadSellable();
}

// On a read error the previous list and its grid both stay, so they still match row for row.
void TFrmBaseGQChuPin::loadSoldOut()
{
    QString error;
    const auto list = DishStatus::soldOutDishes(m_db, &error);
    if (!list) {
        Messenger::current().error(error);
        return;
    }
    m_soldOut = *list;
    QList<QStringList> rows;
    for (const StatusDish &d : m_soldOut)
        rows << QStringList{d.C_ID, d.C_Name, flagText(d.isGQ), timeText(d.GQTime)};
    fillRows(gridSoldOut, rows);
}

void TFrmBaseGQChuPin::loadSellable()
{
    // Cleared before the query: if it fails, the old rows stay on screen but have no dish behind
    // them, and the range check in MarkSoldOut turns a click on them into nothing. Without a
    // current type the grid is emptied.
    m_sellable.clear();
    const int row = gridTypes->currentRow();
    if (row >= 0 && row < m_types.size()) {
        QString error;
        const auto list = DishStatus::sellableDishes(m_db, m_types[row].id, &error);
        if (!list) {
            Messenger::current().error(error);
            return;
        }
        m_sellable = *list;
    }
    QList<QStringList> rows;
    for (const StatusDish &d : m_sellable)
        rows << QStringList{d.C_ID, d.C_Name, flagText(d.isGQ)};
    fillRows(gridDishes, rows);
}

// Called first by each slot that changes dishes. Without the Save bit the user gets message 1064
// and nothing is written.
bool TFrmBaseGQChuPin::mayChange()
{
    if ((RightsMask & zq::core::Rights::Save) == 0) {
        Messenger::current().numbered(QStringLiteral("1064"), false, this);
        return false;
    }
    return true;
}

// Common end of the changes in this window. The reload also follows a failed change, after its
// error has been shown.
void TFrmBaseGQChuPin::report(const DishStatusResult &r)
{
    if (!r.ok())
        Messenger::current().error(r.error);
    // Both lists show the dishes as they are now, also after another station's change.
    loadSoldOut();
    loadSellable();
}

// Acts on the current dish of the sellable list, which holds the dishes of the selected type only.
// The list row supplies the id; the text in the grid is not read back.
void TFrmBaseGQChuPin::MarkSoldOut()
{
    if (!mayChange())
        return;
    const int row = gridDishes->currentRow();
    if (row < 0 || row >= m_sellable.size())
        return;
    report(DishStatus::markSoldOut(m_db, m_clock, m_sellable[row].id));
}

void TFrmBaseGQChuPin::MarkSellable()
{
    if (!mayChange())
        return;
    const int row = gridSoldOut->currentRow();
    if (row < 0 || row >= m_soldOut.size())
        return;
    // markSellable takes a list of ids, so one dish goes as a list of one, through the same call
    // ClearAll uses.
    report(DishStatus::markSellable(m_db, {m_soldOut[row].id}));
}

// Sends the ids of the loaded list in a single call. A dish that another station marks after the
// last load is not among them; it shows up with the reload in report.
void TFrmBaseGQChuPin::ClearAll()
{
    if (!mayChange() || m_soldOut.isEmpty())
        return;
    QList<qint64> ids;
    for (const StatusDish &d : std::as_const(m_soldOut))
        ids << d.id;
    report(DishStatus::markSellable(m_db, ids));
}

// ---------------------------------------------------------------- edited lists

TFrmDishListBase::TFrmDishListBase(zq::Db &db, DishList list, const QString &name, const QString &caption,
                                   const QList<Column> &columns, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_list(list), m_columns(columns)
{
    setObjectName(name);
    setWindowTitle(caption);
    setModal(true);
    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("编号"), this));
    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    top->addWidget(edtCode);
    top->addStretch();
    root->addLayout(top);

    DBGrid1 = new zq::widgets::DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // Model column c, grid column c and m_columns[c] stand for the same field throughout the
    // class, so the order given by the subclass must not be changed after this.
    DishModel = new zq::widgets::ItemTableModel(0, int(columns.size()), this);
    DishModel->setObjectName(QStringLiteral("qryDishes"));
    DBGrid1->setModel(DishModel);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    // Which columns can be written is decided by DishStatus::editableFields, matched by field
    // name; a column that a subclass adds is read-only unless its field is listed there. This has
    // to be settled before the first fill, which passes the read-only state on to the items.
    const QList<DishField> editable = DishStatus::editableFields(list);
    for (int c = 0; c < columns.size(); ++c) {
        DishModel->setHeaderData(c, Qt::Horizontal, columns[c].field);
        DBGrid1->setFieldName(c, columns[c].field);
        DBGrid1->setColumnTitle(c, columns[c].title);
        bool writable = false;
        for (DishField f : editable)
            writable = writable || DishStatus::fieldName(f) == columns[c].field;
        DBGrid1->setColumnReadOnly(c, !writable);
        DBGrid1->setColumnTabStop(c, writable);
    }
    // The limit list alone sits inside a tab page; addTab takes over the grid as its child, so it
    // is not added to the root layout as well.
    if (list == DishList::Limit) {
        auto *pages = new QTabWidget(this);
        pages->setObjectName(QStringLiteral("PageControl1"));
        pages->addTab(DBGrid1, QStringLiteral("限量销售(限制一个市别)"));
        root->addWidget(pages, 1);
    } else {
        root->addWidget(DBGrid1, 1);
    }

    auto *buttons = new QHBoxLayout;
    btnSave = makeButton(this, QStringLiteral("btnSave"), QStringLiteral("保存"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    root->addLayout(buttons);
    resize(760, 480);

    // F4 and the button share one slot, so both pass the rights check in Save.
    auto *f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    connect(f4, &QShortcut::activated, this, &TFrmDishListBase::Save);
    connect(btnSave, &QPushButton::clicked, this, &TFrmDishListBase::Save);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(edtCode, &QLineEdit::textChanged, this, &TFrmDishListBase::ApplyFilter);
    // itemChanged also fires when code alters an item, not just the user, hence the m_filling test
    // in cellEdited.
    connect(DishModel, &QStandardItemModel::itemChanged, this,
            [this](QStandardItem *item) { cellEdited(item->row(), item->column()); });
}

// Each showing reads the list anew, and a successful read drops edits left from an earlier
// showing.
void TFrmDishListBase::FormShow()
{
    Reload();
}

// Returns -1 for a field this window does not show; Save then leaves the column title in its
// message empty.
int TFrmDishListBase::columnOf(const QString &field) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns[c].field == field)
            return c;
    return -1;
}

// Searches all loaded dishes, including those in rows the filter hides. Returns the first match,
// or -1.
int TFrmDishListBase::rowOf(const QString &code) const
{
    for (int r = 0; r < m_dishes.size(); ++r)
        if (m_dishes[r].C_ID == code)
            return r;
    return -1;
}

// On a read error the dishes and the edits stay as they were. Otherwise the edits must go together
// with the old list: their keys are row numbers, and in the new list the same row may hold another
// dish.
void TFrmDishListBase::Reload()
{
    QString error;
    const auto rows = DishStatus::listDishes(m_db, m_list, &error);
    if (!rows) {
        Messenger::current().error(error);
        return;
    }
    m_dishes = *rows;
    m_edits.clear();
    m_editOrder.clear();
    fill();
    // Hiding goes by row number, so it is worked out again for the new rows.
    ApplyFilter();
}

void TFrmDishListBase::fill()
{
    // While this is set, cellEdited ignores item changes, so loaded values are not taken for
    // edits.
    m_filling = true;
    QList<QList<QStandardItem *>> rows;
    rows.reserve(m_dishes.size());
    for (const StatusDish &d : std::as_const(m_dishes)) {
        QList<QStandardItem *> row;
        for (const Column &c : std::as_const(m_columns)) {
            // A field missing from the chain below gives blank cells, so a new column needs a
            // branch here as well as its entry in the subclass.
            QString text;
            const QString &f = c.field;
            if (f == QLatin1String("C_ID")) text = d.C_ID;
            else if (f == QLatin1String("C_Name")) text = d.C_Name;
            else if (f == QLatin1String("JianPin")) text = d.JianPin;
            else if (f == QLatin1String("Unit1")) text = d.Unit1;
            else if (f == QLatin1String("Unit2")) text = d.Unit2;
            else if (f == QLatin1String("Unit3")) text = d.Unit3;
            else if (f == QLatin1String("UPrice1")) text = d.UPrice1.toPlainString();
            else if (f == QLatin1String("UPrice2")) text = d.UPrice2.toPlainString();
            else if (f == QLatin1String("UPrice3")) text = d.UPrice3.toPlainString();
            else if (f == QLatin1String("XlAmount")) text = d.XlAmount.toPlainString();
            else if (f == QLatin1String("ysAmount")) text = d.ysAmount.toPlainString();
            else if (f == QLatin1String("TCTotal")) text = d.TCTotal.toPlainString();
            auto *item = new QStandardItem(text);
            // row.size() is the index of the column being built, because the item is not appended
            // yet: with two items already in the row, this is column 2.
            if (DBGrid1->columnReadOnly(int(row.size())))
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            row << item;
        }
        rows.append(row);
    }
    DishModel->resetRows(rows);
    m_filling = false;
}

// Keeps the latest trimmed text of each cell and, in m_editOrder, the order in which cells were
// first edited. Typing 5 and later 8 into one cell leaves one entry with 8. Going back to the
// loaded value keeps the entry, as nothing is compared with m_dishes.
void TFrmDishListBase::cellEdited(int row, int column)
{
    if (m_filling || row < 0 || column < 0 || column >= m_columns.size())
        return;
    const QPair<int, int> key(row, column);
    if (!m_edits.contains(key))
        m_editOrder << key;
    m_edits.insert(key, DishModel->item(row, column)->text().trimmed());
}

// Turns the row and column of each edit into a dish id and a field, in the order of first edits.
// The text goes on as typed, without conversion to a number. Rows hidden by the filter are
// included, so narrowing the view does not hold back an edit; a column whose field is not editable
// is skipped.
QList<DishEdit> TFrmDishListBase::pendingEdits() const
{
    QList<DishEdit> out;
    const QList<DishField> editable = DishStatus::editableFields(m_list);
    for (const auto &key : m_editOrder) {
        const QString &field = m_columns[key.second].field;
        for (DishField f : editable) {
            if (DishStatus::fieldName(f) == field) {
                const StatusDish &d = m_dishes[key.first];
                out << DishEdit{d.id, f, m_edits.value(key), d.C_Name};
                break;
            }
        }
    }
    return out;
}

// Hides rows instead of removing them. Row numbers thus stay equal to the indexes of m_dishes, and
// the keys in m_edits remain valid while the user types a code.
void TFrmDishListBase::ApplyFilter()
{
    const QString text = edtCode->text().trimmed();
    for (int r = 0; r < m_dishes.size(); ++r)
        DBGrid1->setRowHidden(r, !DishStatus::codeMatches(m_dishes[r].C_ID, text));
}

// Hands the pending edits over in one call. Only success reaches Reload, which discards them;
// after a refusal or an error the typed texts are still in the grid and in m_edits.
void TFrmDishListBase::Save()
{
    if ((RightsMask & zq::core::Rights::Save) == 0) {
        Messenger::current().numbered(QStringLiteral("1064"), false, this);
        return;
    }
    const DishStatusResult r = DishStatus::saveEdits(m_db, m_list, pendingEdits());
    if (r.status == DishStatusResult::Status::Refused) {
        QString title;
        // The refusal names a field, while the user knows the column by its title, so the field is
        // translated through the columns of this window.
        const int c = columnOf(DishStatus::fieldName(r.field));
        if (c >= 0)
            title = m_columns[c].title;
        QString text = zq::core::Messages::getLanguageText(QStringLiteral("china"), r.messageId);
        // The two-argument arg fills both markers in one pass, so a dish name that itself contains
        // %2 is not altered. A text without %2 is shown as it stands, since it has no place for
        // the title.
        if (text.contains(QLatin1String("%2")))
            text = text.arg(r.dishName, title);
        Messenger::current().error(text, windowTitle());
        return;
    }
    if (!r.ok()) {
        // The edits stay for another try.
        Messenger::current().error(r.error, windowTitle());
        return;
    }
    Messenger::current().numbered(QStringLiteral("1029"), false, this);
    // What order entry sold meanwhile shows with the saved values.
    Reload();
}

// Supplies only the list kind, names and columns; loading, editing and saving are in the base
// class. The field names must be ones that fill() knows, and whether a price can be typed depends
// on editableFields for MarketPrice, not on this list.
TFrmBaseSJTiaoZheng::TFrmBaseSJTiaoZheng(zq::Db &db, QWidget *parent)
    : TFrmDishListBase(db, DishList::MarketPrice, QStringLiteral("FrmBaseSJTiaoZheng"), QStringLiteral("时价调整"),
                       {{QStringLiteral("C_ID"), QStringLiteral("编号")},
                        {QStringLiteral("C_Name"), QStringLiteral("出品名称")},
                        {QStringLiteral("Unit1"), QStringLiteral("小单位|单位")},
                        {QStringLiteral("UPrice1"), QStringLiteral("小单位|时价")},
                        {QStringLiteral("Unit2"), QStringLiteral("中单位|单位")},
                        {QStringLiteral("UPrice2"), QStringLiteral("中单位|时价")},
                        {QStringLiteral("Unit3"), QStringLiteral("大单位|单位")},
                        {QStringLiteral("UPrice3"), QStringLiteral("大单位|时价")}},
                       parent)
{
}

// DishList::Limit also makes the base class put the grid in its tab page. The limit and the sold
// quantity are separate fields, and the reload after a save refreshes both.
TFrmBaseXLSale::TFrmBaseXLSale(zq::Db &db, QWidget *parent)
    : TFrmDishListBase(db, DishList::Limit, QStringLiteral("FrmBaseXLSale"), QStringLiteral("限量销售"),
                       {{QStringLiteral("C_ID"), QStringLiteral("编号")},
                        {QStringLiteral("C_Name"), QStringLiteral("出品名称")},
                        {QStringLiteral("JianPin"), QStringLiteral("英文名")},
                        {QStringLiteral("XlAmount"), QStringLiteral("限制数量")},
                        {QStringLiteral("ysAmount"), QStringLiteral("已售数量")}},
                       parent)
{
}

// The columns match those of the market price window, plus TCTotal. The UPrice fields carry a
// different title here, and it is this title that a refused save shows for them.
TFrmBaseTCWeiHu::TFrmBaseTCWeiHu(zq::Db &db, QWidget *parent)
    : TFrmDishListBase(db, DishList::Commission, QStringLiteral("FrmBaseTCWeiHu"), QStringLiteral("出品提成维护"),
                       {{QStringLiteral("C_ID"), QStringLiteral("编号")},
                        {QStringLiteral("C_Name"), QStringLiteral("出品名称")},
                        {QStringLiteral("Unit1"), QStringLiteral("小单位|单位")},
                        {QStringLiteral("UPrice1"), QStringLiteral("小单位|售价")},
                        {QStringLiteral("Unit2"), QStringLiteral("中单位|单位")},
                        {QStringLiteral("UPrice2"), QStringLiteral("中单位|售价")},
                        {QStringLiteral("Unit3"), QStringLiteral("大单位|单位")},
                        {QStringLiteral("UPrice3"), QStringLiteral("大单位|售价")},
                        {QStringLiteral("TCTotal"), QStringLiteral("提成金额")}},
                       parent)
{
}

// ---------------------------------------------------------------- registration

namespace zq::dinein {

// Stores factories only; no window is created until a module is opened.
void registerDishListsAndDrinks()
{
    using zq::core::DM;
    using zq::core::golPub;
    using zq::core::ModuleContext;
    using zq::core::ModuleDispatcher;
    // Turns a constructor call into a module factory. create is captured by value because the
    // returned lambda lives on after this call.
    const auto make = [](auto create) {
        return [create](const ModuleContext &ctx) -> QWidget * {
            // Tested at each opening, not at registration, so modules can be registered before the
            // database and public objects exist. Opening one too early gives nullptr instead of a
            // window.
            if (!DM || !golPub)
                return nullptr;
            TFrmBase *w = create(ctx.owner);
            // The constructors do not receive the rights, so they are set here, before the window
            // is handed back; mayChange and Save test this mask.
            w->RightsMask = ctx.rightsMask;
            w->Tag = ctx.tag;
            return w;
        };
    };
    // This window takes the clock as well, because markSoldOut needs it; the edited lists get by
    // with the database alone.
    ModuleDispatcher::registerModule(TFrmBaseGQChuPin::ModuleTag, make([](QWidget *owner) -> TFrmBase * {
        return new TFrmBaseGQChuPin(DM->DBCon, golPub->clock(), owner);
    }));
    ModuleDispatcher::registerModule(TFrmBaseSJTiaoZheng::ModuleTag, make([](QWidget *owner) -> TFrmBase * {
        return new TFrmBaseSJTiaoZheng(DM->DBCon, owner);
    }));
    ModuleDispatcher::registerModule(TFrmBaseXLSale::ModuleTag, make([](QWidget *owner) -> TFrmBase * {
        return new TFrmBaseXLSale(DM->DBCon, owner);
    }));
    ModuleDispatcher::registerModule(TFrmBaseTCWeiHu::ModuleTag, make([](QWidget *owner) -> TFrmBase * {
        return new TFrmBaseTCWeiHu(DM->DBCon, owner);
    }));
    // The stored drinks have their own registration, run from here so that one call covers both.
    registerStoredDrinks();
}

} // namespace zq::dinein

#include "moc_FrmDishStatus.cpp"
