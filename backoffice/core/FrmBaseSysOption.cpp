/*
 * Edits the option row, the numbering rules and the business shifts in one tabbed dialog. The
 * build methods register most editors through bind() under their column name; load() and
 * gatherRow() walk that map and convert by widget type. Colours, skin and rules travel separately
 * through m_colours, the button group and m_rules. Shifts are posted one row at a time, with
 * m_pendingShift naming the row still to be posted, while save() hands over options, rules and a
 * pending shift together. Closing without saving is refused while a default discount or
 * consumption plan is missing.
 */
#include "FrmBaseSysOption.h"

#include "AdminGate.h"
#include "CanYinPublic.h"
#include "GridLook.h"
#include "Messenger.h"
#include "Modules.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFileDialog>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

using zq::core::SystemOptions;
using zq::core::golPub;

// Called by save() after a successful write, so that the running program picks up the stored
// values. It can be replaced, as can the two choosers below.
std::function<bool(QString *)> TFrmBaseSysOption::reloadOptions = [](QString *error) {
    return golPub && golPub->LoadOptions(error);
};
// A cancelled dialog gives an empty string, which the caller takes as no change.
std::function<QString(QWidget *)> TFrmBaseSysOption::chooseBoxFile = [](QWidget *parent) {
    return QFileDialog::getOpenFileName(parent, QString(), QString(), QStringLiteral("所有文件 (*)"));
};
// QColorDialog returns an invalid colour on cancel. Turning it into nullopt lets pickColour() tell
// a cancel from a choice.
std::function<std::optional<QColor>(QWidget *, const QColor &)> TFrmBaseSysOption::chooseColour =
    [](QWidget *parent, const QColor &start) -> std::optional<QColor> {
    const QColor c = QColorDialog::getColor(start, parent);
    return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
};

namespace {

// Columns of the two grids.
enum RuleCol { RCaption, RPrefix, ROperator, RYear, RDate, RLength, RLast, RPerDate, RUse, RType, RFD, RuleCols };
// The order matters: addShift() fills the cells from SCode up to ShiftCols in a loop, and the
// header labels are listed in the same sequence.
enum ShiftCol { SType, SCode, SName, SBegin, SEnd, SOrder, ShiftCols };

// Without ItemIsEditable the cell is a pure check box: it can be toggled, but no text can be typed
// beside it.
QTableWidgetItem *flagItem(bool on)
{
    auto *it = new QTableWidgetItem;
    it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return it;
}

QTableWidgetItem *textItem(const QString &text, bool editable = true)
{
    auto *it = new QTableWidgetItem(text);
    if (!editable)
        it->setFlags(it->flags() & ~Qt::ItemIsEditable);
    return it;
}

// A cell that has no item reads as empty text, so callers need no null check; checked() treats it
// as unchecked in the same way.
QString cell(const QTableWidget *g, int row, int col)
{
    const QTableWidgetItem *it = g->item(row, col);
    return it ? it->text() : QString();
}

bool checked(const QTableWidget *g, int row, int col)
{
    const QTableWidgetItem *it = g->item(row, col);
    return it && it->checkState() == Qt::Checked;
}

// "限制" is a pick list of its two texts.
class DayCutDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->addItems({QStringLiteral("当天"), QStringLiteral("次日")});
        return box;
    }
    // Anything other than 次日, an empty cell included, opens as 当天. postShift() settles the stored
    // text by the same rule.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *box = static_cast<QComboBox *>(editor);
        box->setCurrentIndex(index.data().toString() == QStringLiteral("次日") ? 1 : 0);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }
};

// Stored colours are 24-bit RGB with red in the high byte. The mask drops higher bits and the
// colour is made opaque: 255 gives pure blue, 16711680 (0xFF0000) gives pure red, and -1 gives
// white.
QColor fromStored(int v)
{
    return QColor::fromRgb(QRgb(0xFF000000u | (unsigned(v) & 0xFFFFFFu)));
}

// Reverses fromStored(). Stripping the alpha byte keeps the number from going negative: opaque red
// 0xFFFF0000 becomes 16711680.
int toStored(const QColor &c)
{
    return int(c.rgb() & 0xFFFFFF);
}

} // namespace

// The pages have to be built before load() runs, because load() fills the widgets that the build
// methods registered.
TFrmBaseSysOption::TFrmBaseSysOption(zq::Db &db, int rightsMask, int tag, int page, QWidget *parent)
    : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseSysOption"));
    setWindowTitle(QStringLiteral("系统参数"));
    RightsMask = rightsMask;
    Tag = tag;
    resize(820, 560);

    auto *main = new QVBoxLayout(this);
    bsSkinPageControl1 = new QTabWidget(this);
    bsSkinPageControl1->setObjectName(QStringLiteral("bsSkinPageControl1"));
    main->addWidget(bsSkinPageControl1);
    // The order of these five calls fixes the tab indexes that the page argument, PageCompany and
    // PageControl refer to.
    buildCompanyPage();
    buildControlPage();
    buildRulesPage();
    buildBusinessPage();
    buildOtherPage();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btnSave = makeButton(this, QStringLiteral("btnSave"), QStringLiteral("保存(F4)"));
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    main->addLayout(buttons);
    connect(btnSave, &QPushButton::clicked, this, &TFrmBaseSysOption::save);
    connect(btnClose, &QPushButton::clicked, this, &TFrmBaseSysOption::reject);
    auto *f4 = new QShortcut(QKeySequence(Qt::Key_F4), this);
    connect(f4, &QShortcut::activated, this, &TFrmBaseSysOption::save);

    load();
    // With a default plan missing, the control page comes up whatever page was asked for, since
    // both plans are chosen there. Otherwise an index outside the five tabs, such as -1 or 5,
    // falls back to the company page.
    if (!defaultsChosen())
        bsSkinPageControl1->setCurrentIndex(PageControl);
    else
        bsSkinPageControl1->setCurrentIndex(page >= 0 && page < bsSkinPageControl1->count() ? page : PageCompany);
}

TFrmBaseSysOption::~TFrmBaseSysOption() = default;

