#include "FrmGath.h"

#include "AppPaths.h"
#include "CanYinPublic.h"
#include "CashierShifts.h"
#include "ChargeAccount.h"
#include "Clock.h"
#include "DM.h"
#include "DataGrid.h"
#include "Dates.h"
#include "Db.h"
#include "EventLog.h"
#include "Messenger.h"
#include "Modules.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlField>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using zq::Money;
using zq::core::Messenger;
using zq::core::ModuleDispatcher;
using zq::widgets::DataGrid;
using zq::widgets::FooterKind;
using namespace zq::dinein;

std::function<std::optional<QString>(QWidget *, int)> TFrmGath::authorise;
std::function<QString(QWidget *, bool, bool, bool)> TFrmGath::swipeMemberCard;
std::function<std::optional<ClientChoice>(QWidget *, int)> TFrmGath::selectClient;
std::function<std::optional<QString>(QWidget *, const QString &)> TFrmGath::softKeypad;
std::function<std::optional<QString>(QWidget *, const QString &, const QString &, const QString &)>
    TFrmGath::inputText;
std::function<void(QWidget *, int, int)> TFrmGath::openPrintDesigner;
std::function<bool(QWidget *, int)> TFrmGath::printWithDefaultTemplate;
std::function<void()> TFrmGath::refreshTableMap;

namespace {

const QString kGath = QStringLiteral("结账");
const QString kRequestBill = QStringLiteral("买单");
const QString kClear = QStringLiteral("清除");
const QString kLineDiscount = QStringLiteral("单品折扣");

QLabel *makeLabel(QWidget *parent, const QString &name, const QString &text = QString())
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QStandardItemModel *makeModel(QObject *parent, const QString &name)
{
    auto *m = new QStandardItemModel(parent);
    m->setObjectName(name);
    return m;
}

// Two arrow buttons (<prefix>Up, <prefix>Down) that scroll a button panel while held down.
QVBoxLayout *scrollArrows(QWidget *page, QScrollArea *area, const QString &prefix, QToolButton **up,
                          QToolButton **down)
{
    auto *arrows = new QVBoxLayout;
    for (const bool isUp : {true, false}) {
        auto *b = new QToolButton(page);
        b->setObjectName(prefix + (isUp ? QStringLiteral("Up") : QStringLiteral("Down")));
        b->setArrowType(isUp ? Qt::UpArrow : Qt::DownArrow);
        b->setAutoRepeat(true);
        const int step = isUp ? -10 : 10;
        QObject::connect(b, &QToolButton::clicked, area, [area, step] {
            QScrollBar *bar = area->verticalScrollBar();
            bar->setValue(bar->value() + step);
        });
        arrows->addWidget(b);
        *(isUp ? up : down) = b;
    }
    return arrows;
}

DataGrid *makeGrid(QWidget *parent, const QString &name, QStandardItemModel *model)
{
    auto *g = new DataGrid(parent);
    g->setObjectName(name);
    g->setModel(model);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return g;
}

// Amounts come back as exact text with four decimals; grids and reports show them plainly.
QVariant cellValue(const QVariant &v)
{
    static const QRegularExpression fourDecimals(QStringLiteral("^-?\\d+\\.\\d{4}$"));
    if (v.typeId() == QMetaType::QString && fourDecimals.match(v.toString()).hasMatch())
        return Money::fromDb(v).toPlainString();
    return v;
}

QList<QStandardItem *> rowItems(const QVariantList &values)
{
    QList<QStandardItem *> row;
    for (const QVariant &v : values) {
        auto *item = new QStandardItem;
        item->setData(cellValue(v), Qt::DisplayRole);
        item->setEditable(false);
        row << item;
    }
    return row;
}

// The rows of a query, the field names as column headers (the data-set fields of the reports).
void fillModel(QStandardItemModel *m, QSqlQuery &q)
{
    m->clear();
    const QSqlRecord rec = q.record();
    QStringList names;
    for (int i = 0; i < rec.count(); ++i)
        names << rec.fieldName(i);
    m->setColumnCount(names.size());
    m->setHorizontalHeaderLabels(names);
    while (q.next()) {
        QVariantList values;
        for (int i = 0; i < names.size(); ++i)
            values << q.value(i);
        m->appendRow(rowItems(values));
    }
}

void fillFixed(QStandardItemModel *m, const QStringList &names, const QList<QVariantList> &rows)
{
    m->clear();
    m->setColumnCount(names.size());
    m->setHorizontalHeaderLabels(names);
    for (const QVariantList &r : rows)
        m->appendRow(rowItems(r));
}

struct GridColumn {
    const char *field;
    const char *title;
    bool sum = false;
};

// Shows the listed columns in their order with their titles; the other fields stay in the data set.
void showColumns(DataGrid *g, const QList<GridColumn> &cols)
{
    const int count = g->model() ? g->model()->columnCount() : 0;
    for (int c = 0; c < count; ++c)
        g->setColumnHidden(c, true);
    int position = 0;
    for (const GridColumn &col : cols) {
        const int c = g->columnForField(QLatin1String(col.field));
        if (c < 0)
            continue;
        g->setColumnHidden(c, false);
        g->setColumnTitle(c, QString::fromUtf8(col.title));
        g->setFooterKind(c, col.sum ? FooterKind::Sum : FooterKind::None);
        g->moveColumnTo(c, position++);
    }
    g->recalcFooter();
}

QVariant nullIfZero(qint64 id)
{
    return id == 0 ? QVariant() : QVariant(id);
}

QString moneyText(const QVariant &v)
{
    return Money::fromDb(v).toString(2);
}

// Places buttons in rows, as many per row as the width allows at the given step.
void placeButtons(QWidget *panel, const QList<QPushButton *> &buttons, int width, int height, int step,
                  int availableWidth)
{
    const int perRow = qMax(1, availableWidth / step);
    for (int i = 0; i < buttons.size(); ++i) {
        QPushButton *b = buttons.at(i);
        b->setParent(panel);
        b->setFixedSize(width, height);
        b->move((i % perRow) * step, (i / perRow) * (height + 4));
        b->show();
    }
    const int rows = (buttons.size() + perRow - 1) / perRow;
    panel->setMinimumSize(perRow * step, qMax(1, rows * (height + 4)));
}

} // namespace

TFrmGath::TFrmGath(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_clock(clock), m_opt(options)
{
    using zq::core::golPub;
    if (golPub) {
        OperatorId = golPub->OperatorId;
        OperatorName = golPub->OperatorName;
        ShiftId = golPub->ShiftId;
        AppPath = golPub->AppPath;
    } else {
        AppPath = zq::appDir();
    }

    m_master = makeModel(this, QStringLiteral("qryMaster"));
    m_detail = makeModel(this, QStringLiteral("qryDetail"));
    m_time = makeModel(this, QStringLiteral("qryTime"));
    m_log = makeModel(this, QStringLiteral("qryLog"));
    m_payModel = makeModel(this, QStringLiteral("qryPayList"));
    m_ticket = makeModel(this, QStringLiteral("qryTicket"));
    m_gift = makeModel(this, QStringLiteral("qryLW"));
    m_room = makeModel(this, QStringLiteral("qryRoom"));
    m_modes = makeModel(this, QStringLiteral("qryXF"));
    m_plans = makeModel(this, QStringLiteral("qryDisFA"));
    m_planDetail = makeModel(this, QStringLiteral("qryDisFADetail"));
    m_member = makeModel(this, QStringLiteral("qryVIP"));
    m_client = makeModel(this, QStringLiteral("qryClient"));
    m_ledger = makeModel(this, QStringLiteral("qryGuaZhang"));

    buildUi();
}

void TFrmGath::openChecked(QWidget *parent, const QString &billNo, const QString &roomId)
{
    using namespace zq::core;
    if (!golPub || !DM)
        return;
    const int mask = golPub->GetRightsMask(RightsTag);
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Save, mask, true))
        return;
    QPointer<TFrmGath> w = new TFrmGath(DM->DBCon, golPub->clock(), *golPub, parent);
    w->RightsMask = mask;
    w->Tag = RightsTag;
    w->BillNo = billNo;
    w->RoomId = roomId;
    w->exec();
    delete w;
}

// ---------------------------------------------------------------------------
// Building

