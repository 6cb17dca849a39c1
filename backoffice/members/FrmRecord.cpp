/*
 * Provides two member points forms: one edits the earning rule and the levels that lead to
 * discount plans, the other adds or subtracts points for a single member. In the rule form the
 * grid model is a working copy: load fills it, showLevel copies the current row into the fields,
 * postLevel copies edits back, and cbtSaveClick sends everything to the database at once. In the
 * other form a card search fills m_members, and saving works only while that list holds exactly
 * one member. Buttons that change stored data first check the window's rights mask, and outcomes
 * are mostly shown as numbered messages.
 */
#include "FrmRecord.h"

#include "AdminGate.h"
#include "CanYinPublic.h"
#include "Clock.h"
#include "DataGrid.h"
#include "FrmVIPMoney.h"
#include "Messenger.h"
#include "ValueRights.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

using namespace zq;
using namespace zq::members;

namespace {

bool say(const QString &id, QWidget *parent, bool confirm = false)
{
    return core::showNumberedMessage(id, confirm, parent);
}

// A right missing from the window's mask is refused with "1064".
bool allowed(int bit, int mask, QWidget *parent)
{
    // The test comes first and the message only on refusal, so callers simply return on false
    // without a message of their own.
    if (rights::has(mask, bit))
        return true;
    say(QStringLiteral("1064"), parent);
    return false;
}

// Makes a cell the user cannot type into. The code can still call setText on it, which is how
// postLevel updates the grid.
QStandardItem *item(const QString &text)
{
    auto *i = new QStandardItem(text);
    i->setEditable(false);
    return i;
}

} // namespace

// --- TFrmBaseClientRecordRule ------------------------------------------------------