// Registers w under its column and returns it, so that the call can sit inside a layout call. The
// name must be the key used in the option row, because load() reads by it and gatherRow() writes
// by it. Binding a column twice would replace the first editor in the map, and that one would no
// longer be loaded or saved.
QWidget *TFrmBaseSysOption::bind(const QString &column, QWidget *w)
{
    w->setObjectName(column);
    m_editors.insert(column, w);
    return w;
}

// Gives nullptr for a column without a bound editor, such as the three colours or the skin.
QWidget *TFrmBaseSysOption::editor(const QString &column) const
{
    return m_editors.value(column);
}

void TFrmBaseSysOption::buildCompanyPage()
{
    // Created without a parent: addTab() at the end hands the page to the tab widget, and the
    // page's layout takes over the fields.
    auto *page = new QWidget;
    auto *form = new QFormLayout(page);
    const QList<QPair<const char *, const char *>> fields = {
        {"公司名称", "CompanyName"},   {"公司地址", "CompanyAddr"},       {"公司电话", "CompanyTel"},
        {"公司传真", "CompanyFax"},    {"邮政编码", "CompanyPostCode"},   {"公司法人", "CompanyFMan"},
        {"工商注册号", "CompanyCardNo"}, {"开户银行", "CompanyBank"},     {"开户账号", "CompanyBankNo"},
        {"开户地址", "CompanyBankAddr"},
    };
    for (const auto &[label, col] : fields)
        form->addRow(QString::fromUtf8(label), bind(QLatin1String(col), new QLineEdit));
    form->addRow(QStringLiteral("备注信息"), bind(QStringLiteral("CompanyRemark"), new QPlainTextEdit));
    bsSkinPageControl1->addTab(page, QStringLiteral("公司参数"));
}

void TFrmBaseSysOption::buildControlPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);

    auto *schemes = new QFormLayout;
    // Both boxes stay empty until load() adds the plans with their ids as item data.
    cbDisFA = new QComboBox;
    cbXF = new QComboBox;
    schemes->addRow(QStringLiteral("默认折扣方案"), bind(QStringLiteral("disFAAut_ID"), cbDisFA));
    schemes->addRow(QStringLiteral("默认消费方案"), bind(QStringLiteral("XFAut_ID"), cbXF));
    grid->addLayout(schemes, 0, 0, 1, 2);

    auto *look = new QGroupBox(QStringLiteral("表格控制参数"));
    auto *lookForm = new QFormLayout(look);
    const QList<QPair<const char *, const char *>> colours = {
        {"隔行显示颜色", "DoubleColor"}, {"栏注显示颜色", "FooterColor"}, {"标题行颜色", "FixColor"}};
    for (const auto &[label, col] : colours) {
        const QString column = QLatin1String(col);
        auto *row = new QHBoxLayout;
        auto *swatch = new QFrame;
        swatch->setObjectName(QStringLiteral("sw") + column);
        swatch->setFixedSize(60, 20);
        swatch->setFrameShape(QFrame::Box);
        // Makes the frame paint its Window colour, which is what setSwatch() changes; without it
        // the swatch would not show the colour.
        swatch->setAutoFillBackground(true);
        // The swatch only displays. The colour itself is held in m_colours, from where gatherRow()
        // takes it, so these columns are not bound as editors.
        m_swatches.insert(column, swatch);
        auto *dots = makeButton(look, QStringLiteral("btn") + column, QStringLiteral("..."));
        // The column is captured by value, because the loop variable is gone by the time the
        // button is clicked.
        connect(dots, &QPushButton::clicked, this, [this, column] { pickColour(column); });
        row->addWidget(swatch);
        row->addWidget(dots);
        row->addStretch();
        lookForm->addRow(QString::fromUtf8(label), row);
    }
    auto *rowHeight = new QSpinBox;
    rowHeight->setRange(0, 200);
    lookForm->addRow(QStringLiteral("行高"), bind(QStringLiteral("RowHeight"), rowHeight));
    grid->addWidget(look, 1, 0);

    auto *money = new QGroupBox(QStringLiteral("表格控制参数"));
    auto *moneyForm = new QFormLayout(money);
    auto *dot = new QComboBox;
    // These texts are the values that go into the row: gatherRow() takes the current text and
    // load() looks it up again. Rewording an entry, here or in moLin below, makes rows with the
    // old text fall back to the first entry.
    dot->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    moneyForm->addRow(QStringLiteral("金额小数位"), bind(QStringLiteral("DotNum"), dot));
    auto *moLin = new QComboBox;
    moLin->addItems({QStringLiteral("不抹零"), QStringLiteral("四舍五入到角"), QStringLiteral("抹零到角"),
                     QStringLiteral("四舍五入到元"), QStringLiteral("抹零到元")});
    moneyForm->addRow(QStringLiteral("合计抹零"), bind(QStringLiteral("moLin"), moLin));
    grid->addWidget(money, 1, 1);

    auto *period = new QGroupBox(QStringLiteral("本期期间"));
    auto *periodRow = new QHBoxLayout(period);
    for (const char *col : {"BeginDate", "EndDate"}) {
        auto *d = new QDateEdit;
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        // The first letter picks the label: BeginDate gets the opening one, EndDate the one for
        // the end.
        periodRow->addWidget(new QLabel(QString::fromUtf8(col[0] == 'B' ? "期间 从" : "到")));
        periodRow->addWidget(bind(QLatin1String(col), d));
    }
    grid->addWidget(period, 2, 0);

    auto *other = new QGroupBox(QStringLiteral("其他"));
    auto *otherRow = new QHBoxLayout(other);
    otherRow->addWidget(bind(QStringLiteral("isLog"), new QCheckBox(QStringLiteral("记录操作日志"))));
    otherRow->addWidget(bind(QStringLiteral("isPreview"), new QCheckBox(QStringLiteral("打印先预览"))));
    grid->addWidget(other, 2, 1);

    auto *map = new QGroupBox(QStringLiteral("状态图控制"));
    auto *mapForm = new QFormLayout(map);
    // QSpinBox clamps to its range, so with a maximum of 120 a stored 150 comes up as 120 and goes
    // out as 120 at the next save.
    auto spin = [](int max) {
        auto *s = new QSpinBox;
        s->setRange(0, max);
        return s;
    };
    mapForm->addRow(QStringLiteral("台态刷新(秒)"), bind(QStringLiteral("refreshTime"), spin(120)));
    mapForm->addRow(QString(), bind(QStringLiteral("ShowIcon"), new QCheckBox(QStringLiteral("显示图标"))));
    mapForm->addRow(QString(), bind(QStringLiteral("PosPY"), new QCheckBox(QStringLiteral("显示台名称"))));
    mapForm->addRow(QStringLiteral("哋哩刷新(秒)"), bind(QStringLiteral("DLRefreshTime"), spin(120)));
    mapForm->addRow(QStringLiteral("厨吧刷新(秒)"), bind(QStringLiteral("CBRefreshTime"), spin(120)));
    mapForm->addRow(QStringLiteral("房台图宽"), bind(QStringLiteral("buttonWidth"), spin(120)));
    mapForm->addRow(QStringLiteral("房台图高"), bind(QStringLiteral("buttonHeight"), spin(120)));
    grid->addWidget(map, 0, 2, 3, 1);

    bsSkinPageControl1->addTab(page, QStringLiteral("控制参数"));
}

