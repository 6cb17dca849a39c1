/*
 * Lets the user find and pick one raw material or dish from a grid. FormShow loads the list into
 * Table, Query filters it by the find text, and Grid shows Query, so grid rows are rows of the
 * filtered view. A pick stores the code and accepts the dialog. Column layouts are read and saved
 * only when LayoutDb is set and open.
 */
#include "FrmBOMSelChuPin.h"

#include "CanYinPublic.h"
#include "GridLook.h"

#include "DataGrid.h"
#include "FrmBaseList.h"
#include "Db.h"
#include "DishPickers.h"
#include "GridLayouts.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using namespace zq::masterdata;

TFrmBOMSelChuPin::TFrmBOMSelChuPin(zq::Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBOMSelChuPin"));
    setWindowTitle(QStringLiteral("出品选择"));
    resize(640, 480);
    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("查找")));
    txtFind = new QLineEdit(this);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    top->addWidget(txtFind, 1);
    RB1 = new QCheckBox(QStringLiteral("编号(&F2)"), this);
    RB1->setObjectName(QStringLiteral("RB1"));
    RB3 = new QCheckBox(QStringLiteral("名称(F3)"), this);
    RB3->setObjectName(QStringLiteral("RB3"));
    RB1->setChecked(true);
    RB3->setChecked(true);
    top->addWidget(RB1);
    top->addWidget(RB3);
    cbtField = makeButton(this, QStringLiteral("cbtField"), QStringLiteral("列设置"));
    top->addWidget(cbtField);
    root->addLayout(top);
    Grid = new zq::widgets::DataGrid(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    root->addWidget(Grid, 1);
    Table = new RecordTable(this);
    Query = new RecordView(this);
    Query->setTable(Table);
    Grid->setModel(Query);

    // The text and both check boxes lead to the same slot, so the filter is rebuilt from all three
    // after any change, including one made by F2 or F3.
    connect(txtFind, &QLineEdit::textChanged, this, &TFrmBOMSelChuPin::applyFind);
    connect(RB1, &QCheckBox::toggled, this, &TFrmBOMSelChuPin::applyFind);
    connect(RB3, &QCheckBox::toggled, this, &TFrmBOMSelChuPin::applyFind);
    connect(new QShortcut(QKeySequence(Qt::Key_F2), this), &QShortcut::activated, RB1, &QCheckBox::toggle);
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, RB3, &QCheckBox::toggle);
    connect(Grid, &QAbstractItemView::doubleClicked, this, &TFrmBOMSelChuPin::pickCurrent);
    // The grid is laid out again only when the column dialog returns true.
    connect(cbtField, &QPushButton::clicked, this, [this] {
        if (LayoutDb && LayoutDb->isOpen() && zq::core::GridLayouts::ShowGridColumnDialog(*LayoutDb, objectName(), IsAdmin, this))
            zq::core::GridLayouts::ApplyGridLayout(*LayoutDb, *Grid, objectName());
    });
    // Both widgets send their keys through eventFilter(), which gives Enter, Down and Escape their
    // meaning here.
    txtFind->installEventFilter(this);
    Grid->installEventFilter(this);
}

// MaterialMode and LayoutDb must be set before the form is shown, since both are read here. Picked
// is reset so that a form shown again does not report the earlier pick.
void TFrmBOMSelChuPin::FormShow()
{
    TFrmBase::FormShow();
    Picked = false;
    if (zq::core::golPub)
        zq::widgets::applyGridLook(Grid, *zq::core::golPub);
    Table->load(m_db, DishPickers::bomPickerList(MaterialMode));
    if (LayoutDb && LayoutDb->isOpen())
        zq::core::GridLayouts::ApplyGridLayout(*LayoutDb, *Grid, objectName());
    if (Query->rowCount() > 0)
        selectGridRow(Grid, 0);
    txtFind->setFocus();
}

// Selects the first hit after each change, so that Enter in the grid can pick it without further
// movement.
void TFrmBOMSelChuPin::applyFind()
{
    Query->setTextFilter(findBoxFilter(txtFind->text(), RB1->isChecked(), RB3->isChecked(), false));
    if (Query->rowCount() > 0)
        selectGridRow(Grid, 0);
}

// Used by double click and by Enter in the grid. Without a current row it does nothing and the
// dialog stays open.
void TFrmBOMSelChuPin::pickCurrent()
{
    const QModelIndex i = Grid->currentIndex();
    if (!i.isValid() || Query->rowCount() == 0)
        return;
    Picked = true;
    ChosenCode = Query->value(i.row(), QStringLiteral("C_ID")).toString();
    accept();
}

// Both accept() and reject() end here, so the column layout is saved whether or not something was
// picked.
void TFrmBOMSelChuPin::done(int r)
{
    if (LayoutDb && LayoutDb->isOpen())
        zq::core::GridLayouts::SaveGridLayout(*LayoutDb, *Grid, objectName());
    TFrmBase::done(r);
}

// Returning true swallows the key; otherwise the dialog's own handling of Enter and Escape would
// run as well.
bool TFrmBOMSelChuPin::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() != QEvent::KeyPress)
        return TFrmBase::eventFilter(o, e);
    const int key = static_cast<QKeyEvent *>(e)->key();
    if (o == txtFind) {
        // Enter in the find box only moves to the grid. It takes a second Enter there to pick.
        if (key == Qt::Key_Down || key == Qt::Key_Return || key == Qt::Key_Enter) {
            Grid->setFocus();
            if (!Grid->currentIndex().isValid() && Query->rowCount() > 0)
                selectGridRow(Grid, 0);
            return true;
        }
        // Escape steps back in stages. From the grid with "ab" in the find box, the first press
        // returns to the box, the second clears it, which brings the rows back through
        // applyFind(), and the third closes the dialog.
        if (key == Qt::Key_Escape) {
            if (txtFind->text().isEmpty())
                reject();
            else
                txtFind->clear();
            return true;
        }
    } else if (o == Grid) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            pickCurrent();
            return true;
        }
        if (key == Qt::Key_Escape) {
            txtFind->setFocus();
            return true;
        }
    }
    return TFrmBase::eventFilter(o, e);
}
