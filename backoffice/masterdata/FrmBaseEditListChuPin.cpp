/*
 * Edits one dish together with its recipe lines, its remark lines and its picture. Apart from the
 * picture, the data sits in Record: loadFields copies the dish row into the widgets and
 * storeFields copies it back, while the two grids are drawn from Record.bom and Record.ways and
 * redrawn after lines are added or removed. The Fields map ties column names to widgets, so both
 * copies are plain loops over it. The base class calls InitRecord before OpenRecord on the first
 * show, and saveRecord on a save. Adding a line or a picture to a new dish first saves the dish
 * through ensureDishSaved.
 */
#include "FrmBaseEditListChuPin.h"

#include "CanYinPublic.h"
#include "GridLook.h"

#include "Clock.h"
#include "DataRoutines.h"
#include "Db.h"
#include "DishPickers.h"
#include "FrmBOMSelChuPin.h"
#include "FrmBaseList.h"
#include "FrmBaseMMemo.h"
#include "Messenger.h"
#include "Money.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace zq::masterdata;
using zq::core::Messenger;

// Held in a replaceable function so that a caller can supply a path without the system dialog. A
// cancelled dialog gives an empty string, which pickPicture takes as nothing chosen.
std::function<QString(QWidget *)> TFrmBaseEditListChuPin::choosePicture = [](QWidget *w) {
    return QFileDialog::getOpenFileName(w, QStringLiteral("出品图片"), QString(), QStringLiteral("BMP (*.bmp)"));
};

