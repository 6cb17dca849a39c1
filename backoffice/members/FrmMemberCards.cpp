/*
 * Builds three modal member card dialogs: one changes a stored card password, one writes a
 * client's id onto a card and binds it, and one numbers a batch of cards and saves it. The forms
 * handle input and messages, while password checks, card access, numbering and database work sit
 * in helpers whose results are turned into texts here. Input such as Hint or ClientCode must be
 * set before the form is shown, because FormShow or the later checks read it. Results go back
 * through Accepted, Written, or accept() after a saved batch. In the batch form m_cards holds the
 * cards and the grid mirrors it row for row.
 */
#include "FrmMemberCards.h"

#include "CardReader.h"
#include "CardRoutines.h"
#include "ClientFile.h"
#include "DataGrid.h"
#include "MemberCards.h"
#include "Messenger.h"
#include "Passwords.h"
#include "Rights.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QKeyEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTimer>
#include <QVBoxLayout>

using zq::core::Messenger;
using zq::members::BatchCard;
using zq::members::CardBatch;
using zq::members::CardBatchRequest;
using zq::members::ClientFile;

namespace {

// The parent widget owns the field, so callers keep the pointer without deleting it. Password echo
// only hides the characters on screen; text() still returns them as typed, which the password
// check and the key change rely on.
QLineEdit *masked(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

// ---------------------------------------------------------------- password change

TFrmBaseVIPEditPWD::TFrmBaseVIPEditPWD(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseVIPEditPWD"));
    setWindowTitle(QStringLiteral("编辑储值卡密码"));
    setModal(true);
    auto *root = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("修改储值卡密码"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    root->addWidget(Label1);
    auto *form = new QFormLayout;
    edtOld = masked(this, "edtOld");
    edtNew = masked(this, "edtNew");
    edtConfirm = masked(this, "edtConfirm");
    form->addRow(QStringLiteral("旧密码"), edtOld);
    form->addRow(QStringLiteral("新密码"), edtNew);
    form->addRow(QStringLiteral("确认密码"), edtConfirm);
    root->addLayout(form);
    btnExit = makeButton(this, QStringLiteral("btnExit"), QStringLiteral("退出"));
    root->addWidget(btnExit, 0, Qt::AlignRight);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    // Enter is handled here alone (the base form would move on once more).
    for (QLineEdit *e : {edtOld, edtNew, edtConfirm})
        e->installEventFilter(this);
}

// Gets the key presses of the three fields before the fields do. Enter walks from old to new to
// confirm, but leaves the first two only when they hold text; in the last one it hands over to
// confirmEntered, which tests for an empty entry itself.
bool TFrmBaseVIPEditPWD::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (o == edtOld && !edtOld->text().isEmpty())
                edtNew->setFocus();
            else if (o == edtNew && !edtNew->text().isEmpty())
                edtConfirm->setFocus();
            else if (o == edtConfirm)
                confirmEntered();
            // The key is consumed even when the focus did not move, for example on an empty old
            // password. Other keys go on to the base filter.
            return true;
        }
    }
    return TFrmBase::eventFilter(o, e);
}

// Accepted is cleared on show so that a dialog shown again and then cancelled does not report the
// success of an earlier run.
void TFrmBaseVIPEditPWD::FormShow()
{
    Accepted = false;
    edtOld->setFocus();
}

// Meaningful only once Accepted is set. Before that the field holds whatever has been typed so
// far; afterwards it holds the text that went through checkChange.
QString TFrmBaseVIPEditPWD::newPassword() const
{
    return edtConfirm->text();
}

