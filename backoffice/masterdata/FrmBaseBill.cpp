/*
 * Lists the stock bills of one kind between two dates, and opens, deletes and prints them. load()
 * gets the rows from the bill service and copies them into Table; Query filters them by state, and
 * Grid shows the result with coloured rows. The last condition that loaded is kept in m_condition,
 * so the list can be read again after an edit or a deletion. Kind is null for an unknown kind
 * number, in which case the list is not set up and New and Edit do nothing.
 */
#include "FrmBaseBill.h"

#include "FrmBaseStoreViews.h"

#include "CanYinPublic.h"
#include "Clock.h"
#include "DataGrid.h"
#include "DM.h"
#include "EditLaunchers.h"
#include "GridReport.h"
#include "Messenger.h"
#include "PrintHelpers.h"
#include "Report.h"

#include <QApplication>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QTreeWidget>

using namespace zq::masterdata;
using zq::core::Messenger;

namespace {

// Draws reversed bills in red and audited ones in blue.
class BillRowDelegate : public QStyledItemDelegate {
public:
    // The grid is the delegate's parent and deletes it, so Grid must exist before the delegate is
    // made.
    explicit BillRowDelegate(TFrmBaseBill *list) : QStyledItemDelegate(list->Grid), m_list(list) {}

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The index belongs to the view, which is the row number rowColor() expects.
        const QColor c = m_list->rowColor(index.row());
        option->palette.setColor(QPalette::Text, c);
        // A selected black row turns white. Red and blue are lightened instead, so a reversed bill
        // is still recognisable as pale red on the highlight.
        option->palette.setColor(QPalette::HighlightedText, c == Qt::black ? QColor(Qt::white) : c.lighter(170));
    }

private:
    TFrmBaseBill *m_list;
};

// Takes the program's clock while golPub exists and the system clock otherwise. The choice is made
// anew at each call.
const zq::Clock &clockOf()
{
    return zq::core::golPub ? zq::core::golPub->clock() : zq::Clock::system();
}

} // namespace

// The editor is opened through a replaceable function, and callers check that one is set. A true
// result makes the list reload. Database and rights lookup are filled in only if DM and golPub
// exist.
std::function<bool(int, const QString &, int, bool, QWidget *)> TFrmBaseBill::openBillEditForm =
    [](int number, const QString &bno, int mask, bool isNew, QWidget *parent) {
        zq::core::EditLaunchers::Context ctx;
        ctx.db = zq::core::DM ? &zq::core::DM->DBCon : nullptr;
        ctx.parent = parent;
        if (zq::core::golPub)
            ctx.rightsFor = [](int tag) { return zq::core::golPub->GetRightsMask(tag); };
        return zq::core::EditLaunchers::openBillEditForm(ctx, number, QStringLiteral("BNo"), isNew,
                                                         QStringLiteral("BNo"), bno, mask);
    };

