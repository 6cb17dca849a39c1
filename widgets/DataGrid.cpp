/*
 * Shows a table model in a QTableView with per-column titles and formats, a footer row below the
 * viewport, and optional grouping with a subtotal row after each group. m_model stays the data
 * source throughout: grouping merely puts a DataGridGroupModel between it and the view, so
 * footers, field names and exports still work on m_model. Model signals update running sums, whose
 * text a second small table view shows, while header signals and scrolling keep that view in line
 * with the columns. setModel drops the column settings, so titles, formats, footers, layouts and
 * grouping have to be applied after it.
 */
#include "DataGrid.h"

#include "DateColumns.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QSqlField>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>

#include <algorithm>

namespace zq::widgets {

// The footer row's one-row model: texts come from the grid.
class DataGridFooterModel : public QAbstractTableModel {
public:
    explicit DataGridFooterModel(DataGrid *grid) : QAbstractTableModel(grid), m_grid(grid) {}

    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_columns;
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return QVariant();
        if (role == Qt::DisplayRole)
            return m_grid->footerText(index.column());
        if (role == Qt::TextAlignmentRole) {
            const FooterKind k = m_grid->footerKind(index.column());
            if (k == FooterKind::Sum || k == FooterKind::Count)
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        }
        return QVariant();
    }
    Qt::ItemFlags flags(const QModelIndex &) const override { return Qt::ItemIsEnabled; }

    // recalcFooter calls this on every pass, so an unchanged count returns early and the footer
    // view is not reset, which would disturb the section order and widths syncFooter has set.
    void setColumns(int n)
    {
        if (n == m_columns)
            return;
        beginResetModel();
        m_columns = n;
        endResetModel();
    }
    // Announces the whole row as changed because the texts are computed in the grid. With zero
    // columns there is no valid index to announce.
    void refresh()
    {
        if (m_columns > 0)
            emit dataChanged(index(0, 0), index(0, m_columns - 1));
    }

private:
    DataGrid *m_grid;
    int m_columns = 0;
};

// The rows of a grouped grid: the model's rows group by group, each group
// followed by its footer row. Rebuilt whole when the model's rows change.
class DataGridGroupModel : public QAbstractTableModel {
public:
    struct Group {
        QVariant value;
        QVector<int> rows;
    };

    // Builds the map before connecting: compute may fetch more rows from the source, and the
    // rowsInserted this emits must not start a rebuild while the first build is still running.
    DataGridGroupModel(DataGrid *grid, QAbstractItemModel *source, int column)
        : QAbstractTableModel(grid), m_grid(grid), m_source(source), m_column(column)
    {
        build();
        // Rows are removed and inserted rather than the model being reset, so the horizontal
        // header keeps its sections. The map is emptied between the begin and end calls, as
        // rowCount reads it directly and must agree with what the view was told.
        const auto rebuild = [this] {
            if (!m_map.isEmpty()) {
                beginRemoveRows(QModelIndex(), 0, int(m_map.size()) - 1);
                m_map.clear();
                m_groups.clear();
                endRemoveRows();
            }
            // The new rows are computed into locals first, because beginInsertRows has to announce
            // their number before m_map changes. Cached sums are dropped as well, since their keys
            // are group numbers that may now stand for other values.
            QVector<int> map;
            QVector<Group> groups;
            compute(&map, &groups);
            if (!map.isEmpty()) {
                beginInsertRows(QModelIndex(), 0, int(map.size()) - 1);
                m_map = map;
                m_groups = groups;
                m_sums.clear();
                endInsertRows();
            }
        };
        connect(source, &QAbstractItemModel::rowsInserted, this, rebuild);
        connect(source, &QAbstractItemModel::rowsRemoved, this, rebuild);
        connect(source, &QAbstractItemModel::layoutChanged, this, rebuild);
        connect(source, &QAbstractItemModel::dataChanged, this, [this, rebuild](const QModelIndex &tl, const QModelIndex &br) {
            // A change that touches the group column can move rows between groups. With m_column
            // 3, a change over columns 2 to 4 rebuilds, while one over columns 4 to 5 only
            // discards the sums and repaints.
            if (tl.column() <= m_column && br.column() >= m_column) {
                rebuild();
                return;
            }
            m_sums.clear();
            if (!m_map.isEmpty())
                emit dataChanged(index(0, 0), index(int(m_map.size()) - 1, columnCount() - 1));
        });
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : int(m_map.size());
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() || !m_source ? 0 : m_source->columnCount();
    }
    // Row numbers count the view's rows, subtotal rows included, so the source's vertical headers
    // would not fit. Horizontal headers pass through unchanged because the columns are the same in
    // both models.
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (!m_source)
            return QVariant();
        if (o == Qt::Vertical)
            return role == Qt::DisplayRole ? QVariant(section + 1) : QVariant();
        return m_source->headerData(section, o, role);
    }
    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        const int s = sourceRow(index.row());
        // Subtotal rows can be selected but not edited; they have no source row whose flags could
        // be asked.
        if (s < 0)
            return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        return m_source->flags(m_source->index(s, index.column()));
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || !m_source)
            return QVariant();
        const int s = sourceRow(index.row());
        if (s >= 0)
            return m_source->index(s, index.column()).data(role);
        // Turns the map entry back into a group number: -1 is group 0, -3 is group 2.
        const int g = -m_map.at(index.row()) - 1;
        if (role == Qt::FontRole) {
            QFont f = m_grid->font();
            f.setBold(true);
            return f;
        }
        if (role == Qt::BackgroundRole)
            return QColor(0xF2, 0xF2, 0xE6);
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return QVariant();
        // The group column names the group in place of any footer kind it may have. Other columns
        // follow the kind chosen for the grid's main footer, and a label footer leaves the
        // subtotal cell empty.
        if (index.column() == m_column)
            return QStringLiteral("%1 小计").arg(formatCell(m_groups.at(g).value, m_grid->columnFormat(m_column)));
        switch (m_grid->footerKind(index.column())) {
        case FooterKind::Sum:
            return QVariant::fromValue(sum(g, index.column()));
        case FooterKind::Count:
            return int(m_groups.at(g).rows.size());
        default:
            return QVariant();
        }
    }

    // Subtotal entries, whatever their group, come back as -1, and so does a row out of range. A
    // result of 0 or more is therefore a real source row.
    int sourceRow(int viewRow) const
    {
        return viewRow >= 0 && viewRow < m_map.size() ? qMax(-1, m_map.at(viewRow)) : -1;
    }
    const QVector<Group> &groups() const { return m_groups; }
    // Adds up a group's column on first request and keeps the result, as painting asks for it
    // repeatedly. The cache is mutable so that the const data() can fill it; every source change
    // that may alter a value must clear it.
    zq::Money sum(int g, int column) const
    {
        // Group in the high 32 bits, column in the low 32, so no two pairs share a key: group 1,
        // column 2 gives 4294967298.
        const quint64 key = (quint64(quint32(g)) << 32) | quint32(column);
        const auto it = m_sums.constFind(key);
        if (it != m_sums.cend())
            return *it;
        zq::Money total;
        // Values that cellMoney cannot read as an amount are left out of the total.
        for (int r : m_groups.at(g).rows)
            if (const auto v = cellMoney(m_source->index(r, column).data(Qt::EditRole)))
                total += *v;
        m_sums.insert(key, total);
        return total;
    }

