/*
 * Runs two back-office windows, one for daily special prices and one for cash coupons, plus the
 * dialog that generates a numbered series of coupons. Each list window loads its records into
 * m_rows, shows a selection of them through the index list m_view, and copies the editor boxes
 * back into the current record with postEditor. While code fills the grid or the boxes, m_showing
 * keeps the change signals from posting half-filled values. Edits stay in memory until the save
 * button, and a reload drops them. The coupon window's second tab works on its own lists. At the
 * end both list windows are registered under their module tags.
 */
#include "FrmSpecials.h"

#include "AdminGate.h"
#include "CanYinPublic.h"
#include "Clock.h"
#include "DM.h"
#include "DataGrid.h"
#include "FrmBOMSelChuPin.h"
#include "GridExporter.h"
#include "GridLayouts.h"
#include "Messages.h"
#include "Messenger.h"
#include "MemberModules.h"
#include "Modules.h"
#include "ValueRights.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace zq;
using namespace zq::members;

namespace {

bool say(const QString &id, QWidget *parent)
{
    return core::showNumberedMessage(id, false, parent);
}

// A numbered message naming a coupon ("%1" in its text, else appended).
void sayNaming(const QString &id, const QString &what)
{
    // The text may or may not have a place for the name. With the name C001, a text "A %1 B"
    // becomes "A C001 B", while a plain "A" becomes "A：C001".
    QString text = core::Messages::getLanguageText(QStringLiteral("china"), id);
    text = text.contains(QLatin1String("%1")) ? text.arg(what) : text + QStringLiteral("：") + what;
    core::Messenger::current().error(text);
}

// Tests one right and, if it is lacking, tells the user with message 1064. The handlers call it
// before they touch any data and return at once on false, so they need no message of their own.
bool allowed(int bit, int mask, QWidget *parent)
{
    if (rights::has(mask, bit))
        return true;
    say(QStringLiteral("1064"), parent);
    return false;
}

const Clock &deskClock()
{
    // Without golPub the system clock serves, so the windows can still fill their date boxes.
    return core::golPub ? core::golPub->clock() : Clock::system();
}

// Creates the item on the heap; the model owns it once it is passed to setItem or appendRow. Cells
// are not editable, since values change through the editor boxes and fillRow.
QStandardItem *item(const QString &text)
{
    auto *i = new QStandardItem(text);
    i->setEditable(false);
    return i;
}

QString dateText(const QDate &d)
{
    // An invalid date gives an empty cell, so a record without a date can still be listed.
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString timeText(const QDateTime &t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
}

QString flagText(bool on)
{
    return on ? QStringLiteral("√") : QString();
}

void applyLayout(widgets::DataGrid &grid, const QString &key)
{
    // The layout is optional: without an open ConDit the grid just keeps its default columns, and
    // no message appears.
    if (core::DM && core::DM->ConDit.isOpen())
        core::GridLayouts::ApplyGridLayout(core::DM->ConDit, grid, key);
}
void saveLayout(widgets::DataGrid &grid, const QString &key)
{
    // Same condition as for applying, so closing a window without an open layout database stores
    // nothing.
    if (core::DM && core::DM->ConDit.isOpen())
        core::GridLayouts::SaveGridLayout(core::DM->ConDit, grid, key);
}

widgets::DataGrid *makeGrid(QWidget *parent, const QString &name, QStandardItemModel *model)
{
    auto *g = new widgets::DataGrid(parent);
    g->setObjectName(name);
    // The model has to be set here, before the constructors connect to selectionModel(): the view
    // creates that object with the model, and setting another model later would replace it and cut
    // those connections off.
    g->setModel(model);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole rows, one at a time, because the click handlers work on the row of the current cell
    // alone.
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    return g;
}

// "打印" with "预览" / "打印", "导出" with the four kinds.
template <typename Form>
void wirePrintAndExport(Form *f, QPushButton *print, QPushButton *exp)
{
    // The menus have the buttons as parents because setMenu does not take ownership; this way they
    // are destroyed with the buttons. Form must offer previewClick, printClick and
    // exportClick(int).
    auto *pm = new QMenu(print);
    pm->addAction(QStringLiteral("预览"), f, &Form::previewClick);
    pm->addAction(QStringLiteral("打印"), f, &Form::printClick);
    print->setMenu(pm);
    auto *em = new QMenu(exp);
    // The number is the export kind, and it goes unchanged through exportClick to the file
    // extension and the exporter. The menu follows the order of this array, not the numbers:
    // choosing "导出WORD" calls exportClick(4).
    const std::array<std::pair<const char *, int>, 4> kinds{
        {{"导出EXCEL", 5}, {"导出WORD", 4}, {"导出网页", 3}, {"导出文本", 1}}};
    for (const auto &[text, kind] : kinds) {
        // Copied to a plain variable because C++17 does not let a lambda capture a structured
        // binding.
        const int k = kind;
        em->addAction(QString::fromUtf8(text), f, [f, k] { f->exportClick(k); });
    }
    exp->setMenu(em);
}

QString defaultExportName(QWidget *parent, int kind)
{
    // Proposes "file1" with the extension of the chosen kind. A cancelled dialog returns an empty
    // string, which exportList takes as "do nothing".
    return QFileDialog::getSaveFileName(parent, QStringLiteral("导出"),
                                        QStringLiteral("file1") + widgets::GridExporter::extension(kind));
}

// Keys under which the column layouts are stored. Loading and saving use the same constant;
// changing a value makes a window lose sight of the layouts already stored under the old key.
const QString kSpecialsLayout = QStringLiteral("FrmBaseMRTJ");
const QString kTicketLayout = QStringLiteral("FrmBaseTicket");

// Preview, print and export of a list window: the same rights and routines for both windows.
void previewList(int tag, int mask, QWidget *w)
{
    // The right is tested first, so a user without it gets the message even when golPub is null.
    // With the right but without golPub the click has no effect.
    if (allowed(rights::Print, mask, w) && core::golPub)
        core::golPub->OpenPrintDesigner(tag, mask, w);
}

void printList(int tag, int mask, QWidget *w)
{
    // Uses the same Print right as the preview but goes straight to the default template, without
    // handing the rights on.
    if (allowed(rights::Print, mask, w) && core::golPub)
        core::golPub->PrintWithDefaultTemplate(tag, w);
}

void exportList(int mask, zq::widgets::DataGrid &grid, int kind, QWidget *w,
                const std::function<QString(QWidget *, int)> &fileName)
{
    if (!allowed(rights::Export, mask, w))
        return;
    // An empty function counts like a cancelled dialog: both leave the name empty, and nothing is
    // exported.
    const QString file = fileName ? fileName(w, kind) : QString();
    if (!file.isEmpty())
        core::GridLayouts::ExportGridToFile(grid, kind, file);
}

} // namespace

// --- TFrmBaseMRTJ ------------------------------------------------------------------

std::function<QString(QWidget *, int)> TFrmBaseMRTJ::exportFileName = &defaultExportName;

// Builds the widgets first and connects the signals last, so that setting start values does not
// trigger a load or a post. The records are loaded in FormShow, not here.
TFrmBaseMRTJ::TFrmBaseMRTJ(Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseMRTJ"));
    setWindowTitle(QStringLiteral("每日特价"));
    auto *top = new QVBoxLayout(this);

    auto *findRow = new QHBoxLayout;
    edtFindCode = new QLineEdit(this);
    edtFindCode->setObjectName(QStringLiteral("edtFindCode"));
    edtFindName = new QLineEdit(this);
    edtFindName->setObjectName(QStringLiteral("edtFindName"));
    btnFind = makeButton(this, QStringLiteral("btnFind"), QStringLiteral("查询"));
    findRow->addWidget(new QLabel(QStringLiteral("编号"), this));
    findRow->addWidget(edtFindCode);
    findRow->addWidget(new QLabel(QStringLiteral("名称"), this));
    findRow->addWidget(edtFindName);
    findRow->addWidget(btnFind);
    findRow->addStretch(1);
    top->addLayout(findRow);

    // The titles must stay in the same order as the texts in fillRow, which writes text number c
    // into column c. A new column needs a change in both places and in CCount.
    m_model = new QStandardItemModel(0, CCount, this);
    m_model->setObjectName(QStringLiteral("qryMRTJ"));
    m_model->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("单位"),
                                        QStringLiteral("原价"), QStringLiteral("特价"), QStringLiteral("开始日期"),
                                        QStringLiteral("结束日期"), QStringLiteral("有效时间"),
                                        QStringLiteral("结束时间"), QStringLiteral("有效"),
                                        QStringLiteral("特价说明")});
    grdList = makeGrid(this, QStringLiteral("grdList"), m_model);
    top->addWidget(new QLabel(QStringLiteral("特价列表"), this));
    top->addWidget(grdList, 1);

    auto *editor = new QGridLayout;
    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    // The code is not typed: it comes from the dish picker in dishClick, which fills the other
    // dish values of the record along with it.
    edtCode->setReadOnly(true);
    btnDish = makeButton(this, QStringLiteral("btnDish"), QStringLiteral("..."));
    lblName = new QLabel(this);
    lblName->setObjectName(QStringLiteral("lblName"));
    cmbUnit = new QComboBox(this);
    cmbUnit->setObjectName(QStringLiteral("cmbUnit"));
    // Editable, so that a record whose unit is not in the dish's list can still show it.
    cmbUnit->setEditable(true);
    edtTPrice = new QLineEdit(this);
    edtTPrice->setObjectName(QStringLiteral("edtTPrice"));
    lblSPrice = new QLabel(this);
    lblSPrice->setObjectName(QStringLiteral("lblSPrice"));
    dtBegin = new QDateEdit(this);
    dtBegin->setObjectName(QStringLiteral("dtBegin"));
    dtEnd = new QDateEdit(this);
    dtEnd->setObjectName(QStringLiteral("dtEnd"));
    for (auto *d : {dtBegin, dtEnd}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    tmBegin = new QTimeEdit(this);
    tmBegin->setObjectName(QStringLiteral("tmBegin"));
    tmEnd = new QTimeEdit(this);
    tmEnd->setObjectName(QStringLiteral("tmEnd"));
    for (auto *t : {tmBegin, tmEnd})
        t->setDisplayFormat(QStringLiteral("HH:mm"));
    chkForever = new QCheckBox(QStringLiteral("有效"), this);
    chkForever->setObjectName(QStringLiteral("chkForever"));
    const QStringList days{QStringLiteral("周一"), QStringLiteral("周二"), QStringLiteral("周三"), QStringLiteral("周四"),
                           QStringLiteral("周五"), QStringLiteral("周六"), QStringLiteral("周末")};
    auto *weekRow = new QHBoxLayout;
    // Index 0 is Monday and index 6 is Sunday, the same order as in the record's weeks array. The
    // object names count from one, so chkWeek[0] is named chkWeek1.
    for (int i = 0; i < 7; ++i) {
        chkWeek[size_t(i)] = new QCheckBox(days.at(i), this);
        chkWeek[size_t(i)]->setObjectName(QStringLiteral("chkWeek%1").arg(i + 1));
        weekRow->addWidget(chkWeek[size_t(i)]);
    }
    weekRow->addWidget(chkForever);
    edtMemo = new QLineEdit(this);
    edtMemo->setObjectName(QStringLiteral("edtMemo"));
    auto *dishRow = new QHBoxLayout;
    dishRow->addWidget(edtCode);
    dishRow->addWidget(btnDish);
    dishRow->addWidget(lblName, 1);
    editor->addWidget(new QLabel(QStringLiteral("出品"), this), 0, 0);
    editor->addLayout(dishRow, 0, 1, 1, 3);
    editor->addWidget(new QLabel(QStringLiteral("单位"), this), 1, 0);
    editor->addWidget(cmbUnit, 1, 1);
    editor->addWidget(new QLabel(QStringLiteral("特价"), this), 1, 2);
    editor->addWidget(edtTPrice, 1, 3);
    editor->addWidget(new QLabel(QStringLiteral("原价"), this), 1, 4);
    editor->addWidget(lblSPrice, 1, 5);
    editor->addWidget(new QLabel(QStringLiteral("开始日期"), this), 2, 0);
    editor->addWidget(dtBegin, 2, 1);
    editor->addWidget(new QLabel(QStringLiteral("结束日期"), this), 2, 2);
    editor->addWidget(dtEnd, 2, 3);
    editor->addWidget(new QLabel(QStringLiteral("有效时间"), this), 3, 0);
    editor->addWidget(tmBegin, 3, 1);
    editor->addWidget(new QLabel(QStringLiteral("结束时间"), this), 3, 2);
    editor->addWidget(tmEnd, 3, 3);
    editor->addLayout(weekRow, 4, 0, 1, 6);
    editor->addWidget(new QLabel(QStringLiteral("特价说明"), this), 5, 0);
    editor->addWidget(edtMemo, 5, 1, 1, 5);
    top->addLayout(editor);

    auto *bar = new QHBoxLayout;
    cbtAdd = makeButton(this, QStringLiteral("cbtAdd"), QStringLiteral("新增"));
    cbtSave = makeButton(this, QStringLiteral("cbtSave"), QStringLiteral("保存"));
    cbtDelete = makeButton(this, QStringLiteral("cbtDelete"), QStringLiteral("删除"));
    cbtCancel = makeButton(this, QStringLiteral("cbtCancel"), QStringLiteral("取消"));
    cbtPrint = makeButton(this, QStringLiteral("cbtPrint"), QStringLiteral("打印"));
    cbtExport = makeButton(this, QStringLiteral("cbtExport"), QStringLiteral("导出"));
    auto *cbtHelp = makeButton(this, QStringLiteral("cbtHelp"), QStringLiteral("帮助(&F1)"));
    cbtClose = makeButton(this, QStringLiteral("cbtClose"), QStringLiteral("关闭"));
    rbAll = new QRadioButton(QStringLiteral("全部"), this);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbValid = new QRadioButton(QStringLiteral("有效"), this);
    rbValid->setObjectName(QStringLiteral("rbValid"));
    rbInvalid = new QRadioButton(QStringLiteral("无效"), this);
    rbInvalid->setObjectName(QStringLiteral("rbInvalid"));
    // Checked before toggled is connected further down, so the constructor does not start a load.
    rbAll->setChecked(true);
    dtRef = new QDateEdit(this);
    dtRef->setObjectName(QStringLiteral("dtRef"));
    dtRef->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dtRef->setCalendarPopup(true);
    for (auto *b : {cbtAdd, cbtSave, cbtDelete, cbtCancel, cbtPrint, cbtExport, cbtHelp, cbtClose})
        bar->addWidget(b);
    bar->addStretch(1);
    for (QWidget *w : std::initializer_list<QWidget *>{rbAll, rbValid, rbInvalid, dtRef})
        bar->addWidget(w);
    top->addLayout(bar);
    wirePrintAndExport(this, cbtPrint, cbtExport);

    connect(cbtAdd, &QPushButton::clicked, this, &TFrmBaseMRTJ::addClick);
    connect(cbtSave, &QPushButton::clicked, this, &TFrmBaseMRTJ::saveClick);
    connect(cbtDelete, &QPushButton::clicked, this, &TFrmBaseMRTJ::deleteClick);
    connect(cbtCancel, &QPushButton::clicked, this, &TFrmBaseMRTJ::cancelClick);
    connect(cbtHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    connect(cbtClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnFind, &QPushButton::clicked, this, &TFrmBaseMRTJ::findClick);
    connect(btnDish, &QPushButton::clicked, this, &TFrmBaseMRTJ::dishClick);
    // A change of choice fires toggled twice, once for the button going off and once for the one
    // coming on. Reacting to the second alone gives one load instead of two.
    for (auto *rb : {rbAll, rbValid, rbInvalid})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                reload();
        });
    // With "全部" chosen a new date starts no reload, so pending edits stay. With the other two
    // choices the list depends on the date and is read again.
    connect(dtRef, &QDateEdit::dateChanged, this, [this] {
        if (!rbAll->isChecked())
            reload();
    });
    // Refilling the grid can move the current row as well; m_showing holds those signals back
    // until fillList calls showCurrent itself.
    connect(grdList->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] {
                if (!m_showing)
                    showCurrent();
            });
    // Shared by the editor boxes below. A line edit reports editingFinished on Return or when it
    // loses the focus, not on each key, so handlers that need the latest text call postEditor
    // themselves first.
    auto post = [this] {
        if (!m_showing)
            postEditor();
    };
    connect(edtTPrice, &QLineEdit::editingFinished, this, post);
    connect(edtMemo, &QLineEdit::editingFinished, this, post);
    connect(dtBegin, &QDateEdit::dateChanged, this, post);
    connect(dtEnd, &QDateEdit::dateChanged, this, post);
    connect(tmBegin, &QTimeEdit::timeChanged, this, post);
    connect(tmEnd, &QTimeEdit::timeChanged, this, post);
    connect(chkForever, &QCheckBox::toggled, this, post);
    for (auto *c : chkWeek)
        connect(c, &QCheckBox::toggled, this, post);
    // The unit goes its own way instead of through postEditor, because choosing one needs the
    // dish's units from m_dish. The m_showing test matters here: refillUnits clears and refills
    // this box, and without the test each step would write a passing unit into the record.
    connect(cmbUnit, &QComboBox::currentTextChanged, this, [this](const QString &unit) {
        const int i = currentIndex();
        if (m_showing || i < 0)
            return;
        // If no dish was found for the code, an empty DishUnits stands in. The label and the grid
        // row are refreshed afterwards from the record, since the choice can change its original
        // price.
        DailySpecials::chooseUnit(m_rows[i], m_dish.value_or(DishUnits{}), unit);
        lblSPrice->setText(m_rows.at(i).sPrice.toString());
        fillRow(grdList->currentIndex().row(), m_rows.at(i));
    });
}