void TFrmBaseSysOption::buildRulesPage()
{
    auto *page = new QWidget;
    auto *box = new QVBoxLayout(page);
    lblRuleNote = new QLabel(
        QStringLiteral("《前缀》：编号前面规定的字符，《操作员》：编号是否包含操作员编号\n"
                       "《年份》：编号是否包含年份，《月日》：编号是否包含月日字符\n"
                       "《长度》：流水号的固定长度，《最近号》：流水号上次使用最后号码\n"
                       "《过天》：流水号过了今天是否从明天开始从1开始编排(单据常用) 《编号》：是否编号"));
    lblRuleNote->setObjectName(QStringLiteral("lblRuleNote"));
    lblRuleNote->setStyleSheet(QStringLiteral("color: red"));
    // A QLabel has no click signal, so eventFilter() watches it for the double click that switches
    // the design mode.
    lblRuleNote->installEventFilter(this);
    box->addWidget(lblRuleNote);

    gridRules = new QTableWidget(0, RuleCols);
    gridRules->setObjectName(QStringLiteral("gridRules"));
    gridRules->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("前缀"), QStringLiteral("操作员"),
                                          QStringLiteral("年份"), QStringLiteral("月日"), QStringLiteral("长度"),
                                          QStringLiteral("最近号"), QStringLiteral("过天"), QStringLiteral("编号"),
                                          QStringLiteral("BillType"), QStringLiteral("分店")});
    // RType appears only in design mode. RFD stays hidden, yet its check state is still read back
    // by gatherRules(), so the column must be filled.
    gridRules->setColumnHidden(RType, true);
    gridRules->setColumnHidden(RFD, true);
    box->addWidget(gridRules);
    bsSkinPageControl1->addTab(page, QStringLiteral("编号规则"));
}