private:
    void build() { compute(&m_map, &m_groups); }
    // map: a model row, or -(g + 1) for the footer row of group g.
    void compute(QVector<int> *map, QVector<Group> *groups) const
    {
        map->clear();
        groups->clear();
        if (!m_source)
            return;
        // A lazily loading model, such as an SQL query model, reports only the rows fetched so
        // far; without this the groups and their subtotals would be partial.
        while (m_source->canFetchMore(QModelIndex()))
            m_source->fetchMore(QModelIndex());
        QHash<QString, int> byValue;
        const int n = m_source->rowCount();
        for (int r = 0; r < n; ++r) {
            const QVariant v = m_source->index(r, m_column).data(Qt::EditRole);
            // The prefix keeps null apart from an empty string: QString compares its null and
            // empty values as equal, so without it both would land in one group.
            const QString k = v.isNull() ? QString() : QStringLiteral("v") + v.toString();
            auto it = byValue.find(k);
            if (it == byValue.end()) {
                it = byValue.insert(k, int(groups->size()));
                groups->append(Group{v, {}});
            }
            (*groups)[*it].rows.append(r);
        }
        for (int g = 0; g < groups->size(); ++g) {
            for (int r : groups->at(g).rows)
                map->append(r);
            // The offset of one is needed because 0 is already a source row and has no negative
            // form.
            map->append(-g - 1);
        }
    }

    DataGrid *m_grid;
    // Becomes null by itself when the source is destroyed, which columnCount, headerData and data
    // check before using it.
    QPointer<QAbstractItemModel> m_source;
    int m_column;
    QVector<int> m_map;
    QVector<Group> m_groups;
    mutable QHash<quint64, zq::Money> m_sums;
};

namespace {

// Header that shows the grid's own titles.
class DataGridHeader : public QHeaderView {
public:
    DataGridHeader(DataGrid *grid) : QHeaderView(Qt::Horizontal, grid), m_grid(grid) {}

protected:
    // Replaces the text when a section is drawn, so a title set on the grid shows without being
    // written into the model.
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        option->text = m_grid->columnTitle(logicalIndex);
    }

private:
    DataGrid *m_grid;
};

