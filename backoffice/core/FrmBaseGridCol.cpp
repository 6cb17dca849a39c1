/*
 * Lets the user edit how the columns of one grid are shown, each model row describing one column
 * of that grid. FormShow loads the rows stored under GridKey into TGridColModel, which holds all
 * edits in memory, and btnSaveClick writes the changed and deleted ones back through a
 * GridLayoutStore. Closing without saving drops the edits. Normally only rows with isSet are
 * listed and only some columns shown; a double click on the group box switches to design mode,
 * which reveals everything and allows rows to be added and removed.
 */
#include "FrmBaseGridCol.h"

#include "CanYinPublic.h"
#include "Db.h"
#include "GridLayoutStore.h"
#include "Messenger.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include <functional>

using zq::widgets::GridLayoutRow;

namespace {
// The grid of the dialog; tells whether a cell editor is open.
class TGridColView : public QTableView {
public:
    using QTableView::QTableView;
    // state() is protected in the Qt view, hence this subclass. The casts of gridCols elsewhere
    // rely on the constructor creating exactly this type.
    bool isEditing() const { return state() == EditingState; }
};
} // namespace

// The layout rows of one key, edited in memory.
class TGridColModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Called when summing a column that isn't numeric is refused, just before setData returns
    // false. It may stay empty; the dialog uses it to show a message, which keeps the model free
    // of user interface code.
    std::function<void()> onSumRefused;

    // Starts over with freshly loaded rows: nothing is dirty and the list of deleted ids is
    // emptied, so edits made under a former key can't be saved under the new one.
    void setRows(const QString &key, const QList<GridLayoutRow> &rows)
    {
        beginResetModel();
        m_key = key;
        m_entries.clear();
        for (const GridLayoutRow &r : rows)
            m_entries << Entry{r, false};
        m_deleted.clear();
        rebuildVisible();
        endResetModel();
    }

    // Changes only which rows are listed. Entries, dirty marks and deleted ids survive, so
    // switching the mode back and forth loses no edit.
    void setShowAll(bool all)
    {
        beginResetModel();
        m_showAll = all;
        rebuildVisible();
        endResetModel();
    }

    // Goes through all entries and not only the visible ones, so a row edited in design mode is
    // still saved after it has been hidden again.
    QList<GridLayoutRow> changedRows() const
    {
        QList<GridLayoutRow> out;
        for (const Entry &e : m_entries)
            if (e.dirty)
                out << e.row;
        return out;
    }
    QList<qint64> deletedIds() const { return m_deleted; }

    // The new row is dirty from the start, so it is saved even if nobody edits it. It has isSet
    // false and is put into m_visible directly; leaving design mode hides it unless its control
    // box was ticked.
    void appendRow()
    {
        GridLayoutRow r;
        r.tableName = m_key;
        r.dataType = 1;
        r.isSet = false;
        // The order ends up at least one above the highest in use, so with rows at 3 and 7 the new
        // one gets no less than 8 and sorts behind them.
        for (const Entry &e : std::as_const(m_entries))
            r.order = qMax(r.order, e.row.order + 1);
        const int at = m_visible.size();
        beginInsertRows(QModelIndex(), at, at);
        m_entries << Entry{r, true};
        m_visible << m_entries.size() - 1;
        endInsertRows();
    }

    // Takes a row of the view, which m_visible translates into an entry. A row outside the list is
    // ignored, including the -1 of an invalid index.
    void deleteRow(int row)
    {
        if (row < 0 || row >= m_visible.size())
            return;
        beginResetModel();
        const int idx = m_visible.at(row);
        // Only a row with an id above 0 is remembered for deletion in the store. One appended and
        // deleted before saving just disappears.
        if (m_entries.at(idx).row.autId > 0)
            m_deleted << m_entries.at(idx).row.autId;
        m_entries.removeAt(idx);
        // Removing an entry shifts the position of those behind it, so the numbers in m_visible
        // must be built anew: after entry 1 of four is removed, the former 2 and 3 are 1 and 2.
        rebuildVisible();
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_visible.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : TFrmBaseGridCol::ColumnCount;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
            return QAbstractTableModel::headerData(section, orientation, role);
        switch (section) {
        case TFrmBaseGridCol::ColCaption: return QStringLiteral("字段名称");
        case TFrmBaseGridCol::ColCustomCaption: return QStringLiteral("自定义名称");
        case TFrmBaseGridCol::ColShow: return QStringLiteral("显示");
        case TFrmBaseGridCol::ColMoney: return QStringLiteral("金额");
        case TFrmBaseGridCol::ColGridMoney: return QStringLiteral("财务");
        case TFrmBaseGridCol::ColFoot: return QStringLiteral("栏注");
        case TFrmBaseGridCol::ColLabel: return QStringLiteral("文本");
        case TFrmBaseGridCol::ColSum: return QStringLiteral("合计");
        case TFrmBaseGridCol::ColCount: return QStringLiteral("总量");
        case TFrmBaseGridCol::ColCursor: return QStringLiteral("光标");
        case TFrmBaseGridCol::ColSet: return QStringLiteral("控制");
        case TFrmBaseGridCol::ColDataType: return QStringLiteral("数据类型");
        case TFrmBaseGridCol::ColField: return QStringLiteral("Fileld");
        case TFrmBaseGridCol::ColReadOnly: return QStringLiteral("只读");
        default: return QVariant();
        }
    }

    // Relies on the order of the column constants: all from ColShow on are check boxes except the
    // two named. A new text column behind ColShow has to be excluded here, and a new check box
    // needs its case in flagRef.
    static bool isFlag(int column) { return column >= TFrmBaseGridCol::ColShow && column != TFrmBaseGridCol::ColDataType && column != TFrmBaseGridCol::ColField; }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        const int c = index.column();
        if (isFlag(c))
            return f | Qt::ItemIsUserCheckable;
        // The custom caption can be edited in either mode, the other text columns only while all
        // rows are shown, that is in design mode.
        if (c == TFrmBaseGridCol::ColCustomCaption || m_showAll)
            f |= Qt::ItemIsEditable;
        return f;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_visible.size())
            return QVariant();
        const GridLayoutRow &r = m_entries.at(m_visible.at(index.row())).row;
        const int c = index.column();
        // Answered before the check box branch, which returns nothing for a background and would
        // leave the ColShow column without its colour.
        if (role == Qt::BackgroundRole && (c == TFrmBaseGridCol::ColCaption || c == TFrmBaseGridCol::ColShow))
            return QColor(255, 255, 204);
        if (isFlag(c)) {
            if (role == Qt::CheckStateRole)
                return flag(r, c) ? Qt::Checked : Qt::Unchecked;
            if (role == Qt::EditRole)
                return flag(r, c);
            return QVariant();
        }
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return QVariant();
        switch (c) {
        case TFrmBaseGridCol::ColCaption: return r.caption;
        case TFrmBaseGridCol::ColCustomCaption: return r.customCaption;
        case TFrmBaseGridCol::ColDataType: return r.dataType;
        case TFrmBaseGridCol::ColField: return r.field;
        default: return QVariant();
        }
    }

    // Applies one edit to the entry behind the visible row and marks it dirty. A rejected edit
    // returns false before that mark, so it neither changes the row nor gets it saved.
    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (!index.isValid() || index.row() >= m_visible.size() || !(flags(index) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)))
            return false;
        Entry &e = m_entries[m_visible.at(index.row())];
        GridLayoutRow &r = e.row;
        const int c = index.column();
        if (isFlag(c)) {
            if (role != Qt::CheckStateRole && role != Qt::EditRole)
                return false;
            // A click on the box delivers a check state, where only Qt::Checked counts as on; the
            // edit role delivers a plain bool.
            const bool on = role == Qt::CheckStateRole ? value.toInt() == Qt::Checked : value.toBool();
            if (c == TFrmBaseGridCol::ColSum && on) {
                // Type 2 is the numeric one. A row from appendRow has type 1, so its sum box is
                // refused until the data type is edited to 2.
                if (r.dataType != 2) {
                    // Only numeric columns can be summed; the box stays clear.
                    if (onSumRefused)
                        onSumRefused();
                    return false;
                }
                // A summed column also gets its footer switched on.
                r.isFoot = true;
            }
            if (c == TFrmBaseGridCol::ColLabel || c == TFrmBaseGridCol::ColCount)
                r.isFoot = true;
            flagRef(r, c) = on;
        } else {
            if (role != Qt::EditRole)
                return false;
            switch (c) {
            // Texts are cut to their first 50 characters without a message; the same holds for the
            // custom caption and the field name.
            case TFrmBaseGridCol::ColCaption: r.caption = value.toString().left(50); break;
            case TFrmBaseGridCol::ColCustomCaption: r.customCaption = value.toString().left(50); break;
            case TFrmBaseGridCol::ColField: r.field = value.toString().left(50); break;
            case TFrmBaseGridCol::ColDataType: r.dataType = value.toInt(); break;
            default: return false;
            }
        }
        e.dirty = true;
        // The whole row is announced and not just the edited cell, because an edit in one column
        // can also change the footer box in another.
        emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(TFrmBaseGridCol::ColumnCount - 1));
        return true;
    }

