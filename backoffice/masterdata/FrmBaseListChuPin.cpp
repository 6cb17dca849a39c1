/*
 * Builds the dish browser on the shared list form and the dialog that edits one dish category. The
 * radio buttons share one group: two of them switch the tree between categories and kitchens by
 * rewriting the tree part of Desc and refilling TV, the others only put a flag filter on Query.
 * The node buttons open the category dialog modally and then refill the tree from the database.
 * Inside the dialog, FormShow and a repeated entry both go through present(), which sets the
 * m_autId that the next save sends.
 */
#include "FrmBaseListChuPin.h"

#include "CategoryTree.h"
#include "CategoryTreeView.h"
#include "DataGrid.h"
#include "FrmBaseList.h"
#include "DishCategories.h"
#include "DishPickers.h"
#include "DishService.h"
#include "Messenger.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace zq::masterdata;
using zq::core::CategoryTree;
using zq::core::CategoryTreeView;
using zq::core::Messenger;

// Only wires the controls; no tree is filled here, because setChecked does not emit clicked. Desc
// and the first tree come from InitList.
TFrmBaseListChuPin::TFrmBaseListChuPin(zq::Db &db, QWidget *parent) : TFrmBaseList(db, parent)
{
    setObjectName(QStringLiteral("FrmBaseListChuPin"));
    setWindowTitle(QStringLiteral("出品资料"));
    auto radio = [this](const char *name, const QString &text) {
        auto *r = new QRadioButton(text, this);
        r->setObjectName(QLatin1String(name));
        TreeChoices->addWidget(r);
        return r;
    };
    // One group: a tree choice or a quick filter, whichever was clicked last.
    RBType = radio("RBType", QStringLiteral("类别"));
    bsSkinCheckRadioBox1 = radio("bsSkinCheckRadioBox1", QStringLiteral("出品部门"));
    bsSkinCheckRadioBox2 = radio("bsSkinCheckRadioBox2", QStringLiteral("全部"));
    bsSkinCheckRadioBox3 = radio("bsSkinCheckRadioBox3", QStringLiteral("不参与最低消费"));
    bsSkinCheckRadioBox4 = radio("bsSkinCheckRadioBox4", QStringLiteral("推介"));
    bsSkinCheckRadioBox5 = radio("bsSkinCheckRadioBox5", QStringLiteral("库存"));
    bsSkinCheckRadioBox6 = radio("bsSkinCheckRadioBox6", QStringLiteral("原料"));
    RBType->setChecked(true);
    bsSkinButton1 = makeButton(this, QStringLiteral("bsSkinButton1"), QStringLiteral("生成简拼"));
    ExtraButtons->addWidget(bsSkinButton1);
    ExtraButtons->addStretch();

    connect(RBType, &QRadioButton::clicked, this, &TFrmBaseListChuPin::RBTypeClick);
    connect(bsSkinCheckRadioBox1, &QRadioButton::clicked, this, &TFrmBaseListChuPin::bsSkinCheckRadioBox1Click);
    connect(bsSkinCheckRadioBox2, &QRadioButton::clicked, this, [this] { quickFilter(QString()); });
    connect(bsSkinCheckRadioBox3, &QRadioButton::clicked, this, [this] { quickFilter(QStringLiteral("isCYZDJ")); });
    connect(bsSkinCheckRadioBox4, &QRadioButton::clicked, this, [this] { quickFilter(QStringLiteral("isTJ")); });
    connect(bsSkinCheckRadioBox5, &QRadioButton::clicked, this, [this] { quickFilter(QStringLiteral("isStore")); });
    connect(bsSkinCheckRadioBox6, &QRadioButton::clicked, this, [this] { quickFilter(QStringLiteral("isMertic")); });
    connect(bsSkinButton1, &QPushButton::clicked, this, &TFrmBaseListChuPin::bsSkinButton1Click);
}

void TFrmBaseListChuPin::InitList()
{
    // Must come before RBTypeClick, which rewrites the tree fields of this descriptor and then
    // fills the tree from them.
    Desc = DishPickers::dishBrowser(objectName());
    RBTypeClick();
}

// Returns to the category tree. Also clears what the previous choice left behind: the foreign key
// value for new records, which belonged to a node of the other tree, and any quick filter.
void TFrmBaseListChuPin::RBTypeClick()
{
    DishPickers::useCategoryTree(Desc);
    PanelButton->setVisible(true);
    fillTree(Desc.treeTable, Desc.treeCodeColumn, Desc.treeNameColumn, true);
    TreeFkValue.clear();
    Query->setFilter({});
}