void TFrmBaseMRTJ::FormShow()
{
    // Has to come before reload, which passes this date to the load. With "全部" checked, as the
    // constructor leaves it, the change signal does not load a second time.
    dtRef->setDate(deskClock().today());
    // Adding and saving belong to the promotion edition.
    const bool promotions = !core::golPub || core::golPub->isCuXiao;
    // Without golPub the window behaves as the promotion edition and shows both buttons. Hiding
    // them does not replace the rights tests in the handlers.
    cbtAdd->setVisible(promotions);
    cbtSave->setVisible(promotions);
    reload();
}

void TFrmBaseMRTJ::closeEvent(QCloseEvent *event)
{
    // Stored before the base class sees the event, so the layout is written even if the base class
    // then refuses to close.
    saveLayout(*grdList, kSpecialsLayout);
    TFrmBase::closeEvent(event);
}

// Translates the current grid row into an index of m_rows, or -1 if no row is current. After a
// search m_view may be {0, 3, 5}; grid row 1 then means record 3. Use the result for m_rows and
// the plain row for the grid, and do not mix the two.
int TFrmBaseMRTJ::currentIndex() const
{
    const int row = grdList->currentIndex().row();
    return row >= 0 && row < m_view.size() ? m_view.at(row) : -1;
}

void TFrmBaseMRTJ::reload()
{
    DailySpecials::List list = DailySpecials::List::All;
    if (rbValid->isChecked())
        list = DailySpecials::List::Valid;
    else if (rbInvalid->isChecked())
        list = DailySpecials::List::Invalid;
    QString error;
    // A failed load leaves before anything is replaced, so the old list and its pending edits
    // remain on screen.
    const auto rows = DailySpecials::load(m_db, list, dtRef->date(), &error);
    if (!rows) {
        core::Messenger::current().error(error);
        return;
    }
    // A reload discards what was not saved.
    m_rows = *rows;
    m_deleted.clear();
    // Each record is shown again, which also ends an earlier search: three records give m_view {0,
    // 1, 2}.
    m_view.clear();
    for (int i = 0; i < m_rows.size(); ++i)
        m_view << i;
    fillList(0);
    applyLayout(*grdList, kSpecialsLayout);
}