TFrmBaseClientRecordRule::TFrmBaseClientRecordRule(Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseClientRecordRule"));
    setWindowTitle(QStringLiteral("积分规则"));
    auto *top = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    cbtAdd = makeButton(this, QStringLiteral("cbtAdd"), QStringLiteral("新增(F2)"));
    cbtCancel = makeButton(this, QStringLiteral("cbtCancel"), QStringLiteral("取消(F5)"));
    cbtDelete = makeButton(this, QStringLiteral("cbtDelete"), QStringLiteral("删除(F8)"));
    cbtSave = makeButton(this, QStringLiteral("cbtSave"), QStringLiteral("保存(F4)"));
    cbtClose = makeButton(this, QStringLiteral("cbtClose"), QStringLiteral("关闭"));
    cbtAdd->setShortcut(QKeySequence(Qt::Key_F2));
    cbtCancel->setShortcut(QKeySequence(Qt::Key_F5));
    cbtDelete->setShortcut(QKeySequence(Qt::Key_F8));
    cbtSave->setShortcut(QKeySequence(Qt::Key_F4));
    for (auto *b : {cbtAdd, cbtCancel, cbtDelete, cbtSave, cbtClose})
        bar->addWidget(b);
    bar->addStretch(1);
    top->addLayout(bar);

    auto *ruleBox = new QGroupBox(QStringLiteral("规则"), this);
    auto *ruleRow = new QHBoxLayout(ruleBox);
    edtTotal = new QLineEdit(ruleBox);
    edtTotal->setObjectName(QStringLiteral("edtTotal"));
    edtRecord = new QLineEdit(ruleBox);
    edtRecord->setObjectName(QStringLiteral("edtRecord"));
    ruleRow->addWidget(new QLabel(QStringLiteral("消费金额达到"), ruleBox));
    ruleRow->addWidget(edtTotal);
    ruleRow->addWidget(new QLabel(QStringLiteral("元积"), ruleBox));
    ruleRow->addWidget(edtRecord);
    ruleRow->addWidget(new QLabel(QStringLiteral("分"), ruleBox));
    ruleRow->addStretch(1);
    top->addWidget(ruleBox);

    auto *levelBox = new QGroupBox(QStringLiteral("积分升级规则"), this);
    auto *levelLayout = new QHBoxLayout(levelBox);
    // Every cell is text, including ids and amounts, and cbtSaveClick parses them back. Items in a
    // new row must follow the order of these labels.
    m_levels = new QStandardItemModel(0, LvColumns, this);
    m_levels->setHorizontalHeaderLabels({QStringLiteral("Aut_ID"), QStringLiteral("积分达到"), QStringLiteral("折扣方案"),
                                         QStringLiteral("折扣"), QStringLiteral("备注"), QStringLiteral("disFAAut_ID")});
    grdLevels = new widgets::DataGrid(levelBox);
    grdLevels->setObjectName(QStringLiteral("grdLevels"));
    grdLevels->setModel(m_levels);
    // The two id columns are hidden but still read: the level id tells stored rows from new ones,
    // and the plan id is what gets saved, while plan name and discount are display only.
    grdLevels->setColumnHidden(LvId, true);
    grdLevels->setColumnHidden(LvPlanId, true);
    grdLevels->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdLevels->setSelectionBehavior(QAbstractItemView::SelectRows);
    levelLayout->addWidget(grdLevels, 1);
    auto *fields = new QFormLayout;
    edtLevelPoints = new QLineEdit(levelBox);
    edtLevelPoints->setObjectName(QStringLiteral("edtLevelPoints"));
    cmbPlan = new QComboBox(levelBox);
    cmbPlan->setObjectName(QStringLiteral("cmbPlan"));
    lblDiscount = new QLabel(levelBox);
    lblDiscount->setObjectName(QStringLiteral("lblDiscount"));
    edtLevelRemark = new QLineEdit(levelBox);
    edtLevelRemark->setObjectName(QStringLiteral("edtLevelRemark"));
    fields->addRow(QStringLiteral("积分达到"), edtLevelPoints);
    fields->addRow(QStringLiteral("折扣方案"), cmbPlan);
    fields->addRow(QStringLiteral("折扣"), lblDiscount);
    fields->addRow(QStringLiteral("备注"), edtLevelRemark);
    levelLayout->addLayout(fields);
    top->addWidget(levelBox, 1);

    connect(cbtAdd, &QPushButton::clicked, this, &TFrmBaseClientRecordRule::cbtAddClick);
    connect(cbtCancel, &QPushButton::clicked, this, &TFrmBaseClientRecordRule::cbtCancelClick);
    connect(cbtDelete, &QPushButton::clicked, this, &TFrmBaseClientRecordRule::cbtDeleteClick);
    connect(cbtSave, &QPushButton::clicked, this, &TFrmBaseClientRecordRule::cbtSaveClick);
    connect(cbtClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(grdLevels->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &, const QModelIndex &) { showLevel(); });
    // textEdited and activated fire on user input, not on setText or setCurrentIndex. Filling the
    // fields from the grid therefore does not count as an edit.
    connect(edtLevelPoints, &QLineEdit::textEdited, this, [this] { postLevel(); });
    connect(edtLevelRemark, &QLineEdit::textEdited, this, [this] { postLevel(); });
    connect(cmbPlan, &QComboBox::activated, this, [this] { postLevel(); });
    resize(760, 480);
}

void TFrmBaseClientRecordRule::FormShow()
{
    load();
}

// Reads rule, levels and plans before changing any widget, so if one of the three fails the form
// keeps its present content. On success all unsaved edits are replaced by what the database holds.
void TFrmBaseClientRecordRule::load()
{
    QString error;
    const auto rule = MemberPoints::Rule(m_db, &error);
    const auto levels = MemberPoints::Levels(m_db, &error);
    const auto plans = MemberPoints::Plans(m_db, &error);
    if (!rule || !levels || !plans) {
        core::Messenger::current().error(error, windowTitle());
        return;
    }
    edtTotal->setText(rule->total.toPlainString());
    edtRecord->setText(rule->points.toPlainString());
    // The combo box is filled from m_plans in the same order, because postLevel uses the combo
    // index directly as an index into this list.
    m_plans = *plans;
    cmbPlan->clear();
    for (const PlanChoice &p : m_plans)
        cmbPlan->addItem(p.name, p.id);
    m_levels->removeRows(0, m_levels->rowCount());
    for (const PointLevel &l : *levels) {
        // A level without a threshold shows as an empty cell, not as 0, and cbtSaveClick turns an
        // empty cell back into an unset value.
        m_levels->appendRow({item(QString::number(l.id)), item(l.points ? l.points->toPlainString() : QString()),
                             item(l.planName), item(l.discount.toPlainString()), item(l.remark),
                             item(QString::number(l.planId))});
    }
    if (m_levels->rowCount() > 0)
        grdLevels->setCurrentIndex(m_levels->index(0, LvPoints));
    // Called directly as well, because with no levels at all there is no row to select and the
    // fields still have to be emptied.
    showLevel();
}

