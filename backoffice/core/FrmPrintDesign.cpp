/*
 * Lets an operator preview, print, design, add and delete the print formats of one print tag, with
 * a small extra dialog that asks for a new format's name. InitForPrintTag binds the caller's data
 * sets and variables to m_report, brings the catalogue in step with the tag's folder, fills the
 * list and previews a row. The handlers then work from two pieces of shared state that can differ:
 * the list's current row, and CurrentFormatFile, the file last loaded into m_report.
 * InitForPrintTag reads CallerForm and RightsMask, so both must be set before it runs.
 */
#include "FrmPrintDesign.h"

#include "DataGrid.h"
#include "Messenger.h"
#include "Modules.h"
#include "Options.h"
#include "PrintCatalog.h"
#include "PrintHelpers.h"
#include "ReportDesigner.h"
#include "ReportPreview.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using zq::core::ModuleDispatcher;
using zq::core::Messenger;
using zq::core::PrintCatalog;
using zq::core::PrintHelpers;

namespace {

// These values sit on the title item in column 0, so the row helpers look there whichever column
// is current.
enum Role { IdRole = Qt::UserRole + 1, FileRole, SysRole };

// Numbered messages go through the dispatcher's hook, as HasRight's "1064" does.
void showMessage(const QString &id)
{
    // With no hook installed the message is dropped.
    if (ModuleDispatcher::showMessage)
        ModuleDispatcher::showMessage(id, false);
}

// Sets the member through the reference and also returns it, so a button can be created inside an
// addWidget call.
QPushButton *button(QWidget *parent, QPushButton *&member, const char *name, const QString &text)
{
    member = new QPushButton(text, parent);
    member->setObjectName(QLatin1String(name));
    return member;
}

} // namespace

// --- 新加 ----------------------------------------------------------------------

