/*
 * Edits one stock bill in a dialog whose caption, header fields and rights module come from the
 * StockBillKinds entry for the editor number. m_bill is the working copy: header widgets write
 * into it directly, grid edits reach it through CDDetail and lineEdited, and syncMaster carries it
 * back to the widgets and models. Those writes can raise the same signals as typing, so m_filling
 * marks them as not coming from the user. m_dirty decides whether there is something to save and
 * blocks auditing until it is saved. Loading, saving and posting go through m_svc, and a
 * successful save or any post ends with OpenBill reading the bill again.
 */
#include "FrmBaseEditBill.h"

#include "CanYinPublic.h"
#include "Clock.h"
#include "Db.h"
#include "FrmBaseSelGoods.h"
#include "FrmFind.h"
#include "Messenger.h"
#include "Money.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

using zq::core::Messenger;

namespace {

const QString NewNumber = QString::fromLatin1(zq::stock::UnsavedBillNo);
using zq::Money;
using zq::stock::LineField;
using zq::stock::StockBillLine;

// Every bit in needed must be set: needed 6 with mask 4 is refused, because only one of the two
// bits is there. The refusal message is shown here, so callers just return.
bool editorRight(int needed, int mask)
{
    if ((mask & needed) == needed)
        return true;
    Messenger::current().numbered(QStringLiteral("1064"), false);
    return false;
}

// Grid columns: field, caption, editable.
struct LineColumn {
    const char *field;
    const char *caption;
    bool editable;
};
// The order here is the column order of CDDetail, and applyLock uses the same index for both. A
// new field also needs a branch in lineText, and in setLineText if it can be edited.
const LineColumn kLineColumns[] = {
    {"G_ID", "货品编号", false},   {"G_Name", "货品名称", false}, {"Unit_1", "单位1", false},
    {"UPrice_1", "单价1", true},   {"Amount_1", "数量1", true},   {"Total_1", "金额1", false},
    {"Unit_2", "单位2", false},    {"Rate_2", "比率2", false},    {"UPrice_2", "单价2", true},
    {"Amount_2", "数量2", true},   {"Total_2", "金额2", false},   {"Unit_3", "单位3", false},
    {"Rate_3", "比率3", false},    {"UPrice_3", "单价3", true},   {"Amount_3", "数量3", true},
    {"Total_3", "金额3", false},   {"Amount", "基本数量", false}, {"YTotal", "金额", true},
    {"disCount", "折扣", true},    {"Total", "折后金额", false},  {"Remark", "备注", true},
    {"B_GoodsAut_ID", "货品ID", false},
};

// A stock-take holds book quantities in the prices, counts in the totals and
// differences in the quantities: the counts are what the user types.
const char *stockTakeCaption(const QString &f)
{
    static const struct {
        const char *field, *caption;
    } names[] = {{"UPrice_1", "库存量1"}, {"Amount_1", "盈亏量1"}, {"Total_1", "实盘量1"}, {"UPrice_2", "库存量2"},
                 {"Amount_2", "盈亏量2"}, {"Total_2", "实盘量2"}, {"UPrice_3", "库存量3"}, {"Amount_3", "盈亏量3"},
                 {"Total_3", "实盘量3"}, {"Amount", "盈亏数量"},   {"YTotal", "库存数量"}, {"Total", "实盘数量"}};
    for (const auto &n : names)
        if (f == QLatin1String(n.field))
            return n.caption;
    // Tells headerData to fall back to the ordinary caption, as for G_Name or Remark.
    return nullptr;
}

// Kind 8 is the stock-take. The prefix with its underscore matches Total_1 to Total_3 but not
// Total, which keeps the flag from the table.
bool columnEditable(int kind, const LineColumn &c)
{
    if (kind == 8 && qstrncmp(c.field, "Total_", 6) == 0)
        return true;
    return c.editable;
}

QStringList lineFields()
{
    QStringList f;
    for (const LineColumn &c : kLineColumns)
        f << QLatin1String(c.field);
    return f;
}

QString money(Money m)
{
    return m.toString(4);
}

// Optional values that are not set give empty text instead of 0, so a missing rate or discount can
// be told from a real zero. A goods id of 0 and an unknown field are empty as well.
QString lineText(const StockBillLine &l, const QString &f)
{
    if (f == QLatin1String("G_ID")) return l.gId;
    if (f == QLatin1String("G_Name")) return l.gName;
    if (f == QLatin1String("Unit_1")) return l.unit1;
    if (f == QLatin1String("Unit_2")) return l.unit2;
    if (f == QLatin1String("Unit_3")) return l.unit3;
    if (f == QLatin1String("Rate_2")) return l.rate2 ? money(*l.rate2) : QString();
    if (f == QLatin1String("Rate_3")) return l.rate3 ? money(*l.rate3) : QString();
    if (f == QLatin1String("UPrice_1")) return money(l.uPrice1);
    if (f == QLatin1String("UPrice_2")) return money(l.uPrice2);
    if (f == QLatin1String("UPrice_3")) return money(l.uPrice3);
    if (f == QLatin1String("Amount_1")) return money(l.amount1);
    if (f == QLatin1String("Amount_2")) return money(l.amount2);
    if (f == QLatin1String("Amount_3")) return money(l.amount3);
    if (f == QLatin1String("Total_1")) return money(l.total1);
    if (f == QLatin1String("Total_2")) return money(l.total2);
    if (f == QLatin1String("Total_3")) return money(l.total3);
    if (f == QLatin1String("Amount")) return money(l.amount);
    if (f == QLatin1String("YTotal")) return money(l.yTotal);
    if (f == QLatin1String("Total")) return money(l.total);
    if (f == QLatin1String("disCount")) return l.disCount ? money(*l.disCount) : QString();
    if (f == QLatin1String("Remark")) return l.remark;
    if (f == QLatin1String("B_GoodsAut_ID")) return l.goodsId ? QString::number(l.goodsId) : QString();
    return {};
}

// Writes a typed value into a line; false when the text is no number.
bool setLineText(StockBillLine &l, const QString &f, const QString &text, LineField *changed)
{
    *changed = LineField::Other;
    // Taken before the number parsing and without trimming, since a remark may hold any text.
    if (f == QLatin1String("Remark")) {
        l.remark = text;
        return true;
    }
    const QString t = text.trimmed();
    // Empty text counts as zero. Text that does not parse leaves the line untouched, and
    // lineEdited then puts the old value back in the cell.
    std::optional<Money> v = t.isEmpty() ? std::optional<Money>(Money()) : Money::parseRounded(t);
    if (!v)
        return false;
    struct Target {
        const char *field;
        Money StockBillLine::*member;
        LineField lf;
    };
    // Pairs each grid field with the member it writes and with the LineField that tells RecalcLine
    // which value was typed, so that the recalculation starts from the right one.
    static const Target targets[] = {
        {"UPrice_1", &StockBillLine::uPrice1, LineField::UPrice1}, {"UPrice_2", &StockBillLine::uPrice2, LineField::UPrice2},
        {"UPrice_3", &StockBillLine::uPrice3, LineField::UPrice3}, {"Amount_1", &StockBillLine::amount1, LineField::Amount1},
        {"Amount_2", &StockBillLine::amount2, LineField::Amount2}, {"Amount_3", &StockBillLine::amount3, LineField::Amount3},
        {"YTotal", &StockBillLine::yTotal, LineField::YTotal},     {"Total_1", &StockBillLine::total1, LineField::Total1},
        {"Total_2", &StockBillLine::total2, LineField::Total2},    {"Total_3", &StockBillLine::total3, LineField::Total3},
    };
    for (const Target &tg : targets) {
        if (f == QLatin1String(tg.field)) {
            l.*(tg.member) = *v;
            *changed = tg.lf;
            return true;
        }
    }
    // Kept out of the table because the member is optional: clearing the cell removes the
    // discount, while typing 0 stores a discount of zero.
    if (f == QLatin1String("disCount")) {
        l.disCount = t.isEmpty() ? std::nullopt : v;
        *changed = LineField::DisCount;
        return true;
    }
    // Fields that are not listed, such as G_ID or Rate_2, cannot be written by typing.
    return false;
}

// Shows the captions of the line columns; the model keeps the field names,
// which the print formats use.
class CaptionProxy : public QIdentityProxyModel {
public:
    // Keeps a pointer to the kind instead of a copy, so a changed BillKind shows in the next
    // header query. The int must live as long as headers are asked for.
    CaptionProxy(const int *kind, QObject *parent) : QIdentityProxyModel(parent), m_kind(kind) {}
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole) {
            const QString f = sourceModel()->headerData(section, o, role).toString();
            // The stock-take captions come first; fields without one fall through to the table
            // below.
            if (*m_kind == 8)
                if (const char *c = stockTakeCaption(f))
                    return QString::fromUtf8(c);
            for (const LineColumn &c : kLineColumns)
                if (f == QLatin1String(c.field))
                    return QString::fromUtf8(c.caption);
        }
        // Other roles, the vertical header and fields without a caption pass through unchanged.
        return QIdentityProxyModel::headerData(section, o, role);
    }

