/*
 * Turns a typed period into a text of its takings, and lets the user preview that text as a slip
 * or open the slip's template in the designer. Query reads the four boxes, has PeriodSummary
 * compute the figures and writes its lines into Memo1. PrintOut and Design take their content from
 * Memo1 alone, so they do nothing until a query has filled it, and boxes edited afterwards do not
 * alter what is printed. Both go through TillSlips::Prepare before they use the template.
 */
#include "FrmBaseYJCollect.h"

#include "CanYinPublic.h"
#include "Clock.h"
#include "TillSlips.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zq::pos {

// Empty by default; Query then falls back to ShowMessageById of m_pub.
std::function<void(const QString &, QWidget *)> TFrmBaseYJCollect::tellNumbered;

TFrmBaseYJCollect::TFrmBaseYJCollect(TCanYinPublic &pub, QWidget *parent) : TFrmBase(parent), m_pub(pub)
{
    setObjectName(QStringLiteral("FrmBaseYJCollect"));
    setWindowTitle(QStringLiteral("营业汇总"));
    auto *top = new QVBoxLayout(this);
    auto *period = new QGridLayout;
    auto edit = [this](const char *name, const QString &text) {
        auto *e = new QLineEdit(text, this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    beginDate = edit("beginDate", QString());
    // The default times span a whole day, 00:00:00 to 23:59:59. The dates stay empty until
    // FormShow fills them from the clock.
    beginTime = edit("beginTime", QStringLiteral("00:00:00"));
    endDate = edit("endDate", QString());
    endTime = edit("endTime", QStringLiteral("23:59:59"));
    period->addWidget(new QLabel(QStringLiteral("从"), this), 0, 0);
    period->addWidget(beginDate, 0, 1);
    period->addWidget(beginTime, 0, 2);
    period->addWidget(new QLabel(QStringLiteral("到"), this), 1, 0);
    period->addWidget(endDate, 1, 1);
    period->addWidget(endTime, 1, 2);
    top->addLayout(period);
    auto *group = new QGroupBox(QStringLiteral("收银情况"), this);
    auto *g = new QVBoxLayout(group);
    Memo1 = new QPlainTextEdit(group);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    g->addWidget(Memo1);
    top->addWidget(group, 1);
    auto *bar = new QHBoxLayout;
    cbDesign = new QCheckBox(QStringLiteral("设计小票"), this);
    cbDesign->setObjectName(QStringLiteral("cbDesign"));
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // Without this Qt makes push buttons in a dialog auto-default, and Enter in a date box
        // could press one of them.
        b->setAutoDefault(false);
        return b;
    };
    btnQuery = button("btnQuery", QStringLiteral("查询"));
    btnPrint = button("btnPrint", QStringLiteral("打印"));
    btnClose = button("btnClose", QStringLiteral("关闭"));
    bar->addWidget(cbDesign);
    bar->addStretch(1);
    bar->addWidget(btnQuery);
    bar->addWidget(btnPrint);
    bar->addWidget(btnClose);
    top->addLayout(bar);
    connect(btnQuery, &QPushButton::clicked, this, &TFrmBaseYJCollect::Query);
    connect(btnPrint, &QPushButton::clicked, this, &TFrmBaseYJCollect::PrintOut);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // clicked comes from the user setting or clearing the box; setChecked from code does not
    // trigger it.
    connect(cbDesign, &QCheckBox::clicked, this, &TFrmBaseYJCollect::Design);
    resize(420, 600);
}

QString TFrmBaseYJCollect::slipFile() const
{
    return QDir(m_pub.AppPath).filePath(QStringLiteral("PosYYCollect.rmf"));
}

void TFrmBaseYJCollect::FormShow()
{
    // Only the dates are reset, so times changed on this form object survive another show. The
    // format must be the one PeriodSummary::point parses.
    const QString today = m_pub.clock().now().date().toString(QStringLiteral("yyyy-MM-dd"));
    beginDate->setText(today);
    endDate->setText(today);
}

void TFrmBaseYJCollect::Query()
{
    const auto begin = PeriodSummary::point(beginDate->text(), beginTime->text());
    const auto end = PeriodSummary::point(endDate->text(), endTime->text());
    // An unreadable box stops the query and leaves the text of the previous one in Memo1.
    if (!begin || !end) {
        if (tellNumbered)
            tellNumbered(QStringLiteral("1822"), this);
        else
            m_pub.ShowMessageById(QStringLiteral("1822"), false, this);
        return;
    }
    QString error;
    const auto f = PeriodSummary::Figures(m_pub.db(), *begin, *end, &error);
    if (!f) {
        // Database errors go to the log, as every error of the till does.
        qWarning("period summary: %s", qPrintable(error));
        TCanYinPublic::ShowDialogText(QStringLiteral("营业汇总查询出错：") + error, false, this);
        return;
    }
    Memo1->setPlainText(
        PeriodSummary::MemoLines(*f, *begin, *end, m_pub.clock().now(), m_pub.OperatorName).join(QLatin1Char('\n')));
}

void TFrmBaseYJCollect::PrintOut()
{
    if (Memo1->toPlainText().isEmpty())
        return;
    // Cleared so that a text from an earlier slip does not remain after a success. Run is tried
    // only when Prepare succeeded, and whichever of them fails supplies the text shown.
    LastSlipMessage.clear();
    // The template is saved back first, so a missing one is made (empty).
    if (!TillSlips::Prepare(slipFile(), &LastSlipMessage)
        || !TillSlips::Run(slipFile(), Memo1->toPlainText(), QStringLiteral("营业汇总"), TillSlips::Output::Preview,
                           &m_pub, this, &LastSlipMessage))
        TCanYinPublic::ShowDialogText(LastSlipMessage, false, this);
}

void TFrmBaseYJCollect::Design()
{
    if (Memo1->toPlainText().isEmpty())
        return;
    // After a successful Prepare the file exists, which the designer needs in order to load it.
    if (!TillSlips::Prepare(slipFile(), &LastSlipMessage)) {
        TCanYinPublic::ShowDialogText(LastSlipMessage, false, this);
        return;
    }
    if (TillSlips::openDesigner)
        TillSlips::openDesigner(this, slipFile(), Memo1->toPlainText());
}

} // namespace zq::pos

#include "moc_FrmBaseYJCollect.cpp"
