/*
 * Edits one query definition: a header with table, caption and key field, and a grid with a row
 * for each query field. run checks for an administrator and opens the dialog, FormShow loads
 * header and rows, and save passes the changes to QueryDefinitions in one call. The first cell of
 * a row carries its database id and a changed mark, and m_deleted collects the ids of removed
 * rows; save works from these. m_loading must be true while code fills the grid, or loaded rows
 * would count as changed.
 */
#include "FrmQueryField.h"

#include "Messages.h"
#include "Messenger.h"
#include "QueryDefinitions.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zq;
using namespace zq::core;

namespace {
constexpr int kIdRole = Qt::UserRole;        // Aut_ID of the row (invalid for a new row)
constexpr int kDirtyRole = Qt::UserRole + 1; // the row was changed
} // namespace

// Has to be supplied from outside; while it is unset, run refuses to open the dialog.
std::function<bool()> TFrmQueryField::isAdminProvider;

// Fixes the column order of the grid. Column c shows texts[c] of a QueryFieldEdit, both when
// loading and when saving.
const QStringList &TFrmQueryField::gridFields()
{
    return QueryDefinitions::editorFields();
}

TFrmQueryField::TFrmQueryField(Db &db, QWidget *parent)
    : TFrmBase(parent)
    , m_db(db)
{
    setObjectName(QStringLiteral("FrmQueryField"));
    setWindowTitle(QStringLiteral("查询字段"));
    resize(900, 500);
    auto *lay = new QVBoxLayout(this);

    auto *top = new QFormLayout;
    auto edit = [&](QLineEdit *&e, const char *name, const QString &caption) {
        e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        top->addRow(caption, e);
    };
    edit(edtID, "edtID", QStringLiteral("ID"));
    // Display only: loading and saving go by QueryId, and this text is not read back.
    edtID->setReadOnly(true);
    edit(edtTableName, "edtTableName", QStringLiteral("查询表"));
    edit(edtCaption, "edtCaption", QStringLiteral("标题"));
    edit(edtKeyField, "edtKeyField", QStringLiteral("主键"));
    lay->addLayout(top);

    Grid = new QTableWidget(0, gridFields().size(), this);
    Grid->setObjectName(QStringLiteral("Grid"));
    // Labels are matched by position, so they must follow the order of gridFields().
    Grid->setHorizontalHeaderLabels({QStringLiteral("ID"), QStringLiteral("字段"), QStringLiteral("控件"),
                                     QStringLiteral("标题"), QStringLiteral("条件和备注"), QStringLiteral("外键表"),
                                     QStringLiteral("主键"), QStringLiteral("显示键"), QStringLiteral("显示"),
                                     QStringLiteral("宽度")});
    // A change in any cell marks the row through its first cell. Setting the mark raises
    // itemChanged once more, but setting the same value again does not, so the recursion ends
    // there.
    connect(Grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *it) {
        if (m_loading)
            return;
        if (QTableWidgetItem *first = Grid->item(it->row(), 0))
            first->setData(kDirtyRole, true);
    });
    lay->addWidget(Grid, 1);

    auto *bar = new QHBoxLayout;
    auto nav = [&](QToolButton *&b, const char *name, const QString &text) {
        b = new QToolButton(this);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        bar->addWidget(b);
    };
    nav(navFirst, "navFirst", QStringLiteral("|<"));
    nav(navPrior, "navPrior", QStringLiteral("<"));
    nav(navNext, "navNext", QStringLiteral(">"));
    nav(navLast, "navLast", QStringLiteral(">|"));
    nav(navInsert, "navInsert", QStringLiteral("+"));
    nav(navDelete, "navDelete", QStringLiteral("-"));
    // With absolute set, only the sign of delta counts: negative is the first row, otherwise the
    // last. A relative step is clamped, so with 5 rows "next" on row 4 gives 5 and stays at 4. The
    // early return for an empty grid is required, because std::clamp needs an upper bound not
    // below the lower one.
    auto go = [this](int delta, bool absolute) {
        const int n = Grid->rowCount();
        if (n == 0)
            return;
        int row = absolute ? (delta < 0 ? 0 : n - 1) : Grid->currentRow() + delta;
        Grid->setCurrentCell(std::clamp(row, 0, n - 1), std::max(Grid->currentColumn(), 0));
    };
    connect(navFirst, &QToolButton::clicked, this, [go] { go(-1, true); });
    connect(navPrior, &QToolButton::clicked, this, [go] { go(-1, false); });
    connect(navNext, &QToolButton::clicked, this, [go] { go(1, false); });
    connect(navLast, &QToolButton::clicked, this, [go] { go(1, true); });
    connect(navInsert, &QToolButton::clicked, this, &TFrmQueryField::appendRow);
    connect(navDelete, &QToolButton::clicked, this, &TFrmQueryField::deleteRow);
    bar->addStretch();
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setAutoDefault(false);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    bar->addWidget(btnSave);
    bar->addWidget(btnClose);
    lay->addLayout(bar);
    connect(btnSave, &QPushButton::clicked, this, &TFrmQueryField::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Callers set m_loading around this. A missing text becomes an empty cell.
void TFrmQueryField::addGridRow(const QueryFieldEdit &values)
{
    const int row = Grid->rowCount();
    Grid->insertRow(row);
    for (int c = 0; c < gridFields().size(); ++c) {
        auto *it = new QTableWidgetItem(values.texts.value(c));
        if (c == 0) {
            // A row without a positive id stores none and starts out marked as changed, so a new
            // row is saved even if nobody edits it.
            if (values.autId > 0)
                it->setData(kIdRole, values.autId);
            it->setData(kDirtyRole, values.autId <= 0);
        }
        Grid->setItem(row, c, it);
    }
}

// Replaces the grid with the stored rows and forgets unsaved edits and pending deletions. If
// reading fails, the grid stays empty.
void TFrmQueryField::loadRows()
{
    m_loading = true;
    Grid->setRowCount(0);
    m_deleted.clear();
    QList<QueryFieldEdit> rows;
    QString error;
    if (QueryDefinitions::fieldRows(m_db, QueryId, &rows, &error)) {
        for (const QueryFieldEdit &row : std::as_const(rows))
            addGridRow(row);
    } else {
        Messenger::current().error(error);
    }
    m_loading = false;
}

void TFrmQueryField::FormShow()
{
    TFrmBase::FormShow();
    // Only the first show loads data, so showing the dialog again keeps the edits made so far.
    if (m_opened || QueryId.isEmpty())
        return;
    m_opened = true;
    edtID->setText(QueryId);

    const QueryDefinitions::HeaderLookup lookup = QueryDefinitions::openHeader(m_db, QueryId);
    if (!lookup.ok) {
        Messenger::current().error(lookup.error);
        return;
    }
    if (lookup.found) {
        edtTableName->setText(lookup.header.tableName);
        edtCaption->setText(lookup.header.caption);
        edtKeyField->setText(lookup.header.keyField);
    } else {
        // With no stored header, the query id is offered as the table name.
        edtTableName->setText(QueryId);
    }

    loadRows();
    const QString table = edtTableName->text().trimmed();
    if (Grid->rowCount() == 0 && !table.isEmpty()) {
        // First use: one row per field of the table, to be completed by hand.
        QString error;
        switch (QueryDefinitions::seedFieldRows(m_db, QueryId, table, &error)) {
        case QueryDefinitions::Outcome::Done:
            // The seeded rows reach the grid only by being read again.
            loadRows();
            break;
        case QueryDefinitions::Outcome::UnknownTable:
            Messenger::current().info(QStringLiteral("查询表不存在！"));
            break;
        case QueryDefinitions::Outcome::Failed:
            Messenger::current().error(error);
            break;
        }
    }
}

void TFrmQueryField::appendRow()
{
    m_loading = true;
    addGridRow(QueryDefinitions::newFieldRow(QueryId));
    m_loading = false;
    // Column 1 is the field name, the first cell after the ID.
    Grid->setCurrentCell(Grid->rowCount() - 1, 1);
}

// The database is not touched until save. The id of a stored row is remembered in m_deleted, while
// a row that was never stored has no id and just disappears.
void TFrmQueryField::deleteRow()
{
    const int row = Grid->currentRow();
    if (row < 0)
        return;
    const QVariant id = Grid->item(row, 0)->data(kIdRole);
    if (id.isValid())
        m_deleted << id.toLongLong();
    Grid->removeRow(row);
}

bool TFrmQueryField::save()
{
    Messenger &m = Messenger::current();
    const QueryHeader header{edtTableName->text().trimmed(), edtCaption->text(), edtKeyField->text().trimmed()};
    QList<QueryFieldEdit> changed;
    for (int row = 0; row < Grid->rowCount(); ++row) {
        const QTableWidgetItem *first = Grid->item(row, 0);
        // Unchanged rows are left out, but a changed row is sent with the texts of all its
        // columns.
        if (!first->data(kDirtyRole).toBool())
            continue;
        // A new row has no stored id, and the invalid value converts to 0.
        QueryFieldEdit edit{first->data(kIdRole).toLongLong(), {}};
        for (int c = 0; c < gridFields().size(); ++c) {
            const QTableWidgetItem *it = Grid->item(row, c);
            edit.texts << (it ? it->text() : QString());
        }
        changed << edit;
    }
    QString error;
    // When this fails, the grid, the marks and m_deleted stay as they are, so the operator can
    // correct the input and save again.
    switch (QueryDefinitions::saveFields(m_db, QueryId, header, m_deleted, changed, &error)) {
    case QueryDefinitions::Outcome::Done:
        break;
    case QueryDefinitions::Outcome::UnknownTable:
        m.info(QStringLiteral("查询表不存在！"));
        return false;
    case QueryDefinitions::Outcome::Failed:
        m.error(QStringLiteral("保存数据出错！\n") + error);
        return false;
    }
    // Reloading also resets the marks and m_deleted; otherwise the next save would submit the same
    // changes again.
    loadRows();
    m.info(QStringLiteral("保存成功"));
    return true;
}

void TFrmQueryField::btnSaveClick()
{
    save();
}

// Returns true once the dialog has been opened, whether or not anything was saved. QueryId must be
// set before exec, because FormShow loads by it.
bool TFrmQueryField::run(Db &db, const QString &queryId, QWidget *parent)
{
    if (!isAdminProvider || !isAdminProvider()) {
        Messenger::current().info(Messages::getLanguageText(QStringLiteral("china"), QStringLiteral("1113")));
        return false;
    }
    TFrmQueryField f(db, parent);
    f.QueryId = queryId;
    f.exec();
    return true;
}

#include "moc_FrmQueryField.cpp"
