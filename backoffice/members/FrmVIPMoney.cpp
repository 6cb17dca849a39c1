/*
 * Implements the stored-value card dialogs: recharging a card, looking one up with its history,
 * and editing the card settings. The first two share a base that loads settings and bonus rules,
 * finds members by number or by swiped card, and passes each result through showMembers to the
 * virtual membersChanged, where the derived form refreshes its own widgets. Both act on a card
 * only when exactly one member was found. Reads and writes go through StoredValueDesk, and
 * handlers that change data first check the window's RightsMask. Swiping, receipt printing,
 * password entry and file choice are replaceable function objects.
 */
#include "FrmVIPMoney.h"

#include "AdminGate.h"
#include "AppPaths.h"
#include "DataSet.h"
#include "PrintHelpers.h"
#include "Report.h"
#include "CanYinPublic.h"
#include "Clock.h"
#include "DataGrid.h"
#include "FrmBaseVIPSK.h"
#include "GridLayouts.h"
#include "Messenger.h"
#include "ValueRights.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace zq;
using namespace zq::members;

namespace {

// The result matters only when confirm is true: it is then the user's answer to a question, as in
// btnRuleDeleteClick. Note that showNumberedMessage takes confirm before parent, the reverse of
// this helper.
bool say(const QString &id, QWidget *parent, bool confirm = false)
{
    return core::showNumberedMessage(id, confirm, parent);
}

// A right missing from the window's mask is refused with "1064".
bool allowed(int bit, int mask, QWidget *parent)
{
    if (rights::has(mask, bit))
        return true;
    say(QStringLiteral("1064"), parent);
    return false;
}

// Without the global object the name is empty, and Recharge is then called with an empty operator.
QString operatorName()
{
    return core::golPub ? core::golPub->OperatorName : QString();
}

// Uses the application's clock when the global object exists and falls back to the system clock,
// so a recharge takes its time from the same source as the rest of the program.
const Clock &deskClock()
{
    return core::golPub ? core::golPub->clock() : Clock::system();
}

QLabel *valueLabel(QWidget *parent, const QString &name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    // Selectable text lets the operator copy a card number or phone number out of a read-only
    // label.
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Read-only unless asked otherwise, because QStandardItem is editable by default. The model that
// receives the item takes ownership of it.
QStandardItem *item(const QString &text, bool editable = false)
{
    auto *i = new QStandardItem(text);
    i->setEditable(editable);
    return i;
}

// The order has to match the header labels and the item lists in loadRules and btnRuleAddClick,
// since cells are filled by position but read back by these names. RuleColumns is the count, 5.
enum RuleColumn { RuleId, RuleName, RuleThreshold, RuleBonus, RuleRemark, RuleColumns };

} // namespace

// --- MemberCardBox -----------------------------------------------------------

MemberCardBox::MemberCardBox(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cardBox"));
    auto *form = new QFormLayout(this);
    // The label pointer is taken by reference, so the call fills the member variable itself as
    // well as adding the form row.
    const auto add = [&](QLabel *&l, const char *name, const QString &caption) {
        l = valueLabel(this, QString::fromLatin1(name));
        form->addRow(caption, l);
    };
    add(lblCode, "lblCode", QStringLiteral("卡号"));
    add(lblName, "lblName", QStringLiteral("姓名"));
    add(lblState, "lblState", QStringLiteral("使用状态"));
    add(lblBirth, "lblBirth", QStringLiteral("出生日期"));
    add(lblDocument, "lblDocument", QStringLiteral("证件号码"));
    add(lblTel, "lblTel", QStringLiteral("电话"));
    add(lblMobile, "lblMobile", QStringLiteral("手机"));
    add(lblBalance, "lblBalance", QStringLiteral("卡内余额"));
    add(lblSpent, "lblSpent", QStringLiteral("消费金额"));
    add(lblPoints, "lblPoints", QStringLiteral("积分"));
    add(lblLastVisit, "lblLastVisit", QStringLiteral("最后消费"));
}

// A null pointer blanks every field, which is how "none found" and "several found" are displayed.
// The values are copied into the labels and the pointer is not kept.
void MemberCardBox::setMember(const MemberCard *m)
{
    lblCode->setText(m ? m->code : QString());
    lblName->setText(m ? m->name : QString());
    lblState->setText(m ? m->useState : QString());
    // The validity test turns a missing birth date into a blank field; the last visit is treated
    // the same way.
    lblBirth->setText(m && m->birthDate.isValid() ? m->birthDate.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    lblDocument->setText(m ? m->document : QString());
    lblTel->setText(m ? m->tel : QString());
    lblMobile->setText(m ? m->mobile : QString());
    lblBalance->setText(m ? m->balance.toString() : QString());
    lblSpent->setText(m ? m->spent.toString() : QString());
    lblPoints->setText(m ? m->points.toString() : QString());
    lblLastVisit->setText(m && m->lastVisit.isValid() ? m->lastVisit.toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                                      : QString());
}

// --- TFrmBaseVIPMoneyBase --------------------------------------------------------

std::function<QString(QWidget *parent)> TFrmBaseVIPMoneyBase::swipeCard = [](QWidget *parent) {
    // An empty string means that no card was read, and both callers stop on it. They also test the
    // function object itself, so it may be set to an empty one.
    return zq::dinein::SwipeMemberCard(parent, true, true, false);
};

// Builds the two shared pages. Derived constructors rely on this structure: they fetch the card
// page as tab 0 and the rule page as tab 1, and cast the layouts to QVBoxLayout, so a different
// tab order or layout type here breaks them.
TFrmBaseVIPMoneyBase::TFrmBaseVIPMoneyBase(Db &db, bool editableRules, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    auto *top = new QVBoxLayout(this);
    pcTop = new QTabWidget(this);
    pcTop->setObjectName(QStringLiteral("pcTop"));
    top->addWidget(pcTop, 1);

    auto *cardPage = new QWidget(pcTop);
    auto *cardLayout = new QVBoxLayout(cardPage);
    auto *readBox = new QGroupBox(QStringLiteral("读卡操作"), cardPage);
    auto *readRow = new QHBoxLayout(readBox);
    btnReadCard = makeButton(readBox, QStringLiteral("btnReadCard"), QStringLiteral("读卡"));
    edtCardNo = new QLineEdit(readBox);
    edtCardNo->setObjectName(QStringLiteral("edtCardNo"));
    btnFind = makeButton(readBox, QStringLiteral("btnFind"), QStringLiteral("查找"));
    readRow->addWidget(btnReadCard);
    readRow->addWidget(new QLabel(QStringLiteral("卡号"), readBox));
    readRow->addWidget(edtCardNo, 1);
    readRow->addWidget(btnFind);
    cardLayout->addWidget(readBox);
    auto *infoBox = new QGroupBox(QStringLiteral("卡内容信息"), cardPage);
    auto *infoLayout = new QVBoxLayout(infoBox);
    cardBox = new MemberCardBox(infoBox);
    infoLayout->addWidget(cardBox);
    cardLayout->addWidget(infoBox, 1);
    pcTop->addTab(cardPage, QStringLiteral("【读卡信息】"));

    auto *rulePage = new QWidget(pcTop);
    rulePage->setObjectName(QStringLiteral("rulePage"));
    auto *ruleLayout = new QVBoxLayout(rulePage);
    m_rules = new QStandardItemModel(0, RuleColumns, this);
    m_rules->setObjectName(QStringLiteral("VIPMoneyCL"));
    m_rules->setHorizontalHeaderLabels({QStringLiteral("Aut_ID"), QStringLiteral("优惠说明"), QStringLiteral("充值金额"),
                                        QStringLiteral("优惠金额"), QStringLiteral("备注")});
    grdRules = new widgets::DataGrid(rulePage);
    grdRules->setObjectName(QStringLiteral("grdRules"));
    grdRules->setModel(m_rules);
    // The id stays in the model though the user cannot see it, because saving and deleting read it
    // back from the row.
    grdRules->setColumnHidden(RuleId, true);
    // loadRules creates editable cells for both forms, so the read-only form has to block editing
    // at the grid.
    if (!editableRules)
        grdRules->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ruleLayout->addWidget(grdRules, 1);
    ruleLayout->addWidget(new QLabel(QStringLiteral("请充值金额从小到大增加"), rulePage));
    pcTop->addTab(rulePage, QStringLiteral("【充值优惠策略】"));

    // The button is created and connected here but not put in a layout; each derived form adds it
    // to its own bottom bar.
    cbtClose = makeButton(this, QStringLiteral("cbtClose"), QStringLiteral("关闭"));
    connect(cbtClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnFind, &QPushButton::clicked, this, &TFrmBaseVIPMoneyBase::btnFindClick);
    connect(edtCardNo, &QLineEdit::returnPressed, this, &TFrmBaseVIPMoneyBase::btnFindClick);
    connect(btnReadCard, &QPushButton::clicked, this, &TFrmBaseVIPMoneyBase::btnReadCardClick);
    resize(720, 560);
}

// Returns the single match or null. With two matches the result is null as well, so the card box
// stays blank and a recharge is refused instead of picking one of them. The pointer leads into
// m_members and must not be used after the next showMembers.
const MemberCard *TFrmBaseVIPMoneyBase::member() const
{
    return m_members.size() == 1 ? &m_members.first() : nullptr;
}

// Reads the settings before anything that depends on them. If that fails, the error is shown and
// the form goes on with the values already in m_settings.
void TFrmBaseVIPMoneyBase::FormShow()
{
    QString error;
    const auto s = StoredValueDesk::Settings(m_db, &error);
    if (!s)
        core::Messenger::current().error(error, windowTitle());
    else
        m_settings = *s;
    // Cards must be read: the search by number is not offered.
    edtCardNo->setVisible(!m_settings.enquiryNeedsCard);
    btnFind->setVisible(!m_settings.enquiryNeedsCard);
    loadRules();
    // Passes the list back to itself: the members stay as they are, but the card box and the
    // derived form's widgets are refreshed through membersChanged. This cannot be left to the base
    // constructor, where a virtual call would not reach the derived class.
    showMembers(m_members);
}

// Replaces the whole table with the stored rules, so unsaved edits and new rows are lost. Returns
// false when the read failed.
bool TFrmBaseVIPMoneyBase::loadRules()
{
    QString error;
    const auto rules = StoredValueDesk::BonusRules(m_db, &error);
    // Done before the result is checked, so a failed read leaves an empty table and not rules that
    // may be out of date.
    m_rules->removeRows(0, m_rules->rowCount());
    if (!rules) {
        core::Messenger::current().error(error, windowTitle());
        return false;
    }
    // Amounts are written with toPlainString, unlike the toString used for labels, because
    // btnRuleSaveClick parses the cell text back into Money.
    for (const BonusRule &r : *rules) {
        m_rules->appendRow({item(QString::number(r.id)), item(r.name, true), item(r.threshold.toPlainString(), true),
                            item(r.bonus.toPlainString(), true), item(r.remark, true)});
    }
    return true;
}

// Searches by the typed number. A failed query leaves the current member on screen, whereas a
// successful query without a match passes an empty list on and clears it.
void TFrmBaseVIPMoneyBase::btnFindClick()
{
    const QString code = edtCardNo->text().trimmed();
    if (code.isEmpty()) {
        say(QStringLiteral("1188"), this);
        return;
    }
    QString error;
    const auto found = StoredValueDesk::FindByCode(m_db, code, &error);
    if (!found) {
        core::Messenger::current().error(error, windowTitle());
        return;
    }
    showMembers(*found);
}

// Returns true as soon as something was found, even several members, so a caller that needs
// exactly one still has to check member().
bool TFrmBaseVIPMoneyBase::findByCardText(const QString &text)
{
    QString error;
    const auto found = StoredValueDesk::FindByCardText(m_db, text, &error);
    if (!found) {
        core::Messenger::current().error(error, windowTitle());
        // Clears the previous card after a failed lookup, so that a later action cannot fall on a
        // member other than the one just swiped.
        showMembers({});
        return false;
    }
    showMembers(*found);
    return !found->isEmpty();
}

void TFrmBaseVIPMoneyBase::btnReadCardClick()
{
    const QString text = swipeCard ? swipeCard(this) : QString();
    if (!text.isEmpty())
        findByCardText(text);
}

// The one place where m_members is replaced. The list must be set first, because both member() and
// the membersChanged overrides read it. Pointers obtained from member() earlier are no longer
// valid after this.
void TFrmBaseVIPMoneyBase::showMembers(const QVector<MemberCard> &found)
{
    m_members = found;
    cardBox->setMember(member());
    membersChanged();
}

// --- TFrmBaseVIPMoneyCZ ----------------------------------------------------------

std::function<void(QWidget *, const MemberCard &, const Money &, const dinein::RechargeResult &)>
    TFrmBaseVIPMoneyCZ::printReceipt = [](QWidget *, const MemberCard &member, const Money &amount,
                                          const dinein::RechargeResult &result) {
        // The template is looked for in the configured application path, or in the program's own
        // directory when that path is empty or there is no global object.
        const QString folder = core::golPub && !core::golPub->AppPath.isEmpty() ? core::golPub->AppPath : zq::appDir();
        const QString file = QDir(folder).filePath(QStringLiteral("CZPrint.rmf"));
        // No template file means no receipt and no message; a template that exists but does not
        // load is reported.
        if (!QFileInfo::exists(file))
            return;
        printing::Report report;
        if (!report.load(file)) {
            core::Messenger::current().error(report.userMessage(), QStringLiteral("打印"));
            return;
        }
        // Company details are added only when the global object exists; the receipt is still
        // printed without them.
        if (core::golPub) {
            const QVariantMap company = core::PrintHelpers::reportVariables(*core::golPub);
            for (auto it = company.cbegin(); it != company.cend(); ++it)
                report.setVariable(it.key(), it.value());
        }
        // The field names and the data set names set below are what the template refers to, so
        // renaming one here disconnects the matching field in CZPrint.rmf. Each row must list its
        // values in the order of the names.
        printing::DataSet vip({QStringLiteral("C_ID"), QStringLiteral("C_Name"), QStringLiteral("Money"),
                               QStringLiteral("RecordTotal")});
        vip.addRow(QVariantList{member.code, member.name, member.balance.toDb(), member.points.toDb()});
        printing::DataSet money({QStringLiteral("M_ID"), QStringLiteral("AddMoney"), QStringLiteral("SendMoney"),
                                 QStringLiteral("YMoney")});
        // One row for this recharge: entry number, amount paid in, bonus granted and the resulting
        // balance. Only the amount comes from the caller; the other three come from the recharge
        // result.
        money.addRow(QVariantList{result.entryNumber, amount.toDb(), result.bonus.toDb(), result.balanceAfter.toDb()});
        report.setDataSet(QStringLiteral("RMDBDataSetVIP"), vip);
        report.setDataSet(QStringLiteral("RMDBDataSetMoney"), money);
        if (!core::PrintOutput::current().print(report, QStringLiteral("充值单")))
            core::Messenger::current().error(core::printFailure(report), QStringLiteral("打印"));
    };

// Passes true for editableRules and then extends the base form: rule buttons above the grid, three
// tabs below it, and a bottom bar that takes in the base's close button.
TFrmBaseVIPMoneyCZ::TFrmBaseVIPMoneyCZ(Db &db, QWidget *parent) : TFrmBaseVIPMoneyBase(db, true, parent)
{
    setObjectName(QStringLiteral("FrmBaseVIPMoneyCZ"));
    setWindowTitle(QStringLiteral("储值卡充值"));
    auto *rulePage = pcTop->widget(1);
    auto *ruleButtons = new QHBoxLayout;
    btnRuleAdd = makeButton(rulePage, QStringLiteral("btnRuleAdd"), QStringLiteral("新增"));
    btnRuleCancel = makeButton(rulePage, QStringLiteral("btnRuleCancel"), QStringLiteral("取消"));
    btnRuleSave = makeButton(rulePage, QStringLiteral("btnRuleSave"), QStringLiteral("保存"));
    btnRuleDelete = makeButton(rulePage, QStringLiteral("btnRuleDelete"), QStringLiteral("删除"));
    for (auto *b : {btnRuleAdd, btnRuleCancel, btnRuleSave, btnRuleDelete})
        ruleButtons->addWidget(b);
    ruleButtons->addStretch(1);
    // Index 0 puts the buttons above the grid that the base constructor has already added.
    static_cast<QVBoxLayout *>(rulePage->layout())->insertLayout(0, ruleButtons);

    auto *top = static_cast<QVBoxLayout *>(layout());
    pcBottom = new QTabWidget(this);
    pcBottom->setObjectName(QStringLiteral("pcBottom"));
    auto *opPage = new QWidget(pcBottom);
    auto *opForm = new QFormLayout(opPage);
    edtAmount = new QLineEdit(QStringLiteral("0"), opPage);
    edtAmount->setObjectName(QStringLiteral("edtAmount"));
    memRemark = new QPlainTextEdit(opPage);
    memRemark->setObjectName(QStringLiteral("memRemark"));
    memRemark->setMaximumHeight(60);
    btnRecharge = makeButton(opPage, QStringLiteral("btnRecharge"), QStringLiteral("充值"));
    opForm->addRow(QStringLiteral("充值金额"), edtAmount);
    opForm->addRow(QStringLiteral("充值说明"), memRemark);
    opForm->addRow(QString(), btnRecharge);
    pcBottom->addTab(opPage, QStringLiteral("[充值操作]"));
    auto *printPage = new QWidget(pcBottom);
    auto *printRow = new QHBoxLayout(printPage);
    chkPrint = new QCheckBox(QStringLiteral("打印充值单"), printPage);
    chkPrint->setObjectName(QStringLiteral("chkPrint"));
    btnDesign = makeButton(printPage, QStringLiteral("btnDesign"), QStringLiteral("设计打印格式"));
    printRow->addWidget(chkPrint);
    printRow->addWidget(btnDesign);
    printRow->addStretch(1);
    pcBottom->addTab(printPage, QStringLiteral("[打印设置]"));
    auto *devicePage = new QWidget(pcBottom);
    auto *deviceForm = new QFormLayout(devicePage);
    cmbCardType = new QComboBox(devicePage);
    cmbCardType->setObjectName(QStringLiteral("cmbCardType"));
    // These texts are also the stored values: FormShow selects by text and btnSaveSettingsClick
    // writes the chosen text. A stored type that is not in the list leaves the selection
    // unchanged.
    cmbCardType->addItems({QStringLiteral("磁卡"), QStringLiteral("IC卡")});
    deviceForm->addRow(QStringLiteral("储值卡类型"), cmbCardType);
    pcBottom->addTab(devicePage, QStringLiteral("[设备设置]"));
    top->addWidget(pcBottom);

    auto *bar = new QHBoxLayout;
    // Named lblCardBalance because the card box already contains a label with the object name
    // lblBalance.
    lblBalance = valueLabel(this, QStringLiteral("lblCardBalance"));
    bar->addWidget(new QLabel(QStringLiteral("卡内余额"), this));
    bar->addWidget(lblBalance);
    bar->addStretch(1);
    btnSaveSettings = makeButton(this, QStringLiteral("btnSaveSettings"), QStringLiteral("保存设置"));
    bar->addWidget(btnSaveSettings);
    bar->addWidget(cbtClose);
    top->addLayout(bar);
    // The start state has to be set by hand: page 0 is already current when the signal is
    // connected, so no change is reported for it. The button belongs to pages 1 and 2, which hold
    // the printing and device settings.
    btnSaveSettings->setVisible(false);
    connect(pcBottom, &QTabWidget::currentChanged, this,
            [this](int page) { btnSaveSettings->setVisible(page == 1 || page == 2); });

    connect(btnRecharge, &QPushButton::clicked, this, &TFrmBaseVIPMoneyCZ::btnRechargeClick);
    connect(btnRuleAdd, &QPushButton::clicked, this, &TFrmBaseVIPMoneyCZ::btnRuleAddClick);
    connect(btnRuleCancel, &QPushButton::clicked, this, &TFrmBaseVIPMoneyCZ::btnRuleCancelClick);
    connect(btnRuleSave, &QPushButton::clicked, this, &TFrmBaseVIPMoneyCZ::btnRuleSaveClick);
    connect(btnRuleDelete, &QPushButton::clicked, this, &TFrmBaseVIPMoneyCZ::btnRuleDeleteClick);
    connect(btnSaveSettings, &QPushButton::clicked, this, &TFrmBaseVIPMoneyCZ::btnSaveSettingsClick);
    connect(btnDesign, &QPushButton::clicked, this, &TFrmBaseVIPMoneyCZ::btnDesignClick);
}

void TFrmBaseVIPMoneyCZ::FormShow()
{
    // Must come first, since it loads the m_settings that the two controls below are set from.
    TFrmBaseVIPMoneyBase::FormShow();
    m_deletedRules.clear();
    chkPrint->setChecked(m_settings.printReceipt);
    cmbCardType->setCurrentText(m_settings.cardType);
}

// Keeps the balance in the bottom bar in step with the card box, and blanks it when there is no
// single member.
void TFrmBaseVIPMoneyCZ::membersChanged()
{
    const MemberCard *m = member();
    lblBalance->setText(m ? m->balance.toString() : QString());
}

// Runs in a fixed order: right, amount, card, member, booking, refresh, receipt. Each refusal
// returns before Recharge is called, so nothing has been written at that point.
void TFrmBaseVIPMoneyCZ::btnRechargeClick()
{
    if (!allowed(rights::Add, RightsMask, this))
        return;
    const QString text = edtAmount->text().trimmed();
    // The amount is checked before the card is read.
    const auto amount = Money::parse(text);
    // Empty text and "0" give 1177, text that is not an amount such as "abc" gives 1092, and a
    // negative amount gives 1680. The order matters: the sign is read only after the branch that
    // catches a failed parse.
    const QString refusal = text.isEmpty() || (amount && amount->isZero()) ? QStringLiteral("1177")
        : !amount                                                         ? QStringLiteral("1092")
        : amount->sign() < 0                                              ? QStringLiteral("1680")
                                                                          : QString();
    if (!refusal.isEmpty()) {
        say(refusal, this);
        return;
    }
    // When the setting asks for the card, it has to be swiped for each recharge, even if a member
    // is already on screen. The swipe replaces that member, so the money goes to the card just
    // read.
    if (m_settings.rechargeNeedsCard) {
        const QString read = swipeCard ? swipeCard(this) : QString();
        if (read.isEmpty() || !findByCardText(read))
            return;
    }
    const MemberCard *m = member();
    if (!m) {
        say(QStringLiteral("1688"), this);
        return;
    }
    // Copied because showMembers below replaces the list that m points into.
    const QString code = m->code;
    // Recharge receives the typed text; the parsed amount serves only the checks above and the
    // receipt.
    const auto outcome = StoredValueDesk::Recharge(m_db, deskClock(), code, text, memRemark->toPlainText(), operatorName());
    // The outcome carries a message id for success and for refusal, so this line covers both. On
    // refusal the amount and remark stay in place for another try.
    say(outcome.messageId, this);
    if (!outcome.ok())
        return;
    // Going back to "0" also means that a second click is answered with 1177 and does not book the
    // same amount again.
    edtAmount->setText(QStringLiteral("0"));
    memRemark->clear();
    QString error;
    // Reads the member again so that the balance and points on screen, and on the receipt, include
    // this recharge.
    if (const auto again = StoredValueDesk::FindByCode(m_db, code, &error))
        showMembers(*again);
    // The receipt comes after the commit: a failed print leaves the recharge standing.
    if (m_settings.printReceipt && printReceipt && member())
        printReceipt(this, *member(), *amount, outcome.result);
}

// Adds a row in the grid only; nothing is stored until btnRuleSaveClick. The id "0" marks a rule
// that is not in the database yet, which btnRuleDeleteClick relies on.
void TFrmBaseVIPMoneyCZ::btnRuleAddClick()
{
    if (!allowed(rights::Save, RightsMask, this))
        return;
    m_rules->appendRow({item(QStringLiteral("0")), item(QString(), true), item(QStringLiteral("0"), true),
                        item(QStringLiteral("0"), true), item(QString(), true)});
    // The cursor goes to the name because the id column is hidden.
    grdRules->setCurrentIndex(m_rules->index(m_rules->rowCount() - 1, RuleName));
}

// Needs no right, as it only reads the stored rules again and drops the pending edits.
void TFrmBaseVIPMoneyCZ::btnRuleCancelClick()
{
    m_deletedRules.clear();
    loadRules();
}

// Collects every row of the grid, changed or not, and saves them in one call. All rows are parsed
// first, so one bad amount stops the save before anything is written.
void TFrmBaseVIPMoneyCZ::btnRuleSaveClick()
{
    if (!allowed(rights::Save, RightsMask, this))
        return;
    QVector<BonusRule> rules;
    for (int r = 0; r < m_rules->rowCount(); ++r) {
        const auto threshold = Money::parse(m_rules->item(r, RuleThreshold)->text().trimmed());
        const auto bonus = Money::parse(m_rules->item(r, RuleBonus)->text().trimmed());
        if (!threshold || !bonus) {
            // Puts the cursor on the cell to correct. If both amounts in a row are bad, the
            // threshold comes first, and the bonus is reported at the next attempt.
            grdRules->setCurrentIndex(m_rules->index(r, threshold ? RuleBonus : RuleThreshold));
            say(QStringLiteral("1092"), this);
            return;
        }
        rules.append({m_rules->item(r, RuleId)->text().toLongLong(), m_rules->item(r, RuleName)->text().trimmed(),
                      *threshold, *bonus, m_rules->item(r, RuleRemark)->text()});
    }
    // Each grid row adds exactly one rule, so an index reported in bad is also a grid row. It
    // stays at -1 when the failure is not tied to a row.
    int bad = -1;
    QString error;
    if (!StoredValueDesk::SaveBonusRules(m_db, rules, m_deletedRules, &bad, &error)) {
        if (bad >= 0)
            grdRules->setCurrentIndex(m_rules->index(bad, RuleName));
        say(QStringLiteral("1030"), this);
        return;
    }
    m_deletedRules.clear();
    // Loading again replaces the "0" ids of new rows with their stored ids; without that, a rule
    // just saved would still count as new.
    loadRules();
    say(QStringLiteral("1029"), this);
}

void TFrmBaseVIPMoneyCZ::btnRuleDeleteClick()
{
    if (!allowed(rights::Save, RightsMask, this))
        return;
    // The row is -1 when no cell is current, and the click is then ignored.
    const int row = grdRules->currentIndex().row();
    if (row < 0 || row >= m_rules->rowCount())
        return;
    if (!say(QStringLiteral("1681"), this, true))
        return;
    const qint64 id = m_rules->item(row, RuleId)->text().toLongLong();
    // Only the deletion is written; other pending rule edits wait for 保存.
    QString error;
    // A row with id 0 exists only in the grid, so the database call is skipped and the row is
    // simply removed.
    if (id != 0 && !StoredValueDesk::SaveBonusRules(m_db, {}, {id}, nullptr, &error)) {
        say(QStringLiteral("1030"), this);
        return;
    }
    // Removes just this row. Calling loadRules here would throw away the edits still pending in
    // the other rows.
    m_rules->removeRow(row);
}

// Saves the two settings shown on this form. It starts from a copy of m_settings, so the remaining
// values are written back as they were loaded.
void TFrmBaseVIPMoneyCZ::btnSaveSettingsClick()
{
    if (!allowed(rights::Save, RightsMask, this))
        return;
    ValueSettings s = m_settings;
    s.printReceipt = chkPrint->isChecked();
    s.cardType = cmbCardType->currentText();
    QString error;
    // The argument true keeps the stored server password; TFrmBaseVIPMoneySet passes the same when
    // its password field is empty.
    if (!StoredValueDesk::SaveSettings(m_db, s, true, &error)) {
        say(QStringLiteral("1030"), this);
        return;
    }
    // Updated only after a successful save. btnRechargeClick looks at m_settings and not at the
    // check box, so ticking it has no effect on receipts until it is saved.
    m_settings = s;
    say(QStringLiteral("1029"), this);
}

void TFrmBaseVIPMoneyCZ::btnDesignClick()
{
    if (core::golPub)
        core::golPub->OpenPrintDesigner(ModuleTag, RightsMask, this);
}

// --- TFrmBaseVIPMoneyFind --------------------------------------------------------

namespace {
// The order must match the header labels and the rows built in membersChanged. HistAmount also
// selects the column that gets the money format and the footer sum.
enum HistoryColumn { HistNumber, HistTime, HistKind, HistAmount, HistOperator, HistReference, HistRemark, HistColumns };

// Only collects the three entries. It does not compare the new password with its confirmation; all
// three texts go on to ChangeCardPassword.
class PasswordDialog : public QDialog {
public:
    explicit PasswordDialog(QWidget *parent) : QDialog(parent)
    {
        setObjectName(QStringLiteral("FrmBaseVIPEditPWD"));
        setWindowTitle(QStringLiteral("修改储值卡密码"));
        auto *form = new QFormLayout(this);
        // Iterates over the addresses of the members, so each pass creates one masked field and
        // stores it in its member.
        for (auto *e : {&oldPwd, &newPwd, &confirm}) {
            *e = new QLineEdit(this);
            (*e)->setEchoMode(QLineEdit::Password);
        }
        form->addRow(QStringLiteral("旧密码"), oldPwd);
        form->addRow(QStringLiteral("新密码"), newPwd);
        form->addRow(QStringLiteral("确认新密码"), confirm);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        form->addRow(buttons);
    }
    QLineEdit *oldPwd = nullptr, *newPwd = nullptr, *confirm = nullptr;
};
} // namespace

// A cancelled dialog gives nullopt, which keeps it distinct from a confirmed dialog with empty
// fields.
std::function<std::optional<TFrmBaseVIPMoneyFind::PasswordInput>(QWidget *)> TFrmBaseVIPMoneyFind::askPassword =
    [](QWidget *parent) -> std::optional<PasswordInput> {
    PasswordDialog d(parent);
    if (d.exec() != QDialog::Accepted)
        return std::nullopt;
    return PasswordInput{d.oldPwd->text(), d.newPwd->text(), d.confirm->text()};
};

// Returns an empty string when the user cancels the file dialog.
std::function<QString(QWidget *)> TFrmBaseVIPMoneyFind::exportFileName = [](QWidget *parent) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("导出excel"), QStringLiteral("file1"),
                                        QStringLiteral("Excel (*.xlsx)"));
};