private:
    struct Entry {
        GridLayoutRow row;
        // Once set, it stays until setRows loads new entries; setting a value back to what it was
        // doesn't clear it.
        bool dirty = false;
    };

    // Maps a check box column to its member, so that reading and writing share one table. Every
    // column without a case ends at isReadOnly, so call it only for columns that isFlag accepts.
    static bool &flagRef(GridLayoutRow &r, int c)
    {
        switch (c) {
        case TFrmBaseGridCol::ColShow: return r.isShow;
        case TFrmBaseGridCol::ColMoney: return r.isMoney;
        case TFrmBaseGridCol::ColGridMoney: return r.isGridMoney;
        case TFrmBaseGridCol::ColFoot: return r.isFoot;
        case TFrmBaseGridCol::ColLabel: return r.isLabel;
        case TFrmBaseGridCol::ColSum: return r.isSum;
        case TFrmBaseGridCol::ColCount: return r.isCount;
        case TFrmBaseGridCol::ColCursor: return r.isCursor;
        case TFrmBaseGridCol::ColSet: return r.isSet;
        default: return r.isReadOnly;
        }
    }
    // The const_cast only serves to reuse flagRef; the row is read and not written.
    static bool flag(const GridLayoutRow &r, int c) { return flagRef(const_cast<GridLayoutRow &>(r), c); }

    // Changes the row count without telling the view, so it must run between beginResetModel and
    // endResetModel, as its callers do.
    void rebuildVisible()
    {
        m_visible.clear();
        for (int i = 0; i < m_entries.size(); ++i)
            if (m_showAll || m_entries.at(i).row.isSet)
                m_visible << i;
    }

    QString m_key;
    QList<Entry> m_entries;
    // Positions in m_entries, in view order. With isSet true, false, true it holds 0 and 2 in
    // normal mode, and 0, 1, 2 when all are shown.
    QList<int> m_visible;
    // Ids of stored rows to be removed on saving.
    QList<qint64> m_deleted;
    bool m_showAll = false;
};