void TFrmGath::buildUi()
{
    setObjectName(QStringLiteral("FrmGath"));
    setWindowTitle(kGath);
    resize(1024, 720);

    cbtGath = makeButton(this, QStringLiteral("cbtGath"), kGath);
    bsSkinSpeedButton10 = makeButton(this, QStringLiteral("bsSkinSpeedButton10"), kClear);
    bsSkinSpeedButton1 = makeButton(this, QStringLiteral("bsSkinSpeedButton1"), QStringLiteral("打印收款单"));
    bsSkinSpeedButton2 = makeButton(this, QStringLiteral("bsSkinSpeedButton2"), QStringLiteral("打印挂账单"));
    bsSkinSpeedButton3 = makeButton(this, QStringLiteral("bsSkinSpeedButton3"), QStringLiteral("打印消费单"));
    bsSkinSpeedButton4 = makeButton(this, QStringLiteral("bsSkinSpeedButton4"), QStringLiteral("开钱箱"));
    btnHelp = makeButton(this, QStringLiteral("btnHelp"), QStringLiteral("帮助(&F1)"));
    sbtQuit = makeButton(this, QStringLiteral("sbtQuit"), QStringLiteral("退出"));
    lblFinished = makeLabel(this, QStringLiteral("lblFinished"), QStringLiteral("已结账"));
    lblVoid = makeLabel(this, QStringLiteral("lblVoid"), QStringLiteral("作废"));
    lblWalkedOut = makeLabel(this, QStringLiteral("lblWalkedOut"), QStringLiteral("跑单"));
    for (QLabel *mark : {lblFinished, lblVoid, lblWalkedOut}) {
        mark->setStyleSheet(QStringLiteral("color: red; font-weight: bold; font-size: 18px;"));
        mark->hide();
    }
    auto *top = new QHBoxLayout;
    for (QPushButton *b : {cbtGath, bsSkinSpeedButton10, bsSkinSpeedButton1, bsSkinSpeedButton2, bsSkinSpeedButton3,
                           bsSkinSpeedButton4, btnHelp, sbtQuit})
        top->addWidget(b);
    top->addStretch();
    for (QLabel *mark : {lblFinished, lblVoid, lblWalkedOut})
        top->addWidget(mark);

    // Header of the bill.
    auto *head = new QGridLayout;
    static const struct { const char *caption; const char *key; } fields[] = {
        {"房台号", "R_ID"},        {"房台名", "R_Name"},       {"开台时间", "X_Date"},     {"流水号", "BNo"},
        {"消费类型", "XType"},     {"消费金额", "XFTotal"},    {"最低消费", "ZDXFMoney"},  {"房    费", "RoomTotal"},
        {"订    金", "Pay"},       {"服 务 费", "ServerMoney"}, {"茶 位 费", "TeaMoney"},  {"加 工 费", "JGMoney"},
        {"应收金额", "Total"},     {"", "GathRate"},           {"折扣方案", "disName"},    {"台卡号", "X_ID"},
        {"人数", "MNum"},          {"总金额", "YTotal"},       {"消费时间", "UseTime"},    {"收款人", "GathName"},
    };
    int i = 0;
    for (const auto &f : fields) {
        const QString key = QLatin1String(f.key);
        auto *caption = new QLabel(QString::fromUtf8(f.caption), this);
        QLabel *value = makeLabel(this, QStringLiteral("lbl") + key);
        value->setMinimumWidth(70);
        m_headLabels.insert(key, value);
        head->addWidget(caption, i / 5, (i % 5) * 2);
        head->addWidget(value, i / 5, (i % 5) * 2 + 1);
        ++i;
    }
    edtGathTotal = new QLineEdit(this);
    edtGathTotal->setObjectName(QStringLiteral("edtGathTotal"));
    edtGathTotal->setReadOnly(true);
    head->addWidget(edtGathTotal, i / 5, (i % 5) * 2 + 1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(buildContentPage(), QStringLiteral("     消费内容      "));
    PageControl1->addTab(buildPayPage(), QStringLiteral("          收款         "));
    PageControl1->addTab(buildMemberPage(), QStringLiteral("        会员/客户       "));
    PageControl1->addTab(buildChargePage(), QStringLiteral("          挂账         "));
    PageControl1->addTab(buildPlanPage(), QStringLiteral("          折扣         "));
    PageControl1->addTab(buildModePage(), QStringLiteral("      消费方式     "));
    PageControl1->addTab(buildGiftPage(), QStringLiteral("          礼品         "));

    auto *root = new QVBoxLayout(this);
    root->addLayout(top);
    root->addLayout(head);
    root->addWidget(PageControl1, 1);

    connect(cbtGath, &QPushButton::clicked, this, &TFrmGath::cbtGathClick);
    connect(bsSkinSpeedButton10, &QPushButton::clicked, this, &TFrmGath::bsSkinSpeedButton10Click);
    connect(bsSkinSpeedButton1, &QPushButton::clicked, this, &TFrmGath::bsSkinSpeedButton1Click);
    connect(bsSkinSpeedButton2, &QPushButton::clicked, this, &TFrmGath::bsSkinSpeedButton2Click);
    connect(bsSkinSpeedButton3, &QPushButton::clicked, this, &TFrmGath::bsSkinSpeedButton3Click);
    connect(bsSkinSpeedButton4, &QPushButton::clicked, this, &TFrmGath::bsSkinSpeedButton4Click);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
    connect(sbtQuit, &QPushButton::clicked, this, &TFrmGath::sbtQuitClick);
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { updateClearCaption(); });
    connect(PageControl2, &QTabWidget::currentChanged, this, [this] { updateClearCaption(); });
}

QWidget *TFrmGath::buildContentPage()
{
    auto *page = new QWidget(this);
    PageControl2 = new QTabWidget(page);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    DBGrid1 = makeGrid(page, QStringLiteral("DBGrid1"), m_detail);
    gridTime = makeGrid(page, QStringLiteral("gridTime"), m_time);
    gridLog = makeGrid(page, QStringLiteral("gridLog"), m_log);
    PageControl2->addTab(DBGrid1, QStringLiteral("【出品内容消费列表】"));
    PageControl2->addTab(gridTime, QStringLiteral("【特殊时段房费消费列表】"));
    PageControl2->addTab(gridLog, QStringLiteral("【点单操作日志】"));
    auto *l = new QVBoxLayout(page);
    l->addWidget(PageControl2);
    return page;
}

QWidget *TFrmGath::buildPayPage()
{
    auto *page = new QWidget(this);

    gbWaivers = new QGroupBox(QStringLiteral("免项"), page);
    gbWaivers->setObjectName(QStringLiteral("gbWaivers"));
    cbMTea = new QCheckBox(QStringLiteral("茶座费"), gbWaivers);
    cbMTea->setObjectName(QStringLiteral("cbMTea"));
    cbMServer = new QCheckBox(QStringLiteral("服务费"), gbWaivers);
    cbMServer->setObjectName(QStringLiteral("cbMServer"));
    cbMJG = new QCheckBox(QStringLiteral("加工费"), gbWaivers);
    cbMJG->setObjectName(QStringLiteral("cbMJG"));
    cbMZDXF = new QCheckBox(QStringLiteral("最低消费"), gbWaivers);
    cbMZDXF->setObjectName(QStringLiteral("cbMZDXF"));
    auto *wl = new QHBoxLayout(gbWaivers);
    for (QCheckBox *c : {cbMTea, cbMServer, cbMJG, cbMZDXF}) {
        wl->addWidget(c);
        connect(c, &QCheckBox::clicked, this, &TFrmGath::DBCheckBox1MouseUp);
    }

    auto *invoice = new QGridLayout;
    cbTicket = new QCheckBox(QStringLiteral("是否开发票"), page);
    cbTicket->setObjectName(QStringLiteral("cbTicket"));
    edtTicketNo = new QLineEdit(page);
    edtTicketNo->setObjectName(QStringLiteral("edtTicketNo"));
    edtTicketTotal = new QLineEdit(page);
    edtTicketTotal->setObjectName(QStringLiteral("edtTicketTotal"));
    edtGathRemark = new QLineEdit(page);
    edtGathRemark->setObjectName(QStringLiteral("edtGathRemark"));
    lblGathDate = makeLabel(page, QStringLiteral("lblGathDate"));
    invoice->addWidget(cbTicket, 0, 0);
    invoice->addWidget(new QLabel(QStringLiteral("发票票号"), page), 0, 1);
    invoice->addWidget(edtTicketNo, 0, 2);
    invoice->addWidget(new QLabel(QStringLiteral("发票金额"), page), 0, 3);
    invoice->addWidget(edtTicketTotal, 0, 4);
    invoice->addWidget(new QLabel(QStringLiteral("收款说明"), page), 1, 1);
    invoice->addWidget(edtGathRemark, 1, 2, 1, 3);
    invoice->addWidget(new QLabel(QStringLiteral("收款时间"), page), 1, 5);
    invoice->addWidget(lblGathDate, 1, 6);
    connect(cbTicket, &QCheckBox::clicked, this, [this] { fillMaster(); });
    connect(edtTicketNo, &QLineEdit::textEdited, this, [this] { fillMaster(); });
    connect(edtTicketTotal, &QLineEdit::textEdited, this, [this] { fillMaster(); });
    connect(edtGathRemark, &QLineEdit::textEdited, this, [this] { fillMaster(); });

    auto *upper = new QHBoxLayout;
    upper->addWidget(gbWaivers);
    upper->addLayout(invoice, 1);

    payPanel = new QScrollArea(page);
    payPanel->setObjectName(QStringLiteral("payPanel"));
    payPanel->setWidget(new QWidget);
    payPanel->setFixedHeight(120);
    payPanel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *arrows = scrollArrows(page, payPanel, QStringLiteral("btnPay"), &btnPayUp, &btnPayDown);
    auto *payRow = new QHBoxLayout;
    payRow->addWidget(payPanel, 1);
    payRow->addLayout(arrows);

    gridPay = makeGrid(page, QStringLiteral("gridPay"), m_payModel);

    sbtZS = makeButton(page, QStringLiteral("sbtZS"), QStringLiteral("找赎"));
    sbtML = makeButton(page, QStringLiteral("sbtML"), QStringLiteral("收差抹零"));
    sbtXF = makeButton(page, QStringLiteral("sbtXF"), QStringLiteral("溢额小费"));
    int tag = 0;
    auto *modes = new QHBoxLayout;
    for (QPushButton *b : {sbtZS, sbtML, sbtXF}) {
        b->setCheckable(true);
        b->setProperty("Tag", tag);
        modes->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, tag] { sbtZSClick(tag); });
        ++tag;
    }

    auto amountGroup = [page](const QString &name, const QString &title, QLabel *&value, const QString &valueName) {
        auto *g = new QGroupBox(title, page);
        g->setObjectName(name);
        value = makeLabel(g, valueName, QStringLiteral("0"));
        value->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold;"));
        auto *l = new QVBoxLayout(g);
        l->addWidget(value);
        return g;
    };
    gbReceivable = amountGroup(QStringLiteral("gbReceivable"), QStringLiteral("应收款"), lblReceivable,
                               QStringLiteral("lblReceivable"));
    gbReceived = amountGroup(QStringLiteral("gbReceived"), QStringLiteral("实收"), lblReceived,
                             QStringLiteral("lblReceived"));
    gbWrittenOff = amountGroup(QStringLiteral("gbWrittenOff"), QStringLiteral("抹零"), lblWrittenOff,
                               QStringLiteral("lblWrittenOff"));
    gbChange = amountGroup(QStringLiteral("gbChange"), QStringLiteral("找赎"), lblChange, QStringLiteral("lblChange"));
    auto *amounts = new QGridLayout;
    amounts->addWidget(gbReceivable, 0, 0);
    amounts->addWidget(gbReceived, 0, 1);
    amounts->addWidget(gbWrittenOff, 1, 0);
    amounts->addWidget(gbChange, 1, 1);

    gbCoupons = new QGroupBox(QStringLiteral("现金券"), page);
    gbCoupons->setObjectName(QStringLiteral("gbCoupons"));
    gridTicket = makeGrid(gbCoupons, QStringLiteral("gridTicket"), m_ticket);
    bsSkinSpeedButton12 = makeButton(gbCoupons, QStringLiteral("bsSkinSpeedButton12"), QStringLiteral("输入现金券"));
    bsSkinSpeedButton11 = makeButton(gbCoupons, QStringLiteral("bsSkinSpeedButton11"), QStringLiteral("删除"));
    auto *cl = new QVBoxLayout(gbCoupons);
    cl->addWidget(gridTicket);
    auto *cb = new QHBoxLayout;
    cb->addWidget(bsSkinSpeedButton12);
    cb->addWidget(bsSkinSpeedButton11);
    cb->addStretch();
    cl->addLayout(cb);
    connect(bsSkinSpeedButton12, &QPushButton::clicked, this, &TFrmGath::bsSkinSpeedButton12Click);
    connect(bsSkinSpeedButton11, &QPushButton::clicked, this, &TFrmGath::bsSkinSpeedButton11Click);

    auto *right = new QVBoxLayout;
    right->addLayout(modes);
    right->addLayout(amounts);
    right->addWidget(gbCoupons, 1);
    auto *lower = new QHBoxLayout;
    lower->addWidget(gridPay, 1);
    lower->addLayout(right, 1);

    auto *l = new QVBoxLayout(page);
    l->addLayout(upper);
    l->addLayout(payRow);
    l->addLayout(lower, 1);
    return page;
}