TFrmBaseBill::TFrmBaseBill(zq::Db &db, int kind, QWidget *parent)
    : TFrmBaseList(db, parent), BillKind(kind), Kind(zq::stock::StockBillKinds::byKind(kind)), m_svc(db, clockOf())
{
    if (Kind) {
        // mid(12) drops as many characters as "TFrmBaseBill" has, so a class name TFrmBaseBillX
        // would give the object name FrmBaseBillX. InitList() uses that name as the form name of
        // the list.
        setObjectName(QStringLiteral("FrmBaseBill") + Kind->browserClass.mid(12));
        setWindowTitle(Kind->caption);
    }
    PanelButton->hide();
    btnNew->hide();
    btnEdit->hide();
    btnDelete->hide();

    auto *top = new QWidget(this);
    top->setObjectName(QStringLiteral("PanelTop"));
    auto *h = new QHBoxLayout(top);
    dtStart = new QDateEdit(top);
    dtEnd = new QDateEdit(top);
    dtStart->setObjectName(QStringLiteral("dtStart"));
    dtEnd->setObjectName(QStringLiteral("dtEnd"));
    for (QDateEdit *d : {dtStart, dtEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    rbUnchecked = new QRadioButton(QStringLiteral("未审核"), top);
    rbChecked = new QRadioButton(QStringLiteral("已审核"), top);
    rbAll = new QRadioButton(QStringLiteral("全部"), top);
    rbRed = new QRadioButton(QStringLiteral("冲红"), top);
    rbAll->setChecked(true);
    btnDateRefresh = makeButton(top, QStringLiteral("btnDateRefresh"), QStringLiteral("刷新"));
    h->addWidget(new QLabel(QStringLiteral("起始日期"), top));
    h->addWidget(dtStart);
    h->addWidget(new QLabel(QStringLiteral("结止日期"), top));
    h->addWidget(dtEnd);
    int tag = 1;
    // The order of the buttons matters: they get the tags 1 to 4, which stateClick() tells apart.
    // Each lambda copies its own number, because tag goes on counting.
    for (QRadioButton *rb : {rbUnchecked, rbChecked, rbAll, rbRed}) {
        h->addWidget(rb);
        const int t = tag++;
        connect(rb, &QRadioButton::clicked, this, [this, t] { stateClick(t); });
    }
    h->addWidget(btnDateRefresh);
    h->addStretch();
    // The top panel goes above the find panel of the list side.
    if (auto *box = qobject_cast<QBoxLayout *>(PanelFind->parentWidget()->layout()))
        box->insertWidget(0, top);
    connect(btnDateRefresh, &QPushButton::clicked, this, &TFrmBaseBill::pmRefreshClick);

    rbParty = new QRadioButton(Kind ? Kind->treeCaption : QString(), this);
    rbParty->setChecked(true);
    TreeChoices->addWidget(rbParty);
    Grid->setItemDelegate(new BillRowDelegate(this));
    if (BillKind == 8) {
        btnCountSheet = makeButton(this, QStringLiteral("btnCountSheet"), QStringLiteral("打印盘点货品"));
        ExtraButtons->addWidget(btnCountSheet);
        ExtraButtons->addStretch();
        connect(btnCountSheet, &QPushButton::clicked, this, &TFrmBaseBill::countSheetClick);
    }
}

// The sheet is a child of this form and could be destroyed with it while exec() runs. The QPointer
// is then null and the delete does nothing.
void TFrmBaseBill::countSheetClick()
{
    QPointer<TFrmBaseStoreToolSumPrint> sheet = new TFrmBaseStoreToolSumPrint(m_db, this);
    sheet->RightsMask = RightsMask;
    sheet->ShowStoreTotalSum();
    sheet->exec();
    delete sheet;
}

void TFrmBaseBill::InitList()
{
    if (!Kind)
        return;
    Desc.formName = objectName();
    Desc.caption = Kind->caption;
    Desc.moduleTag = Kind->moduleTag;
    Desc.editorNumber = Kind->editorNumber;
    Desc.table = QStringLiteral("BillMaster");
    // The name is not used as a query here, because load() gets its rows from m_svc.
    Desc.listSelect = QStringLiteral("BillMaster");   // the service lists; only marks the list as set
    Desc.findTables = {QStringLiteral("BillMaster")};
    Desc.treeTable = Kind->treeTable;
    Desc.treeCodeColumn = Kind->treeCodeColumn;
    Desc.treeNameColumn = Kind->treeNameColumn;
    Desc.treeCoded = false;
    Desc.treeFkField = Kind->treeFkField;
    // The tree's key is the name column, not the code column, so treeFkField has to be matched by
    // name.
    Desc.treeKeyField = Kind->treeNameColumn;
    Desc.nodeButtons = false;
    fillTree(Kind->treeTable, Kind->treeCodeColumn, Kind->treeNameColumn, false);
}

// Opens with yesterday and today: on the 10th the range is the 9th to the 10th. The dates are set
// before show(), so the form never appears with other ones.
void TFrmBaseBill::ShowBillList()
{
    const QDate today = clockOf().today();
    dtStart->setDate(today.addDays(-1));
    dtEnd->setDate(today);
    show();
}

// Reads the bills of the date range that meet the condition. On an error it reports and returns
// false, and Table and m_condition keep their earlier contents.
bool TFrmBaseBill::load(const SqlCondition &condition)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QList<QSqlRecord> rows = m_svc.list(BillKind, dtStart->date(), dtEnd->date(), condition.sql, condition.params);
    // The wait cursor is taken off before an error box can appear.
    QApplication::restoreOverrideCursor();
    if (!m_svc.error().isEmpty()) {
        Messenger::current().error(QStringLiteral("打开数据出错！\n") + m_svc.error());
        return false;
    }
    QStringList fields;
    QVector<QVector<QVariant>> data;
    // The column names come from the first record, as the rows carry their own field names.
    if (!rows.isEmpty())
        for (int i = 0; i < rows.first().count(); ++i)
            fields << rows.first().fieldName(i);
    for (const QSqlRecord &r : rows) {
        QVector<QVariant> v;
        for (int i = 0; i < r.count(); ++i)
            v << r.value(i);
        data << v;
    }
    // An empty result has no record to take names from. The columns of the previous load are kept,
    // so the grid does not lose them.
    if (fields.isEmpty())
        fields = Table->fields();
    Table->setRows(fields, data);
    m_condition = condition;
    return true;
}

// Loads with a new condition and tries to stay on the current bill; if that is no longer listed,
// the first row is selected. Missing dates are replaced by yesterday and today.
bool TFrmBaseBill::OpenList(const SqlCondition &condition)
{
    if (dtStart->date().isNull() || dtEnd->date().isNull()) {
        const QDate today = clockOf().today();
        dtStart->setDate(today.addDays(-1));
        dtEnd->setDate(today);
    }
    // The id must be read before load() replaces the rows.
    const qint64 keep = currentId();
    if (!load(condition))
        return false;
    if (!locate(keep) && Query->rowCount() > 0)
        selectGridRow(Grid, 0);
    return true;
}

// Repeats the last successful condition with the dates now in the two fields, so changed dates
// take effect here too.
void TFrmBaseBill::ReloadAndLocate(qint64 autId)
{
    if (!load(m_condition))
        return;
    if (!locate(autId) && Query->rowCount() > 0)
        selectGridRow(Grid, 0);
}

// Reversal is tested first: a bill that is both audited and reversed is drawn red. An empty flag
// counts as 0.
QColor TFrmBaseBill::rowColor(int viewRow) const
{
    if (Query->value(viewRow, QStringLiteral("isRed")).toInt())
        return Qt::red;
    if (Query->value(viewRow, QStringLiteral("isShenHe")).toInt())
        return Qt::blue;
    return Qt::black;
}

// Filters the rows already loaded, without asking the service again. Tags 1 and 2 compare isShenHe
// with 0 and 1, tag 4 wants isRed to be 1, and tag 3 adds no term, which shows all rows.
void TFrmBaseBill::stateClick(int tag)
{
    RowFilter f;
    RowTerm t;
    t.op = RowTerm::Equals;
    if (tag == 1 || tag == 2) {
        t.column = QStringLiteral("isShenHe");
        t.value = tag == 2 ? 1 : 0;
        f.anyOf << t;
    } else if (tag == 4) {
        t.column = QStringLiteral("isRed");
        t.value = 1;
        f.anyOf << t;
    }
    Query->setFilter(f);
    if (Query->rowCount() > 0)
        selectGridRow(Grid, 0);
}

void TFrmBaseBill::pmNewClick()
{
    if (!masterHasRight(zq::stock::RightNew, RightsMask) || !Kind)
        return;
    // After a new bill is saved the list returns to the bill that was current before, not to the
    // new one.
    const qint64 before = currentId();
    if (openBillEditForm && openBillEditForm(Kind->editorNumber, QString(), RightsMask, true, this))
        ReloadAndLocate(before);
}

void TFrmBaseBill::ppmEditClick()
{
    // An id of 0 means that no bill is current. The rights are not tested here but handed to the
    // editor as a mask.
    const qint64 before = currentId();
    if (!before || !Kind)
        return;
    const QString bno = Query->value(Grid->currentIndex().row(), QStringLiteral("BNo")).toString();
    if (openBillEditForm && openBillEditForm(Kind->editorNumber, bno, RightsMask, false, this))
        ReloadAndLocate(before);
}

// Refusals come in a fixed order: audited, reversed, missing right, then the user's answer to
// question 1031. Only after that is the service called.
void TFrmBaseBill::pmDeleteClick()
{
    const QModelIndex cur = Grid->currentIndex();
    if (!cur.isValid())
        return;
    const QString bno = Query->value(cur.row(), QStringLiteral("BNo")).toString();
    zq::stock::StockBillFlags seen;
    seen.isShenHe = Query->value(cur.row(), QStringLiteral("isShenHe")).toInt() != 0;
    seen.isRed = Query->value(cur.row(), QStringLiteral("isRed")).toInt() != 0;
    seen.isPrint = Query->value(cur.row(), QStringLiteral("isPrint")).toInt() != 0;
    Messenger &m = Messenger::current();
    // The flags as listed refuse at once; the service checks them again as stored.
    if (seen.isShenHe) {
        m.numbered(QStringLiteral("1138"), false, this);
        return;
    }
    if (seen.isRed) {
        m.numbered(QStringLiteral("1139"), false, this);
        return;
    }
    if (!masterHasRight(zq::stock::RightDelete, RightsMask))
        return;
    if (!m.numbered(QStringLiteral("1031"), true, this))
        return;
    // The flags as the user saw them go along with the bill number, for the service to use in its
    // own check.
    const zq::stock::StockResult r = m_svc.remove(bno, RightsMask, seen);
    if (!r.ok) {
        if (!r.messageId.isEmpty())
            m.numbered(r.messageId, false, this);
        // Message 1032 is followed by the detail text; with other message numbers the text is not
        // shown.
        if (!r.text.isEmpty() && r.messageId == QLatin1String("1032"))
            m.error(r.text);
    }
    // Reloads after a failed deletion too, so the list shows what is stored now. No bill is asked
    // for by id, as the deleted one is gone.
    ReloadAndLocate(0);
}

// Incomplete dates are reported here instead of being replaced as in OpenList(). The empty
// condition drops an earlier one, so all bills of this kind in the range come back.
void TFrmBaseBill::pmRefreshClick()
{
    if (dtStart->date().isNull() || dtEnd->date().isNull()) {
        Messenger::current().info(QStringLiteral("请输入完整的起始日期和结止日期"));
        return;
    }
    OpenList({});
}

void TFrmBaseBill::cbtPrintClick()
{
    ppmPrintClick();
}

void TFrmBaseBill::ppmPrintClick()
{
    if (!masterHasRight(zq::stock::RightPrint, RightsMask))
        return;
    // The list as a table with a row number column "No".
    const QString name = QStringLiteral("RMDSQuery");
    // The description and the report must use the same data set name, otherwise the grid would not
    // find its rows.
    zq::printing::GridDescription d;
    d.title = windowTitle();
    d.dataSet = name;
    zq::printing::GridColumn no;
    no.field = QStringLiteral("No");
    no.caption = QStringLiteral("No");
    no.width = 40;
    d.columns << no;
    // fields runs parallel to the report columns, with "No" at index 0. The row loop therefore
    // starts at 1.
    QStringList fields{QStringLiteral("No")};
    for (const zq::widgets::ExportColumn &ec : Grid->exportColumns()) {
        zq::printing::GridColumn c;
        // The export column gives an index into Table's fields, and the field name found there is
        // later used to read the values from Query.
        c.field = Table->fields().value(ec.column);
        c.caption = ec.caption;
        c.width = ec.width;
        d.columns << c;
        fields << c.field;
    }
    zq::printing::DataSet ds(fields);
    // Goes through Query, not Table, so just the rows left by the state filter are printed. "No"
    // is counted here: three visible bills get 1, 2 and 3, whatever their ids.
    for (int r = 0; r < Query->rowCount(); ++r) {
        QVariantList row{r + 1};
        for (int i = 1; i < fields.size(); ++i)
            row << Query->value(r, fields[i]);
        ds.addRow(row);
    }
    zq::printing::Report report;
    report.setDataSet(name, ds);
    report.setReportTemplate(zq::printing::makeGridReport(d));
    zq::core::PrintOutput::current().preview(report, windowTitle(), this);
}

#include "moc_FrmBaseBill.cpp"