private:
    const int *m_kind;
};

// Gives both the header labels of CDMaster and the order in which syncMaster fills its cells, so
// the two cannot drift apart.
const QStringList &headerFields()
{
    static const QStringList c{"BNo", "BillNo", "BDate", "Operator", "SheMan", "RedMan", "MRemark",
                               "B_VendorAut_ID", "B_DepmentAut_ID", "B_DepMentChuPinAut_ID", "B_StoreAut_ID",
                               "B_StoreAut_ID_O", "DDate", "B_EmployeeAut_ID", "B_DepmentAut_ID_0", "BillType",
                               "IOType", "isShenHe", "isRed", "isPrint"};
    return c;
}

// Names of the chosen parties, for the print formats.
QString headerText(const zq::stock::StockBill &b, const QString &f)
{
    if (f == QLatin1String("BNo")) return b.bno;
    if (f == QLatin1String("BillNo")) return b.billNo;
    if (f == QLatin1String("BDate")) return b.bDate.date().toString(Qt::ISODate);
    if (f == QLatin1String("Operator")) return b.operatorName;
    if (f == QLatin1String("SheMan")) return b.sheMan;
    if (f == QLatin1String("RedMan")) return b.redMan;
    if (f == QLatin1String("MRemark")) return b.mRemark;
    if (f == QLatin1String("BillType")) return QString::number(b.billType);
    if (f == QLatin1String("IOType")) return QString::number(b.ioType);
    if (f == QLatin1String("isShenHe")) return QString::number(int(b.flags.isShenHe));
    if (f == QLatin1String("isRed")) return QString::number(int(b.flags.isRed));
    if (f == QLatin1String("isPrint")) return QString::number(int(b.flags.isPrint));
    if (f == QLatin1String("DDate")) return b.dDate.isValid() ? b.dDate.date().toString(Qt::ISODate) : QString();
    // The remaining names, such as B_StoreAut_ID, are read by column name and give the stored id;
    // null becomes empty text.
    const QVariant v = b.value(f);
    return v.isNull() ? QString() : v.toString();
}

} // namespace

// A replaceable function, so another dialog can be put in its place. It answers with an id as
// text; an empty answer means that nothing was chosen.
std::function<QString(zq::Db &, const QString &, QWidget *)> TFrmBaseEditBill::findDialog =
    [](zq::Db &db, const QString &id, QWidget *parent) { return TFrmBaseFind::run(db, id, parent); };

// Does nothing while golPub is not set.
std::function<void(QWidget *, int, int)> TFrmBaseEditBill::openPrintDesigner = [](QWidget *w, int tag, int mask) {
    if (zq::core::golPub)
        zq::core::golPub->OpenPrintDesigner(tag, mask, w);
};