QWidget *TFrmGath::buildMemberPage()
{
    auto *page = new QWidget(this);
    gbCard = new QGroupBox(QStringLiteral("请刷会员卡"), page);
    gbCard->setObjectName(QStringLiteral("gbCard"));
    Edit1 = new QLineEdit(gbCard);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    sbtVIP = makeButton(gbCard, QStringLiteral("sbtVIP"), QStringLiteral("确定"));
    auto *cl = new QHBoxLayout(gbCard);
    cl->addWidget(Edit1, 1);
    cl->addWidget(sbtVIP);
    connect(sbtVIP, &QPushButton::clicked, this, &TFrmGath::sbtVIPClick);
    connect(Edit1, &QLineEdit::returnPressed, this, &TFrmGath::sbtVIPClick);

    auto *data = new QGridLayout;
    const struct { const char *caption; QLabel **label; const char *name; } rows[] = {
        {"会员编号", &lblMemberCode, "lblMemberCode"},    {"会员名称", &lblMemberName, "lblMemberName"},
        {"余额", &lblMemberBalance, "lblMemberBalance"},  {"总积分", &lblMemberPoints, "lblMemberPoints"},
        {"消费金额", &lblMemberSpent, "lblMemberSpent"},  {"最近消费", &lblMemberVisit, "lblMemberVisit"},
    };
    int r = 0;
    for (const auto &row : rows) {
        *row.label = makeLabel(page, QLatin1String(row.name));
        data->addWidget(new QLabel(QString::fromUtf8(row.caption), page), r, 0);
        data->addWidget(*row.label, r, 1);
        ++r;
    }
    auto *l = new QVBoxLayout(page);
    l->addWidget(gbCard);
    l->addLayout(data);
    l->addStretch();
    return page;
}

QWidget *TFrmGath::buildChargePage()
{
    auto *page = new QWidget(this);
    gbClient = new QGroupBox(page);
    gbClient->setObjectName(QStringLiteral("gbClient"));
    sbtClient = makeButton(page, QStringLiteral("sbtClient"), QStringLiteral("选择客户"));
    sbtGuaZhang = makeButton(gbClient, QStringLiteral("sbtGuaZhang"), QStringLiteral("挂账"));
    btnPrintCharge = makeButton(gbClient, QStringLiteral("btnPrintCharge"), QStringLiteral("打印挂账单"));
    cbGZ = new QCheckBox(QStringLiteral("可挂帐"), gbClient);
    cbGZ->setObjectName(QStringLiteral("cbGZ"));
    cbGZ->setAttribute(Qt::WA_TransparentForMouseEvents);
    cbGZ->setFocusPolicy(Qt::NoFocus);
    imgClient = makeLabel(gbClient, QStringLiteral("imgClient"));
    imgClient->setFixedSize(96, 96);

    auto *data = new QGridLayout;
    const struct { const char *caption; QLabel **label; const char *name; } rows[] = {
        {"客户名称", &lblClientName, "lblClientName"}, {"信用金额", &lblGZMoney, "lblGZMoney"},
        {"使用状态", &lblUseState, "lblUseState"},      {"挂账金额", &lblGZTotal, "lblGZTotal"},
        {"总积分", &lblClientPoints, "lblClientPoints"}, {"消费金额", &lblClientSpent, "lblClientSpent"},
        {"最近消费", &lblClientVisit, "lblClientVisit"},
    };
    int r = 0;
    for (const auto &row : rows) {
        *row.label = makeLabel(gbClient, QLatin1String(row.name));
        data->addWidget(new QLabel(QString::fromUtf8(row.caption), gbClient), r / 2, (r % 2) * 2);
        data->addWidget(*row.label, r / 2, (r % 2) * 2 + 1);
        ++r;
    }
    auto *gl = new QHBoxLayout(gbClient);
    gl->addWidget(imgClient);
    gl->addLayout(data, 1);
    auto *buttons = new QVBoxLayout;
    buttons->addWidget(cbGZ);
    buttons->addWidget(sbtGuaZhang);
    buttons->addWidget(btnPrintCharge);
    gl->addLayout(buttons);

    gridLedger = makeGrid(page, QStringLiteral("gridLedger"), m_ledger);

    connect(sbtClient, &QPushButton::clicked, this, &TFrmGath::sbtClientClick);
    connect(sbtGuaZhang, &QPushButton::clicked, this, &TFrmGath::sbtGuaZhangClick);
    connect(btnPrintCharge, &QPushButton::clicked, this, &TFrmGath::bsSkinSpeedButton2Click);

    auto *top = new QHBoxLayout;
    top->addWidget(sbtClient);
    top->addStretch();
    auto *l = new QVBoxLayout(page);
    l->addLayout(top);
    l->addWidget(gbClient);
    l->addWidget(gridLedger, 1);
    return page;
}

QWidget *TFrmGath::buildPlanPage()
{
    auto *page = new QWidget(this);
    cbPlan = new QComboBox(page);
    cbPlan->setObjectName(QStringLiteral("cbPlan"));
    cbPlan->setModel(m_plans);
    gridPlanDetail = makeGrid(page, QStringLiteral("gridPlanDetail"), m_planDetail);
    planPanel = new QWidget;
    planPanel->setObjectName(QStringLiteral("planPanel"));
    auto *scroll = new QScrollArea(page);
    scroll->setWidget(planPanel);
    connect(cbPlan, &QComboBox::activated, this, [this](int index) {
        // Choosing in the lookup is the same change as the plan's button, authorisation included.
        const qint64 id = m_plans->index(index, 0).data().toLongLong();
        PlanButtonClick(id);
    });
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("折扣方案"), page));
    top->addWidget(cbPlan, 1);
    auto *l = new QVBoxLayout(page);
    l->addLayout(top);
    auto *body = new QHBoxLayout;
    body->addWidget(gridPlanDetail, 1);
    body->addWidget(scroll, 2);
    l->addLayout(body, 1);
    return page;
}

QWidget *TFrmGath::buildModePage()
{
    auto *page = new QWidget(this);
    cbMode = new QComboBox(page);
    cbMode->setObjectName(QStringLiteral("cbMode"));
    cbMode->setModel(m_modes);
    connect(cbMode, &QComboBox::activated, this, [this](int index) {
        ModeButtonClick(m_modes->index(index, 0).data().toLongLong());
    });
    auto *data = new QGridLayout;
    const struct { const char *caption; QLabel **label; const char *name; } rows[] = {
        {"消费类型", &lblModeType, "lblModeType"}, {"最低消费", &lblModeMin, "lblModeMin"},
        {"服务费率", &lblModeRate, "lblModeRate"}, {"茶位费", &lblModeTea, "lblModeTea"},
        {"房费", &lblModeRoom, "lblModeRoom"},
    };
    int r = 0;
    for (const auto &row : rows) {
        *row.label = makeLabel(page, QLatin1String(row.name));
        data->addWidget(new QLabel(QString::fromUtf8(row.caption), page), r, 0);
        data->addWidget(*row.label, r, 1);
        ++r;
    }
    modePanel = new QWidget;
    modePanel->setObjectName(QStringLiteral("modePanel"));
    modeScroll = new QScrollArea(page);
    modeScroll->setObjectName(QStringLiteral("modeScroll"));
    modeScroll->setWidget(modePanel);
    auto *arrows = scrollArrows(page, modeScroll, QStringLiteral("btnMode"), &btnModeUp, &btnModeDown);
    arrows->addStretch();

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("消费方式"), page));
    top->addWidget(cbMode, 1);
    auto *left = new QVBoxLayout;
    left->addLayout(top);
    left->addLayout(data);
    left->addStretch();
    auto *l = new QHBoxLayout(page);
    l->addLayout(left, 1);
    l->addWidget(modeScroll, 2);
    l->addLayout(arrows);
    return page;
}

QWidget *TFrmGath::buildGiftPage()
{
    auto *page = new QWidget(this);
    giftPanel = new QWidget;
    giftPanel->setObjectName(QStringLiteral("giftPanel"));
    auto *scroll = new QScrollArea(page);
    scroll->setWidget(giftPanel);
    gridGift = makeGrid(page, QStringLiteral("gridGift"), m_gift);
    bsSkinSpeedButton6 = makeButton(page, QStringLiteral("bsSkinSpeedButton6"), QStringLiteral("数量"));
    bsSkinSpeedButton7 = makeButton(page, QStringLiteral("bsSkinSpeedButton7"), QStringLiteral("确认发放"));
    bsSkinSpeedButton9 = makeButton(page, QStringLiteral("bsSkinSpeedButton9"), QStringLiteral("删除"));
    connect(bsSkinSpeedButton6, &QPushButton::clicked, this, &TFrmGath::bsSkinSpeedButton6Click);
    connect(bsSkinSpeedButton7, &QPushButton::clicked, this, &TFrmGath::bsSkinSpeedButton7Click);
    connect(bsSkinSpeedButton9, &QPushButton::clicked, this, &TFrmGath::bsSkinSpeedButton9Click);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {bsSkinSpeedButton6, bsSkinSpeedButton7, bsSkinSpeedButton9})
        buttons->addWidget(b);
    buttons->addStretch();
    auto *l = new QVBoxLayout(page);
    l->addWidget(scroll, 1);
    l->addWidget(gridGift, 1);
    l->addLayout(buttons);
    return page;
}

