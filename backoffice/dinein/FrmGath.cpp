// The window itself: its hooks, the one way to open it, its pages and button
// panels, the top bar's print and drawer commands and the keys. Opening and
// showing the bill: FrmGathBill.cpp; payment: FrmGathPayment.cpp; the commands
// that change what the bill comes to: FrmGathPricing.cpp; gifts: FrmGathGifts.cpp.
#include "FrmGath.h"

#include "AppPaths.h"
#include "CanYinPublic.h"
#include "DM.h"
#include "DataGrid.h"
#include "FrmGathParts.h"
#include "Messenger.h"
#include "Modules.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

using zq::core::Messenger;
using zq::core::ModuleDispatcher;
using namespace zq::dinein;
using namespace zq::dinein::gathparts;

// Class-wide and shared by all checkout windows, these hooks start out empty. Calling an empty
// std::function throws std::bad_function_call, so a caller has to test the hook first, as the
// print commands below do before openPrintDesigner.
std::function<std::optional<QString>(QWidget *, int)> TFrmGath::authorise;
std::function<QString(QWidget *, bool, bool, bool)> TFrmGath::swipeMemberCard;
std::function<std::optional<ClientChoice>(QWidget *, int)> TFrmGath::selectClient;
std::function<std::optional<QString>(QWidget *, const QString &)> TFrmGath::softKeypad;
std::function<std::optional<QString>(QWidget *, const QString &)> TFrmGath::softKeypadCode;
std::function<std::optional<QString>(QWidget *, const QString &, const QString &, const QString &)>
    TFrmGath::inputText;
std::function<void(QWidget *, int, int)> TFrmGath::openPrintDesigner;
std::function<bool(QWidget *, int)> TFrmGath::printWithDefaultTemplate;
std::function<void()> TFrmGath::refreshTableMap;
// One value for the whole program: changing it affects the next drawer command of windows that are
// already open too.
int TFrmGath::drawerTimeoutMs = CashDrawer::DefaultTimeoutMs;