// Formats money columns, paints the ledger style and refuses editors on read-only columns.
class DataGridDelegate : public QStyledItemDelegate {
public:
    DataGridDelegate(DataGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        if (m_grid->columnReadOnly(index.column()))
            return nullptr;
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

    // Formats other than Ledger go to the base class, which takes its text from initStyleOption
    // below. Ledger cells let the style draw the background and selection without text, then get
    // their ruled boxes and digits on top.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (m_grid->columnFormat(index.column()) != ColumnFormat::Ledger) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const auto value = cellMoney(index.data(Qt::DisplayRole));
        opt.text.clear();
        QStyle *style = opt.widget ? opt.widget->style() : nullptr;
        if (style)
            style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        // One box per digit, right-aligned, two decimals; a red rule before the decimals.
        const int slot = qMax(8, opt.fontMetrics.horizontalAdvance(QLatin1Char('0')) + 3);
        const QRect r = opt.rect.adjusted(0, 0, -1, 0);
        const int slotCount = qMax(1, r.width() / slot);
        QString digits;
        bool negative = false;
        // A cell without an amount leaves digits empty, so only the rules are drawn.
        if (value) {
            // The rounded raw value divided by 100 gives whole cents, so raw counts
            // ten-thousandths: 12.5 is 125000 raw and becomes 1250. Rounding comes first so that
            // the integer division has nothing left to cut off.
            const qint64 cents = value->roundedTo(2, zq::Rounding::HalfUp).raw() / 100;
            negative = cents < 0;
            digits = QString::number(cents < 0 ? -cents : cents);
            // Padding to three digits keeps the units and both decimals filled: 5 cents becomes
            // 005 and reads as 0.05.
            if (digits.size() < 3)
                digits = QString(3 - digits.size(), QLatin1Char('0')) + digits;
        }
        painter->save();
        // Slots run from right to left, so i = 0 is the last decimal and i = 1 the first. The line
        // drawn at the left edge of slot 1 therefore separates units from decimals. For 1250 the
        // slots receive 0, 5, 2, 1 in turn.
        for (int i = 0; i < slotCount; ++i) {
            const int x = r.right() - (i + 1) * slot;
            if (x < r.left())
                break;
            painter->setPen(i == 1 ? QColor(Qt::red) : QColor(Qt::lightGray));
            painter->drawLine(x, r.top(), x, r.bottom());
            if (i < digits.size()) {
                // Negative amounts are told by red digits alone; the sign was dropped when the
                // digit string was made.
                painter->setPen(negative ? QColor(Qt::red) : opt.palette.color(QPalette::Text));
                painter->drawText(QRect(x, r.top(), slot, r.height()), Qt::AlignCenter,
                                  QString(digits.at(digits.size() - 1 - i)));
            }
        }
        painter->restore();
    }

protected:
    // Plain columns keep the text and alignment of the base class. The others get formatted text
    // at the right edge, which paint clears again for Ledger.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const ColumnFormat f = m_grid->columnFormat(index.column());
        if (f == ColumnFormat::Plain)
            return;
        option->text = formatCell(index.data(Qt::DisplayRole), f);
        option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }

private:
    DataGrid *m_grid;
};

} // namespace

// The own header must be installed before the signals are connected below, as they belong to
// whichever header is current at that time.
DataGrid::DataGrid(QWidget *parent) : QTableView(parent)
{
    setHorizontalHeader(new DataGridHeader(this));
    horizontalHeader()->setSectionsMovable(true);
    setItemDelegate(new DataGridDelegate(this));

    // A table view of its own, so the footer stays in place while the rows scroll. It takes no
    // focus, selection or edits and shows no scroll bars; its position and columns are set from
    // the grid.
    m_footer = new QTableView(this);
    m_footer->setObjectName(QStringLiteral("footer"));
    m_footerModel = new DataGridFooterModel(this);
    m_footer->setModel(m_footerModel);
    m_footer->horizontalHeader()->hide();
    m_footer->verticalHeader()->hide();
    m_footer->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_footer->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_footer->setFrameShape(QFrame::NoFrame);
    m_footer->setFocusPolicy(Qt::NoFocus);
    m_footer->setSelectionMode(QAbstractItemView::NoSelection);
    m_footer->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Makes the scroll bar's value a pixel offset, which syncFooter relies on when it copies the
    // main header's offset.
    m_footer->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_footer->hide();

    QHeaderView *h = horizontalHeader();
    connect(h, &QHeaderView::sectionResized, this, [this] { syncFooter(); });
    connect(h, &QHeaderView::sectionMoved, this, [this] { syncFooter(); });
    // The column count has to be passed on first, because syncFooter does nothing while the two
    // headers differ in their number of sections.
    connect(h, &QHeaderView::sectionCountChanged, this, [this] {
        m_footerModel->setColumns(columnCount());
        syncFooter();
    });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { syncFooter(); });
}

DataGrid::~DataGrid() = default;