namespace {

// Columns whose line edits pass through Money in both loadFields and storeFields. An amount column
// left out of this list would be stored as the trimmed text, with no check that it is a number.
const char *const kMoneyFields[] = {"UPrice1", "UPrice2", "Rate2", "UPrice3", "Rate3", "Price",
                                    "TCTotal", "XlAmount", "MaxStoreSum", "MinStoreSum"};

struct Flag {
    const char *field;
    const char *caption;
};
// The field serves as object name and as key in Fields, so it must match the column name in the
// record. The order here is the order on screen, four to a row: the fourteenth flag has index 13
// and lands in row 13 / 4 = 3, column 13 % 4 = 1.
const Flag kFlags[] = {{"isStop", "停止销售"}, {"isSJ", "时价"}, {"isCYZDJ", "不参与最低消费"}, {"isTJ", "推介菜"},
                       {"isStore", "核算库存"}, {"isMertic", "属原料"}, {"isPrice", "可改价"}, {"isXL", "限量"},
                       {"isTC", "可提成"}, {"isDLPrint", "哋哩单不打印"}, {"isPBPrint", "台单不打印"},
                       {"isTillbay", "只属快餐"}, {"isKCPrint", "快餐不打印"}, {"isZJ", "正价（不可打折）"}};

// Makes an empty grid with one column per title. The custom context menu policy is what makes the
// grid emit the signal that the constructor's gridMenu listens to.
QTableWidget *lineGrid(QWidget *parent, const char *name, const QStringList &titles)
{
    auto *g = new QTableWidget(0, int(titles.size()), parent);
    g->setObjectName(QLatin1String(name));
    g->setHorizontalHeaderLabels(titles);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

// Items are editable by default, so the flag is taken away for cells that only display the record.
// The caller's table takes ownership through setItem.
QTableWidgetItem *cell(const QString &text, bool editable)
{
    auto *i = new QTableWidgetItem(text);
    if (!editable)
        i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    return i;
}

} // namespace

TFrmBaseEditListChuPin::TFrmBaseEditListChuPin(zq::Db &db, QWidget *parent) : TFrmBaseEditList(db, parent)
{
    setObjectName(QStringLiteral("FrmBaseEditListChuPin"));
    setWindowTitle(QStringLiteral("出品资料编辑"));
    resize(860, 640);
    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    root->addLayout(top);
    auto *form = new QGridLayout;
    top->addLayout(form, 1);

    // One logical column covers two grid columns, the label and its widget: col 1 puts the label
    // in grid column 2 and the widget in 3.
    auto place = [form](int row, int col, const QString &label, QWidget *w) {
        form->addWidget(new QLabel(label), row, col * 2);
        form->addWidget(w, row, col * 2 + 1);
    };
    // Registering the edit under its column name is all a new text field needs to be loaded and
    // stored.
    auto edit = [this](const char *field) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(field));
        Fields.insert(QLatin1String(field), e);
        return e;
    };
    // The base class's code and name edits join the map here, so they load and store like the
    // other fields.
    Fields.insert(QStringLiteral("C_ID"), bsSkinDBEdit1);
    Fields.insert(QStringLiteral("C_Name"), bsSkinDBEdit2);
    // The category and kitchen combos stay out of Fields because they store an id from the item
    // data, not the text shown. loadFields and storeFields handle them separately after the loop.
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    cbKitchen = new QComboBox(this);
    cbKitchen->setObjectName(QStringLiteral("cbKitchen"));
    place(0, 0, QStringLiteral("编号"), bsSkinDBEdit1);
    place(0, 1, QStringLiteral("名称"), bsSkinDBEdit2);
    place(1, 0, QStringLiteral("英文名"), edit("E_Name"));
    place(1, 1, QStringLiteral("拼音助记码"), edit("JianPin"));
    place(2, 0, QStringLiteral("出品类别"), cbType);
    place(2, 1, QStringLiteral("出品部门"), cbKitchen);
    place(3, 0, QStringLiteral("条码"), edit("CodeBar"));
    place(3, 1, QStringLiteral("成本"), edit("Price"));
    const char *units[] = {"Unit1", "Unit2", "Unit3"};
    const char *unitCaptions[] = {"小单位", "中单位", "大单位"};
    for (int i = 0; i < 3; ++i) {
        auto *box = new QComboBox(this);
        // Editable, so a unit that no dish uses yet can be typed in; storeFields reads the current
        // text, not an index.
        box->setEditable(true);
        box->setObjectName(QLatin1String(units[i]));
        Fields.insert(QLatin1String(units[i]), box);
        place(4 + i, 0, QString::fromUtf8(unitCaptions[i]), box);
    }
    place(4, 1, QStringLiteral("售价"), edit("UPrice1"));
    place(5, 1, QStringLiteral("售价2"), edit("UPrice2"));
    place(6, 1, QStringLiteral("售价3"), edit("UPrice3"));
    place(7, 0, QStringLiteral("比率"), edit("Rate2"));
    place(7, 1, QStringLiteral("比率3"), edit("Rate3"));
    place(8, 0, QStringLiteral("限量"), edit("XlAmount"));
    place(8, 1, QStringLiteral("(提成系数)"), edit("TCTotal"));
    place(9, 0, QStringLiteral("最大库存"), edit("MaxStoreSum"));
    place(9, 1, QStringLiteral("最小库存"), edit("MinStoreSum"));

    auto *flags = new QGridLayout;
    int n = 0;
    for (const Flag &f : kFlags) {
        auto *c = new QCheckBox(QString::fromUtf8(f.caption), this);
        c->setObjectName(QLatin1String(f.field));
        Fields.insert(QLatin1String(f.field), c);
        flags->addWidget(c, n / 4, n % 4);
        ++n;
    }
    form->addLayout(flags, 10, 0, 1, 4);

    auto *pictureBox = new QVBoxLayout;
    pictureBox->addWidget(new QLabel(QStringLiteral("出品图片(只支持BMP图)")));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(120, 100);
    Image1->setFrameShape(QFrame::Box);
    Image1->setAlignment(Qt::AlignCenter);
    // QLabel has no double click signal, so eventFilter catches the event and opens the picture
    // choice.
    Image1->installEventFilter(this);
    pictureBox->addWidget(Image1);
    pictureBox->addWidget(new QLabel(QStringLiteral("(双击加入图片)最佳图宽60高50")));
    pictureBox->addStretch();
    top->addLayout(pictureBox);

    PageControl = new QTabWidget(this);
    GridJG = lineGrid(PageControl, "GridJG", {QStringLiteral("编号"), QStringLiteral("出品备注"), QStringLiteral("价格")});
    GridUnit = lineGrid(PageControl, "GridUnit", {QStringLiteral("物品编号"), QStringLiteral("物品名称"), QStringLiteral("单位"), QStringLiteral("数量")});
    PageControl->addTab(GridJG, QStringLiteral("出品备注"));
    PageControl->addTab(GridUnit, QStringLiteral("配方信息"));
    root->addWidget(PageControl, 1);

    auto *bar = new QHBoxLayout;
    bar->addWidget(RBContent);
    bar->addStretch();
    bar->addWidget(cbtSave);
    bar->addWidget(sptHelp);
    bar->addWidget(cbtClose);
    root->addLayout(bar);

    // Builds the add, delete and cancel menu for either grid. The bom flag picks both the line set
    // and its refresh, and the two must go together, or the grid would show rows that its line set
    // no longer has.
    auto gridMenu = [this](QTableWidget *grid, bool bom) {
        auto *m = new QMenu(grid);
        connect(m->addAction(QStringLiteral("新增")), &QAction::triggered, this, [this, bom] { bom ? pickBomLine(-1) : pickWayLine(); });
        connect(m->addAction(QStringLiteral("删除")), &QAction::triggered, this, [this, grid, bom] {
            const int r = grid->currentRow();
            if (r < 0)
                return;
            (bom ? Record.bom : Record.ways).remove(r);
            bom ? refreshBom() : refreshWays();
        });
        connect(m->addAction(QStringLiteral("取消")), &QAction::triggered, this, [this, bom] {
            (bom ? Record.bom : Record.ways).cancel();
            bom ? refreshBom() : refreshWays();
        });
        connect(grid, &QWidget::customContextMenuRequested, this, [m, grid](const QPoint &p) { m->popup(grid->viewport()->mapToGlobal(p)); });
        return m;
    };
    PopupBom = gridMenu(GridUnit, true);
    PopupWay = gridMenu(GridJG, false);

    // Only the code column opens the picker, with the clicked row passed on. The amount column
    // keeps its double click for editing in place.
    connect(GridUnit, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
        if (col == 0)
            pickBomLine(row);
    });
    // Mouse events of a table arrive at its viewport, so a filter on the table itself would not
    // see the double clicks in the empty area.
    GridUnit->viewport()->installEventFilter(this);
    connect(GridJG, &QTableWidget::cellDoubleClicked, this, [this](int, int col) {
        if (col == 0)
            pickWayLine();
    });
    GridJG->viewport()->installEventFilter(this);
    // itemChanged also fires while refreshBom fills the cells, and m_refreshing keeps those from
    // being written back as edits. Column 3 is the amount; text that does not parse leaves the
    // record's amount as it was.
    connect(GridUnit, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *i) {
        if (m_refreshing || i->column() != 3)
            return;
        const auto amount = zq::Money::parse(i->text());
        if (amount)
            Record.bom.setValue(i->row(), QStringLiteral("Amount"), amount->toDb());
    });
    connect(static_cast<QCheckBox *>(Fields.value(QStringLiteral("isStore"))), &QCheckBox::toggled, this,
            &TFrmBaseEditListChuPin::showStockLimits);
}

