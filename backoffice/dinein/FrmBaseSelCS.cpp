/*
 * Shows one button per cook in a scrolling grid and closes with the clicked name. Each showing
 * clears the previous choice and rebuilds the buttons from the database; a click stores the result
 * and accepts, while the exit button rejects and leaves Chosen false.
 */
#include "FrmBaseSelCS.h"

#include "DM.h"
#include "Messenger.h"
#include "Staff.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

TFrmBaseSelCS::TFrmBaseSelCS(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseSelCS"));
    setWindowTitle(QStringLiteral("厨师确认"));
    resize(4 * ButtonWidth + 40, 5 * ButtonHeight + 60);

    auto *top = new QVBoxLayout(this);
    sbChefs = new QScrollArea(this);
    sbChefs->setObjectName(QStringLiteral("sbChefs"));
    sbChefs->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    sbChefs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The panel keeps the size fillChefs gives it, so rows beyond the viewport are reached by
    // scrolling.
    sbChefs->setWidgetResizable(false);
    pnlChefs = new QWidget;
    pnlChefs->setObjectName(QStringLiteral("pnlChefs"));
    sbChefs->setWidget(pnlChefs);
    top->addWidget(sbChefs, 1);

    auto *bar = new QHBoxLayout;
    btnExit = new QPushButton(QStringLiteral("退出"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setAutoDefault(false);
    bar->addStretch(1);
    bar->addWidget(btnExit);
    top->addLayout(bar);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmBaseSelCS::FormShow()
{
    // ChosenName is not cleared here, so it means something only while Chosen is true.
    Chosen = false;
    fillChefs();
}

void TFrmBaseSelCS::fillChefs()
{
    // Old buttons go first, so an early return below leaves an empty panel rather than stale
    // names.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    if (!zq::core::DM)
        return;
    QString error;
    const auto cooks = zq::dinein::Staff::cooks(zq::core::DM->DBCon, &error);
    if (!cooks) {
        zq::core::Messenger::current().error(error, windowTitle());
        return;
    }
    const int width = qMax(ButtonWidth, sbChefs->viewport()->width());
    // At least one column, since perRow divides below.
    const int perRow = qMax(1, width / ButtonWidth);
    int n = 0;
    for (const zq::dinein::StaffMember &cook : *cooks) {
        auto *b = new QPushButton(cook.name, pnlChefs);
        b->setObjectName(QStringLiteral("btnChef%1").arg(n));
        b->setProperty("autId", cook.autId);
        b->setGeometry((n % perRow) * ButtonWidth, (n / perRow) * ButtonHeight, ButtonWidth, ButtonHeight);
        b->setAutoDefault(false);
        // A child added to an already visible parent stays hidden until shown.
        b->show();
        connect(b, &QPushButton::clicked, this, [this, b] {
            Chosen = true;
            ChosenName = b->text();
            accept();
        });
        m_buttons.append(b);
        ++n;
    }
    // Rounds up: 9 cooks at 4 per row give (9 + 3) / 4 = 3 rows.
    const int rows = (n + perRow - 1) / perRow;
    pnlChefs->resize(perRow * ButtonWidth, qMax(1, rows) * ButtonHeight);
}

#include "moc_FrmBaseSelCS.cpp"
