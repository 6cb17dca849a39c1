// Opening the bill and showing it: lookups, header, lines, room time, log,
// member, client, payment rows and coupons, and the recalculation that follows
// every change of what the bill comes to.
#include "FrmGath.h"

#include "CheckoutService.h"
#include "Clock.h"
#include "DataGrid.h"
#include "Dates.h"
#include "Db.h"
#include "EventLog.h"
#include "FrmGathParts.h"
#include "Messenger.h"
#include "Options.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>

using zq::Money;
using zq::core::Messenger;
using namespace zq::dinein;
using namespace zq::dinein::gathparts;

// Loads the bill the first time the window is shown. A later show stops after the base class call,
// so amounts and remarks already typed in are not loaded over.
void TFrmGath::FormShow()
{
    TFrmBase::FormShow();
    if (m_shown)
        return;
    m_shown = true;
    // The lookups must be filled before LoadBill, because showHeader finds the bill's plan and
    // mode by searching m_plans and m_modes. With those still empty, both combo boxes would end up
    // with nothing selected.
    loadLookups();
    LoadBill();
    // LoadBill leaves the window on PageContent, so the page the user sees first has to be chosen
    // after it.
    PageControl1->setCurrentIndex(PagePay);
    buildPaymentButtons();
    buildPlanButtons();
    buildModeButtons();
    buildGiftButtons();
    // setEditing already ran inside LoadBill, before the button builders were called. It runs
    // again here so that the new buttons also follow the open or closed state of the bill.
    setEditing(m_found && !m_closed);
}

// A list that fails to load is reported, and the other one is still tried. The combo boxes show
// column 1, while column 0 holds the id that selectPlanInLookup and selectModeInLookup compare.
void TFrmGath::loadLookups()
{
    QString error;
    if (const auto modes = CheckoutService::Modes(m_db, &error))
        fillModel(m_modes, *modes);
    else
        Messenger::current().error(error);
    cbMode->setModelColumn(1);
    if (const auto plans = CheckoutService::Plans(m_db, &error))
        fillModel(m_plans, *plans);
    else
        Messenger::current().error(error);
    cbPlan->setModelColumn(1);
}

// Finds the bill in one of two ways: by BillNo when one was given, otherwise by asking which bill
// the table RoomId holds. What is read afterwards goes by m_billNo or, once readHeader has run, by
// m_billId.
void TFrmGath::LoadBill()
{
    m_billNo = BillNo.trimmed();
    m_tableState = 0;
    // Clearing the flag makes QueryMasterAfterOpen take the change mode, remark and ticket fields
    // from the stored header again instead of keeping what the boxes hold.
    m_heldLoaded = false;
    if (m_billNo.isEmpty()) {
        const TableBill table = CheckoutService::BillOfTable(m_db, RoomId);
        m_billNo = table.billNo;
        m_tableState = table.state;
    }

    QString error;
    const auto coupons = Coupons::LoadBillCoupons(m_db, m_billNo, &error);
    // A failed read counts as an empty list, so coupons of a bill loaded earlier cannot stay on
    // the screen. The gifts below are treated the same way.
    m_coupons = coupons.value_or(QVector<CouponRow>());
    const auto gifts = Coupons::LoadGifts(m_db, m_billNo, &error);
    m_gifts = gifts.value_or(QVector<GiftRow>());
    if (!coupons || !gifts)
        Messenger::current().error(error);
    fillCoupons();
    fillGifts();

    readHeader();
    // A bill found through its table brought the table state with it. For a bill opened by number
    // the state is looked up here, after readHeader, because the table code comes from the
    // header's R_ID.
    if (!BillNo.trimmed().isEmpty() && m_found)
        m_tableState = CheckoutService::TableStateOfBill(m_db, m_billNo, headText("R_ID"));
    // Request mode needs the GathMD option and a table state from TableOrdered to TableCheckedOut,
    // both ends included. It has to be settled before QueryMasterAfterOpen, because setEditing
    // reads it when deciding whether cbtGath may be used.
    m_requestMode = m_opt.GathMD && m_tableState >= zq::core::TableOrdered && m_tableState <= zq::core::TableCheckedOut;
    cbtGath->setText(m_requestMode ? kRequestBill : kGath);
    cbtGath->setEnabled(true);

    QueryMasterAfterOpen();
    loadLog();
    PageControl1->setCurrentIndex(PagePay);
    PageControl1->setCurrentIndex(PageContent);
    // The title comes last because the remark box is filled inside QueryMasterAfterOpen.
    setWindowTitle(QStringLiteral("结账---【") + headText("R_ID") + QStringLiteral("】--") + edtGathRemark->text());
}