// Writes one record into an existing grid row. listRow is the position in the grid, not the index
// in m_rows; a row outside the grid is ignored, which covers the -1 of an invalid current index.
void TFrmBaseMRTJ::fillRow(int listRow, const DailySpecialRow &r)
{
    if (listRow < 0 || listRow >= m_model->rowCount())
        return;
    const QStringList texts{r.code,
                            r.name,
                            r.unit,
                            r.sPrice.toString(),
                            r.tPrice.toString(),
                            dateText(r.beginDate),
                            dateText(r.endDate),
                            r.beginTime.toString(QStringLiteral("HH:mm")),
                            r.endTime.toString(QStringLiteral("HH:mm")),
                            flagText(r.isForever),
                            r.memo};
    // setItem deletes the item it replaces, so pointers to old cells must not be kept.
    for (int c = 0; c < CCount; ++c)
        m_model->setItem(listRow, c, item(texts.at(c)));
}

void TFrmBaseMRTJ::fillList(int select)
{
    // Set while rows are added or dropped, because the selection model may report a new current
    // row before its cells and m_view fit together.
    m_showing = true;
    m_model->setRowCount(int(m_view.size()));
    for (int i = 0; i < m_view.size(); ++i)
        fillRow(i, m_rows.at(m_view.at(i)));
    m_showing = false;
    // A select of -1, as deleteClick passes after the last record has gone, chooses no row.
    if (select >= 0 && select < m_view.size())
        grdList->setCurrentIndex(m_model->index(select, 0));
    // Called explicitly because setCurrentIndex sends no signal if that row was already current,
    // although it may now show another record.
    showCurrent();
}

void TFrmBaseMRTJ::refillUnits()
{
    const int i = currentIndex();
    // Dropped first, so that a unit chosen later is not looked up in the dish of the previous
    // record. The caller must have set m_showing, since clearing and filling the box sends text
    // signals.
    m_dish.reset();
    cmbUnit->clear();
    if (i < 0)
        return;
    m_dish = DailySpecials::findDish(m_db, m_rows.at(i).code);
    if (m_dish)
        cmbUnit->addItems(DailySpecials::unitList(*m_dish));
    // Because the box is editable, this shows the record's unit even when the dish's list does not
    // contain it or no dish was found.
    cmbUnit->setCurrentText(m_rows.at(i).unit);
}

void TFrmBaseMRTJ::showCurrent()
{
    // The flag is a plain switch and does not nest: it is false when this method returns, whatever
    // it was before. Code that needs it afterwards has to set it again.
    m_showing = true;
    const int i = currentIndex();
    // Without a current row an empty record is shown, which blanks the boxes instead of leaving
    // the values of the previous one.
    const DailySpecialRow r = i >= 0 ? m_rows.at(i) : DailySpecialRow{};
    edtCode->setText(r.code);
    lblName->setText(r.name);
    refillUnits();
    edtTPrice->setText(i >= 0 ? r.tPrice.toString() : QString());
    lblSPrice->setText(i >= 0 ? r.sPrice.toString() : QString());
    // A date box cannot be empty, so a record without a valid date shows today. The record itself
    // does not change here, but the next postEditor takes over the date that is shown.
    dtBegin->setDate(r.beginDate.isValid() ? r.beginDate : deskClock().today());
    dtEnd->setDate(r.endDate.isValid() ? r.endDate : deskClock().today());
    tmBegin->setTime(r.beginTime.isValid() ? r.beginTime : QTime(0, 0));
    tmEnd->setTime(r.endTime.isValid() ? r.endTime : QTime(0, 0));
    chkForever->setChecked(r.isForever);
    for (size_t d = 0; d < 7; ++d)
        chkWeek[d]->setChecked(r.weeks[d]);
    edtMemo->setText(r.memo);
    m_showing = false;
}

