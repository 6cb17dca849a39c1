#include "FrmBaseStoreChuPinBOM.h"

#include "CategoryTree.h"
#include "CategoryTreeView.h"
#include "DataGrid.h"
#include "ExportMenu.h"
#include "FrmBaseList.h"
#include "GridLayouts.h"
#include "GridReport.h"
#include "Messenger.h"
#include "PrintHelpers.h"
#include "Report.h"

#include <QDate>
#include <QDateEdit>
#include <QDateTime>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using zq::core::Messenger;
using zq::Money;
using zq::stock::AnalysisRow;
using zq::stock::StockLimitRow;
using zq::stock::UsageRow;

namespace {

constexpr int RightPrint = 32;
constexpr int RightExport = 128;

// A quantity or amount with only the decimals it needs.
QString num(const Money &m)
{
    QString t = m.toString(4);
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    return t;
}

QString num(const std::optional<Money> &m)
{
    return m ? num(*m) : QString();
}

} // namespace

// ---- UsageTableModel ----

void UsageTableModel::setRows(QList<QStringList> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QVariant UsageTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const QStringList &r = m_rows.at(index.row());
    return index.column() < r.size() ? r.at(index.column()) : QString();
}

QVariant UsageTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_fields.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---- UsageRowFilter ----

void UsageRowFilter::setPredicate(std::function<bool(int)> keep)
{
    m_keep = std::move(keep);
    invalidateFilter();
}

bool UsageRowFilter::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    return !m_keep || m_keep(sourceRow);
}

// ---- TFrmBaseStoreUsage ----

std::function<QString(QWidget *, int)> TFrmBaseStoreUsage::exportFileName;

