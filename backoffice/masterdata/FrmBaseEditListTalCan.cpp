/*
 * Edits one set meal: its fields, its item lines and its picture, with SetMealService doing the
 * database work on the shared Record. OpenRecord fills Record and then the widgets. Form fields
 * travel back through storeFields when saveRecord runs, while grid edits go straight to the
 * service. After a grid change refreshItems rebuilds the grid from Record, with m_refreshing
 * raised so that its own signals are not taken for user edits. Lines and the picture need the id
 * of a stored set meal, so ensureSaved runs before either is added.
 */
#include "FrmBaseEditListTalCan.h"

#include "CanYinPublic.h"
#include "GridLook.h"

#include "Clock.h"
#include "FrmBOMSelChuPin.h"
#include "FrmBaseList.h"
#include "Messenger.h"
#include "Money.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace zq::masterdata;
using zq::core::Messenger;

std::function<QString(QWidget *)> TFrmBaseEditListTalCan::choosePicture = [](QWidget *w) {
    return QFileDialog::getOpenFileName(w, QStringLiteral("商品图片"), QString(), QStringLiteral("bmp图片 (*.bmp)"));
};

namespace {

// Columns that loadFields and storeFields convert through zq::Money; a line edit whose column is
// not listed here is stored as text. The spelling, case included, must match the keys of Fields.
const char *const kMoneyFields[] = {"TPrice", "Price", "CPAmount", "JF"};

bool isMoneyField(const QString &f)
{
    for (const char *m : kMoneyFields)
        if (f == QLatin1String(m))
            return true;
    return false;
}

// The caller has to pass the item to setItem, which takes ownership. Clearing ItemIsEditable
// blocks typing only; the cell can still be given a check box.
QTableWidgetItem *cell(const QString &text, bool editable)
{
    auto *i = new QTableWidgetItem(text);
    if (!editable)
        i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    return i;
}

} // namespace