TFrmPrintDesignAdd::TFrmPrintDesignAdd(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmPrintDesignAdd"));
    setWindowTitle(QStringLiteral("新加"));
    auto *lay = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("格式名称"), this));
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    row->addWidget(edtName);
    lay->addLayout(row);

    gbKind = new QGroupBox(QStringLiteral("格式类型"), this);
    gbKind->setObjectName(QStringLiteral("gbKind"));
    auto *kinds = new QHBoxLayout(gbKind);
    rbSelected = new QRadioButton(QStringLiteral("选定格式"), gbKind);
    rbSelected->setObjectName(QStringLiteral("rbSelected"));
    // A copy of the shown format is the default, so blank() is false until the operator chooses
    // otherwise. The two radio buttons exclude each other because they share gbKind as parent.
    rbSelected->setChecked(true);
    rbBlank = new QRadioButton(QStringLiteral("空白格式"), gbKind);
    rbBlank->setObjectName(QStringLiteral("rbBlank"));
    kinds->addWidget(rbSelected);
    kinds->addWidget(rbBlank);
    lay->addWidget(gbKind);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button(this, btnOK, "btnOK", QStringLiteral("确定")));
    buttons->addWidget(button(this, btnClose, "btnClose", QStringLiteral("关闭")));
    lay->addLayout(buttons);
    // Push buttons in a QDialog are auto-default, so Enter in the name field would otherwise press
    // one of them.
    btnOK->setAutoDefault(false);
    btnClose->setAutoDefault(false);

    connect(btnOK, &QPushButton::clicked, this, &TFrmPrintDesignAdd::btnOKClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Trimming makes a name of nothing but spaces count as empty in btnOKClick.
QString TFrmPrintDesignAdd::formatName() const
{
    return edtName->text().trimmed();
}

bool TFrmPrintDesignAdd::blank() const
{
    return rbBlank->isChecked();
}

// An empty name keeps the dialog open with the focus back in the field. addClick looks at
// Confirmed and not at the result of exec, so it must be set before the dialog closes; closing by
// any other way leaves it false.
void TFrmPrintDesignAdd::btnOKClick()
{
    if (formatName().isEmpty()) {
        showMessage(QStringLiteral("1069"));
        edtName->setFocus();
        return;
    }
    Confirmed = true;
    accept();
}

// --- 打印设置 --------------------------------------------------------------------

TFrmPrintDesign::TFrmPrintDesign(zq::Db &db, const zq::core::Options &options, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_options(options)
{
    // The database and the options are held by reference and must outlive the dialog. Only widgets
    // and connections are made here: the formats come with InitForPrintTag and the module tree
    // with FormShow.
    setObjectName(QStringLiteral("FrmPrintDesign"));
    setWindowTitle(QStringLiteral("打印设置"));
    setWindowState(windowState() | Qt::WindowMaximized);
    resize(1000, 700);

    auto *main = new QHBoxLayout(this);

    // Left: the formats of the tag and (hidden) the printing modules.
    pcLeft = new QTabWidget(this);
    pcLeft->setObjectName(QStringLiteral("pcLeft"));
    pcLeft->setMaximumWidth(320);
    tsFormat = new QWidget(pcLeft);
    tsFormat->setObjectName(QStringLiteral("tsFormat"));
    auto *fl = new QVBoxLayout(tsFormat);
    gbFormat = new QGroupBox(tsFormat);
    gbFormat->setObjectName(QStringLiteral("gbFormat"));
    auto *gl = new QVBoxLayout(gbFormat);
    qryPrint = new QStandardItemModel(0, 2, this);
    qryPrint->setObjectName(QStringLiteral("qryPrint"));
    qryPrint->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("默认")});
    grdFormat = new zq::widgets::DataGrid(gbFormat);
    grdFormat->setObjectName(QStringLiteral("grdFormat"));
    grdFormat->setModel(qryPrint);
    grdFormat->verticalHeader()->setDefaultSectionSize(30);
    grdFormat->verticalHeader()->hide();
    grdFormat->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdFormat->setSelectionMode(QAbstractItemView::SingleSelection);
    grdFormat->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // Makes the grid emit customContextMenuRequested, so that showContextMenu can decide row by
    // row whether a menu appears.
    grdFormat->setContextMenuPolicy(Qt::CustomContextMenu);
    gl->addWidget(grdFormat);
    fl->addWidget(gbFormat);
    auto *lb = new QHBoxLayout;
    lb->addWidget(button(tsFormat, btnDesign, "btnDesign", QStringLiteral("设计")));
    lb->addWidget(button(tsFormat, btnAdd, "btnAdd", QStringLiteral("新加")));
    fl->addLayout(lb);
    pcLeft->addTab(tsFormat, QStringLiteral("打印格式"));

    tsModule = new QWidget(pcLeft);
    tsModule->setObjectName(QStringLiteral("tsModule"));
    auto *ml = new QVBoxLayout(tsModule);
    tvModule = new QTreeWidget(tsModule);
    tvModule->setObjectName(QStringLiteral("tvModule"));
    tvModule->setHeaderHidden(true);
    ml->addWidget(tvModule);
    pcLeft->addTab(tsModule, QStringLiteral("打印模块"));
    // Index 1 is tsModule because it was added second; changing the order of the addTab calls
    // would hide the wrong tab.
    pcLeft->setTabVisible(1, false);
    main->addWidget(pcLeft);

    popFormat = new QMenu(this);
    popFormat->setObjectName(QStringLiteral("popFormat"));
    actDelete = popFormat->addAction(QStringLiteral("删除格式"));
    actDelete->setObjectName(QStringLiteral("actDelete"));

    // Right: the caller's caption, the preview and the commands.
    auto *right = new QVBoxLayout;
    lblTitle = new QLabel(this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    lblTitle->setAlignment(Qt::AlignCenter);
    QFont f = lblTitle->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    lblTitle->setFont(f);
    right->addWidget(lblTitle);
    Preview = new zq::printing::ReportPreview(this);
    Preview->setObjectName(QStringLiteral("Preview"));
    right->addWidget(Preview, 1);
    auto *rb = new QHBoxLayout;
    rb->addStretch();
    rb->addWidget(button(this, btnPreview, "btnPreview", QStringLiteral("预览(Ctrl+O)")));
    rb->addWidget(button(this, btnPrint, "btnPrint", QStringLiteral("打印(Ctrl+P)")));
    rb->addWidget(button(this, btnHelp, "btnHelp", QStringLiteral("帮助")));
    rb->addWidget(button(this, btnExit, "btnExit", QStringLiteral("退出")));
    right->addLayout(rb);
    main->addLayout(right, 1);
    btnPreview->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    btnPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    // Enter must not trigger a command here, as it could with auto-default buttons.
    for (QPushButton *b : {btnDesign, btnAdd, btnPreview, btnPrint, btnHelp, btnExit})
        b->setAutoDefault(false);

    connect(btnPreview, &QPushButton::clicked, this, &TFrmPrintDesign::previewClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmPrintDesign::printClick);
    connect(btnDesign, &QPushButton::clicked, this, &TFrmPrintDesign::designClick);
    connect(btnAdd, &QPushButton::clicked, this, &TFrmPrintDesign::addClick);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(actDelete, &QAction::triggered, this, &TFrmPrintDesign::deleteFormat);
    // The view has made the clicked row current by the time it emits the signal, so previewClick
    // can rely on currentRow. Moving with the arrow keys emits neither signal, so the current row
    // may then differ from the format shown until a preview is asked for.
    connect(grdFormat, &QAbstractItemView::clicked, this, [this] { previewClick(); });
    connect(grdFormat, &QAbstractItemView::doubleClicked, this, [this] { previewClick(); });
    connect(grdFormat, &QWidget::customContextMenuRequested, this, &TFrmPrintDesign::showContextMenu);
    connect(qryPrint, &QStandardItemModel::itemChanged, this, &TFrmPrintDesign::listItemChanged);
    // The node number that fillModules stored on the item serves as the print tag, so a click
    // switches the whole dialog to that tag.
    connect(tvModule, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *it) {
        if (it)
            InitForPrintTag(QString::number(it->data(0, Qt::UserRole).toInt()));
    });
}

