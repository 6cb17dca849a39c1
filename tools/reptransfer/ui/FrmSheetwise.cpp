/*
 * Implements the administrator login dialog and the four-tab window that imports and exports
 * reports, resets operator passwords and marks open bills as finished. The grids carry the working
 * state: column 0 keeps the record's id under Qt::UserRole, report grids keep a tick in column 1,
 * and the actions read their targets back from there. Database work goes to free functions in
 * reptransfer, and outcomes reach the user through Messenger. An import needs a successful
 * openFile first, because that fills m_file. Db and Clock are held by reference and must outlive
 * both dialogs.
 */
#include "FrmSheetwise.h"

#include "AdminGate.h"
#include "AppPaths.h"
#include "Db.h"
#include "Messenger.h"

#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using zq::core::Messenger;

namespace zq::reptransfer {

namespace {

// Returns the widget with its own type, so creation, naming and assignment to a typed member fit
// in one expression.
template <typename T>
T *named(T *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
    return w;
}

// The column count comes from the headers, so a new column needs only another header here, plus an
// item in the code that fills the rows.
QTableWidget *makeGrid(QWidget *parent, const char *name, const QStringList &headers)
{
    auto *g = named(new QTableWidget(0, int(headers.size()), parent), name);
    g->setHorizontalHeaderLabels(headers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    // Disables text editing only; the tick boxes in the report grids still react to clicks,
    // because Qt toggles checkable items without opening an editor.
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// The optional data travels with the visible text, so a row can show a number or name while the
// code works with the id behind it. The item has no owner until setItem hands it to a table, which
// then deletes it.
QTableWidgetItem *textItem(const QString &text, const QVariant &data = {})
{
    auto *i = new QTableWidgetItem(text);
    i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    i->setData(Qt::UserRole, data);
    return i;
}

} // namespace

// --- TFrmUser ----------------------------------------------------------------------------

TFrmUser::TFrmUser(zq::Db &db, const zq::Clock &clock, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_clock(clock)
{
    setObjectName(QStringLiteral("FrmUser"));
    setWindowTitle(QStringLiteral("管理员确认"));
    edtNumber = named(new QLineEdit(this), "edtNumber");
    edtPassword = named(new QLineEdit(this), "edtPassword");
    edtPassword->setEchoMode(QLineEdit::Password);
    btnOk = TFrmBase::makeButton(this, QStringLiteral("btnOk"), QStringLiteral("确定"));
    btnCancel = TFrmBase::makeButton(this, QStringLiteral("btnCancel"), QStringLiteral("取消"));
    auto *g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("操作员编号"), this), 0, 0);
    g->addWidget(edtNumber, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("操作员口令"), this), 1, 0);
    g->addWidget(edtPassword, 1, 1);
    auto *h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(btnOk);
    h->addWidget(btnCancel);
    g->addLayout(h, 2, 0, 1, 2);
    connect(btnOk, &QPushButton::clicked, this, &TFrmUser::confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Closes the dialog only on Outcome::Ok; in the other cases it shows a message and stays open for
// another try. Empty fields are caught before AdminGate::check, so they never reach the gate as an
// attempt.
void TFrmUser::confirm()
{
    if (edtNumber->text().isEmpty()) {
        Messenger::current().info(QStringLiteral("请输入操作员编号"));
        return;
    }
    if (edtPassword->text().isEmpty()) {
        Messenger::current().info(QStringLiteral("请输入操作员口令"));
        return;
    }
    const auto r = zq::core::AdminGate::check(m_db, edtNumber->text(), edtPassword->text(), m_clock);
    // Cleared whatever the outcome, so a retry has to type the password again while the number
    // stays in place.
    edtPassword->clear();
    switch (r.outcome) {
    case zq::core::AdminGate::Outcome::Ok:
        // The namespace qualifier is required: inside this class the plain name finds the QString
        // member, not the function. The name must be set before accept(), since the caller reads
        // it once the dialog has closed.
        operatorName = reptransfer::operatorName(m_db, edtNumber->text());
        accept();
        return;
    case zq::core::AdminGate::Outcome::DbError:
        Messenger::current().error(zq::core::AdminGate::text(r));
        return;
    case zq::core::AdminGate::Outcome::Locked:
        Messenger::current().info(zq::core::AdminGate::text(r));
        return;
    // Every remaining refusal gets one shared text, so the user is not told whether the number,
    // the password or the group was at fault.
    default:
        Messenger::current().info(QStringLiteral("操作员编号\\口令出错，或你不是管理员组！"));
    }
}

// --- TFrmSheetwise -----------------------------------------------------------------------

TFrmSheetwise::TFrmSheetwise(zq::Db &db, const zq::Clock &clock, const QString &actor, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_clock(clock), m_actor(actor)
{
    setObjectName(QStringLiteral("FrmSheetwise"));
    setWindowTitle(QStringLiteral("报表工具"));
    resize(640, 480);
    // Both choosers are replaceable members that are looked up when a button is clicked, so one
    // assigned after construction takes effect. An empty string means the user cancelled.
    chooseOpenFile = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("选报表文件"), QString(),
                                            QStringLiteral("报表文件 (*.crp)"));
    };
    chooseSaveFile = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("导出报表"), QString(),
                                            QStringLiteral("报表文件 (*.crp)"));
    };
    const QStringList reportHeaders{QStringLiteral("报表名称"), QStringLiteral("选择")};