// Judges the three entries against Hint and either closes the dialog or sends the user back to the
// field to retype. A refusal is written into Label1 instead of a message box, so typing can go on
// at once.
void TFrmBaseVIPEditPWD::confirmEntered()
{
    if (edtConfirm->text().isEmpty())
        return;
    using zq::passwords::Change;
    switch (zq::passwords::checkChange(Hint, edtOld->text(), edtNew->text(), edtConfirm->text())) {
    case Change::WrongOld:
        Label1->setText(QStringLiteral("旧密码错误，请重新输入！"));
        edtOld->clear();
        edtNew->clear();
        edtConfirm->clear();
        edtOld->setFocus();
        return;
    // The old password passed, so it stays and only the new pair has to be typed again. An empty
    // new password shares the mismatch text.
    case Change::Mismatch:
    case Change::EmptyNew:
        Label1->setText(QStringLiteral("新密码输入不一致，请重新输入！"));
        edtNew->clear();
        edtConfirm->clear();
        edtNew->setFocus();
        return;
    // Any result not named above counts as success, so a further refusal value in Change needs its
    // own case here.
    default:
        Accepted = true;
        accept();
    }
}

namespace zq::members {
std::optional<QString> EditCardPassword(QWidget *parent, const QString &stored)
{
    TFrmBaseVIPEditPWD dlg(parent);
    dlg.Hint = stored;
    // The return value of exec() is not needed: Accepted is set just before accept(), and leaving
    // through 退出 keeps it false, which becomes nullopt.
    dlg.exec();
    if (!dlg.Accepted)
        return std::nullopt;
    return dlg.newPassword();
}
} // namespace zq::members

// ---------------------------------------------------------------- card writing

TFrmBaseOpeVIPCard::TFrmBaseOpeVIPCard(zq::Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseOpeVIPCard"));
    // The bare title is kept apart because FormShow appends the card number to it. Appending to
    // windowTitle() instead would pile up numbers each time the form is shown.
    m_baseTitle = QStringLiteral("制造会员卡");
    setWindowTitle(m_baseTitle);
    setModal(true);
    auto *root = new QVBoxLayout(this);
    auto *tools = new QHBoxLayout;
    btnMake = makeButton(this, QStringLiteral("btnMake"), QStringLiteral("制作卡"));
    btnExit = makeButton(this, QStringLiteral("btnExit"), QStringLiteral("退出"));
    btnHelp = makeButton(this, QStringLiteral("btnHelp"), QStringLiteral("帮助(&F1)"));
    for (QPushButton *b : {btnMake, btnExit, btnHelp})
        tools->addWidget(b);
    tools->addStretch();
    root->addLayout(tools);
    grpInit = new QGroupBox(QStringLiteral("卡初始化操作"), this);
    grpInit->setObjectName(QStringLiteral("grpInit"));
    auto *form = new QFormLayout(grpInit);
    edtOldKey = masked(grpInit, "edtOldKey");
    edtNewKey = masked(grpInit, "edtNewKey");
    // Read-only because the new key comes from the settings. InitCard uses m_keyText, not this
    // field, so the field is for display alone.
    edtNewKey->setReadOnly(true);
    form->addRow(QStringLiteral("原密码"), edtOldKey);
    form->addRow(new QLabel(QStringLiteral("新卡密码默认为空"), grpInit));
    form->addRow(QStringLiteral("新密码"), edtNewKey);
    btnInit = makeButton(grpInit, QStringLiteral("btnInit"), QStringLiteral("初始化"));
    form->addRow(btnInit);
    root->addWidget(grpInit);
    connect(btnMake, &QPushButton::clicked, this, &TFrmBaseOpeVIPCard::MakeCard);
    connect(btnInit, &QPushButton::clicked, this, &TFrmBaseOpeVIPCard::InitCard);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
}

// Prepares what the two buttons depend on: the key text for InitCard and MakeCard, and the client
// id for MakeCard. Both are read on show, so changed settings take effect the next time the form
// is opened.
void TFrmBaseOpeVIPCard::FormShow()
{
    Written = false;
    const auto settings = zq::dinein::MemberCards::settings(m_db);
    m_keyText = settings ? settings->keyText : QString();
    edtNewKey->setText(m_keyText);
    QString error;
    const auto client = ClientFile::clientByCode(m_db, ClientCode, &error);
    // Two cases share message 1196: a failed query (no value), whose error is also logged, and a
    // code that matches no client (an empty record).
    if (!client || client->isEmpty()) {
        if (!client)
            qWarning("card writing: %s", qPrintable(error));
        Messenger::current().numbered(QStringLiteral("1196"), false, this);
        // The close is posted to the event loop, so it runs after FormShow has returned and not in
        // the middle of showing the dialog.
        QTimer::singleShot(0, this, &QDialog::reject);
        return;
    }
    m_clientId = client->value(QStringLiteral("Aut_ID")).toLongLong();
    setWindowTitle(m_baseTitle + QStringLiteral(" 卡号【") + ClientCode + QStringLiteral("】"));
}

