/*
 * Edits the main and backup printer of the kitchen departments, plus a floor and a table printer
 * that are kept in the registry. FormShow loads the departments into m_rows, the grid shows those
 * that pass m_filter, and the two printer boxes change the current row in memory until
 * btnSaveClick writes the changed rows. m_filling is shared by these steps: while it is true,
 * signals caused by the code filling its own controls are ignored and mark no row as edited. The
 * floor and table printers bypass m_rows and are written at once by their own buttons.
 */
#include "FrmPrintSet.h"
#include "DataSet.h"
#include "KitchenDialogs.h"
#include "KitchenTemplates.h"
#include "Messenger.h"
#include "Registry.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using zq::core::Messenger;

namespace zq::kitchenprint {

namespace {

// Entry 0 is blank and stands for no printer. choose and both clear functions rely on that index,
// so nothing may be inserted before it.
QComboBox *printerBox(const char *name, const QStringList &printers, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItem(QString());
    c->addItems(printers);
    return c;
}

// An empty name finds the blank entry 0. With the entries blank, A and B, the unknown name C is
// appended and selected at index 3. It then stays in the box and can be picked for other rows too.
void choose(QComboBox *box, const QString &printer)
{
    int i = box->findText(printer);
    if (i < 0 && !printer.isEmpty()) {
        box->addItem(printer);   // a printer that is not installed here still shows
        i = box->count() - 1;
    }
    box->setCurrentIndex(std::max(0, i));
}

} // namespace

// Builds both tabs and connects the signals last, so filling the boxes with the installed printers
// runs no handler. No department is read here; that waits for FormShow.
TFrmPrintSet::TFrmPrintSet(zq::Db &db, const QStringList &installedPrinters, QWidget *parent)
    : TFrmBase(parent), m_setup(db), m_printers(installedPrinters)
{
    setObjectName(QStringLiteral("FrmPrintSet"));
    setWindowTitle(QStringLiteral("打印机设置"));
    auto *tabs = new QTabWidget(this);

    // Kitchen departments.
    auto *kitchen = new QWidget(tabs);
    tvDepartments = new QTreeWidget(kitchen);
    tvDepartments->setObjectName(QStringLiteral("tvDepartments"));
    tvDepartments->setHeaderLabel(QStringLiteral("所属部门"));
    grdDepartments = makeRowGrid(kitchen, "grdDepartments",
                                 {QStringLiteral("编号"), QStringLiteral("出品部门"), QStringLiteral("备注"),
                                  QStringLiteral("主打印机"), QStringLiteral("备用打印机")});
    grdDepartments->setContextMenuPolicy(Qt::ActionsContextMenu);
    actClearPrinters = new QAction(QStringLiteral("清除打印机"), grdDepartments);
    actClearPrinters->setObjectName(QStringLiteral("actClearPrinters"));
    grdDepartments->addAction(actClearPrinters);
    lblCount = new QLabel(kitchen);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    lblCode = new QLabel(kitchen);
    lblCode->setObjectName(QStringLiteral("lblCode"));
    lblName = new QLabel(kitchen);
    lblName->setObjectName(QStringLiteral("lblName"));
    cbMainPrinter = printerBox("cbMainPrinter", m_printers, kitchen);
    cbBackupPrinter = printerBox("cbBackupPrinter", m_printers, kitchen);
    btnSave = TFrmBase::makeButton(kitchen, QStringLiteral("btnSave"), QStringLiteral("保存"));
    btnExit = TFrmBase::makeButton(kitchen, QStringLiteral("btnExit"), QStringLiteral("退出"));

    auto *group = new QGroupBox(QStringLiteral("出品部门"), kitchen);
    auto *gl = new QVBoxLayout(group);
    gl->addWidget(grdDepartments);
    gl->addWidget(lblCount);
    auto *edit = new QGroupBox(QStringLiteral("【打印机设置】"), kitchen);
    auto *el = new QGridLayout(edit);
    el->addWidget(new QLabel(QStringLiteral("编号"), edit), 0, 0);
    el->addWidget(lblCode, 0, 1);
    el->addWidget(new QLabel(QStringLiteral("部门"), edit), 0, 2);
    el->addWidget(lblName, 0, 3);
    el->addWidget(new QLabel(QStringLiteral("主打印机"), edit), 1, 0);
    el->addWidget(cbMainPrinter, 1, 1);
    el->addWidget(new QLabel(QStringLiteral("备用打印机"), edit), 1, 2);
    el->addWidget(cbBackupPrinter, 1, 3);
    auto *right = new QVBoxLayout;
    right->addWidget(group, 1);
    right->addWidget(edit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnExit);
    right->addLayout(buttons);
    auto *kl = new QHBoxLayout(kitchen);
    kl->addWidget(tvDepartments);
    kl->addLayout(right, 1);
    tabs->addTab(kitchen, QStringLiteral("【厨部打印机设置】"));

    // Floor and table printers.
    auto *floor = new QWidget(tabs);
    cbFloorPrinter = printerBox("cbFloorPrinter", m_printers, floor);
    btnFloorSave = TFrmBase::makeButton(floor, QStringLiteral("btnFloorSave"), QStringLiteral("保存"));
    btnFloorClear = TFrmBase::makeButton(floor, QStringLiteral("btnFloorClear"), QStringLiteral("清除"));
    btnFloorDesign = TFrmBase::makeButton(floor, QStringLiteral("btnFloorDesign"), QStringLiteral("打印格式设计"));
    btnReturnDesign = TFrmBase::makeButton(floor, QStringLiteral("btnReturnDesign"), QStringLiteral("退菜通知设计"));
    btnChangeDesign = TFrmBase::makeButton(floor, QStringLiteral("btnChangeDesign"), QStringLiteral("转台通知设计"));
    cbTablePrinter = printerBox("cbTablePrinter", m_printers, floor);
    btnTableSave = TFrmBase::makeButton(floor, QStringLiteral("btnTableSave"), QStringLiteral("保存"));
    btnTableClear = TFrmBase::makeButton(floor, QStringLiteral("btnTableClear"), QStringLiteral("清除"));
    btnTableDesign = TFrmBase::makeButton(floor, QStringLiteral("btnTableDesign"), QStringLiteral("打印格式设计"));
    auto *fg = new QGroupBox(QStringLiteral("地哩打印机设置"), floor);
    auto *fgl = new QHBoxLayout(fg);
    // The element type is spelled out because the list mixes combo boxes and buttons, from which
    // no common pointer type can be deduced.
    for (QWidget *w : std::initializer_list<QWidget *>{cbFloorPrinter, btnFloorSave, btnFloorClear, btnFloorDesign,
                                                       btnReturnDesign, btnChangeDesign})
        fgl->addWidget(w);
    auto *tg = new QGroupBox(QStringLiteral("台单打印机设置"), floor);
    auto *tgl = new QHBoxLayout(tg);
    for (QWidget *w : std::initializer_list<QWidget *>{cbTablePrinter, btnTableSave, btnTableClear, btnTableDesign})
        tgl->addWidget(w);
    auto *fl = new QVBoxLayout(floor);
    fl->addWidget(fg);
    fl->addWidget(tg);
    fl->addStretch();
    tabs->addTab(floor, QStringLiteral("【地哩单台单打印机设置】"));

    auto *v = new QVBoxLayout(this);
    v->addWidget(tabs);
    resize(900, 520);

    // The clicked item carries the filter value itself: null for the top item, otherwise a
    // department id. The rows are filtered from memory, so unsaved printer choices survive a
    // change of department.
    connect(tvDepartments, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        m_filter = item->data(0, Qt::UserRole);
        showRows();
    });
    // These three signals also fire when the code moves the current cell or sets a box, not just
    // on user input. That is why both handlers test m_filling first.
    connect(grdDepartments, &QTableWidget::currentCellChanged, this, [this] { currentChanged(); });
    connect(cbMainPrinter, &QComboBox::currentIndexChanged, this, [this] { printerChosen(); });
    connect(cbBackupPrinter, &QComboBox::currentIndexChanged, this, [this] { printerChosen(); });
    connect(actClearPrinters, &QAction::triggered, this, &TFrmPrintSet::clearPrinters);
    connect(btnSave, &QPushButton::clicked, this, &TFrmPrintSet::btnSaveClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // The value names DLPrint and PBPrint must stay the same as those FormShow reads, or a saved
    // printer would not be selected when the window opens again.
    connect(btnFloorSave, &QPushButton::clicked, this,
            [this] { saveMachinePrinter(QStringLiteral("DLPrint"), cbFloorPrinter); });
    connect(btnFloorClear, &QPushButton::clicked, this,
            [this] { clearMachinePrinter(QStringLiteral("DLPrint"), cbFloorPrinter); });
    connect(btnTableSave, &QPushButton::clicked, this,
            [this] { saveMachinePrinter(QStringLiteral("PBPrint"), cbTablePrinter); });
    connect(btnTableClear, &QPushButton::clicked, this,
            [this] { clearMachinePrinter(QStringLiteral("PBPrint"), cbTablePrinter); });
    // The sample data is fetched at the click, not when the window opens. The two bill layouts are
    // designed with sample bill lines, the two notice layouts with queue rows.
    connect(btnFloorDesign, &QPushButton::clicked, this, [this] {
        design(QStringLiteral("DLprint.rmf"), QStringLiteral("RMDLPrint"), m_setup.sampleBillLines());
    });
    connect(btnTableDesign, &QPushButton::clicked, this, [this] {
        design(QStringLiteral("PBprint.rmf"), QStringLiteral("RMPBPrint"), m_setup.sampleBillLines());
    });
    connect(btnReturnDesign, &QPushButton::clicked, this, [this] {
        design(QStringLiteral("DLTCPrint.rmf"), QStringLiteral("RMDLCTPrint"), m_setup.queueRows(4));
    });
    connect(btnChangeDesign, &QPushButton::clicked, this, [this] {
        design(QStringLiteral("ZTPrint.rmf"), QStringLiteral("RMDLZH"), m_setup.queueRows(5));
    });
}

// The floor and table boxes have no change handler, so they can be set here without raising
// m_filling.
void TFrmPrintSet::FormShow()
{
    TFrmBase::FormShow();
    fillTree();
    load();
    choose(cbFloorPrinter, zq::Registry::read(QStringLiteral("DLPrint")));
    choose(cbTablePrinter, zq::Registry::read(QStringLiteral("PBPrint")));
}

// The item for all departments is added before the query, so it is there even when the department
// list can't be read.
void TFrmPrintSet::fillTree()
{
    tvDepartments->clear();
    auto *all = new QTreeWidgetItem(tvDepartments, {QStringLiteral("全部")});
    all->setData(0, Qt::UserRole, QVariant());
    QList<CompanyDepartment> departments;
    if (!m_setup.companyDepartments(&departments)) {
        Messenger::current().error(m_setup.lastError());
        return;
    }
    for (const CompanyDepartment &d : departments) {
        auto *item = new QTreeWidgetItem(tvDepartments, {d.name});
        item->setData(0, Qt::UserRole, d.id);
    }
}

// A failed read is reported and m_rows is still reset, so rows and edits of an earlier load don't
// stay behind.
void TFrmPrintSet::load()
{
    QList<KitchenDepartment> rows;
    if (!m_setup.kitchenDepartments(&rows))
        Messenger::current().error(m_setup.lastError());
    m_rows.reset(rows);
    showRows();
}

// Fills the grid from m_rows through two callbacks, one giving the cell texts and one deciding
// whether a row is shown. With the filter at 7, a row of department 7 is shown and a row without a
// department is hidden; with a null filter both are shown.
void TFrmPrintSet::showRows()
{
    {
        // The inner block ends the guard before currentChanged runs below. With m_filling still
        // true that call would return at once and the edit boxes would keep the previous row.
        QScopedValueRollback filling(m_filling, true);
        const QList<KitchenDepartment> &rows = m_rows.rows;
        fillRowGrid(
            grdDepartments, int(rows.size()),
            [&rows](int i) {
                const KitchenDepartment &r = rows.at(i);
                return QStringList{r.code, r.name, r.remark, r.mainPrinter, r.backupPrinter};
            },
            [this, &rows](int i) {
                const QVariant &d = rows.at(i).companyDepartment;
                return m_filter.isNull() || (!d.isNull() && d.toLongLong() == m_filter.toLongLong());
            });
        lblCount->setText(QStringLiteral("总量：%1").arg(grdDepartments->rowCount()));
    }
    currentChanged();
}

// Gives the index into m_rows.rows, not the grid row. The two differ under a filter: if only the
// third department passes, grid row 0 stands for index 2. A negative result means there is no
// current row.
int TFrmPrintSet::currentIndex() const
{
    return currentRowIndex(grdDepartments);
}

void TFrmPrintSet::currentChanged()
{
    if (m_filling)
        return;
    const int i = currentIndex();
    // Without the guard the first choose would run printerChosen while the backup box still shows
    // the previous row's printer, and would write that printer into the new row.
    QScopedValueRollback filling(m_filling, true);
    const KitchenDepartment r = i >= 0 ? m_rows.rows.at(i) : KitchenDepartment{};
    lblCode->setText(r.code);
    lblName->setText(r.name);
    choose(cbMainPrinter, r.mainPrinter);
    choose(cbBackupPrinter, r.backupPrinter);
}

// Copies both boxes into the current row, whichever of them changed, and updates the grid cells
// directly instead of refilling the grid, so the current row stays put.
void TFrmPrintSet::printerChosen()
{
    if (m_filling)
        return;
    const int i = currentIndex();
    if (i < 0)
        return;
    // The row is taken through edit and not through rows, because saving passes on just what
    // m_rows reports as changed.
    KitchenDepartment &r = m_rows.edit(i);
    r.mainPrinter = cbMainPrinter->currentText();
    r.backupPrinter = cbBackupPrinter->currentText();
    const int g = grdDepartments->currentRow();
    // Columns 3 and 4 are the main and backup printer in the order of the header list and of the
    // texts built in showRows. A new column before them has to be carried over here.
    grdDepartments->item(g, 3)->setText(r.mainPrinter);
    grdDepartments->item(g, 4)->setText(r.backupPrinter);
}

// Blanks both boxes under the guard and then calls printerChosen once, so the row is changed in a
// single step and also when a box was already blank. The database keeps the old printers until the
// rows are saved.
void TFrmPrintSet::clearPrinters()
{
    const int i = currentIndex();
    if (i < 0)
        return;
    {
        QScopedValueRollback filling(m_filling, true);
        cbMainPrinter->setCurrentIndex(0);
        cbBackupPrinter->setCurrentIndex(0);
    }
    printerChosen();
}

// Covers the kitchen departments only; the floor and table printers are written at the click and
// never wait for a save.
bool TFrmPrintSet::hasPendingChanges() const
{
    return !m_rows.dirty.isEmpty();
}

// The dirty marks are cleared only after a successful write, so after an error the same changes go
// out again with the next save.
void TFrmPrintSet::btnSaveClick()
{
    if (!m_setup.savePrinters(m_rows.changed())) {
        Messenger::current().error(QStringLiteral("保存出错，请检查！"));
        return;
    }
    m_rows.dirty.clear();
    Messenger::current().info(QStringLiteral("保存成功"));
}

// A blank choice is refused here; removing the printer is left to clearMachinePrinter, which
// writes an empty value that FormShow later shows as the blank entry.
void TFrmPrintSet::saveMachinePrinter(const QString &name, QComboBox *box)
{
    if (box->currentText().isEmpty()) {
        Messenger::current().info(QStringLiteral("请选择打印机！"));
        return;
    }
    if (!zq::Registry::write(name, box->currentText())) {
        Messenger::current().error(QStringLiteral("保存出错，请检查！"));
        return;
    }
    Messenger::current().info(QStringLiteral("保存成功！"));
}

void TFrmPrintSet::clearMachinePrinter(const QString &name, QComboBox *box)
{
    if (!zq::Registry::write(name, QString()))
        Messenger::current().error(QStringLiteral("保存出错，请检查！"));
    box->setCurrentIndex(0);
}

void TFrmPrintSet::design(const QString &file, const QString &dataSet, const zq::printing::DataSet &sample)
{
    KitchenTemplates::forDesign(file);
    showTemplateDesigner(this, file, dataSet, sample);
}

} // namespace zq::kitchenprint

#include "moc_FrmPrintSet.cpp"