// Rereads the header and derives m_found, m_billId and m_closed from it, the state that the other
// loaders go by. A failed query and a bill that does not exist end alike: an empty record, m_found
// false, m_billId 0 and m_closed false. The failed query also shows its error.
bool TFrmGath::readHeader()
{
    QString error;
    const auto head = CheckoutService::Header(m_db, m_billNo, &error);
    if (!head)
        Messenger::current().error(error);
    m_head = head.value_or(QSqlRecord());
    m_found = !m_head.isEmpty();
    m_billId = m_found ? m_head.value(QStringLiteral("Aut_ID")).toLongLong() : 0;
    m_closed = m_found && m_head.value(QStringLiteral("isFinish")).toInt() != 0;
    fillMaster();
    return m_found;
}

// Builds the one-row master model from the header record, with names and values kept at matching
// indexes. When no bill was found the model stays empty.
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
    // The overlay waits for m_heldLoaded, because until then the boxes have not been filled from
    // this bill. A closed bill keeps the values stored in its header.
    if (m_heldLoaded && !m_closed) {
        // What the window holds until the commit is what the window prints.
        auto held = [&](const QString &field, const QVariant &v) {
            // Column names are compared without regard to letter case. A field the header does not
            // have is passed over, so the overlay changes values but adds no columns.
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

// A missing field or an empty record gives an empty string, so callers may ask without testing
// m_found first.
QString TFrmGath::headText(const char *field) const
{
    return m_head.value(QLatin1String(field)).toString();
}

// Fills the rest of the window from m_head, so readHeader must have run before it. Member and
// client are loaded after ShowBillState, because that may recalculate an open bill and read the
// header again.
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
    // The stored room time is shown first. For an open bill, a successful recalculation in
    // ShowBillState replaces it with the segments just computed.
    loadRoomTime(nullptr);
    if (const auto tables = CheckoutService::BanquetTables(m_db, m_billId))
        fillModel(m_room, *tables);
    PageControl1->setEnabled(m_found);

    // This must come before ShowBillState: the recalculation leads to fillMaster, which copies
    // these boxes into the master row once the flag is set. Later calls find the flag set and
    // leave the user's entries alone.
    if (!m_heldLoaded) {
        // The value is held to the range of the three mode buttons below: a stored 5 becomes 2 and
        // a stored -1 becomes 0.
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
    // Without a header KType reads as 0. The two labels test different values, so at most one of
    // them is visible.
    const int kind = m_head.value(QStringLiteral("KType")).toInt();
    lblVoid->setVisible(m_found && kind == 1);
    lblWalkedOut->setVisible(m_found && kind == 2);
    // The change of a closed bill was already taken from its header in ShowBillState, so it is not
    // worked out anew.
    if (!m_closed)
        UpdateChangeLabels();
}

// Splits on the state of the bill. A closed one shows the totals stored at its closing and is not
// recalculated, while an open one is marked as opened and then recalculated.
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
        // The cashier who has the bill open is recorded as the one answerable for its discount.
        written(CheckoutService::MarkOpened(m_db, m_billId, m_clock.now(), OperatorName, m_opt.XFAut_ID));
        Recalculate();
    }
    // Recalculate shows the header itself when it succeeds. This call covers the other cases: a
    // closed bill, no bill, or a recalculation that ended with an error.
    showHeader();
    lblFinished->setVisible(m_closed);
    setEditing(m_found && !m_closed);
}