// Passes false for editableRules, so the bonus rules can be read but not changed here. The history
// page is added after the base's two and is therefore tab 2, the number tested when the export
// button is shown or hidden.
TFrmBaseVIPMoneyFind::TFrmBaseVIPMoneyFind(Db &db, QWidget *parent) : TFrmBaseVIPMoneyBase(db, false, parent)
{
    setObjectName(QStringLiteral("FrmBaseVIPMoneyFind"));
    setWindowTitle(QStringLiteral("储值卡查询"));
    auto *cardPage = pcTop->widget(0);
    lblBigCardNo = valueLabel(cardPage, QStringLiteral("lblBigCardNo"));
    QFont big = lblBigCardNo->font();
    // Doubles the size in whichever unit the font uses. A font set in pixels reports a point size
    // of -1, so the pixel size is doubled instead, starting from at least 12: 9 points become 18,
    // 10 pixels become 24.
    if (big.pointSize() > 0)
        big.setPointSize(big.pointSize() * 2);
    else
        big.setPixelSize(qMax(big.pixelSize(), 12) * 2);
    lblBigCardNo->setFont(big);
    btnChangePwd = makeButton(cardPage, QStringLiteral("btnChangePwd"), QStringLiteral("修改储值卡密码"));
    auto *row = new QHBoxLayout;
    row->addWidget(lblBigCardNo, 1);
    row->addWidget(btnChangePwd);
    static_cast<QVBoxLayout *>(cardPage->layout())->addLayout(row);

    auto *histPage = new QWidget(pcTop);
    auto *histLayout = new QVBoxLayout(histPage);
    m_history = new widgets::ItemTableModel(0, HistColumns, this);
    m_history->setObjectName(QStringLiteral("VIPMoney"));
    m_history->setHorizontalHeaderLabels({QStringLiteral("单号"), QStringLiteral("时间"), QStringLiteral("说明"),
                                          QStringLiteral("金额"), QStringLiteral("操作人"), QStringLiteral("消费单号"),
                                          QStringLiteral("备注")});
    grdHistory = new widgets::DataGrid(histPage);
    grdHistory->setObjectName(QStringLiteral("grdHistory"));
    grdHistory->setModel(m_history);
    grdHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdHistory->setColumnFormat(HistAmount, widgets::ColumnFormat::Money);
    grdHistory->setFooterKind(HistAmount, widgets::FooterKind::Sum);
    histLayout->addWidget(grdHistory);
    pcTop->addTab(histPage, QStringLiteral("【充值消费历史】"));

    auto *bar = new QHBoxLayout;
    btnExport = makeButton(this, QStringLiteral("btnExport"), QStringLiteral("导出excel"));
    bar->addStretch(1);
    bar->addWidget(btnExport);
    bar->addWidget(cbtClose);
    static_cast<QVBoxLayout *>(layout())->addLayout(bar);
    btnExport->setVisible(false);
    connect(pcTop, &QTabWidget::currentChanged, this, [this](int page) { btnExport->setVisible(page == 2); });
    connect(btnChangePwd, &QPushButton::clicked, this, &TFrmBaseVIPMoneyFind::btnChangePwdClick);
    connect(btnExport, &QPushButton::clicked, this, &TFrmBaseVIPMoneyFind::btnExportClick);
    // Hidden until membersChanged finds a single member, because a password can only be changed
    // for a definite card.
    btnChangePwd->setVisible(false);
}