// Builds the window and its connections, but loads no bill; that is left to ShowBillEditor or
// OpenBill. The clock comes from golPub if it exists at this moment, otherwise from the system.
TFrmBaseEditBill::TFrmBaseEditBill(zq::Db &db, int editorNumber, QWidget *parent)
    : TFrmBase(parent), m_db(db),
      m_svc(db, zq::core::golPub ? zq::core::golPub->clock() : zq::Clock::system())
{
    Tag = editorNumber;
    // Null for an unknown editor number. The window then has only the fixed header fields, and
    // post() uses module 0.
    Form = zq::stock::StockBillKinds::byEditorNumber(editorNumber);
    if (Form) {
        BillKind = Form->kind;
        Direction = Form->ioType;
        // Drops 16 characters, the length of "TFrmBaseEditBill", and keeps the suffix: a class
        // TFrmBaseEditBill3 would give the object name FrmBaseEditBill3.
        setObjectName(QStringLiteral("FrmBaseEditBill") + Form->editorClass.mid(16));
        setWindowTitle(Form->caption);
    }
    resize(1000, 640);
    auto *root = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    cbtNew = makeButton(this, QStringLiteral("cbtNew"), QStringLiteral("新增"));
    cbtSave = makeButton(this, QStringLiteral("cbtSave"), QStringLiteral("保存"));
    cbtShenHe = makeButton(this, QStringLiteral("cbtShenHe"), QStringLiteral("审核过账"));
    cbtRed = makeButton(this, QStringLiteral("cbtRed"), QStringLiteral("冲红"));
    cbtDelete = makeButton(this, QStringLiteral("cbtDelete"), QStringLiteral("删除"));
    cbtPrint = makeButton(this, QStringLiteral("cbtPrint"), QStringLiteral("打印"));
    cbtField = makeButton(this, QStringLiteral("cbtField"), QStringLiteral("列设置"));
    cbtHelp = makeButton(this, QStringLiteral("cbtHelp"), QStringLiteral("帮助(&F1)"));
    cbtClose = makeButton(this, QStringLiteral("cbtClose"), QStringLiteral("关闭"));
    for (QPushButton *b : {cbtNew, cbtSave, cbtShenHe, cbtRed, cbtDelete, cbtPrint, cbtField, cbtHelp, cbtClose})
        top->addWidget(b);
    top->addStretch();
    top->addWidget(new QLabel(QStringLiteral("条码编号"), this));
    edtBar = new QLineEdit(this);
    edtBar->setObjectName(QStringLiteral("edtBar"));
    top->addWidget(edtBar);
    root->addLayout(top);

    auto *printMenu = new QMenu(cbtPrint);
    actPreview = printMenu->addAction(QStringLiteral("预览"));
    actPrint = printMenu->addAction(QStringLiteral("打印             (Ctrl+&P)"));
    actDesign = printMenu->addAction(QStringLiteral("设计打印"));
    actDesign->setVisible(false);
    cbtPrint->setMenu(printMenu);

    PanelHeader = new QWidget(this);
    PanelHeader->setObjectName(QStringLiteral("PanelHeader"));
    root->addWidget(PanelHeader);
    // Must run before the connections below, which use edtBillNo, edtRemark and dtBDate, and
    // before loadParties, which fills the boxes made here.
    buildHeader();

    auto *states = new QHBoxLayout;
    lblShenHe = new QLabel(QStringLiteral("已审核"), this);
    lblShenHe->setStyleSheet(QStringLiteral("color: blue"));
    lblRed = new QLabel(QStringLiteral("已冲红"), this);
    lblRed->setStyleSheet(QStringLiteral("color: red"));
    lblPrint = new QLabel(QStringLiteral("已打印"), this);
    for (QLabel *l : {lblShenHe, lblRed, lblPrint}) {
        l->hide();
        states->addWidget(l);
    }
    states->addStretch();
    root->addLayout(states);

    GBDetail = new QGroupBox(QStringLiteral("明细内容【双击表格中货品内容列，选择货品资料】"), this);
    auto *gb = new QVBoxLayout(GBDetail);
    Grid = new QTableView(GBDetail);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    gb->addWidget(Grid);
    root->addWidget(GBDetail, 1);

    CDMaster = new QStandardItemModel(this);
    CDMaster->setObjectName(QStringLiteral("CDMaster"));
    CDMaster->setHorizontalHeaderLabels(headerFields());
    CDDetail = new QStandardItemModel(this);
    CDDetail->setObjectName(QStringLiteral("CDDetail"));
    m_columns = lineFields();
    CDDetail->setHorizontalHeaderLabels(m_columns);
    auto *proxy = new CaptionProxy(&BillKind, this);
    proxy->setSourceModel(CDDetail);
    Grid->setModel(proxy);
    QStringList shown;
    for (const LineColumn &c : kLineColumns)
        shown << QLatin1String(c.field);
    for (int i = 0; i < m_columns.size(); ++i)
        Grid->setColumnHidden(i, !shown.contains(m_columns[i]));
    // itemChanged also fires when the program writes text or edit flags, so only changes outside
    // m_filling count as typing.
    connect(CDDetail, &QStandardItemModel::itemChanged, this, [this](QStandardItem *it) {
        if (!m_filling)
            lineEdited(it->row(), it->column());
    });

    auto *gridMenu = new QMenu(this);
    actDeleteLine = gridMenu->addAction(QStringLiteral("删除明细  (Ctrl+D)"));
    actCancel = gridMenu->addAction(QStringLiteral("取消操作"));
    actRed = gridMenu->addAction(QStringLiteral("冲红作废"));
    connect(Grid, &QWidget::customContextMenuRequested, this,
            [this, gridMenu](const QPoint &p) { gridMenu->popup(Grid->viewport()->mapToGlobal(p)); });

    connect(cbtNew, &QPushButton::clicked, this, &TFrmBaseEditBill::cbtNewClick);
    connect(cbtSave, &QPushButton::clicked, this, &TFrmBaseEditBill::cbtSaveClick);
    connect(cbtShenHe, &QPushButton::clicked, this, &TFrmBaseEditBill::cbtShenHeClick);
    connect(cbtRed, &QPushButton::clicked, this, &TFrmBaseEditBill::pmRedClick);
    connect(actRed, &QAction::triggered, this, &TFrmBaseEditBill::pmRedClick);
    // Removes the current line, like the menu entry, and not the bill.
    connect(cbtDelete, &QPushButton::clicked, this, &TFrmBaseEditBill::deleteLineClick);
    connect(actDeleteLine, &QAction::triggered, this, &TFrmBaseEditBill::deleteLineClick);
    connect(actCancel, &QAction::triggered, this, &TFrmBaseEditBill::cancelChanges);
    connect(cbtHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    connect(cbtClose, &QPushButton::clicked, this, &QWidget::close);
    connect(actPreview, &QAction::triggered, this, [this] { printClick(false); });
    connect(actPrint, &QAction::triggered, this, [this] { printClick(false); });
    connect(actDesign, &QAction::triggered, this, [this] { printClick(true); });
    auto key = [this](const QKeySequence &k, auto fn) {
        auto *s = new QShortcut(k, this);
        connect(s, &QShortcut::activated, this, fn);
    };
    // Shortcuts work even while the matching button is disabled, so the handlers check the lock
    // and the rights themselves.
    key(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { cbtNewClick(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { cbtSaveClick(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_D), [this] { deleteLineClick(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { printClick(false); });
    edtBar->installEventFilter(this);
    Grid->installEventFilter(this);
    // A double click where no line is (an empty bill, or below its lines) picks
    // goods for a new line: the mouse's way to the first line.
    Grid->viewport()->installEventFilter(this);
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.column() == column(QStringLiteral("G_Name")) && !locked())
            showGoodsPicker(true);
    });
    // textEdited fires for typing only and not for setText, so this handler and the one for the
    // remark need no m_filling check. dateChanged below fires for both and does need it.
    connect(edtBillNo, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_bill.billNo = t;
        m_dirty = true;
    });
    connect(edtRemark, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_bill.mRemark = t;
        m_dirty = true;
    });
    connect(dtBDate, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        if (m_filling)
            return;
        m_bill.bDate = QDateTime(d, QTime(0, 0));
        m_dirty = true;
    });
    loadParties();
    loadGoods();
}