// Switches the entry controls on or off together. The button lists are walked as they stand at the
// moment of the call, so it has to be called again after buttons have been rebuilt.
void TFrmGath::setEditing(bool open)
{
    for (QWidget *w : std::initializer_list<QWidget *>{
             edtTicketNo, edtTicketTotal, cbTicket, edtGathRemark, cbtGath, bsSkinSpeedButton10, sbtZS, sbtML, sbtXF,
             gbWaivers, gbCard, cbPlan, edtGathTotal, cbMode, gbClient, sbtClient, bsSkinSpeedButton12,
             bsSkinSpeedButton11})
        w->setEnabled(open);
    for (QPushButton *b : payButtons + planButtons + modeButtons)
        b->setEnabled(open);
    // In request mode a button already marked with the "requested" property stays off, although
    // the loop above has just enabled it. That is why this test follows the loop.
    if (open && m_requestMode && cbtGath->property("requested").toBool())
        cbtGath->setEnabled(false);
    updateClearCaption();
}

// One button serves two purposes. It is captioned as the line discount on the first inner tab of
// the content page of an open bill, and as clear in the other cases.
void TFrmGath::updateClearCaption()
{
    const bool lines = PageControl1->currentIndex() == PageContent && PageControl2->currentIndex() == 0
                       && m_found && !m_closed;
    bsSkinSpeedButton10->setText(lines ? kLineDiscount : kClear);
}

// On failure the grid keeps the lines it had and the error is shown. The columns are set after the
// model is filled, and the current cell after that, since it is found by field name.
void TFrmGath::loadLines()
{
    QString error;
    const auto lines = CheckoutService::Lines(m_db, m_billId, m_opt.isTCYC, &error);
    if (!lines) {
        Messenger::current().error(error);
        return;
    }
    fillModel(m_detail, *lines);
    showColumns(DBGrid1, {{"No", "序号"},          {"C_ID", "编号"},         {"C_Name", "出品名称"},
                          {"Unit", "单位"},        {"SPrice", "单价"},       {"JPrice", "加工费", true},
                          {"AddPrice", "另加"},    {"Amount", "下单"},       {"SongAmount", "送"},
                          {"TuiAmount", "退"},     {"FeiAmount", "废"},      {"TypeName", "类别"},
                          {"disCount", "折扣"},    {"YTotal", "原金额", true}, {"Total", "金额", true},
                          {"Operator", "下单人"}});
    if (m_detail->rowCount() > 0)
        DBGrid1->setCurrentIndex(m_detail->index(0, DBGrid1->columnForField(QStringLiteral("C_Name"))));
}

// Takes the segments of a fresh recalculation when they are passed in, otherwise the rows stored
// for the bill. If those cannot be read, the table is emptied rather than left with old rows.
void TFrmGath::loadRoomTime(const QVector<RoomSegment> *computed)
{
    QList<QVariantList> rows;
    if (computed) {
        // The values are copied into rows here, so the caller's segment list need not outlive the
        // call. Computed segments have no remark, hence the empty last column.
        for (const RoomSegment &s : *computed)
            rows << QVariantList{m_billId, s.from, s.to, s.hours.toPlainString(), s.price.toPlainString(),
                                 s.total.toPlainString(), QString()};
    } else if (const auto stored = CheckoutService::StoredRoomTime(m_db, m_billId)) {
        rows = stored->rows;
    }
    fillFixed(m_time,
              {QStringLiteral("XFMasterAut_ID"), QStringLiteral("BBTime"), QStringLiteral("TTime"),
               QStringLiteral("HAmount"), QStringLiteral("HPrice"), QStringLiteral("HTotal"), QStringLiteral("HRemark")},
              rows);
    // Columns 1 and 2 are BBTime and TTime. Their date value is read back and replaced by text to
    // the minute, so seconds do not show in the grid.
    for (int r = 0; r < m_time->rowCount(); ++r)
        for (int c : {1, 2})
            m_time->item(r, c)->setText(m_time->item(r, c)->data(Qt::DisplayRole).toDateTime().toString(
                QStringLiteral("yyyy-MM-dd HH:mm")));
    showColumns(gridTime, {{"BBTime", "开始时间"}, {"TTime", "结束时间"}, {"HAmount", "小时数", true},
                           {"HPrice", "小时价格"}, {"HTotal", "小计", true}, {"HRemark", "备注"}});
}