    tabs = named(new QTabWidget(this), "tabs");
    // 导入报表
    auto *imp = new QWidget(tabs);
    lblFile = named(new QLabel(QStringLiteral("选报表文件"), imp), "lblFile");
    // QLabel has no double-click signal, so eventFilter watches the label for it.
    lblFile->installEventFilter(this);
    edtFile = named(new QLineEdit(imp), "edtFile");
    // The path can change only through openFile, which keeps the shown path in step with the file
    // held in m_file.
    edtFile->setReadOnly(true);
    btnChooseFile = TFrmBase::makeButton(imp, QStringLiteral("btnChooseFile"), QStringLiteral("选文件"));
    grdFile = makeGrid(imp, "grdFile", reportHeaders);
    btnFileAll = TFrmBase::makeButton(imp, QStringLiteral("btnFileAll"), QStringLiteral("全选"));
    btnFileNone = TFrmBase::makeButton(imp, QStringLiteral("btnFileNone"), QStringLiteral("全取消"));
    btnImport = TFrmBase::makeButton(imp, QStringLiteral("btnImport"), QStringLiteral("导入报表"));
    pbImport = named(new QProgressBar(imp), "pbImport");
    {
        auto *v = new QVBoxLayout(imp);
        auto *top = new QHBoxLayout;
        top->addWidget(lblFile);
        top->addWidget(edtFile, 1);
        top->addWidget(btnChooseFile);
        v->addLayout(top);
        v->addWidget(grdFile, 1);
        auto *bottom = new QHBoxLayout;
        bottom->addWidget(pbImport, 1);
        bottom->addWidget(btnFileAll);
        bottom->addWidget(btnFileNone);
        bottom->addWidget(btnImport);
        v->addLayout(bottom);
    }
    tabs->addTab(imp, QStringLiteral("导入报表"));
    // 导出报表
    auto *exp = new QWidget(tabs);
    grdDb = makeGrid(exp, "grdDb", reportHeaders);
    btnDbAll = TFrmBase::makeButton(exp, QStringLiteral("btnDbAll"), QStringLiteral("全选"));
    btnDbNone = TFrmBase::makeButton(exp, QStringLiteral("btnDbNone"), QStringLiteral("全取消"));
    btnExport = TFrmBase::makeButton(exp, QStringLiteral("btnExport"), QStringLiteral("导出报表"));
    pbExport = named(new QProgressBar(exp), "pbExport");
    {
        auto *v = new QVBoxLayout(exp);
        v->addWidget(grdDb, 1);
        auto *bottom = new QHBoxLayout;
        bottom->addWidget(pbExport, 1);
        bottom->addWidget(btnDbAll);
        bottom->addWidget(btnDbNone);
        bottom->addWidget(btnExport);
        v->addLayout(bottom);
    }
    tabs->addTab(exp, QStringLiteral("导出报表"));
    // 操作员管理
    auto *ops = new QWidget(tabs);
    grdUsers = makeGrid(ops, "grdUsers", {QStringLiteral("编号"), QStringLiteral("操作员")});
    edtPassword = named(new QLineEdit(ops), "edtPassword");
    // Filled once at construction; the operator of the window may overwrite it before a reset, and
    // resetPassword uses whatever the box holds then.
    edtPassword->setText(defaultResetPassword());
    btnReset = TFrmBase::makeButton(ops, QStringLiteral("btnReset"), QStringLiteral("修改选中操作员密码"));
    {
        auto *v = new QVBoxLayout(ops);
        v->addWidget(grdUsers, 1);
        auto *bottom = new QHBoxLayout;
        bottom->addWidget(new QLabel(QStringLiteral("修改密码为"), ops));
        bottom->addWidget(edtPassword);
        bottom->addWidget(btnReset);
        v->addLayout(bottom);
    }
    tabs->addTab(ops, QStringLiteral("操作员管理"));
    // 单据检查工具
    auto *bills = new QWidget(tabs);
    grdBills = makeGrid(bills, "grdBills", {QStringLiteral("BNo"), QStringLiteral("X_Date"), QStringLiteral("Total"),
                                            QStringLiteral("isFinish"), QStringLiteral("KType")});
    btnFinish = TFrmBase::makeButton(bills, QStringLiteral("btnFinish"), QStringLiteral("修改状态值"));
    {
        auto *v = new QVBoxLayout(bills);
        v->addWidget(grdBills, 1);
        auto *bottom = new QHBoxLayout;
        bottom->addStretch();
        bottom->addWidget(btnFinish);
        v->addLayout(bottom);
    }
    // This tab must stay the fourth one added: the index 3 is fixed both here and in
    // toggleBillTab, so inserting a tab before it would hide the wrong page.
    tabs->addTab(bills, QStringLiteral("单据检查工具"));
    // The bill repair stays out of sight until asked for.
    tabs->setTabVisible(3, false);