TFrmBaseEditBill::~TFrmBaseEditBill() = default;

// Lays out two fixed rows, then the header fields of the bill kind three to a row, and last the
// remark in the next free place.
void TFrmBaseEditBill::buildHeader()
{
    auto *grid = new QGridLayout(PanelHeader);
    int row = 0;
    // A pair takes two grid columns, label and widget: col 2 uses grid columns 4 and 5. row is
    // captured by reference, so each ++row moves the pairs that follow.
    auto addPair = [&](const QString &label, QWidget *w, int col) {
        grid->addWidget(new QLabel(label, PanelHeader), row, col * 2);
        grid->addWidget(w, row, col * 2 + 1);
    };
    edtBillNo = new QLineEdit(PanelHeader);
    edtBillNo->setObjectName(QStringLiteral("edtBillNo"));
    lblBNo = new QLabel(PanelHeader);
    lblBNo->setObjectName(QStringLiteral("lblBNo"));
    dtBDate = new QDateEdit(PanelHeader);
    dtBDate->setObjectName(QStringLiteral("dtBDate"));
    dtBDate->setCalendarPopup(true);
    dtBDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    lblOperator = new QLabel(PanelHeader);
    lblSheMan = new QLabel(PanelHeader);
    lblRedMan = new QLabel(PanelHeader);
    lblOperator->setObjectName(QStringLiteral("lblOperator"));
    lblSheMan->setObjectName(QStringLiteral("lblSheMan"));
    lblRedMan->setObjectName(QStringLiteral("lblRedMan"));
    addPair(QStringLiteral("原始单号："), edtBillNo, 0);
    addPair(QStringLiteral("流水号："), lblBNo, 1);
    addPair(QStringLiteral("制单日："), dtBDate, 2);
    ++row;
    addPair(QStringLiteral("制单人："), lblOperator, 0);
    addPair(QStringLiteral("审核人："), lblSheMan, 1);
    addPair(QStringLiteral("冲红人："), lblRedMan, 2);
    ++row;
    int col = 0;
    if (Form) {
        for (const zq::stock::StockHeaderField &f : Form->fields) {
            Lookup l;
            l.field = f;
            QWidget *w;
            if (f.isDate()) {
                l.date = new QDateEdit(PanelHeader);
                l.date->setObjectName(QStringLiteral("dt") + f.column);
                l.date->setCalendarPopup(true);
                l.date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
                // The minimum date, shown as a blank, stands for no date. syncMaster sets it for a
                // null value, and the change handler below turns it back into null.
                l.date->setSpecialValueText(QStringLiteral(" "));
                l.date->setMinimumDate(QDate(1900, 1, 1));
                w = l.date;
            } else {
                auto *box = new QWidget(PanelHeader);
                auto *h = new QHBoxLayout(box);
                h->setContentsMargins(0, 0, 0, 0);
                // Only a field with a code column gets a code box, so l.code can be null and is
                // tested wherever it is used.
                if (!f.codeColumn.isEmpty()) {
                    l.code = new QLineEdit(box);
                    l.code->setObjectName(QStringLiteral("edt") + f.column);
                    l.code->setMaximumWidth(80);
                    h->addWidget(l.code);
                }
                l.box = new QComboBox(box);
                l.box->setObjectName(QStringLiteral("cb") + f.column);
                l.box->setToolTip(f.hint);
                h->addWidget(l.box, 1);
                w = box;
            }
            addPair(f.label, w, col);
            if (++col == 3) {
                col = 0;
                ++row;
            }
            Lookups << l;
        }
    }
    edtRemark = new QLineEdit(PanelHeader);
    edtRemark->setObjectName(QStringLiteral("edtRemark"));
    addPair(QStringLiteral("备注："), edtRemark, col);

    // Connected in a second pass, when Lookups has stopped growing. The handlers keep the index
    // and not a reference, since list elements can move while entries are added.
    for (int i = 0; i < Lookups.size(); ++i) {
        Lookup &l = Lookups[i];
        if (l.date) {
            connect(l.date, &QDateEdit::dateChanged, this, [this, i](const QDate &d) {
                if (m_filling)
                    return;
                m_bill.setValue(Lookups[i].field.column,
                                d == Lookups[i].date->minimumDate() ? QVariant() : QVariant(QDateTime(d, QTime(0, 0))));
                m_dirty = true;
            });
            continue;
        }
        connect(l.box, &QComboBox::currentIndexChanged, this, [this, i](int) {
            if (!m_filling)
                lookupChanged(Lookups[i]);
        });
        // Enter and mouse clicks in the code box are handled in eventFilter.
        if (l.code)
            l.code->installEventFilter(this);
    }
}