// Copies the boxes into the current record in memory and marks it as changed if a value differs.
// The database is not touched. Handlers call it before they move to another row or refill the
// boxes, since showCurrent would overwrite what was typed.
void TFrmBaseMRTJ::postEditor()
{
    const int i = currentIndex();
    if (i < 0)
        return;
    DailySpecialRow r = m_rows.at(i);
    // Text that is no amount, such as "abc", leaves the old price in the record and puts it back
    // into the box.
    if (const auto price = Money::parse(edtTPrice->text().trimmed()))
        r.tPrice = *price;
    else
        edtTPrice->setText(r.tPrice.toString());
    r.beginDate = dtBegin->date();
    r.endDate = dtEnd->date();
    r.beginTime = tmBegin->time();
    r.endTime = tmEnd->time();
    r.isForever = chkForever->isChecked();
    for (size_t d = 0; d < 7; ++d)
        r.weeks[d] = chkWeek[d]->isChecked();
    r.memo = edtMemo->text();
    // Refers into m_rows, so the comparison has to be finished before the record is overwritten
    // below. Code, name, unit and original price are not compared because this method does not set
    // them.
    const DailySpecialRow &was = m_rows.at(i);
    const bool differs = r.tPrice != was.tPrice || r.beginDate != was.beginDate || r.endDate != was.endDate
                         || r.beginTime != was.beginTime || r.endTime != was.endTime || r.isForever != was.isForever
                         || r.weeks != was.weeks || r.memo != was.memo;
    if (!differs)
        return;
    r.changed = true;
    m_rows[i] = r;
    fillRow(grdList->currentIndex().row(), r);
}

void TFrmBaseMRTJ::addClick()
{
    if (!allowed(rights::Add, RightsMask, this))
        return;
    // The new record becomes current below and refills the boxes, so the open edit has to be
    // stored first.
    postEditor();
    m_rows << DailySpecials::newRow(deskClock());
    // With four records the new one gets index 4. It is added to the view directly, so it appears
    // even while a search limits the list.
    m_view << int(m_rows.size()) - 1;
    fillList(int(m_view.size()) - 1);
}

void TFrmBaseMRTJ::saveClick()
{
    if (!allowed(rights::Save, RightsMask, this))
        return;
    // Takes in text whose box still has the focus, for instance when saving is triggered without
    // leaving the box.
    postEditor();
    QString error;
    if (!DailySpecials::save(m_db, m_rows, m_deleted, &error)) {
        // The edits stay for another try.
        say(QStringLiteral("1030"), this);
        return;
    }
    m_deleted.clear();
    say(QStringLiteral("1029"), this);
}

void TFrmBaseMRTJ::cancelClick()
{
    reload();
}

void TFrmBaseMRTJ::deleteClick()
{
    if (!allowed(rights::Delete, RightsMask, this))
        return;
    const int listRow = grdList->currentIndex().row();
    const int i = currentIndex();
    if (i < 0)
        return;
    // An id of 0 marks a record that is not in the database, so it just leaves the list. A stored
    // one is removed from the database at once, without waiting for the save button, and
    // cancelling does not bring it back. If that fails, the record stays listed.
    if (m_rows.at(i).id != 0) {
        QString error;
        if (!DailySpecials::remove(m_db, m_rows.at(i).id, &error)) {
            say(QStringLiteral("1030"), this);
            return;
        }
    }
    // Only this row leaves; other pending edits stay pending.
    m_rows.removeAt(i);
    m_view.removeAt(listRow);
    // The records behind the removed one have moved up, so their indexes must follow. With m_view
    // {0, 2, 4} and record 2 deleted, {0, 4} remains and becomes {0, 3}; without this the last row
    // would point past its record.
    for (int &v : m_view)
        if (v > i)
            --v;
    // Selects the row that moved into the gap, or the new last one: deleting row 2 of three rows
    // selects row 1, and deleting the sole row gives -1.
    fillList(qMin(listRow, int(m_view.size()) - 1));
}

void TFrmBaseMRTJ::findClick()
{
    // The search runs over the records in memory, so posting first lets it see the latest input.
    // Unsaved records can be found too.
    postEditor();
    m_view = DailySpecials::search(m_rows, edtFindCode->text().trimmed(), edtFindName->text().trimmed());
    fillList(0);
}

void TFrmBaseMRTJ::dishClick()
{
    // The chosen dish needs a record to go into, so an empty list gets a new one first. If there
    // are records but a search shows none of them, nothing is added and the choice is dropped
    // further down.
    if (m_rows.isEmpty()) {
        m_rows << DailySpecials::newRow(deskClock());
        m_view << 0;
        fillList(0);
    }
    // The boxes are refilled after a dish was chosen, which would lose an edit not yet posted.
    postEditor();
    // exec runs its own event loop, in which the picker can be destroyed, for example together
    // with its parent. The QPointer then turns null, and the test after exec avoids both reading
    // and deleting it.
    QPointer<TFrmBOMSelChuPin> picker = new TFrmBOMSelChuPin(m_db, this);
    picker->MaterialMode = false;
    picker->exec();
    if (!picker)
        return;
    // The results are copied out before the picker is deleted.
    const bool picked = picker->Picked;
    const QString code = picker->ChosenCode;
    delete picker;
    // Determined after the dialog rather than before it, so the dish goes into the record that is
    // current now.
    const int i = currentIndex();
    if (!picked || code.isEmpty() || i < 0)
        return;
    // A code that is not exactly one dish leaves the row as it was.
    const auto dish = DailySpecials::findDish(m_db, code);
    if (!dish)
        return;
    // Changes the record in place; then the grid row and the editor are refreshed. showCurrent
    // also loads the units of the new dish into the box.
    DailySpecials::chooseDish(m_rows[i], *dish);
    fillRow(grdList->currentIndex().row(), m_rows.at(i));
    showCurrent();
}

void TFrmBaseMRTJ::previewClick()
{
    previewList(ModuleTag, RightsMask, this);
}

void TFrmBaseMRTJ::printClick()
{
    printList(ModuleTag, RightsMask, this);
}

void TFrmBaseMRTJ::exportClick(int kind)
{
    // The static function is passed at each click, so replacing exportFileName takes effect on an
    // open window too.
    exportList(RightsMask, *grdList, kind, this, exportFileName);
}

// --- TFrmBaseTicketPl --------------------------------------------------------------