TFrmPrintDesign::~TFrmPrintDesign() = default;

void TFrmPrintDesign::FormShow()
{
    fillModules();
}

// May be called again to switch tags, since data sets, variables, folder and list are all
// replaced. When no folder can be used, the list and the preview end up empty and FormatFolder
// stays empty, which previewClick, designClick and addClick test before they act.
void TFrmPrintDesign::InitForPrintTag(const QString &tag)
{
    // CallerForm is a QPointer and turns null when that window is destroyed. The data sets are
    // then dropped, while the captions keep their last text.
    if (CallerForm) {
        const QString caption = CallerForm->windowTitle();
        lblTitle->setText(caption);
        gbFormat->setTitle(caption);
        m_dataSets = PrintHelpers::callerDataSets(CallerForm, true);
    } else {
        m_dataSets.clear();
    }
    // Cleared first, so that a data set known only to the previous tag does not stay bound to the
    // report.
    m_report.clearDataSets();
    for (auto it = m_dataSets.cbegin(); it != m_dataSets.cend(); ++it)
        m_report.setDataSet(it.key(), it.value());
    m_variables = PrintHelpers::reportVariables(m_options);
    // Inserting a map replaces equal keys, so the caller's value wins: if both maps hold X, as 1
    // from the options and 2 from the caller, the report gets 2. The merged map is kept because
    // openDesigner passes it on as well.
    m_variables.insert(PrintHelpers::callerVariables(CallerForm));
    m_report.clearVariables();
    for (auto it = m_variables.cbegin(); it != m_variables.cend(); ++it)
        m_report.setVariable(it.key(), it.value());

    // Done here and not in the constructor because RightsMask is assigned only after construction.
    applyRights();
    // refreshList and addFormat query the catalogue by this text, so it has to be set before
    // either runs.
    m_tagText = tag;
    // A file name left from the previous tag would otherwise be looked up in the new folder.
    CurrentFormatFile.clear();
    FormatFolder = PrintCatalog::formatFolder(tag);
    // A folder that cannot be made leaves the designer empty.
    if (FormatFolder.isEmpty() || !QDir().mkpath(FormatFolder)) {
        // Emptied before refreshList, which then skips the query and only clears the list.
        FormatFolder.clear();
        refreshList();
        m_report.clear();
        Preview->setReport(nullptr);
        Preview->setPages({});
        return;
    }
    // A tag that is not a number gives 0 here, while m_tagText keeps the original text.
    Tag = tag.toInt();
    PrintCatalog catalog(m_db);
    // A failed synchronisation is reported but does not stop the dialog; the list is still read
    // from the catalogue.
    if (!catalog.syncWithFolder(tag, FormatFolder, &CurrentFormatFile))
        Messenger::current().error(catalog.lastError(), QStringLiteral("错误"));
    refreshList();

    // The first default format, else the first one.
    int row = 0;
    // With marks off, on, on the loop stops at row 1. With no mark at all, row stays 0.
    for (int r = 0; r < qryPrint->rowCount(); ++r) {
        if (qryPrint->item(r, 1)->checkState() == Qt::Checked) {
            row = r;
            break;
        }
    }
    // previewClick reads the current row, so the row has to be selected first. With no rows, the
    // report and preview are emptied so that nothing of the previous tag remains visible.
    if (qryPrint->rowCount() > 0) {
        setCurrentRow(row);
        previewClick();
    } else {
        m_report.clear();
        Preview->setReport(nullptr);
        Preview->setPages({});
    }
}