void TFrmBaseListChuPin::bsSkinCheckRadioBox1Click()
{
    DishPickers::useKitchenTree(Desc);
    // The node buttons edit dish categories and refill TV with category columns, so they are
    // hidden while it shows kitchens.
    PanelButton->setVisible(false);
    fillTree(Desc.treeTable, Desc.treeCodeColumn, Desc.treeNameColumn, false);
    TreeFkValue.clear();
    Query->setFilter({});
}

// Filters the list on one flag column and leaves the tree as it is. An empty name, as sent by 全部,
// gives a filter without terms; "isTJ" gives one with a single Flag term.
void TFrmBaseListChuPin::quickFilter(const QString &flagColumn)
{
    RowFilter f;
    if (!flagColumn.isEmpty())
        f.anyOf << RowTerm{flagColumn, RowTerm::Flag, {}, {}};
    Query->setFilter(f);
    // The filter may leave no rows, and then there is no row 0 to select.
    if (Query->rowCount() > 0)
        selectGridRow(Grid, 0);
}

// Regenerates the short codes of the dishes after a rights check and a confirmation, showing
// progress meanwhile. A negative result means failure and leaves the list as it was; zero or more
// reloads it.
void TFrmBaseListChuPin::bsSkinButton1Click()
{
    if (!masterHasRight(8, RightsMask))
        return;
    if (!Messenger::current().numbered(QStringLiteral("1641"), true, this))
        return;
    // The null label leaves out the cancel button, so the run can't be interrupted from here. The
    // dialog appears only if the work takes longer than about half a second.
    QProgressDialog progress(QStringLiteral("正在生成简拼..."), QString(), 0, 100, this);
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const int n = DishService::regenerateJianPin(m_db, RightsMask, &error, [&progress](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        // The work runs on the GUI thread, so events are pumped here to repaint the dialog. User
        // input is held back so that no click can start another action in the middle of the run.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    // Pairs with setOverrideCursor above and comes before the failure check, so the wait cursor is
    // gone on both paths before a message appears.
    QApplication::restoreOverrideCursor();
    progress.close();
    if (n < 0) {
        Messenger::current().numbered(QStringLiteral("1030"), false, this);
        return;
    }
    // currentId() is evaluated before the reload starts, so the same dish is looked up again
    // afterwards.
    ReloadAndLocate(currentId());
    Messenger::current().numbered(QStringLiteral("1144"), false, this);
}

void TFrmBaseListChuPin::btnNewClick()
{
    if (!masterHasRight(4, RightsMask))
        return;
    // exec() runs a nested event loop in which the parent could be destroyed together with this
    // dialog. The QPointer is then null and the delete below does nothing.
    QPointer<TFrmBaseListChuPinTypeEdit> e = new TFrmBaseListChuPinTypeEdit(m_db, this);
    e->IsNewNode = true;
    e->exec();
    delete e;
    // Refilled whatever exec() returned: with 连续新增 ticked, several categories may have been saved
    // before the dialog is closed through reject.
    CategoryTreeView::refill(m_db, TV, QStringLiteral("ID"), QStringLiteral("TName"));
    TV->expandAll();
}

// Edits the category of the current tree node. The node's code is parsed from its display text,
// and a node that yields no code is ignored.
void TFrmBaseListChuPin::btnEditClick()
{
    if (!masterHasRight(8, RightsMask) || !TV->currentItem())
        return;
    const QString code = CategoryTree::codeOfNodeText(TV->currentItem()->text(0));
    if (code.isEmpty())
        return;
    QPointer<TFrmBaseListChuPinTypeEdit> e = new TFrmBaseListChuPinTypeEdit(m_db, this);
    e->NodeCode = code;
    e->exec();
    delete e;
    CategoryTreeView::refill(m_db, TV, QStringLiteral("ID"), QStringLiteral("TName"));
    TV->expandAll();
}

// --- TFrmBaseListChuPinTypeEdit ------------------------------------------------

TFrmBaseListChuPinTypeEdit::TFrmBaseListChuPinTypeEdit(zq::Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseListChuPinTypeEdit"));
    setWindowTitle(QStringLiteral("出品类别"));
    setModal(true);
    auto *root = new QVBoxLayout(this);
    root->addWidget(new QLabel(QStringLiteral("编号规则： 例如：01 为上级，0101为01的下级，02为01的同级，如此类推！")));
    auto *form = new QGridLayout;
    EditID = new QLineEdit(this);
    EditID->setObjectName(QStringLiteral("EditID"));
    EditTName = new QLineEdit(this);
    EditTName->setObjectName(QStringLiteral("EditTName"));
    EditCBOrder = new QSpinBox(this);
    EditCBOrder->setObjectName(QStringLiteral("EditCBOrder"));
    // Also limits what present() can show, since setValue clamps to the range: 12000 would appear
    // as 9999.
    EditCBOrder->setRange(0, 9999);
    CheckMertic = new QCheckBox(QStringLiteral("原料"), this);
    CheckMertic->setObjectName(QStringLiteral("CheckMertic"));
    form->addWidget(new QLabel(QStringLiteral("编号")), 0, 0);
    form->addWidget(EditID, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("出品类别")), 1, 0);
    form->addWidget(EditTName, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("上菜顺序")), 2, 0);
    form->addWidget(EditCBOrder, 2, 1);
    form->addWidget(CheckMertic, 3, 1);
    root->addLayout(form);
    root->addWidget(new QLabel(QStringLiteral("提示:大类总数设置少于9个，小类总数设置少于5个，可以减少翻动的频率，提高点菜效率")));
    auto *bar = new QHBoxLayout;
    RB = new QCheckBox(QStringLiteral("连续新增"), this);
    RB->setObjectName(QStringLiteral("RB"));
    bsSkinButton1 = makeButton(this, QStringLiteral("bsSkinButton1"), QStringLiteral("保存(F4)"));
    bsSkinButton2 = makeButton(this, QStringLiteral("bsSkinButton2"), QStringLiteral("关闭"));
    bsSkinButton3 = makeButton(this, QStringLiteral("bsSkinButton3"), QStringLiteral("帮助(&F1)"));
    bar->addWidget(RB);
    bar->addStretch();
    bar->addWidget(bsSkinButton1);
    bar->addWidget(bsSkinButton3);
    bar->addWidget(bsSkinButton2);
    root->addLayout(bar);
    connect(bsSkinButton1, &QPushButton::clicked, this, &TFrmBaseListChuPinTypeEdit::bsSkinButton1Click);
    connect(new QShortcut(QKeySequence(Qt::Key_F4), this), &QShortcut::activated, this, &TFrmBaseListChuPinTypeEdit::bsSkinButton1Click);
    connect(bsSkinButton2, &QPushButton::clicked, this, &QDialog::reject);
    connect(bsSkinButton3, &QPushButton::clicked, this, &TFrmBase::F1Execute);
}

