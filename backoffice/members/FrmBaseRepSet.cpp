/*
 * Edits report definitions and their filter fields, and tries out a report's SQL. m_rows matches
 * grdReports row by row, and m_query matches grdQuery in the same way, so a grid row number is
 * also the index into its list. Choosing a report runs showReport, which fills the editors and
 * then loads its filter fields. Typed changes stay in the widgets until the matching save button
 * copies them into the list and stores that one row.
 */
#include "FrmBaseRepSet.h"

#include "Db.h"
#include "Messenger.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

using zq::reports::RepCenterService;

namespace {

// The table takes ownership of the item when setItem receives it, so callers do not delete it.
QTableWidgetItem *cell(const QString &text)
{
    return new QTableWidgetItem(text);
}

// A cell that was never given an item returns null from item(); it is read as empty text.
QString textAt(const QTableWidget *t, int row, int col)
{
    const QTableWidgetItem *it = t->item(row, col);
    return it ? it->text() : QString();
}

} // namespace

TFrmBaseRepSet::TFrmBaseRepSet(zq::Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseRepSet"));
    setWindowTitle(QStringLiteral("报表设置"));
    resize(1000, 720);
    auto *v = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    auto *gbList = new QGroupBox(QStringLiteral("报表列表（编号两位未类别，四位报为表）"), this);
    auto *lv = new QVBoxLayout(gbList);
    // The column order is fixed by number: LoadReports writes and PostReport reads columns 0 to 2
    // as id, tableName and rName.
    grdReports = new QTableWidget(0, 3, gbList);
    grdReports->setObjectName(QStringLiteral("grdReports"));
    grdReports->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("表名"), QStringLiteral("报表名称")});
    grdReports->setSelectionBehavior(QAbstractItemView::SelectRows);
    lv->addWidget(grdReports);
    auto *nav = new QHBoxLayout;
    btnAdd = makeButton(gbList, QStringLiteral("btnAdd"), QStringLiteral("新增"));
    btnPost = makeButton(gbList, QStringLiteral("btnPost"), QStringLiteral("保存"));
    btnDelete = makeButton(gbList, QStringLiteral("btnDelete"), QStringLiteral("删除"));
    for (QPushButton *b : {btnAdd, btnPost, btnDelete})
        nav->addWidget(b);
    lv->addLayout(nav);
    top->addWidget(gbList, 1);

    auto *gbEdit = new QGroupBox(this);
    auto *form = new QFormLayout(gbEdit);
    memSQL = new QPlainTextEdit(gbEdit);
    memSQL->setObjectName(QStringLiteral("memSQL"));
    form->addRow(QStringLiteral("报表SQL语句"), memSQL);
    // Creates a named line edit, adds it to the form under its caption and returns it for the
    // member, so the order of the calls below is the order on screen.
    auto edit = [&](const char *name, const QString &caption) {
        auto *e = new QLineEdit(gbEdit);
        e->setObjectName(QString::fromLatin1(name));
        form->addRow(caption, e);
        return e;
    };
    edtMinXiType = edit("edtMinXiType", QStringLiteral("明细类别"));
    edtMinXiKey = edit("edtMinXiKey", QStringLiteral("明细字段"));
    edtDateField = edit("edtDateField", QStringLiteral("日期字段"));
    edtGroupBy = edit("edtGroupBy", QStringLiteral("group by"));
    edtOrderBy = edit("edtOrderBy", QStringLiteral("order by"));
    chkIsDate = new QCheckBox(QStringLiteral("限制日期"), gbEdit);
    chkIsDate->setObjectName(QStringLiteral("chkIsDate"));
    chkIsFrm = new QCheckBox(QStringLiteral("外程序"), gbEdit);
    chkIsFrm->setObjectName(QStringLiteral("chkIsFrm"));
    form->addRow(chkIsDate);
    form->addRow(chkIsFrm);
    top->addWidget(gbEdit, 1);
    v->addLayout(top, 2);

    auto *gbQuery = new QGroupBox(QStringLiteral("查询字段"), this);
    auto *qv = new QVBoxLayout(gbQuery);
    // These eight columns are addressed by position in loadQuery, AddQuery and PostQuery; moving
    // one here means moving it in all three.
    grdQuery = new QTableWidget(0, 8, gbQuery);
    grdQuery->setObjectName(QStringLiteral("grdQuery"));
    grdQuery->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("顺序"), QStringLiteral("控类"),
                                         QStringLiteral("名称"), QStringLiteral("条件备注"), QStringLiteral("外表"),
                                         QStringLiteral("外键"), QStringLiteral("显示字段")});
    qv->addWidget(grdQuery);
    auto *qnav = new QHBoxLayout;
    btnQAdd = makeButton(gbQuery, QStringLiteral("btnQAdd"), QStringLiteral("新增"));
    btnQPost = makeButton(gbQuery, QStringLiteral("btnQPost"), QStringLiteral("保存"));
    btnQDelete = makeButton(gbQuery, QStringLiteral("btnQDelete"), QStringLiteral("删除"));
    for (QPushButton *b : {btnQAdd, btnQPost, btnQDelete})
        qnav->addWidget(b);
    qv->addLayout(qnav);
    v->addWidget(gbQuery, 1);

    btnExec = makeButton(this, QStringLiteral("btnExec"), QStringLiteral("执行SQL"));
    v->addWidget(btnExec);
    grdTest = new QTableView(this);
    grdTest->setObjectName(QStringLiteral("grdTest"));
    TestRows = new QStandardItemModel(this);
    grdTest->setModel(TestRows);
    v->addWidget(grdTest, 1);
    memMessage = new QPlainTextEdit(this);
    memMessage->setObjectName(QStringLiteral("memMessage"));
    memMessage->setReadOnly(true);
    memMessage->setMaximumHeight(70);
    v->addWidget(memMessage);

    // Moving from cell (2,0) to (2,1) gives row 2 and prev 2, so nothing is reloaded and unsaved
    // text in the editors survives. m_filling keeps the handler quiet while code is changing the
    // table.
    connect(grdReports, &QTableWidget::currentCellChanged, this, [this](int row, int, int prev) {
        if (!m_filling && row != prev)
            showReport(row);
    });
    connect(btnAdd, &QPushButton::clicked, this, &TFrmBaseRepSet::AddReport);
    connect(btnPost, &QPushButton::clicked, this, &TFrmBaseRepSet::PostReport);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmBaseRepSet::DeleteReport);
    connect(btnQAdd, &QPushButton::clicked, this, &TFrmBaseRepSet::AddQuery);
    connect(btnQPost, &QPushButton::clicked, this, &TFrmBaseRepSet::PostQuery);
    connect(btnQDelete, &QPushButton::clicked, this, &TFrmBaseRepSet::DeleteQuery);
    connect(btnExec, &QPushButton::clicked, this, &TFrmBaseRepSet::ExecSql);
    LoadReports();
}