void TFrmGath::buildPaymentButtons()
{
    qDeleteAll(payButtons);
    payButtons.clear();
    for (const PaymentRow &row : std::as_const(m_payments)) {
        QPushButton *b = makeButton(payPanel->widget(), QStringLiteral("btnPay%1").arg(row.id), row.name);
        b->setProperty("Aut_ID", row.id);
        const qint64 id = row.id;
        connect(b, &QPushButton::clicked, this, [this, id] { PaymentButtonClick(id); });
        payButtons << b;
    }
    placeButtons(payPanel->widget(), payButtons, 120, 50, 120, payPanel->viewport()->width());
}

void TFrmGath::buildPlanButtons()
{
    buildLookupButtons(m_plans, planPanel, QStringLiteral("btnPlan"), planButtons, &TFrmGath::PlanButtonClick, 20);
}

void TFrmGath::buildModeButtons()
{
    buildLookupButtons(m_modes, modePanel, QStringLiteral("btnMode"), modeButtons, &TFrmGath::ModeButtonClick, 40);
}

// One 150 by 60 button per row of a lookup (Aut_ID in column 0, caption in column 1).
void TFrmGath::buildLookupButtons(QStandardItemModel *model, QWidget *panel, const QString &prefix,
                                  QList<QPushButton *> &buttons, void (TFrmGath::*click)(qint64), int margin)
{
    qDeleteAll(buttons);
    buttons.clear();
    for (int r = 0; r < model->rowCount(); ++r) {
        const qint64 id = model->index(r, 0).data().toLongLong();
        QPushButton *b = makeButton(panel, prefix + QString::number(id), model->index(r, 1).data().toString());
        connect(b, &QPushButton::clicked, this, [this, click, id] { (this->*click)(id); });
        buttons << b;
    }
    placeButtons(panel, buttons, 150, 60, 150, qMax(150, PageControl1->width() * 2 / 3 - margin));
}

void TFrmGath::buildGiftButtons()
{
    qDeleteAll(giftButtons);
    giftButtons.clear();
    QString error;
    const auto gifts = Coupons::GiftList(m_db, &error);
    if (!gifts) {
        Messenger::current().error(error);
        return;
    }
    for (const GiftInfo &g : *gifts) {
        QPushButton *b = makeButton(giftPanel, QStringLiteral("btnGift%1").arg(g.id),
                                    QStringLiteral("%1(%2)").arg(g.name, g.total.toPlainString()));
        const qint64 id = g.id;
        connect(b, &QPushButton::clicked, this, [this, id] { GiftButtonClick(id); });
        giftButtons << b;
    }
    placeButtons(giftPanel, giftButtons, 160, 60, 150, qMax(150, PageControl1->width() - 20));
}

// ---------------------------------------------------------------------------
// Opening

void TFrmGath::FormShow()
{
    TFrmBase::FormShow();
    if (m_shown)
        return;
    m_shown = true;
    loadLookups();
    LoadBill();
    PageControl1->setCurrentIndex(PagePay);
    buildPaymentButtons();
    buildPlanButtons();
    buildModeButtons();
    buildGiftButtons();
    setEditing(m_found && !m_closed);
}

void TFrmGath::loadLookups()
{
    QSqlQuery q;
    if (m_db.exec(QStringLiteral("SELECT Aut_ID, XWay, XType, ZDXF, FWL, PerMoney, RoomMoney FROM B_XF ORDER BY Aut_ID"),
                  {}, &q))
        fillModel(m_modes, q);
    else
        Messenger::current().error(m_db.lastError());
    cbMode->setModelColumn(1);
    if (m_db.exec(QStringLiteral("SELECT Aut_ID, disName, discount FROM disFA ORDER BY Aut_ID"), {}, &q))
        fillModel(m_plans, q);
    else
        Messenger::current().error(m_db.lastError());
    cbPlan->setModelColumn(1);
}

void TFrmGath::LoadBill()
{
    m_billNo = BillNo.trimmed();
    m_tableState = 0;
    m_heldLoaded = false;
    QSqlQuery q;
    if (m_billNo.isEmpty()) {
        if (m_db.exec(QStringLiteral("SELECT BNo, iType FROM B_CRoom WHERE R_ID = ?"), {RoomId}, &q) && q.next()) {
            m_billNo = q.value(0).toString().trimmed();
            m_tableState = q.value(1).toInt();
        }
    }

    QString error;
    const auto coupons = Coupons::LoadBillCoupons(m_db, m_billNo, &error);
    m_coupons = coupons.value_or(QVector<CouponRow>());
    const auto gifts = Coupons::LoadGifts(m_db, m_billNo, &error);
    m_gifts = gifts.value_or(QVector<GiftRow>());
    if (!coupons || !gifts)
        Messenger::current().error(error);
    fillCoupons();
    fillGifts();

    readHeader();
    if (!BillNo.trimmed().isEmpty() && m_found) {
        // A banquet holds several tables under one number: the bill's own table counts.
        const QString table = headText("R_ID");
        if (m_db.exec(QStringLiteral("SELECT R_ID, iType FROM B_CRoom WHERE BNo = ? ORDER BY Aut_ID"), {m_billNo}, &q)) {
            bool first = true;
            while (q.next()) {
                if (first || q.value(0).toString().compare(table, Qt::CaseInsensitive) == 0)
                    m_tableState = q.value(1).toInt();
                if (q.value(0).toString().compare(table, Qt::CaseInsensitive) == 0)
                    break;
                first = false;
            }
        }
    }
    m_requestMode = m_opt.GathMD && m_tableState >= zq::core::TableOrdered && m_tableState <= zq::core::TableCheckedOut;
    cbtGath->setText(m_requestMode ? kRequestBill : kGath);
    cbtGath->setEnabled(true);

    QueryMasterAfterOpen();
    loadLog();
    PageControl1->setCurrentIndex(PagePay);
    PageControl1->setCurrentIndex(PageContent);
    setWindowTitle(QStringLiteral("结账---【") + headText("R_ID") + QStringLiteral("】--") + edtGathRemark->text());
}

bool TFrmGath::readHeader()
{
    QSqlQuery q;
    if (!m_db.exec(QStringLiteral("SELECT * FROM XFMaster WHERE BNo = ? AND BNo <> ''"), {m_billNo}, &q)) {
        Messenger::current().error(m_db.lastError());
        m_found = false;
        m_head = QSqlRecord();
    } else {
        m_found = q.next();
        m_head = m_found ? q.record() : QSqlRecord();
    }
    m_billId = m_found ? m_head.value(QStringLiteral("Aut_ID")).toLongLong() : 0;
    m_closed = m_found && m_head.value(QStringLiteral("isFinish")).toInt() != 0;
    fillMaster();
    return m_found;
}

void TFrmGath::fillMaster()
{
    m_master->clear();
    if (!m_found)
        return;
    QStringList names;
    QVariantList values;
    for (int i = 0; i < m_head.count(); ++i) {
        names << m_head.fieldName(i);
        values << m_head.value(i);
    }
    if (m_heldLoaded && !m_closed) {
        // What the window holds until the commit is what the window prints.
        auto held = [&](const QString &field, const QVariant &v) {
            for (int i = 0; i < names.size(); ++i)
                if (names.at(i).compare(field, Qt::CaseInsensitive) == 0)
                    values[i] = v;
        };
        held(QStringLiteral("iGathType"), m_changeMode);
        held(QStringLiteral("GathRemark"), edtGathRemark->text());
        held(QStringLiteral("isTicket"), cbTicket->isChecked() ? 1 : 0);
        held(QStringLiteral("TicketNo"), edtTicketNo->text());
        held(QStringLiteral("TicketTotal"), edtTicketTotal->text());
    }
    fillFixed(m_master, names, {values});
}

QString TFrmGath::headText(const char *field) const
{
    return m_head.value(QLatin1String(field)).toString();
}

void TFrmGath::QueryMasterAfterOpen()
{
    QString error;
    m_payments.clear();
    if (m_found) {
        // Payment rows exist from the first opening of an open bill; a closed bill is only read.
        const auto rows = m_closed ? CheckoutClose::LoadPaymentRows(m_db, m_billId, &error)
                                   : CheckoutClose::EnsurePaymentRows(m_db, m_billId, &error);
        if (rows)
            m_payments = *rows;
        else
            Messenger::current().error(error);
    }
    fillPayments();
    loadRoomTime(nullptr);
    QSqlQuery q;
    if (m_db.exec(QStringLiteral("SELECT * FROM XFRoom WHERE XFMasterAut_ID = ? ORDER BY Aut_ID"), {m_billId}, &q))
        fillModel(m_room, q);
    PageControl1->setEnabled(m_found);

    if (!m_heldLoaded) {
        m_changeMode = m_found ? qBound(0, m_head.value(QStringLiteral("iGathType")).toInt(), 2) : 0;
        edtGathRemark->setText(headText("GathRemark"));
        cbTicket->setChecked(m_head.value(QStringLiteral("isTicket")).toInt() != 0);
        edtTicketNo->setText(headText("TicketNo"));
        edtTicketTotal->setText(m_found ? Money::fromDb(m_head.value(QStringLiteral("TicketTotal"))).toPlainString()
                                        : QString());
        m_heldLoaded = true;
    }

    loadLines();
    ShowBillState();
    loadMember();
    loadClient();

    sbtZS->setChecked(m_changeMode == 0);
    sbtML->setChecked(m_changeMode == 1);
    sbtXF->setChecked(m_changeMode == 2);
    const int kind = m_head.value(QStringLiteral("KType")).toInt();
    lblVoid->setVisible(m_found && kind == 1);
    lblWalkedOut->setVisible(m_found && kind == 2);
    if (!m_closed)
        UpdateChangeLabels();
}