void TFrmBaseSysOption::buildBusinessPage()
{
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);

    auto *shifts = new QGroupBox(QStringLiteral("营业班次"));
    auto *shiftBox = new QVBoxLayout(shifts);
    auto *nav = new QHBoxLayout;
    // Each entry pairs the address of a button member with its object name and caption, so the
    // loop can create the button and store it in the member at once.
    const QList<QPair<QPushButton **, QPair<const char *, const char *>>> navButtons = {
        {&btnShiftAdd, {"btnShiftAdd", "增加"}},       {&btnShiftDelete, {"btnShiftDelete", "删除"}},
        {&btnShiftEdit, {"btnShiftEdit", "编辑"}},     {&btnShiftPost, {"btnShiftPost", "保存"}},
        {&btnShiftCancel, {"btnShiftCancel", "取消"}}, {&btnShiftRefresh, {"btnShiftRefresh", "刷新"}},
    };
    for (const auto &[slot, names] : navButtons) {
        *slot = makeButton(shifts, QLatin1String(names.first), QString::fromUtf8(names.second));
        (*slot)->setToolTip(QString::fromUtf8(names.second));
        nav->addWidget(*slot);
    }
    shiftBox->addLayout(nav);
    gridShifts = new QTableWidget(0, ShiftCols);
    gridShifts->setObjectName(QStringLiteral("gridShifts"));
    gridShifts->setHorizontalHeaderLabels({QStringLiteral("限制"), QStringLiteral("编号"), QStringLiteral("班次"),
                                           QStringLiteral("开始时间"), QStringLiteral("结束时间"),
                                           QStringLiteral("预到时间")});
    // Hidden, but still filled and read by shiftAt(), so the value survives an edit of the row.
    gridShifts->setColumnHidden(SOrder, true);
    // A view does not take ownership of its delegate, so the grid is made the parent and frees it.
    gridShifts->setItemDelegateForColumn(SType, new DayCutDelegate(gridShifts));
    shiftBox->addWidget(gridShifts);
    row->addWidget(shifts, 1);
    connect(btnShiftAdd, &QPushButton::clicked, this, &TFrmBaseSysOption::addShift);
    connect(btnShiftDelete, &QPushButton::clicked, this, &TFrmBaseSysOption::deleteShift);
    connect(btnShiftEdit, &QPushButton::clicked, this, [this] {
        if (QTableWidgetItem *it = gridShifts->currentItem())
            gridShifts->editItem(it);
    });
    connect(btnShiftPost, &QPushButton::clicked, this, &TFrmBaseSysOption::postShift);
    connect(btnShiftCancel, &QPushButton::clicked, this, &TFrmBaseSysOption::cancelShift);
    connect(btnShiftRefresh, &QPushButton::clicked, this, &TFrmBaseSysOption::refreshShifts);
    // cellChanged also fires when code fills cells. The flag keeps loading and posting from
    // marking a row as edited; any other change makes its row the pending one.
    connect(gridShifts, &QTableWidget::cellChanged, this, [this](int r, int) {
        if (!m_loadingShifts)
            m_pendingShift = r;
    });
    // Leaving an edited row posts it, as a data grid does.
    connect(gridShifts, &QTableWidget::currentCellChanged, this, [this](int r, int, int previous, int) {
        // Acts only when the row being left is the pending one. Moving between cells of the same
        // row, or having nothing pending, posts nothing.
        if (m_loadingShifts || m_pendingShift < 0 || r == previous || previous != m_pendingShift)
            return;
        if (!postShift()) {
            // The move has already taken place, so a refused row is made current again. Blocking
            // the signals keeps this step back from running the handler a second time.
            const QSignalBlocker block(gridShifts);
            gridShifts->setCurrentCell(previous, 0);
        }
    });

    auto *inner = new QTabWidget;
    inner->setObjectName(QStringLiteral("pcBusiness"));
    auto *order = new QTabWidget;
    // 特权设置
    auto *privilege = new QWidget;
    auto *pv = new QVBoxLayout(privilege);
    pv->addWidget(bind(QStringLiteral("TCMangerMIRemark"), new QCheckBox(QStringLiteral("特权备注需经理"))));
    pv->addWidget(bind(QStringLiteral("MangerMIMA"), new QCheckBox(QStringLiteral("经理需输密码"))));
    pv->addWidget(bind(QStringLiteral("TCReadCard"), new QCheckBox(QStringLiteral("特权使用卡确认"))));
    pv->addWidget(bind(QStringLiteral("isBillMan"), new QCheckBox(QStringLiteral("点菜为责任人"))));
    pv->addStretch();
    order->addTab(privilege, QStringLiteral("特权设置"));
    // 打印设置
    auto *printing = new QWidget;
    auto *pp = new QVBoxLayout(printing);
    auto withNote = [](QWidget *w, const QString &note) {
        auto *h = new QHBoxLayout;
        h->addWidget(w);
        h->addWidget(new QLabel(note));
        h->addStretch();
        return h;
    };
    pp->addLayout(withNote(bind(QStringLiteral("isCFPrint"), new QCheckBox(QStringLiteral("落单即刻厨打"))),
                           QStringLiteral("下单即刻安排厨房打印")));
    pp->addWidget(bind(QStringLiteral("isTCYC"), new QCheckBox(QStringLiteral("打单无效点单隐藏"))));
    pp->addWidget(new QLabel(QStringLiteral("退菜，作废菜消费清单里不打印")));
    pp->addWidget(bind(QStringLiteral("ZFZHCB"), new QCheckBox(QStringLiteral("退菜作废通知厨部"))));
    pp->addLayout(withNote(bind(QStringLiteral("BFTDL"), new QCheckBox(QStringLiteral("退菜作废通知哋哩"))),
                           QStringLiteral("打印通知给传菜部")));
    pp->addLayout(withNote(bind(QStringLiteral("ZDTDL"), new QCheckBox(QStringLiteral("转台通知哋哩"))),
                           QStringLiteral("打印通知传菜部")));
    pp->addStretch();
    order->addTab(printing, QStringLiteral("打印设置"));
    // 点菜收银设置
    auto *gath = new QWidget;
    auto *gv = new QVBoxLayout(gath);
    gv->addWidget(bind(QStringLiteral("JYDiscount"), new QCheckBox(QStringLiteral("按应收金额折扣"))));
    gv->addWidget(bind(QStringLiteral("GathClass"), new QCheckBox(QStringLiteral("收银需当班"))));
    gv->addWidget(bind(QStringLiteral("isClearRoom"), new QCheckBox(QStringLiteral("结款自动清台"))));
    auto *tickets = new QSpinBox;
    tickets->setRange(0, 10);
    auto *tRow = new QHBoxLayout;
    tRow->addWidget(new QLabel(QStringLiteral("每单收银可以使用的现金券数量")));
    tRow->addWidget(bind(QStringLiteral("TicketNum"), tickets));
    tRow->addStretch();
    gv->addLayout(tRow);
    auto *money = new QGroupBox(QStringLiteral("收款控制"));
    auto *mh = new QHBoxLayout(money);
    mh->addWidget(bind(QStringLiteral("PosMoney"), new QCheckBox(QStringLiteral("前台收银"))));
    mh->addWidget(bind(QStringLiteral("GathLW"), new QCheckBox(QStringLiteral("礼品不限"))));
    mh->addWidget(bind(QStringLiteral("GathMD"), new QCheckBox(QStringLiteral("买单再收款"))));
    gv->addWidget(money);
    auto *dish = new QGroupBox(QStringLiteral("点菜控制"));
    auto *dh = new QHBoxLayout(dish);
    dh->addWidget(bind(QStringLiteral("MultChuPin"), new QCheckBox(QStringLiteral("同次同菜多次"))));
    dh->addWidget(bind(QStringLiteral("ReCardNo"), new QCheckBox(QStringLiteral("卡号不可重复"))));
    gv->addWidget(dish);
    gv->addStretch();
    order->addTab(gath, QStringLiteral("点菜收银设置"));
    inner->addTab(order, QStringLiteral("开台点单设置"));

    // Reservation timing and room billing: the reservation sweep reads them.
    auto *booking = new QWidget;
    auto *bf = new QFormLayout(booking);
    auto unitRow = [](QWidget *w, const QString &unit) {
        auto *h = new QHBoxLayout;
        h->addWidget(w);
        h->addWidget(new QLabel(unit));
        h->addStretch();
        return h;
    };
    // Both reservation limits are plain line edits, so their text goes into the row unconverted;
    // no range is enforced by the widgets.
    bf->addRow(QStringLiteral("预订安排提前时间"), unitRow(bind(QStringLiteral("orderHour"), new QLineEdit), QStringLiteral("小时")));
    bf->addRow(QStringLiteral("预订到达时间超过"),
               unitRow(bind(QStringLiteral("orderOverMinuter"), new QLineEdit), QStringLiteral("分钟未到自动作废")));
    inner->addTab(booking, QStringLiteral("预订消费设置"));

    auto *room = new QWidget;
    auto *rf = new QFormLayout(room);
    auto *roomTime = new QComboBox;
    // RoomTime is stored as the position in this list, not as text, so 只记整小时 is 0 and 记半个钟 is 3.
    // Inserting or moving an entry would change the meaning of stored rows.
    roomTime->addItems({QStringLiteral("只记整小时"), QStringLiteral("超过记一个小时"), QStringLiteral("超半个钟记一个小时"),
                        QStringLiteral("记半个钟")});
    rf->addRow(QStringLiteral("房费计算方式(没定义时段消费的房台)"), bind(QStringLiteral("RoomTime"), roomTime));
    auto *minutes = new QSpinBox;
    minutes->setRange(0, 60);
    rf->addRow(new QLabel(QStringLiteral("定义了时段消费的方式")));
    rf->addRow(QStringLiteral("不足一小时按"), unitRow(bind(QStringLiteral("RoomMinuter"), minutes), QStringLiteral("分钟为计算单位")));
    inner->addTab(room, QStringLiteral("房费计费控制"));

    row->addWidget(inner, 1);
    bsSkinPageControl1->addTab(page, QStringLiteral("营业设置"));
}