// Returns -1 when no row is current or the table has more rows than m_rows, so callers can use any
// other result as an index directly.
int TFrmBaseRepSet::currentReport() const
{
    const int r = grdReports->currentRow();
    return r >= 0 && r < m_rows.size() ? r : -1;
}

void TFrmBaseRepSet::LoadReports()
{
    QString error;
    m_rows = RepCenterService::allRows(m_db, &error);
    if (!error.isEmpty())
        zq::core::Messenger::current().error(error);
    // Changing the row count can move the current cell, which would start showReport in the middle
    // of the fill.
    m_filling = true;
    grdReports->setRowCount(int(m_rows.size()));
    for (int i = 0; i < m_rows.size(); ++i) {
        grdReports->setItem(i, 0, cell(m_rows[i].id));
        grdReports->setItem(i, 1, cell(m_rows[i].tableName));
        grdReports->setItem(i, 2, cell(m_rows[i].rName));
    }
    m_filling = false;
    if (!m_rows.isEmpty())
        grdReports->setCurrentCell(0, 0);
    // Called explicitly because setCurrentCell sends no signal if that cell is already current,
    // and because an empty list must clear the editors as well.
    showReport(currentReport());
}

void TFrmBaseRepSet::showReport(int row)
{
    // A row outside the list, such as -1, gives a default record, which empties every editor.
    const zq::reports::RepCenterRow r = row >= 0 && row < m_rows.size() ? m_rows[row] : zq::reports::RepCenterRow();
    memSQL->setPlainText(r.sql);
    edtMinXiType->setText(r.minXiType);
    edtMinXiKey->setText(r.minXiKey);
    edtDateField->setText(r.dateField);
    edtGroupBy->setText(r.groupBy);
    edtOrderBy->setText(r.orderBy);
    chkIsDate->setChecked(r.isDate);
    chkIsFrm->setChecked(r.isFrm);
    // Takes its report from the table's current row, not from the row parameter, so callers must
    // have moved the current cell first.
    loadQuery();
}

