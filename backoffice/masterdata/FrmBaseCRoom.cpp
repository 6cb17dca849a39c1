/*
 * Builds a modal two-page dialog that edits consumption ways, their time bands, table types and
 * tables held in Setup. Cell edits and combo boxes write straight into Setup; RoomService loads
 * it, adds rows and saves each list, and the refresh methods rebuild the grids from it. While a
 * grid is being rebuilt, m_refreshing silences the change handlers, so a caller that moves the
 * current way or type during a rebuild must reload the dependent list itself. The bands follow the
 * current way, and the tables follow the current type unless all are shown. After a successful
 * save of ways, types or tables, an open table map is refreshed too.
 */
#include "FrmBaseCRoom.h"

#include "CanYinPublic.h"
#include "GridLook.h"

#include "FrmBaseList.h"
#include "Messages.h"
#include "Messenger.h"
#include "Money.h"
#include "SetMealService.h"
#include "TableMap.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace zq::masterdata;
using zq::core::Messenger;

namespace {

// The number of titles fixes the column count, so the order of the titles must match the column
// enum of the grid. The grid starts with no rows; the refresh methods set the row count.
QTableWidget *makeGrid(QWidget *parent, const char *name, const QStringList &titles)
{
    auto *g = new QTableWidget(0, int(titles.size()), parent);
    g->setObjectName(QLatin1String(name));
    g->setHorizontalHeaderLabels(titles);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->horizontalHeader()->setStretchLastSection(true);
    // The shared look needs the global settings object; without it the grid keeps Qt's default
    // appearance.
    if (zq::core::golPub)
        zq::widgets::applyGridLook(g, *zq::core::golPub);
    return g;
}

// The caller hands the item to setItem, which makes the table its owner and deletes the item that
// was in the cell before.
QTableWidgetItem *cell(const QString &text)
{
    return new QTableWidgetItem(text);
}

// Cell text as stored: trimmed, never null (the code columns refuse NULL).
QString textOf(const QTableWidgetItem *i)
{
    return zq::masterdata::nonNullText(i->text());
}

// Used for each money column of the ways and bands, so the grid shows plain digits that the user
// can edit and setMoney can read back.
QString moneyText(const QVariant &v)
{
    return zq::Money::fromDb(v).toPlainString();
}

// The four list buttons of a grid (hints as their purpose).
QHBoxLayout *listButtons(QWidget *parent, const QString &prefix, QPushButton **n, QPushButton **s, QPushButton **d,
                         QPushButton **c)
{
    // The row is created without a parent; it gets one when the caller adds it to the layout of
    // its group box. The four buttons go back through the pointer arguments and belong to the
    // given parent widget.
    auto *row = new QHBoxLayout;
    *n = TFrmBase::makeButton(parent, prefix + QStringLiteral("New"), QStringLiteral("新增"));
    *s = TFrmBase::makeButton(parent, prefix + QStringLiteral("Save"), QStringLiteral("保存"));
    *d = TFrmBase::makeButton(parent, prefix + QStringLiteral("Delete"), QStringLiteral("删除"));
    *c = TFrmBase::makeButton(parent, prefix + QStringLiteral("Cancel"), QStringLiteral("取消"));
    (*n)->setToolTip(QStringLiteral("新增内容"));
    (*s)->setToolTip(QStringLiteral("保存修改"));
    (*d)->setToolTip(QStringLiteral("删除所选内容"));
    (*c)->setToolTip(QStringLiteral("取消所有修改"));
    for (QPushButton *b : {*n, *s, *d, *c})
        row->addWidget(b);
    row->addStretch();
    return row;
}

} // namespace