// Copies the current row into the edit fields, or empties them when no row is current. m_showing
// is raised meanwhile so that postLevel cannot write half-filled fields back into the row.
void TFrmBaseClientRecordRule::showLevel()
{
    m_showing = true;
    const int row = grdLevels->currentIndex().row();
    const bool any = row >= 0 && row < m_levels->rowCount();
    edtLevelPoints->setText(any ? m_levels->item(row, LvPoints)->text() : QString());
    edtLevelRemark->setText(any ? m_levels->item(row, LvRemark)->text() : QString());
    // The plan is found by id, not by name. An id missing from the list, as 0 normally is for a
    // new row, gives -1 and leaves the box without a selection.
    cmbPlan->setCurrentIndex(any ? cmbPlan->findData(m_levels->item(row, LvPlanId)->text().toLongLong()) : -1);
    lblDiscount->setText(any ? m_levels->item(row, LvDiscount)->text() : QString());
    m_showing = false;
}

// The reverse of showLevel: each edit goes into the current grid row at once, so moving to another
// row loses nothing. Only the model changes here, and amounts are not checked until saving.
void TFrmBaseClientRecordRule::postLevel()
{
    const int row = grdLevels->currentIndex().row();
    if (m_showing || row < 0 || row >= m_levels->rowCount())
        return;
    m_levels->item(row, LvPoints)->setText(edtLevelPoints->text().trimmed());
    m_levels->item(row, LvRemark)->setText(edtLevelRemark->text());
    const int plan = cmbPlan->currentIndex();
    // Without a chosen plan the row keeps its plan cells. Otherwise id, name and discount are set
    // together: picking the third entry, index 2, copies all three from m_plans[2], so the row
    // cannot mix two plans.
    if (plan >= 0 && plan < m_plans.size()) {
        m_levels->item(row, LvPlanId)->setText(QString::number(m_plans[plan].id));
        m_levels->item(row, LvPlanName)->setText(m_plans[plan].name);
        m_levels->item(row, LvDiscount)->setText(m_plans[plan].discount.toPlainString());
        lblDiscount->setText(m_plans[plan].discount.toPlainString());
    }
}

void TFrmBaseClientRecordRule::cbtAddClick()
{
    if (!allowed(rights::Add, RightsMask, this))
        return;
    // Id 0 marks a level that is not in the database yet, and plan id 0 one without a plan.
    m_levels->appendRow({item(QStringLiteral("0")), item(QString()), item(QString()), item(QString()), item(QString()),
                         item(QStringLiteral("0"))});
    // The new row must be current before the user types, since postLevel writes to the current
    // row.
    grdLevels->setCurrentIndex(m_levels->index(m_levels->rowCount() - 1, LvPoints));
    showLevel();
    edtLevelPoints->setFocus();
}

void TFrmBaseClientRecordRule::cbtCancelClick()
{
    // No undo list is kept; reading the stored state again drops added rows and changed cells
    // alike.
    load();
}

// Unlike the other edits, deleting a stored level takes effect at once and 取消 does not bring it
// back.
void TFrmBaseClientRecordRule::cbtDeleteClick()
{
    if (!allowed(rights::Delete, RightsMask, this))
        return;
    const int row = grdLevels->currentIndex().row();
    if (row < 0 || row >= m_levels->rowCount())
        return;
    // Decides how far the deletion goes: a row added here has id 0 and only leaves the grid, while
    // one with id 7 is deleted from the database first and stays visible if that fails.
    const qint64 id = m_levels->item(row, LvId)->text().toLongLong();
    // The deletion alone is written; the other pending level edits wait for 保存.
    if (id != 0) {
        QString error;
        if (!MemberPoints::DeleteLevel(m_db, id, &error)) {
            say(QStringLiteral("1030"), this);
            return;
        }
    }
    m_levels->removeRow(row);
    // Another row may be current now, or none, so the fields are filled again to match.
    showLevel();
}