// Changes the card from the key typed as 原密码 to the key from the settings. Only success is
// announced here; on failure this method adds no message of its own.
void TFrmBaseOpeVIPCard::InitCard()
{
    if (zq::core::CardRoutines::ChangeCardKey(m_db, edtOldKey->text(), m_keyText, QString()))
        Messenger::current().numbered(QStringLiteral("1123"), false, this);
}

// Works in a fixed order: check that the text is free, write the card, then bind it in the
// database. Each step returns on failure, so a later one never runs on an unfinished earlier one.
// Without a client id from FormShow nothing happens at all.
void TFrmBaseOpeVIPCard::MakeCard()
{
    if (!m_clientId)
        return;
    // The card carries the numeric client id as decimal text, not the card number shown in the
    // title: id 1204 becomes "1204". The holder check, the card and the binding all use this one
    // string, so they cannot differ.
    const QString text = QString::number(m_clientId);
    // Another client holding this text would make the card his: refuse before
    // the card is touched.
    const auto holder = ClientFile::cardHolder(m_db, text, m_clientId);
    // No value means the lookup itself failed. Whether the text is free is then unknown, so the
    // card is left alone, just as when another holder is found.
    if (!holder) {
        Messenger::current().numbered(QStringLiteral("1176"), false, this);
        return;
    }
    if (*holder) {
        Messenger::current().numbered(QStringLiteral("1173"), false, this);
        return;
    }
    if (!zq::core::CardRoutines::WriteCardText(m_keyText, text))
        return;
    const auto r = ClientFile::bindCard(m_db, m_clientId, text, false);
    if (!r.ok()) {
        Messenger::current().numbered(r.messageId, false, this);
        return;
    }
    // Reached only after both the card and the binding succeeded; a refused binding returns above
    // with Written still false.
    Written = true;
    Messenger::current().numbered(QStringLiteral("1125"), false, this);
}

// ---------------------------------------------------------------- batch cards