// Closes the list to editing as a whole; refreshList repeats the same right on the single items,
// which also covers the check box.
void TFrmPrintDesign::applyRights()
{
    // Titles and the default mark are part of the print formats.
    const bool edit = ModuleDispatcher::HasRight(ModuleDispatcher::EditPrint, RightsMask, false);
    grdFormat->setEditTriggers(edit ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                         | QAbstractItemView::SelectedClicked
                                    : QAbstractItemView::NoEditTriggers);
}

// Removing the rows drops the current index too, so a caller that needs a selection passes an id
// or calls setCurrentRow afterwards. An id that is not found selects nothing. Selecting a row here
// does not load its format into the preview.
void TFrmPrintDesign::refreshList(int selectId)
{
    // Keeps listItemChanged from writing to the catalogue while the rows are rebuilt.
    m_loading = true;
    qryPrint->removeRows(0, qryPrint->rowCount());
    QList<zq::core::PrintFormat> rows;
    // Without a folder, or when the query fails, the list stays empty.
    if (!FormatFolder.isEmpty() && PrintCatalog(m_db).formats(m_tagText, &rows)) {
        const bool edit = ModuleDispatcher::HasRight(ModuleDispatcher::EditPrint, RightsMask, false);
        for (const zq::core::PrintFormat &row : std::as_const(rows)) {
            auto *title = new QStandardItem(row.title);
            title->setData(row.id, IdRole);
            title->setData(row.fileName, FileRole);
            title->setData(row.isSys, SysRole);
            title->setEditable(edit);
            auto *def = new QStandardItem;
            // An item that is not checkable still shows its check state, so the default mark stays
            // visible without the right but cannot be toggled.
            def->setCheckable(edit);
            def->setEditable(false);
            def->setCheckState(row.isDefault ? Qt::Checked : Qt::Unchecked);
            qryPrint->appendRow({title, def});
        }
    }
    m_loading = false;
    if (selectId >= 0) {
        for (int r = 0; r < qryPrint->rowCount(); ++r)
            if (rowId(r) == selectId)
                setCurrentRow(r);
    }
}

// Writes each edit to the catalogue at once; there is no separate save step. Column 0 is the title
// and the other column the default mark, so ticking the box of a row with id 7 calls setDefault(7,
// true).
void TFrmPrintDesign::listItemChanged(QStandardItem *item)
{
    if (m_loading || !item)
        return;
    const int id = rowId(item->row());
    PrintCatalog catalog(m_db);
    const bool ok = item->column() == 0 ? catalog.setTitle(id, item->text())
                                        : catalog.setDefault(id, item->checkState() == Qt::Checked);
    if (!ok)
        Messenger::current().error(catalog.lastError(), QStringLiteral("错误"));
}