// Parses the rule and every level before anything is written. The first amount that cannot be read
// stops the save with 1092, and the edits stay in the grid.
void TFrmBaseClientRecordRule::cbtSaveClick()
{
    if (!allowed(rights::Save, RightsMask, this))
        return;
    const auto total = Money::parse(edtTotal->text().trimmed());
    const auto points = Money::parse(edtRecord->text().trimmed());
    if (!total || !points) {
        say(QStringLiteral("1092"), this);
        return;
    }
    // One entry is added per grid row, in grid order and without skipping any, so that an index
    // into this list is also a row number.
    QVector<PointLevel> levels;
    for (int r = 0; r < m_levels->rowCount(); ++r) {
        PointLevel l;
        l.id = m_levels->item(r, LvId)->text().toLongLong();
        const QString p = m_levels->item(r, LvPoints)->text().trimmed();
        // An empty threshold is allowed and stays unset; only text that is present has to be a
        // valid amount.
        if (!p.isEmpty()) {
            const auto value = Money::parse(p);
            if (!value) {
                // Selecting the row shows the user which amount is meant, as the message itself
                // names none.
                grdLevels->setCurrentIndex(m_levels->index(r, LvPoints));
                say(QStringLiteral("1092"), this);
                return;
            }
            l.points = *value;
        }
        l.planId = m_levels->item(r, LvPlanId)->text().toLongLong();
        l.remark = m_levels->item(r, LvRemark)->text();
        levels.append(l);
    }
    // Stays -1 unless SaveRule points to a level it objects to; that index then selects the
    // matching row before the message appears.
    int bad = -1;
    QString error;
    const QString id = MemberPoints::SaveRule(m_db, {*total, *points}, levels, {}, &bad, &error);
    if (bad >= 0)
        grdLevels->setCurrentIndex(m_levels->index(bad, LvPoints));
    say(id, this);
    // Reloading gives the rows added here their stored ids in place of 0, so a later save or
    // delete addresses the right records. With any other message id the edits are kept for
    // correction.
    if (id == QStringLiteral("1029"))
        load();
}

// --- TFrmBaseVIPRecordUse -------------------------------------------------------------

TFrmBaseVIPRecordUse::TFrmBaseVIPRecordUse(Db &db, QWidget *parent) : TFrmBase(parent), m_db(db)
{
    setObjectName(QStringLiteral("FrmBaseVIPRecordUse"));
    setWindowTitle(QStringLiteral("积分处理"));
    auto *top = new QVBoxLayout(this);
    auto *findRow = new QHBoxLayout;
    edtCardNo = new QLineEdit(this);
    edtCardNo->setObjectName(QStringLiteral("edtCardNo"));
    btnFind = makeButton(this, QStringLiteral("btnFind"), QStringLiteral("查找"));
    findRow->addWidget(new QLabel(QStringLiteral("卡号"), this));
    findRow->addWidget(edtCardNo, 1);
    findRow->addWidget(btnFind);
    top->addLayout(findRow);
    auto *infoBox = new QGroupBox(QStringLiteral("卡内容信息"), this);
    auto *infoLayout = new QVBoxLayout(infoBox);
    cardBox = new MemberCardBox(infoBox);
    infoLayout->addWidget(cardBox);
    top->addWidget(infoBox);
    auto *opBox = new QGroupBox(QStringLiteral("积分操作"), this);
    auto *opForm = new QFormLayout(opBox);
    edtPoints = new QLineEdit(opBox);
    edtPoints->setObjectName(QStringLiteral("edtPoints"));
    memReason = new QPlainTextEdit(opBox);
    memReason->setObjectName(QStringLiteral("memReason"));
    memReason->setMaximumHeight(60);
    opForm->addRow(QStringLiteral("积分数量"), edtPoints);
    opForm->addRow(QStringLiteral("积分说明"), memReason);
    opForm->addRow(new QLabel(QStringLiteral("说明：加积分用整数，减积分用负数"), opBox));
    top->addWidget(opBox);
    top->addWidget(new QLabel(QStringLiteral("【处理历史】"), this));
    m_history = new widgets::ItemTableModel(0, 5, this);
    m_history->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("时间"), QStringLiteral("积分数量"),
                                          QStringLiteral("积分说明"), QStringLiteral("操作员")});
    grdHistory = new widgets::DataGrid(this);
    grdHistory->setObjectName(QStringLiteral("grdHistory"));
    grdHistory->setModel(m_history);
    grdHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    top->addWidget(grdHistory, 1);
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    cbtSave = makeButton(this, QStringLiteral("cbtSave"), QStringLiteral("保存"));
    cbtClose = makeButton(this, QStringLiteral("cbtClose"), QStringLiteral("关闭"));
    bar->addWidget(cbtSave);
    bar->addWidget(cbtClose);
    top->addLayout(bar);
    connect(btnFind, &QPushButton::clicked, this, &TFrmBaseVIPRecordUse::btnFindClick);
    connect(edtCardNo, &QLineEdit::returnPressed, this, &TFrmBaseVIPRecordUse::btnFindClick);
    connect(cbtSave, &QPushButton::clicked, this, &TFrmBaseVIPRecordUse::cbtSaveClick);
    connect(cbtClose, &QPushButton::clicked, this, &QDialog::reject);
    resize(640, 620);
}