TFrmBaseTicketPl::TFrmBaseTicketPl(Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseTicketPl"));
    setWindowTitle(QStringLiteral("批量生成"));
    auto *form = new QFormLayout;
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    edtPrefix = edit("edtPrefix");
    edtStart = edit("edtStart");
    edtEnd = edit("edtEnd");
    edtMoney = edit("edtMoney");
    dtBegin = new QDateEdit(this);
    dtBegin->setObjectName(QStringLiteral("dtBegin"));
    dtEnd = new QDateEdit(this);
    dtEnd->setObjectName(QStringLiteral("dtEnd"));
    for (auto *d : {dtBegin, dtEnd}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    edtRemark = edit("edtRemark");
    edtTitle = edit("edtTitle");
    form->addRow(QStringLiteral("前缀"), edtPrefix);
    form->addRow(QStringLiteral("起始号"), edtStart);
    form->addRow(QStringLiteral("结束号"), edtEnd);
    form->addRow(QStringLiteral("金额"), edtMoney);
    form->addRow(QStringLiteral("开始时间"), dtBegin);
    form->addRow(QStringLiteral("截止时间"), dtEnd);
    form->addRow(QStringLiteral("备注"), edtRemark);
    form->addRow(QStringLiteral("标题"), edtTitle);
    progress = new QProgressBar(this);
    progress->setObjectName(QStringLiteral("progress"));
    progress->setValue(0);
    auto *top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(progress);
    auto *bar = new QHBoxLayout;
    btnGenerate = makeButton(this, QStringLiteral("btnGenerate"), QStringLiteral("批量生成"));
    btnCancel = makeButton(this, QStringLiteral("btnCancel"), QStringLiteral("取消"));
    // Enabled just for the time of a run; generateClick switches the two buttons against each
    // other.
    btnCancel->setEnabled(false);
    auto *btnHelp = makeButton(this, QStringLiteral("btnHelp"), QStringLiteral("帮助(&F1)"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    for (auto *b : {btnGenerate, btnCancel, btnHelp, btnClose})
        bar->addWidget(b);
    top->addLayout(bar);
    connect(btnGenerate, &QPushButton::clicked, this, &TFrmBaseTicketPl::generateClick);
    // Does not stop anything itself: the progress callback in generateClick reads the flag at its
    // next call and ends the run.
    connect(btnCancel, &QPushButton::clicked, this, [this] { m_cancel = true; });
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    // Ignored during a run, because generateClick is still working further down the call stack and
    // has yet to report its result.
    connect(btnClose, &QPushButton::clicked, this, [this] {
        if (!m_running)
            reject();
    });
    for (auto *e : {edtStart, edtEnd})
        connect(e, &QLineEdit::editingFinished, this, [this, e] { checkNumber(e); });
}

void TFrmBaseTicketPl::FormShow()
{
    const QDate today = deskClock().today();
    dtBegin->setDate(today);
    // Proposes a validity of 30 days: opened on 1 March, the end date is 31 March.
    dtEnd->setDate(today.addDays(30));
}

// A start or end that is not a whole number is cleared with "1091".
void TFrmBaseTicketPl::checkNumber(QLineEdit *edit)
{
    const QString text = edit->text().trimmed();
    // Accepts what fits a signed 64-bit number, so "007" passes, while "12a" or a number of thirty
    // digits does not. An empty box is left alone, so the user can move on without a message.
    bool ok = false;
    text.toLongLong(&ok);
    if (text.isEmpty() || ok)
        return;
    // Cleared before the message is shown: if the message takes the focus and the check runs
    // again, it finds an empty box and ends without a second message.
    edit->clear();
    say(QStringLiteral("1091"), this);
}

void TFrmBaseTicketPl::generateClick()
{
    // The callback below processes events during the run, so another click could enter this method
    // before the first call has returned.
    if (m_running)
        return;
    CashCoupons::SeriesRequest s;
    // The input is copied into the request before the run, so typing into the boxes meanwhile has
    // no effect on it. Start, end and amount are passed on as text.
    s.prefix = edtPrefix->text().trimmed();
    s.start = edtStart->text();
    s.end = edtEnd->text();
    s.amount = edtMoney->text();
    s.beginDate = dtBegin->date();
    s.endDate = dtEnd->date();
    s.remark = edtRemark->text();
    s.title = edtTitle->text();
    m_running = true;
    // Clears the flag of an earlier cancelled run, which would otherwise stop this one at its
    // first progress call.
    m_cancel = false;
    btnGenerate->setEnabled(false);
    btnCancel->setEnabled(true);
    const auto r = CashCoupons::generate(m_db, s, [this](int done, int total) {
        // A progress bar with a maximum of 0 shows an endless busy animation, hence at least 1.
        // With a total of 200 and 50 done the bar stands at a quarter.
        progress->setMaximum(qMax(total, 1));
        progress->setValue(done);
        // Keeps the cancel button live during a long series.
        QApplication::processEvents();
        return !m_cancel;
    });
    // The dialog is made usable again before the outcome is examined, so each of the exits below
    // leaves it ready for another try.
    m_running = false;
    btnGenerate->setEnabled(true);
    btnCancel->setEnabled(false);
    // Tested before ok, so that a run the user stopped is reported as cancelled and not as a
    // failure.
    if (r.cancelled) {
        progress->setValue(0);
        say(QStringLiteral("1921"), this);
        return;
    }
    if (!r.ok) {
        progress->setValue(0);
        // Message 1920 names the coupon number concerned, other numbered messages stand alone.
        // Without a number the general 1030 is shown, followed by the error text if there is one.
        if (r.messageId == QLatin1String("1920"))
            sayNaming(r.messageId, r.number);
        else if (!r.messageId.isEmpty())
            say(r.messageId, this);
        else {
            say(QStringLiteral("1030"), this);
            if (!r.error.isEmpty())
                core::Messenger::current().error(r.error);
        }
        return;
    }
    // Has to be set before the dialog ends: seriesClick reads it after exec and reloads its lists
    // just in that case.
    Generated = true;
    accept();
}

// --- TFrmBaseTicket ----------------------------------------------------------------

std::function<QString(QWidget *, int)> TFrmBaseTicket::exportFileName = &defaultExportName;

TFrmBaseTicket::TFrmBaseTicket(Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    // Builds the tab with list and editor first, then the distribution tab and the button bar, and
    // connects the signals last. FormShow loads the data.
    setObjectName(QStringLiteral("FrmBaseTicket"));
    setWindowTitle(QStringLiteral("现金券管理"));
    auto *top = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    top->addWidget(pages, 1);

    // Page 现金券列表
    auto *listPage = new QWidget(pages);
    auto *lp = new QVBoxLayout(listPage);
    auto *find = new QHBoxLayout;
    auto edit = [](QWidget *parent, const char *name) {
        auto *e = new QLineEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    auto dateBox = [](QWidget *parent, const char *name) {
        auto *d = new QDateEdit(parent);
        d->setObjectName(QString::fromLatin1(name));
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        return d;
    };
    edtFindNumber = edit(listPage, "edtFindNumber");
    edtFindTitle = edit(listPage, "edtFindTitle");
    dtFindBegin = dateBox(listPage, "dtFindBegin");
    dtFindEnd = dateBox(listPage, "dtFindEnd");
    edtFindMoney = edit(listPage, "edtFindMoney");
    // The text 0 stands for any amount; findClick does not filter by amount then.
    edtFindMoney->setText(QStringLiteral("0"));
    chkFindOver = new QCheckBox(QStringLiteral("作废"), listPage);
    chkFindOver->setObjectName(QStringLiteral("chkFindOver"));
    chkFindUse = new QCheckBox(QStringLiteral("使用"), listPage);
    chkFindUse->setObjectName(QStringLiteral("chkFindUse"));
    btnFind = makeButton(listPage, QStringLiteral("btnFind"), QStringLiteral("查询"));
    const std::array<std::pair<const char *, QWidget *>, 5> findBoxes{{{"编号", edtFindNumber},
                                                                        {"标题", edtFindTitle},
                                                                        {"开始日期", dtFindBegin},
                                                                        {"截止日期", dtFindEnd},
                                                                        {"金额", edtFindMoney}}};
    for (const auto &[caption, w] : findBoxes) {
        find->addWidget(new QLabel(QString::fromUtf8(caption), listPage));
        find->addWidget(w);
    }
    find->addWidget(chkFindOver);
    find->addWidget(chkFindUse);
    find->addWidget(btnFind);
    lp->addLayout(find);
    // As in the specials list, these titles must keep the order of the texts in fillRow. Column 0
    // also carries the index of the record in m_rows.
    m_model = new QStandardItemModel(0, CCount, this);
    m_model->setObjectName(QStringLiteral("qryTicket"));
    m_model->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("标题"), QStringLiteral("金额"),
                                        QStringLiteral("开始日期"), QStringLiteral("截止日期"),
                                        QStringLiteral("已经使用"), QStringLiteral("使用时间"),
                                        QStringLiteral("作废"), QStringLiteral("发放"), QStringLiteral("发放时间"),
                                        QStringLiteral("备注")});
    grdList = makeGrid(listPage, QStringLiteral("grdList"), m_model);
    // Sorted only once a column title is clicked; until then in stored order.
    grdList->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    // Switching sorting on sorts at once by the indicated column, so the indicator has to be set
    // to none before this line.
    grdList->setSortingEnabled(true);
    lp->addWidget(grdList, 1);
    auto *editor = new QGridLayout;
    edtNumber = edit(listPage, "edtNumber");
    edtTitle = edit(listPage, "edtTitle");
    edtMoney = edit(listPage, "edtMoney");
    edtRemark = edit(listPage, "edtRemark");
    dtBegin = dateBox(listPage, "dtBegin");
    dtEnd = dateBox(listPage, "dtEnd");
    chkUse = new QCheckBox(QStringLiteral("已经使用"), listPage);
    chkUse->setObjectName(QStringLiteral("chkUse"));
    // For display: postEditor does not read this box, so the used mark cannot be changed in the
    // editor.
    chkUse->setEnabled(false);
    chkOver = new QCheckBox(QStringLiteral("作废"), listPage);
    chkOver->setObjectName(QStringLiteral("chkOver"));
    lblUseDate = new QLabel(listPage);
    lblUseDate->setObjectName(QStringLiteral("lblUseDate"));
    editor->addWidget(new QLabel(QStringLiteral("编号"), listPage), 0, 0);
    editor->addWidget(edtNumber, 0, 1);
    editor->addWidget(new QLabel(QStringLiteral("标题"), listPage), 0, 2);
    editor->addWidget(edtTitle, 0, 3);
    editor->addWidget(new QLabel(QStringLiteral("金额"), listPage), 0, 4);
    editor->addWidget(edtMoney, 0, 5);
    editor->addWidget(new QLabel(QStringLiteral("开始时间"), listPage), 1, 0);
    editor->addWidget(dtBegin, 1, 1);
    editor->addWidget(new QLabel(QStringLiteral("截止时间"), listPage), 1, 2);
    editor->addWidget(dtEnd, 1, 3);
    editor->addWidget(chkUse, 1, 4);
    editor->addWidget(chkOver, 1, 5);
    editor->addWidget(new QLabel(QStringLiteral("备注"), listPage), 2, 0);
    editor->addWidget(edtRemark, 2, 1, 1, 3);
    editor->addWidget(new QLabel(QStringLiteral("使用时间"), listPage), 2, 4);
    editor->addWidget(lblUseDate, 2, 5);
    lp->addLayout(editor);
    pages->addTab(listPage, QStringLiteral("现金券列表"));

    // Page 现金券发放登记
    auto *givePage = new QWidget(pages);
    auto *gp = new QGridLayout(givePage);
    edtPrefix = edit(givePage, "edtPrefix");
    // The rows of these two models match m_availableShown and m_chosenRows one to one. The buttons
    // rely on that position, so these grids must not be reordered on their own.
    m_available = new QStandardItemModel(0, 3, this);
    m_available->setObjectName(QStringLiteral("qryAvailable"));
    m_chosen = new QStandardItemModel(0, 3, this);
    m_chosen->setObjectName(QStringLiteral("qryChosen"));
    for (auto *m : {m_available, m_chosen})
        m->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("标题"), QStringLiteral("金额")});
    grdAvailable = makeGrid(givePage, QStringLiteral("grdAvailable"), m_available);
    grdChosen = makeGrid(givePage, QStringLiteral("grdChosen"), m_chosen);
    lblAvailableSum = new QLabel(givePage);
    lblAvailableSum->setObjectName(QStringLiteral("lblAvailableSum"));
    lblChosenSum = new QLabel(givePage);
    lblChosenSum->setObjectName(QStringLiteral("lblChosenSum"));
    btnAddChosen = makeButton(givePage, QStringLiteral("btnAddChosen"), QStringLiteral("添加"));
    btnRemoveChosen = makeButton(givePage, QStringLiteral("btnRemoveChosen"), QStringLiteral("删除"));
    btnDistribute = makeButton(givePage, QStringLiteral("btnDistribute"), QStringLiteral("发放"));
    auto *prefixRow = new QHBoxLayout;
    prefixRow->addWidget(new QLabel(QStringLiteral("编号"), givePage));
    prefixRow->addWidget(edtPrefix);
    gp->addLayout(prefixRow, 0, 0);
    gp->addWidget(new QLabel(QStringLiteral("未发放券"), givePage), 1, 0);
    gp->addWidget(grdAvailable, 2, 0);
    gp->addWidget(lblAvailableSum, 3, 0);
    auto *mid = new QVBoxLayout;
    mid->addWidget(btnAddChosen);
    mid->addWidget(btnRemoveChosen);
    mid->addWidget(btnDistribute);
    mid->addStretch(1);
    gp->addLayout(mid, 2, 1);
    gp->addWidget(new QLabel(QStringLiteral("发放券"), givePage), 1, 2);
    gp->addWidget(grdChosen, 2, 2);
    gp->addWidget(lblChosenSum, 3, 2);
    pages->addTab(givePage, QStringLiteral("现金券发放登记"));

    auto *bar = new QHBoxLayout;
    cbtAdd = makeButton(this, QStringLiteral("cbtAdd"), QStringLiteral("新增(F2)"));
    cbtSave = makeButton(this, QStringLiteral("cbtSave"), QStringLiteral("保存(F4)"));
    cbtCancel = makeButton(this, QStringLiteral("cbtCancel"), QStringLiteral("取消(F5)"));
    cbtDelete = makeButton(this, QStringLiteral("cbtDelete"), QStringLiteral("删除(F8)"));
    cbtSeries = makeButton(this, QStringLiteral("cbtSeries"), QStringLiteral("批量生成"));
    cbtPrint = makeButton(this, QStringLiteral("cbtPrint"), QStringLiteral("打印"));
    cbtExport = makeButton(this, QStringLiteral("cbtExport"), QStringLiteral("导出"));
    auto *cbtHelp = makeButton(this, QStringLiteral("cbtHelp"), QStringLiteral("帮助(&F1)"));
    cbtClose = makeButton(this, QStringLiteral("cbtClose"), QStringLiteral("关闭"));
    // The keys repeat what the captions say; change both together.
    cbtAdd->setShortcut(QKeySequence(Qt::Key_F2));
    cbtSave->setShortcut(QKeySequence(Qt::Key_F4));
    cbtCancel->setShortcut(QKeySequence(Qt::Key_F5));
    cbtDelete->setShortcut(QKeySequence(Qt::Key_F8));
    for (auto *b : {cbtAdd, cbtSave, cbtCancel, cbtDelete, cbtSeries, cbtPrint, cbtExport, cbtHelp, cbtClose})
        bar->addWidget(b);
    bar->addStretch(1);
    rbAll = new QRadioButton(QStringLiteral("全部"), this);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbFH = new QRadioButton(QStringLiteral("发放"), this);
    rbFH->setObjectName(QStringLiteral("rbFH"));
    rbNotFH = new QRadioButton(QStringLiteral("未发放"), this);
    rbNotFH->setObjectName(QStringLiteral("rbNotFH"));
    rbAll->setChecked(true);
    for (auto *rb : {rbAll, rbFH, rbNotFH})
        bar->addWidget(rb);
    top->addLayout(bar);
    wirePrintAndExport(this, cbtPrint, cbtExport);

    connect(cbtAdd, &QPushButton::clicked, this, &TFrmBaseTicket::addClick);
    connect(cbtSave, &QPushButton::clicked, this, &TFrmBaseTicket::saveClick);
    connect(cbtCancel, &QPushButton::clicked, this, &TFrmBaseTicket::cancelClick);
    connect(cbtDelete, &QPushButton::clicked, this, &TFrmBaseTicket::deleteClick);
    connect(cbtSeries, &QPushButton::clicked, this, &TFrmBaseTicket::seriesClick);
    connect(cbtHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    connect(cbtClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnFind, &QPushButton::clicked, this, &TFrmBaseTicket::findClick);
    connect(btnAddChosen, &QPushButton::clicked, this, &TFrmBaseTicket::addChosenClick);
    connect(btnRemoveChosen, &QPushButton::clicked, this, &TFrmBaseTicket::removeChosenClick);
    connect(btnDistribute, &QPushButton::clicked, this, &TFrmBaseTicket::distributeClick);
    // A double click makes its row the current one first, so the button handlers can serve here
    // without looking at the index passed.
    connect(grdAvailable, &QAbstractItemView::doubleClicked, this, &TFrmBaseTicket::addChosenClick);
    connect(grdChosen, &QAbstractItemView::doubleClicked, this, &TFrmBaseTicket::removeChosenClick);
    // Refilled at each key from the lists in memory, without asking the database again.
    connect(edtPrefix, &QLineEdit::textChanged, this, &TFrmBaseTicket::fillDistribution);
    // setFocus exists with and without a reason argument; qOverload picks the one without, which
    // fits this signal.
    connect(edtPrefix, &QLineEdit::returnPressed, grdAvailable, qOverload<>(&QWidget::setFocus));
    for (auto *rb : {rbAll, rbFH, rbNotFH})
        connect(rb, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                reload();
        });
    connect(grdList->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] {
        if (!m_showing)
            showCurrent();
    });
    auto post = [this] {
        if (!m_showing)
            postEditor();
    };
    for (auto *e : {edtNumber, edtTitle, edtMoney, edtRemark})
        connect(e, &QLineEdit::editingFinished, this, post);
    connect(dtBegin, &QDateEdit::dateChanged, this, post);
    connect(dtEnd, &QDateEdit::dateChanged, this, post);
    connect(chkOver, &QCheckBox::toggled, this, post);
}