TFrmBaseStoreUsage::TFrmBaseStoreUsage(zq::Db &db, const QString &caption, const QString &treeCaption, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_svc(db)
{
    setWindowTitle(caption);
    auto *main = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;
    main->addLayout(body, 1);

    gbFilter = new QGroupBox(QStringLiteral("类别过滤"), this);
    gbFilter->setObjectName(QStringLiteral("gbFilter"));
    auto *left = new QVBoxLayout(gbFilter);
    lblTree = new QLabel(treeCaption, gbFilter);
    lblTree->setObjectName(QStringLiteral("lblTree"));
    left->addWidget(lblTree);
    tvTree = new QTreeWidget(gbFilter);
    tvTree->setObjectName(QStringLiteral("tvTree"));
    tvTree->setHeaderHidden(true);
    left->addWidget(tvTree, 1);
    left->addWidget(new QLabel(QStringLiteral("开始日期"), gbFilter));
    dtpBegin = new QDateEdit(QDate::currentDate(), gbFilter);
    dtpBegin->setObjectName(QStringLiteral("dtpBegin"));
    dtpBegin->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    dtpBegin->setCalendarPopup(true);
    left->addWidget(dtpBegin);
    left->addWidget(new QLabel(QStringLiteral("结束日期"), gbFilter));
    dtpEnd = new QDateEdit(QDate::currentDate(), gbFilter);
    dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
    dtpEnd->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    dtpEnd->setCalendarPopup(true);
    left->addWidget(dtpEnd);
    btnRefresh = makeButton(gbFilter, QStringLiteral("btnRefresh"), QStringLiteral("刷新数据"));
    left->addWidget(btnRefresh);
    gbFilter->setFixedWidth(220);
    body->addWidget(gbFilter);

    pcMain = new QTabWidget(this);
    pcMain->setObjectName(QStringLiteral("pcMain"));
    body->addWidget(pcMain, 1);

    auto *bottom = new QHBoxLayout;
    main->addLayout(bottom);
    bottom->addStretch(1);
    btnPrint = makeButton(this, QStringLiteral("btnPrint"), QStringLiteral("打印"));
    btnExport = makeButton(this, QStringLiteral("btnExport"), QStringLiteral("导出"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭(Esc)"));
    btnHelp = makeButton(this, QStringLiteral("btnHelp"), QStringLiteral("帮助(&F1)"));
    for (QPushButton *b : {btnPrint, btnExport, btnClose, btnHelp})
        bottom->addWidget(b);
    pmExport = zq::core::exportMenu(btnExport, [this](int kind) { exportClick(kind); });
    pmExport->setObjectName(QStringLiteral("pmExport"));
    btnExport->setMenu(pmExport);

    connect(btnRefresh, &QPushButton::clicked, this, [this] { RefreshData(); });
    connect(btnPrint, &QPushButton::clicked, this, &TFrmBaseStoreUsage::printClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    connect(tvTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *it, int) { clickNode(it); });
    auto *esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(esc, &QShortcut::activated, this, &QWidget::close);
}

TFrmBaseStoreUsage::Page &TFrmBaseStoreUsage::addPage(const QString &caption, const QString &name,
                                                       const QList<Column> &columns)
{
    Page p;
    p.tab = new QWidget(pcMain);
    p.tab->setObjectName(name);
    auto *lay = new QVBoxLayout(p.tab);
    lay->setContentsMargins(0, 0, 0, 0);
    for (const Column &c : columns)
        p.fields << c.field;
    p.model = new UsageTableModel(p.fields, p.tab);
    p.model->setObjectName(name + QStringLiteral("Query"));
    p.filter = new UsageRowFilter(p.tab);
    p.filter->setSourceModel(p.model);
    p.grid = new zq::widgets::DataGrid(p.tab);
    p.grid->setObjectName(name + QStringLiteral("Grid"));
    p.grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(p.grid);
    p.grid->setModel(p.filter);
    for (int i = 0; i < columns.size(); ++i) {
        const Column &c = columns.at(i);
        p.grid->setFieldName(i, c.field);
        p.grid->setColumnTitle(i, c.title);
        if (c.sum)
            p.grid->setFooterKind(i, zq::widgets::FooterKind::Sum);
        p.grid->setColumnHidden(i, c.hidden);
    }
    pcMain->addTab(p.tab, caption);
    Pages << p;
    return Pages.last();
}

void TFrmBaseStoreUsage::setRows(Page &p, const QList<QStringList> &rows)
{
    p.model->setRows(rows);
    p.grid->recalcFooter();
}

int TFrmBaseStoreUsage::shownRows(int page) const
{
    return Pages.value(page).filter ? Pages.at(page).filter->rowCount() : 0;
}

QString TFrmBaseStoreUsage::shownText(int page, int row, const QString &field) const
{
    const Page &p = Pages.at(page);
    const int c = p.fields.indexOf(field);
    return c < 0 ? QString() : p.filter->index(row, c).data().toString();
}

void TFrmBaseStoreUsage::clickNode(QTreeWidgetItem *item)
{
    if (!item)
        return;
    if (!m_open && !RefreshData())
        return;
    nodeClicked(item);
    for (Page &p : Pages)
        p.grid->recalcFooter();
}

void TFrmBaseStoreUsage::fillKitchenTree()
{
    tvTree->clear();
    auto *root = new QTreeWidgetItem(tvTree, {zq::core::CategoryTree::allText()});
    const QList<zq::stock::KitchenRow> rows = m_svc.kitchens();
    if (!m_svc.error().isEmpty())
        showError(m_svc.error());
    for (const zq::stock::KitchenRow &k : rows) {
        auto *it = new QTreeWidgetItem(root, {QStringLiteral("[%1]%2").arg(k.code, k.name)});
        it->setData(0, Qt::UserRole, k.name);
    }
    root->setExpanded(true);
}

QString TFrmBaseStoreUsage::kitchenOfNode(const QTreeWidgetItem *item)
{
    if (!item || !item->parent())
        return QString();
    // The name after the bracketed code.
    const QString text = item->text(0);
    const int close = text.indexOf(QLatin1Char(']'));
    return close < 0 ? text : text.mid(close + 1);
}

void TFrmBaseStoreUsage::showError(const QString &error)
{
    Messenger::current().error(QStringLiteral("打开数据出错！\n") + error);
}

zq::widgets::DataGrid *TFrmBaseStoreUsage::printGrid() const
{
    const int i = pcMain->currentIndex();
    return i >= 0 && i < Pages.size() ? Pages.at(i).grid : nullptr;
}

zq::widgets::DataGrid *TFrmBaseStoreUsage::exportGrid() const
{
    return printGrid();
}

void TFrmBaseStoreUsage::printClick()
{
    if (!masterHasRight(RightPrint, RightsMask) || !m_open)
        return;
    zq::widgets::DataGrid *grid = printGrid();
    if (!grid || !grid->model())
        return;
    QAbstractItemModel *model = grid->model();
    const QString name = QStringLiteral("RMDSGrid");
    zq::printing::GridDescription d;
    d.title = windowTitle();
    d.dataSet = name;
    QStringList fields;
    for (const zq::widgets::ExportColumn &ec : grid->exportColumns()) {
        zq::printing::GridColumn c;
        c.field = grid->fieldName(ec.column);
        c.caption = ec.caption;
        c.width = ec.width;
        if (ec.numeric)
            c.align = Qt::AlignRight;
        if (!ec.footer.isEmpty()) {
            c.footer = zq::printing::GridColumn::Footer::Text;
            c.footerText = ec.footer;
        }
        d.columns << c;
        fields << c.field;
    }
    zq::printing::DataSet rows(fields);
    for (int r = 0; r < model->rowCount(); ++r) {
        QVariantList row;
        for (const zq::widgets::ExportColumn &ec : grid->exportColumns())
            row << model->index(r, ec.column).data();
        rows.addRow(row);
    }
    zq::printing::ReportTemplate t = zq::printing::makeGridReport(d);
    const double captionH = 60 * 25.4 / 96.0 - 5;   // the page header is 60 pixels high in all
    for (zq::printing::Band &b : t.bands) {
        if (b.type == zq::printing::BandType::PageHeader && !b.objects.isEmpty()) {
            // The caption, then two line breaks, above the column captions.
            zq::printing::ReportObject cap = b.objects.first();
            for (zq::printing::ReportObject &o : b.objects)
                o.rect.translate(0, captionH);
            cap.rect = QRectF(0, 0, t.page.printableWidth(), captionH);
            cap.text = windowTitle() + QStringLiteral("\n\n");
            cap.bold = true;
            cap.align = Qt::AlignLeft | Qt::AlignTop;
            b.objects.prepend(cap);
            b.height += captionH;
        } else if (b.type == zq::printing::BandType::PageFooter && !b.objects.isEmpty()) {
            b.objects.first().text = QStringLiteral("打印时间：%1    第[PAGE#]页/共[TOTALPAGES]页")
                                         .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            b.objects.first().align = Qt::AlignRight | Qt::AlignVCenter;
        }
    }
    zq::printing::Report report;
    report.setDataSet(name, rows);
    report.setReportTemplate(t);
    zq::core::PrintOutput::current().preview(report, windowTitle(), this);
}

void TFrmBaseStoreUsage::exportClick(int kind)
{
    if (!masterHasRight(RightExport, RightsMask))
        return;
    zq::widgets::DataGrid *grid = exportGrid();
    if (!grid)
        return;
    if (!exportFileName) {
        zq::core::GridLayouts::ExportGridToFile(*grid, kind, this);
        return;
    }
    const QString file = exportFileName(this, kind);
    if (!file.isEmpty())
        zq::core::GridLayouts::ExportGridToFile(*grid, kind, file);
}

// ---- TFrmBaseStoreChuPinBOM ----

namespace {

QList<TFrmBaseStoreUsage::Column> usageColumns(bool detail, bool byKitchen)
{
    QList<TFrmBaseStoreUsage::Column> c;
    if (byKitchen)
        c << TFrmBaseStoreUsage::Column{QStringLiteral("DepCName"), QStringLiteral("出品部门")};
    if (detail)
        c << TFrmBaseStoreUsage::Column{QStringLiteral("X_Date"), QStringLiteral("开单时间")};
    c << TFrmBaseStoreUsage::Column{QStringLiteral("CC_ID"), QStringLiteral("点菜出品|编号")}
      << TFrmBaseStoreUsage::Column{QStringLiteral("CC_Name"), QStringLiteral("点菜出品|出品名称")}
      << TFrmBaseStoreUsage::Column{QStringLiteral("Unit"), QStringLiteral("点菜出品|单位")}
      << TFrmBaseStoreUsage::Column{QStringLiteral("CAmount"), QStringLiteral("点菜出品|数量"), true}
      << TFrmBaseStoreUsage::Column{QStringLiteral("SPrice"), QStringLiteral("点菜出品|单价")}
      << TFrmBaseStoreUsage::Column{QStringLiteral("Total"), QStringLiteral("点菜出品|合计"), true}
      << TFrmBaseStoreUsage::Column{QStringLiteral("G_ID"), QStringLiteral("用料耗材|编号")}
      << TFrmBaseStoreUsage::Column{QStringLiteral("G_Name"), QStringLiteral("用料耗材|物料名称")}
      << TFrmBaseStoreUsage::Column{QStringLiteral("G_Unit"), QStringLiteral("用料耗材|单位")}
      << TFrmBaseStoreUsage::Column{QStringLiteral("GAmount"), QStringLiteral("用料耗材|数量"), true}
      << TFrmBaseStoreUsage::Column{QStringLiteral("Price"),
                                    detail && byKitchen ? QStringLiteral("用料耗材|单价") : QStringLiteral("用料耗材|成本价")}
      << TFrmBaseStoreUsage::Column{QStringLiteral("CTotal"), QStringLiteral("用料耗材|合计"), true}
      << TFrmBaseStoreUsage::Column{QStringLiteral("B_ChuPinTypeAut_ID"), QString(), false, true};
    return c;
}

QList<QStringList> usageRows(const QList<UsageRow> &rows, bool detail, bool byKitchen)
{
    QList<QStringList> out;
    out.reserve(rows.size());
    for (const UsageRow &r : rows) {
        QStringList l;
        if (byKitchen)
            l << r.kitchen;
        if (detail)
            l << r.xDate;
        l << r.ccId << r.ccName << r.unit << num(r.cAmount) << num(r.sPrice) << num(r.total) << r.gId << r.gName << r.gUnit
          << num(r.gAmount) << num(r.price) << num(r.cTotal) << QString::number(r.typeId);
        out << l;
    }
    return out;
}

} // namespace

TFrmBaseStoreChuPinBOM::TFrmBaseStoreChuPinBOM(zq::Db &db, QWidget *parent)
    : TFrmBaseStoreChuPinBOM(db, QStringLiteral("出品用料报表"), false, parent)
{
}

TFrmBaseStoreChuPinBOM::TFrmBaseStoreChuPinBOM(zq::Db &db, const QString &caption, bool byKitchen, QWidget *parent)
    : TFrmBaseStoreUsage(db, caption, byKitchen ? QStringLiteral("出品部门") : QStringLiteral("出品类别"), parent),
      m_byKitchen(byKitchen)
{
    setObjectName(byKitchen ? QStringLiteral("FrmBaseStoreChuPinDepartmentBOM") : QStringLiteral("FrmBaseStoreChuPinBOM"));
    addPage(QStringLiteral("出品用料汇总表"), QStringLiteral("tsSum"), usageColumns(false, byKitchen));
    addPage(QStringLiteral("出品用料明细表"), QStringLiteral("tsDetail"), usageColumns(true, byKitchen));
    auto *codeBox = new QWidget(gbFilter);
    auto *h = new QHBoxLayout(codeBox);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(QStringLiteral("出品编号"), codeBox));
    edtCode = new QLineEdit(codeBox);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    h->addWidget(edtCode, 1);
    btnQuery = makeButton(codeBox, QStringLiteral("btnQuery"), QStringLiteral("查询"));
    h->addWidget(btnQuery);
    gbFilter->layout()->addWidget(codeBox);
    connect(btnQuery, &QPushButton::clicked, this, [this] { Query(); });
    if (byKitchen) {
        fillKitchenTree();
    } else {
        QString error;
        if (!zq::core::CategoryTreeView::fill(m_db, tvTree, QStringLiteral("B_ChuPinType"), QStringLiteral("ID"),
                                              QStringLiteral("TName"), true, QString(), {}, &error))
            showError(error);
    }
    if (tvTree->topLevelItemCount() > 0)
        tvTree->topLevelItem(0)->setExpanded(true);
}

bool TFrmBaseStoreChuPinBOM::RefreshData()
{
    return run(QString());
}

bool TFrmBaseStoreChuPinBOM::Query()
{
    return run(edtCode->text().trimmed());
}

bool TFrmBaseStoreChuPinBOM::run(const QString &dishCode)
{
    const QList<UsageRow> detail = m_svc.detail({dtpBegin->date(), dtpEnd->date(), dishCode});
    if (!m_svc.error().isEmpty()) {
        showError(m_svc.error());
        return false;
    }
    setRows(Pages[0], usageRows(zq::stock::StockUsage::summarize(detail, m_byKitchen), false, m_byKitchen));
    setRows(Pages[1], usageRows(detail, true, m_byKitchen));
    m_open = true;
    return true;
}

void TFrmBaseStoreChuPinBOM::nodeClicked(QTreeWidgetItem *item)
{
    std::function<bool(int)> keep;
    if (m_byKitchen) {
        m_kitchen = kitchenOfNode(item);
        if (item->parent()) {
            for (int i = 0; i < 2; ++i) {
                const Page &p = Pages.at(i);
                const int c = p.fields.indexOf(QStringLiteral("DepCName"));
                const QString kitchen = m_kitchen;
                Pages[i].filter->setPredicate([model = p.model, c, kitchen](int r) { return model->text(r, c) == kitchen; });
            }
            return;
        }
    } else if (item->parent()) {
        // The category and its whole sub-tree.
        const QString code = zq::core::CategoryTree::codeOfNodeText(item->text(0));
        bool ok = false;
        const QList<qint64> ids = zq::core::CategoryTree::subtreeIds(m_db, QStringLiteral("B_ChuPinType"), code, &ok);
        if (!ok) {
            showError(QStringLiteral("B_ChuPinType"));
            return;
        }
        m_types = QSet<qint64>(ids.begin(), ids.end());
        m_allTypes = false;
        for (int i = 0; i < 2; ++i) {
            const Page &p = Pages.at(i);
            const int c = p.fields.indexOf(QStringLiteral("B_ChuPinTypeAut_ID"));
            const QSet<qint64> types = m_types;
            Pages[i].filter->setPredicate([model = p.model, c, types](int r) { return types.contains(model->text(r, c).toLongLong()); });
        }
        return;
    }
    // The root shows every row again.
    m_allTypes = true;
    m_types.clear();
    for (Page &p : Pages)
        p.filter->setPredicate(nullptr);
}

zq::widgets::DataGrid *TFrmBaseStoreChuPinBOM::exportGrid() const
{
    return Pages.at(1).grid;
}

// ---- TFrmBaseStoreChuPinDepartmentBOM ----

TFrmBaseStoreChuPinDepartmentBOM::TFrmBaseStoreChuPinDepartmentBOM(zq::Db &db, QWidget *parent)
    : TFrmBaseStoreChuPinBOM(db, QStringLiteral("出品部门用料情况"), true, parent)
{
}

zq::widgets::DataGrid *TFrmBaseStoreChuPinDepartmentBOM::printGrid() const
{
    return Pages.at(0).grid;
}

zq::widgets::DataGrid *TFrmBaseStoreChuPinDepartmentBOM::exportGrid() const
{
    return Pages.at(0).grid;
}

// ---- TFrmBaseStoreChuPinAnalyse ----

TFrmBaseStoreChuPinAnalyse::TFrmBaseStoreChuPinAnalyse(zq::Db &db, QWidget *parent)
    : TFrmBaseStoreUsage(db, QStringLiteral("综合分析报表"), QStringLiteral("出品部门"), parent)
{
    setObjectName(QStringLiteral("FrmBaseStoreChuPinAnalyse"));
    using C = Column;
    addPage(QStringLiteral("部门领料用料分析"), QStringLiteral("tsAnalyse"),
            {C{QStringLiteral("DepCName"), QStringLiteral("出品部门")}, C{QStringLiteral("BDate"), QStringLiteral("领料日期")},
             C{QStringLiteral("BG_ID"), QStringLiteral("物料编号")}, C{QStringLiteral("G_Name"), QStringLiteral("物料名称")},
             C{QStringLiteral("Unit"), QStringLiteral("单位")}, C{QStringLiteral("BAmount"), QStringLiteral("数量|领料"), true},
             C{QStringLiteral("GAmount"), QStringLiteral("数量|用料"), true},
             C{QStringLiteral("SAmount"), QStringLiteral("数量|剩余"), true}});
    auto limitColumns = [](const QString &limit, const QString &diff) {
        return QList<Column>{C{QStringLiteral("S_ID"), QStringLiteral("仓库编号")}, C{QStringLiteral("S_Name"), QStringLiteral("仓库名称")},
                             C{QStringLiteral("C_ID"), QStringLiteral("物料编号")}, C{QStringLiteral("C_Name"), QStringLiteral("物料名称")},
                             C{QStringLiteral("Unit1"), QStringLiteral("单位")}, C{QStringLiteral("Amount"), QStringLiteral("库存量")},
                             C{QStringLiteral("Limit"), limit}, C{QStringLiteral("Diff"), diff}};
    };
    addPage(QStringLiteral("库存量不足报表"), QStringLiteral("tsShort"),
            limitColumns(QStringLiteral("最小库存量"), QStringLiteral("不足量")));
    addPage(QStringLiteral("库存量溢出报表"), QStringLiteral("tsOver"),
            limitColumns(QStringLiteral("最大库存量"), QStringLiteral("溢出量")));
    auto *codeBox = new QWidget(gbFilter);
    auto *h = new QHBoxLayout(codeBox);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(QStringLiteral("物料编号"), codeBox));
    edtGoods = new QLineEdit(codeBox);
    edtGoods->setObjectName(QStringLiteral("edtGoods"));
    h->addWidget(edtGoods, 1);
    gbFilter->layout()->addWidget(codeBox);
    connect(edtGoods, &QLineEdit::textChanged, this, [this] { applyFilter(); });
    fillKitchenTree();
}

bool TFrmBaseStoreChuPinAnalyse::RefreshData()
{
    const QList<AnalysisRow> rows = m_svc.analysis(dtpBegin->date(), dtpEnd->date());
    if (!m_svc.error().isEmpty()) {
        showError(m_svc.error());
        return false;
    }
    QList<QStringList> a;
    for (const AnalysisRow &r : rows)
        a << QStringList{r.kitchen, r.day, r.gId, r.gName, r.unit, num(r.bAmount), num(r.gAmount), num(r.sAmount)};
    setRows(Pages[0], a);
    for (int i = 1; i < 3; ++i) {
        const QList<StockLimitRow> limits = i == 1 ? m_svc.shortages() : m_svc.overflows();
        if (!m_svc.error().isEmpty()) {
            showError(m_svc.error());
            return false;
        }
        QList<QStringList> l;
        for (const StockLimitRow &r : limits)
            l << QStringList{r.sId, r.sName, r.gId, r.gName, r.unit, num(r.quantity), num(r.limit), num(r.difference)};
        setRows(Pages[i], l);
    }
    m_open = true;
    return true;
}

void TFrmBaseStoreChuPinAnalyse::nodeClicked(QTreeWidgetItem *item)
{
    m_kitchenSet = item->parent() != nullptr;
    m_kitchen = kitchenOfNode(item);
    const Page &p = Pages.at(0);
    if (!m_kitchenSet) {
        Pages[0].filter->setPredicate(nullptr);
        return;
    }
    const int c = p.fields.indexOf(QStringLiteral("DepCName"));
    const QString kitchen = m_kitchen;
    Pages[0].filter->setPredicate([model = p.model, c, kitchen](int r) { return model->text(r, c) == kitchen; });
}

void TFrmBaseStoreChuPinAnalyse::applyFilter()
{
    if (!m_open)
        return;
    // The remembered kitchen and the typed code as a literal prefix.
    const Page &p = Pages.at(0);
    const int kc = p.fields.indexOf(QStringLiteral("DepCName"));
    const int gc = p.fields.indexOf(QStringLiteral("BG_ID"));
    const QString code = edtGoods->text();
    const bool byKitchen = m_kitchenSet;
    const QString kitchen = m_kitchen;
    Pages[0].filter->setPredicate([model = p.model, kc, gc, code, byKitchen, kitchen](int r) {
        return (!byKitchen || model->text(r, kc) == kitchen)
            && model->text(r, gc).startsWith(code, Qt::CaseInsensitive);
    });
    Pages[0].grid->recalcFooter();
}

#include "moc_FrmBaseStoreChuPinBOM.cpp"
