#include "FrmBaseSelGoods.h"

#include "CanYinPublic.h"
#include "GridLook.h"

#include "CategoryTreeView.h"
#include "DataGrid.h"
#include "FrmBaseList.h"
#include "DishPickers.h"
#include "DishService.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSplitter>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace zq::masterdata;

TFrmBaseSelGoods::TFrmBaseSelGoods(zq::Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseSelGoods"));
    setWindowTitle(QStringLiteral("物品选择"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
    resize(760, 480);
    auto *root = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    txtFind = new QLineEdit(this);
    txtFind->setObjectName(QStringLiteral("txtFind"));
    RB1 = new QCheckBox(QStringLiteral("编号(&F2)"), this);
    RB2 = new QCheckBox(QStringLiteral("名称(F3)"), this);
    RB3 = new QCheckBox(QStringLiteral("助记码(&F4)"), this);
    RB1->setObjectName(QStringLiteral("RB1"));
    RB2->setObjectName(QStringLiteral("RB2"));
    RB3->setObjectName(QStringLiteral("RB3"));
    top->addWidget(new QLabel(QStringLiteral("查找")));
    top->addWidget(txtFind, 1);
    for (QCheckBox *c : {RB1, RB2, RB3}) {
        c->setChecked(true);
        top->addWidget(c);
        connect(c, &QCheckBox::toggled, this, &TFrmBaseSelGoods::applyFind);
    }
    root->addLayout(top);

    auto *split = new QSplitter(this);
    auto *left = new QWidget(split);
    auto *leftBox = new QVBoxLayout(left);
    leftBox->setContentsMargins(0, 0, 0, 0);
    RBType = new QRadioButton(QStringLiteral("类别"), left);
    RBType->setObjectName(QStringLiteral("RBType"));
    RBType->setChecked(true);
    leftBox->addWidget(RBType);
    TV = new QTreeWidget(left);
    TV->setObjectName(QStringLiteral("TV"));
    TV->setHeaderLabel(QStringLiteral("类别过滤"));
    leftBox->addWidget(TV, 1);
    Grid = new zq::widgets::DataGrid(split);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    split->setStretchFactor(1, 1);
    root->addWidget(split, 1);
    Table = new RecordTable(this);
    Query = new RecordView(this);
    Query->setTable(Table);
    Grid->setModel(Query);

    PanelUnit = new QGroupBox(QStringLiteral("图片信息(Ctrl+X显示或隐藏)"), this);
    PanelUnit->setObjectName(QStringLiteral("PanelUnit"));
    auto *unitBox = new QHBoxLayout(PanelUnit);
    GridUnit = new QTableWidget(0, 4, PanelUnit);
    GridUnit->setObjectName(QStringLiteral("GridUnit"));
    GridUnit->setHorizontalHeaderLabels({QStringLiteral("成本价"), QStringLiteral("单位"), QStringLiteral("比率"), QStringLiteral("销售价")});
    GridUnit->setColumnHidden(0, true);
    GridUnit->setEditTriggers(QAbstractItemView::NoEditTriggers);
    unitBox->addWidget(GridUnit, 1);
    Image1 = new QLabel(PanelUnit);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(120, 100);
    unitBox->addWidget(Image1);
    PanelUnit->hide();
    root->addWidget(PanelUnit);

    auto *bar = new QHBoxLayout;
    cbtField = makeButton(this, QStringLiteral("cbtField"), QStringLiteral("列设置"));
    cbtField->hide();
    btnOk = makeButton(this, QStringLiteral("btnOk"), QStringLiteral("确定(Enter)"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭(Esc)"));
    bar->addStretch();
    bar->addWidget(btnOk);
    bar->addWidget(btnClose);
    root->addLayout(bar);

    connect(txtFind, &QLineEdit::textChanged, this, &TFrmBaseSelGoods::applyFind);
    connect(Grid, &QAbstractItemView::doubleClicked, this, &TFrmBaseSelGoods::pickCurrent);
    connect(GridUnit, &QTableWidget::cellDoubleClicked, this, &TFrmBaseSelGoods::pickCurrent);
    connect(btnOk, &QPushButton::clicked, this, &TFrmBaseSelGoods::pickCurrent);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::hide);
    connect(RBType, &QRadioButton::clicked, this, [this] { zq::core::CategoryTreeView::fill(m_db, TV, QStringLiteral("B_ChuPinType"), QStringLiteral("ID"), QStringLiteral("TName"), true); });
    connect(TV, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *item) {
        BrowserDescriptor d;
        d.treeTable = QStringLiteral("B_ChuPinType");
        d.treeFkField = QStringLiteral("B_ChuPinTypeAut_ID");
        d.treeKeyField = QStringLiteral("ID");
        Query->setFilter(chooseTreeNode(m_db, d, item->text(0)).filter);
        if (Query->rowCount() > 0)
            selectGridRow(Grid, 0);
    });
    auto key = [this](const QKeySequence &k, auto fn) {
        auto *s = new QShortcut(k, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, fn);
    };
    key(QKeySequence(Qt::Key_Return), [this] { pickCurrent(); });
    key(QKeySequence(Qt::Key_Enter), [this] { pickCurrent(); });
    key(QKeySequence(Qt::Key_Escape), [this] { hide(); });
    key(QKeySequence(Qt::Key_F2), [this] { RB1->toggle(); });
    key(QKeySequence(Qt::Key_F3), [this] { RB2->toggle(); });
    key(QKeySequence(Qt::Key_F4), [this] { RB3->toggle(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_X), [this] { PanelUnit->setVisible(!PanelUnit->isVisible()); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Z), [this] { GridUnit->setColumnHidden(0, !GridUnit->isColumnHidden(0)); });
    key(QKeySequence(Qt::CTRL | Qt::Key_F), [this] { reopen(); });
    connect(Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TFrmBaseSelGoods::showUnits);
    txtFind->installEventFilter(this);
}

void TFrmBaseSelGoods::bind(QObject *target, PickFn onPick)
{
    if (m_target)
        disconnect(m_target, nullptr, this, nullptr);
    m_target = target;
    m_onPick = std::move(onPick);
    if (target)
        connect(target, &QObject::destroyed, this, [this] {
            m_onPick = {};
            close();
            deleteLater();
        });
}

void TFrmBaseSelGoods::FormShow()
{
    TFrmBase::FormShow();
    if (zq::core::golPub)
        zq::widgets::applyGridLook(Grid, *zq::core::golPub);
    reopen();
    zq::core::CategoryTreeView::fill(m_db, TV, QStringLiteral("B_ChuPinType"), QStringLiteral("ID"), QStringLiteral("TName"), true);
    TV->expandToDepth(0);
    txtFind->setFocus();
}

void TFrmBaseSelGoods::reopen()
{
    Table->load(m_db, DishPickers::goodsList(DishMode));
    for (int c = 0; c < Grid->columnCount(); ++c) {
        const QString f = Grid->fieldName(c);
        const bool shown = f.compare(QLatin1String("C_ID"), Qt::CaseInsensitive) == 0
            || f.compare(QLatin1String("C_Name"), Qt::CaseInsensitive) == 0
            || f.compare(QLatin1String("JianPin"), Qt::CaseInsensitive) == 0;
        Grid->setColumnHidden(c, !shown);
    }
    Grid->setColumnTitle(Table->column(QStringLiteral("C_ID")), QStringLiteral("编号"));
    Grid->setColumnTitle(Table->column(QStringLiteral("C_Name")), QStringLiteral("出品名称"));
    Grid->setColumnTitle(Table->column(QStringLiteral("JianPin")), QStringLiteral("简拼"));
    if (Query->rowCount() > 0)
        selectGridRow(Grid, 0);
    showUnits();
}

void TFrmBaseSelGoods::applyFind()
{
    Query->setTextFilter(findBoxFilter(txtFind->text(), RB1->isChecked(), RB2->isChecked(), RB3->isChecked()));
    if (Query->rowCount() > 0)
        selectGridRow(Grid, 0);
    showUnits();
}

void TFrmBaseSelGoods::showUnits()
{
    const QModelIndex i = Grid->currentIndex();
    const auto units = DishPickers::unitsOf(*Query, i.isValid() ? i.row() : -1);
    GridUnit->setRowCount(int(units.size()));
    for (int r = 0; r < units.size(); ++r) {
        GridUnit->setItem(r, 0, new QTableWidgetItem(units[r].cost));
        GridUnit->setItem(r, 1, new QTableWidgetItem(units[r].unit));
        GridUnit->setItem(r, 2, new QTableWidgetItem(units[r].rate));
        GridUnit->setItem(r, 3, new QTableWidgetItem(units[r].salePrice));
    }
    Image1->clear();
    if (i.isValid()) {
        const QString file = DishService::pictureFile(AppPath, ImgFile, Query->value(i.row(), QStringLiteral("Aut_ID")).toLongLong());
        if (!file.isEmpty() && QFile::exists(file))
            Image1->setPixmap(QPixmap(file).scaled(Image1->size(), Qt::KeepAspectRatio));
    }
}

void TFrmBaseSelGoods::pickCurrent()
{
    const QModelIndex i = Grid->currentIndex();
    if (!i.isValid())
        return;
    const qint64 id = Query->value(i.row(), QStringLiteral("Aut_ID")).toLongLong();
    // The opener may be gone: then nobody is called.
    const bool alive = m_target && m_onPick;
    PickFn fn = m_onPick;
    if (isModal())
        accept();
    else
        hide();
    if (alive)
        fn(id, {}, {}, {});
}

bool TFrmBaseSelGoods::eventFilter(QObject *o, QEvent *e)
{
    if (o == txtFind && e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Down) {
        Grid->setFocus();
        return true;
    }
    return TFrmBase::eventFilter(o, e);
}