// The database, clock and options are kept as references, so they must outlive the window. No bill
// is read here, because BillNo and RoomId are assigned by the opener after construction; the
// constructor just makes empty models and the widgets that show them.
TFrmGath::TFrmGath(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options, QWidget *parent)
    : TFrmBase(parent), m_db(db), m_clock(clock), m_opt(options)
{
    using zq::core::golPub;
    // Without golPub the operator fields stay empty and ShiftId stays 0; the program folder alone
    // gets a substitute, from zq::appDir().
    if (golPub) {
        OperatorId = golPub->OperatorId;
        OperatorName = golPub->OperatorName;
        ShiftId = golPub->ShiftId;
        AppPath = golPub->AppPath;
    } else {
        AppPath = zq::appDir();
    }

    // The models have to exist before buildUi(), because the page builders hand these pointers to
    // the grids and lookups and the pointers hold nothing usable until now. The names matter as
    // well: the print dialog takes the window's named models as its data sets, so renaming one can
    // leave a print template without its data.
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

// Blocks until the window is closed. When golPub or DM is missing it returns without a message,
// since there is then neither a connection nor a set of rights to work with.
void TFrmGath::openChecked(QWidget *parent, const QString &billNo, const QString &roomId)
{
    using namespace zq::core;
    if (!golPub || !DM)
        return;
    // The mask is fetched once and used twice: for the Save check here, and as the window's
    // RightsMask, which the print commands pass on to the print dialog.
    const int mask = golPub->GetRightsMask(RightsTag);
    if (!ModuleDispatcher::HasRight(ModuleDispatcher::Save, mask, true))
        return;
    // exec() runs its own event loop, in which the parent can be destroyed and take this child
    // window with it. QPointer then turns null and the delete after exec() does nothing; a plain
    // pointer would be deleted a second time.
    QPointer<TFrmGath> w = new TFrmGath(DM->DBCon, golPub->clock(), *golPub, parent);
    // What the window needs from its opener is set before exec(), which does not return until the
    // window has closed.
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
    // The three marks begin hidden and take no room in the top bar until one is shown.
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
    // Each entry becomes a caption and value pair, five pairs to a row. Entry 7, the room charge,
    // goes to row 7 / 5 = 1 and, as 7 % 5 = 2, to columns 4 and 5. The order of the entries is
    // therefore the layout: inserting one shifts all that follow. GathRate has an empty caption,
    // so its value stands alone.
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
        // The key does double duty: it finds the label in m_headLabels, and with "lbl" in front it
        // is the label's object name. Changing a key in the table changes both.
        m_headLabels.insert(key, value);
        head->addWidget(caption, i / 5, (i % 5) * 2);
        head->addWidget(value, i / 5, (i % 5) * 2 + 1);
        ++i;
    }
    // After the loop i is 20, so this box opens row 4 in column 1, under the values of the first
    // pair in each row. Its column 0 stays empty.
    edtGathTotal = new QLineEdit(this);
    edtGathTotal->setObjectName(QStringLiteral("edtGathTotal"));
    edtGathTotal->setReadOnly(true);
    head->addWidget(edtGathTotal, i / 5, (i % 5) * 2 + 1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // The order of these calls must match enum Page, because pages are addressed by index. The
    // function keys depend on it too: keyPressEvent() turns F4 into index 0 and F9 into index 5,
    // so moving a tab also moves its key.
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
    // Connected after the tabs are added, since adding the first tab to an empty QTabWidget
    // already emits currentChanged and would run updateClearCaption() on a half-built window.
    // PageControl2 also does not exist until buildContentPage() has run. Both tab sets are
    // watched, so a change of the inner page refreshes the caption as a change of the outer one
    // does.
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
    // The four waivers share one slot, which is not told which box was clicked. clicked is emitted
    // for the user's action and not for setChecked(), so code can set the boxes from a bill
    // without starting the slot; toggled would fire in both cases.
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
    // The invoice fields follow the same rule as the waivers: clicked and textEdited report what
    // the user does, while setChecked() and setText() from code do not come back into
    // fillMaster(). With textEdited it runs at each edit, not when the field is left.
    connect(cbTicket, &QCheckBox::clicked, this, [this] { fillMaster(); });
    connect(edtTicketNo, &QLineEdit::textEdited, this, [this] { fillMaster(); });
    connect(edtTicketTotal, &QLineEdit::textEdited, this, [this] { fillMaster(); });
    connect(edtGathRemark, &QLineEdit::textEdited, this, [this] { fillMaster(); });

    auto *upper = new QHBoxLayout;
    upper->addWidget(gbWaivers);
    upper->addLayout(invoice, 1);

    payPanel = new QScrollArea(page);
    payPanel->setObjectName(QStringLiteral("payPanel"));
    // An empty content widget, owned by the scroll area from here on. buildPaymentButtons() uses
    // it as the parent of its buttons and so relies on it being there.
    payPanel->setWidget(new QWidget);
    payPanel->setFixedHeight(120);
    payPanel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The two arrow buttons come back through the pointer arguments, which set the members
    // btnPayUp and btnPayDown.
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
    // The tags run 0, 1, 2 in the order of this list, so reordering the buttons changes the number
    // each one sends to sbtZSClick(). The lambda copies tag; a reference would point at a local
    // variable that is gone once this method returns. A checkable button has already flipped its
    // own checked state when the slot starts.
    for (QPushButton *b : {sbtZS, sbtML, sbtXF}) {
        b->setCheckable(true);
        b->setProperty("Tag", tag);
        modes->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, tag] { sbtZSClick(tag); });
        ++tag;
    }

    // value is a reference to the member pointer, so the call itself fills in lblReceivable,
    // lblReceived and the others, while the return value is the group box around the label. Each
    // amount reads "0" until something else is written to it.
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
    // The button and the Enter key in the card field take the same path, so a typed card text is
    // handled alike whichever is used.
    connect(sbtVIP, &QPushButton::clicked, this, &TFrmGath::sbtVIPClick);
    connect(Edit1, &QLineEdit::returnPressed, this, &TFrmGath::sbtVIPClick);

    auto *data = new QGridLayout;
    // The table holds the addresses of this window's label members, and the loop stores each new
    // label through them. It must not be made static like the table in buildUi(): a second window
    // would then write its labels into the members of the first.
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
    // This button belongs to the page and not to gbClient, so disabling or hiding the client box
    // leaves it usable for picking a client.
    sbtClient = makeButton(page, QStringLiteral("sbtClient"), QStringLiteral("选择客户"));
    sbtGuaZhang = makeButton(gbClient, QStringLiteral("sbtGuaZhang"), QStringLiteral("挂账"));
    btnPrintCharge = makeButton(gbClient, QStringLiteral("btnPrintCharge"), QStringLiteral("打印挂账单"));
    cbGZ = new QCheckBox(QStringLiteral("可挂帐"), gbClient);
    cbGZ->setObjectName(QStringLiteral("cbGZ"));
    // Makes the box read-only without the grey look of a disabled one: clicks pass through it and
    // it cannot take the focus, which keeps the space bar from toggling it. setChecked() from code
    // still works.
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
        // Two caption and value pairs to a row: entry 4, the total points, lands in row 4 / 2 = 2,
        // columns 0 and 1. The seventh entry has row 3 to itself.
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
    // The same slot as the charge slip button in the top bar, so both print under one tag and a
    // change there applies to both.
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
    // Made without a parent because setWidget() hands it to the scroll area, which then owns and
    // deletes it. It remains empty until buildPlanButtons() fills it.
    planPanel = new QWidget;
    planPanel->setObjectName(QStringLiteral("planPanel"));
    auto *scroll = new QScrollArea(page);
    scroll->setWidget(planPanel);
    // activated reports a choice made by the user, even when the current entry is picked again.
    // Selecting an entry from code does not emit it, so the lookup can be set to the bill's plan
    // without changing the bill; currentIndexChanged would not keep the two apart.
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
    // The id is read from column 0 of the chosen row and passed by value, so it stays good even if
    // the model is refilled while the choice is being handled.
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
    // Replaces the whole set, so it can be called again whenever m_payments changes. The old
    // buttons are destroyed at once and the list is cleared straight after, as it would otherwise
    // hold dangling pointers. Because nothing is deferred, this should not run from inside a click
    // of one of these buttons.
    qDeleteAll(payButtons);
    payButtons.clear();
    for (const PaymentRow &row : std::as_const(m_payments)) {
        QPushButton *b = makeButton(payPanel->widget(), QStringLiteral("btnPay%1").arg(row.id), row.name);
        b->setProperty("Aut_ID", row.id);
        // The click handler keeps a copy of the id instead of the row or its position. The
        // reference row ends with the loop step, and a position would go wrong if m_payments were
        // reordered or filled anew.
        const qint64 id = row.id;
        connect(b, &QPushButton::clicked, this, [this, id] { PaymentButtonClick(id); });
        payButtons << b;
    }
    // The viewport's width leaves out a vertical scroll bar that takes up room, so it is the space
    // the buttons really have.
    placeButtons(payPanel->widget(), payButtons, 120, 50, 120, payPanel->viewport()->width());
}