void TFrmGath::ShowBillState()
{
    if (m_found && m_closed) {
        m_receivable = Money::fromDb(m_head.value(QStringLiteral("Total")));
        m_received = Money::fromDb(m_head.value(QStringLiteral("GathTotal")));
        m_writtenOff = Money::fromDb(m_head.value(QStringLiteral("NoGath")));
        m_change = Money::fromDb(m_head.value(QStringLiteral("Return")));
        lblReceivable->setText(m_receivable.toString(2));
        lblReceived->setText(m_received.toString(2));
        lblWrittenOff->setText(m_writtenOff.toString(2));
        lblChange->setText(m_change.toString(2));
    } else if (m_found) {
        const qint64 defaultMode = m_opt.XFAut_ID;
        // The cashier who has the bill open is recorded as the one answerable for its discount.
        writeHeader(QStringLiteral("GathDate = ?, disE_Name = ?, B_XFAut_ID = CASE WHEN B_XFAut_ID IS NULL"
                                   " OR B_XFAut_ID = 0 THEN ? ELSE B_XFAut_ID END"),
                    {m_clock.now(), OperatorName, nullIfZero(defaultMode)});
        Recalculate();
    }
    showHeader();
    lblFinished->setVisible(m_closed);
    setEditing(m_found && !m_closed);
}

void TFrmGath::setEditing(bool open)
{
    for (QWidget *w : std::initializer_list<QWidget *>{
             edtTicketNo, edtTicketTotal, cbTicket, edtGathRemark, cbtGath, bsSkinSpeedButton10, sbtZS, sbtML, sbtXF,
             gbWaivers, gbCard, cbPlan, edtGathTotal, cbMode, gbClient, sbtClient, bsSkinSpeedButton12,
             bsSkinSpeedButton11})
        w->setEnabled(open);
    for (QPushButton *b : payButtons + planButtons + modeButtons)
        b->setEnabled(open);
    if (open && m_requestMode && cbtGath->property("requested").toBool())
        cbtGath->setEnabled(false);
    updateClearCaption();
}

void TFrmGath::updateClearCaption()
{
    const bool lines = PageControl1->currentIndex() == PageContent && PageControl2->currentIndex() == 0
                       && m_found && !m_closed;
    bsSkinSpeedButton10->setText(lines ? kLineDiscount : kClear);
}

void TFrmGath::loadLines()
{
    QSqlQuery q;
    QString sql = QStringLiteral("SELECT * FROM XFDetail WHERE XFMasterAut_ID = ?");
    if (m_opt.isTCYC)
        sql += QStringLiteral(" AND COALESCE(Amount, 0) - COALESCE(TuiAmount, 0) - COALESCE(FeiAmount, 0) > 0");
    sql += QStringLiteral(" ORDER BY Aut_ID");
    if (!m_db.exec(sql, {m_billId}, &q)) {
        Messenger::current().error(m_db.lastError());
        return;
    }
    fillModel(m_detail, q);
    showColumns(DBGrid1, {{"No", "序号"},          {"C_ID", "编号"},         {"C_Name", "出品名称"},
                          {"Unit", "单位"},        {"SPrice", "单价"},       {"JPrice", "加工费", true},
                          {"AddPrice", "另加"},    {"Amount", "下单"},       {"SongAmount", "送"},
                          {"TuiAmount", "退"},     {"FeiAmount", "废"},      {"TypeName", "类别"},
                          {"disCount", "折扣"},    {"YTotal", "原金额", true}, {"Total", "金额", true},
                          {"Operator", "下单人"}});
    if (m_detail->rowCount() > 0)
        DBGrid1->setCurrentIndex(m_detail->index(0, DBGrid1->columnForField(QStringLiteral("C_Name"))));
}

void TFrmGath::loadRoomTime(const QVector<RoomSegment> *computed)
{
    QList<QVariantList> rows;
    if (computed) {
        for (const RoomSegment &s : *computed)
            rows << QVariantList{m_billId, s.from, s.to, s.hours.toPlainString(), s.price.toPlainString(),
                                 s.total.toPlainString(), QString()};
    } else {
        QSqlQuery q;
        if (m_db.exec(QStringLiteral("SELECT XFMasterAut_ID, BBTime, TTime, HAmount, HPrice, HTotal, HRemark FROM XFTime"
                                     " WHERE XFMasterAut_ID = ? ORDER BY Aut_ID"),
                      {m_billId}, &q)) {
            while (q.next())
                rows << QVariantList{q.value(0), zq::dates::fromDb(q.value(1)), zq::dates::fromDb(q.value(2)),
                                     q.value(3), q.value(4), q.value(5), q.value(6)};
        }
    }
    fillFixed(m_time,
              {QStringLiteral("XFMasterAut_ID"), QStringLiteral("BBTime"), QStringLiteral("TTime"),
               QStringLiteral("HAmount"), QStringLiteral("HPrice"), QStringLiteral("HTotal"), QStringLiteral("HRemark")},
              rows);
    for (int r = 0; r < m_time->rowCount(); ++r)
        for (int c : {1, 2})
            m_time->item(r, c)->setText(m_time->item(r, c)->data(Qt::DisplayRole).toDateTime().toString(
                QStringLiteral("yyyy-MM-dd HH:mm")));
    showColumns(gridTime, {{"BBTime", "开始时间"}, {"TTime", "结束时间"}, {"HAmount", "小时数", true},
                           {"HPrice", "小时价格"}, {"HTotal", "小计", true}, {"HRemark", "备注"}});
}

void TFrmGath::loadLog()
{
    QSqlQuery q;
    if (!m_db.exec(QStringLiteral("SELECT LDate, Operator, sType, Log, Aut_ID FROM S_Log WHERE BNo = ? AND BNo <> ''"
                                  " ORDER BY Aut_ID"),
                   {m_billNo}, &q)) {
        Messenger::current().error(m_db.lastError());
        return;
    }
    fillModel(m_log, q);
    showColumns(gridLog, {{"LDate", "修改时间"}, {"Operator", "操作员"}, {"sType", "操作类型"}, {"Log", "事件"}});
}