// Gives -1 when no row is current, a value that canDeleteRow and previewClick turn away.
int TFrmPrintDesign::currentRow() const
{
    const QModelIndex i = grdFormat->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// A row out of range is ignored and leaves the selection as it was.
void TFrmPrintDesign::setCurrentRow(int row)
{
    if (row >= 0 && row < qryPrint->rowCount())
        grdFormat->setCurrentIndex(qryPrint->index(row, 0));
}

// Returns -1 for a row that does not exist, which refreshList takes as "select nothing".
int TFrmPrintDesign::rowId(int row) const
{
    const QStandardItem *it = qryPrint->item(row, 0);
    return it ? it->data(IdRole).toInt() : -1;
}

QString TFrmPrintDesign::rowFileName(int row) const
{
    const QStandardItem *it = qryPrint->item(row, 0);
    return it ? it->data(FileRole).toString() : QString();
}

bool TFrmPrintDesign::rowIsSys(int row) const
{
    const QStandardItem *it = qryPrint->item(row, 0);
    return it && it->data(SysRole).toBool();
}

// The range test is needed besides the system flag: rowIsSys returns false for a row that does not
// exist, so row -1 would otherwise pass as deletable.
bool TFrmPrintDesign::canDeleteRow(int row) const
{
    return row >= 0 && row < qryPrint->rowCount() && !rowIsSys(row);
}

void TFrmPrintDesign::showContextMenu(const QPoint &pos)
{
    const QModelIndex i = grdFormat->indexAt(pos);
    if (!i.isValid())
        return;
    // deleteFormat works on the current row and knows nothing of the mouse position, so the row
    // under the pointer must become current before the menu opens.
    setCurrentRow(i.row());
    // The position is relative to the viewport and not to the grid with its header, so the
    // viewport has to do the conversion.
    if (canDeleteRow(i.row()))
        popFormat->popup(grdFormat->viewport()->mapToGlobal(pos));
}

// Expects FormatFolder and CurrentFormatFile to be set. The order matters: prepare builds the
// pages from the loaded template, and only then can they be handed to the preview.
void TFrmPrintDesign::loadCurrent()
{
    PrintHelpers::loadTemplate(m_report, FormatFolder, CurrentFormatFile, CallerForm);
    m_report.prepare();
    Preview->setReport(&m_report);
    Preview->setPages(m_report.pages());
}

// Makes the current row's file the loaded format. Without a folder or a current row it leaves the
// preview as it is.
void TFrmPrintDesign::previewClick()
{
    const int row = currentRow();
    if (FormatFolder.isEmpty() || qryPrint->rowCount() == 0 || row < 0)
        return;
    CurrentFormatFile = rowFileName(row);
    loadCurrent();
}

// Prints m_report, that is the format last loaded, even if another row has become current since. A
// missing right, an empty report or a missing printer ends the call with the dialog still open.
void TFrmPrintDesign::printClick()
{
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Print, RightsMask, true))
        return;
    if (qryPrint->rowCount() == 0 || m_report.pageCount() == 0)
        return;
    if (!zq::core::PrintOutput::current().hasPrinter()) {
        // The dialog stays open: its preview can still be saved as PDF.
        Messenger::current().numbered(QStringLiteral("1355"), false, this);
        return;
    }
    if (!zq::core::PrintOutput::current().print(m_report, lblTitle->text()))
        Messenger::current().error(zq::core::printFailure(m_report), QStringLiteral("打印"));
    m_report.prepare();
    accept();
}

// Opens the format shown in the preview, not the list's current row.
void TFrmPrintDesign::designClick()
{
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::EditPrint, RightsMask, true))
        return;
    if (FormatFolder.isEmpty() || CurrentFormatFile.isEmpty())
        return;
    openDesigner(CurrentFormatFile);
}