// Ungroups while m_model is still the old model, then cuts the old connections and forgets the
// column settings before the new model goes in.
void DataGrid::setModel(QAbstractItemModel *model)
{
    if (m_groups)
        setGroupColumn(-1);
    // The connections are kept as handles because several end in lambdas, which cannot be
    // disconnected by naming a slot.
    for (const auto &c : std::as_const(m_modelConnections))
        disconnect(c);
    m_modelConnections.clear();
    m_cols.clear();
    QTableView::setModel(model);
    m_model = model;
    if (model) {
        auto recalc = [this] { recalcFooter(); };
        m_modelConnections << connect(model, &QAbstractItemModel::dataChanged, this, &DataGrid::footerDataChanged)
                           << connect(model, &QAbstractItemModel::rowsInserted, this, &DataGrid::footerRowsInserted)
                           << connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                                      &DataGrid::footerRowsAboutToBeRemoved)
                           << connect(model, &QAbstractItemModel::rowsRemoved, this,
                                      [this](const QModelIndex &parent) {
                                          // When footerRowsAboutToBeRemoved has already taken the
                                          // rows out, the counts agree and nothing is left to do.
                                          // A difference means it stood aside, so everything is
                                          // counted again.
                                          if (parent == rootIndex() && hasFooter()
                                              && m_count != m_model->rowCount(rootIndex()))
                                              recalcFooter();
                                      })
                           << connect(model, &QAbstractItemModel::modelReset, this,
                                      [this] {
                                          recalcFooter();
                                          fitDateColumns();
                                      })
                           << connect(model, &QAbstractItemModel::rowsInserted, this,
                                      [this](const QModelIndex &parent, int first) {
                                          // Rows inserted at or beyond kDateScanRows do not cause
                                          // the date columns to be fitted again, which spares the
                                          // work as later batches are fetched.
                                          if (parent == rootIndex() && first < kDateScanRows)
                                              fitDateColumns();
                                      })
                           << connect(model, &QAbstractItemModel::layoutChanged, this, recalc)
                           << connect(model, &QAbstractItemModel::columnsInserted, this, recalc)
                           << connect(model, &QAbstractItemModel::columnsRemoved, this, recalc)
                           << connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
                                  // The group map holds row numbers of the model, which a reset
                                  // makes meaningless, so grouping ends before the rows change. It
                                  // is not restored afterwards.
                                  if (m_groups)
                                      setGroupColumn(-1);
                              });
    }
    m_footerModel->setColumns(columnCount());
    recalcFooter();
    fitDateColumns();
}

void DataGrid::fitDateColumns()
{
    widenDateColumns(this);
}

int DataGrid::columnCount() const
{
    return m_model ? m_model->columnCount(rootIndex()) : 0;
}

// A name set by setFieldName wins, even an empty one, which is what fieldSet is for. For SQL
// models the record is asked before the header, since setHeaderData may have put a caption there.
QString DataGrid::fieldName(int column) const
{
    const auto it = m_cols.constFind(column);
    if (it != m_cols.cend() && it->fieldSet)
        return it->field;
    if (!m_model || column < 0 || column >= columnCount())
        return QString();
    if (const auto *sql = qobject_cast<const QSqlQueryModel *>(m_model.data())) {
        const QSqlRecord rec = sql->record();
        if (column < rec.count())
            return rec.fieldName(column);
    }
    return m_model->headerData(column, Qt::Horizontal, Qt::EditRole).toString();
}

void DataGrid::setFieldName(int column, const QString &field)
{
    m_cols[column].field = field;
    m_cols[column].fieldSet = true;
}

