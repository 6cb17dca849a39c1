#include "FrmPrintSet.h"
#include "DataSet.h"
#include "Db.h"
#include "KitchenDialogs.h"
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
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using zq::core::Messenger;

namespace zq::kitchenprint {

namespace {

QPushButton *button(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    return b;
}

QComboBox *printerBox(const char *name, const QStringList &printers, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItem(QString());
    c->addItems(printers);
    return c;
}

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

TFrmPrintSet::TFrmPrintSet(zq::Db &db, const QStringList &installedPrinters, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_printers(installedPrinters)
{
    setObjectName(QStringLiteral("FrmPrintSet"));
    setWindowTitle(QStringLiteral("打印机设置"));
    auto *tabs = new QTabWidget(this);

    // Kitchen departments.
    auto *kitchen = new QWidget(tabs);
    tvDepartments = new QTreeWidget(kitchen);
    tvDepartments->setObjectName(QStringLiteral("tvDepartments"));
    tvDepartments->setHeaderLabel(QStringLiteral("所属部门"));
    grdDepartments = new QTableWidget(0, 5, kitchen);
    grdDepartments->setObjectName(QStringLiteral("grdDepartments"));
    grdDepartments->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("出品部门"),
                                               QStringLiteral("备注"), QStringLiteral("主打印机"),
                                               QStringLiteral("备用打印机")});
    grdDepartments->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdDepartments->setSelectionMode(QAbstractItemView::SingleSelection);
    grdDepartments->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdDepartments->verticalHeader()->hide();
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
    btnSave = button(QStringLiteral("保存"), "btnSave", kitchen);
    btnExit = button(QStringLiteral("退出"), "btnExit", kitchen);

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
    btnFloorSave = button(QStringLiteral("保存"), "btnFloorSave", floor);
    btnFloorClear = button(QStringLiteral("清除"), "btnFloorClear", floor);
    btnFloorDesign = button(QStringLiteral("打印格式设计"), "btnFloorDesign", floor);
    btnReturnDesign = button(QStringLiteral("退菜通知设计"), "btnReturnDesign", floor);
    btnChangeDesign = button(QStringLiteral("转台通知设计"), "btnChangeDesign", floor);
    cbTablePrinter = printerBox("cbTablePrinter", m_printers, floor);
    btnTableSave = button(QStringLiteral("保存"), "btnTableSave", floor);
    btnTableClear = button(QStringLiteral("清除"), "btnTableClear", floor);
    btnTableDesign = button(QStringLiteral("打印格式设计"), "btnTableDesign", floor);
    auto *fg = new QGroupBox(QStringLiteral("地哩打印机设置"), floor);
    auto *fgl = new QHBoxLayout(fg);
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

    connect(tvDepartments, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        m_filter = item->data(0, Qt::UserRole);
        showRows();
    });
    connect(grdDepartments, &QTableWidget::currentCellChanged, this, [this] { currentChanged(); });
    connect(cbMainPrinter, &QComboBox::currentIndexChanged, this, [this] { printerChosen(); });
    connect(cbBackupPrinter, &QComboBox::currentIndexChanged, this, [this] { printerChosen(); });
    connect(actClearPrinters, &QAction::triggered, this, &TFrmPrintSet::clearPrinters);
    connect(btnSave, &QPushButton::clicked, this, &TFrmPrintSet::btnSaveClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnFloorSave, &QPushButton::clicked, this,
            [this] { saveMachinePrinter(QStringLiteral("DLPrint"), cbFloorPrinter); });
    connect(btnFloorClear, &QPushButton::clicked, this,
            [this] { clearMachinePrinter(QStringLiteral("DLPrint"), cbFloorPrinter); });
    connect(btnTableSave, &QPushButton::clicked, this,
            [this] { saveMachinePrinter(QStringLiteral("PBPrint"), cbTablePrinter); });
    connect(btnTableClear, &QPushButton::clicked, this,
            [this] { clearMachinePrinter(QStringLiteral("PBPrint"), cbTablePrinter); });
    const QString sampleLines = QStringLiteral("SELECT m.*, d.* FROM XFDetail d JOIN XFMaster m ON m.Aut_ID = "
                                               "d.XFMasterAut_ID ORDER BY d.Aut_ID LIMIT 8");
    connect(btnFloorDesign, &QPushButton::clicked, this, [this, sampleLines] {
        design(QStringLiteral("DLprint.rmf"), QStringLiteral("RMDLPrint"), sampleLines);
    });
    connect(btnTableDesign, &QPushButton::clicked, this, [this, sampleLines] {
        design(QStringLiteral("PBprint.rmf"), QStringLiteral("RMPBPrint"), sampleLines);
    });
    connect(btnReturnDesign, &QPushButton::clicked, this, [this] {
        design(QStringLiteral("DLTCPrint.rmf"), QStringLiteral("RMDLCTPrint"),
               QStringLiteral("SELECT * FROM S_PrintList WHERE PrintType = 4"));
    });
    connect(btnChangeDesign, &QPushButton::clicked, this, [this] {
        design(QStringLiteral("ZTPrint.rmf"), QStringLiteral("RMDLZH"),
               QStringLiteral("SELECT * FROM S_PrintList WHERE PrintType = 5"));
    });
}