// Runs the designer on one file of FormatFolder. It does not check the edit right itself;
// designClick and addClick do so before calling.
void TFrmPrintDesign::openDesigner(const QString &fileName)
{
    // The name becomes part of a path that is written to a few lines below, so it is checked
    // before anything is opened.
    if (!PrintCatalog::isSafeFileName(fileName)) {
        Messenger::current().error(QStringLiteral("打印格式文件名无效：%1").arg(fileName), QStringLiteral("打印"));
        return;
    }
    // Plain joining relies on the folder ending in a separator: rep/12/ and a file named a give
    // rep/12/a.
    const QString path = FormatFolder + fileName;

    QDialog dlg(this);
    dlg.setObjectName(QStringLiteral("dlgDesigner"));
    dlg.setWindowTitle(QStringLiteral("设计 - %1").arg(fileName));
    dlg.setWindowState(dlg.windowState() | Qt::WindowMaximized);
    dlg.resize(1100, 760);
    auto *lay = new QVBoxLayout(&dlg);
    auto *designer = new zq::printing::ReportDesigner(&dlg);
    designer->setObjectName(QStringLiteral("Designer"));
    lay->addWidget(designer);
    // The designer gets the same variables and data sets as m_report.
    designer->setVariables(m_variables);
    for (auto it = m_dataSets.cbegin(); it != m_dataSets.cend(); ++it)
        designer->setDataSet(it.key(), it.value());
    if (designer->load(path)) {
        // Written back at once so the file is in the current format.
        if (!designer->save(path)) {
            zq::core::logDetail(designer->report());
            Messenger::current().error(designer->userMessage(), QStringLiteral("打印"));
        }
    } else {
        // An unreadable file is not overwritten unless the operator saves.
        zq::core::logDetail(designer->report());
        Messenger::current().error(designer->userMessage(), QStringLiteral("打印"));
    }
    // Blocks until the designer is closed, so the file is in its final state for the reload that
    // follows.
    dlg.exec();

    // Show what the designer left in the file.
    if (CurrentFormatFile == fileName)
        loadCurrent();
}

// The right and the folder are tested before the operator is asked for a name.
void TFrmPrintDesign::addClick()
{
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::EditPrint, RightsMask, true))
        return;
    if (FormatFolder.isEmpty())
        return;
    TFrmPrintDesignAdd add(this);
    add.exec();
    if (!add.Confirmed)
        return;
    // addFormat has made the new file the current one, so the designer opens the new format and
    // not the one it was copied from.
    if (addFormat(add.formatName(), add.blank()))
        openDesigner(CurrentFormatFile);
}

// Returns true only when the catalogue reports the format as added; the new format is then
// selected and shown. A title of only spaces is refused without a message.
bool TFrmPrintDesign::addFormat(const QString &title, bool blank)
{
    if (FormatFolder.isEmpty() || title.trimmed().isEmpty())
        return false;
    // A blank format, or a copy of the one shown.
    auto write = [&](const QString &path, QString *error) {
        // A fresh report receives just the template, so the data sets and variables bound to
        // m_report are not set on the copy.
        zq::printing::Report copy;
        if (!blank)
            copy.setReportTemplate(m_report.reportTemplate());
        if (copy.save(path))
            return true;
        zq::core::logDetail(copy);
        *error = copy.userMessage();
        return false;
    };
    // The catalogue calls write with the target path and takes the error text from it. write
    // captures locals by reference, so it is valid only during this call.
    const PrintCatalog::Added added = PrintCatalog(m_db).addFormat(m_tagText, FormatFolder, title, write);
    switch (added.outcome) {
    case PrintCatalog::Added::Outcome::Added:
        break;
    case PrintCatalog::Added::Outcome::FileError:
        Messenger::current().error(added.error, QStringLiteral("打印"));
        return false;
    case PrintCatalog::Added::Outcome::DatabaseError:
        Messenger::current().error(added.error, QStringLiteral("错误"));
        return false;
    }
    // Set before loadCurrent, which reads it. refreshList merely selects the new row.
    CurrentFormatFile = added.fileName;
    refreshList(added.id);
    loadCurrent();
    return true;
}