// An exact match is sought over all columns before case is ignored, so names that differ only in
// case still find their own column. Returns -1 if neither pass finds one.
int DataGrid::columnForField(const QString &field) const
{
    const int n = columnCount();
    for (int c = 0; c < n; ++c)
        if (fieldName(c) == field)
            return c;
    // PostgreSQL hands field names back in lower case.
    for (int c = 0; c < n; ++c)
        if (fieldName(c).compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

QString DataGrid::columnTitle(int column) const
{
    const QString t = settings(column).title;
    if (!t.isEmpty() || !m_model)
        return t;
    return m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

void DataGrid::setColumnTitle(int column, const QString &title)
{
    m_cols[column].title = title;
    horizontalHeader()->headerDataChanged(Qt::Horizontal, column, column);
    horizontalHeader()->viewport()->update();
}

ColumnFormat DataGrid::columnFormat(int column) const
{
    return settings(column).format;
}

// The footer is recalculated too, because the text of a sum depends on its column's format.
void DataGrid::setColumnFormat(int column, ColumnFormat format)
{
    m_cols[column].format = format;
    viewport()->update();
    recalcFooter();
}

bool DataGrid::columnTabStop(int column) const
{
    return settings(column).tabStop;
}

void DataGrid::setColumnTabStop(int column, bool tabStop)
{
    m_cols[column].tabStop = tabStop;
}

bool DataGrid::columnReadOnly(int column) const
{
    return settings(column).readOnly;
}

void DataGrid::setColumnReadOnly(int column, bool readOnly)
{
    m_cols[column].readOnly = readOnly;
}

int DataGrid::columnPosition(int column) const
{
    return horizontalHeader()->visualIndex(column);
}

// Takes a logical column and a visual position. The position is clamped, so 99 in a grid of five
// columns means 4, while an unknown column is ignored.
void DataGrid::moveColumnTo(int column, int position)
{
    QHeaderView *h = horizontalHeader();
    const int n = h->count();
    if (column < 0 || column >= n || n == 0)
        return;
    position = qBound(0, position, n - 1);
    const int from = h->visualIndex(column);
    if (from != position)
        h->moveSection(from, position);
}

FooterKind DataGrid::footerKind(int column) const
{
    return settings(column).footer;
}

// updateGeometries follows because the first footer needs room below the rows and removing the
// last one gives it back.
void DataGrid::setFooterKind(int column, FooterKind kind)
{
    m_cols[column].footer = kind;
    recalcFooter();
    updateGeometries();
}

bool DataGrid::hasFooter() const
{
    const int n = columnCount();
    // Settings may exist for columns the model does not have; these do not count.
    for (auto it = m_cols.cbegin(); it != m_cols.cend(); ++it)
        if (it.key() < n && it->footer != FooterKind::None)
            return true;
    return false;
}

QString DataGrid::footerText(int column) const
{
    switch (footerKind(column)) {
    case FooterKind::None:
        return QString();
    case FooterKind::Label:
        return footerLabelText();
    case FooterKind::Count:
        return QString::number(m_count);
    case FooterKind::Sum: {
        const zq::Money sum = footerSum(column);
        switch (columnFormat(column)) {
        case ColumnFormat::Money:
            return QStringLiteral("￥") + sum.toString(2);
        case ColumnFormat::Ledger:
            return sum.toString(2);
        case ColumnFormat::Plain:
            break;
        }
        return sum.toPlainString();
    }
    }
    return QString();
}

zq::Money DataGrid::footerSum(int column) const
{
    return column >= 0 && column < m_sums.size() ? m_sums.at(column) : zq::Money();
}

int DataGrid::footerCount() const
{
    return m_count;
}

// Reads the edit value rather than the displayed text, and counts a cell without an amount as
// zero. m_model must be set.
zq::Money DataGrid::footerCell(int row, int column) const
{
    const auto v = cellMoney(m_model->index(row, column, rootIndex()).data(Qt::EditRole));
    return v ? *v : zq::Money();
}

// Computes the totals from scratch. For each Sum column it also remembers every row's value in
// m_rowValues, so the change handlers can later subtract an old value that the model no longer
// holds. Label and Count columns need no such list.
void DataGrid::recalcFooter()
{
    const int n = columnCount();
    m_sums = QVector<zq::Money>(n);
    m_rowValues.clear();
    m_count = 0;
    if (m_model && hasFooter()) {
        // Fetching emits rowsInserted. The flag keeps footerRowsInserted out, which would
        // otherwise find m_count still 0 and start another recalculation inside this one.
        m_inRecalc = true;
        // Footers cover every row, not only those fetched so far.
        while (m_model->canFetchMore(rootIndex()))
            m_model->fetchMore(rootIndex());
        m_inRecalc = false;
        m_count = m_model->rowCount(rootIndex());
        for (int c = 0; c < n; ++c) {
            if (footerKind(c) != FooterKind::Sum)
                continue;
            QVector<zq::Money> &values = m_rowValues[c];
            values.resize(m_count);
            zq::Money sum;
            for (int r = 0; r < m_count; ++r) {
                values[r] = footerCell(r, c);
                sum += values[r];
            }
            m_sums[c] = sum;
        }
    }
    m_footerModel->setColumns(n);
    m_footerModel->refresh();
}

// Adds just the new rows to the totals instead of reading the whole model again.
void DataGrid::footerRowsInserted(const QModelIndex &parent, int first, int last)
{
    if (m_inRecalc || parent != rootIndex() || !hasFooter())
        return;
    // The model already contains the new rows, so with 12 rows after an insert of 2, m_count must
    // be 10. Any other value means changes were missed, and the totals are rebuilt.
    if (m_count != m_model->rowCount(rootIndex()) - (last - first + 1)) {
        recalcFooter();
        return;
    }
    for (auto it = m_rowValues.begin(); it != m_rowValues.end(); ++it) {
        QVector<zq::Money> added;
        added.reserve(last - first + 1);
        for (int r = first; r <= last; ++r) {
            added << footerCell(r, it.key());
            m_sums[it.key()] += added.last();
        }
        // Opens the gap in one step and then fills it, so the remembered values stay aligned with
        // the model's row numbers.
        it.value().insert(first, added.size(), zq::Money());
        std::copy(added.cbegin(), added.cend(), it.value().begin() + first);
    }
    m_count += last - first + 1;
    m_footerModel->refresh();
}

// Runs before the removal, when m_count and the model's row count should still agree. The amounts
// come off the totals from the remembered values, not from the model.
void DataGrid::footerRowsAboutToBeRemoved(const QModelIndex &parent, int first, int last)
{
    // Out of step (rows changed behind the grid's back): settled once they are gone.
    if (parent != rootIndex() || !hasFooter() || m_count != m_model->rowCount(rootIndex()))
        return;
    for (auto it = m_rowValues.begin(); it != m_rowValues.end(); ++it) {
        for (int r = first; r <= last; ++r)
            m_sums[it.key()] -= it.value().at(r);
        it.value().remove(first, last - first + 1);
    }
    m_count -= last - first + 1;
    m_footerModel->refresh();
}

void DataGrid::footerDataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles)
{
    if (!hasFooter() || topLeft.parent() != rootIndex())
        return;
    // An empty role list means that anything may have changed. Changes to colours or fonts alone
    // cannot affect a total.
    if (!roles.isEmpty() && !roles.contains(Qt::EditRole) && !roles.contains(Qt::DisplayRole))
        return;
    if (m_count != m_model->rowCount(rootIndex())) {
        recalcFooter();
        return;
    }
    for (auto it = m_rowValues.begin(); it != m_rowValues.end(); ++it) {
        const int c = it.key();
        if (c < topLeft.column() || c > bottomRight.column())
            continue;
        for (int r = topLeft.row(); r <= bottomRight.row() && r < it.value().size(); ++r) {
            const zq::Money now = footerCell(r, c);
            // Adds only the difference: a cell going from 10 to 12.5 raises the sum by 2.5. The
            // remembered value must be replaced as well, or the next change would be measured from
            // the wrong start.
            m_sums[c] += now - it.value().at(r);
            it.value()[r] = now;
        }
    }
    m_footerModel->refresh();
}

// The row is one of m_model, not of the view; while grouped, sourceRow translates between them.
QString DataGrid::cellText(int row, int column) const
{
    if (!m_model)
        return QString();
    return formatCell(m_model->index(row, column, rootIndex()).data(Qt::DisplayRole), columnFormat(column));
}

// Applies stored rows over the form's settings. Formats and footers are only ever set, so an unset
// flag keeps what the form chose, while tab stop and read-only are always overwritten. m_cols is
// written directly to let one recalculation at the end serve all columns.
void DataGrid::applyLayout(QList<GridLayoutRow> rows)
{
    // Columns are moved in ascending order, so pulling one leftwards to its place does not shift
    // those already placed before it. Rows with equal order keep their given sequence.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const GridLayoutRow &a, const GridLayoutRow &b) { return a.order < b.order; });
    for (const GridLayoutRow &r : std::as_const(rows)) {
        const int col = columnForField(r.field);
        if (col < 0)
            continue;
        // A hidden column takes nothing else from its row: no title, width, format or position.
        if (!r.isShow) {
            setColumnHidden(col, true);
            continue;
        }
        setColumnHidden(col, false);
        // A row without any caption (a seeded one) keeps the form's title.
        const QString title = r.title();
        if (!title.isEmpty())
            m_cols[col].title = title;
        if (r.isMoney)
            m_cols[col].format = ColumnFormat::Money;
        // Tested after isMoney, so Ledger wins when both are set. In the same way Count wins over
        // Sum, and Sum over Label, in the footer tests below.
        if (r.isGridMoney)
            m_cols[col].format = ColumnFormat::Ledger;
        if (r.isFoot) {
            if (r.isLabel)
                m_cols[col].footer = FooterKind::Label;
            if (r.isSum)
                m_cols[col].footer = FooterKind::Sum;
            if (r.isCount)
                m_cols[col].footer = FooterKind::Count;
        }
        m_cols[col].tabStop = r.isCursor;
        m_cols[col].readOnly = r.isReadOnly;
        if (r.width > 0)
            setColumnWidth(col, r.width);
        moveColumnTo(col, r.order);
    }
    horizontalHeader()->headerDataChanged(Qt::Horizontal, 0, qMax(0, columnCount() - 1));
    viewport()->update();
    recalcFooter();
    fitDateColumns();
    updateGeometries();
}

// A title that merely repeats the field name, in whatever case, counts as no caption, since that
// is what columnTitle falls back to when the model's header holds just the name.
void DataGrid::hideUncaptioned()
{
    for (int c = 0; c < columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        const QString title = columnTitle(c).trimmed();
        if (title.isEmpty() || title.compare(fieldName(c), Qt::CaseInsensitive) == 0)
            setColumnHidden(c, true);
    }
}

// Describes the present layout in visual order. A hidden column has a width of 0, so the header's
// default size is recorded, giving it a usable width if it is shown later.
QList<GridLayoutRow> DataGrid::seedLayout(const QString &key) const
{
    QList<GridLayoutRow> rows;
    const QHeaderView *h = horizontalHeader();
    for (int v = 0; v < h->count(); ++v) {
        const int col = h->logicalIndex(v);
        GridLayoutRow r;
        r.tableName = key;
        r.field = fieldName(col);
        r.order = v;
        r.isShow = !isColumnHidden(col);
        r.width = r.isShow ? columnWidth(col) : h->defaultSectionSize();
        r.isSet = false;
        rows << r;
    }
    return rows;
}

// Refreshes order and width in copies of the given rows and leaves their other fields alone. Rows
// whose field has no column here are left out of the result.
QList<GridLayoutRow> DataGrid::currentPositions(const QList<GridLayoutRow> &rows) const
{
    QList<GridLayoutRow> out;
    for (GridLayoutRow r : rows) {
        const int col = columnForField(r.field);
        if (col < 0)
            continue;
        r.order = columnPosition(col);
        // A hidden column reports no width; its stored width stays.
        if (!isColumnHidden(col))
            r.width = columnWidth(col);
        out << r;
    }
    return out;
}

bool DataGrid::isNumericColumn(int column) const
{
    if (columnFormat(column) != ColumnFormat::Plain || footerKind(column) == FooterKind::Sum)
        return true;
    // The declared field type decides for SQL models, so the answer does not depend on there being
    // any rows.
    if (const auto *sql = qobject_cast<const QSqlQueryModel *>(m_model.data())) {
        const QSqlRecord rec = sql->record();
        if (column < rec.count()) {
            switch (rec.field(column).metaType().id()) {
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Double:
                return true;
            default:
                break;
            }
        }
        return false;
    }
    // Other models: the first value that is there tells.
    if (m_model) {
        const int rows = m_model->rowCount(rootIndex());
        for (int r = 0; r < rows; ++r) {
            const QVariant v = m_model->index(r, column, rootIndex()).data(Qt::EditRole);
            if (!v.isValid() || v.isNull())
                continue;
            return isNumberType(v) || v.metaType() == QMetaType::fromType<zq::Money>();
        }
    }
    return false;
}

// Lists visible columns from left to right as the user arranged them, while e.column keeps the
// logical number needed to read the model. Sums and counts are passed as typed values besides
// their text; a label has text only.
QList<ExportColumn> DataGrid::exportColumns() const
{
    QList<ExportColumn> out;
    const QHeaderView *h = horizontalHeader();
    const bool footer = hasFooter();
    for (int v = 0; v < h->count(); ++v) {
        const int col = h->logicalIndex(v);
        if (isColumnHidden(col))
            continue;
        ExportColumn e;
        e.column = col;
        e.caption = columnTitle(col);
        e.format = columnFormat(col);
        e.numeric = isNumericColumn(col);
        e.width = columnWidth(col);
        if (footer) {
            e.footer = footerText(col);
            if (footerKind(col) == FooterKind::Sum)
                e.footerValue = QVariant::fromValue(footerSum(col));
            else if (footerKind(col) == FooterKind::Count)
                e.footerValue = m_count;
        }
        out << e;
    }
    return out;
}

// Any column out of range means ungrouped, stored as -1. The base class's setModel is called on
// purpose: the grid's own would clear the column settings and replace m_model.
void DataGrid::setGroupColumn(int column)
{
    if (!m_model || column < 0 || column >= columnCount())
        column = -1;
    if (column == m_groupColumn)
        return;
    // Swapping the view's model would reset the header: keep its sections.
    const QByteArray header = horizontalHeader()->saveState();
    DataGridGroupModel *old = m_groups;
    m_groups = nullptr;
    m_groupColumn = column;
    if (column >= 0) {
        m_groups = new DataGridGroupModel(this, m_model, column);
        QTableView::setModel(m_groups);
    } else {
        QTableView::setModel(m_model);
    }
    // Deleted only now that the view has switched to another model and no longer uses it.
    delete old;
    horizontalHeader()->restoreState(header);
    syncFooter();
}

int DataGrid::groupCount() const
{
    return m_groups ? int(m_groups->groups().size()) : 0;
}

QVariant DataGrid::groupValue(int group) const
{
    return m_groups && group >= 0 && group < groupCount() ? m_groups->groups().at(group).value : QVariant();
}

int DataGrid::groupRowCount(int group) const
{
    return m_groups && group >= 0 && group < groupCount() ? int(m_groups->groups().at(group).rows.size()) : 0;
}

zq::Money DataGrid::groupSum(int group, int column) const
{
    if (!m_groups || group < 0 || group >= groupCount() || column < 0 || column >= columnCount())
        return zq::Money();
    return m_groups->sum(group, column);
}

// Translates a row of the view into one of m_model. Gives -1 for subtotal rows and rows out of
// range, so callers must check before using it.
int DataGrid::sourceRow(int viewRow) const
{
    if (m_groups)
        return m_groups->sourceRow(viewRow);
    return m_model && viewRow >= 0 && viewRow < m_model->rowCount(rootIndex()) ? viewRow : -1;
}

// With stops at positions 1 and 4, Tab from position 2 goes to 4, and from 4 to position 1 of the
// next row. Indexes are made from the model on show, as the view cannot use those of m_model while
// grouped.
QModelIndex DataGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    QAbstractItemModel *shown = QTableView::model();
    if ((cursorAction != MoveNext && cursorAction != MovePrevious) || !m_model || !shown)
        return QTableView::moveCursor(cursorAction, modifiers);
    // Tab and Backtab visit only the visible columns that take the cursor.
    const QHeaderView *h = horizontalHeader();
    QList<int> stops;
    for (int v = 0; v < h->count(); ++v) {
        const int col = h->logicalIndex(v);
        if (!isColumnHidden(col) && columnTabStop(col))
            stops << col;
    }
    const int rows = shown->rowCount(rootIndex());
    if (stops.isEmpty() || rows == 0)
        return QTableView::moveCursor(cursorAction, modifiers);
    const QModelIndex cur = currentIndex();
    // Without a current cell, Tab starts at the first stop of row 0, and Backtab goes to the last
    // stop of the last row.
    int row = cur.isValid() ? cur.row() : 0;
    const int curPos = cur.isValid() ? columnPosition(cur.column()) : -1;
    if (cursorAction == MoveNext) {
        for (int col : std::as_const(stops))
            if (columnPosition(col) > curPos)
                return shown->index(row, col, rootIndex());
        row = (row + 1) % rows;
        return shown->index(row, stops.first(), rootIndex());
    }
    for (auto it = stops.crbegin(); it != stops.crend(); ++it)
        if (curPos >= 0 && columnPosition(*it) < curPos)
            return shown->index(row, *it, rootIndex());
    // Adding rows before subtracting keeps the left side from going negative: in a grid of 5 rows,
    // row 0 leads to row 4.
    row = (row + rows - 1) % rows;
    return shown->index(row, stops.last(), rootIndex());
}

void DataGrid::updateGeometries()
{
    // The base class sets the viewport margins afresh without room for the footer, so the footer
    // has to be laid out after it.
    QTableView::updateGeometries();
    layoutFooter();
}

void DataGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    if (dx)
        syncFooter();
}