void TFrmPrintSet::FormShow()
{
    TFrmBase::FormShow();
    fillTree();
    load();
    choose(cbFloorPrinter, zq::Registry::read(QStringLiteral("DLPrint")));
    choose(cbTablePrinter, zq::Registry::read(QStringLiteral("PBPrint")));
}

void TFrmPrintSet::fillTree()
{
    tvDepartments->clear();
    auto *all = new QTreeWidgetItem(tvDepartments, {QStringLiteral("全部")});
    all->setData(0, Qt::UserRole, QVariant());
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID, DepName FROM B_DepartMent ORDER BY DepID"), {}, &q)) {
        Messenger::current().error(m_db.lastError());
        return;
    }
    while (q.next()) {
        auto *item = new QTreeWidgetItem(tvDepartments, {q.value(1).toString()});
        item->setData(0, Qt::UserRole, q.value(0).toLongLong());
    }
}

void TFrmPrintSet::load()
{
    m_rows.clear();
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID, B_DepartMentAut_ID, DepC_ID, DepCName, Remark, MPrint, SPrint "
                                  "FROM B_DepartMentChuPin ORDER BY DepC_ID, Aut_ID"),
                   {}, &q)) {
        Messenger::current().error(m_db.lastError());
        return;
    }
    while (q.next()) {
        Row r;
        r.id = q.value(0).toLongLong();
        r.department = q.value(1).isNull() ? QVariant() : QVariant(q.value(1).toLongLong());
        r.code = q.value(2).toString();
        r.name = q.value(3).toString();
        r.remark = q.value(4).toString();
        r.mainPrinter = q.value(5).toString();
        r.backupPrinter = q.value(6).toString();
        m_rows.append(r);
    }
    showRows();
}

void TFrmPrintSet::showRows()
{
    m_filling = true;
    grdDepartments->setRowCount(0);
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &r = m_rows.at(i);
        if (!m_filter.isNull() && (r.department.isNull() || r.department.toLongLong() != m_filter.toLongLong()))
            continue;
        const int g = grdDepartments->rowCount();
        grdDepartments->insertRow(g);
        const QStringList cells = {r.code, r.name, r.remark, r.mainPrinter, r.backupPrinter};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            item->setData(Qt::UserRole, i);
            grdDepartments->setItem(g, c, item);
        }
    }
    lblCount->setText(QStringLiteral("总量：%1").arg(grdDepartments->rowCount()));
    m_filling = false;
    if (grdDepartments->rowCount() > 0)
        grdDepartments->setCurrentCell(0, 0);
    currentChanged();
}

int TFrmPrintSet::currentIndex() const
{
    const int g = grdDepartments->currentRow();
    if (g < 0 || !grdDepartments->item(g, 0))
        return -1;
    return grdDepartments->item(g, 0)->data(Qt::UserRole).toInt();
}

void TFrmPrintSet::currentChanged()
{
    if (m_filling)
        return;
    const int i = currentIndex();
    m_filling = true;
    lblCode->setText(i >= 0 ? m_rows.at(i).code : QString());
    lblName->setText(i >= 0 ? m_rows.at(i).name : QString());
    choose(cbMainPrinter, i >= 0 ? m_rows.at(i).mainPrinter : QString());
    choose(cbBackupPrinter, i >= 0 ? m_rows.at(i).backupPrinter : QString());
    m_filling = false;
}

void TFrmPrintSet::printerChosen()
{
    if (m_filling)
        return;
    const int i = currentIndex();
    if (i < 0)
        return;
    Row &r = m_rows[i];
    r.mainPrinter = cbMainPrinter->currentText();
    r.backupPrinter = cbBackupPrinter->currentText();
    r.dirty = true;
    const int g = grdDepartments->currentRow();
    grdDepartments->item(g, 3)->setText(r.mainPrinter);
    grdDepartments->item(g, 4)->setText(r.backupPrinter);
}

void TFrmPrintSet::clearPrinters()
{
    const int i = currentIndex();
    if (i < 0)
        return;
    m_filling = true;
    cbMainPrinter->setCurrentIndex(0);
    cbBackupPrinter->setCurrentIndex(0);
    m_filling = false;
    printerChosen();
}

bool TFrmPrintSet::hasPendingChanges() const
{
    for (const Row &r : m_rows)
        if (r.dirty)
            return true;
    return false;
}

void TFrmPrintSet::btnSaveClick()
{
    Transaction tx(m_db);
    bool ok = tx.isActive();
    for (const Row &r : m_rows) {
        if (!ok)
            break;
        if (r.dirty)
            ok = m_db.exec(QStringLiteral("UPDATE B_DepartMentChuPin SET MPrint = ?, SPrint = ? WHERE Aut_ID = ?"),
                           {r.mainPrinter, r.backupPrinter, r.id});
    }
    if (!ok || !tx.commit()) {
        Messenger::current().error(QStringLiteral("保存出错，请检查！"));
        return;
    }
    for (Row &r : m_rows)
        r.dirty = false;
    Messenger::current().info(QStringLiteral("保存成功"));
}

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

void TFrmPrintSet::design(const QString &file, const QString &dataSet, const QString &sql)
{
    QSqlQuery q = m_db.newQuery();
    q.setForwardOnly(false);
    zq::printing::DataSet sample;
    if (q.exec(sql))
        sample = zq::printing::DataSet::fromQuery(q);
    showTemplateDesigner(this, file, dataSet, sample);
}

} // namespace zq::kitchenprint

#include "moc_FrmPrintSet.cpp"