void TFrmGath::loadMember()
{
    m_member->clear();
    const QString code = headText("V_ID");
    if (m_found && !code.isEmpty()) {
        QSqlQuery q;
        if (m_db.exec(QStringLiteral("SELECT Aut_ID, C_ID, C_Name, YMoney, RecordTotal, XFTotal, ZhXFDate, disFAAut_ID"
                                     " FROM B_Client WHERE C_ID = ? ORDER BY Aut_ID"),
                      {code}, &q))
            fillModel(m_member, q);
        else
            Messenger::current().error(m_db.lastError());
    }
    auto text = [this](const char *field) {
        if (m_member->rowCount() == 0)
            return QString();
        for (int c = 0; c < m_member->columnCount(); ++c)
            if (m_member->headerData(c, Qt::Horizontal).toString().compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return m_member->index(0, c).data().toString();
        return QString();
    };
    lblMemberCode->setText(text("C_ID"));
    lblMemberName->setText(text("C_Name"));
    lblMemberBalance->setText(text("YMoney"));
    lblMemberPoints->setText(text("RecordTotal"));
    lblMemberSpent->setText(text("XFTotal"));
    lblMemberVisit->setText(zq::dates::fromDb(text("ZhXFDate")).toString(QStringLiteral("yyyy-MM-dd HH:mm")));
}

void TFrmGath::loadClient()
{
    m_clientRow = QSqlRecord();
    m_client->clear();
    m_ledger->clear();
    const qint64 clientId = m_head.value(QStringLiteral("CAut_ID")).toLongLong();
    QByteArray photo;
    if (m_found && clientId != 0) {
        QSqlQuery q;
        const bool read = m_db.exec(QStringLiteral("SELECT Aut_ID, C_ID, C_Name, GZMoney, UseState, GZTotal, RecordTotal,"
                                                   " XFTotal, ZhXFDate, isGZ, photoimg FROM B_Client WHERE Aut_ID = ?"),
                                    {clientId}, &q);
        if (!read)
            Messenger::current().error(m_db.lastError());
        if (read && q.next()) {
            m_clientRow = q.record();
            photo = q.value(10).toByteArray();
            QStringList names;
            QVariantList values;
            for (int i = 0; i < 10; ++i) {
                names << m_clientRow.fieldName(i);
                values << m_clientRow.value(i);
            }
            fillFixed(m_client, names, {values});
        }
        if (m_db.exec(QStringLiteral("SELECT Aut_ID, GDate, BNo, GType, IMoney, OMoney, SMoney FROM C_GuaZhang"
                                     " WHERE B_ClientAut_ID = ? ORDER BY Aut_ID"),
                      {clientId}, &q))
            fillModel(m_ledger, q);
    }
    showColumns(gridLedger, {{"GDate", "挂账时间"}, {"BNo", "单号"}, {"IMoney", "应收金额"}, {"OMoney", "付款金额"},
                             {"SMoney", "实际应收"}});
    if (m_ledger->rowCount() > 0)
        gridLedger->setCurrentIndex(m_ledger->index(m_ledger->rowCount() - 1, gridLedger->columnForField(QStringLiteral("BNo"))));

    const bool has = !m_clientRow.isEmpty();
    lblClientName->setText(has ? m_clientRow.value(QStringLiteral("C_Name")).toString() : QString());
    lblGZMoney->setText(has ? Money::fromDb(m_clientRow.value(QStringLiteral("GZMoney"))).toPlainString() : QString());
    lblUseState->setText(has ? m_clientRow.value(QStringLiteral("UseState")).toString() : QString());
    lblGZTotal->setText(has ? moneyText(m_clientRow.value(QStringLiteral("GZTotal"))) : QString());
    lblClientPoints->setText(has ? Money::fromDb(m_clientRow.value(QStringLiteral("RecordTotal"))).toPlainString()
                                 : QString());
    lblClientSpent->setText(has ? moneyText(m_clientRow.value(QStringLiteral("XFTotal"))) : QString());
    lblClientVisit->setText(has ? zq::dates::fromDb(m_clientRow.value(QStringLiteral("ZhXFDate")))
                                      .toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                : QString());
    QPixmap pix;
    if (!photo.isEmpty() && pix.loadFromData(photo))
        imgClient->setPixmap(pix.scaled(imgClient->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        imgClient->clear();
    const bool mayCharge = has && m_clientRow.value(QStringLiteral("isGZ")).toInt() != 0;
    cbGZ->setChecked(mayCharge);
    sbtGuaZhang->setVisible(mayCharge);
    btnPrintCharge->setVisible(mayCharge);
}

void TFrmGath::loadPlanDetail()
{
    m_planDetail->clear();
    const qint64 plan = m_head.value(QStringLiteral("disFAAut_ID")).toLongLong();
    if (plan != 0) {
        QSqlQuery q;
        if (m_db.exec(QStringLiteral("SELECT ID, TName, Discount FROM disFADetail WHERE disFAAut_ID = ? ORDER BY ID"),
                      {plan}, &q))
            fillModel(m_planDetail, q);
    }
    showColumns(gridPlanDetail, {{"ID", "编号"}, {"TName", "出品类别"}, {"Discount", "折扣"}});
}

void TFrmGath::selectPlanInLookup(const QVariant &planId)
{
    int index = -1;
    for (int r = 0; r < m_plans->rowCount(); ++r)
        if (!planId.isNull() && m_plans->index(r, 0).data().toLongLong() == planId.toLongLong())
            index = r;
    cbPlan->setCurrentIndex(index);
}

void TFrmGath::selectModeInLookup(const QVariant &modeId)
{
    int index = -1;
    for (int r = 0; r < m_modes->rowCount(); ++r)
        if (!modeId.isNull() && m_modes->index(r, 0).data().toLongLong() == modeId.toLongLong())
            index = r;
    cbMode->setCurrentIndex(index);
    auto field = [&](int column) { return index < 0 ? QVariant() : m_modes->index(index, column).data(); };
    lblModeType->setText(field(2).toString());
    lblModeMin->setText(field(3).toString());
    lblModeRate->setText(field(4).toString());
    lblModeTea->setText(field(5).toString());
    lblModeRoom->setText(field(6).toString());
}

void TFrmGath::showHeader()
{
    selectPlanInLookup(m_head.value(QStringLiteral("disFAAut_ID")));
    selectModeInLookup(m_head.value(QStringLiteral("B_XFAut_ID")));
    loadPlanDetail();
    static const QStringList money{QStringLiteral("XFTotal"),     QStringLiteral("ZDXFMoney"), QStringLiteral("RoomTotal"),
                                   QStringLiteral("Pay"),         QStringLiteral("ServerMoney"), QStringLiteral("TeaMoney"),
                                   QStringLiteral("JGMoney"),     QStringLiteral("Total"),     QStringLiteral("YTotal")};
    for (auto it = m_headLabels.begin(); it != m_headLabels.end(); ++it) {
        const QString &key = it.key();
        QString text;
        if (!m_found) {
        } else if (key == QLatin1String("X_Date")) {
            text = zq::dates::fromDb(m_head.value(key)).toString(QStringLiteral("MM-dd HH:mm"));
        } else if (key == QLatin1String("XType")) {
            text = lblModeType->text();
        } else if (key == QLatin1String("disName")) {
            text = cbPlan->currentIndex() >= 0 ? cbPlan->currentText() : QString();
        } else if (money.contains(key)) {
            text = moneyText(m_head.value(key));
        } else if (key == QLatin1String("GathRate")) {
            text = Money::fromDb(m_head.value(key)).toPlainString() + QStringLiteral("%");
        } else if (key == QLatin1String("UseTime")) {
            text = Money::fromDb(m_head.value(key)).toPlainString() + QStringLiteral("小时");
        } else {
            text = m_head.value(key).toString();
        }
        it.value()->setText(text);
    }
    edtGathTotal->setText(m_found ? moneyText(m_head.value(QStringLiteral("GathTotal"))) : QString());
    lblGathDate->setText(m_found ? zq::dates::fromDb(m_head.value(QStringLiteral("GathDate")))
                                       .toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                 : QString());
    cbMTea->setChecked(m_head.value(QStringLiteral("isMTea")).toInt() != 0);
    cbMServer->setChecked(m_head.value(QStringLiteral("isMServer")).toInt() != 0);
    cbMJG->setChecked(m_head.value(QStringLiteral("isMJG")).toInt() != 0);
    cbMZDXF->setChecked(m_head.value(QStringLiteral("isMZDXF")).toInt() != 0);
}

void TFrmGath::fillPayments(bool paidOnly)
{
    QList<QVariantList> rows;
    for (const PaymentRow &p : std::as_const(m_payments)) {
        if (paidOnly && p.yTotal <= Money())
            continue;
        rows << QVariantList{p.id, m_billId, p.wayId, p.name, p.rate.toPlainString(), p.yTotal.toPlainString(),
                             p.pTotal.toPlainString(), p.remark};
    }
    const int current = gridPay->currentIndex().row();
    fillFixed(m_payModel,
              {QStringLiteral("Aut_ID"), QStringLiteral("XFMasterAut_ID"), QStringLiteral("P_ID"), QStringLiteral("PName"),
               QStringLiteral("Rate"), QStringLiteral("YTotal"), QStringLiteral("PTotal"), QStringLiteral("Remark")},
              rows);
    showColumns(gridPay, {{"PName", "收款方式"}, {"Rate", "汇率"}, {"YTotal", "原币额"}, {"PTotal", "金额", true},
                          {"Remark", "会员"}});
    if (current >= 0 && current < m_payModel->rowCount())
        gridPay->setCurrentIndex(m_payModel->index(current, gridPay->columnForField(QStringLiteral("PName"))));
}

void TFrmGath::fillCoupons()
{
    QList<QVariantList> rows;
    for (const CouponRow &c : std::as_const(m_coupons))
        rows << QVariantList{m_billNo, m_billId, c.id, c.name, c.money.toPlainString()};
    fillFixed(m_ticket,
              {QStringLiteral("BNo"), QStringLiteral("XFMasterAut_ID"), QStringLiteral("T_ID"), QStringLiteral("T_Name"),
               QStringLiteral("Money")},
              rows);
    showColumns(gridTicket, {{"T_ID", "票号"}, {"T_Name", "标题"}, {"Money", "金额", true}});
    if (!rows.isEmpty())
        gridTicket->setCurrentIndex(m_ticket->index(rows.size() - 1, gridTicket->columnForField(QStringLiteral("T_ID"))));
}

void TFrmGath::fillGifts()
{
    QList<QVariantList> rows;
    for (const GiftRow &g : std::as_const(m_gifts))
        rows << QVariantList{g.saved() ? QVariant(g.id) : QVariant(), g.giftId, g.code, g.name,
                             g.amount.toPlainString(), g.billNo, g.made};
    const int current = gridGift->currentIndex().row();
    fillFixed(m_gift,
              {QStringLiteral("Aut_ID"), QStringLiteral("B_LWAut_ID"), QStringLiteral("L_ID"), QStringLiteral("L_Name"),
               QStringLiteral("Amount"), QStringLiteral("BNo"), QStringLiteral("LDate")},
              rows);
    showColumns(gridGift, {{"L_Name", "礼物"}, {"Amount", "数量", true}});
    if (!rows.isEmpty()) {
        const int row = current >= 0 && current < rows.size() ? current : rows.size() - 1;
        gridGift->setCurrentIndex(m_gift->index(row, gridGift->columnForField(QStringLiteral("L_Name"))));
    }
}

// ---------------------------------------------------------------------------
// Recalculation and header writes

bool TFrmGath::writeHeader(const QString &assignments, QVariantList values)
{
    if (!m_found || m_closed)
        return false;
    values << m_billId;
    QSqlQuery q;
    if (!m_db.exec(QStringLiteral("UPDATE XFMaster SET ") + assignments
                       + QStringLiteral(" WHERE Aut_ID = ? AND isFinish = 0"),
                   values, &q)) {
        Messenger::current().error(m_db.lastError());
        return false;
    }
    if (q.numRowsAffected() == 0) {
        // Closed at another station meanwhile: show it as it now stands.
        reloadAfterClose();
        return false;
    }
    return true;
}

void TFrmGath::Recalculate()
{
    if (!m_found || m_closed)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto r = CheckoutCalc::Recalculate(m_db, m_clock, CheckoutOptions::from(m_opt), m_billNo,
                                             Coupons::Total(m_coupons));
    QApplication::restoreOverrideCursor();
    if (!r.ok) {
        Messenger::current().error(r.error);
        return;
    }
    if (r.finished || !r.found) {
        reloadAfterClose();
        return;
    }
    afterRecalculation(&r.totals.segments);
}

void TFrmGath::afterRecalculation(const QVector<RoomSegment> *segments)
{
    readHeader();
    loadLines();
    loadRoomTime(segments);
    CheckoutClose::ClearAmounts(m_payments);
    fillPayments();
    m_receivable = Money::fromDb(m_head.value(QStringLiteral("Total")));
    m_received = Money();
    m_writtenOff = Money();
    m_change = Money();
    lblReceivable->setText(m_receivable.toString(2));
    lblReceived->setText(QStringLiteral("0"));
    lblWrittenOff->setText(QStringLiteral("0"));
    lblChange->setText(QStringLiteral("0"));
    showHeader();
}

void TFrmGath::reloadAfterClose()
{
    m_heldLoaded = false;
    BillNo = m_billNo;
    QString error;
    if (const auto coupons = Coupons::LoadBillCoupons(m_db, m_billNo, &error))
        m_coupons = *coupons;
    fillCoupons();
    readHeader();
    QueryMasterAfterOpen();
    loadLog();
    buildPaymentButtons();
    setEditing(m_found && !m_closed);
}

void TFrmGath::writeLog(const QString &kind, const QString &log)
{
    if (!zq::core::EventLog::WriteLogRow(m_db, m_clock, OperatorName, headText("R_ID"), m_billNo, kind, log))
        Messenger::current().error(m_db.lastError());
    loadLog();
}

void TFrmGath::UpdateChangeLabels()
{
    if (m_closed)
        return;
    const CheckoutChange c = CheckoutCalc::change(m_changeMode, m_receivable, m_received);
    m_writtenOff = c.writtenOff;
    m_change = c.change;
    lblReceivable->setText(m_receivable.toString(2));
    lblReceived->setText(m_received.toString(2));
    lblWrittenOff->setText(m_writtenOff.toString(2));
    lblChange->setText(m_change.toString(2));
    gbChange->setTitle(m_changeMode == 2 ? QStringLiteral("小费") : QStringLiteral("找赎"));
    sbtZS->setChecked(m_changeMode == 0);
    sbtML->setChecked(m_changeMode == 1);
    sbtXF->setChecked(m_changeMode == 2);
}

bool TFrmGath::message(const QString &id, bool confirm)
{
    if (ModuleDispatcher::showMessage)
        return ModuleDispatcher::showMessage(id, confirm);
    return !confirm;
}

void TFrmGath::plain(const QString &text)
{
    Messenger::current().info(text);
}

void TFrmGath::notANumber(const QString &text)
{
    Messenger::current().error(QStringLiteral("“%1”不是有效的数值").arg(text));
}

std::optional<QString> TFrmGath::askReason()
{
    if (!authorise)
        return std::nullopt;
    const auto text = authorise(this, 3);
    if (!text || text->isEmpty())
        return std::nullopt;
    return text;
}

std::optional<Money> TFrmGath::ticketTotal()
{
    const QString text = edtTicketTotal->text().trimmed();
    if (text.isEmpty())
        return Money();
    const auto m = Money::parse(text);
    if (!m) {
        PageControl1->setCurrentIndex(PagePay);
        notANumber(text);
    }
    return m;
}

int TFrmGath::paymentIndex(qint64 rowId) const
{
    for (int i = 0; i < m_payments.size(); ++i)
        if (m_payments.at(i).id == rowId)
            return i;
    return -1;
}

bool TFrmGath::planAndModeChosen()
{
    if (cbPlan->currentIndex() < 0) {
        plain(QStringLiteral("折扣为空，不可以结账"));
        return false;
    }
    if (cbMode->currentIndex() < 0) {
        plain(QStringLiteral("消费为空，不可以结账"));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Commands

void TFrmGath::PaymentButtonClick(qint64 rowId)
{
    if (!m_found || m_closed)
        return;
    const int index = paymentIndex(rowId);
    if (index < 0)
        return;
    if (m_payments.at(index).isCard()) {
        takeCardPayment(index);
    } else {
        if (!inputText)
            return;
        const auto answer = inputText(this, QStringLiteral("付款金额"), QStringLiteral("0"), QStringLiteral("0"));
        const QString text = answer.value_or(QString()).trimmed();
        if (text.isEmpty())
            return;
        if (!CheckoutClose::EnterAmount(m_payments[index], text)) {
            notANumber(text);
            return;
        }
    }
    fillPayments();
    m_received = CheckoutClose::Received(m_payments);
    UpdateChangeLabels();
}

void TFrmGath::takeCardPayment(int rowIndex)
{
    if (!swipeMemberCard)
        return;
    const qint64 rowId = m_payments.at(rowIndex).id;
    const QString card = swipeMemberCard(this, true, false, true).trimmed();
    if (card.isEmpty())
        return;
    QString error;
    const auto member = CheckoutClose::FindCardMember(m_db, card, &error);
    if (!member) {
        if (!error.isEmpty())
            Messenger::current().error(error);
        return;
    }
    QString set = QStringLiteral("C_Name = ?, V_ID = ?, tcB_EmployeeAut_ID = ?");
    QVariantList values{member->name, member->code, nullIfZero(member->employeeId)};
    if (member->planId != 0) {
        set += QStringLiteral(", disFAAut_ID = ?");
        values << member->planId;
    }
    if (!writeHeader(set, values))
        return;
    Recalculate();
    loadMember();
    const int index = paymentIndex(rowId);
    if (index < 0 || m_closed)
        return;
    bool below = false;
    const Money amount = CheckoutClose::CardAmount(member->balance, m_receivable, &below);
    if (below)
        message(QStringLiteral("1180"));
    CheckoutClose::EnterAmount(m_payments[index], amount.toPlainString(), member->code);
}

void TFrmGath::sbtZSClick(int tag)
{
    if (!m_found || m_closed) {
        UpdateChangeLabels();
        return;
    }
    QPushButton *button = tag == 0 ? sbtZS : (tag == 1 ? sbtML : sbtXF);
    if (tag == 1) {
        const auto reason = askReason();
        if (!reason) {
            UpdateChangeLabels(); // the pressed button goes back to the mode in force
            return;
        }
        edtGathRemark->setText(*reason);
    }
    m_changeMode = tag;
    UpdateChangeLabels();
    fillMaster();
    const QString caption = button->text();
    writeLog(caption, caption + QStringLiteral("操作"));
}

void TFrmGath::PlanButtonClick(qint64 planId)
{
    if (!m_found || m_closed)
        return;
    int row = -1;
    for (int r = 0; r < m_plans->rowCount(); ++r)
        if (m_plans->index(r, 0).data().toLongLong() == planId)
            row = r;
    const auto reason = row < 0 ? std::nullopt : askReason();
    if (!reason) {
        selectPlanInLookup(m_head.value(QStringLiteral("disFAAut_ID")));
        return;
    }
    const QString caption = m_plans->index(row, 1).data().toString();
    if (!writeHeader(QStringLiteral("disFAAut_ID = ?, disMemo = ?"), {planId, *reason}))
        return;
    Recalculate();
    writeLog(QStringLiteral("折扣"), QStringLiteral("修改折扣为: ") + caption + QStringLiteral(" 操作"));
}

void TFrmGath::ModeButtonClick(qint64 modeId)
{
    if (!m_found || m_closed)
        return;
    int row = -1;
    for (int r = 0; r < m_modes->rowCount(); ++r)
        if (m_modes->index(r, 0).data().toLongLong() == modeId)
            row = r;
    if (row < 0)
        return;
    const QString caption = m_modes->index(row, 1).data().toString();
    const Money rate = Money::fromDb(m_modes->index(row, 4).data());
    if (!writeHeader(QStringLiteral("B_XFAut_ID = ?, serverRate = ?"), {modeId, rate.toDb()}))
        return;
    Recalculate();
    writeLog(QStringLiteral("消费方式"), QStringLiteral("修改消费方式为: ") + caption + QStringLiteral(" 操作"));
}

void TFrmGath::DBCheckBox1MouseUp()
{
    if (!m_found || m_closed)
        return;
    if (!writeHeader(QStringLiteral("isMTea = ?, isMServer = ?, isMJG = ?, isMZDXF = ?"),
                     {cbMTea->isChecked() ? 1 : 0, cbMServer->isChecked() ? 1 : 0, cbMJG->isChecked() ? 1 : 0,
                      cbMZDXF->isChecked() ? 1 : 0})) {
        showHeader();
        return;
    }
    Recalculate();
}

void TFrmGath::sbtVIPClick()
{
    if (!m_found || m_closed)
        return;
    const QString code = Edit1->text().trimmed();
    QSqlQuery q;
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID, C_ID, C_Name, B_EmployeeAut_ID, disFAAut_ID FROM B_Client"
                                  " WHERE C_ID = ?"),
                   {code}, &q)) {
        Messenger::current().error(m_db.lastError());
        return;
    }
    int count = 0;
    QSqlRecord found;
    while (q.next()) {
        if (++count == 1)
            found = q.record();
    }
    if (code.isEmpty() || count != 1) {
        message(QStringLiteral("1090"));
        Edit1->clear();
        return;
    }
    QString set = QStringLiteral("C_Name = ?, V_ID = ?, tcB_EmployeeAut_ID = ?");
    QVariantList values{found.value(2).toString(), found.value(1).toString(), nullIfZero(found.value(3).toLongLong())};
    if (found.value(4).toLongLong() != 0) {
        set += QStringLiteral(", disFAAut_ID = ?");
        values << found.value(4).toLongLong();
    }
    if (!writeHeader(set, values))
        return;
    Recalculate();
    loadMember();
}

void TFrmGath::sbtClientClick()
{
    if (!m_found || m_closed || !selectClient)
        return;
    const auto choice = selectClient(this, 0);
    if (!choice || choice->id < 0)
        return;
    QSqlQuery q;
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID, C_Name, B_EmployeeAut_ID, disFAAut_ID FROM B_Client WHERE Aut_ID = ?"),
                   {choice->id}, &q)) {
        Messenger::current().error(m_db.lastError());
        return;
    }
    if (!q.next())
        return;
    QString set = QStringLiteral("C_Name = ?, CAut_ID = ?, tcB_EmployeeAut_ID = ?");
    QVariantList values{q.value(1).toString(), q.value(0).toLongLong(), nullIfZero(q.value(2).toLongLong())};
    if (q.value(3).toLongLong() != 0) {
        set += QStringLiteral(", disFAAut_ID = ?");
        values << q.value(3).toLongLong();
    }
    q.finish();
    if (!writeHeader(set, values))
        return;
    Recalculate();
    loadClient();
}