// Reserves a bottom margin for the footer and places it there. Changing the margins resizes the
// viewport, which leads back here through updateGeometries; m_inLayout stops that inner call.
void DataGrid::layoutFooter()
{
    if (m_inLayout)
        return;
    m_inLayout = true;
    const bool show = hasFooter();
    const int height = show ? verticalHeader()->defaultSectionSize() + 1 : 0;
    QMargins m = viewportMargins();
    if (m.bottom() != height) {
        m.setBottom(height);
        setViewportMargins(m);
    }
    if (show) {
        const QRect vg = viewport()->geometry();
        // QRect::bottom is the last pixel row inside the rectangle, hence the + 1 to start just
        // below the viewport.
        m_footer->setGeometry(vg.left(), vg.bottom() + 1, vg.width(), height);
        m_footer->verticalHeader()->setDefaultSectionSize(height);
        m_footer->show();
        syncFooter();
    } else {
        m_footer->hide();
    }
    m_inLayout = false;
}

void DataGrid::syncFooter()
{
    QHeaderView *src = horizontalHeader();
    QHeaderView *dst = m_footer->horizontalHeader();
    const int n = src->count();
    // The counts differ for a moment while a model is being exchanged, and section numbers would
    // not match. The sectionCountChanged handler syncs again once the footer model has the new
    // count.
    if (dst->count() != n)
        return;
    // Works from left to right: a section still out of place lies to the right of v, so moving it
    // to v leaves the positions before v untouched.
    for (int v = 0; v < n; ++v) {
        const int cur = dst->visualIndex(src->logicalIndex(v));
        if (cur != v)
            dst->moveSection(cur, v);
    }
    for (int c = 0; c < n; ++c) {
        const bool hidden = src->isSectionHidden(c);
        if (dst->isSectionHidden(c) != hidden)
            dst->setSectionHidden(c, hidden);
        // Sizes are copied for visible sections only, because a hidden one reports 0 and would
        // lose its width.
        if (!hidden && dst->sectionSize(c) != src->sectionSize(c))
            dst->resizeSection(c, src->sectionSize(c));
    }
    // Follow the cells' horizontal offset, whatever the scroll mode.
    const int offset = src->offset();
    QScrollBar *bar = m_footer->horizontalScrollBar();
    // A scroll bar clamps its value to its range, so the range is widened first if the offset lies
    // beyond it. Should the header still differ afterwards, its offset is set directly.
    if (bar->maximum() < offset)
        bar->setRange(0, offset);
    bar->setValue(offset);
    if (dst->offset() != offset)
        dst->setOffset(offset);
    m_footer->viewport()->update();
}

} // namespace zq::widgets

#include "moc_DataGrid.cpp"