// The new report exists only in m_rows and the table until PostReport stores it. With three
// reports listed, it gets row 3 and the table grows to 4 rows.
void TFrmBaseRepSet::AddReport()
{
    m_rows << zq::reports::RepCenterRow();
    const int row = int(m_rows.size()) - 1;
    m_filling = true;
    grdReports->setRowCount(row + 1);
    for (int c = 0; c < 3; ++c)
        grdReports->setItem(row, c, cell(QString()));
    // Done while m_filling is set, so that the new row is shown once, by the direct call below.
    grdReports->setCurrentCell(row, 0);
    m_filling = false;
    showReport(row);
}

void TFrmBaseRepSet::PostReport()
{
    const int row = currentReport();
    if (row < 0)
        return;
    // A reference into m_rows, so the list takes the typed values even before the save; if the
    // save fails, they are still there and in the editors for another try.
    zq::reports::RepCenterRow &r = m_rows[row];
    // Ids, table names and field names lose surrounding blanks, whereas the report name, the SQL
    // and the group and order texts are kept as typed.
    r.id = textAt(grdReports, row, 0).trimmed();
    r.tableName = textAt(grdReports, row, 1).trimmed();
    r.rName = textAt(grdReports, row, 2);
    r.sql = memSQL->toPlainText();
    r.minXiType = edtMinXiType->text();
    r.minXiKey = edtMinXiKey->text().trimmed();
    r.dateField = edtDateField->text().trimmed();
    r.groupBy = edtGroupBy->text();
    r.orderBy = edtOrderBy->text();
    r.isDate = chkIsDate->isChecked();
    r.isFrm = chkIsFrm->isChecked();
    QString error;
    if (!RepCenterService::saveReport(m_db, r, &error))
        zq::core::Messenger::current().error(error);
}

void TFrmBaseRepSet::DeleteReport()
{
    const int row = currentReport();
    if (row < 0)
        return;
    QString error;
    // An autId of 0 means there is no stored row to delete: the service call is skipped and the
    // reload below simply drops the line.
    if (m_rows[row].autId != 0 && !RepCenterService::deleteReport(m_db, m_rows[row].autId, &error)) {
        zq::core::Messenger::current().error(error);
        return;
    }
    // Everything is read again and the first report becomes current, so other added lines that
    // were never saved disappear too.
    LoadReports();
}

void TFrmBaseRepSet::loadQuery()
{
    const int row = currentReport();
    m_query.clear();
    // The lookup uses the id held in m_rows, not text still being typed in the table. A new report
    // without an id gets an empty list and no query.
    if (row >= 0 && !m_rows[row].id.isEmpty()) {
        QString error;
        m_query = RepCenterService::filterRows(m_db, m_rows[row].id, &error);
        if (!error.isEmpty())
            zq::core::Messenger::current().error(error);
    }
    grdQuery->setRowCount(int(m_query.size()));
    for (int i = 0; i < m_query.size(); ++i) {
        const auto &q = m_query[i];
        const QStringList values{q.id, QString::number(q.sOrder), QString::number(q.controlType), q.lName, q.hint,
                                 q.fTableName, q.fKeyField, q.fListField};
        for (int c = 0; c < values.size(); ++c)
            grdQuery->setItem(i, c, cell(values[c]));
    }
}