// Runs from the button and from Enter in the card field. A failed query shows its error and keeps
// the member on display, whereas a search without a match goes on to showMember, which clears the
// form.
void TFrmBaseVIPRecordUse::btnFindClick()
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
    showMember(*found);
}

// Makes the search result the current state of the form. Only a single match is shown; none or
// several leave the card box and the history empty, and m_members keeps the count that
// cbtSaveClick tests.
void TFrmBaseVIPRecordUse::showMember(const QVector<MemberCard> &found)
{
    m_members = found;
    const MemberCard *m = found.size() == 1 ? &found.first() : nullptr;
    cardBox->setMember(m);
    // Cleared before the early return and before the query, so the history of an earlier member is
    // never left standing under another card.
    m_history->removeRows(0, m_history->rowCount());
    if (!m)
        return;
    QString error;
    const auto list = MemberPoints::Adjustments(m_db, m->id, &error);
    if (!list) {
        core::Messenger::current().error(error, windowTitle());
        return;
    }
    QList<QList<QStandardItem *>> rows;
    rows.reserve(list->size());
    for (const PointsAdjustment &a : *list) {
        rows.append({item(a.number), item(a.day.toString(QStringLiteral("yyyy-MM-dd"))),
                     item(a.points.toPlainString()), item(a.reason), item(a.operatorName)});
    }
    m_history->resetRows(rows);
}

// Books the points for the member on display and then shows the card afresh. Amount and reason go
// to Adjust as typed, and its message id is shown on success and failure alike.
void TFrmBaseVIPRecordUse::cbtSaveClick()
{
    if (!allowed(rights::Add, RightsMask, this))
        return;
    // Points must go to one definite member, so both an empty result and several matches are
    // refused.
    if (m_members.size() != 1) {
        say(QStringLiteral("1688"), this);
        return;
    }
    // Without the global object the system clock and an empty operator name are used, so the form
    // also runs without it.
    const auto r = MemberPoints::Adjust(m_db, core::golPub ? core::golPub->clock() : Clock::system(),
                                        m_members.first().id, edtPoints->text(), memReason->toPlainText(),
                                        core::golPub ? core::golPub->OperatorName : QString());
    say(r.messageId, this);
    if (!r.ok())
        return;
    // Emptied only after success: a refused entry stays for correction, and a second click on 保存
    // does not send the same points again.
    edtPoints->clear();
    memReason->clear();
    QString error;
    // Searches again by card code so that card data and history include the new entry. If this
    // search fails the booking still stands and the earlier display remains.
    if (const auto again = StoredValueDesk::FindByCode(m_db, m_members.first().code, &error))
        showMember(*again);
}

#include "moc_FrmRecord.cpp"