void TFrmBaseEditBill::loadParties()
{
    for (Lookup &l : Lookups) {
        if (!l.box)
            continue;
        // Clearing the box and adding its first entry both change the current index, which would
        // otherwise run lookupChanged and write to the bill.
        m_filling = true;
        l.box->clear();
        // Entry 0 is a blank for "none", so box index i belongs to l.rows[i - 1]. syncMaster and
        // lookupChanged rely on this offset.
        l.box->addItem(QString(), QVariant());
        // Without a code box the list is ordered by name (an empty code column
        // gives an ORDER BY on a constant, which PostgreSQL refuses).
        l.rows = m_svc.parties(l.field.table, l.field.nameColumn,
                               l.field.codeColumn.isEmpty() ? l.field.nameColumn : l.field.codeColumn);
        if (!m_svc.error().isEmpty())
            Messenger::current().error(QStringLiteral("打开数据出错！\n") + m_svc.error());
        for (const zq::stock::PartyRow &r : l.rows)
            l.box->addItem(r.name, r.autId);
        m_filling = false;
    }
}

// AddGoodsLine looks goods up in this list, so goods that are not in it cannot be added to the
// bill.
void TFrmBaseEditBill::loadGoods()
{
    m_goods = m_svc.goodsForBills();
}

// Gives -1 for an unknown field, which setCell relies on.
int TFrmBaseEditBill::column(const QString &field) const
{
    return m_columns.indexOf(field);
}