void TFrmGath::bsSkinSpeedButton10Click()
{
    if (!m_found || m_closed)
        return;
    if (bsSkinSpeedButton10->text() == kLineDiscount) {
        const int row = DBGrid1->currentIndex().row();
        if (row < 0 || row >= m_detail->rowCount())
            return;
        auto field = [&](const char *name) {
            return m_detail->index(row, DBGrid1->columnForField(QLatin1String(name))).data();
        };
        if (field("isZJ").toInt() != 0)
            return;
        const qint64 lineId = field("Aut_ID").toLongLong();
        const QString dishName = field("C_Name").toString();
        const auto reason = askReason();
        if (!reason || !inputText)
            return;
        const auto answer = inputText(this, kLineDiscount, QStringLiteral("1"), QStringLiteral("0"));
        if (!answer)
            return;
        QString text = answer->trimmed();
        if (text.isEmpty())
            text = QStringLiteral("1");
        auto factor = Money::parse(text);
        if (!factor) {
            notANumber(text);
            return;
        }
        if (*factor > Money::fromInt(1)) {
            factor = Money::fromInt(1);
            text = QStringLiteral("1");
        }
        // The line's amount follows its factor at once; the recalculation then prices it by its own rule.
        const Money billable = Money::fromDb(field("Amount")) - Money::fromDb(field("SongAmount"))
                               - Money::fromDb(field("TuiAmount")) - Money::fromDb(field("FeiAmount"));
        const Money total = billable.mul(Money::fromDb(field("SPrice"))).mul(*factor);
        QSqlQuery q;
        if (!m_db.exec(QStringLiteral("UPDATE XFDetail SET disMemo = ?, isTJ = 1, disCount = ?, Total = ?"
                                      " WHERE Aut_ID = ? AND XFMasterAut_ID IN"
                                      " (SELECT Aut_ID FROM XFMaster WHERE Aut_ID = ? AND isFinish = 0)"),
                       {*reason, factor->toDb(), total.toDb(), lineId, m_billId}, &q)) {
            Messenger::current().error(m_db.lastError());
            return;
        }
        if (q.numRowsAffected() == 0) {
            reloadAfterClose();
            return;
        }
        Recalculate();
        writeLog(QStringLiteral("折扣"), dishName + QStringLiteral("修改折扣为: ") + text + QStringLiteral(" 操作"));
        return;
    }

    const QVariant defaultPlan = nullIfZero(m_opt.disFAAut_ID);
    switch (PageControl1->currentIndex()) {
    case PageMember:
        if (!writeHeader(QStringLiteral("V_ID = NULL, C_Name = '', disFAAut_ID = ?"), {defaultPlan}))
            return;
        Edit1->clear();
        Recalculate();
        loadMember();
        break;
    case PageCharge:
        if (!writeHeader(QStringLiteral("CAut_ID = 0, C_Name = '', disFAAut_ID = ?"), {defaultPlan}))
            return;
        Recalculate();
        loadClient();
        break;
    default: {
        QString error;
        const auto rows = CheckoutClose::LoadPaymentRows(m_db, m_billId, &error);
        if (!rows) {
            Messenger::current().error(error);
            return;
        }
        m_payments = *rows;
        fillPayments();
        m_receivable = Money::fromDb(m_head.value(QStringLiteral("Total")));
        m_received = CheckoutClose::Received(m_payments);
        UpdateChangeLabels();
        break;
    }
    }
}