TFrmBaseCreateVIP::TFrmBaseCreateVIP(zq::Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseCreateVIP"));
    setWindowTitle(QStringLiteral("批量制会员卡"));
    setModal(true);
    auto *root = new QVBoxLayout(this);
    auto *tools = new QHBoxLayout;
    btnClose = makeButton(this, QStringLiteral("btnClose"), QStringLiteral("关闭"));
    btnDelete = makeButton(this, QStringLiteral("btnDelete"), QStringLiteral("删除所选"));
    btnSave = makeButton(this, QStringLiteral("btnSave"), QStringLiteral("确定保存"));
    btnHelp = makeButton(this, QStringLiteral("btnHelp"), QStringLiteral("帮助(&F1)"));
    for (QPushButton *b : {btnClose, btnDelete, btnSave, btnHelp})
        tools->addWidget(b);
    tools->addStretch();
    root->addLayout(tools);

    auto *body = new QHBoxLayout;
    auto *content = new QGroupBox(QStringLiteral("生成内容"), this);
    content->setObjectName(QStringLiteral("grpContent"));
    auto *form = new QFormLayout(content);
    cbVType = new QComboBox(content);
    cbVType->setObjectName(QStringLiteral("cbVType"));
    cbPlan = new QComboBox(content);
    cbPlan->setObjectName(QStringLiteral("cbPlan"));
    cbUseState = new QComboBox(content);
    cbUseState->setObjectName(QStringLiteral("cbUseState"));
    cbUseState->addItems({QStringLiteral("使用"), QStringLiteral("停用"), QStringLiteral("挂失")});
    chkGZ = new QCheckBox(QStringLiteral("可挂账"), content);
    chkGZ->setObjectName(QStringLiteral("chkGZ"));
    chkTime = new QCheckBox(QStringLiteral("限次卡"), content);
    chkTime->setObjectName(QStringLiteral("chkTime"));
    edtTimes = new QLineEdit(QStringLiteral("0"), content);
    edtTimes->setObjectName(QStringLiteral("edtTimes"));
    chkCZ = new QCheckBox(QStringLiteral("储值卡"), content);
    chkCZ->setObjectName(QStringLiteral("chkCZ"));
    edtFace = new QLineEdit(QStringLiteral("0"), content);
    edtFace->setObjectName(QStringLiteral("edtFace"));
    dtExpiry = new QDateEdit(content);
    dtExpiry->setObjectName(QStringLiteral("dtExpiry"));
    dtExpiry->setCalendarPopup(true);
    dtExpiry->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    rbGuest = new QRadioButton(QStringLiteral("常客"), content);
    rbGuest->setObjectName(QStringLiteral("rbGuest"));
    rbGroup = new QRadioButton(QStringLiteral("团体"), content);
    rbGroup->setObjectName(QStringLiteral("rbGroup"));
    rbMember = new QRadioButton(QStringLiteral("会员"), content);
    rbMember->setObjectName(QStringLiteral("rbMember"));
    // Radio buttons with the same parent exclude each other, so starting with one checked means a
    // kind is set from the beginning.
    rbMember->setChecked(true);
    form->addRow(QStringLiteral("会员类型"), cbVType);
    form->addRow(QStringLiteral("折扣方案"), cbPlan);
    form->addRow(QStringLiteral("使用状态"), cbUseState);
    form->addRow(chkGZ);
    form->addRow(chkTime, edtTimes);
    form->addRow(new QLabel(QStringLiteral("可用次数"), content));
    form->addRow(chkCZ, edtFace);
    form->addRow(new QLabel(QStringLiteral("面值"), content));
    form->addRow(QStringLiteral("到期日期"), dtExpiry);
    auto *kinds = new QHBoxLayout;
    for (QRadioButton *b : {rbGuest, rbGroup, rbMember})
        kinds->addWidget(b);
    form->addRow(kinds);
    body->addWidget(content);

    auto *numbering = new QGroupBox(this);
    numbering->setObjectName(QStringLiteral("grpNumbering"));
    auto *nform = new QFormLayout(numbering);
    edtPrefix = new QLineEdit(QStringLiteral("899"), numbering);
    edtPrefix->setObjectName(QStringLiteral("edtPrefix"));
    edtStart = new QLineEdit(QString::number(1).rightJustified(5, u'0'), numbering);   // first number: 00001
    edtStart->setObjectName(QStringLiteral("edtStart"));
    edtStart->setMaxLength(10);
    spnCount = new QSpinBox(numbering);
    spnCount->setObjectName(QStringLiteral("spnCount"));
    spnCount->setRange(0, 10000);
    spnCount->setValue(10);
    chkExclude = new QCheckBox(QStringLiteral("号码排除含"), numbering);
    chkExclude->setObjectName(QStringLiteral("chkExclude"));
    edtEx1 = new QLineEdit(QStringLiteral("4"), numbering);
    edtEx1->setObjectName(QStringLiteral("edtEx1"));
    edtEx2 = new QLineEdit(QStringLiteral("7"), numbering);
    edtEx2->setObjectName(QStringLiteral("edtEx2"));
    btnGenerate = makeButton(numbering, QStringLiteral("btnGenerate"), QStringLiteral("生成会员卡"));
    nform->addRow(QStringLiteral("号码前缀"), edtPrefix);
    nform->addRow(QStringLiteral("起始号码"), edtStart);
    nform->addRow(QStringLiteral("卡份数"), spnCount);
    auto *ex = new QHBoxLayout;
    ex->addWidget(chkExclude);
    ex->addWidget(edtEx1);
    ex->addWidget(edtEx2);
    nform->addRow(ex);
    nform->addRow(btnGenerate);
    body->addWidget(numbering);
    root->addLayout(body);

    gridCards = new zq::widgets::DataGrid(this);
    gridCards->setObjectName(QStringLiteral("gridCards"));
    Cards = new zq::widgets::ItemTableModel(this);
    gridCards->setModel(Cards);
    const QStringList titles{QStringLiteral("卡号"),   QStringLiteral("到期日期"), QStringLiteral("使用状态"),
                             QStringLiteral("可挂账"), QStringLiteral("储值卡"),   QStringLiteral("面值"),
                             QStringLiteral("限次卡"), QStringLiteral("可用次数")};
    Cards->setColumnCount(int(titles.size()));
    for (int c = 0; c < titles.size(); ++c)
        gridCards->setColumnTitle(c, titles[c]);
    gridCards->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridCards->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridCards->setSelectionMode(QAbstractItemView::SingleSelection);
    root->addWidget(gridCards, 1);
    resize(760, 560);

    // Switching the box either way puts the count back to 0, so an old number does not return when
    // it is ticked again. The face value below follows the same rule.
    connect(chkTime, &QCheckBox::toggled, this, [this](bool on) {
        edtTimes->setText(QStringLiteral("0"));
        edtTimes->setEnabled(on);
    });
    connect(chkCZ, &QCheckBox::toggled, this, [this](bool on) {
        edtFace->setText(QStringLiteral("0"));
        edtFace->setEnabled(on);
    });
    // The boxes start unticked and toggled fires only on a change, so the first disabled state has
    // to be set by hand.
    edtTimes->setEnabled(false);
    edtFace->setEnabled(false);
    connect(btnGenerate, &QPushButton::clicked, this, &TFrmBaseCreateVIP::Generate);
    connect(btnDelete, &QPushButton::clicked, this, &TFrmBaseCreateVIP::DeleteSelected);
    connect(btnSave, &QPushButton::clicked, this, &TFrmBaseCreateVIP::SaveCards);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, &TFrmBase::F1Execute);
}