void TFrmGath::loadLog()
{
    QString error;
    const auto log = CheckoutService::Log(m_db, m_billNo, &error);
    if (!log) {
        Messenger::current().error(error);
        return;
    }
    fillModel(m_log, *log);
    showColumns(gridLog, {{"LDate", "修改时间"}, {"Operator", "操作员"}, {"sType", "操作类型"}, {"Log", "事件"}});
}

// Clears the member first, so a bill without a member, or a failed lookup, shows empty labels
// instead of the previous member's details.
void TFrmGath::loadMember()
{
    m_member->clear();
    const QString code = headText("V_ID");
    if (m_found && !code.isEmpty()) {
        QString error;
        if (const auto member = CheckoutService::Member(m_db, code, &error))
            fillModel(m_member, *member);
        else
            Messenger::current().error(error);
    }
    // Looks a field up by its header caption in any letter case. An empty model or an unknown
    // field gives an empty string, so the labels below need no tests of their own.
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

// Resets the client record, its model and the ledger before reading, so nothing of an earlier
// client is left. A CAut_ID of 0 means no client, and then the labels and the picture are cleared.
void TFrmGath::loadClient()
{
    m_clientRow = QSqlRecord();
    m_client->clear();
    m_ledger->clear();
    const qint64 clientId = m_head.value(QStringLiteral("CAut_ID")).toLongLong();
    QByteArray photo;
    if (m_found && clientId != 0) {
        QString error;
        const auto client = CheckoutService::Client(m_db, clientId, &error);
        if (!client)
            Messenger::current().error(error);
        if (client && !client->isEmpty()) {
            m_clientRow = *client;
            // Field 10 of the client record is the picture. The first ten fields, 0 to 9, go into
            // the model, so the binary data stays out of it; both depend on the field order of the
            // client query.
            photo = m_clientRow.value(10).toByteArray();
            QStringList names;
            QVariantList values;
            for (int i = 0; i < 10; ++i) {
                names << m_clientRow.fieldName(i);
                values << m_clientRow.value(i);
            }
            fillFixed(m_client, names, {values});
        }
        if (const auto ledger = CheckoutService::ClientLedger(m_db, clientId))
            fillModel(m_ledger, *ledger);
    }
    showColumns(gridLedger, {{"GDate", "挂账时间"}, {"BNo", "单号"}, {"IMoney", "应收金额"}, {"OMoney", "付款金额"},
                             {"SMoney", "实际应收"}});
    // Puts the cursor on the last ledger row.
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
    // The picture is scaled to fit the label with its proportions kept. Missing or undecodable
    // data clears the label, so another client's picture does not stay there.
    QPixmap pix;
    if (!photo.isEmpty() && pix.loadFromData(photo))
        imgClient->setPixmap(pix.scaled(imgClient->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    else
        imgClient->clear();
    // The charge button and its print button appear only for a client whose isGZ flag is set;
    // without a client they are hidden.
    const bool mayCharge = has && m_clientRow.value(QStringLiteral("isGZ")).toInt() != 0;
    cbGZ->setChecked(mayCharge);
    sbtGuaZhang->setVisible(mayCharge);
    btnPrintCharge->setVisible(mayCharge);
}

// Uses the plan id in the header, so it follows the plan stored with the bill and not the choice
// in cbPlan. With plan 0 the grid is left empty.
void TFrmGath::loadPlanDetail()
{
    m_planDetail->clear();
    const qint64 plan = m_head.value(QStringLiteral("disFAAut_ID")).toLongLong();
    if (plan != 0) {
        if (const auto detail = CheckoutService::PlanDetail(m_db, plan))
            fillModel(m_planDetail, *detail);
    }
    showColumns(gridPlanDetail, {{"ID", "编号"}, {"TName", "出品类别"}, {"Discount", "折扣"}});
}

// Compares ids as 64-bit numbers, so it does not matter whether the driver returned them as text
// or integer. A null id, or one not in the list, gives index -1 and an empty box.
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
    // With no mode selected this returns an empty value, so the five labels are blanked instead of
    // keeping the last mode's terms.
    auto field = [&](int column) { return index < 0 ? QVariant() : m_modes->index(index, column).data(); };
    lblModeType->setText(field(2).toString());
    lblModeMin->setText(field(3).toString());
    lblModeRate->setText(field(4).toString());
    lblModeTea->setText(field(5).toString());
    lblModeRoom->setText(field(6).toString());
}

// The plan and mode are selected first, because the XType and disName labels below take their text
// from what that selection put into lblModeType and cbPlan.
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
        // Without a bill the text stays empty, so each header label is cleared.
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

// Rebuilds the coupon table from m_coupons, which is also what Recalculate totals. After a change
// to that list this must be called for the grid to agree with it.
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

// ---------------------------------------------------------------------------
// Recalculation

void TFrmGath::Recalculate()
{
    // Leaves a closed bill untouched, so its stored totals cannot be overwritten from this window.
    if (!m_found || m_closed)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The coupon total comes from the list held in this window, not from a fresh read.
    const auto r = CheckoutCalc::Recalculate(m_db, m_clock, CheckoutOptions::from(m_opt), m_billNo,
                                             Coupons::Total(m_coupons));
    // Restored before the error can be shown, so the message does not appear under a wait cursor.
    QApplication::restoreOverrideCursor();
    if (!r.ok) {
        Messenger::current().error(r.error);
        return;
    }
    // The bill was finished or has gone since the header was read. The window is reloaded instead
    // of showing figures for a bill that can no longer be changed.
    if (r.finished || !r.found) {
        changedElsewhere();
        return;
    }
    afterRecalculation(&r.totals.segments);
}

// Brings the window in line with the database after a recalculation. readHeader comes first
// because the receivable and the header labels are taken from m_head.
void TFrmGath::afterRecalculation(const QVector<RoomSegment> *segments)
{
    readHeader();
    loadLines();
    loadRoomTime(segments);
    // Amounts entered against the old total no longer fit. If 100 had been received and the total
    // moves from 100 to 120, the receivable becomes 120 and received goes back to 0, so payment is
    // entered afresh.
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

// Reads the bill again once it has changed state. Dropping the held flag lets the stored remark
// and ticket values replace the typed ones, and setting BillNo ties a window opened by table to
// this bill.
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
    // The payment buttons have just been rebuilt, so their enabled state must be set once more.
    setEditing(m_found && !m_closed);
}

// The bill was closed or removed at another station: show it as it now stands,
// and say so.
void TFrmGath::changedElsewhere()
{
    // The messages are chosen from the state after the reload. When this is reached from
    // Recalculate inside QueryMasterAfterOpen, the reload does not recalculate again, since a bill
    // now closed or gone takes another branch in ShowBillState.
    reloadAfterClose();
    if (!m_found)
        message(QStringLiteral("1324"));
    else if (m_closed)
        message(QStringLiteral("1325"));
}

// The log grid is reloaded whether or not the row could be written, so it shows what the database
// holds.
void TFrmGath::writeLog(const QString &kind, const QString &log)
{
    if (!zq::core::EventLog::WriteLogRow(m_db, m_clock, OperatorName, headText("R_ID"), m_billNo, kind, log))
        Messenger::current().error(m_db.lastError());
    loadLog();
}