// Deletes the current row's format, and tests the row again because this public slot can also be
// reached without the context menu.
void TFrmPrintDesign::deleteFormat()
{
    const int row = currentRow();
    if (!canDeleteRow(row))
        return;
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::EditPrint, RightsMask, true))
        return;
    const QString fileName = rowFileName(row);
    // The format in the preview cannot be deleted. A left click loads a row, while a right click
    // only makes it current, so a format is deleted by right-clicking it while another one is
    // shown.
    if (fileName == CurrentFormatFile) {
        showMessage(QStringLiteral("1070"));
        return;
    }
    PrintCatalog catalog(m_db);
    switch (catalog.removeFormat(FormatFolder, rowId(row), fileName)) {
    case PrintCatalog::Removal::Removed:
        break;
    case PrintCatalog::Removal::UnsafeName:
        Messenger::current().error(QStringLiteral("打印格式文件名无效：%1").arg(fileName), QStringLiteral("打印"));
        return;
    case PrintCatalog::Removal::FileKept:
        return;
    // Unlike the two cases above, this one goes on to refresh, so that the list shows what the
    // catalogue holds after the failure.
    case PrintCatalog::Removal::DatabaseError:
        Messenger::current().error(catalog.lastError(), QStringLiteral("错误"));
        break;
    }
    // Finds the id of the format still shown, before refreshList discards the rows. With ids 4, 7
    // and 9 and the file of 4 in the preview, deleting 7 leaves keep at 4 and that row becomes
    // current again.
    int keep = -1;
    for (int r = 0; r < qryPrint->rowCount(); ++r)
        if (rowFileName(r) == CurrentFormatFile)
            keep = rowId(r);
    refreshList(keep);
}

void TFrmPrintDesign::fillModules()
{
    if (m_modulesFilled)
        return;
    // Set before the query, so the tree is filled at most once for each dialog, whatever the query
    // returns.
    m_modulesFilled = true;
    tvModule->clear();
    QList<zq::core::PrintModule> modules;
    if (!PrintCatalog(m_db).printModules(m_options.ModuleFilter, &modules))
        return;
    // Two passes are used because a child may be listed before its parent. The first creates all
    // items and the second attaches them; until then no tree owns them.
    QHash<int, QTreeWidgetItem *> nodes;
    QList<QPair<int, QTreeWidgetItem *>> pending;
    for (const zq::core::PrintModule &m : std::as_const(modules)) {
        auto *it = new QTreeWidgetItem(QStringList{m.name});
        it->setData(0, Qt::UserRole, m.node);
        // If a node number occurs twice, the later item becomes the parent for its children, but
        // both items are still shown.
        nodes.insert(m.node, it);
        pending << qMakePair(m.parentNode, it);
    }
    for (const auto &p : std::as_const(pending)) {
        QTreeWidgetItem *parent = nodes.value(p.first);
        // An unknown parent, or an item naming itself as parent, leads to the top level. With node
        // 10 under 0 and node 11 under 10, 0 is not in the hash, so 10 goes to the top and 11
        // below it.
        if (parent && parent != p.second)
            parent->addChild(p.second);
        else
            tvModule->addTopLevelItem(p.second);
    }
}

// The fields are set before InitForPrintTag, which reads them, and exec comes last so that the
// dialog appears with its preview loaded. The caller is both the parent and the source of the
// data.
void TFrmPrintDesign::OpenForTag(zq::Db &db, const zq::core::Options &options, int tag, int rightsMask,
                                 QWidget *caller)
{
    TFrmPrintDesign dlg(db, options, caller);
    dlg.RightsMask = rightsMask;
    dlg.Tag = tag;
    dlg.CallerForm = caller;
    dlg.InitForPrintTag(QString::number(tag));
    dlg.exec();
}

#include "moc_FrmPrintDesign.cpp"