void TFrmBaseCreateVIP::FormShow()
{
    // The default expiry is 365 days ahead, not one calendar year: 1 January of a leap year gives
    // 31 December of that same year.
    dtExpiry->setDate((now ? now() : QDateTime::currentDateTime()).date().addDays(365));
    for (auto [box, table] : {std::pair{cbVType, QStringLiteral("B_VType")}, std::pair{cbPlan, QStringLiteral("disFA")}}) {
        // Emptied first so that showing the form again does not list the entries twice. If a
        // lookup fails its box stays empty, and the loop still goes on to the other one.
        box->clear();
        QString error;
        const auto rows = ClientFile::lookup(m_db, table, &error);
        if (!rows) {
            Messenger::current().error(error, windowTitle());
            continue;
        }
        for (const auto &r : *rows)
            box->addItem(r.name, r.id);
        // Nothing is preselected. Generate turns this -1 into id 0, so an untouched box is passed
        // on as no choice instead of the first entry.
        box->setCurrentIndex(-1);
    }
}

// Gathers the form into one request and lets CardBatch number the cards; nothing is saved yet. The
// checks on times and face value return before m_cards is touched, so a bad entry leaves the
// previous batch in place.
void TFrmBaseCreateVIP::Generate()
{
    CardBatchRequest s;
    s.prefix = edtPrefix->text();
    // Passed as text so that leading zeros survive: 00001 arrives as typed and not as 1.
    s.start = edtStart->text();
    s.count = spnCount->text();
    s.exclude = chkExclude->isChecked();
    s.exclude1 = edtEx1->text();
    s.exclude2 = edtEx2->text();
    s.memberType = cbVType->currentIndex() >= 0 ? cbVType->currentData().toLongLong() : 0;
    s.plan = cbPlan->currentIndex() >= 0 ? cbPlan->currentData().toLongLong() : 0;
    s.useState = cbUseState->currentText();
    s.chargeable = chkGZ->isChecked();
    s.limited = chkTime->isChecked();
    s.storedValue = chkCZ->isChecked();
    s.expiry = dtExpiry->date();
    s.kind = rbGuest->isChecked() ? 1 : rbGroup->isChecked() ? 2 : 3;
    if (s.limited) {
        bool ok = false;
        // Read only for a limited card. "3x" fails the conversion and "-1" the sign test, and both
        // give 1664, while 0 is accepted.
        s.times = edtTimes->text().trimmed().toInt(&ok);
        if (!ok || s.times < 0) {
            Messenger::current().numbered(QStringLiteral("1664"), false, this);
            return;
        }
    }
    if (s.storedValue) {
        const auto face = zq::Money::parse(edtFace->text().trimmed());
        if (!face || *face < zq::Money()) {
            Messenger::current().numbered(QStringLiteral("1663"), false, this);
            return;
        }
        s.faceValue = *face;
    }
    m_cards.clear();
    const auto r = CardBatch::generate(s);
    // A message does not end the method. Whatever cards came back, possibly none, replace the old
    // batch, so the grid shows just what SaveCards would store.
    if (!r.messageId.isEmpty())
        Messenger::current().numbered(r.messageId, false, this);
    m_cards = r.cards;
    fill();
}