// Fills the choice lists. It has to run before OpenRecord, because loadFields can only select a
// category or kitchen that is already in its combo.
void TFrmBaseEditListChuPin::InitRecord()
{
    EditTable = QStringLiteral("B_ChuPin");
    if (zq::core::golPub)
        for (QTableView *g : {static_cast<QTableView *>(GridJG), static_cast<QTableView *>(GridUnit)})
            zq::widgets::applyGridLook(g, *zq::core::golPub);
    EditKeyField = QStringLiteral("C_ID");
    cbType->clear();
    // The blank first entry carries a null value and means no category. loadFields relies on it
    // being at index 0.
    cbType->addItem(QString(), QVariant());
    for (const auto &[id, text] : DishPickers::categoryChoices(m_db))
        cbType->addItem(text, id);
    cbKitchen->clear();
    cbKitchen->addItem(QString(), QVariant());
    for (const auto &[id, text] : DishPickers::kitchenChoices(m_db))
        cbKitchen->addItem(text, id);
    for (const char *u : {"Unit1", "Unit2", "Unit3"}) {
        auto *box = static_cast<QComboBox *>(Fields.value(QLatin1String(u)));
        box->clear();
        for (const QString &v : zq::core::DataRoutines::distinctValues(m_db, QStringLiteral("B_ChuPin"), QLatin1String(u)))
            if (!v.trimmed().isEmpty())
                box->addItem(v);
    }
}

