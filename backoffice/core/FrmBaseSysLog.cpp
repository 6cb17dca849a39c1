/*
 * Shows the event log in a read-only grid and lets the user narrow, delete, export and print it.
 * The factories registered here build the window, at most one log window at a time, and hand over
 * owner, rights mask and tag. Rows are fetched by load(), which also keeps the condition it used
 * in m_shown. Deletion works from that condition, or from the row id stored in the first column,
 * and then loads again. Delete, export, preview and print check the rights mask before they act.
 * Printing goes through two static callbacks that have to be set beforehand.
 */
#include "FrmBaseSysLog.h"
#include "AdminGate.h"
#include "DataGrid.h"
#include "DM.h"
#include "FrmAdminGate.h"
#include "GridLayouts.h"
#include "Messenger.h"
#include "Modules.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

using namespace zq::core;

std::function<void(QWidget *, int, int)> TFrmBaseSysLog::openPrintDesigner;
std::function<void(QWidget *, int)> TFrmBaseSysLog::printWithDefaultTemplate;

namespace zq::core {
QPointer<TFrmBaseSysLog> FrmBaseSysLog;

void registerSecurityModules()
{
    // The QPointer turns null once the window is destroyed, and WA_DeleteOnClose destroys it on
    // close. A request while the log is open therefore gets the same window with its first rights
    // mask and tag, and a request after closing builds a new one.
    ModuleDispatcher::registerModule(1005, [](const ModuleContext &c) -> QWidget * {
        if (FrmBaseSysLog)
            return FrmBaseSysLog;
        auto *w = new TFrmBaseSysLog(c.owner);
        w->RightsMask = c.rightsMask;
        w->Tag = c.tag;
        FrmBaseSysLog = w;
        return w;
    });
    // No instance is remembered here, so each request builds another password window.
    ModuleDispatcher::registerModule(1007, [](const ModuleContext &c) -> QWidget * {
        auto *w = new TFrmPwd(c.owner);
        w->RightsMask = c.rightsMask;
        w->Tag = c.tag;
        return w;
    });
}
} // namespace zq::core

// Stands for an unfilled date: it is both the minimum and the starting value of the date edits,
// and dateOf() turns it back into a null QDate.
static const QDate BlankDate(2000, 1, 1);

static QDateEdit *dateEdit(const QString &name, QWidget *parent)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setMinimumDate(BlankDate);
    // Qt shows this text in place of the minimum date. It has to be a space, because an empty
    // string switches the feature off and 2000-01-01 would appear.
    d->setSpecialValueText(QStringLiteral(" "));
    d->setDate(BlankDate);
    return d;
}