void TFrmBaseSysOption::buildOtherPage()
{
    auto *page = new QWidget;
    auto *box = new QVBoxLayout(page);
    auto *drawer = new QFormLayout;
    cbOpenBox = new QComboBox;
    cbOpenBox->addItems({QStringLiteral("无"), QStringLiteral("有钱箱接打印机"), QStringLiteral("外部程序")});
    drawer->addRow(QStringLiteral("钱箱设置"), bind(QStringLiteral("OpenBox"), cbOpenBox));
    auto *fileRow = new QHBoxLayout;
    edtBoxFile = new QLineEdit;
    btnBoxFile = makeButton(page, QStringLiteral("btnBoxFile"), QStringLiteral("..."));
    fileRow->addWidget(bind(QStringLiteral("BoxFile"), edtBoxFile));
    fileRow->addWidget(btnBoxFile);
    drawer->addRow(QString(), fileRow);
    box->addLayout(drawer);
    // This fires only when the text changes. Since the first entry is already current after
    // addItems(), load() calls updateBoxFile() itself to cover a stored first entry.
    connect(cbOpenBox, &QComboBox::currentTextChanged, this, &TFrmBaseSysOption::updateBoxFile);
    connect(btnBoxFile, &QPushButton::clicked, this, [this] {
        // An unset chooser counts like a cancelled dialog: the file name stays as it is.
        const QString f = chooseBoxFile ? chooseBoxFile(this) : QString();
        if (!f.isEmpty())
            edtBoxFile->setText(f);
    });

    auto *skins = new QGroupBox(QStringLiteral("系统主题"));
    auto *sh = new QHBoxLayout(skins);
    Skin = new QButtonGroup(this);
    Skin->setObjectName(QStringLiteral("Skin"));
    const char *names[] = {"天蓝", "紫灰", "幕黑", "金属灰", "深橙"};
    for (int i = 0; i < 5; ++i) {
        auto *r = new QRadioButton(QString::fromUtf8(names[i]));
        r->setObjectName(QStringLiteral("rbSkin%1").arg(i + 1));
        // The button ids are the values of the Skin column and start at 1, so the first name is 1
        // and the last is 5.
        Skin->addButton(r, i + 1);
        sh->addWidget(r);
    }
    box->addWidget(skins);

    auto *login = new QGroupBox(QStringLiteral(" 登陆模式"));
    auto *lf = new QFormLayout(login);
    edtEmpCardPWD = new QLineEdit;
    edtEmpCardPWD->setEchoMode(QLineEdit::Password);
    edtEmpCardPWD->setMaxLength(20);
    lf->addRow(QStringLiteral("操作员卡读写密码"), bind(QStringLiteral("empCardPWD"), edtEmpCardPWD));
    lf->addRow(QString(), bind(QStringLiteral("readCarLogin"), new QCheckBox(QStringLiteral("只读卡登陆模式"))));
    box->addWidget(login);
    box->addStretch();
    bsSkinPageControl1->addTab(page, QStringLiteral("其它设置"));
}