// A new dish opens with id 0 and then gets one row of defaults, including the tree node the
// browser passed in. The result is true only if exactly one dish row is present, since the field
// code reads and writes row 0.
bool TFrmBaseEditListChuPin::OpenRecord()
{
    QString error;
    const qint64 id = IsNew ? 0 : RecordId.toLongLong();
    if (!DishService::open(m_db, Record, id, &error)) {
        Messenger::current().error(error);
        return false;
    }
    if (IsNew)
        Record.dish.append(DishService::newDefaults(m_db, zq::Clock::system(), OperatorId, TreeFkField, TreeFkValue));
    loadFields();
    refreshBom();
    refreshWays();
    loadPicture();
    return Record.dish.count() == 1;
}

// Fills the widgets from row 0 of the dish, choosing the conversion by widget type. It runs after
// opening and again after a save, so the dialog then shows the values held in Record.
void TFrmBaseEditListChuPin::loadFields()
{
    for (auto it = Fields.begin(); it != Fields.end(); ++it) {
        const QVariant v = Record.dish.value(0, it.key());
        if (auto *e = qobject_cast<QLineEdit *>(it.value())) {
            bool money = false;
            for (const char *m : kMoneyFields)
                money = money || it.key() == QLatin1String(m);
            e->setText(money ? zq::Money::fromDb(v).toPlainString() : v.toString());
        } else if (auto *b = qobject_cast<QComboBox *>(it.value())) {
            b->setCurrentText(v.toString());
        } else if (auto *c = qobject_cast<QCheckBox *>(it.value())) {
            c->setChecked(v.toInt() == 1);
        }
    }
    // findData gives -1 for an id that no entry carries, for example a category missing from the
    // choices, and the blank entry at index 0 is selected instead.
    const int t = cbType->findData(Record.dish.value(0, QStringLiteral("B_ChuPinTypeAut_ID")).toLongLong());
    cbType->setCurrentIndex(t < 0 ? 0 : t);
    const int k = cbKitchen->findData(Record.dish.value(0, QStringLiteral("B_DepartMentChuPinAut_ID")).toLongLong());
    cbKitchen->setCurrentIndex(k < 0 ? 0 : k);
    // The toggled signal fires only on a change of state. A first dish with isStore off leaves the
    // box as it was, so the limits would stay visible without this call.
    showStockLimits();
}

// Copies the widgets into row 0 of the dish and returns false at the first amount that does not
// parse, with the focus on that edit. Fields handled before it are already in Record by then;
// nothing has gone to the database.
bool TFrmBaseEditListChuPin::storeFields()
{
    // Writes only real changes, comparing text and nullness. A stored 1 and a ticked box both read
    // "1" and are skipped, while a null flag with an unticked box compares "" with "0" and is
    // written as 0.
    auto put = [this](const QString &field, const QVariant &v) {
        const QVariant old = Record.dish.value(0, field);
        if (old.toString() != v.toString() || old.isNull() != v.isNull())
            Record.dish.setValue(0, field, v);
    };
    for (auto it = Fields.begin(); it != Fields.end(); ++it) {
        if (auto *e = qobject_cast<QLineEdit *>(it.value())) {
            bool money = false;
            for (const char *m : kMoneyFields)
                money = money || it.key() == QLatin1String(m);
            if (!money) {
                put(it.key(), e->text().trimmed());
                continue;
            }
            const QString text = e->text().trimmed();
            // An empty amount counts as zero, not as an input error.
            const auto value = text.isEmpty() ? std::optional<zq::Money>(zq::Money()) : zq::Money::parse(text);
            if (!value) {
                e->setFocus();
                return false;
            }
            // Compared as Money and not as text, so 12.5 against 12.50 is no change.
            if (zq::Money::fromDb(Record.dish.value(0, it.key())) != *value)
                Record.dish.setValue(0, it.key(), value->toDb());
        } else if (auto *b = qobject_cast<QComboBox *>(it.value())) {
            put(it.key(), b->currentText().trimmed());
        } else if (auto *c = qobject_cast<QCheckBox *>(it.value())) {
            put(it.key(), c->isChecked() ? 1 : 0);
        }
    }
    put(QStringLiteral("B_ChuPinTypeAut_ID"), cbType->currentData());
    put(QStringLiteral("B_DepartMentChuPinAut_ID"), cbKitchen->currentData());
    return true;
}

