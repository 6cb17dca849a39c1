// The commands that change what the bill comes to, each written to the header at
// once and recalculated: discount plan, consumption mode, waivers, member and
// client, clearing them, and the line discount.
#include "FrmGath.h"

#include "CheckoutService.h"
#include "DataGrid.h"
#include "FrmGathParts.h"
#include "Messenger.h"
#include "Options.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>

using zq::Money;
using zq::core::Messenger;
using namespace zq::dinein;
using namespace zq::dinein::gathparts;

// Whether a change reached the open bill; the callers only ask for one while it is open.
bool TFrmGath::written(const CheckoutService::WriteResult &result)
{
    switch (result.status) {
    case CheckoutService::Write::Written:
        return true;
    case CheckoutService::Write::NotWritten:
        // Closed at another station meanwhile: show it as it now stands.
        changedElsewhere();
        return false;
    case CheckoutService::Write::DbError:
        Messenger::current().error(result.error);
        return false;
    case CheckoutService::Write::NotFound:
        break;
    }
    return false;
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
    if (!written(CheckoutService::SetPlan(m_db, m_billId, planId, *reason)))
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
    if (!written(CheckoutService::SetMode(m_db, m_billId, modeId, rate)))
        return;
    Recalculate();
    writeLog(QStringLiteral("消费方式"), QStringLiteral("修改消费方式为: ") + caption + QStringLiteral(" 操作"));
}

void TFrmGath::DBCheckBox1MouseUp()
{
    if (!m_found || m_closed)
        return;
    const Waivers waivers{cbMTea->isChecked(), cbMServer->isChecked(), cbMJG->isChecked(), cbMZDXF->isChecked()};
    if (!written(CheckoutService::SetWaivers(m_db, m_billId, waivers))) {
        showHeader();
        return;
    }
    Recalculate();
}

void TFrmGath::sbtVIPClick()
{
    if (!m_found || m_closed)
        return;
    const auto r = CheckoutService::AssignMember(m_db, m_billId, Edit1->text().trimmed());
    if (r.status == CheckoutService::Write::NotFound) {
        message(QStringLiteral("1090"));
        Edit1->clear();
        return;
    }
    if (!written(r))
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
    if (!written(CheckoutService::AssignClient(m_db, m_billId, choice->id)))
        return;
    Recalculate();
    loadClient();
}

// "单品折扣" on the lines page; elsewhere "清除": the member, the client, or the
// amounts typed into the payment rows.
void TFrmGath::bsSkinSpeedButton10Click()
{
    if (!m_found || m_closed)
        return;
    if (bsSkinSpeedButton10->text() == kLineDiscount) {
        discountCurrentLine();
        return;
    }
    switch (PageControl1->currentIndex()) {
    case PageMember:
        if (!written(CheckoutService::ClearMember(m_db, m_billId, m_opt.disFAAut_ID)))
            return;
        Edit1->clear();
        Recalculate();
        loadMember();
        break;
    case PageCharge:
        if (!written(CheckoutService::ClearClient(m_db, m_billId, m_opt.disFAAut_ID)))
            return;
        Recalculate();
        loadClient();
        break;
    default:
        clearPayments();
        break;
    }
}

// A manager's reason and a factor of at most 1 for the current line, never for a full-price one.
void TFrmGath::discountCurrentLine()
{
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
    CheckoutLine line;
    line.amount = Money::fromDb(field("Amount"));
    line.song = Money::fromDb(field("SongAmount"));
    line.tui = Money::fromDb(field("TuiAmount"));
    line.fei = Money::fromDb(field("FeiAmount"));
    line.sPrice = Money::fromDb(field("SPrice"));
    const Money total = CheckoutService::DiscountedTotal(line, *factor);
    if (!written(CheckoutService::DiscountLine(m_db, m_billId, lineId, *reason, *factor, total)))
        return;
    Recalculate();
    writeLog(QStringLiteral("折扣"), dishName + QStringLiteral("修改折扣为: ") + text + QStringLiteral(" 操作"));
}