// Reads the option row, both plan lists and the rules before it touches a widget. The chain stops
// at the first failure, so one error is shown and the pages stay as they were built.
void TFrmBaseSysOption::load()
{
    QString error;
    QVariantMap row;
    QList<SystemOptions::Scheme> plans, ways;
    if (!SystemOptions::loadRow(m_db, &row, &error) || !SystemOptions::loadDiscountPlans(m_db, &plans, &error)
        || !SystemOptions::loadConsumptionWays(m_db, &ways, &error) || !SystemOptions::loadRules(m_db, &m_rules, &error)) {
        zq::core::Messenger::current().error(error);
        return;
    }
    // Kept because no editor shows it; gatherRow() puts it back into the row.
    m_optionsId = row.value(QStringLiteral("Aut_ID")).toInt();
    // The entries must exist before the loop below looks up the stored ids. They are appended
    // without clearing first, which suits the single call from the constructor.
    for (const auto &p : plans)
        cbDisFA->addItem(p.name, p.id);
    for (const auto &w : ways)
        cbXF->addItem(w.name, w.id);

    // The widget type decides the conversion, and gatherRow() has to mirror it. A column absent
    // from the row gives an invalid QVariant, which means empty text, an unchecked box or zero; a
    // date without a valid value becomes today.
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it) {
        const QVariant v = row.value(it.key());
        QWidget *w = it.value();
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->setText(v.toString());
        else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
            p->setPlainText(v.toString());
        else if (auto *c = qobject_cast<QCheckBox *>(w))
            c->setChecked(v.toBool());
        else if (auto *s = qobject_cast<QSpinBox *>(w))
            s->setValue(v.toInt());
        else if (auto *d = qobject_cast<QDateEdit *>(w))
            d->setDate(v.toDate().isValid() ? v.toDate() : QDate::currentDate());
        else if (auto *cb = qobject_cast<QComboBox *>(w)) {
            // A null value, or an id that is not in the list, selects nothing (-1), which
            // defaultsChosen() and reject() take as missing. RoomTime is a position instead, so it
            // is cut to the list: 9 becomes 3.
            if (cb == cbDisFA || cb == cbXF)
                cb->setCurrentIndex(v.isNull() ? -1 : cb->findData(v.toInt()));
            else if (it.key() == QLatin1String("RoomTime"))
                cb->setCurrentIndex(qBound(0, v.toInt(), cb->count() - 1));
            else {
                // A text that is not in the list falls back to the first entry, so a DotNum of 7
                // shows as 0.
                const int i = cb->findText(v.toString());
                cb->setCurrentIndex(i >= 0 ? i : 0);
            }
        }
    }
    // A number without a button, such as 0 for a null column, selects the first skin.
    if (QAbstractButton *b = Skin->button(row.value(QStringLiteral("Skin")).toInt()))
        b->setChecked(true);
    else
        Skin->button(1)->setChecked(true);
    // Going through setSwatch() also fills m_colours, so gatherRow() has all three colours even if
    // the user picks none.
    for (const char *col : {"DoubleColor", "FooterColor", "FixColor"})
        setSwatch(QLatin1String(col), fromStored(row.value(QLatin1String(col)).toInt()));
    updateBoxFile();

    // Grid row r stands for m_rules[r], and gatherRules() relies on that pairing. Sorting the grid
    // or removing rows from it would write values into the wrong rule.
    gridRules->setRowCount(int(m_rules.size()));
    for (int r = 0; r < m_rules.size(); ++r) {
        const auto &rule = m_rules[r];
        gridRules->setItem(r, RCaption, textItem(rule.caption, false));
        gridRules->setItem(r, RPrefix, textItem(rule.prefix));
        gridRules->setItem(r, ROperator, flagItem(rule.isOperator));
        gridRules->setItem(r, RYear, flagItem(rule.isYear));
        gridRules->setItem(r, RDate, flagItem(rule.isDate));
        gridRules->setItem(r, RLength, textItem(QString::number(rule.length)));
        gridRules->setItem(r, RLast, textItem(QString::number(rule.lastId)));
        gridRules->setItem(r, RPerDate, flagItem(rule.isPerDate));
        gridRules->setItem(r, RUse, flagItem(rule.isUse));
        gridRules->setItem(r, RType, textItem(rule.billType, false));
        gridRules->setItem(r, RFD, flagItem(rule.isFD));
    }
    loadShifts();

    // Both grids take the look of the options loaded before the window opened.
    if (golPub) {
        zq::widgets::applyGridLook(gridRules, *golPub);
        zq::widgets::applyGridLook(gridShifts, *golPub);
    }
}

// Rebuilds the shift grid from the database and drops whatever was not posted. If the read fails,
// the grid and the pending row stay as they were.
void TFrmBaseSysOption::loadShifts()
{
    QList<SystemOptions::Shift> shifts;
    QString error;
    if (!SystemOptions::loadShifts(m_db, &shifts, &error)) {
        zq::core::Messenger::current().error(error);
        return;
    }
    // Silences the two grid handlers while rows are replaced; otherwise filling the cells would
    // mark rows as pending.
    m_loadingShifts = true;
    // Going down to zero rows first discards the old items and the current cell.
    gridShifts->setRowCount(0);
    gridShifts->setRowCount(int(shifts.size()));
    for (int r = 0; r < shifts.size(); ++r) {
        const auto &s = shifts[r];
        auto *type = textItem(s.type);
        // The id travels on the item of the SType column, where shiftAt() looks for it. A value of
        // 0 marks a row that has not been stored yet.
        type->setData(Qt::UserRole, s.autId);
        type->setData(Qt::UserRole + 1, s.remark);   // kept, though the grid does not show it
        gridShifts->setItem(r, SType, type);
        gridShifts->setItem(r, SCode, textItem(s.code));
        gridShifts->setItem(r, SName, textItem(s.name));
        gridShifts->setItem(r, SBegin, textItem(s.begin));
        gridShifts->setItem(r, SEnd, textItem(s.end));
        gridShifts->setItem(r, SOrder, textItem(s.order));
    }
    m_pendingShift = -1;
    m_loadingShifts = false;
}

// Counterpart of load(): it turns the widgets back into a row keyed by column. It only reads, so
// calling it changes nothing in the window.
QVariantMap TFrmBaseSysOption::gatherRow() const
{
    QVariantMap row;
    row.insert(QStringLiteral("Aut_ID"), m_optionsId);
    for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it) {
        QWidget *w = it.value();
        QVariant v;
        if (auto *e = qobject_cast<QLineEdit *>(w))
            v = e->text();
        else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
            v = p->toPlainText();
        else if (auto *c = qobject_cast<QCheckBox *>(w))
            v = c->isChecked();
        else if (auto *s = qobject_cast<QSpinBox *>(w))
            v = s->value();
        else if (auto *d = qobject_cast<QDateEdit *>(w))
            v = d->date();
        else if (auto *cb = qobject_cast<QComboBox *>(w)) {
            // No selection goes out as a null value instead of an id, matching the -1 that load()
            // sets for null.
            if (cb == cbDisFA || cb == cbXF)
                v = cb->currentIndex() < 0 ? QVariant() : cb->currentData();
            else if (it.key() == QLatin1String("RoomTime"))
                v = cb->currentIndex();
            else
                v = cb->currentText();
        }
        row.insert(it.key(), v);
    }
    // checkedId() is -1 when no button is checked; 1 is then used, the same default as in load().
    row.insert(QStringLiteral("Skin"), Skin->checkedId() > 0 ? Skin->checkedId() : 1);
    for (auto it = m_colours.cbegin(); it != m_colours.cend(); ++it)
        row.insert(it.key(), toStored(it.value()));
    return row;
}