// Brings the card number, password button and history in line with the current member. It runs for
// each search, and when the form is shown.
void TFrmBaseVIPMoneyFind::membersChanged()
{
    const MemberCard *m = member();
    lblBigCardNo->setText(m ? m->code : QString());
    btnChangePwd->setVisible(m != nullptr);
    // Emptied before the query, so the rows of the previous card do not remain under the new
    // number if the query fails.
    m_history->removeRows(0, m_history->rowCount());
    if (!m) {
        // Brings the amount total in line with the emptied table, since this path returns before
        // any rows are set.
        grdHistory->recalcFooter();
        return;
    }
    QString error;
    const auto h = StoredValueDesk::CardHistory(m_db, m->code, &error);
    if (!h) {
        core::Messenger::current().error(error, windowTitle());
        return;
    }
    // The rows are built completely and handed to the model in one call instead of being appended
    // one at a time. Amounts go in as plain text and are formatted by the column's money format.
    QList<QList<QStandardItem *>> rows;
    rows.reserve(h->rows.size());
    for (const HistoryRow &r : h->rows) {
        rows.append({item(r.number), item(r.when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))), item(r.kind),
                     item(r.amount.toPlainString()), item(r.operatorName), item(r.reference), item(r.remark)});
    }
    m_history->resetRows(rows);
}