// Chooses between editing and adding. If NodeCode can't be loaded, the dialog opens blank with id
// 0, just as for a new node.
void TFrmBaseListChuPinTypeEdit::FormShow()
{
    TFrmBase::FormShow();
    DishCategory c;
    if (!IsNewNode && DishCategories::load(m_db, NodeCode, &c))
        present(c.autId);
    else
        present(0);
}

// Fills the fields and remembers which record the next save is for. A nonzero autId only says that
// a record exists; the record itself is read by NodeCode, so the two must belong together. With 0
// the fields show the defaults of DishCategory.
void TFrmBaseListChuPinTypeEdit::present(qint64 autId)
{
    m_autId = autId;
    DishCategory c;
    if (autId)
        DishCategories::load(m_db, NodeCode, &c);
    EditID->setText(c.id);
    EditTName->setText(c.name);
    EditCBOrder->setValue(c.serveOrder);
    CheckMertic->setChecked(c.material);
    EditID->setFocus();
}

// Saves the fields through DishCategories::save, which returns an empty string on success or the
// text of the refusal. A refusal keeps the dialog open with the input intact.
void TFrmBaseListChuPinTypeEdit::bsSkinButton1Click()
{
    DishCategory c;
    c.autId = m_autId;
    c.id = EditID->text();
    c.name = EditTName->text();
    c.serveOrder = EditCBOrder->value();
    c.material = CheckMertic->isChecked();
    const QString refusal = DishCategories::save(m_db, c);
    if (!refusal.isEmpty()) {
        Messenger::current().info(refusal);
        // The refusal is told apart by its exact text, so this literal must stay equal to the one
        // save returns. For an empty name the focus isn't sent to the code field.
        if (refusal != QStringLiteral("出品类别内容不能为空!"))
            EditID->setFocus();
        return;
    }
    SavedAny = true;
    if (RB->isChecked()) {
        // Continuous entry: present(0) resets m_autId, so the next save doesn't carry the id of
        // the category just edited.
        NodeCode.clear();
        present(0);
    } else {
        accept();
    }
}