TFrmBaseEditListTalCan::TFrmBaseEditListTalCan(zq::Db &db, QWidget *parent) : TFrmBaseEditList(db, parent)
{
    setObjectName(QStringLiteral("FrmBaseEditListTalCan"));
    setWindowTitle(QStringLiteral("套餐资料编辑"));
    resize(820, 600);
    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    root->addLayout(top);
    auto *form = new QGridLayout;
    top->addLayout(form, 1);
    // Each logical column takes two grid columns, label then field: place(2, 1, ...) puts the
    // label in grid column 2 and the widget in column 3.
    auto place = [form](int row, int col, const QString &label, QWidget *w) {
        form->addWidget(new QLabel(label), row, col * 2);
        form->addWidget(w, row, col * 2 + 1);
    };
    auto edit = [this](const char *field) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(field));
        Fields.insert(QLatin1String(field), e);
        return e;
    };
    Fields.insert(QStringLiteral("T_ID"), bsSkinDBEdit1);
    Fields.insert(QStringLiteral("TName"), bsSkinDBEdit2);
    // The category box stays out of Fields because its value is the id in the item data, not the
    // text shown; loadFields and storeFields handle it separately.
    cbType = new QComboBox(this);
    cbType->setObjectName(QStringLiteral("cbType"));
    place(0, 0, QStringLiteral("编号"), bsSkinDBEdit1);
    place(0, 1, QStringLiteral("名称"), bsSkinDBEdit2);
    place(1, 0, QStringLiteral("英文名"), edit("EName"));
    place(1, 1, QStringLiteral("类别"), cbType);
    place(2, 0, QStringLiteral("条码"), edit("CodeBar"));
    place(2, 1, QStringLiteral("出品数"), edit("CPAmount"));
    place(3, 0, QStringLiteral("售价"), edit("TPrice"));
    place(3, 1, QStringLiteral("成本"), edit("Price"));
    place(4, 0, QStringLiteral("备注"), edit("Remark"));
    // The points base is kept but not shown.
    edit("JF")->setVisible(false);
    auto *stop = new QCheckBox(QStringLiteral("停止销售"), this);
    stop->setObjectName(QStringLiteral("isStop"));
    Fields.insert(QStringLiteral("isStop"), stop);
    form->addWidget(stop, 4, 3);

    auto *pictureBox = new QGroupBox(QStringLiteral("商品图片(双击加入图片)"), this);
    auto *pl = new QVBoxLayout(pictureBox);
    Image1 = new QLabel(pictureBox);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(120, 100);
    Image1->setFrameShape(QFrame::Box);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->installEventFilter(this);
    pl->addWidget(Image1);
    top->addWidget(pictureBox);

    auto *itemsBox = new QGroupBox(
        QStringLiteral("套餐构成(如果出品是可选的，请在数量里输入0，到正式点单再确定点菜的数量)"), this);
    auto *il = new QVBoxLayout(itemsBox);
    GridUnit = new QTableWidget(0, 6, itemsBox);
    GridUnit->setObjectName(QStringLiteral("GridUnit"));
    GridUnit->setHorizontalHeaderLabels({QStringLiteral("分类"), QStringLiteral("出品编号"), QStringLiteral("出品名称"),
                                         QStringLiteral("单位"), QStringLiteral("数量"), QStringLiteral("必选")});
    GridUnit->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridUnit->setContextMenuPolicy(Qt::CustomContextMenu);
    GridUnit->horizontalHeader()->setStretchLastSection(true);
    il->addWidget(GridUnit, 1);
    lblFooter = new QLabel(itemsBox);
    lblFooter->setObjectName(QStringLiteral("lblFooter"));
    il->addWidget(lblFooter);
    root->addWidget(itemsBox, 1);

    auto *bar = new QHBoxLayout;
    bar->addWidget(RBContent);
    bar->addStretch();
    bar->addWidget(cbtSave);
    bar->addWidget(sptHelp);
    bar->addWidget(cbtClose);
    root->addLayout(bar);

    PopupItems = new QMenu(GridUnit);
    connect(PopupItems->addAction(QStringLiteral("新增")), &QAction::triggered, this, [this] { pickLine(-1); });
    connect(PopupItems->addAction(QStringLiteral("删除")), &QAction::triggered, this,
            [this] { deleteLine(GridUnit->currentRow()); });
    // Lines are written as they change: nothing is pending but the grid's own
    // view, which is read again.
    connect(PopupItems->addAction(QStringLiteral("取消")), &QAction::triggered, this, [this] {
        Record.items.load(m_db, QStringLiteral("B_TalCanAut_ID"), Record.isNew() ? QVariant() : QVariant(Record.autId()));
        refreshItems();
    });
    connect(GridUnit, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupItems->popup(GridUnit->viewport()->mapToGlobal(p)); });
    connect(GridUnit, &QTableWidget::cellDoubleClicked, this, [this](int row, int col) {
        if (col == ColCode)
            pickLine(row);
    });
    GridUnit->viewport()->installEventFilter(this);
    // itemChanged also fires while refreshItems fills the cells. Without the m_refreshing test,
    // filling the grid would be written back as edits. Zone and unit cells hold combo boxes with
    // their own connections.
    connect(GridUnit, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *i) {
        if (m_refreshing)
            return;
        if (i->column() == ColAmount)
            lineEdited(i->row(), QStringLiteral("Amount"), i->text());
        else if (i->column() == ColSel)
            lineEdited(i->row(), QStringLiteral("isSel"), i->checkState() == Qt::Checked);
    });
}

void TFrmBaseEditListTalCan::InitRecord()
{
    EditTable = QStringLiteral("B_TaoCan");
    EditKeyField = QStringLiteral("T_ID");
    if (zq::core::golPub)
        zq::widgets::applyGridLook(GridUnit, *zq::core::golPub);
    cbType->clear();
    // The blank entry carries a null value, so choosing it stores no category. It must stay at
    // index 0, where loadFields falls back to it.
    cbType->addItem(QString(), QVariant());
    for (const auto &[id, text] : SetMealService::categoryChoices(m_db))
        cbType->addItem(text, id);
}