// Starts from a copy of m_rules, so what is not read from the grid, billType among it, keeps its
// loaded value. m_rules itself is not changed.
QList<SystemOptions::Rule> TFrmBaseSysOption::gatherRules() const
{
    QList<SystemOptions::Rule> rules = m_rules;
    for (int r = 0; r < rules.size() && r < gridRules->rowCount(); ++r) {
        auto &rule = rules[r];
        rule.caption = cell(gridRules, r, RCaption);
        rule.prefix = cell(gridRules, r, RPrefix);
        rule.isOperator = checked(gridRules, r, ROperator);
        rule.isYear = checked(gridRules, r, RYear);
        rule.isDate = checked(gridRules, r, RDate);
        bool ok = false;
        // toInt() gives 0 for unreadable text, which could pass for a real number, so a failure is
        // marked with -1 instead: " 4 " gives 4, while "4a" and an empty cell give -1.
        rule.length = cell(gridRules, r, RLength).trimmed().toInt(&ok);
        if (!ok)
            rule.length = -1;   // refused by the check, with the rule's name
        rule.lastId = cell(gridRules, r, RLast).trimmed().toInt(&ok);
        if (!ok)
            rule.lastId = -1;
        rule.isPerDate = checked(gridRules, r, RPerDate);
        rule.isUse = checked(gridRules, r, RUse);
        rule.isFD = checked(gridRules, r, RFD);
    }
    return rules;
}

// Collects one grid row without checking it. The id and the remark have no cell of their own and
// come from the data roles of the SType item; if that item is absent, both keep their defaults.
SystemOptions::Shift TFrmBaseSysOption::shiftAt(int row) const
{
    SystemOptions::Shift s;
    if (const QTableWidgetItem *it = gridShifts->item(row, SType)) {
        s.autId = it->data(Qt::UserRole).toInt();
        s.remark = it->data(Qt::UserRole + 1).toString();
    }
    s.type = cell(gridShifts, row, SType);
    s.code = cell(gridShifts, row, SCode);
    s.name = cell(gridShifts, row, SName);
    s.begin = cell(gridShifts, row, SBegin);
    s.end = cell(gridShifts, row, SEnd);
    s.order = cell(gridShifts, row, SOrder);
    return s;
}

// Changes value and display together, so the colour on screen is the one that gets saved. A column
// without a swatch is still stored in m_colours.
void TFrmBaseSysOption::setSwatch(const QString &column, const QColor &c)
{
    m_colours.insert(column, c);
    if (QFrame *f = m_swatches.value(column)) {
        QPalette p = f->palette();
        p.setColor(QPalette::Window, c);
        f->setPalette(p);
    }
}

// Gives an invalid QColor for a column that was never set.
QColor TFrmBaseSysOption::swatchColour(const QString &column) const
{
    return m_colours.value(column);
}

// The chooser starts from the present colour, and a cancel leaves both the swatch and the value
// alone.
void TFrmBaseSysOption::pickColour(const QString &column)
{
    if (!chooseColour)
        return;
    if (const auto c = chooseColour(this, m_colours.value(column)))
        setSwatch(column, *c);
}

// The file name matters only for an external program, so its field and button are hidden
// otherwise. Hiding does not clear the text, and gatherRow() still passes it on. The comparison is
// by text and must match the entry in buildOtherPage().
void TFrmBaseSysOption::updateBoxFile()
{
    const bool outside = cbOpenBox->currentText() == QStringLiteral("外部程序");
    edtBoxFile->setVisible(outside);
    btnBoxFile->setVisible(outside);
}

// Brings w into view through nested tabs. QTabWidget keeps its pages in an inner stacked widget,
// so the tab widget is the grandparent of a page; each ancestor is tested for that. For JYDiscount
// this selects 点菜收银设置, then 开台点单设置, then 营业设置.
void TFrmBaseSysOption::turnTo(QWidget *w)
{
    for (QWidget *p = w; p; p = p->parentWidget()) {
        auto *tabs = qobject_cast<QTabWidget *>(p->parentWidget() ? p->parentWidget()->parentWidget() : nullptr);
        if (tabs) {
            const int i = tabs->indexOf(p);
            // Guards against a widget that lies two levels below a tab widget without being one of
            // its pages; indexOf() then gives -1.
            if (i >= 0)
                tabs->setCurrentIndex(i);
        }
    }
    // The focus comes last, when the pages that hold the widget have been selected.
    w->setFocus();
}

// A problem with arguments needs them worked into its text, so it is shown as composed text,
// others by message number. The column then decides where to go: a bound editor is focused
// directly, iLen and LastID lead to the rules grid, and any other name leads to the shift grid. An
// empty column leaves the focus alone.
void TFrmBaseSysOption::showProblem(const SystemOptions::Problem &p)
{
    if (p.args.isEmpty())
        zq::core::showNumberedMessage(p.messageId, false, this);
    else
        zq::core::Messenger::current().info(p.text(), QStringLiteral("提示"));
    if (QWidget *w = m_editors.value(p.column))
        turnTo(w);
    else if (p.column == QLatin1String("iLen") || p.column == QLatin1String("LastID"))
        turnTo(gridRules);
    else if (!p.column.isEmpty())
        turnTo(gridShifts);
}

// Both boxes must have a selected entry; load() leaves them at -1 for a null or unknown id.
bool TFrmBaseSysOption::defaultsChosen()
{
    return cbDisFA->currentIndex() >= 0 && cbXF->currentIndex() >= 0;
}

