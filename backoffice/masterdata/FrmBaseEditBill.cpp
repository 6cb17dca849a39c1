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
#include <QPushButton>
#include <QShortcut>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

using namespace zq::masterdata;
using zq::core::Messenger;

namespace {

const QString NewNumber = QStringLiteral("999999999");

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
const LineColumn kLineColumns[] = {
    {"G_ID", "货品编号", false},   {"G_Name", "货品名称", false}, {"Unit_1", "单位1", false},
    {"UPrice_1", "单价1", true},   {"Amount_1", "数量1", true},   {"Total_1", "金额1", false},
    {"Unit_2", "单位2", false},    {"Rate_2", "比率2", false},    {"UPrice_2", "单价2", true},
    {"Amount_2", "数量2", true},   {"Total_2", "金额2", false},   {"Unit_3", "单位3", false},
    {"Rate_3", "比率3", false},    {"UPrice_3", "单价3", true},   {"Amount_3", "数量3", true},
    {"Total_3", "金额3", false},   {"Amount", "基本数量", false}, {"YTotal", "金额", true},
    {"disCount", "折扣", true},    {"Total", "折后金额", false},  {"Remark", "备注", true},
};

// Shows the captions of the line columns; the model keeps the field names,
// which the print formats use.
class CaptionProxy : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o == Qt::Horizontal && role == Qt::DisplayRole) {
            const QString f = sourceModel()->headerData(section, o, role).toString();
            for (const LineColumn &c : kLineColumns)
                if (f == QLatin1String(c.field))
                    return QString::fromUtf8(c.caption);
        }
        return QIdentityProxyModel::headerData(section, o, role);
    }
};