    auto *root = new QVBoxLayout(this);
    root->addWidget(tabs);

    connect(btnChooseFile, &QPushButton::clicked, this, [this] {
        // An empty std::function would throw when called, so a missing chooser is treated like a
        // cancelled dialog.
        const QString path = chooseOpenFile ? chooseOpenFile() : QString();
        if (!path.isEmpty())
            openFile(path);
    });
    connect(btnFileAll, &QPushButton::clicked, this, [this] {
        if (m_file)
            tickAll(grdFile, true);
    });
    connect(btnFileNone, &QPushButton::clicked, this, [this] {
        if (m_file)
            tickAll(grdFile, false);
    });
    connect(btnDbAll, &QPushButton::clicked, this, [this] { tickAll(grdDb, true); });
    connect(btnDbNone, &QPushButton::clicked, this, [this] { tickAll(grdDb, false); });
    connect(btnImport, &QPushButton::clicked, this, &TFrmSheetwise::importReports);
    connect(btnExport, &QPushButton::clicked, this, &TFrmSheetwise::exportReports);
    connect(btnReset, &QPushButton::clicked, this, &TFrmSheetwise::resetPassword);
    connect(btnFinish, &QPushButton::clicked, this, &TFrmSheetwise::finishBill);

    // The lists are loaded last because the reload methods write into grids that must already
    // exist.
    reloadDatabaseReports();
    reloadOperators();
    reloadBills();
    tabs->setCurrentIndex(0);
}

// Defined here, where Db.h is included, because the header only forward-declares Db and unique_ptr
// needs the complete type to delete m_file.
TFrmSheetwise::~TFrmSheetwise() = default;