// Does nothing, without a message, when there is no single member; a missing right is reported.
// The card is identified by the member's id and not by its number.
void TFrmBaseVIPMoneyFind::btnChangePwdClick()
{
    const MemberCard *m = member();
    if (!m || !askPassword || !allowed(rights::Save, RightsMask, this))
        return;
    // m is used again after this call, so a replacement for askPassword must not lead to
    // showMembers, which would replace the list behind the pointer.
    const auto input = askPassword(this);
    if (!input)
        return;
    QString error;
    const auto change =
        StoredValueDesk::ChangeCardPassword(m_db, m->id, input->oldPassword, input->newPassword, input->confirmation,
                                            &error);
    // Any result other than Ok gives the same message, 1187, whichever entry was at fault.
    say(change == passwords::Change::Ok ? QStringLiteral("1186") : QStringLiteral("1187"), this);
}

void TFrmBaseVIPMoneyFind::btnExportClick()
{
    if (!allowed(rights::Export, RightsMask, this))
        return;
    // The right is checked before the file name is asked for, and an empty name means that the
    // user cancelled.
    const QString file = exportFileName ? exportFileName(this) : QString();
    if (!file.isEmpty())
        core::GridLayouts::ExportGridToFile(*grdHistory, 5, file);
}

// --- TFrmBaseVIPMoneySet ----------------------------------------------------------