QVariant valueOf(const QVariantMap &m, const QString &key)
{
    for (auto it = m.begin(); it != m.end(); ++it)
        if (it.key().compare(key, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

} // namespace

std::function<QString(zq::Db &, const QString &, QWidget *)> TFrmBaseEditBill::findDialog =
    [](zq::Db &db, const QString &id, QWidget *parent) { return TFrmBaseFind::run(db, id, parent); };

std::function<void(zq::Db &, const QString &, int, bool, QWidget *)> TFrmBaseEditBill::postBill =
    [](zq::Db &db, const QString &bno, int mode, bool kitchen, QWidget *parent) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        QString refusal;
        const auto r = StockBillStore::post(db, bno, zq::core::golPub ? zq::core::golPub->OperatorName : QString(),
                                            mode, kitchen, &refusal);
        QApplication::restoreOverrideCursor();
        Messenger &m = Messenger::current();
        if (r.outcome != StockBillStore::Outcome::Ok) {
            // A database failure is shown with its own text, never as a success.
            m.error(r.error);
            return;
        }
        if (!refusal.isEmpty()) {
            m.info(refusal);
            m.numbered(mode == 1 ? QStringLiteral("1054") : QStringLiteral("1056"), false, parent);
        } else {
            m.numbered(mode == 1 ? QStringLiteral("1053") : QStringLiteral("1055"), false, parent);
        }
    };

std::function<void(QWidget *, int, int)> TFrmBaseEditBill::openPrintDesigner = [](QWidget *w, int tag, int mask) {
    if (zq::core::golPub)
        zq::core::golPub->OpenPrintDesigner(tag, mask, w);
};

TFrmBaseEditBill::TFrmBaseEditBill(zq::Db &db, int editorNumber, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    Tag = editorNumber;
    Form = stockFormOfEditor(editorNumber);
    if (Form) {
        BillKind = Form->kind;
        Direction = Form->ioType;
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
    CDMaster->setHorizontalHeaderLabels(stockHeaderColumns());
    CDDetail = new QStandardItemModel(this);
    CDDetail->setObjectName(QStringLiteral("CDDetail"));
    m_columns = stockLineColumns();
    CDDetail->setHorizontalHeaderLabels(m_columns);
    auto *proxy = new CaptionProxy(this);
    proxy->setSourceModel(CDDetail);
    Grid->setModel(proxy);
    QStringList shown;
    for (const LineColumn &c : kLineColumns)
        shown << QLatin1String(c.field);
    for (int i = 0; i < m_columns.size(); ++i)
        Grid->setColumnHidden(i, !shown.contains(m_columns[i]));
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
    key(QKeySequence(Qt::CTRL | Qt::Key_N), [this] { cbtNewClick(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_S), [this] { cbtSaveClick(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_D), [this] { deleteLineClick(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_P), [this] { printClick(false); });
    edtBar->installEventFilter(this);
    Grid->installEventFilter(this);
    connect(Grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.column() == column(QStringLiteral("G_Name")) && !locked())
            showGoodsPicker(true);
    });
    connect(edtBillNo, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_header.insert(QStringLiteral("BillNo"), t);
        m_dirty = true;
    });
    connect(edtRemark, &QLineEdit::textEdited, this, [this](const QString &t) {
        m_header.insert(QStringLiteral("MRemark"), t);
        m_dirty = true;
    });
    connect(dtBDate, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        if (m_filling)
            return;
        m_header.insert(QStringLiteral("BDate"), d.toString(Qt::ISODate));
        m_dirty = true;
    });
    loadParties();
    loadGoods();
}

TFrmBaseEditBill::~TFrmBaseEditBill() = default;

void TFrmBaseEditBill::buildHeader()
{
    auto *grid = new QGridLayout(PanelHeader);
    int row = 0;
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
        for (const StockHeaderField &f : Form->fields) {
            Lookup l;
            l.field = f;
            QWidget *w;
            if (f.isDate()) {
                l.date = new QDateEdit(PanelHeader);
                l.date->setObjectName(QStringLiteral("dt") + f.column);
                l.date->setCalendarPopup(true);
                l.date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
                l.date->setSpecialValueText(QStringLiteral(" "));
                l.date->setMinimumDate(QDate(1900, 1, 1));
                w = l.date;
            } else {
                auto *box = new QWidget(PanelHeader);
                auto *h = new QHBoxLayout(box);
                h->setContentsMargins(0, 0, 0, 0);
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

    for (int i = 0; i < Lookups.size(); ++i) {
        Lookup &l = Lookups[i];
        if (l.date) {
            connect(l.date, &QDateEdit::dateChanged, this, [this, i](const QDate &d) {
                if (m_filling)
                    return;
                m_header.insert(Lookups[i].field.column, d == Lookups[i].date->minimumDate() ? QVariant()
                                                                                           : QVariant(d.toString(Qt::ISODate)));
                m_dirty = true;
            });
            continue;
        }
        connect(l.box, &QComboBox::currentIndexChanged, this, [this, i](int) {
            if (!m_filling)
                lookupChanged(Lookups[i]);
        });
        if (l.code)
            l.code->installEventFilter(this);
    }
}

void TFrmBaseEditBill::loadParties()
{
    for (Lookup &l : Lookups) {
        if (!l.box)
            continue;
        const QString code = l.field.codeColumn.isEmpty() ? QStringLiteral("''") : l.field.codeColumn;
        QString extra;
        if (l.field.table == QLatin1String("B_DepartMentChuPin"))
            extra = QStringLiteral(", B_DepartMentAut_ID, B_StoreAut_ID");
        // Identifiers come from the fixed table of kinds.
        const QString sql = QStringLiteral("SELECT Aut_ID, %1 AS PName, %2 AS PCode%3 FROM %4 ORDER BY %2")
                                .arg(l.field.nameColumn, code, extra, l.field.table);
        m_filling = true;
        l.box->clear();
        l.box->addItem(QString(), QVariant());
        m_db.eachRow(sql, {}, [&](const QSqlQuery &q) {
            const QSqlRecord r = q.record();
            QVariantMap m;
            for (int i = 0; i < r.count(); ++i)
                m.insert(r.fieldName(i), r.value(i));
            l.rows << m;
            l.box->addItem(r.value(1).toString(), r.value(0));
        });
        m_filling = false;
    }
}

void TFrmBaseEditBill::loadGoods()
{
    m_goods.clear();
    m_db.eachRow(QStringLiteral("SELECT * FROM B_ChuPin WHERE isStop = 0 AND (isStore = 1 OR isMertic = 1)"), {},
                 [&](const QSqlQuery &q) {
                     const QSqlRecord r = q.record();
                     QVariantMap m;
                     for (int i = 0; i < r.count(); ++i)
                         m.insert(r.fieldName(i), r.value(i));
                     m_goods << m;
                 });
}

QVariantMap TFrmBaseEditBill::goodsRow(qint64 id) const
{
    for (const QVariantMap &g : m_goods)
        if (valueOf(g, QStringLiteral("Aut_ID")).toLongLong() == id)
            return g;
    return {};
}

int TFrmBaseEditBill::column(const QString &field) const
{
    return m_columns.indexOf(field);
}

TFrmBaseEditBill::Lookup *TFrmBaseEditBill::lookupOf(const QString &columnName)
{
    for (Lookup &l : Lookups)
        if (l.field.column == columnName)
            return &l;
    return nullptr;
}

int TFrmBaseEditBill::ShowBillEditor()
{
    Saved = false;
    OpenBill(QString());
    const int r = exec();
    RecalcGuard = false;
    return r;
}

void TFrmBaseEditBill::OpenBill(const QString &key)
{
    const QString k = BillKey.isEmpty() ? key : BillKey;
    QList<QVariantMap> lines;
    m_header.clear();
    if (!k.isEmpty()) {
        QString error;
        if (!StockBillStore::load(m_db, k, m_header, lines, &error) && !error.isEmpty())
            Messenger::current().error(QStringLiteral("打开数据出错！\n") + error);
    }
    m_dirty = false;
    fillModels(lines);
    if (IsNew)
        NewHeader();
    else
        syncMaster();
}

void TFrmBaseEditBill::NewHeader()
{
    m_header.clear();
    const zq::Clock &clock = zq::core::golPub ? zq::core::golPub->clock() : zq::Clock::system();
    m_header.insert(QStringLiteral("BDate"), clock.today().toString(Qt::ISODate));
    m_header.insert(QStringLiteral("BNo"), NewNumber);
    m_header.insert(QStringLiteral("BillType"), BillKind);
    m_header.insert(QStringLiteral("Operator"), zq::core::golPub ? zq::core::golPub->OperatorName : QString());
    m_header.insert(QStringLiteral("IOType"), Direction);
    m_header.insert(QStringLiteral("B_StoreAut_ID"), 1);
    fillModels({});
    m_dirty = true;
    syncMaster();
}

void TFrmBaseEditBill::fillModels(const QList<QVariantMap> &lines)
{
    m_filling = true;
    CDDetail->removeRows(0, CDDetail->rowCount());
    for (const QVariantMap &l : lines) {
        QList<QStandardItem *> items;
        for (const QString &c : m_columns) {
            QVariant v = valueOf(l, c);
            auto *it = new QStandardItem;
            if (v.isValid() && !v.isNull()) {
                if (c == QLatin1String("B_GoodsAut_ID"))
                    it->setData(v.toLongLong(), Qt::EditRole);
                else if (c.startsWith(QLatin1String("UPrice")) || c.startsWith(QLatin1String("Amount"))
                         || c.startsWith(QLatin1String("Total")) || c.startsWith(QLatin1String("Rate"))
                         || c == QLatin1String("YTotal") || c == QLatin1String("disCount"))
                    it->setText(zq::Money::fromDb(v).toString(4));
                else
                    it->setText(v.toString());
            }
            items << it;
        }
        CDDetail->appendRow(items);
    }
    m_filling = false;
}

QList<QVariantMap> TFrmBaseEditBill::lines() const
{
    QList<QVariantMap> out;
    for (int r = 0; r < CDDetail->rowCount(); ++r) {
        QVariantMap m;
        for (int c = 0; c < m_columns.size(); ++c) {
            const QVariant v = CDDetail->item(r, c) ? CDDetail->item(r, c)->data(Qt::EditRole) : QVariant();
            m.insert(m_columns[c], v);
        }
        out << m;
    }
    return out;
}

void TFrmBaseEditBill::setCell(int row, const QString &field, const QVariant &value)
{
    const int c = column(field);
    if (c < 0 || row < 0 || row >= CDDetail->rowCount())
        return;
    CDDetail->setData(CDDetail->index(row, c), value, Qt::EditRole);
}

void TFrmBaseEditBill::syncMaster()
{
    m_filling = true;
    CDMaster->removeRows(0, CDMaster->rowCount());
    if (!m_header.isEmpty()) {
        QList<QStandardItem *> items;
        for (const QString &c : stockHeaderColumns())
            items << new QStandardItem(valueOf(m_header, c).toString());
        CDMaster->appendRow(items);
    }
    lblBNo->setText(valueOf(m_header, QStringLiteral("BNo")).toString());
    lblOperator->setText(valueOf(m_header, QStringLiteral("Operator")).toString());
    lblSheMan->setText(valueOf(m_header, QStringLiteral("SheMan")).toString());
    lblRedMan->setText(valueOf(m_header, QStringLiteral("RedMan")).toString());
    edtBillNo->setText(valueOf(m_header, QStringLiteral("BillNo")).toString());
    edtRemark->setText(valueOf(m_header, QStringLiteral("MRemark")).toString());
    dtBDate->setDate(QDate::fromString(valueOf(m_header, QStringLiteral("BDate")).toString().left(10), Qt::ISODate));
    for (Lookup &l : Lookups) {
        const QVariant v = valueOf(m_header, l.field.column);
        if (l.date) {
            const QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
            l.date->setDate(d.isValid() ? d : l.date->minimumDate());
            continue;
        }
        const int i = v.isNull() || !v.isValid() ? 0 : l.box->findData(v.toLongLong());
        l.box->setCurrentIndex(i < 0 ? 0 : i);
        if (l.code)
            l.code->setText(i > 0 ? l.rows.value(i - 1).value(QStringLiteral("PCode")).toString() : QString());
    }
    m_filling = false;
    applyLock();
}

bool TFrmBaseEditBill::locked() const
{
    return valueOf(m_header, QStringLiteral("isShenHe")).toInt() || valueOf(m_header, QStringLiteral("isRed")).toInt()
        || valueOf(m_header, QStringLiteral("isPrint")).toInt();
}

void TFrmBaseEditBill::applyLock()
{
    lblShenHe->setVisible(valueOf(m_header, QStringLiteral("isShenHe")).toInt() != 0);
    lblRed->setVisible(valueOf(m_header, QStringLiteral("isRed")).toInt() != 0);
    lblPrint->setVisible(valueOf(m_header, QStringLiteral("isPrint")).toInt() != 0);
    const bool lock = locked();
    PanelHeader->setEnabled(!lock);
    Grid->setEditTriggers(lock ? QAbstractItemView::NoEditTriggers
                               : QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                     | QAbstractItemView::AnyKeyPressed);
    edtBar->setReadOnly(lock);
    cbtSave->setEnabled(!lock);
    cbtDelete->setEnabled(!lock);
    actDeleteLine->setEnabled(!lock);
    for (int r = 0; r < CDDetail->rowCount(); ++r)
        for (int c = 0; c < m_columns.size(); ++c) {
            bool editable = false;
            for (const LineColumn &lc : kLineColumns)
                if (m_columns[c] == QLatin1String(lc.field))
                    editable = lc.editable;
            if (QStandardItem *it = CDDetail->item(r, c))
                it->setEditable(editable && !lock);
        }
}

void TFrmBaseEditBill::lineEdited(int row, int col)
{
    if (RecalcGuard || col < 0 || col >= m_columns.size())
        return;
    QVariantMap line = lines().value(row);
    RecalcGuard = true;
    recalcStockLine(line, m_columns[col], BillKind);
    m_filling = true;
    for (const QString &f : {"Total_1", "Total_2", "Total_3", "Amount", "YTotal", "Total"}) {
        const int c = column(f);
        if (CDDetail->item(row, c) && CDDetail->item(row, c)->text() != line.value(f).toString())
            CDDetail->item(row, c)->setText(line.value(f).toString());
    }
    m_filling = false;
    RecalcGuard = false;
    m_dirty = true;
}

bool TFrmBaseEditBill::AddGoodsLine(qint64 goodsId, const QString &q1, const QString &q2, const QString &q3)
{
    if (locked() || m_header.isEmpty())
        return false;
    if (!(zq::core::golPub && zq::core::golPub->isMulitGoods)) {
        for (const QVariantMap &l : lines())
            if (l.value(QStringLiteral("B_GoodsAut_ID")).toLongLong() == goodsId)
                return true;
    }
    const QVariantMap goods = goodsRow(goodsId);
    if (goods.isEmpty())
        return false;
    QVariantMap line;
    fillStockLine(line, goods, q1, q2, q3);
    int row = -1;
    const QModelIndex cur = Grid->currentIndex();
    // A line being edited (Enter on the goods name) receives the goods.
    if (Grid->property("replaceLine").toBool() && cur.isValid())
        row = cur.row();
    Grid->setProperty("replaceLine", false);
    m_filling = true;
    if (row < 0) {
        QList<QStandardItem *> items;
        for (int c = 0; c < m_columns.size(); ++c)
            items << new QStandardItem;
        CDDetail->appendRow(items);
        row = CDDetail->rowCount() - 1;
    }
    for (int c = 0; c < m_columns.size(); ++c) {
        const QVariant v = line.value(m_columns[c]);
        CDDetail->item(row, c)->setData(v.isValid() ? v : QVariant(), Qt::EditRole);
    }
    m_filling = false;
    m_dirty = true;
    applyLock();
    Grid->setCurrentIndex(Grid->model()->index(row, column(QStringLiteral("G_Name"))));
    return false;
}

void TFrmBaseEditBill::edtBarEnter()
{
    const QString text = edtBar->text().trimmed();
    if (locked() || text.isEmpty())
        return;
    qint64 found = 0;
    int matches = 0;
    for (const QVariantMap &g : m_goods) {
        if (valueOf(g, QStringLiteral("C_ID")).toString() == text
            || valueOf(g, QStringLiteral("CodeBar")).toString() == text) {
            found = valueOf(g, QStringLiteral("Aut_ID")).toLongLong();
            ++matches;
        }
    }
    // Two goods answering one code add nothing.
    if (matches == 1)
        AddGoodsLine(found);
    edtBar->clear();
    edtBar->setFocus();
}

void TFrmBaseEditBill::showGoodsPicker(bool modal)
{
    if (locked())
        return;
    if (!m_picker) {
        m_picker = new TFrmBaseSelGoods(m_db, this);
        m_picker->bind(this, [this](qint64 id, zq::Money, zq::Money, zq::Money) { AddGoodsLine(id); });
    }
    if (modal) {
        m_picker->exec();
        delete m_picker;
    } else {
        m_picker->show();
        m_picker->raise();
    }
}

void TFrmBaseEditBill::setLookup(Lookup &l, const QVariant &autId)
{
    if (!l.box)
        return;
    const int i = autId.isNull() ? 0 : l.box->findData(autId.toLongLong());
    if (i < 0)
        return;
    if (l.box->currentIndex() == i)
        lookupChanged(l);
    else
        l.box->setCurrentIndex(i);
}

void TFrmBaseEditBill::PickLookupByDialog(Lookup &l)
{
    if (locked() || !findDialog)
        return;
    const QString answer = findDialog(m_db, l.field.findId, this);
    if (answer.isEmpty())
        return;
    bool ok = false;
    const qint64 id = answer.toLongLong(&ok);
    if (ok)
        setLookup(l, id);
}

void TFrmBaseEditBill::PickLookupByCode(Lookup &l, const QString &code)
{
    // The typed code is compared as a value, never put into a filter text.
    for (const QVariantMap &r : l.rows) {
        if (!code.isEmpty() && r.value(QStringLiteral("PCode")).toString() == code) {
            setLookup(l, r.value(QStringLiteral("Aut_ID")));
            return;
        }
    }
    PickLookupByDialog(l);
}

void TFrmBaseEditBill::lookupChanged(Lookup &l)
{
    const int i = l.box->currentIndex();
    const QVariant id = i > 0 ? l.box->itemData(i) : QVariant();
    m_header.insert(l.field.column, id);
    m_dirty = true;
    const QVariantMap row = i > 0 ? l.rows.value(i - 1) : QVariantMap();
    if (l.code) {
        m_filling = true;
        l.code->setText(row.value(QStringLiteral("PCode")).toString());
        m_filling = false;
    }
    if (l.field.column != QLatin1String("B_DepMentChuPinAut_ID") || row.isEmpty())
        return;
    if (BillKind == 0) {
        if (Lookup *d = lookupOf(QStringLiteral("B_DepmentAut_ID")))
            setLookup(*d, valueOf(row, QStringLiteral("B_DepartMentAut_ID")));
    } else if (BillKind == 10 || BillKind == 11) {
        Lookup *s = lookupOf(BillKind == 10 ? QStringLiteral("B_StoreAut_ID_O") : QStringLiteral("B_StoreAut_ID"));
        if (s && s->box->currentIndex() <= 0) {
            const QVariant store = valueOf(row, QStringLiteral("B_StoreAut_ID"));
            for (const QVariantMap &r : s->rows)
                if (!store.isNull() && r.value(QStringLiteral("Aut_ID")).toLongLong() == store.toLongLong()) {
                    s->code->setText(r.value(QStringLiteral("PCode")).toString());
                    PickLookupByCode(*s, s->code->text());
                }
        }
    }
}

bool TFrmBaseEditBill::CheckRequiredHeader()
{
    for (Lookup &l : Lookups) {
        if (!l.field.required)
            continue;
        const bool empty = l.box ? l.box->currentIndex() <= 0 : l.date->date() == l.date->minimumDate();
        if (empty) {
            Messenger::current().info(l.field.hint + QStringLiteral("内容不可以为空！"));
            return true;
        }
    }
    return false;
}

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
    if (!editorRight(4, RightsMask))
        return;
    ConfirmPendingChanges();
    IsNew = true;
    NewHeader();
    edtBillNo->setFocus();
}

void TFrmBaseEditBill::cbtSaveClick()
{
    if (locked() || !m_dirty || m_header.isEmpty())
        return;
    if (!editorRight(8, RightsMask))
        return;
    Grid->setFocus(); // closes an open cell editor
    QList<QVariantMap> ls = lines();
    const bool drawn = valueOf(m_header, QStringLiteral("BNo")).toString() == NewNumber;
    const zq::Clock &clock = zq::core::golPub ? zq::core::golPub->clock() : zq::Clock::system();
    const QString opId = zq::core::golPub ? zq::core::golPub->OperatorNumber : QString();
    const auto r = StockBillStore::save(m_db, clock, opId, m_header, ls);
    Messenger &m = Messenger::current();
    using O = StockBillStore::Outcome;
    switch (r.outcome) {
    case O::NoLines:
        fillModels(ls);
        syncMaster();
        m.numbered(QStringLiteral("1052"), false, this);
        return;
    case O::NoNumber:
        m.numbered(QStringLiteral("1881"), false, this);
        return;
    case O::StateChanged:
    case O::Missing:
        m.numbered(QStringLiteral("1880"), false, this);
        OpenBill(valueOf(m_header, QStringLiteral("BNo")).toString());
        return;
    case O::DbError:
        m.numbered(QStringLiteral("1030"), false, this);
        if (!r.error.isEmpty())
            m.error(r.error);
        return;
    default:
        break;
    }
    m_dirty = false;
    m.numbered(QStringLiteral("1029"), false, this);
    Saved = true;
    if (drawn)
        IsNew = false;
    OpenBill(r.number);
}

void TFrmBaseEditBill::cbtShenHeClick()
{
    if (m_dirty) {
        Messenger::current().info(QStringLiteral("单据已经修改，请先保存单据！"));
        return;
    }
    const QString bno = valueOf(m_header, QStringLiteral("BNo")).toString();
    if (m_header.isEmpty() || bno == NewNumber || valueOf(m_header, QStringLiteral("isShenHe")).toInt()
        || valueOf(m_header, QStringLiteral("isRed")).toInt())
        return;
    if (!editorRight(256, RightsMask))
        return;
    if (CheckRequiredHeader())
        return;
    if (!Messenger::current().numbered(QStringLiteral("1150"), true, this))
        return;
    if (postBill)
        postBill(m_db, bno, 1, Form && Form->kitchen, this);
    OpenBill(bno);
}

void TFrmBaseEditBill::pmRedClick()
{
    const QString bno = valueOf(m_header, QStringLiteral("BNo")).toString();
    if (m_header.isEmpty() || bno == NewNumber)
        return;
    if (!valueOf(m_header, QStringLiteral("isShenHe")).toInt()) {
        Messenger::current().numbered(QStringLiteral("1140"), false, this);
        return;
    }
    if (valueOf(m_header, QStringLiteral("isRed")).toInt())
        return;
    if (!editorRight(512, RightsMask))
        return;
    if (!Messenger::current().numbered(QStringLiteral("1151"), true, this))
        return;
    if (postBill)
        postBill(m_db, bno, 2, Form && Form->kitchen, this);
    OpenBill(bno);
}

void TFrmBaseEditBill::deleteLineClick()
{
    if (locked() || !editorRight(8, RightsMask))
        return;
    const QModelIndex i = Grid->currentIndex();
    if (!i.isValid())
        return;
    CDDetail->removeRow(i.row());
    m_dirty = true;
}

void TFrmBaseEditBill::cancelChanges()
{
    const QString bno = valueOf(m_header, QStringLiteral("BNo")).toString();
    m_dirty = false;
    if (bno.isEmpty() || bno == NewNumber) {
        m_header.clear();
        fillModels({});
        syncMaster();
    } else {
        OpenBill(bno);
    }
}

void TFrmBaseEditBill::printClick(bool design)
{
    if (!editorRight(design ? 64 : 32, RightsMask))
        return;
    syncMaster();
    if (openPrintDesigner)
        openPrintDesigner(this, 990000 + Tag, RightsMask);
}

void TFrmBaseEditBill::closeEvent(QCloseEvent *e)
{
    if (m_picker)
        m_picker->close();
    TFrmBase::closeEvent(e);
}

bool TFrmBaseEditBill::eventFilter(QObject *o, QEvent *e)
{
    const bool enter = e->type() == QEvent::KeyPress
        && (static_cast<QKeyEvent *>(e)->key() == Qt::Key_Return || static_cast<QKeyEvent *>(e)->key() == Qt::Key_Enter);
    if (o == edtBar && enter) {
        edtBarEnter();
        return true;
    }
    if (o == Grid && enter && !locked() && Grid->currentIndex().column() == column(QStringLiteral("G_Name"))) {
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