void TFrmBaseTicket::FormShow()
{
    const QDate today = deskClock().today();
    dtFindBegin->setDate(today);
    // The search starts with a range of 15 days, so opened on 1 March it ends on 16 March. Nothing
    // is filtered by it until the search button is pressed.
    dtFindEnd->setDate(today.addDays(15));
    pages->setCurrentIndex(0);
    reload();
    // The distribution tab has its own records, so it needs a load of its own beside the list.
    reloadDistribution();
}

void TFrmBaseTicket::closeEvent(QCloseEvent *event)
{
    saveLayout(*grdList, kTicketLayout);
    TFrmBase::closeEvent(event);
}

// Finds the record behind the current grid row through the index stored in column 0, or returns
// -1. Sorting moves that index along with the row: if record 7 is sorted to the top, row 0 gives
// 7. m_view cannot be used for this, as it keeps its own order.
int TFrmBaseTicket::currentIndex() const
{
    const int row = grdList->currentIndex().row();
    if (row < 0 || row >= m_model->rowCount())
        return -1;
    // The list may be sorted by a column: the row keeps its index in a role.
    const QVariant v = m_model->item(row, 0) ? m_model->item(row, 0)->data(Qt::UserRole + 1) : QVariant();
    return v.isValid() ? v.toInt() : -1;
}