// Rebuilds the whole grid from m_cards, in list order and with one cell per column title.
// DeleteSelected needs that order, since it uses the grid row as the list index.
void TFrmBaseCreateVIP::fill()
{
    const auto flag = [](bool b) { return b ? QStringLiteral("是") : QStringLiteral("否"); };
    QList<QList<QStandardItem *>> rows;
    rows.reserve(m_cards.size());
    for (const BatchCard &c : std::as_const(m_cards)) {
        QList<QStandardItem *> row;
        for (const QString &t : {c.code, c.expiry.toString(QStringLiteral("yyyy-MM-dd")), c.useState, flag(c.chargeable),
                                 flag(c.storedValue), c.faceValue.toString(), flag(c.limited), QString::number(c.times)})
            row << new QStandardItem(t);
        rows.append(row);
    }
    Cards->resetRows(rows);
}

void TFrmBaseCreateVIP::DeleteSelected()
{
    const int row = gridCards->currentIndex().row();
    // The row is -1 when the grid has no current cell. Past this test the same index is removed
    // from the list and the model, which keeps the two aligned.
    if (row < 0 || row >= m_cards.size())
        return;
    m_cards.removeAt(row);
    Cards->removeRow(row);
}

// Stores the pending batch with the operator's name and one common time. On an error, a refusal or
// a cancel m_cards stays as it was, so the user can try again; only success empties it and closes
// the form.
void TFrmBaseCreateVIP::SaveCards()
{
    if (m_cards.isEmpty())
        return;
    if ((RightsMask & zq::core::Rights::Add) != zq::core::Rights::Add) {
        Messenger::current().numbered(QStringLiteral("1064"), false, this);
        return;
    }
    QProgressDialog progress(QStringLiteral("正在保存会员卡..."), QStringLiteral("取消"), 0, int(m_cards.size()), this);
    progress.setObjectName(QStringLiteral("prgSave"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    const auto r = CardBatch::save(m_db, m_cards, OperatorName, now ? now() : QDateTime::currentDateTime(),
                                   [&progress](int done, int) {
                                       // For a modal progress dialog setValue also processes
                                       // pending events, so a click on 取消 is noticed before the
                                       // next line asks for it. Returning false passes the cancel
                                       // on to save.
                                       progress.setValue(done);
                                       return !progress.wasCanceled();
                                   });
    // Takes the progress window down before a message box opens, also when saving stopped short of
    // the maximum.
    progress.reset();
    if (!r.text.isEmpty()) {
        Messenger::current().error(r.text, windowTitle());
        return;
    }
    Messenger::current().numbered(r.messageId, false, this);
    if (r.ok()) {
        m_cards.clear();
        fill();
        accept();
    }
}

#include "moc_FrmMemberCards.cpp"