void TFrmGath::buildPlanButtons()
{
    // Plans and modes differ in model, panel, name prefix, click handler and margin alone; the
    // building itself is shared. The handler is passed as a member function pointer, so both kinds
    // of button end in the same method as their lookup box.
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
    // An empty model leaves the panel without buttons, since the old ones are already gone. The id
    // becomes part of the object name, so ids have to be unique within a model for the buttons to
    // be told apart by name.
    for (int r = 0; r < model->rowCount(); ++r) {
        const qint64 id = model->index(r, 0).data().toLongLong();
        QPushButton *b = makeButton(panel, prefix + QString::number(id), model->index(r, 1).data().toString());
        connect(b, &QPushButton::clicked, this, [this, click, id] { (this->*click)(id); });
        buttons << b;
    }
    // The width offered is two thirds of the tab control less the margin, and at least one button
    // wide. At a width of 1000 that is 666 - 20 = 646 for plans and 626 for modes; at 220 the
    // plans would get 146 - 20 = 126, so 150 is used instead.
    placeButtons(panel, buttons, 150, 60, 150, qMax(150, PageControl1->width() * 2 / 3 - margin));
}

// ---------------------------------------------------------------------------
// Messages

bool TFrmGath::message(const QString &id, bool confirm)
{
    if (ModuleDispatcher::showMessage)
        return ModuleDispatcher::showMessage(id, confirm);
    // With no message hook nothing can be asked. A notice counts as shown and gives true, while a
    // question gives false, so an action that needs a yes is not carried out unasked.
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

// What a service refused with: its numbered message, else its plain text, else the error.
void TFrmGath::refusal(const QString &messageId, const QString &text, const QString &error)
{
    // Just the first filled argument is shown, in this order, so one refusal never raises two
    // messages: given both an id and a text, the text is dropped. The kinds differ as well, a
    // plain text appearing as information and an error as an error. If all three are empty the
    // user sees nothing.
    if (!messageId.isEmpty())
        message(messageId);
    else if (!text.isEmpty())
        plain(text);
    else if (!error.isEmpty())
        Messenger::current().error(error);
}

// ---------------------------------------------------------------------------
// Top bar and keys

void TFrmGath::bsSkinSpeedButton1Click()
{
    // A receipt lists the ways that were paid, as the consumption slip does.
    fillPayments(true);
    // The payment rows are narrowed first because the dialog prints from the window's models as
    // they stand. With no hook set nothing is printed, yet the list is still put back below.
    if (openPrintDesigner)
        openPrintDesigner(this, 999, RightsMask);
    // Brings the unpaid ways back into the list. This relies on the print hook returning after it
    // has finished with the data; a dialog that stayed open would print the full list.
    fillPayments(false);
    // Takes the focus off the clicked button, so that a stray press of the space bar does not
    // start the print again.
    PageControl1->setFocus();
}

void TFrmGath::bsSkinSpeedButton2Click()
{
    // Unlike the other two slips, this one leaves the payment rows as they are, so there is
    // nothing to restore afterwards.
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
    // Two results pass in silence: the drawer opened, or it did not and no problem was given. An
    // error appears when Open() returns false and has also filled in a text.
    if (!CashDrawer::Open(AppPath, m_opt.OpenBox, m_opt.BoxFile, &problem, drawerTimeoutMs) && !problem.isEmpty())
        Messenger::current().error(problem);
}

void TFrmGath::sbtQuitClick()
{
    // Ends the exec() in openChecked(), which then deletes the window along with any amounts not
    // yet committed.
    reject();
}

void TFrmGath::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // The modifiers must be exactly none, which leaves combinations such as Alt+F4 to their usual
    // meaning.
    if (key >= Qt::Key_F4 && key <= Qt::Key_F9 && event->modifiers() == Qt::NoModifier) {
        QWidget *focus = QApplication::focusWidget();
        bool inGrid = false;
        // A key that a grid does not use travels up to this window, so the grids have to be
        // excluded by where the focus is. The ancestor test is needed because the focus may sit on
        // a child of the grid, such as a cell editor. With no focus widget at all the key counts
        // as outside the grids.
        for (QWidget *grid : std::initializer_list<QWidget *>{gridPay, gridTicket, gridLedger, gridGift})
            inGrid = inGrid || (focus && (focus == grid || grid->isAncestorOf(focus)));
        if (!inGrid) {
            // F5 gives index 1, the payment page, and F9 gives 5, the mode page. The gift page has
            // index 6 and no key in this range.
            PageControl1->setCurrentIndex(key - Qt::Key_F4);
            event->accept();
            return;
        }
    }
    // Other keys, and F4 to F9 pressed inside one of the four grids, keep the base window's
    // handling.
    TFrmBase::keyPressEvent(event);
}

#include "moc_FrmGath.cpp"