void TFrmBaseTicket::reload()
{
    CashCoupons::List list = CashCoupons::List::All;
    if (rbFH->isChecked())
        list = CashCoupons::List::Distributed;
    else if (rbNotFH->isChecked())
        list = CashCoupons::List::NotDistributed;
    QString error;
    const auto rows = CashCoupons::load(m_db, list, &error);
    // On failure the list shown and the pending edits and deletions stay as they are.
    if (!rows) {
        core::Messenger::current().error(error);
        return;
    }
    m_rows = *rows;
    // Deletions not yet saved are forgotten here, so those coupons reappear with the freshly
    // loaded records.
    m_deleted.clear();
    m_view.clear();
    for (int i = 0; i < m_rows.size(); ++i)
        m_view << i;
    fillList(0);
    applyLayout(*grdList, kTicketLayout);
}

void TFrmBaseTicket::fillRow(int listRow, const CouponRecord &c)
{
    if (listRow < 0 || listRow >= m_model->rowCount())
        return;
    // Read before the cells are written, because setItem replaces the item of column 0 and the
    // record index would go with it. It is put back at the end.
    const QVariant index = m_model->item(listRow, 0) ? m_model->item(listRow, 0)->data(Qt::UserRole + 1) : QVariant();
    const QStringList texts{c.number,
                            c.title,
                            c.money.toString(),
                            dateText(c.beginDate),
                            dateText(c.endDate),
                            flagText(c.isUse),
                            timeText(c.useDate),
                            flagText(c.isOver),
                            flagText(c.isFH),
                            timeText(c.fhDate),
                            c.remark};
    for (int col = 0; col < CCount; ++col)
        m_model->setItem(listRow, col, item(texts.at(col)));
    m_model->item(listRow, 0)->setData(index, Qt::UserRole + 1);
}

void TFrmBaseTicket::fillList(int select)
{
    m_showing = true;
    // With sorting on, rows could change places between the steps below and receive the wrong
    // record. Switching it on again sorts the finished list by the chosen column.
    grdList->setSortingEnabled(false);
    // Emptied completely first, so that no cell with the index of an old record survives.
    m_model->setRowCount(0);
    m_model->setRowCount(int(m_view.size()));
    for (int i = 0; i < m_view.size(); ++i) {
        // fillRow takes the record index from the item already in column 0, so one carrying that
        // index has to exist before the call.
        m_model->setItem(i, 0, item(QString()));
        m_model->item(i, 0)->setData(m_view.at(i), Qt::UserRole + 1);
        fillRow(i, m_rows.at(m_view.at(i)));
    }
    grdList->setSortingEnabled(true);
    m_showing = false;
    if (select >= 0 && select < m_view.size())
        grdList->setCurrentIndex(m_model->index(select, 0));
    showCurrent();
}

void TFrmBaseTicket::showCurrent()
{
    m_showing = true;
    const int i = currentIndex();
    // Without a current row an empty coupon blanks the editor; the amount box is then left empty
    // as well.
    const CouponRecord c = i >= 0 ? m_rows.at(i) : CouponRecord{};
    edtNumber->setText(c.number);
    edtTitle->setText(c.title);
    edtMoney->setText(i >= 0 ? c.money.toString() : QString());
    edtRemark->setText(c.remark);
    // A coupon without a valid date shows today, as the box cannot be empty; the next postEditor
    // takes that date into the record.
    dtBegin->setDate(c.beginDate.isValid() ? c.beginDate : deskClock().today());
    dtEnd->setDate(c.endDate.isValid() ? c.endDate : deskClock().today());
    chkUse->setChecked(c.isUse);
    chkOver->setChecked(c.isOver);
    lblUseDate->setText(timeText(c.useDate));
    m_showing = false;
}

void TFrmBaseTicket::postEditor()
{
    const int i = currentIndex();
    if (i < 0)
        return;
    CouponRecord c = m_rows.at(i);
    // The number is trimmed, because blanks around it would make it a different number; title and
    // remark are kept as typed.
    c.number = edtNumber->text().trimmed();
    c.title = edtTitle->text();
    // An amount that is not a number keeps the old one; save checks it is positive.
    if (const auto m = Money::parse(edtMoney->text().trimmed()))
        c.money = *m;
    else
        edtMoney->setText(c.money.toString());
    c.remark = edtRemark->text();
    c.beginDate = dtBegin->date();
    c.endDate = dtEnd->date();
    c.isOver = chkOver->isChecked();
    const CouponRecord &was = m_rows.at(i);
    // Compares the seven values the editor can change. Used and distributed marks and their times
    // come unchanged from the copied record.
    if (c.number == was.number && c.title == was.title && c.money == was.money && c.remark == was.remark
        && c.beginDate == was.beginDate && c.endDate == was.endDate && c.isOver == was.isOver)
        return;
    c.changed = true;
    m_rows[i] = c;
    fillRow(grdList->currentIndex().row(), c);
}

void TFrmBaseTicket::addClick()
{
    if (!allowed(rights::Add, RightsMask, this))
        return;
    // Stores the open edit before the new coupon takes over the boxes.
    postEditor();
    pages->setCurrentIndex(0);
    QString error;
    // Without golPub the operator is empty. An error is reported, but the coupon returned is added
    // to the list all the same, so the user can complete it by hand.
    CouponRecord c = CashCoupons::newCoupon(m_db, deskClock(), core::golPub ? core::golPub->OperatorId : QString(),
                                            &error);
    if (!error.isEmpty())
        core::Messenger::current().error(error);
    m_rows << c;
    m_view << int(m_rows.size()) - 1;
    fillList(int(m_view.size()) - 1);
    edtNumber->setFocus();
}

