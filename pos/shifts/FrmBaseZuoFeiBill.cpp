/*
 * Lists the newest bills that can be voided, narrows the list by part of a bill number, and voids
 * the chosen one once a reason has been authorised. Bills and lvBills are filled together by
 * showList and must keep the same row order, since VoidBill uses the list's row as index into
 * Bills. VoidBill asks for the reason, passes the request to TillVoid::Void and reports the
 * outcome. Success closes the dialog as accepted; any other outcome of the attempt reloads the
 * list.
 */
#include "FrmBaseZuoFeiBill.h"

#include "CanYinPublic.h"
#include "FrmBaseMemo.h"
#include "SaleSave.h"
#include "TillDialogEnv.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace zq::pos {

namespace {

QPushButton *button(QWidget *parent, const QString &name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Keeps Enter in Edit1 from pressing a button of the dialog.
    b->setAutoDefault(false);
    // A click on the keypad leaves the keyboard focus where it is, for instance in Edit1.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// exec() blocks until the form closes, so the settings copied from pub have to be in place before
// it. A form that was not accepted gives nullopt, which VoidBill treats as a cancelled void.
std::optional<QString> memoAuthorise(TCanYinPublic &pub, QWidget *parent)
{
    TFrmBaseMemo memo(pub.db(), pub.clock(), tillDialogEnv(pub), parent);
    memo.ReasonKind = 2;   // "作废"
    memo.TCReadCard = pub.TCReadCard;
    memo.TCMangerMIRemark = pub.TCMangerMIRemark;
    memo.MangerMIMA = pub.MangerMIMA;
    memo.empCardPWD = pub.empCardPWD;
    memo.exec();
    if (!memo.Accepted)
        return std::nullopt;
    return memo.ReasonText;
}

} // namespace

std::function<std::optional<QString>(TCanYinPublic &, QWidget *)> TFrmBaseZuoFeiBill::authorise = memoAuthorise;
std::function<void(const QString &, QWidget *)> TFrmBaseZuoFeiBill::tell = [](const QString &text, QWidget *parent) {
    TCanYinPublic::ShowDialogText(text, false, parent);
};
std::function<void(const QString &, QWidget *)> TFrmBaseZuoFeiBill::tellNumbered;

TFrmBaseZuoFeiBill::TFrmBaseZuoFeiBill(TCanYinPublic &pub, QWidget *parent) : TFrmBase(parent), m_pub(pub)
{
    setObjectName(QStringLiteral("FrmBaseZuoFeiBill"));
    setWindowTitle(QStringLiteral("作废单据"));
    auto *top = new QHBoxLayout(this);
    lvBills = new QListWidget(this);
    lvBills->setObjectName(QStringLiteral("lvBills"));
    lvBills->setToolTip(QStringLiteral("单号"));
    top->addWidget(lvBills, 1);

    auto *right = new QVBoxLayout;
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    right->addWidget(Edit1);
    auto *pad = new QGridLayout;
    const QStringList captions = {QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("9"), QStringLiteral("4"),
                                  QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("1"), QStringLiteral("2"),
                                  QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("00"), QStringLiteral(".")};
    // Three keys to a row: index 9, the "0", lands in row 3, column 0, and btnBack fills row 4
    // below. Each lambda holds its own copy of the caption because it runs long after the loop.
    for (int i = 0; i < captions.size(); ++i) {
        const QString c = captions.at(i);
        auto *b = button(this, QStringLiteral("btnKey") + c, c);
        keys << b;
        pad->addWidget(b, i / 3, i % 3);
        connect(b, &QPushButton::clicked, this, [this, c] { Edit1->setText(Edit1->text() + c); });
    }
    btnBack = button(this, QStringLiteral("btnBack"), QStringLiteral("←"));
    pad->addWidget(btnBack, 4, 0, 1, 3);
    // chopped needs a count no greater than the length, hence 0 for an empty box.
    connect(btnBack, &QPushButton::clicked, this, [this] { Edit1->setText(Edit1->text().chopped(Edit1->text().isEmpty() ? 0 : 1)); });
    right->addLayout(pad);
    btnFind = button(this, QStringLiteral("btnFind"), QStringLiteral("查找"));
    btnVoid = button(this, QStringLiteral("btnVoid"), QStringLiteral("作废"));
    btnExit = button(this, QStringLiteral("btnExit"), QStringLiteral("退出"));
    right->addWidget(btnFind);
    right->addWidget(btnVoid);
    right->addWidget(btnExit);
    top->addLayout(right);
    connect(btnFind, &QPushButton::clicked, this, &TFrmBaseZuoFeiBill::Search);
    connect(btnVoid, &QPushButton::clicked, this, &TFrmBaseZuoFeiBill::VoidBill);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    resize(520, 420);
}

void TFrmBaseZuoFeiBill::FormShow()
{
    m_pub.ApplyButtonColors(this);
    ShowNewest();
}

void TFrmBaseZuoFeiBill::ShowNewest()
{
    showList(QString());
}

void TFrmBaseZuoFeiBill::Search()
{
    // An empty box leaves the current list as it is.
    if (!Edit1->text().isEmpty())
        showList(Edit1->text());
}

void TFrmBaseZuoFeiBill::showList(const QString &search)
{
    QString error;
    const auto found = TillVoid::Newest(m_pub.db(), search, &error);
    if (!found) {
        // On a database error the old rows and Bills both stay, still in step with each other.
        qWarning("void list: %s", qPrintable(error));
        return;
    }
    Bills = *found;
    lvBills->clear();
    for (const VoidCandidate &c : Bills)
        lvBills->addItem(c.billNo);
    if (!Bills.isEmpty())
        lvBills->setCurrentRow(0);
}

void TFrmBaseZuoFeiBill::VoidBill()
{
    const int row = lvBills->currentRow();
    if (row < 0 || row >= Bills.size())
        return;
    // Without an authorise hook the answer is nullopt, so nothing is voided. An empty reason also
    // ends the attempt here.
    const std::optional<QString> reason = authorise ? authorise(m_pub, this) : std::nullopt;
    if (!reason || reason->isEmpty())
        return;

    // The request only borrows the gateway by raw pointer, so this owner must live until Void
    // returns. It stays null outside card-server mode or without a client.
    std::unique_ptr<CardServerGateway> gateway;
    if (m_pub.CardServerMode && m_pub.CardServerClient)
        gateway = std::make_unique<CardServerGateway>(*m_pub.CardServerClient);
    TillVoid::Request req;
    req.billId = Bills.at(row).id;
    req.reason = *reason;
    req.operatorName = m_pub.OperatorName;
    req.cardServerMode = m_pub.CardServerMode;
    req.cardServer = gateway.get();
    LastResult = TillVoid::Void(m_pub.db(), m_pub.clock(), req);
    if (!LastResult.error.isEmpty())
        qWarning("void %s: %s", qPrintable(LastResult.billNo), qPrintable(LastResult.error));
    // At most one message is shown: a numbered one first, then a text, then the general one for a
    // database error. A bill that was not found has none of these, so the list is just reloaded.
    if (!LastResult.messageId.isEmpty()) {
        if (tellNumbered)
            tellNumbered(LastResult.messageId, this);
        else
            m_pub.ShowMessageById(LastResult.messageId, false, this);
    } else if (!LastResult.message.isEmpty() && tell) {
        tell(LastResult.message, this);
    } else if (LastResult.status == TillVoid::Status::DbError && tell) {
        tell(QStringLiteral("作废单据失败，请重试！"), this);
    }
    if (LastResult.ok()) {
        accept();
        return;
    }
    // The list shows what may still be voided now.
    ShowNewest();
}

} // namespace zq::pos

#include "moc_FrmBaseZuoFeiBill.cpp"