// Works in two stages, each with its own message: the input must first convert, then
// DishService::save must accept the record. On false the dialog stays open with what was typed.
bool TFrmBaseEditListChuPin::saveRecord()
{
    if (!storeFields()) {
        Messenger::current().numbered(QStringLiteral("1030"), false, this);
        return false;
    }
    const DishService::Save s = DishService::save(m_db, Record, RightsMask);
    if (s != DishService::Save::Saved) {
        Messenger::current().numbered(DishService::messageOf(s), false, this);
        return false;
    }
    loadFields();
    return true;
}

// Makes sure the dish has its own id before lines or a picture are attached to it. An existing
// dish passes at once; a new one needs the same right 8 as the save button and goes through the
// full saveRecord, so a refused save also stops the caller.
bool TFrmBaseEditListChuPin::ensureDishSaved()
{
    if (!Record.isNew())
        return true;
    if (!masterHasRight(8, RightsMask))
        return false;
    if (!saveRecord())
        return false;
    // From here on the dialog edits an existing record. Saved tells the opener to reload even if
    // the user then closes without saving again, and RecordId with IsNew off makes a later
    // OpenRecord load this dish, not a blank one.
    Saved = true;
    IsNew = false;
    RecordId = QString::number(Record.autId());
    return true;
}

// Adds or changes a recipe line from the material picker. The row is the double-clicked line, or
// -1 from the menu and the empty area, and is handed to AddBomLine.
void TFrmBaseEditListChuPin::pickBomLine(int row)
{
    QPointer<TFrmBOMSelChuPin> picker = new TFrmBOMSelChuPin(m_db, this);
    picker->MaterialMode = true;
    picker->exec();
    // exec runs its own event loop, in which the picker can be destroyed along with its parent.
    // The QPointer is then null, and returning at once avoids touching either object.
    if (!picker)
        return;
    // The choice is copied out because the picker is deleted before the dish is saved.
    const bool picked = picker->Picked;
    const QString code = picker->ChosenCode;
    delete picker;
    if (!picked || !ensureDishSaved())
        return;
    const int line = DishService::AddBomLine(m_db, Record, code, row);
    refreshBom();
    // Puts the cursor on the amount, the next thing to enter. A negative result means there is no
    // line to go to.
    if (line >= 0)
        GridUnit->setCurrentCell(line, 3);
}

void TFrmBaseEditListChuPin::pickWayLine()
{
    QPointer<TFrmBaseMMemo> memo = new TFrmBaseMMemo(m_db, this);
    memo->setPickOneMode(true);
    memo->exec();
    if (!memo)
        return;
    // The pointer comes from the memo dialog, so the dialog is deleted only after the last use of
    // way. A zero B_JGAut_ID is passed on as a null value.
    const TFrmBaseMMemo::Way *way = memo->Accepted ? memo->currentWay() : nullptr;
    if (way && ensureDishSaved()) {
        DishService::addWayLine(Record, way->J_ID, way->JGWay, way->JPrice.toDb(), way->B_JGAut_ID ? QVariant(way->B_JGAut_ID) : QVariant());
        refreshWays();
    }
    delete memo;
}

// The picture is stored under the dish's id, which is why a new dish is saved before the file is
// even chosen. After a failed copy the picture is read again too, so the label shows what is on
// disk.
void TFrmBaseEditListChuPin::pickPicture()
{
    if (!ensureDishSaved())
        return;
    const QString file = choosePicture ? choosePicture(this) : QString();
    if (file.isEmpty())
        return;
    const auto r = DishService::storePicture(file, AppPath, ImgFile, Record.autId(), LearningMode);
    if (r == DishService::Picture::NotBmp)
        Messenger::current().numbered(QStringLiteral("1642"), false, this);
    else if (r == DishService::Picture::Failed)
        Messenger::current().error(QStringLiteral("图片保存出错！"));
    loadPicture();
}