// Ignores case in the column name. The pointer leads into Lookups and holds only while that list
// is unchanged; null means that the bill kind has no such field.
TFrmBaseEditBill::Lookup *TFrmBaseEditBill::lookupOf(const QString &columnName)
{
    for (Lookup &l : Lookups)
        if (l.field.column.compare(columnName, Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

// Saved is cleared first and set by a successful save, so after exec() it tells the caller whether
// anything was stored. The empty key leaves the choice of bill to BillKey.
int TFrmBaseEditBill::ShowBillEditor()
{
    Saved = false;
    OpenBill(QString());
    const int r = exec();
    RecalcGuard = false;
    return r;
}

// BillKey, when set, wins over the argument. A bill that is not found without a database error
// gives an empty form and no message.
void TFrmBaseEditBill::OpenBill(const QString &key)
{
    const QString k = BillKey.isEmpty() ? key : BillKey;
    m_bill = zq::stock::StockBill();
    m_hasBill = false;
    if (!k.isEmpty()) {
        if (auto b = m_svc.load(k)) {
            m_bill = *b;
            m_hasBill = true;
        } else if (!m_svc.error().isEmpty()) {
            Messenger::current().error(QStringLiteral("打开数据出错！\n") + m_svc.error());
        }
    }
    m_dirty = false;
    // With IsNew set, a fresh header replaces whatever was just loaded, so the flag must be off
    // whenever a stored bill is to be shown.
    if (IsNew)
        NewHeader();
    else
        syncMaster();
}

// A new bill starts as changed, because cbtSaveClick ignores an unchanged one.
void TFrmBaseEditBill::NewHeader()
{
    m_bill = m_svc.newBill(BillKind, zq::core::golPub ? zq::core::golPub->OperatorName : QString());
    m_hasBill = true;
    m_dirty = true;
    syncMaster();
}

// Creates missing cells and writes only the texts that differ. Setting a text raises itemChanged,
// so callers hold m_filling around this.
void TFrmBaseEditBill::fillRow(int row)
{
    const StockBillLine &l = m_bill.lines.at(row);
    for (int c = 0; c < m_columns.size(); ++c) {
        QStandardItem *it = CDDetail->item(row, c);
        if (!it) {
            it = new QStandardItem;
            CDDetail->setItem(row, c, it);
        }
        const QString t = lineText(l, m_columns[c]);
        if (it->text() != t)
            it->setText(t);
    }
}

void TFrmBaseEditBill::fillModels()
{
    m_filling = true;
    // Cuts off surplus rows or adds empty ones; the cells of added rows are made by fillRow.
    CDDetail->setRowCount(m_bill.lines.size());
    for (int r = 0; r < m_bill.lines.size(); ++r)
        fillRow(r);
    m_filling = false;
}

// Writes without setting m_filling, so unless a caller holds it, the value takes the same path as
// typing: lineEdited stores it and recalculates the line. An unknown field or a row out of range
// is ignored.
void TFrmBaseEditBill::setCell(int row, const QString &field, const QString &text)
{
    const int c = column(field);
    if (c < 0 || row < 0 || row >= CDDetail->rowCount())
        return;
    if (QStandardItem *it = CDDetail->item(row, c))
        it->setText(text);
}

// Shows m_bill everywhere: master model, header widgets, lines and lock state. Without a bill the
// master model stays empty, so it never has more than one row.
void TFrmBaseEditBill::syncMaster()
{
    m_filling = true;
    CDMaster->setRowCount(0);
    if (m_hasBill) {
        QList<QStandardItem *> items;
        for (const QString &c : headerFields())
            items << new QStandardItem(headerText(m_bill, c));
        CDMaster->appendRow(items);
    }
    lblBNo->setText(m_hasBill ? m_bill.bno : QString());
    lblOperator->setText(m_bill.operatorName);
    lblSheMan->setText(m_bill.sheMan);
    lblRedMan->setText(m_bill.redMan);
    edtBillNo->setText(m_bill.billNo);
    edtRemark->setText(m_bill.mRemark);
    // A bill without a date shows today, but m_filling keeps that date from being written into the
    // bill.
    dtBDate->setDate(m_bill.bDate.isValid() ? m_bill.bDate.date() : QDate::currentDate());
    for (Lookup &l : Lookups) {
        const QVariant v = m_bill.value(l.field.column);
        if (l.date) {
            const QDate d = v.toDateTime().date();
            l.date->setDate(d.isValid() ? d : l.date->minimumDate());
            continue;
        }
        // A party that is no longer in the list gives -1 and is shown as the blank entry; the id
        // in m_bill stays as it was.
        const int i = v.isNull() || !v.isValid() ? 0 : l.box->findData(v.toLongLong());
        l.box->setCurrentIndex(i < 0 ? 0 : i);
        if (l.code)
            l.code->setText(i > 0 ? l.rows.value(i - 1).code : QString());
    }
    // m_filling is a plain flag and not a counter. It is released here because fillModels and
    // applyLock set and clear it themselves.
    m_filling = false;
    fillModels();
    applyLock();
}

// A form without a bill does not count as locked, so actions that need a bill test m_hasBill as
// well.
bool TFrmBaseEditBill::locked() const
{
    return m_hasBill && m_bill.flags.locked();
}

// Sets what can be used from the bill's flags. It has to follow fillModels whenever rows may have
// been added, because a new cell is editable by default.
void TFrmBaseEditBill::applyLock()
{
    lblShenHe->setVisible(m_hasBill && m_bill.flags.isShenHe);
    lblRed->setVisible(m_hasBill && m_bill.flags.isRed);
    lblPrint->setVisible(m_hasBill && m_bill.flags.isPrint);
    const bool lock = locked();
    PanelHeader->setEnabled(!lock);
    Grid->setEditTriggers(lock ? QAbstractItemView::NoEditTriggers
                               : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                     | QAbstractItemView::AnyKeyPressed);
    edtBar->setReadOnly(lock);
    cbtSave->setEnabled(!lock);
    cbtDelete->setEnabled(!lock);
    actDeleteLine->setEnabled(!lock);
    // setEditable raises itemChanged, which must not be taken for typing.
    m_filling = true;
    for (int r = 0; r < CDDetail->rowCount(); ++r)
        for (int c = 0; c < m_columns.size(); ++c)
            if (QStandardItem *it = CDDetail->item(r, c))
                it->setEditable(columnEditable(BillKind, kLineColumns[c]) && !lock);
    m_filling = false;
}

// Takes over one typed cell: stores the value in the line, lets RecalcLine work out the values
// that depend on it, and rewrites the row. An edit on a row without a bill line is ignored.
void TFrmBaseEditBill::lineEdited(int row, int col)
{
    if (RecalcGuard || col < 0 || col >= m_columns.size() || row < 0 || row >= m_bill.lines.size())
        return;
    StockBillLine &l = m_bill.lines[row];
    LineField changed;
    if (setLineText(l, m_columns[col], CDDetail->item(row, col)->text(), &changed)) {
        // Stops a second entry while the line is being recalculated.
        RecalcGuard = true;
        zq::stock::StockBills::RecalcLine(l, changed, BillKind);
        RecalcGuard = false;
        m_dirty = true;
    }
    // Shows the line as it now stands (a refused text goes back).
    m_filling = true;
    fillRow(row);
    m_filling = false;
}

// Returns true only when the service refuses the goods with something other than message 1030. An
// added line returns false, and so do a locked bill, unknown goods and a database error, so the
// result is no sign of success.
bool TFrmBaseEditBill::AddGoodsLine(qint64 goodsId, Money q1, Money q2, Money q3)
{
    if (locked() || !m_hasBill)
        return false;
    const zq::stock::StockGoods *goods = nullptr;
    for (const auto &g : m_goods)
        if (g.autId == goodsId)
            goods = &g;
    if (!goods)
        return false;
    // -1 asks the service for no replacement; otherwise it is the row whose goods are exchanged.
    int replace = -1;
    const QModelIndex cur = Grid->currentIndex();
    // A line being edited (Enter on the goods name) receives the goods.
    if (Grid->property("replaceLine").toBool() && cur.isValid())
        replace = cur.row();
    // The mark holds for one pick: it is cleared before the service is called, so the next pick
    // does not replace a line again.
    Grid->setProperty("replaceLine", false);
    const bool many = zq::core::golPub && zq::core::golPub->isMulitGoods;
    const zq::stock::StockResult added = m_svc.addGoodsLine(m_bill, *goods, q1, q2, q3, many, replace);
    // Message 1030 comes with the database text and is shown as an error; other refusals show
    // their numbered message, if they have one.
    if (!added.ok) {
        if (added.messageId == QLatin1String("1030"))
            Messenger::current().error(QStringLiteral("打开数据出错！\n") + added.text);
        else if (!added.messageId.isEmpty())
            Messenger::current().numbered(added.messageId, false, this);
        return added.messageId != QLatin1String("1030");
    }
    m_dirty = true;
    fillModels();
    // Needed after fillModels, which leaves the cells of a new row editable in every column.
    applyLock();
    // Makes the replaced line current, or else the last one: with three lines after an addition
    // that is row 2.
    const int row = replace >= 0 ? replace : m_bill.lines.size() - 1;
    Grid->setCurrentIndex(Grid->model()->index(row, column(QStringLiteral("G_Name"))));
    return false;
}

// Adds the goods for a typed or scanned code. The box is emptied and keeps the focus whether or
// not something was found, so the next code can follow at once.
void TFrmBaseEditBill::edtBarEnter()
{
    const QString text = edtBar->text().trimmed();
    if (locked() || text.isEmpty())
        return;
    const auto found = m_svc.goodsByCodeOrBar(text);
    // Two goods answering one code add nothing.
    if (found.size() == 1)
        AddGoodsLine(found.first().autId);
    edtBar->clear();
    edtBar->setFocus();
}

// A modal picker is deleted when it closes, while the non-modal one is kept and raised again on
// the next call. Either way a pick arrives in AddGoodsLine with the id only; the three amounts are
// dropped.
void TFrmBaseEditBill::showGoodsPicker(bool modal)
{
    if (locked())
        return;
    if (!m_picker) {
        m_picker = new TFrmBaseSelGoods(m_db, this);
        m_picker->bind(this, [this](qint64 id, Money, Money, Money) { AddGoodsLine(id); });
    }
    if (modal) {
        m_picker->exec();
        delete m_picker;
    } else {
        m_picker->show();
        m_picker->raise();
    }
}

// Selects a party by id. Null chooses the blank entry, and an id that is not in the box changes
// nothing.
void TFrmBaseEditBill::setLookup(Lookup &l, const QVariant &autId)
{
    if (!l.box)
        return;
    const int i = autId.isNull() || !autId.isValid() ? 0 : l.box->findData(autId.toLongLong());
    if (i < 0)
        return;
    // Setting the index a box already has sends no signal, so the change handler is called
    // directly. Choosing the same store again in a stock-take therefore still reads the book
    // quantities anew.
    if (l.box->currentIndex() == i)
        lookupChanged(l);
    else
        l.box->setCurrentIndex(i);
}

// Ignored for a locked bill and for a field without a find id. An answer that is not a whole
// number is dropped.
void TFrmBaseEditBill::PickLookupByDialog(Lookup &l)
{
    if (locked() || !findDialog || l.field.findId.isEmpty())
        return;
    const QString answer = findDialog(m_db, l.field.findId, this);
    if (answer.isEmpty())
        return;
    bool ok = false;
    const qint64 id = answer.toLongLong(&ok);
    if (ok)
        setLookup(l, id);
}

// An empty or unknown code opens the find dialog instead of reporting an error.
void TFrmBaseEditBill::PickLookupByCode(Lookup &l, const QString &code)
{
    // The typed code is compared as a value, never put into a filter text.
    if (const auto id = code.isEmpty() ? std::nullopt : m_svc.lookupByCode(l.field.table, l.field.codeColumn, code)) {
        setLookup(l, *id);
        return;
    }
    PickLookupByDialog(l);
}

// Carries the chosen entry into the bill and handles what depends on it. It can also be called
// straight from setLookup, so it does not rely on the index having changed.
void TFrmBaseEditBill::lookupChanged(Lookup &l)
{
    if (!m_hasBill)
        return;
    const int i = l.box->currentIndex();
    // Index 0 is the blank entry and stores null; a box without a selection, index -1, does the
    // same.
    m_bill.setValue(l.field.column, i > 0 ? l.box->itemData(i) : QVariant());
    m_dirty = true;
    if (l.code) {
        m_filling = true;
        l.code->setText(i > 0 ? l.rows.value(i - 1).code : QString());
        m_filling = false;
    }
    if (BillKind == 8 && l.field.column.compare(QLatin1String("B_StoreAut_ID"), Qt::CaseInsensitive) == 0
        && !m_bill.lines.isEmpty()) {
        // The book quantities belong to the counted store.
        if (!m_svc.rereadBookQuantities(m_bill))
            Messenger::current().error(QStringLiteral("打开数据出错！\n") + m_svc.error());
        // New quantities change the lines, so the grid is filled again; the header is left as it
        // is.
        fillModels();
        applyLock();
    }
    // Runs for a chosen kitchen only; going back to the blank entry leaves the other header fields
    // as they are.
    if (i > 0 && l.field.column.compare(QLatin1String("B_DepMentChuPinAut_ID"), Qt::CaseInsensitive) == 0
        && m_svc.applyKitchenChoice(m_bill)) {
        // The kitchen brought its department or store along.
                syncMaster();
    }
}

// True means that something is missing and the caller must stop. The text naming it has been shown
// by then.
bool TFrmBaseEditBill::CheckRequiredHeader()
{
    if (const auto missing = zq::stock::StockBills::CheckRequiredHeader(m_bill)) {
        Messenger::current().info(*missing);
        return true;
    }
    return false;
}

// Tells whether there were changes, not whether they were saved: both answers return true.
bool TFrmBaseEditBill::ConfirmPendingChanges()
{
    if (!m_dirty)
        return false;
    if (Messenger::current().confirm(QStringLiteral("数据已经发生了改变，")))
        cbtSaveClick();
    else
        cancelChanges();
    return true;
}

void TFrmBaseEditBill::cbtNewClick()
{
    if (!editorRight(zq::stock::RightNew, RightsMask))
        return;
    // Comes before IsNew is set. With the flag on, the OpenBill at the end of saving or cancelling
    // an existing bill would show a new header in place of that bill.
    ConfirmPendingChanges();
    IsNew = true;
    NewHeader();
    edtBillNo->setFocus();
}

// Returns without a message when the bill is locked, unchanged or absent; the rights message
// appears only when there is something to save.
void TFrmBaseEditBill::cbtSaveClick()
{
    if (locked() || !m_dirty || !m_hasBill)
        return;
    if (!editorRight(zq::stock::RightSave, RightsMask))
        return;
    // Read before the save, since a bill without an id counts as new and the save may give it one.
    const bool wasNew = m_bill.autId == 0;
    const QString opId = zq::core::golPub ? zq::core::golPub->OperatorNumber : QString();
    const zq::stock::StockResult r = m_svc.save(m_bill, RightsMask, opId);
    Messenger &m = Messenger::current();
    if (!r.ok) {
        // The service asks for a fresh read, so the stored bill replaces the one on screen and the
        // edits made here are dropped.
        if (r.reload) {
            m.numbered(r.messageId, false, this);
            OpenBill(m_bill.bno);
            return;
        }
        // The drawn number stays in the header; the lines may have lost goods-less rows.
        syncMaster();
        // Stays changed so that the save can be tried again.
        m_dirty = true;
        if (!r.messageId.isEmpty())
            m.numbered(r.messageId, false, this);
        if (!r.text.isEmpty() && r.messageId == QLatin1String("1030"))
            m.error(r.text);
        return;
    }
    m_dirty = false;
    m.numbered(QStringLiteral("1029"), false, this);
    Saved = true;
    // Must be off before OpenBill, or the bill just saved would give way to another new header.
    if (wasNew)
        IsNew = false;
    // Reads the bill back so that the window shows what was stored.
    OpenBill(m_bill.bno);
}

// Both parts can be present, in which case two messages follow one another. The text appears as an
// error only for a Failed outcome and as information otherwise.
void TFrmBaseEditBill::showPostResult(const zq::stock::PostResult &r)
{
    Messenger &m = Messenger::current();
    // A refusal row or a database error is shown with its own text first.
    if (!r.text.isEmpty())
        r.outcome == zq::stock::PostResult::Outcome::Failed ? m.error(r.text) : m.info(r.text);
    if (!r.messageId.isEmpty())
        m.numbered(r.messageId, false, this);
}

// Mode 1 comes from the audit button and mode 2 from the reversal. The number is copied first
// because OpenBill replaces m_bill.
void TFrmBaseEditBill::post(int mode)
{
    const QString bno = m_bill.bno;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The callback answers with this window's rights for its own module and with 0 for any other
    // tag, so posting gains no rights here that belong to another module.
    const int mask = RightsMask;
    const int module = Form ? Form->moduleTag : 0;
    const zq::stock::PostResult r = m_svc.post(
        bno, mode, zq::core::golPub ? zq::core::golPub->OperatorName : QString(),
        [mask, module](int tag) { return tag == module ? mask : 0; }, m_bill.flags);
    QApplication::restoreOverrideCursor();
    showPostResult(r);
    // Read again whether or not posting succeeded, so that the flags, the lock and the state
    // labels follow the database.
    OpenBill(bno);
}

// Posting works from the bill number and not from the lines on screen, so unsaved changes are
// refused first. A bill that is new, already audited or reversed is passed over without a message.
void TFrmBaseEditBill::cbtShenHeClick()
{
    if (m_dirty) {
        Messenger::current().info(QStringLiteral("单据已经修改，请先保存单据！"));
        return;
    }
    if (!m_hasBill || m_bill.isNew() || m_bill.flags.isShenHe || m_bill.flags.isRed)
        return;
    if (!editorRight(zq::stock::RightAudit, RightsMask))
        return;
    // True here means that a required field is missing.
    if (CheckRequiredHeader())
        return;
    // With true as its second argument the message is a question; any answer but yes stops here.
    if (!Messenger::current().numbered(QStringLiteral("1150"), true, this))
        return;
    post(1);
}

// Applies to an audited bill, so unlike the editing actions it does not test locked(). A bill not
// yet audited gets message 1140, and one already reversed is left alone without a message.
void TFrmBaseEditBill::pmRedClick()
{
    if (!m_hasBill || m_bill.isNew())
        return;
    if (!m_bill.flags.isShenHe) {
        Messenger::current().numbered(QStringLiteral("1140"), false, this);
        return;
    }
    if (m_bill.flags.isRed)
        return;
    if (!editorRight(zq::stock::RightReversal, RightsMask))
        return;
    if (!Messenger::current().numbered(QStringLiteral("1151"), true, this))
        return;
    post(2);
}

// Needs the save right. The line leaves only the working copy, so the stored bill keeps it until
// the next save.
void TFrmBaseEditBill::deleteLineClick()
{
    if (locked() || !editorRight(zq::stock::RightSave, RightsMask))
        return;
    const QModelIndex i = Grid->currentIndex();
    if (!i.isValid() || i.row() >= m_bill.lines.size())
        return;
    m_bill.lines.removeAt(i.row());
    m_dirty = true;
    // The remaining lines move up into cells whose edit flags are already set, so applyLock is not
    // needed here.
    fillModels();
}

// A bill that was never stored is thrown away and leaves an empty form; a stored one is read
// again.
void TFrmBaseEditBill::cancelChanges()
{
    m_dirty = false;
    if (!m_hasBill || m_bill.autId == 0) {
        m_bill = zq::stock::StockBill();
        m_hasBill = false;
        syncMaster();
    } else {
        const QString bno = m_bill.bno;
        // BillKey and IsNew are set aside for the read, since either would make OpenBill show
        // something other than this bill, and are put back afterwards.
        const QString keep = BillKey;
        BillKey.clear();
        const bool wasNew = IsNew;
        IsNew = false;
        OpenBill(bno);
        IsNew = wasNew;
        BillKey = keep;
    }
}

void TFrmBaseEditBill::printClick(bool design)
{
    if (!editorRight(design ? zq::stock::RightPrintDesign : zq::stock::RightPrint, RightsMask))
        return;
    // Brings the models up to date first, because the print formats take their fields from them.
    syncMaster();
    // Without a known form the print tag is made from the editor number: 3 gives 990003.
    if (openPrintDesigner)
        openPrintDesigner(this, Form ? Form->printTag() : 990000 + Tag, RightsMask);
}

void TFrmBaseEditBill::closeEvent(QCloseEvent *e)
{
    // A non-modal picker may still be open, and its picks go to this window.
    if (m_picker)
        m_picker->close();
    TFrmBase::closeEvent(e);
}

// Returning true swallows the event; whatever is not handled here goes on to the base class.
bool TFrmBaseEditBill::eventFilter(QObject *o, QEvent *e)
{
    const bool enter = e->type() == QEvent::KeyPress
        && (static_cast<QKeyEvent *>(e)->key() == Qt::Key_Return || static_cast<QKeyEvent *>(e)->key() == Qt::Key_Enter);
    // Enter is swallowed so that it does not travel on to the dialog, where it could press a
    // default button.
    if (o == edtBar && enter) {
        edtBarEnter();
        return true;
    }
    if (o == Grid->viewport() && e->type() == QEvent::MouseButtonDblClick && !locked() && m_hasBill
        && !Grid->indexAt(static_cast<QMouseEvent *>(e)->position().toPoint()).isValid()) {
        // A click on empty space asks for a new line, so a replacement mark left from before must
        // not apply.
        Grid->setProperty("replaceLine", false);
        showGoodsPicker(true);
        return true;
    }
    if (o == Grid && enter && !locked() && Grid->currentIndex().column() == column(QStringLiteral("G_Name"))) {
        // Marks the current line, so that the pick exchanges its goods in AddGoodsLine instead of
        // adding a line.
        Grid->setProperty("replaceLine", true);
        showGoodsPicker(false);
        return true;
    }
    for (Lookup &l : Lookups) {
        if (o != l.code)
            continue;
        if (enter) {
            PickLookupByCode(l, l.code->text().trimmed());
            return true;
        }
        // The field decides which click opens the find dialog: with oneClick the release of a
        // single click, otherwise a double click.
        const bool click = l.field.oneClick ? e->type() == QEvent::MouseButtonRelease
                                            : e->type() == QEvent::MouseButtonDblClick;
        if (click) {
            PickLookupByDialog(l);
            return true;
        }
    }
    return TFrmBase::eventFilter(o, e);
}

#include "moc_FrmBaseEditBill.cpp"