// A new set meal is opened with id 0 and gets one row of defaults, appended before loadFields so
// that they are shown. True needs exactly one row in Record.meal: an id that finds no row gives
// false even if the service reported no error.
bool TFrmBaseEditListTalCan::OpenRecord()
{
    QString error;
    const qint64 id = IsNew ? 0 : RecordId.toLongLong();
    if (!SetMealService::open(m_db, Record, id, &error)) {
        Messenger::current().error(error);
        return false;
    }
    if (IsNew)
        Record.meal.append(SetMealService::newDefaults(m_db, zq::Clock::system(), OperatorId, TreeFkField, TreeFkValue));
    loadFields();
    refreshItems();
    loadPicture();
    return Record.meal.count() == 1;
}

void TFrmBaseEditListTalCan::loadFields()
{
    for (auto it = Fields.begin(); it != Fields.end(); ++it) {
        const QVariant v = Record.meal.value(0, it.key());
        if (auto *e = qobject_cast<QLineEdit *>(it.value()))
            e->setText(isMoneyField(it.key()) ? zq::Money::fromDb(v).toPlainString() : v.toString());
        else if (auto *c = qobject_cast<QCheckBox *>(it.value()))
            c->setChecked(v.toInt() == 1);
    }
    // findData returns -1 for an id that is not in the list, and the box then shows the blank
    // entry.
    const int t = cbType->findData(Record.meal.value(0, QStringLiteral("B_TaoCanTypeAut_ID")).toLongLong());
    cbType->setCurrentIndex(t < 0 ? 0 : t);
}

// Copies the widgets into Record.meal without saving it. It stops with false at the first amount
// that cannot be parsed and puts the focus there; saveRecord shows the message.
bool TFrmBaseEditListTalCan::storeFields()
{
    // Writes only real changes. Nullness counts as well as text, because a null and an empty
    // string read alike as text. A null isStop with the box unchecked compares "" with "0" and is
    // stored as 0.
    auto put = [this](const QString &field, const QVariant &v) {
        const QVariant old = Record.meal.value(0, field);
        if (old.toString() != v.toString() || old.isNull() != v.isNull())
            Record.meal.setValue(0, field, v);
    };
    for (auto it = Fields.begin(); it != Fields.end(); ++it) {
        if (auto *e = qobject_cast<QLineEdit *>(it.value())) {
            if (!isMoneyField(it.key())) {
                put(it.key(), nonNullText(e->text()));
                continue;
            }
            const QString text = e->text().trimmed();
            // An empty amount counts as zero, not as an error.
            const auto value = text.isEmpty() ? std::optional<zq::Money>(zq::Money()) : zq::Money::parse(text);
            if (!value) {
                e->setFocus();
                return false;
            }
            // Compared as amounts and not as text, so the same value typed in another form is not
            // set again.
            if (zq::Money::fromDb(Record.meal.value(0, it.key())) != *value)
                Record.meal.setValue(0, it.key(), value->toDb());
        } else if (auto *c = qobject_cast<QCheckBox *>(it.value())) {
            put(it.key(), c->isChecked() ? 1 : 0);
        }
    }
    put(QStringLiteral("B_TaoCanTypeAut_ID"), cbType->currentData());
    return true;
}

// After a successful save the form is read back from Record, so it shows what the save left there.
// A failure in either step shows a message and returns false with the typed values still on
// screen.
bool TFrmBaseEditListTalCan::saveRecord()
{
    if (!storeFields()) {
        Messenger::current().numbered(QStringLiteral("1030"), false, this);
        return false;
    }
    const SetMealService::Save s = SetMealService::save(m_db, Record, RightsMask);
    if (s != SetMealService::Save::Saved) {
        Messenger::current().numbered(SetMealService::messageOf(s), false, this);
        return false;
    }
    loadFields();
    loadPicture();
    return true;
}