TFrmBaseSysLog::TFrmBaseSysLog(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseSysLog"));
    setWindowTitle(QStringLiteral("事件日志"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Applies to a window built directly; the factory overwrites it with the tag of its context
    // after construction.
    Tag = 1005;

    gbQuery = new QGroupBox(QStringLiteral("查询"), this);
    gbQuery->setObjectName(QStringLiteral("gbQuery"));
    dtFrom = dateEdit(QStringLiteral("dtFrom"), gbQuery);
    dtTo = dateEdit(QStringLiteral("dtTo"), gbQuery);
    edtOperator = new QLineEdit(gbQuery);
    edtOperator->setObjectName(QStringLiteral("edtOperator"));
    edtModule = new QLineEdit(gbQuery);
    edtModule->setObjectName(QStringLiteral("edtModule"));
    edtKind = new QLineEdit(gbQuery);
    edtKind->setObjectName(QStringLiteral("edtKind"));
    btnFind = new QPushButton(QStringLiteral("查找"), gbQuery);
    btnFind->setObjectName(QStringLiteral("btnFind"));
    auto *q = new QGridLayout(gbQuery);
    q->addWidget(new QLabel(QStringLiteral("时间从"), gbQuery), 0, 0);
    q->addWidget(dtFrom, 0, 1);
    q->addWidget(new QLabel(QStringLiteral("到"), gbQuery), 0, 2);
    q->addWidget(dtTo, 0, 3);
    q->addWidget(new QLabel(QStringLiteral("操作员"), gbQuery), 1, 0);
    q->addWidget(edtOperator, 1, 1);
    q->addWidget(new QLabel(QStringLiteral("模块"), gbQuery), 1, 2);
    q->addWidget(edtModule, 1, 3);
    q->addWidget(new QLabel(QStringLiteral("操作类别"), gbQuery), 2, 0);
    q->addWidget(edtKind, 2, 1);
    q->addWidget(btnFind, 2, 3);

    btnDelete = new QPushButton(QStringLiteral("删除"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    chkAll = new QCheckBox(QStringLiteral("全部删除"), this);
    chkAll->setObjectName(QStringLiteral("chkAll"));
    btnPrint = new QPushButton(QStringLiteral("打印"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    auto *printMenu = new QMenu(btnPrint);
    actPreview = printMenu->addAction(QStringLiteral("预览"));
    actPreview->setObjectName(QStringLiteral("actPreview"));
    actPrint = printMenu->addAction(QStringLiteral("打印             (Ctrl+&P)"));
    actPrint->setObjectName(QStringLiteral("actPrint"));
    actPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    // The action otherwise sits only in a popup menu; adding it to the window makes Ctrl+P work
    // without opening that menu.
    addAction(actPrint);
    btnExport = new QPushButton(QStringLiteral("导出"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    auto *exportMenu = new QMenu(btnExport);
    // The number is the format code that exportAs() passes to ExportGridToFile(), and it also
    // forms the object name, so 导出EXCEL becomes actExport5.
    const QList<QPair<QString, int>> kinds = {{QStringLiteral("导出EXCEL"), 5},
                                              {QStringLiteral("导出WORD"), 4},
                                              {QStringLiteral("导出网页"), 3},
                                              {QStringLiteral("导出文本"), 1}};
    for (const auto &[text, kind] : kinds) {
        QAction *a = exportMenu->addAction(text);
        a->setObjectName(QStringLiteral("actExport%1").arg(kind));
        // Before C++20 a lambda cannot capture a structured binding by name, so the code is copied
        // into a plain local first.
        const int k = kind;
        connect(a, &QAction::triggered, this, [this, k] { exportAs(k); });
    }
    btnExport->setMenu(exportMenu);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // In a dialog an auto-default button can react to Enter, so Enter in a query field might press
    // one of these.
    for (QPushButton *b : {btnFind, btnDelete, btnPrint, btnExport, btnClose})
        b->setAutoDefault(false);

    Model = new zq::widgets::ItemTableModel(0, 5, this);
    Model->setObjectName(QStringLiteral("Model"));
    Model->setHorizontalHeaderLabels({QStringLiteral("发生时间"), QStringLiteral("操作员"), QStringLiteral("模块"),
                                      QStringLiteral("操作类别"), QStringLiteral("事件内容")});
    DBGrid1 = new zq::widgets::DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(Model);
    // Names are assigned by column position, so this array, the header labels above and the items
    // built in load() must keep the same order.
    const char *fields[] = {"LDate", "Operator", "FrmName", "sType", "Log"};
    for (int c = 0; c < 5; ++c)
        DBGrid1->setFieldName(c, QString::fromLatin1(fields[c]));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);

    auto *bar = new QHBoxLayout;
    bar->addWidget(btnDelete);
    bar->addWidget(chkAll);
    bar->addWidget(btnPrint);
    bar->addWidget(btnExport);
    bar->addStretch();
    bar->addWidget(btnClose);
    auto *v = new QVBoxLayout(this);
    v->addLayout(bar);
    v->addWidget(gbQuery);
    v->addWidget(DBGrid1, 1);

    connect(btnFind, &QPushButton::clicked, this, &TFrmBaseSysLog::btnFindClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmBaseSysLog::btnDeleteClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmBaseSysLog::previewClick);
    connect(actPreview, &QAction::triggered, this, &TFrmBaseSysLog::previewClick);
    connect(actPrint, &QAction::triggered, this, &TFrmBaseSysLog::printClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    // A left click previews at once, so the menu is opened by right click here. setMenu() would
    // take over the left click, as it does for btnExport.
    btnPrint->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(btnPrint, &QWidget::customContextMenuRequested, this,
            [this, printMenu](const QPoint &p) { printMenu->popup(btnPrint->mapToGlobal(p)); });
}

TFrmBaseSysLog::~TFrmBaseSysLog() = default;

// Compares with the edit's own minimum: 2000-01-01 gives a null date, 2000-01-02 is returned as it
// is.
QDate TFrmBaseSysLog::dateOf(const QDateEdit *edit)
{
    return edit->date() == edit->minimumDate() ? QDate() : edit->date();
}

EventLog::Filter TFrmBaseSysLog::filter() const
{
    EventLog::Filter f;
    f.from = dateOf(dtFrom);
    f.to = dateOf(dtTo);
    f.operatorText = edtOperator->text();
    f.moduleText = edtModule->text();
    f.kindText = edtKind->text();
    return f;
}

// The first listing uses an empty filter, not the query fields.
void TFrmBaseSysLog::FormShow()
{
    setWindowState(windowState() | Qt::WindowMaximized);
    load({});
}

// Replaces the listing. The grid is emptied and the condition stored before the query runs, so
// without DM or after a failed query the list is empty rather than stale, and m_shown holds the
// condition last tried.
void TFrmBaseSysLog::load(const EventLog::Filter &f)
{
    Model->removeRows(0, Model->rowCount());
    m_shown = f;
    if (!DM)
        return;
    const auto rows = EventLog::browse(DM->DBCon, f);
    if (!rows) {
        Messenger::current().error(DM->DBCon.lastError(), QStringLiteral("错误"));
        return;
    }
    QList<QList<QStandardItem *>> items;
    items.reserve(rows->size());
    for (const EventLog::Row &r : *rows) {
        auto *first = new QStandardItem(r.when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        // The row id is kept only on the first column's item; btnDeleteClick() reads it from
        // there.
        first->setData(r.autId, Qt::UserRole);
        items.append({first, new QStandardItem(r.operatorName), new QStandardItem(r.moduleName),
                      new QStandardItem(r.kind), new QStandardItem(r.log)});
    }
    Model->resetRows(items);
}

void TFrmBaseSysLog::btnFindClick()
{
    load(filter());
}

void TFrmBaseSysLog::btnDeleteClick()
{
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Delete, RightsMask, false)) {
        showNumberedMessage(QStringLiteral("1064"), false, this);
        return;
    }
    if (!DM || Model->rowCount() == 0)
        return;
    const bool all = chkAll->isChecked();
    const QString ask = all ? QStringLiteral("是否要删除列表中的全部%1条日志，请确认！").arg(Model->rowCount())
                            : QStringLiteral("是否要删除当前日志，请确认！");
    if (!Messenger::current().confirm(ask, QStringLiteral("提示")))
        return;
    bool ok;
    if (all) {
        // Uses the condition of the listing, not the present query fields, so text typed but not
        // yet searched for does not change what is deleted. A negative result means failure; zero
        // deleted rows is a success.
        ok = EventLog::deleteMatching(DM->DBCon, m_shown) >= 0;
    } else {
        // Without a current cell the first row is taken; the row count check above makes sure that
        // it exists.
        const int row = DBGrid1->currentIndex().isValid() ? DBGrid1->currentIndex().row() : 0;
        ok = EventLog::deleteRow(DM->DBCon, Model->item(row, 0)->data(Qt::UserRole).toInt());
    }
    if (!ok)
        Messenger::current().error(DM->DBCon.lastError(), QStringLiteral("错误"));
    // Runs after a failure too, so the list shows what the database holds.
    load(m_shown);
}

void TFrmBaseSysLog::exportAs(int kind)
{
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Export, RightsMask, false)) {
        showNumberedMessage(QStringLiteral("1064"), false, this);
        return;
    }
    GridLayouts::ExportGridToFile(*DBGrid1, kind, this);
}

// Serves both a click on the button and the menu entry.
void TFrmBaseSysLog::previewClick()
{
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Print, RightsMask, false)) {
        showNumberedMessage(QStringLiteral("1064"), false, this);
        return;
    }
    if (openPrintDesigner)
        openPrintDesigner(this, Tag, RightsMask);
}

// Unlike the preview, this callback gets no rights mask, so the check here is the one place in
// this path where the mask is used.
void TFrmBaseSysLog::printClick()
{
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Print, RightsMask, false)) {
        showNumberedMessage(QStringLiteral("1064"), false, this);
        return;
    }
    if (printWithDefaultTemplate)
        printWithDefaultTemplate(this, Tag);
}

#include "moc_FrmBaseSysLog.cpp"