TFrmBaseVIPMoneySet::TFrmBaseVIPMoneySet(Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseVIPMoneySet"));
    setWindowTitle(QStringLiteral("储值卡设置"));
    auto *top = new QVBoxLayout(this);
    auto *box = new QGroupBox(QStringLiteral("设置"), this);
    auto *form = new QFormLayout(box);
    const auto check = [&](QCheckBox *&c, const char *name, const QString &text) {
        c = new QCheckBox(text, box);
        c->setObjectName(QString::fromLatin1(name));
        form->addRow(c);
    };
    const auto edit = [&](QLineEdit *&e, const char *name, const QString &caption, bool masked) {
        e = new QLineEdit(box);
        e->setObjectName(QString::fromLatin1(name));
        if (masked)
            e->setEchoMode(QLineEdit::Password);
        form->addRow(caption, e);
    };
    cmbCardType = new QComboBox(box);
    cmbCardType->setObjectName(QStringLiteral("cmbCardType"));
    cmbCardType->addItems({QStringLiteral("磁卡"), QStringLiteral("IC卡")});
    form->addRow(QStringLiteral("储值卡类型"), cmbCardType);
    check(chkNotShared, "chkNotShared", QStringLiteral("储值卡不共享，各店单独是使用"));
    cmbSharing = new QComboBox(box);
    cmbSharing->setObjectName(QStringLiteral("cmbSharing"));
    cmbSharing->addItems({QStringLiteral("各店通用"), QStringLiteral("自营店可用")});
    form->addRow(QStringLiteral("储值卡共享店使用类别"), cmbSharing);
    check(chkRechargeCard, "chkRechargeCard", QStringLiteral("充值需要储值卡"));
    check(chkEnquiryCard, "chkEnquiryCard", QStringLiteral("查询需要储值卡"));
    check(chkOffline, "chkOffline", QStringLiteral("储值卡断网消费(连锁版无效)"));
    // The box is hidden but still loaded in FormShow and written back in cbtSaveClick, so saving
    // keeps the stored value.
    chkOffline->setVisible(false);
    check(chkPassword, "chkPassword", QStringLiteral("储值卡消费需输入密码（初始密码为卡号）"));
    check(chkPrint, "chkPrint", QStringLiteral("打印充值单"));
    auto *keyRow = new QHBoxLayout;
    edtCardKey = new QLineEdit(box);
    edtCardKey->setObjectName(QStringLiteral("edtCardKey"));
    edtCardKey->setEchoMode(QLineEdit::Password);
    // The card key has its own button because cbtSaveClick does not store it; btnSaveKeyClick
    // does.
    btnSaveKey = makeButton(box, QStringLiteral("btnSaveKey"), QStringLiteral("保存"));
    keyRow->addWidget(edtCardKey, 1);
    keyRow->addWidget(btnSaveKey);
    form->addRow(QStringLiteral("读写卡密码"), keyRow);
    edit(edtServer, "edtServer", QStringLiteral("公司名称"), false);
    edit(edtAccount, "edtAccount", QStringLiteral("账户名称"), false);
    edit(edtServerPwd, "edtServerPwd", QStringLiteral("账号密码"), true);
    edit(edtPort, "edtPort", QStringLiteral("端口号"), false);
    top->addWidget(box);
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    cbtSave = makeButton(this, QStringLiteral("cbtSave"), QStringLiteral("保存(F4)"));
    cbtClose = makeButton(this, QStringLiteral("cbtClose"), QStringLiteral("关闭"));
    bar->addWidget(cbtSave);
    bar->addWidget(cbtClose);
    top->addLayout(bar);
    cbtSave->setShortcut(QKeySequence(Qt::Key_F4));
    connect(cbtSave, &QPushButton::clicked, this, &TFrmBaseVIPMoneySet::cbtSaveClick);
    connect(btnSaveKey, &QPushButton::clicked, this, &TFrmBaseVIPMoneySet::btnSaveKeyClick);
    connect(cbtClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Loads the stored settings into the controls, both on opening and again after a save. If the read
// fails, the controls and m_settings stay as they are.
void TFrmBaseVIPMoneySet::FormShow()
{
    QString error;
    const auto s = StoredValueDesk::Settings(m_db, &error);
    if (!s) {
        core::Messenger::current().error(error, windowTitle());
        return;
    }
    // Kept as the base for cbtSaveClick, which overwrites only the fields that have a control.
    m_settings = *s;
    cmbCardType->setCurrentText(s->cardType);
    cmbSharing->setCurrentText(s->sharing);
    chkNotShared->setChecked(s->notShared);
    chkRechargeCard->setChecked(s->rechargeNeedsCard);
    chkEnquiryCard->setChecked(s->enquiryNeedsCard);
    chkOffline->setChecked(s->offline);
    chkPassword->setChecked(s->paymentNeedsPassword);
    chkPrint->setChecked(s->printReceipt);
    edtServer->setText(s->server);
    edtAccount->setText(s->account);
    edtPort->setText(s->port);
    // Secrets are never put back on screen: an empty field keeps what is stored.
    edtServerPwd->clear();
    // The placeholder tells the operator that a password is stored without showing it; the card
    // key below works the same way.
    edtServerPwd->setPlaceholderText(s->serverPassword.isEmpty() ? QString() : QStringLiteral("（已设置）"));
    edtCardKey->clear();
    edtCardKey->setPlaceholderText(s->hasCardKey ? QStringLiteral("（已设置）") : QString());
}

// Writes all controls except the card key, then loads everything again through FormShow, which
// also clears the typed password.
void TFrmBaseVIPMoneySet::cbtSaveClick()
{
    if (!allowed(rights::Save, RightsMask, this))
        return;
    ValueSettings s = m_settings;
    s.cardType = cmbCardType->currentText();
    s.sharing = cmbSharing->currentText();
    s.notShared = chkNotShared->isChecked();
    s.rechargeNeedsCard = chkRechargeCard->isChecked();
    s.enquiryNeedsCard = chkEnquiryCard->isChecked();
    s.offline = chkOffline->isChecked();
    s.paymentNeedsPassword = chkPassword->isChecked();
    s.printReceipt = chkPrint->isChecked();
    s.server = edtServer->text();
    s.account = edtAccount->text();
    s.port = edtPort->text();
    s.serverPassword = edtServerPwd->text();
    QString error;
    // The third argument decides about the stored password. An empty field gives true and it is
    // kept; a typed one gives false and s.serverPassword replaces it. This form therefore cannot
    // blank a password once it is set.
    if (!StoredValueDesk::SaveSettings(m_db, s, edtServerPwd->text().isEmpty(), &error)) {
        say(QStringLiteral("1030"), this);
        return;
    }
    say(QStringLiteral("1029"), this);
    FormShow();
}

// Stores the card key, then saves the other settings on the form as well. An empty field is
// ignored, so clicking the button cannot erase the stored key.
void TFrmBaseVIPMoneySet::btnSaveKeyClick()
{
    if (!allowed(rights::Save, RightsMask, this))
        return;
    if (edtCardKey->text().isEmpty())
        return;
    QString error;
    if (!StoredValueDesk::SaveCardKey(m_db, edtCardKey->text(), &error)) {
        say(QStringLiteral("1030"), this);
        return;
    }
    // Runs only once the key is stored. It checks the right again, shows the success or failure
    // message, and on success clears the key field through FormShow. If this second save fails,
    // the new key remains stored.
    cbtSaveClick();
}

#include "moc_FrmVIPMoney.cpp"