void TFrmBaseRepSet::AddQuery()
{
    const int report = currentReport();
    if (report < 0)
        return;
    zq::reports::RepQueryRow q;
    q.id = m_rows[report].id;   // a new field belongs to the report shown
    m_query << q;
    const int row = int(m_query.size()) - 1;
    grdQuery->setRowCount(row + 1);
    // The cells start with order 0 and control type 1. PostQuery reads both back from the grid, so
    // what is shown here is what gets saved unless the user changes it.
    const QStringList values{q.id, QStringLiteral("0"), QStringLiteral("1"), QString(), QString(), QString(), QString(), QString()};
    for (int c = 0; c < values.size(); ++c)
        grdQuery->setItem(row, c, cell(values[c]));
    // Puts the cursor on column 3, the caption, since the id, order and type before it are already
    // filled.
    grdQuery->setCurrentCell(row, 3);
}

// Saves the current row only; changes typed in other rows stay in the grid until each is saved in
// turn.
void TFrmBaseRepSet::PostQuery()
{
    const int row = grdQuery->currentRow();
    if (row < 0 || row >= m_query.size())
        return;
    auto &q = m_query[row];
    q.id = textAt(grdQuery, row, 0).trimmed();
    // The order may have a fraction, such as 1.5, while the control type is a whole number. Text
    // that is not a number becomes 0 in both.
    q.sOrder = textAt(grdQuery, row, 1).toDouble();
    q.controlType = textAt(grdQuery, row, 2).toInt();
    q.lName = textAt(grdQuery, row, 3);
    q.hint = textAt(grdQuery, row, 4);
    q.fTableName = textAt(grdQuery, row, 5).trimmed();
    q.fKeyField = textAt(grdQuery, row, 6).trimmed();
    q.fListField = textAt(grdQuery, row, 7).trimmed();
    QString error;
    if (!RepCenterService::saveFilterRow(m_db, q, &error))
        zq::core::Messenger::current().error(error);
}

void TFrmBaseRepSet::DeleteQuery()
{
    const int row = grdQuery->currentRow();
    if (row < 0 || row >= m_query.size())
        return;
    QString error;
    // As in DeleteReport, a field that was never stored needs no database call and vanishes with
    // the reload.
    if (m_query[row].autId != 0 && !RepCenterService::deleteFilterRow(m_db, m_query[row].autId, &error)) {
        zq::core::Messenger::current().error(error);
        return;
    }
    loadQuery();
}

void TFrmBaseRepSet::ExecSql()
{
    // Cleared first, so that a failed statement leaves an empty grid beside its error message
    // instead of the rows of an earlier try.
    TestRows->clear();
    // Tried on the read-only report connection: a statement that writes fails there.
    if (!m_runner.isOpen() && !m_runner.open(m_db.params())) {
        memMessage->setPlainText(m_runner.lastError());
        return;
    }
    // Runs the text in the editor as it stands, saved or not. The date, group by and order by
    // fields are not added, so the result can differ from the finished report.
    const zq::reports::ReportResult r = m_runner.run(memSQL->toPlainText());
    if (!r.ok) {
        memMessage->setPlainText(r.error);
        return;
    }
    memMessage->clear();
    TestRows->setColumnCount(int(r.columns.size()));
    TestRows->setHorizontalHeaderLabels(r.columns);
    for (const QVariantList &row : r.rows) {
        QList<QStandardItem *> items;
        // Values are turned into plain text for display, so a null shows as an empty cell.
        for (const QVariant &v : row)
            items << new QStandardItem(v.toString());
        TestRows->appendRow(items);
    }
}

#include "moc_FrmBaseRepSet.cpp"