void TFrmGath::cbtGathClick()
{
    if (!m_found || m_closed)
        return;
    if (m_requestMode) {
        // The first press with the option GathMD asks for the bill only.
        if (!planAndModeChosen())
            return;
        if (message(QStringLiteral("1162"), true)) {
            const auto r = CheckoutClose::RequestBill(m_db, m_clock, headText("R_ID"), m_billNo);
            if (!r.ok())
                Messenger::current().error(r.error);
            if (refreshTableMap)
                refreshTableMap();
        }
        cbtGath->setProperty("requested", true);
        cbtGath->setEnabled(false);
        return;
    }

    PageControl1->setCurrentIndex(PagePay);
    const auto invoiceTotal = ticketTotal();
    if (!invoiceTotal)
        return;
    CheckoutClose::CloseRequest req;
    req.billId = m_billId;
    req.payments = m_payments;
    req.coupons = m_coupons;
    req.changeMode = m_changeMode;
    req.gathRemark = edtGathRemark->text();
    req.isTicket = cbTicket->isChecked();
    req.ticketNo = edtTicketNo->text().trimmed();
    req.ticketTotal = *invoiceTotal;
    req.operatorId = OperatorId;
    req.operatorName = OperatorName;
    req.shiftId = ShiftId;
    req.shiftOnThisMachine = zq::core::CashierShifts::IsShiftOnThisMachine(m_opt, ShiftId);

    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto r = CheckoutClose::Close(m_db, m_clock, req);
    QApplication::restoreOverrideCursor();
    if (!r.ok()) {
        refusal(r.messageId, r.message, r.error);
        if (r.status == CheckoutClose::Status::AlreadyClosed)
            reloadAfterClose();
        return;
    }

    // Committed: only now the tables change, the drawer opens and the receipt prints.
    checkedOut();
    QString drawer;
    if (!CashDrawer::Open(AppPath, m_opt.OpenBox, m_opt.BoxFile, &drawer) && !drawer.isEmpty())
        Messenger::current().error(drawer);
    reloadAfterClose();
    if (printWithDefaultTemplate)
        printWithDefaultTemplate(this, 999);
}

// What a service refused with: its numbered message, else its plain text, else the error.
void TFrmGath::refusal(const QString &messageId, const QString &text, const QString &error)
{
    if (!messageId.isEmpty())
        message(messageId);
    else if (!text.isEmpty())
        plain(text);
    else if (!error.isEmpty())
        Messenger::current().error(error);
}

void TFrmGath::checkedOut()
{
    QString error;
    if (!CheckoutClose::SetCheckedOutTables(m_db, m_clock, m_billNo, m_opt.isClearRoom, &error))
        Messenger::current().error(error);
    if (refreshTableMap)
        refreshTableMap();
}

void TFrmGath::sbtGuaZhangClick()
{
    if (!m_found || m_closed)
        return;
    if (!zq::core::CashierShifts::IsShiftOnThisMachine(m_opt, ShiftId)) {
        message(QStringLiteral("1156"));
        return;
    }
    if (lblClientName->text().trimmed().isEmpty()) {
        plain(QStringLiteral("请选择挂账客户！"));
        return;
    }
    if (!message(QStringLiteral("1062"), true))
        return;
    const auto invoiceTotal = ticketTotal();
    if (!invoiceTotal)
        return;

    ChargeAccount::Request req;
    req.billId = m_billId;
    req.operatorName = OperatorName;
    req.shiftId = ShiftId;
    req.coupons = m_coupons;
    // The invoice fields and the receipt remark go with the charge, or not at all.
    req.held = ChargeAccount::Request::HeldFields{cbTicket->isChecked(), edtTicketNo->text().trimmed(), *invoiceTotal,
                                                  edtGathRemark->text(), m_changeMode};
    const ChargeAccount::Result r = ChargeAccount::Charge(m_db, m_clock, req);
    switch (r.status) {
    case ChargeAccount::Status::Charged:
        checkedOut();
        reloadAfterClose();
        return;
    case ChargeAccount::Status::BillClosed:
        reloadAfterClose();
        return;
    case ChargeAccount::Status::DbError:
        message(QStringLiteral("1037"));
        if (!r.error.isEmpty())
            Messenger::current().error(r.error);
        return;
    default:
        refusal(r.messageId, r.message);
        return;
    }
}

void TFrmGath::bsSkinSpeedButton12Click()
{
    if (!m_found || m_closed)
        return;
    if (m_coupons.size() >= m_opt.TicketNum) {
        message(QStringLiteral("1098"));
        return;
    }
    const QString number = softKeypad ? softKeypad(this, QString()).value_or(QString()).trimmed() : QString();
    if (number.isEmpty())
        return;
    const auto r = Coupons::Redeem(m_db, m_clock, m_opt.TicketNum, m_coupons, number);
    switch (r.status) {
    case Coupons::RedeemStatus::Accepted:
        m_coupons.append(r.row);
        fillCoupons();
        Recalculate();
        return;
    case Coupons::RedeemStatus::DbError:
        Messenger::current().error(r.error);
        return;
    default:
        refusal(r.messageId);
        return;
    }
}

void TFrmGath::bsSkinSpeedButton11Click()
{
    if (!m_found || m_closed || m_coupons.isEmpty())
        return;
    int row = gridTicket->currentIndex().row();
    if (row < 0 || row >= m_coupons.size())
        row = m_coupons.size() - 1;
    m_coupons.removeAt(row);
    fillCoupons();
    Recalculate();
}

void TFrmGath::GiftButtonClick(qint64 giftId)
{
    if (!m_found)
        return;
    const auto r = Coupons::GiveGift(m_db, m_clock, m_opt.GathLW, m_closed, m_receivable, giftId, m_billNo);
    switch (r.status) {
    case Coupons::GiftStatus::Added:
        m_gifts.append(r.row);
        fillGifts();
        gridGift->setCurrentIndex(m_gift->index(m_gifts.size() - 1, gridGift->columnForField(QStringLiteral("L_Name"))));
        return;
    case Coupons::GiftStatus::DbError:
        Messenger::current().error(r.error);
        return;
    default:
        refusal(r.messageId);
        return;
    }
}

void TFrmGath::bsSkinSpeedButton6Click()
{
    const int row = gridGift->currentIndex().row();
    if (row < 0 || row >= m_gifts.size() || m_gifts.at(row).saved())
        return;
    if (!softKeypad)
        return;
    const QString text = softKeypad(this, QString()).value_or(QString()).trimmed();
    if (text.isEmpty())
        return;
    if (!Coupons::SetGiftQuantity(m_gifts[row], text)) {
        notANumber(text);
        return;
    }
    fillGifts();
}

void TFrmGath::bsSkinSpeedButton7Click()
{
    if (!m_found)
        return;
    QString error;
    if (!Coupons::SaveGifts(m_db, m_billNo, m_gifts, &error)) {
        message(QStringLiteral("1037"));
        return;
    }
    fillGifts();
    message(QStringLiteral("1080"));
}

void TFrmGath::bsSkinSpeedButton9Click()
{
    const int row = gridGift->currentIndex().row();
    if (row < 0 || row >= m_gifts.size())
        return;
    m_gifts.removeAt(row);
    fillGifts();
}

void TFrmGath::bsSkinSpeedButton1Click()
{
    if (openPrintDesigner)
        openPrintDesigner(this, 999, RightsMask);
    PageControl1->setFocus();
}

void TFrmGath::bsSkinSpeedButton2Click()
{
    if (openPrintDesigner)
        openPrintDesigner(this, 998, RightsMask);
    PageControl1->setFocus();
}

void TFrmGath::bsSkinSpeedButton3Click()
{
    // The consumption slip lists only the ways that were paid.
    fillPayments(true);
    if (openPrintDesigner)
        openPrintDesigner(this, 997, RightsMask);
    fillPayments(false);
    PageControl1->setFocus();
}

void TFrmGath::bsSkinSpeedButton4Click()
{
    QString problem;
    if (!CashDrawer::Open(AppPath, m_opt.OpenBox, m_opt.BoxFile, &problem) && !problem.isEmpty())
        Messenger::current().error(problem);
}

void TFrmGath::sbtQuitClick()
{
    reject();
}

void TFrmGath::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key >= Qt::Key_F4 && key <= Qt::Key_F9 && event->modifiers() == Qt::NoModifier) {
        QWidget *focus = QApplication::focusWidget();
        bool inGrid = false;
        for (QWidget *grid : std::initializer_list<QWidget *>{gridPay, gridTicket, gridLedger, gridGift})
            inGrid = inGrid || (focus && (focus == grid || grid->isAncestorOf(focus)));
        if (!inGrid) {
            PageControl1->setCurrentIndex(key - Qt::Key_F4);
            event->accept();
            return;
        }
    }
    TFrmBase::keyPressEvent(event);
}

#include "moc_FrmGath.cpp"