// Builds the dialog without data; the rows come in FormShow. Only a reference to local is kept, so
// the connection must outlive the dialog.
TFrmBaseGridCol::TFrmBaseGridCol(zq::Db &local, QWidget *parent) : TFrmBase(parent), m_local(local)
{
    setObjectName(QStringLiteral("FrmBaseGridCol"));
    setWindowTitle(QStringLiteral("显示列设置"));
    resize(720, 420);

    auto *lay = new QVBoxLayout(this);
    GroupBox1 = new QGroupBox(QStringLiteral("显示列"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->installEventFilter(this);
    auto *boxLay = new QVBoxLayout(GroupBox1);

    navigator = new QWidget(GroupBox1);
    navigator->setObjectName(QStringLiteral("navigator"));
    auto *navLay = new QHBoxLayout(navigator);
    navLay->setContentsMargins(0, 0, 0, 0);
    btnAppend = new QPushButton(QStringLiteral("+"), navigator);
    btnAppend->setObjectName(QStringLiteral("btnAppend"));
    btnDelete = new QPushButton(QStringLiteral("-"), navigator);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    navLay->addWidget(btnAppend);
    navLay->addWidget(btnDelete);
    navLay->addStretch();
    boxLay->addWidget(navigator);

    gridCols = new TGridColView(GroupBox1);
    gridCols->setObjectName(QStringLiteral("gridCols"));
    m_model = new TGridColModel(this);
    m_model->onSumRefused = [] {
        zq::core::Messenger::current().info(QStringLiteral("不是数字类型，不可以合计操作"), QStringLiteral("提示"));
    };
    gridCols->setModel(m_model);
    gridCols->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                              | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    gridCols->setSelectionBehavior(QAbstractItemView::SelectItems);
    gridCols->setSelectionMode(QAbstractItemView::SingleSelection);
    gridCols->installEventFilter(this);
    // Widths can be set only now: before setModel the header has no sections to resize.
    gridCols->setColumnWidth(ColCaption, 120);
    gridCols->setColumnWidth(ColCustomCaption, 120);
    for (int c = ColShow; c < ColumnCount; ++c)
        gridCols->setColumnWidth(c, 48);
    boxLay->addWidget(gridCols);
    lay->addWidget(GroupBox1, 1);

    auto *buttons = new QHBoxLayout;
    btnSave = new QPushButton(QStringLiteral("保存(F4)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnHelp = new QPushButton(QStringLiteral("帮助(&F1)"), this);
    btnHelp->setObjectName(QStringLiteral("btnHelp"));
    // In a QDialog, Enter would otherwise press an auto-default button, while here it has to move
    // through the grid.
    for (QPushButton *b : {btnSave, btnClose, btnHelp})
        b->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    buttons->addWidget(btnHelp);
    lay->addLayout(buttons);

    auto *f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    f4->setObjectName(QStringLiteral("F4"));
    connect(f4, &QShortcut::activated, this, &TFrmBaseGridCol::btnSaveClick);
    connect(btnSave, &QPushButton::clicked, this, &TFrmBaseGridCol::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &TFrmBaseGridCol::btnCloseClick);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    connect(btnAppend, &QPushButton::clicked, this, &TFrmBaseGridCol::btnAppendClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmBaseGridCol::btnDeleteClick);

    // Comes last, as it needs the navigator, the grid and the model to exist.
    setDesignMode(false);
}

TFrmBaseGridCol::~TFrmBaseGridCol() = default;

QAbstractItemModel *TFrmBaseGridCol::layoutModel() const
{
    return m_model;
}

void TFrmBaseGridCol::FormShow()
{
    TFrmBase::FormShow();
    Saved = false;
    QList<GridLayoutRow> rows;
    zq::widgets::GridLayoutStore store(m_local);
    if (!store.load(GridKey, &rows))
        zq::core::Messenger::current().error(store.lastError());
    // Runs after a failed load too, so the grid then shows whatever load left in rows and no rows
    // of an earlier key.
    m_model->setRows(GridKey, rows);
    // A FixColor of 0 means no colour of its own, and the header keeps its normal look.
    if (zq::core::golPub && zq::core::golPub->FixColor != 0) {
        const QColor c = QColor::fromRgb(QRgb(zq::core::golPub->FixColor));
        gridCols->horizontalHeader()->setStyleSheet(
            QStringLiteral("QHeaderView::section { background-color: %1; }").arg(c.name()));
    }
    if (m_model->rowCount() > 0)
        gridCols->setCurrentIndex(m_model->index(0, ColCustomCaption));
    gridCols->setFocus();
}

// Shows or hides the four technical columns and the append and delete buttons, and has the model
// list all rows or only those with isSet. The model is reset by this, so the view loses its
// current cell.
void TFrmBaseGridCol::setDesignMode(bool on)
{
    m_design = on;
    for (int c : {int(ColSet), int(ColDataType), int(ColField), int(ColReadOnly)})
        gridCols->setColumnHidden(c, !on);
    navigator->setVisible(on);
    m_model->setShowAll(on);
}

void TFrmBaseGridCol::btnSaveClick()
{
    // A cell still being edited (F4 leaves the focus there) is committed first.
    if (static_cast<TGridColView *>(gridCols)->isEditing()) {
        if (QWidget *editor = gridCols->indexWidget(gridCols->currentIndex()))
            editor->clearFocus();
        gridCols->setFocus();
    }
    // Has to be read after the editor was closed above, or the text still being typed would be
    // missing from the rows.
    QList<GridLayoutRow> rows = m_model->changedRows();
    zq::widgets::GridLayoutStore store(m_local);
    // When saving fails, the dialog stays open with its edits and Saved stays false, so the user
    // can try again.
    if (!store.saveEdits(&rows, m_model->deletedIds())) {
        zq::core::Messenger::current().error(store.lastError());
        return;
    }
    Saved = true;
    accept();
}

void TFrmBaseGridCol::btnCloseClick()
{
    reject();
}

void TFrmBaseGridCol::btnAppendClick()
{
    if (!m_design)
        return;
    m_model->appendRow();
    gridCols->setCurrentIndex(m_model->index(m_model->rowCount() - 1, ColCaption));
}

void TFrmBaseGridCol::btnDeleteClick()
{
    if (!m_design)
        return;
    m_model->deleteRow(gridCols->currentIndex().row());
}

// Moves to the right by visual position, so columns the user has dragged are visited as they
// appear and hidden ones are skipped. Behind the last visible column it goes to the first visible
// one of the next row, for instance from the end of row 2 to the start of row 3; in the last cell
// of the last row it stays put.
void TFrmBaseGridCol::moveToNextCell()
{
    const QModelIndex cur = gridCols->currentIndex();
    if (!cur.isValid())
        return;
    const QHeaderView *h = gridCols->horizontalHeader();
    for (int v = h->visualIndex(cur.column()) + 1; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        if (!gridCols->isColumnHidden(c)) {
            gridCols->setCurrentIndex(cur.siblingAtColumn(c));
            return;
        }
    }
    if (cur.row() + 1 < m_model->rowCount()) {
        for (int v = 0; v < h->count(); ++v) {
            const int c = h->logicalIndex(v);
            if (!gridCols->isColumnHidden(c)) {
                gridCols->setCurrentIndex(m_model->index(cur.row() + 1, c));
                return;
            }
        }
    }
}

bool TFrmBaseGridCol::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == GroupBox1 && event->type() == QEvent::MouseButtonDblClick) {
        setDesignMode(!m_design);
        return true;
    }
    if (watched == gridCols && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        // Enter moves on only while no editor is open; otherwise the key takes its normal way, so
        // that it can finish the edit.
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter)
            && !static_cast<TGridColView *>(gridCols)->isEditing()) {
            moveToNextCell();
            return true;
        }
    }
    return TFrmBase::eventFilter(watched, event);
}

#include "moc_FrmBaseGridCol.cpp"