// The grids stay empty here; FormShow loads the data. Both pages are built first and the signals
// connected last, so nothing reacts while the widgets are still being created.
TFrmBaseCRoom::TFrmBaseCRoom(zq::Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseCRoom"));
    setWindowTitle(QStringLiteral("房台设置"));
    setModal(true);
    resize(900, 620);
    auto *root = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    root->addWidget(PageControl, 1);

    // Ways and their time bands.
    TabWays = new QWidget(PageControl);
    auto *wl = new QVBoxLayout(TabWays);
    auto *waysBox = new QGroupBox(QStringLiteral("消费方式列表"), TabWays);
    auto *wbl = new QVBoxLayout(waysBox);
    GridWays = makeGrid(waysBox, "GridWays",
                        {QStringLiteral("编号"), QStringLiteral("消费方式"), QStringLiteral("消费类型"),
                         QStringLiteral("最低消费"), QStringLiteral("服务费%"), QStringLiteral("茶位费"),
                         QStringLiteral("小时房费")});
    wbl->addWidget(GridWays);
    wl->addWidget(waysBox, 1);
    auto *bandsBox = new QGroupBox(QStringLiteral("时段房费消费【如果没列出指定按[小时房费]收费】"), TabWays);
    auto *bbl = new QVBoxLayout(bandsBox);
    GridBands = makeGrid(bandsBox, "GridBands",
                         {QStringLiteral("开始时段"), QStringLiteral("结束时段"), QStringLiteral("限制"), QStringLiteral("房费")});
    bbl->addLayout(listButtons(bandsBox, QStringLiteral("btnBand"), &btnBandNew, &btnBandSave, &btnBandDelete, &btnBandCancel));
    bbl->addWidget(GridBands);
    wl->addWidget(bandsBox, 1);
    PageControl->addTab(TabWays, QStringLiteral("【消费方式】"));

    // Table types and tables.
    TabRooms = new QWidget(PageControl);
    auto *rl = new QHBoxLayout(TabRooms);
    auto *typesBox = new QGroupBox(QStringLiteral("房台类别"), TabRooms);
    auto *tbl = new QVBoxLayout(typesBox);
    GridTypes = makeGrid(typesBox, "GridTypes", {QStringLiteral("编号"), QStringLiteral("类型")});
    tbl->addLayout(listButtons(typesBox, QStringLiteral("btnType"), &btnTypeNew, &btnTypeSave, &btnTypeDelete, &btnTypeCancel));
    tbl->addWidget(GridTypes);
    rl->addWidget(typesBox, 1);
    auto *roomsBox = new QGroupBox(QStringLiteral("房台内容"), TabRooms);
    auto *rbl = new QVBoxLayout(roomsBox);
    auto *roomsTop = new QHBoxLayout;
    cbShowAll = new QCheckBox(QStringLiteral("显示全部"), roomsBox);
    cbShowAll->setObjectName(QStringLiteral("cbShowAll"));
    roomsTop->addWidget(cbShowAll);
    roomsTop->addStretch();
    rbl->addLayout(roomsTop);
    GridRooms = makeGrid(roomsBox, "GridRooms",
                         {QStringLiteral("房号"), QStringLiteral("名称"), QStringLiteral("人数"), QStringLiteral("备注"),
                          QStringLiteral("类别"), QStringLiteral("消费方式")});
    GridRooms->horizontalHeaderItem(RId)->setToolTip(QStringLiteral("编号请不要重复"));
    rbl->addWidget(GridRooms);
    rl->addWidget(roomsBox, 2);
    PageControl->addTab(TabRooms, QStringLiteral("【房台资料】"));

    auto *bar = new QHBoxLayout;
    sbtNew = makeButton(this, QStringLiteral("sbtNew"), QStringLiteral("新增(F2)"));
    sbtSave = makeButton(this, QStringLiteral("sbtSave"), QStringLiteral("保存(F4)"));
    sbtDelete = makeButton(this, QStringLiteral("sbtDelete"), QStringLiteral("删除(F8)"));
    sbtCancel = makeButton(this, QStringLiteral("sbtCancel"), QStringLiteral("取消(F5)"));
    cbtClose = makeButton(this, QStringLiteral("cbtClose"), QStringLiteral("关闭"));
    sptHelp = makeButton(this, QStringLiteral("sptHelp"), QStringLiteral("帮助(&F1)"));
    for (QPushButton *b : {sbtNew, sbtSave, sbtDelete, sbtCancel})
        bar->addWidget(b);
    bar->addStretch();
    bar->addWidget(sptHelp);
    bar->addWidget(cbtClose);
    root->addLayout(bar);

    connect(sbtNew, &QPushButton::clicked, this, &TFrmBaseCRoom::sbtNewClick);
    connect(sbtSave, &QPushButton::clicked, this, &TFrmBaseCRoom::sbtSaveClick);
    connect(sbtDelete, &QPushButton::clicked, this, &TFrmBaseCRoom::sbtDeleteClick);
    connect(sbtCancel, &QPushButton::clicked, this, &TFrmBaseCRoom::sbtCancelClick);
    connect(cbtClose, &QPushButton::clicked, this, &TFrmBaseCRoom::cbtCloseClick);
    connect(sptHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    // Window-wide keys for the same slots as the bottom buttons, so F2, F4, F8 and F5 also act on
    // whichever page is showing.
    auto key = [this](Qt::Key k, void (TFrmBaseCRoom::*slot)()) {
        connect(new QShortcut(QKeySequence(k), this), &QShortcut::activated, this, slot);
    };
    key(Qt::Key_F2, &TFrmBaseCRoom::sbtNewClick);
    key(Qt::Key_F4, &TFrmBaseCRoom::sbtSaveClick);
    key(Qt::Key_F8, &TFrmBaseCRoom::sbtDeleteClick);
    key(Qt::Key_F5, &TFrmBaseCRoom::sbtCancelClick);

    connect(btnBandNew, &QPushButton::clicked, this, &TFrmBaseCRoom::bandNew);
    connect(btnBandSave, &QPushButton::clicked, this, &TFrmBaseCRoom::bandSave);
    connect(btnBandDelete, &QPushButton::clicked, this, &TFrmBaseCRoom::bandDelete);
    connect(btnBandCancel, &QPushButton::clicked, this, &TFrmBaseCRoom::bandCancel);
    connect(btnTypeNew, &QPushButton::clicked, this, &TFrmBaseCRoom::typeNew);
    connect(btnTypeSave, &QPushButton::clicked, this, &TFrmBaseCRoom::typeSave);
    connect(btnTypeDelete, &QPushButton::clicked, this, &TFrmBaseCRoom::typeDelete);
    connect(btnTypeCancel, &QPushButton::clicked, this, &TFrmBaseCRoom::typeCancel);

    // The signal also fires when only the column changes. Comparing the rows avoids a database
    // read of the bands each time the user moves sideways within one way.
    connect(GridWays, &QTableWidget::currentCellChanged, this, [this](int row, int, int old, int) {
        if (!m_refreshing && row != old)
            wayMoved();
    });
    // Another type means another filter for the tables. Moving between the two columns of the same
    // type changes nothing and is ignored.
    connect(GridTypes, &QTableWidget::currentCellChanged, this, [this](int row, int, int old, int) {
        if (!m_refreshing && row != old)
            refreshRooms();
    });
    connect(cbShowAll, &QCheckBox::toggled, this, [this] { refreshRooms(); });
    // itemChanged fires for cells filled by code as well as for typed ones, which is why each of
    // these handlers returns at once while m_refreshing is set.
    connect(GridWays, &QTableWidget::itemChanged, this, &TFrmBaseCRoom::wayEdited);
    connect(GridBands, &QTableWidget::itemChanged, this, &TFrmBaseCRoom::bandEdited);
    connect(GridTypes, &QTableWidget::itemChanged, this, &TFrmBaseCRoom::typeEdited);
    connect(GridRooms, &QTableWidget::itemChanged, this, &TFrmBaseCRoom::roomEdited);
}

void TFrmBaseCRoom::FormShow()
{
    TFrmBase::FormShow();
    if (m_opened)
        return;
    // Set before loading, so a later show of the same form neither reloads nor discards pending
    // edits, even when the first load failed.
    m_opened = true;
    QString error;
    if (!RoomService::open(m_db, Setup, &error))
        Messenger::current().error(error);
    // Types come before rooms because the rooms are filtered by the current type row, which
    // refreshTypes selects. Filling the ways does not trigger wayMoved, so the bands are shown as
    // open left them in Setup. After a failed load the grids still show whatever Setup holds.
    refreshWays();
    refreshBands();
    refreshTypes();
    refreshRooms();
    PageControl->setCurrentIndex(0);
}

// Decides which list the bottom bar works on: ways when this is true, otherwise tables.
bool TFrmBaseCRoom::waysPage() const
{
    return PageControl->currentWidget() == TabWays;
}

// Translates through m_roomRows, since the filter hides rows. With m_roomRows holding 0, 3, 5,
// grid row 1 is set row 3, and grid row 3 gives -1.
int TFrmBaseCRoom::roomRowOf(int gridRow) const
{
    return gridRow >= 0 && gridRow < m_roomRows.size() ? m_roomRows.at(gridRow) : -1;
}

// The reverse of roomRowOf: a set row that the filter hides, or -1 itself, gives -1.
int TFrmBaseCRoom::gridRowOfRoom(int setRow) const
{
    return int(m_roomRows.indexOf(setRow));
}

// The ways grid is never filtered, so its row number is also the row number in Setup.ways. Callers
// treat an id of 0 as no usable way.
qint64 TFrmBaseCRoom::currentWayId() const
{
    return Setup.ways.autId(GridWays->currentRow());
}

// Works like currentWayId, on the unfiltered types grid. With an id of 0 the rooms list stays
// empty unless all tables are shown.
qint64 TFrmBaseCRoom::currentTypeId() const
{
    return Setup.types.autId(GridTypes->currentRow());
}

// ---- Showing the lists

void TFrmBaseCRoom::refreshWays()
{
    const int current = GridWays->currentRow();
    // Filling cells and moving the current cell would otherwise run wayEdited and wayMoved for
    // every row.
    m_refreshing = true;
    const CachedRecordSet &w = Setup.ways;
    GridWays->setRowCount(w.count());
    for (int r = 0; r < w.count(); ++r) {
        GridWays->setItem(r, WId, cell(w.value(r, QStringLiteral("X_ID")).toString()));
        GridWays->setItem(r, WName, cell(w.value(r, QStringLiteral("XWay")).toString()));
        auto *kind = new QComboBox(GridWays);
        kind->setObjectName(QStringLiteral("KindBox%1").arg(r));
        // Editable, so a stored type that is not among the offered kinds is still shown and the
        // user may type a new one.
        kind->setEditable(true);
        kind->addItems(RoomService::wayKinds());
        kind->setCurrentText(w.value(r, QStringLiteral("XType")).toString());
        // Captures the row number, which holds because every rebuild replaces the boxes together
        // with the rows.
        auto chosen = [this, r, kind] {
            if (!m_refreshing)
                Setup.ways.setValue(r, QStringLiteral("XType"), zq::masterdata::nonNullText(kind->currentText()));
        };
        // Two signals are needed: activated covers a pick from the list, editingFinished covers
        // text typed into the box. Both may store the same value, which does no harm.
        connect(kind, &QComboBox::activated, this, chosen);
        connect(kind->lineEdit(), &QLineEdit::editingFinished, this, chosen);
        GridWays->setCellWidget(r, WType, kind);
        GridWays->setItem(r, WMin, cell(moneyText(w.value(r, QStringLiteral("ZDXF")))));
        GridWays->setItem(r, WService, cell(moneyText(w.value(r, QStringLiteral("FWL")))));
        GridWays->setItem(r, WTea, cell(moneyText(w.value(r, QStringLiteral("PerMoney")))));
        GridWays->setItem(r, WRoom, cell(moneyText(w.value(r, QStringLiteral("RoomMoney")))));
    }
    // Keeps the cursor near its old place: with 3 rows, an old row 5 becomes 2, and -1 for no row
    // becomes 0. The move happens under m_refreshing, so callers that need the bands of the new
    // row call wayMoved afterwards.
    if (w.count() > 0)
        GridWays->setCurrentCell(qBound(0, current, w.count() - 1), WId);
    m_refreshing = false;
}

// Shows the bands already in Setup and does not read the database; wayMoved loads them first when
// the way changes. Grid rows and set rows are the same here.
void TFrmBaseCRoom::refreshBands()
{
    m_refreshing = true;
    const CachedRecordSet &b = Setup.bands;
    GridBands->setRowCount(b.count());
    for (int r = 0; r < b.count(); ++r) {
        GridBands->setItem(r, BBegin, cell(RoomService::bandTimeText(b.value(r, QStringLiteral("XBDate")))));
        GridBands->setItem(r, BEnd, cell(RoomService::bandTimeText(b.value(r, QStringLiteral("XEDate")))));
        auto *day = new QComboBox(GridBands);
        day->setObjectName(QStringLiteral("DayBox%1").arg(r));
        day->addItems({QStringLiteral("当天"), QStringLiteral("次日")});
        day->setCurrentText(b.value(r, QStringLiteral("XDType")).toString());
        // A fixed choice of two texts, so one signal is enough. The guard keeps the rebuild itself
        // from being taken as an edit.
        connect(day, &QComboBox::currentTextChanged, this, [this, r](const QString &t) {
            if (!m_refreshing)
                Setup.bands.setValue(r, QStringLiteral("XDType"), t);
        });
        GridBands->setCellWidget(r, BDay, day);
        GridBands->setItem(r, BPrice, cell(moneyText(b.value(r, QStringLiteral("XPrice")))));
    }
    m_refreshing = false;
}

// Restores the current row as refreshWays does. The rooms list is not refiltered here, so callers
// that may have changed the current type or its name call refreshRooms next.
void TFrmBaseCRoom::refreshTypes()
{
    const int current = GridTypes->currentRow();
    m_refreshing = true;
    const CachedRecordSet &t = Setup.types;
    GridTypes->setRowCount(t.count());
    for (int r = 0; r < t.count(); ++r) {
        GridTypes->setItem(r, TId, cell(t.value(r, QStringLiteral("TypeID")).toString()));
        GridTypes->setItem(r, TName, cell(t.value(r, QStringLiteral("TName")).toString()));
    }
    if (t.count() > 0)
        GridTypes->setCurrentCell(qBound(0, current, t.count() - 1), TId);
    m_refreshing = false;
}

// Rebuilds the filtered list of tables and the row map behind it. It reads the current type from
// the types grid, so that grid must be up to date first.
void TFrmBaseCRoom::refreshRooms()
{
    // Remembers the set row, not the grid row, because the same table can land on another grid row
    // once the filter changes. It must be read before m_roomRows is cleared.
    const int currentSet = roomRowOf(GridRooms->currentRow());
    m_refreshing = true;
    const CachedRecordSet &rooms = Setup.rooms;
    const qint64 type = currentTypeId();
    m_roomRows.clear();
    // For tables with types 7, 9, 7 and current type 7 the map becomes 0, 2. With the box for
    // showing all checked it becomes 0, 1, 2.
    for (int r = 0; r < rooms.count(); ++r)
        if (cbShowAll->isChecked() || (type && rooms.value(r, QStringLiteral("TAut_ID")).toLongLong() == type))
            m_roomRows << r;
    GridRooms->setRowCount(int(m_roomRows.size()));
    for (int g = 0; g < m_roomRows.size(); ++g) {
        const int r = m_roomRows.at(g);
        GridRooms->setItem(g, RId, cell(rooms.value(r, QStringLiteral("R_ID")).toString()));
        GridRooms->setItem(g, RName, cell(rooms.value(r, QStringLiteral("TZContent")).toString()));
        GridRooms->setItem(g, RSeats, cell(rooms.value(r, QStringLiteral("MNum")).toString()));
        GridRooms->setItem(g, RRemark, cell(rooms.value(r, QStringLiteral("Remark")).toString()));
        // Builds a box that shows a name and stores the matching id. The first entry is blank and
        // carries an empty value, so a table can be left without a type or way.
        auto lookup = [this, g, r](const char *name, const QString &column, const QList<QPair<qint64, QString>> &choices) {
            auto *box = new QComboBox(GridRooms);
            box->setObjectName(QStringLiteral("%1%2").arg(QLatin1String(name)).arg(g));
            box->addItem(QString(), QVariant());
            for (const auto &[id, text] : choices)
                box->addItem(text, id);
            // An id that is not among the choices gives -1 and falls back to the blank entry. The
            // index is set before the signal is connected, so showing the value does not write it.
            const int at = box->findData(Setup.rooms.value(r, column).toLongLong());
            box->setCurrentIndex(at < 0 ? 0 : at);
            connect(box, &QComboBox::currentIndexChanged, this, [this, r, column, box] {
                if (m_refreshing)
                    return;
                // The choice goes to the set row captured above, not the grid row. The refresh
                // that may follow is queued because it deletes this very box, which is still
                // sending its signal.
                Setup.rooms.setValue(r, column, box->currentData());
                // A table moved to another type leaves the filtered list.
                if (column == QLatin1String("TAut_ID") && !cbShowAll->isChecked())
                    QMetaObject::invokeMethod(this, [this] { refreshRooms(); }, Qt::QueuedConnection);
            });
            return box;
        };
        // Types with id 0 are left out, as a table refers to its type by id. The ways come ready
        // made from Setup.wayChoices instead of the ways grid.
        QList<QPair<qint64, QString>> types;
        for (int t = 0; t < Setup.types.count(); ++t)
            if (Setup.types.autId(t))
                types.append({Setup.types.autId(t), Setup.types.value(t, QStringLiteral("TName")).toString()});
        GridRooms->setCellWidget(g, RType, lookup("TypeBox", QStringLiteral("TAut_ID"), types));
        GridRooms->setCellWidget(g, RWay, lookup("WayBox", QStringLiteral("fAut_ID"), Setup.wayChoices));
    }
    // If the table is no longer in the filtered list, its row is not looked for any further and no
    // cell is selected here.
    const int g = gridRowOfRoom(currentSet);
    if (g >= 0)
        GridRooms->setCurrentCell(g, RId);
    m_refreshing = false;
}

// Loads the bands of the current way into Setup, then shows them. It is called by the row change
// signal and, after rebuilds that suppress that signal, directly. On failure the error is shown
// and the grid still displays what Setup.bands holds.
void TFrmBaseCRoom::wayMoved()
{
    QString error;
    if (!RoomService::loadBands(m_db, Setup, currentWayId(), &error))
        Messenger::current().error(error);
    refreshBands();
}

// ---- Edits of cells

bool TFrmBaseCRoom::setMoney(CachedRecordSet &set, int row, const QString &column, const QString &text,
                             const QString &title)
{
    // Blank text counts as zero, so clearing a cell is a valid entry. Text that does not parse and
    // amounts below zero, such as -5, are refused with a message naming the column.
    const QString t = text.trimmed();
    const auto m = t.isEmpty() ? std::optional<zq::Money>(zq::Money()) : zq::Money::parse(t);
    if (!m || *m < zq::Money()) {
        Messenger::current().info(
            zq::core::Messages::getLanguageText(QStringLiteral("china"), QStringLiteral("1782")).arg(title));
        // The set keeps its old value, but the cell still shows the refused text, so the caller
        // has to rebuild the grid.
        return false;
    }
    set.setValue(row, column, m->toDb());
    return true;
}

void TFrmBaseCRoom::wayEdited(QTableWidgetItem *i)
{
    if (m_refreshing)
        return;
    const int r = i->row();
    // Indexed by WayColumn, so both must keep the same order: column 4, WService, writes FWL.
    // XType only holds its place, since that column is edited through its combo box.
    static const char *const columns[] = {"X_ID", "XWay", "XType", "ZDXF", "FWL", "PerMoney", "RoomMoney"};
    const QString column = QLatin1String(columns[i->column()]);
    bool ok = true;
    // Everything from WMin to the last column is money. A text column added behind WMin would be
    // parsed as an amount.
    if (i->column() >= WMin)
        ok = setMoney(Setup.ways, r, column, i->text(), GridWays->horizontalHeaderItem(i->column())->text());
    else
        Setup.ways.setValue(r, column, textOf(i));
    // Queued because the rebuild deletes the item whose change signal is still running. An
    // accepted amount stays as typed until the next rebuild formats it.
    if (!ok)
        QMetaObject::invokeMethod(this, [this] { refreshWays(); }, Qt::QueuedConnection);
}

// Times go through RoomService::setBandTime and the price through setMoney; both can refuse the
// text. The day column is written by its combo box instead.
void TFrmBaseCRoom::bandEdited(QTableWidgetItem *i)
{
    if (m_refreshing)
        return;
    const int r = i->row();
    bool ok = true;
    if (i->column() == BBegin || i->column() == BEnd) {
        const QString column = i->column() == BBegin ? QStringLiteral("XBDate") : QStringLiteral("XEDate");
        ok = RoomService::setBandTime(Setup, r, column, i->text());
        if (!ok)
            Messenger::current().info(zq::core::Messages::getLanguageText(QStringLiteral("china"), QStringLiteral("1781"))
                                          .arg(GridBands->horizontalHeaderItem(i->column())->text()));
    } else if (i->column() == BPrice) {
        ok = setMoney(Setup.bands, r, QStringLiteral("XPrice"), i->text(), QStringLiteral("房费"));
    }
    // Brings back the stored value after a refusal, queued for the same reason as in wayEdited.
    if (!ok)
        QMetaObject::invokeMethod(this, [this] { refreshBands(); }, Qt::QueuedConnection);
}

// Both columns are plain text and accepted as they are. The type boxes in the rooms list keep the
// old name until refreshRooms runs.
void TFrmBaseCRoom::typeEdited(QTableWidgetItem *i)
{
    if (m_refreshing)
        return;
    Setup.types.setValue(i->row(), i->column() == TId ? QStringLiteral("TypeID") : QStringLiteral("TName"),
                         textOf(i));
}

void TFrmBaseCRoom::roomEdited(QTableWidgetItem *i)
{
    if (m_refreshing)
        return;
    // The item's row counts only the visible tables; writing with it directly would change another
    // table whenever the filter hides rows.
    const int r = roomRowOf(i->row());
    if (r < 0)
        return;
    switch (i->column()) {
    case RId:
        Setup.rooms.setValue(r, QStringLiteral("R_ID"), textOf(i));
        break;
    case RName:
        Setup.rooms.setValue(r, QStringLiteral("TZContent"), textOf(i));
        break;
    case RRemark:
        Setup.rooms.setValue(r, QStringLiteral("Remark"), textOf(i));
        break;
    case RSeats: {
        // Seats must be a whole number of zero or more. Unlike an amount, an empty cell is
        // refused, because toInt fails on it.
        bool ok = false;
        const int seats = textOf(i).toInt(&ok);
        if (ok && seats >= 0) {
            Setup.rooms.setValue(r, QStringLiteral("MNum"), seats);
        } else {
            Messenger::current().info(
                zq::core::Messages::getLanguageText(QStringLiteral("china"), QStringLiteral("1782")).arg(QStringLiteral("人数")));
            // Puts the stored number back once this handler has returned, since the rebuild
            // deletes the item being handled.
            QMetaObject::invokeMethod(this, [this] { refreshRooms(); }, Qt::QueuedConnection);
        }
        break;
    }
    default:
        break;
    }
}

// ---- The bottom bar: the ways page or the rooms page

void TFrmBaseCRoom::sbtNewClick()
{
    // The whole form uses the same rights: 4 for adding, 8 for saving and 16 for deleting.
    // Cancelling needs none.
    if (!masterHasRight(4, RightsMask))
        return;
    if (waysPage()) {
        const int r = RoomService::addWay(Setup);
        refreshWays();
        // This happens after the refresh has ended, so a real change of row runs wayMoved and the
        // bands list switches to the new way.
        GridWays->setCurrentCell(r, WId);
        GridWays->setFocus();
        GridWays->editItem(GridWays->item(r, WId));
        return;
    }
    // The new table starts from the type and way currently selected in the other grids. A negative
    // result means no row was added, so only the message is shown.
    const int r = RoomService::addRoom(Setup, currentTypeId(), currentWayId());
    if (r < 0) {
        Messenger::current().numbered(QStringLiteral("1121"), false, this);
        return;
    }
    refreshRooms();
    // The filter may hide the new table, in which case there is no grid row to select or edit.
    const int g = gridRowOfRoom(r);
    if (g >= 0) {
        GridRooms->setCurrentCell(g, RId);
        GridRooms->setFocus();
        GridRooms->editItem(GridRooms->item(g, RId));
    }
}

void TFrmBaseCRoom::sbtSaveClick()
{
    if (!masterHasRight(8, RightsMask))
        return;
    // A cell still being typed in counts.
    setFocus();
    if (waysPage()) {
        // The outcome is reported and the grid rebuilt whether or not the save worked, so the list
        // shows what Setup holds afterwards.
        const RoomService::SaveResult r = RoomService::saveWays(m_db, Setup);
        RoomService::report(r);
        refreshWays();
        // Only after a successful save: the bands are loaded again for the id the current row now
        // has, and the way boxes of the tables are rebuilt.
        if (r.outcome == RoomService::SaveResult::Saved) {
            wayMoved();
            refreshRooms();
            TFrmBaseRoomPos::refreshIfOpen();
        }
        return;
    }
    const RoomService::SaveResult r = RoomService::saveRooms(m_db, Setup);
    RoomService::report(r);
    refreshRooms();
    // An open table map shows the tables as saved, without being reopened.
    if (r.outcome == RoomService::SaveResult::Saved)
        TFrmBaseRoomPos::refreshIfOpen();
}

void TFrmBaseCRoom::sbtDeleteClick()
{
    if (!masterHasRight(16, RightsMask))
        return;
    if (waysPage()) {
        const int r = GridWays->currentRow();
        if (r < 0 || r >= Setup.ways.count())
            return;
        // The check looks at Setup, whereas a table further down is checked against the database.
        if (RoomService::wayInUse(Setup, Setup.ways.autId(r))) {
            Messenger::current().info(QStringLiteral("有数据关联不可以删除！"));
            return;
        }
        Setup.ways.remove(r);
        refreshWays();
        // Needed because refreshWays suppresses the row signal; without it the bands of the
        // removed way would stay on screen.
        wayMoved();
        return;
    }
    const int r = roomRowOf(GridRooms->currentRow());
    if (r < 0)
        return;
    // A table with id 0 skips the database check. The removal itself only changes Setup.rooms;
    // sbtSaveClick writes it.
    if (Setup.rooms.autId(r) && !RoomService::roomRemovable(m_db, Setup.rooms.autId(r))) {
        Messenger::current().info(QStringLiteral("有数据关联不可以删除！"));
        return;
    }
    Setup.rooms.remove(r);
    refreshRooms();
}

// Drops the pending edits of the visible page's main list only. Ways are followed by a reload of
// the bands, as the current row may now be another way.
void TFrmBaseCRoom::sbtCancelClick()
{
    if (waysPage()) {
        Setup.ways.cancel();
        refreshWays();
        wayMoved();
        return;
    }
    Setup.rooms.cancel();
    refreshRooms();
}

// Closes without saving. Pending edits stay in Setup for as long as the form object exists.
void TFrmBaseCRoom::cbtCloseClick()
{
    reject();
}

// ---- Time bands

void TFrmBaseCRoom::bandNew()
{
    // Bands belong to a way by its id, so a way with id 0 gets the message instead of a new band.
    if (!currentWayId()) {
        Messenger::current().numbered(QStringLiteral("1147"), false, this);
        return;
    }
    if (!masterHasRight(4, RightsMask))
        return;
    const int r = RoomService::addBand(Setup);
    refreshBands();
    if (r >= 0) {
        GridBands->setCurrentCell(r, BBegin);
        GridBands->setFocus();
    }
}

void TFrmBaseCRoom::bandSave()
{
    if (!masterHasRight(8, RightsMask))
        return;
    // Taking the focus away from an open cell editor commits its text through bandEdited, so the
    // save includes it.
    setFocus();
    RoomService::report(RoomService::saveBands(m_db, Setup));
    refreshBands();
}

void TFrmBaseCRoom::bandDelete()
{
    if (!masterHasRight(16, RightsMask))
        return;
    // No check for use is made here, unlike for ways, types and tables; only the row range is
    // tested.
    const int r = GridBands->currentRow();
    if (r < 0 || r >= Setup.bands.count())
        return;
    Setup.bands.remove(r);
    refreshBands();
}

void TFrmBaseCRoom::bandCancel()
{
    Setup.bands.cancel();
    refreshBands();
}

// ---- Table types

void TFrmBaseCRoom::typeNew()
{
    if (!masterHasRight(4, RightsMask))
        return;
    const int r = RoomService::addType(Setup);
    refreshTypes();
    // Making the new type current also refilters the rooms list when the row changes, because the
    // refresh is already over.
    GridTypes->setCurrentCell(r, TId);
    GridTypes->setFocus();
    GridTypes->editItem(GridTypes->item(r, TId));
}

void TFrmBaseCRoom::typeSave()
{
    if (!masterHasRight(8, RightsMask))
        return;
    // Commits a cell still in its editor, as in bandSave, before the types are written.
    setFocus();
    const RoomService::SaveResult r = RoomService::saveTypes(m_db, Setup);
    RoomService::report(r);
    // This order matters: refreshRooms reads the current type and the type names that refreshTypes
    // has just settled.
    refreshTypes();
    refreshRooms();
    if (r.outcome == RoomService::SaveResult::Saved)
        TFrmBaseRoomPos::refreshIfOpen();
}

void TFrmBaseCRoom::typeDelete()
{
    if (!masterHasRight(16, RightsMask))
        return;
    const int r = GridTypes->currentRow();
    if (r < 0 || r >= Setup.types.count())
        return;
    // Judged from Setup alone, without a database query. A type still in use stays in the list.
    if (RoomService::typeInUse(Setup, Setup.types.autId(r))) {
        Messenger::current().info(QStringLiteral("有数据关联不可以删除！"));
        return;
    }
    Setup.types.remove(r);
    refreshTypes();
    // The current type is now a neighbouring row or none, and its change was not signalled, so the
    // tables are refiltered here.
    refreshRooms();
}

void TFrmBaseCRoom::typeCancel()
{
    // Cancelling can bring back removed types and drop new ones, so both the list and the filter
    // that depends on it are rebuilt.
    Setup.types.cancel();
    refreshTypes();
    refreshRooms();
}