void TFrmBaseTicket::saveClick()
{
    if (!allowed(rights::Save, RightsMask, this))
        return;
    postEditor();
    // Sends the edited records and the collected deletions in one call. If it fails, both stay in
    // memory and the next attempt sends them again.
    const auto r = CashCoupons::save(m_db, m_rows, m_deleted);
    if (!r.ok) {
        // The edits stay for another try.
        if (r.messageId == QLatin1String("1920"))
            sayNaming(r.messageId, r.number);
        else if (!r.messageId.isEmpty())
            say(r.messageId, this);
        else
            say(QStringLiteral("1030"), this);
        return;
    }
    // Emptied after success alone; otherwise a later attempt would miss the deletions.
    m_deleted.clear();
    say(QStringLiteral("1029"), this);
    fillList(grdList->currentIndex().row());
    // Reads the available coupons again, since saving may have added or removed some. This also
    // empties the list of coupons chosen for distribution.
    reloadDistribution();
}

void TFrmBaseTicket::cancelClick()
{
    // Reads the list again, which drops unsaved edits and brings back coupons that were deleted
    // but not saved.
    reload();
}

void TFrmBaseTicket::deleteClick()
{
    if (!allowed(rights::Delete, RightsMask, this))
        return;
    const int listRow = grdList->currentIndex().row();
    const int i = currentIndex();
    if (i < 0)
        return;
    // Sent with "保存".
    if (m_rows.at(i).id != 0)
        m_deleted << m_rows.at(i).id;
    m_rows.removeAt(i);
    // Removed by value, not by grid row, because a sorted grid has another order than m_view. With
    // {0, 1, 2, 3} and record 1 deleted, {0, 2, 3} remains and the loop makes it {0, 1, 2}.
    m_view.removeAll(i);
    for (int &v : m_view)
        if (v > i)
            --v;
    fillList(qMin(listRow, int(m_view.size()) - 1));
}

void TFrmBaseTicket::seriesClick()
{
    if (!allowed(rights::Add, RightsMask, this))
        return;
    // As with the dish picker, the QPointer notices if the dialog is destroyed while exec runs;
    // deleting a null pointer then does nothing.
    QPointer<TFrmBaseTicketPl> dialog = new TFrmBaseTicketPl(m_db, this);
    dialog->RightsMask = RightsMask;
    dialog->exec();
    // Read before the delete. A cancelled or failed run leaves it false, and the lists with their
    // pending edits stay untouched.
    const bool generated = dialog && dialog->Generated;
    delete dialog;
    if (!generated)
        return;
    reload();
    reloadDistribution();
}

void TFrmBaseTicket::findClick()
{
    postEditor();
    CouponSearch s;
    s.beginBy = dtFindBegin->date();
    s.endFrom = dtFindEnd->date();
    s.number = edtFindNumber->text().trimmed();
    s.title = edtFindTitle->text().trimmed();
    const QString amount = edtFindMoney->text().trimmed();
    // Just an empty box or the exact text "0" leaves the amount out of the search; "0.00" goes on
    // to be parsed.
    if (!amount.isEmpty() && amount != QLatin1String("0")) {
        const auto m = Money::parse(amount);
        // Leaves before m_view is changed, so a wrong amount keeps the list as it was.
        if (!m) {
            say(QStringLiteral("1091"), this);
            return;
        }
        s.amount = *m;
    }
    s.isOver = chkFindOver->isChecked();
    s.isUse = chkFindUse->isChecked();
    // Goes through the records in memory, not the database, so it covers unsaved ones and starts
    // from the full list rather than from the previous result.
    m_view.clear();
    for (int i = 0; i < m_rows.size(); ++i)
        if (CashCoupons::matches(m_rows.at(i), s))
            m_view << i;
    fillList(0);
}

void TFrmBaseTicket::reloadDistribution()
{
    QString error;
    const auto rows = CashCoupons::available(m_db, &error);
    if (!rows) {
        core::Messenger::current().error(error);
        return;
    }
    m_availableRows = *rows;
    // The chosen coupons came from the list just replaced, so the choice starts again. After a
    // failed load both lists stay.
    m_chosenRows.clear();
    fillDistribution();
}

// The available list leaves out every coupon chosen, so none is chosen twice.
void TFrmBaseTicket::fillDistribution()
{
    // Collects the chosen ids for a quick lookup. With available ids 1, 2 and 3 and 2 chosen, the
    // left list shows 1 and 3. A coupon taken back reappears there if it fits the prefix.
    QSet<qint64> chosen;
    for (const auto &c : std::as_const(m_chosenRows))
        chosen.insert(c.id);
    m_availableShown.clear();
    for (const auto &c : CashCoupons::withPrefix(m_availableRows, edtPrefix->text().trimmed()))
        if (!chosen.contains(c.id))
            m_availableShown << c;
    // Fills one grid and adds up its amounts. The left total therefore covers the coupons shown
    // under the prefix, not the whole stock; the right one covers the full choice, whatever the
    // prefix is.
    auto fill = [](QStandardItemModel *m, const QList<CouponRecord> &rows, QLabel *sum) {
        m->setRowCount(0);
        Money total;
        for (const auto &c : rows) {
            m->appendRow({item(c.number), item(c.title), item(c.money.toString())});
            total += c.money;
        }
        sum->setText(QStringLiteral("合计 %1").arg(total.toString()));
    };
    fill(m_available, m_availableShown, lblAvailableSum);
    fill(m_chosen, m_chosenRows, lblChosenSum);
}

void TFrmBaseTicket::addChosenClick()
{
    // The row is a position in m_availableShown, the list after prefix and choice were applied,
    // and not in m_availableRows.
    const int row = grdAvailable->currentIndex().row();
    if (row < 0 || row >= m_availableShown.size())
        return;
    m_chosenRows << m_availableShown.at(row);
    fillDistribution();
}

void TFrmBaseTicket::removeChosenClick()
{
    const int row = grdChosen->currentIndex().row();
    if (row < 0 || row >= m_chosenRows.size())
        return;
    // Taking the coupon out of the choice is enough: refilling puts it back on the left by itself.
    m_chosenRows.removeAt(row);
    fillDistribution();
}

void TFrmBaseTicket::distributeClick()
{
    // A write like any other of the window.
    if (!allowed(rights::Save, RightsMask, this))
        return;
    // Until this point the choice exists in memory alone; the ids are now written in a single
    // call. If it fails, the choice stays for another try.
    QList<qint64> ids;
    for (const auto &c : std::as_const(m_chosenRows))
        ids << c.id;
    const auto r = CashCoupons::distribute(m_db, deskClock(), ids);
    if (!r.ok) {
        say(QStringLiteral("1030"), this);
        return;
    }
    say(QStringLiteral("1029"), this);
    // The list has columns for the distribution mark and time, so it is read again along with the
    // coupons still available.
    reload();
    reloadDistribution();
}

void TFrmBaseTicket::previewClick()
{
    previewList(ModuleTag, RightsMask, this);
}

void TFrmBaseTicket::printClick()
{
    printList(ModuleTag, RightsMask, this);
}

void TFrmBaseTicket::exportClick(int kind)
{
    exportList(RightsMask, *grdList, kind, this, exportFileName);
}

// --- registration ------------------------------------------------------------------

namespace zq::members {

namespace {
// Creates a list window for the module dispatcher, or returns null while there is no data module
// to take the connection from. The owner becomes the parent and so destroys the window with
// itself.
template <typename Form>
QWidget *modal(const core::ModuleContext &ctx)
{
    if (!core::DM)
        return nullptr;
    auto *w = new Form(core::DM->DBCon, ctx.owner);
    // Set before the window is handed over, since the button handlers test this mask.
    w->RightsMask = ctx.rightsMask;
    w->Tag = ctx.tag;
    return w;
}
} // namespace

// Has to be called once before the dispatcher can open these windows. They are registered under
// the same ModuleTag that preview and print pass on. The series dialog is not registered, as the
// coupon window opens it itself.
void registerSpecialsModules()
{
    core::ModuleDispatcher::registerModule(TFrmBaseMRTJ::ModuleTag, &modal<TFrmBaseMRTJ>);
    core::ModuleDispatcher::registerModule(TFrmBaseTicket::ModuleTag, &modal<TFrmBaseTicket>);
}

} // namespace zq::members