// Does nothing for a stored set meal. A new one goes through the full save with its messages; then
// IsNew is cleared and RecordId takes the new id, so the form goes on as the editor of that stored
// row.
bool TFrmBaseEditListTalCan::ensureSaved()
{
    if (!Record.isNew())
        return true;
    if (!saveRecord())
        return false;
    Saved = true;
    IsNew = false;
    RecordId = QString::number(Record.autId());
    return true;
}

void TFrmBaseEditListTalCan::pickLine(int row)
{
    // Refused before the picker opens: without the save right nothing may change.
    if (!masterHasRight(8, RightsMask))
        return;
    // exec runs its own event loop, in which this form and its child picker can be destroyed. The
    // QPointer is then null, and the method leaves without touching a member.
    QPointer<TFrmBOMSelChuPin> picker = new TFrmBOMSelChuPin(m_db, this);
    picker->MaterialMode = false;
    picker->exec();
    if (!picker)
        return;
    const bool picked = picker->Picked;
    const QString code = picker->ChosenCode;
    delete picker;
    if (picked)
        AddSetMealLine(code, row);
}

// The right is tested before ensureSaved, so a user without it cannot cause a save. line starts at
// -1, and only a row number from the service moves the cursor to that line's amount cell.
bool TFrmBaseEditListTalCan::AddSetMealLine(const QString &code, int row)
{
    if (!masterHasRight(8, RightsMask) || !ensureSaved())
        return false;
    int line = -1;
    const auto r = SetMealService::addLine(m_db, Record, RightsMask, code, row, &line);
    if (!SetMealService::messageOf(r).isEmpty())
        Messenger::current().numbered(SetMealService::messageOf(r), false, this);
    refreshItems();
    if (line >= 0)
        GridUnit->setCurrentCell(line, ColAmount);
    return r == SetMealService::Line::Written;
}

void TFrmBaseEditListTalCan::deleteLine(int row)
{
    // currentRow is -1 when no line is selected, so the menu entry then has no effect.
    if (row < 0 || row >= Record.items.count())
        return;
    const auto r = SetMealService::removeLine(m_db, Record, RightsMask, row);
    if (!SetMealService::messageOf(r).isEmpty())
        Messenger::current().numbered(SetMealService::messageOf(r), false, this);
    refreshItems();
}

// Takes the zone, unit, amount and choice edits: text for the first three, a bool for isSel. The
// refresh at the end is queued because it replaces the grid's items and combo boxes, and one of
// them is still emitting the signal that led here.
void TFrmBaseEditListTalCan::lineEdited(int row, const QString &column, const QVariant &value)
{
    const auto r = SetMealService::setLine(m_db, Record, RightsMask, row, column, value);
    if (r == SetMealService::Line::BadValue)
        Messenger::current().numbered(QStringLiteral("1783"), false, this);
    else if (!SetMealService::messageOf(r).isEmpty())
        Messenger::current().numbered(SetMealService::messageOf(r), false, this);
    // Shows what the line now holds (a refused edit goes back).
    QMetaObject::invokeMethod(this, [this] { refreshItems(); }, Qt::QueuedConnection);
}

void TFrmBaseEditListTalCan::pickPicture()
{
    if (!masterHasRight(8, RightsMask) || !ensureSaved())
        return;
    // An unset choosePicture counts as cancelled.
    const QString file = choosePicture ? choosePicture(this) : QString();
    if (file.isEmpty())
        return;
    const auto r = SetMealService::storePicture(file, AppPath, ImgFile, Record.autId(), LearningMode);
    if (r == SetMealService::Picture::NotBmp)
        Messenger::current().numbered(QStringLiteral("1642"), false, this);
    else if (r == SetMealService::Picture::Failed)
        Messenger::current().error(QStringLiteral("图片保存出错！"));
    loadPicture();
}