bool TFrmSheetwise::eventFilter(QObject *watched, QEvent *event)
{
    // Only the double-click on the label is consumed; other events go on to the base class, so the
    // label otherwise behaves normally.
    if (watched == lblFile && event->type() == QEvent::MouseButtonDblClick) {
        toggleBillTab();
        return true;
    }
    return TFrmBase::eventFilter(watched, event);
}

void TFrmSheetwise::toggleBillTab()
{
    tabs->setTabVisible(3, !tabs->isTabVisible(3));
}

// Rebuilds the grid from scratch, so ticks the user set earlier are replaced by each entry's
// selected flag. Both columns always get an item, which tickedRids and tickAll rely on when they
// dereference item(r, 1) without a null check.
void TFrmSheetwise::fillReports(QTableWidget *grid, const QList<ReportEntry> &rows)
{
    grid->setRowCount(0);
    for (const ReportEntry &e : rows) {
        const int r = grid->rowCount();
        grid->insertRow(r);
        grid->setItem(r, 0, textItem(e.name, e.rid));
        auto *tick = new QTableWidgetItem;
        // The flags are set outright rather than added to the defaults, which leaves out
        // ItemIsEditable.
        tick->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        tick->setCheckState(e.selected ? Qt::Checked : Qt::Unchecked);
        grid->setItem(r, 1, tick);
    }
}

// Collects ids in row order. The tick decides, not the highlighted row: with rows A ticked, B
// highlighted and C ticked, the result is the ids of A and C.
QStringList TFrmSheetwise::tickedRids(QTableWidget *grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 1)->checkState() == Qt::Checked)
            out << grid->item(r, 0)->data(Qt::UserRole).toString();
    return out;
}

void TFrmSheetwise::tickAll(QTableWidget *grid, bool on)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        grid->item(r, 1)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Called at construction and again after an import, since imported reports can change what the
// database lists.
void TFrmSheetwise::reloadDatabaseReports()
{
    fillReports(grdDb, listReports(m_db));
}

void TFrmSheetwise::reloadOperators()
{
    grdUsers->setRowCount(0);
    for (const OperatorRow &o : listOperators(m_db)) {
        const int r = grdUsers->rowCount();
        grdUsers->insertRow(r);
        // The visible number is for the user; resetPassword identifies the operator by the uId
        // stored behind it.
        grdUsers->setItem(r, 0, textItem(o.number, o.uId));
        grdUsers->setItem(r, 1, textItem(o.name));
    }
}

void TFrmSheetwise::reloadBills()
{
    grdBills->setRowCount(0);
    for (const OpenBill &b : listOpenBills(m_db)) {
        const int r = grdBills->rowCount();
        grdBills->insertRow(r);
        // finishBill takes autId from this item for the update and the text only for its question,
        // so both must come from the same bill.
        grdBills->setItem(r, 0, textItem(b.billNo, b.autId));
        grdBills->setItem(r, 1, textItem(b.openedAt));
        grdBills->setItem(r, 2, textItem(b.total));
        grdBills->setItem(r, 3, textItem(QString::number(b.isFinish)));
        grdBills->setItem(r, 4, textItem(QString::number(b.kType)));
    }
}

// Returns false after reporting the error when the file cannot be opened. In that case the earlier
// file, its path and its list all stay as they were.
bool TFrmSheetwise::openFile(const QString &path)
{
    // Opened in a local first, so that m_file is replaced only after success.
    auto file = std::make_unique<zq::Db>();
    if (!openExchangeFile(*file, path)) {
        Messenger::current().error(QStringLiteral("无法打开文件，无法导入！"));
        return false;
    }
    // Releases the previously opened file, if there was one; from here on the import and the tick
    // buttons act on the new one.
    m_file = std::move(file);
    edtFile->setText(path);
    auto rows = listReports(*m_file);
    // Overrides the flag that listReports returned, so a file's reports start ticked, whereas the
    // database grid keeps the flags as listed.
    for (ReportEntry &e : rows)
        e.selected = true;
    fillReports(grdFile, rows);
    return true;
}