void TFrmBaseEditListChuPin::loadPicture()
{
    Image1->clear();
    if (Record.isNew())
        return;
    const QString file = DishService::pictureFile(AppPath, ImgFile, Record.autId());
    // Scaled to fit the fixed 120 by 100 label without distortion: a 60 by 50 picture fills it
    // exactly, a 240 by 100 one becomes 120 by 50.
    if (!file.isEmpty() && QFile::exists(file))
        Image1->setPixmap(QPixmap(file).scaled(Image1->size(), Qt::KeepAspectRatio));
}

// Rebuilds the recipe grid from Record.bom. Run it after each change to the set of lines, because
// the unit combos remember their row number and would otherwise write to the wrong line.
void TFrmBaseEditListChuPin::refreshBom()
{
    m_refreshing = true;
    GridUnit->setRowCount(Record.bom.count());
    for (int r = 0; r < Record.bom.count(); ++r) {
        GridUnit->setItem(r, 0, cell(Record.bom.value(r, QStringLiteral("G_ID")).toString(), false));
        GridUnit->setItem(r, 1, cell(Record.bom.value(r, QStringLiteral("G_Name")).toString(), false));
        auto *units = new QComboBox(GridUnit);
        units->setObjectName(QStringLiteral("UnitBox%1").arg(r));
        // The units on offer belong to the material, so it is looked up for each line; if it is
        // not found the list stays empty.
        const auto m = DishService::materialById(m_db, Record.bom.value(r, QStringLiteral("B_ChuPinAut_ID")).toLongLong());
        if (m)
            units->addItems(m->units());
        units->setCurrentText(Record.bom.value(r, QStringLiteral("G_Unit")).toString());
        connect(units, &QComboBox::currentTextChanged, this, [this, r](const QString &u) {
            if (!m_refreshing)
                Record.bom.setValue(r, QStringLiteral("G_Unit"), u);
        });
        // The table takes ownership of the combo and deletes the one it replaces.
        GridUnit->setCellWidget(r, 2, units);
        GridUnit->setItem(r, 3, cell(zq::Money::fromDb(Record.bom.value(r, QStringLiteral("Amount"))).toPlainString(), true));
    }
    m_refreshing = false;
}

// Needs no m_refreshing guard: the cells are read-only and no handler listens to this grid's item
// changes.
void TFrmBaseEditListChuPin::refreshWays()
{
    GridJG->setRowCount(Record.ways.count());
    for (int r = 0; r < Record.ways.count(); ++r) {
        GridJG->setItem(r, 0, cell(Record.ways.value(r, QStringLiteral("J_ID")).toString(), false));
        GridJG->setItem(r, 1, cell(Record.ways.value(r, QStringLiteral("JGWay")).toString(), false));
        GridJG->setItem(r, 2, cell(zq::Money::fromDb(Record.ways.value(r, QStringLiteral("JPrice"))).toString(2), false));
    }
}

// The stock limits only matter for dishes with isStore ticked. Hiding them does not clear them,
// and storeFields still stores their values.
void TFrmBaseEditListChuPin::showStockLimits()
{
    const bool on = static_cast<QCheckBox *>(Fields.value(QStringLiteral("isStore")))->isChecked();
    for (const char *f : {"MaxStoreSum", "MinStoreSum"})
        Fields.value(QLatin1String(f))->setVisible(on);
}

bool TFrmBaseEditListChuPin::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (o == Image1) {
            pickPicture();
            return true;
        }
        // A double click below the last line adds one.
        auto *me = static_cast<QMouseEvent *>(e);
        // rowAt returns -1 below the last row. Double clicks on a real row fall through to the
        // base class and reach the cellDoubleClicked handlers.
        if (o == GridUnit->viewport() && GridUnit->rowAt(me->position().toPoint().y()) < 0) {
            pickBomLine(-1);
            return true;
        }
        if (o == GridJG->viewport() && GridJG->rowAt(me->position().toPoint().y()) < 0) {
            pickWayLine();
            return true;
        }
    }
    return TFrmBaseEditList::eventFilter(o, e);
}