// Checks the right, gathers the pages, writes them, then reloads the running options and closes.
// It returns true only when the data was stored; a refusal or an error leaves the window open with
// its contents.
bool TFrmBaseSysOption::save()
{
    if (!zq::core::ModuleDispatcher::HasRight(zq::core::ModuleDispatcher::Save, RightsMask, true))
        return false;
    SystemOptions::Shift pending;
    // A shift still being edited goes along with the save, so the user need not post it first.
    // Without one the call gets a null pointer.
    const bool hasPending = m_pendingShift >= 0;
    if (hasPending)
        pending = shiftAt(m_pendingShift);
    const SystemOptions::SaveResult r =
        SystemOptions::save(m_db, gatherRow(), gatherRules(), hasPending ? &pending : nullptr);
    // A problem is refused input and leads the user to the field; an error, handled next, is a
    // failed write. In both cases m_pendingShift is kept, so the next attempt includes the shift
    // again.
    if (!r.problem.ok()) {
        showProblem(r.problem);
        return false;
    }
    if (!r.error.isEmpty()) {
        zq::core::Messenger::current().error(
            SystemOptions::Problem{QStringLiteral("1574"), {r.error}, QString()}.text());
        return false;
    }
    m_pendingShift = -1;
    QString error;
    // The data is already stored at this point, so a failed reload is reported but does not turn
    // the save into a failure; the window still closes as saved.
    if (reloadOptions && !reloadOptions(&error))
        zq::core::Messenger::current().error(error);
    updateBoxFile();
    Saved = true;
    zq::core::showNumberedMessage(QStringLiteral("1029"), false, this);
    accept();
    return true;
}

void TFrmBaseSysOption::reject()
{
    // The window does not close while a default scheme is missing.
    if (cbDisFA->currentIndex() < 0) {
        // The discount plan is checked first, so with both missing only message 1145 appears. The
        // column name makes showProblem() turn to the matching box.
        showProblem({QStringLiteral("1145"), {}, QStringLiteral("disFAAut_ID")});
        return;
    }
    if (cbXF->currentIndex() < 0) {
        showProblem({QStringLiteral("1146"), {}, QStringLiteral("XFAut_ID")});
        return;
    }
    TFrmBase::reject();
}

bool TFrmBaseSysOption::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == lblRuleNote && event->type() == QEvent::MouseButtonDblClick) {
        toggleDesignMode();
        // Returning true ends the double click here; other events go on to the base class.
        return true;
    }
    return TFrmBase::eventFilter(watched, event);
}

// Shows or hides the BillType column and unlocks or locks the captions. Edited captions are read
// back by gatherRules() and saved, while the BillType cells stay read-only in both modes.
void TFrmBaseSysOption::toggleDesignMode()
{
    m_designMode = !m_designMode;
    gridRules->setColumnHidden(RType, !m_designMode);
    for (int r = 0; r < gridRules->rowCount(); ++r) {
        if (QTableWidgetItem *it = gridRules->item(r, RCaption))
            it->setFlags(m_designMode ? it->flags() | Qt::ItemIsEditable : it->flags() & ~Qt::ItemIsEditable);
    }
}

// Keeps at most one unposted row: a pending one is posted first, and if that is refused no row is
// added.
void TFrmBaseSysOption::addShift()
{
    if (m_pendingShift >= 0 && !postShift())
        return;
    m_loadingShifts = true;
    const int r = gridShifts->rowCount();
    gridShifts->insertRow(r);
    auto *type = textItem(QStringLiteral("当天"));
    // An id of 0 tells deleteShift() that there is nothing to delete in the database.
    type->setData(Qt::UserRole, 0);
    gridShifts->setItem(r, SType, type);
    for (int c = SCode; c < ShiftCols; ++c)
        gridShifts->setItem(r, c, textItem(QString()));
    m_loadingShifts = false;
    // Set by hand, because the handler that normally marks an edited row was silenced while the
    // cells were filled.
    m_pendingShift = r;
    // Keeps the move to the new row from running the row-change handler.
    const QSignalBlocker block(gridShifts);
    gridShifts->setCurrentCell(r, SName);
}

// A stored shift is deleted from the database after a confirmation, and its grid row goes only if
// that succeeds. A row that was never stored disappears without a question.
void TFrmBaseSysOption::deleteShift()
{
    const int r = gridShifts->currentRow();
    if (r < 0)
        return;
    const int id = shiftAt(r).autId;
    if (id > 0) {
        if (!zq::core::Messenger::current().confirm(QStringLiteral("确定要删除当前班次吗？"), QStringLiteral("提示")))
            return;
        QString error;
        if (!SystemOptions::deleteShift(m_db, id, &error)) {
            zq::core::Messenger::current().error(error);
            return;
        }
    }
    // Removing a row can move the current cell, and without the flag the row-change handler could
    // try to post the row that is being removed.
    m_loadingShifts = true;
    gridShifts->removeRow(r);
    m_loadingShifts = false;
    // Rows below the removed one move up: with row 4 pending and row 2 removed, the pending index
    // becomes 3. Removing the pending row itself leaves nothing pending.
    if (m_pendingShift == r)
        m_pendingShift = -1;
    else if (m_pendingShift > r)
        --m_pendingShift;
}

// Stores the pending row. True also means that nothing was pending, so callers can go on in both
// cases. After a refusal or an error the row stays pending and can be corrected and posted again.
bool TFrmBaseSysOption::postShift()
{
    if (m_pendingShift < 0)
        return true;
    SystemOptions::Shift s = shiftAt(m_pendingShift);
    const SystemOptions::SaveResult r = SystemOptions::postShift(m_db, &s);
    if (!r.problem.ok()) {
        showProblem(r.problem);
        return false;
    }
    if (!r.error.isEmpty()) {
        zq::core::Messenger::current().error(r.error);
        return false;
    }
    m_loadingShifts = true;
    // Takes the id back into the row, so a shift added with 0 is known by its stored id in later
    // edits and deletions. The flag around this keeps the update from marking the row as edited
    // again.
    if (QTableWidgetItem *it = gridShifts->item(m_pendingShift, SType)) {
        it->setData(Qt::UserRole, s.autId);
        // Any text other than 次日 is shown as 当天 after posting, so an empty cell does not stay
        // empty.
        it->setText(s.type == QStringLiteral("次日") ? s.type : QStringLiteral("当天"));
    }
    m_loadingShifts = false;
    m_pendingShift = -1;
    return true;
}

// Edits live only in the grid until they are posted, so reading the table again is enough to undo
// them; a row just added disappears as well.
void TFrmBaseSysOption::cancelShift()
{
    loadShifts();
}

// Reads the same way as a cancel, so a row that is still pending is dropped here too.
void TFrmBaseSysOption::refreshShifts()
{
    loadShifts();
}

#include "moc_FrmBaseSysOption.cpp"