// Does nothing until a file has been opened. Only the ticked rows are passed on, and individual
// failures are reported after the call returns.
void TFrmSheetwise::importReports()
{
    if (!m_file)
        return;
    const QStringList rids = tickedRids(grdFile);
    pbImport->setRange(0, grdFile->rowCount());
    pbImport->setValue(0);
    // Qualified because the member function of the same name would otherwise be found first; the
    // other actions call their reptransfer counterparts the same way.
    const auto r = reptransfer::importReports(m_db, *m_file, rids, [this](int done) { pbImport->setValue(done); });
    // One message per failure, so several failed reports mean several messages in a row.
    for (const QString &f : r.failures)
        Messenger::current().error(f);
    // Reloaded even when some reports failed, because others may have gone through. This also
    // resets the ticks on the export tab.
    reloadDatabaseReports();
    Messenger::current().info(QStringLiteral("导出完成！"));
}

// Works in three stages that need each other: create the target from the template, open it, then
// copy the ticked reports into it. A failure in either of the first two reports an error and ends
// the export.
void TFrmSheetwise::exportReports()
{
    const QString chosen = chooseSaveFile ? chooseSaveFile() : QString();
    if (chosen.isEmpty())
        return;
    // The completed path must be used for both creating and opening; a chosen name "two" ends up
    // as "two.crp".
    const QString path = withExtension(chosen);
    if (!createExchangeFile(templatePath(zq::appDir()), path)) {
        Messenger::current().error(QStringLiteral("无法创建文件，无法导出！"));
        return;
    }
    zq::Db file;
    if (!openExchangeFile(file, path)) {
        Messenger::current().error(QStringLiteral("无法读取创建文件，无法导出！"));
        return;
    }
    pbExport->setRange(0, grdDb->rowCount());
    pbExport->setValue(0);
    const auto r = reptransfer::exportReports(m_db, file, tickedRids(grdDb), [this](int done) { pbExport->setValue(done); });
    // Closed explicitly before the messages, instead of staying open until the function returns
    // while the user reads them.
    file.close();
    for (const QString &f : r.failures)
        Messenger::current().error(f);
    Messenger::current().info(QStringLiteral("导出完成！"));
}

// Acts on the current row, using the id stored in it. With no row chosen it returns silently,
// while an empty password is answered with a prompt.
void TFrmSheetwise::resetPassword()
{
    const int row = grdUsers->currentRow();
    // currentRow() is -1 when nothing is current, and item() would then return null.
    if (grdUsers->rowCount() == 0 || row < 0)
        return;
    if (edtPassword->text().isEmpty()) {
        Messenger::current().info(QStringLiteral("请输入密码"));
        return;
    }
    const int uId = grdUsers->item(row, 0)->data(Qt::UserRole).toInt();
    const auto o = reptransfer::resetPassword(m_db, m_clock, m_actor, uId, edtPassword->text());
    if (o == ResetOutcome::Ok)
        Messenger::current().info(resetText(o));
    else
        Messenger::current().error(resetText(o));
}

// Asks before changing anything; a refusal leaves both the database and the list untouched.
void TFrmSheetwise::finishBill()
{
    const int row = grdBills->currentRow();
    if (row < 0)
        return;
    const QString billNo = grdBills->item(row, 0)->text();
    if (!Messenger::current().confirm(QStringLiteral("确定将账单【%1】改为已结账吗？").arg(billNo)))
        return;
    const auto o = reptransfer::finishBill(m_db, m_clock, m_actor, grdBills->item(row, 0)->data(Qt::UserRole).toInt());
    // Success shows no message; the reloaded list is the feedback. NotOpen covers a bill that
    // stopped being open after the list was loaded.
    if (o == FinishOutcome::NotOpen)
        Messenger::current().info(QStringLiteral("该账单已不是未结账单！"));
    else if (o == FinishOutcome::DbError)
        Messenger::current().error(QStringLiteral("修改账单状态失败！"));
    // Runs after every attempt, failed ones included, so a stale row does not linger in the list.
    reloadBills();
}

} // namespace zq::reptransfer