void TFrmBaseEditListTalCan::loadPicture()
{
    // Cleared first, so no earlier picture remains when the record is new or has no file.
    Image1->clear();
    if (Record.isNew())
        return;
    const QString file = SetMealService::pictureFile(AppPath, ImgFile, Record.autId());
    // Fitted into 120 by 100 with its proportions kept: a picture of 240 by 100 is shown as 120 by
    // 50.
    if (!file.isEmpty() && QFile::exists(file))
        Image1->setPixmap(QPixmap(file).scaled(Image1->size(), Qt::KeepAspectRatio));
}

// Grid row r shows item r of Record.items. The lambdas keep r by value, so a change in the number
// or order of lines must be followed by a call here, or an edit would reach the wrong line.
void TFrmBaseEditListTalCan::refreshItems()
{
    m_refreshing = true;
    GridUnit->setRowCount(Record.items.count());
    for (int r = 0; r < Record.items.count(); ++r) {
        auto *zone = new QComboBox(GridUnit);
        zone->setObjectName(QStringLiteral("ZoneBox%1").arg(r));
        zone->setEditable(true);
        zone->addItems(SetMealService::zones());
        zone->setCurrentText(Record.items.value(r, QStringLiteral("TName")).toString());
        // A zone picked from the list, or typed and left.
        auto zoneChosen = [this, r, zone] {
            // Picking an entry and then leaving the box raises both signals; once Record holds the
            // new text, the second one writes nothing.
            if (!m_refreshing && zone->currentText().trimmed() != Record.items.value(r, QStringLiteral("TName")).toString())
                lineEdited(r, QStringLiteral("TName"), zone->currentText());
        };
        connect(zone, &QComboBox::activated, this, zoneChosen);
        connect(zone->lineEdit(), &QLineEdit::editingFinished, this, zoneChosen);
        GridUnit->setCellWidget(r, ColZone, zone);
        GridUnit->setItem(r, ColCode, cell(Record.items.value(r, QStringLiteral("C_ID")).toString(), false));
        GridUnit->setItem(r, ColName, cell(Record.items.value(r, QStringLiteral("C_Name")).toString(), false));
        auto *units = new QComboBox(GridUnit);
        units->setObjectName(QStringLiteral("UnitBox%1").arg(r));
        units->addItems(SetMealService::unitsOfLine(m_db, Record, r));
        units->setCurrentText(Record.items.value(r, QStringLiteral("Unit")).toString());
        connect(units, &QComboBox::currentTextChanged, this, [this, r](const QString &u) {
            if (!m_refreshing)
                lineEdited(r, QStringLiteral("Unit"), u);
        });
        GridUnit->setCellWidget(r, ColUnit, units);
        GridUnit->setItem(r, ColAmount,
                          cell(zq::Money::fromDb(Record.items.value(r, QStringLiteral("Amount"))).toPlainString(), true));
        // Checkable but not editable: the cell has no text, and its check state is what the
        // itemChanged handler reads.
        auto *sel = cell(QString(), false);
        sel->setFlags(sel->flags() | Qt::ItemIsUserCheckable);
        sel->setCheckState(Record.items.value(r, QStringLiteral("isSel")).toInt() == 1 ? Qt::Checked : Qt::Unchecked);
        GridUnit->setItem(r, ColSel, sel);
    }
    const auto f = SetMealService::footer(Record);
    lblFooter->setText(QStringLiteral("总数：%1    %2").arg(f.count).arg(f.amount));
    m_refreshing = false;
}

// Image1 has no double-click signal of its own, and the grid's mouse events arrive at its
// viewport, so both are watched here. Returning true ends the double click; other events go on to
// the base class.
bool TFrmBaseEditListTalCan::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonDblClick) {
        if (o == Image1) {
            pickPicture();
            return true;
        }
        // A double click below the last line adds one.
        auto *me = static_cast<QMouseEvent *>(e);
        if (o == GridUnit->viewport() && GridUnit->rowAt(me->position().toPoint().y()) < 0) {
            pickLine(-1);
            return true;
        }
    }
    return TFrmBaseEditList::eventFilter(o, e);
}
