/*
 * Lets the user name one cook, by clicking a button or typing a number, and leaves the name in
 * ChosenName with Chosen set. fillChefs builds m_buttons and m_codes side by side, so one index
 * means the same cook in both, and chooseByCode relies on this to get from a number to a button.
 * Both ways end in choose. FormShow clears the last result and refills the buttons, so the dialog
 * can be shown again.
 */
#include "FrmBaseSelCS.h"

#include "DM.h"
#include "HeldScroll.h"
#include "Messenger.h"
#include "Staff.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

TFrmBaseSelCS::TFrmBaseSelCS(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseSelCS"));
    setWindowTitle(QStringLiteral("厨师确认"));
    // 4 * 110 + 120 = 560 wide and 5 * 60 + 120 = 420 high: four columns and five rows, plus room
    // for the scroll buttons, the number field and the margins.
    resize(4 * ButtonWidth + 120, 5 * ButtonHeight + 120);

    auto *top = new QVBoxLayout(this);
    lblHeading = new QLabel(this);
    lblHeading->setObjectName(QStringLiteral("lblHeading"));
    QFont big = lblHeading->font();
    big.setPixelSize(20);
    big.setBold(true);
    lblHeading->setFont(big);
    lblHeading->setAlignment(Qt::AlignCenter);
    lblHeading->hide();
    top->addWidget(lblHeading);

    auto *middle = new QHBoxLayout;
    sbChefs = new QScrollArea(this);
    sbChefs->setObjectName(QStringLiteral("sbChefs"));
    sbChefs->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With the bar always there, the viewport width does not depend on the number of cooks, so
    // fillChefs can work out the columns before the rows.
    sbChefs->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The panel keeps the size fillChefs gives it, and the scroll range follows from that size.
    sbChefs->setWidgetResizable(false);
    pnlChefs = new QWidget;
    pnlChefs->setObjectName(QStringLiteral("pnlChefs"));
    sbChefs->setWidget(pnlChefs);
    middle->addWidget(sbChefs, 1);
    auto *scroll = new QVBoxLayout;
    btnUp = makeButton(this, QStringLiteral("btnUp"), QStringLiteral("上翻"));
    btnDown = makeButton(this, QStringLiteral("btnDown"), QStringLiteral("下翻"));
    for (QPushButton *b : {btnUp, btnDown}) {
        b->setFixedSize(70, ButtonHeight);
        scroll->addWidget(b);
    }
    scroll->addStretch(1);
    middle->addLayout(scroll);
    top->addLayout(middle, 1);
    zq::widgets::makeHeldScroll(btnUp, sbChefs->verticalScrollBar(), -ButtonHeight);
    zq::widgets::makeHeldScroll(btnDown, sbChefs->verticalScrollBar(), ButtonHeight);

    auto *bar = new QHBoxLayout;
    auto *codeLabel = new QLabel(QStringLiteral("厨师编号"), this);
    codeLabel->setObjectName(QStringLiteral("lblCode"));
    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtCode->installEventFilter(this);
    btnExit = makeButton(this, QStringLiteral("btnExit"), QStringLiteral("退出"));
    bar->addWidget(codeLabel);
    bar->addWidget(edtCode);
    bar->addStretch(1);
    bar->addWidget(btnExit);
    top->addLayout(bar);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmBaseSelCS::setHeading(const QString &text)
{
    // An empty text hides the label, so it takes up no room above the cooks.
    lblHeading->setText(text);
    lblHeading->setVisible(!text.isEmpty());
}

void TFrmBaseSelCS::FormShow()
{
    Chosen = false;
    ChosenName.clear();
    edtCode->clear();
    fillChefs();
    edtCode->setFocus();
}

bool TFrmBaseSelCS::eventFilter(QObject *watched, QEvent *event)
{
    // Enter in the number field names the cook instead of moving on.
    if (watched == edtCode && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            chooseByCode();
            return true;
        }
    }
    return TFrmBase::eventFilter(watched, event);
}

void TFrmBaseSelCS::choose(const QString &name)
{
    // Both results are set before accept(), since the caller may read them as soon as the dialog
    // ends.
    Chosen = true;
    ChosenName = name;
    accept();
}

void TFrmBaseSelCS::chooseByCode()
{
    const QString code = edtCode->text().trimmed();
    int found = -1;
    int matches = 0;
    // An empty field skips the loop, otherwise it would match a cook who has no number. Matches
    // are counted because numbers may repeat: with codes 7, 12, 7, typing 12 picks the second
    // button, while 7 matches twice and only clears the field.
    for (int i = 0; i < m_codes.size() && !code.isEmpty(); ++i) {
        if (m_codes.at(i).trimmed() == code) {
            found = i;
            ++matches;
        }
    }
    if (matches == 1) {
        choose(m_buttons.at(found)->text());
        return;
    }
    edtCode->clear();
}

void TFrmBaseSelCS::fillChefs()
{
    // The old buttons go before anything can fail, so a missing data module or a failed read
    // leaves an empty panel and not outdated cooks.
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_codes.clear();
    if (!zq::core::DM)
        return;
    QString error;
    const auto cooks = zq::dinein::Staff::cooks(zq::core::DM->DBCon, &error);
    if (!cooks) {
        zq::core::Messenger::current().error(error, windowTitle());
        return;
    }
    const int width = qMax(ButtonWidth, sbChefs->viewport()->width());
    const int perRow = qMax(1, width / ButtonWidth);
    int n = 0;
    for (const zq::dinein::StaffMember &cook : *cooks) {
        auto *b = new QPushButton(cook.name, pnlChefs);
        b->setObjectName(QStringLiteral("btnChef%1").arg(n));
        b->setProperty("autId", cook.autId);
        // Fills row by row: at four per row, cook 5 (counted from 0) lands in column 1 of row 1,
        // at x 110, y 60.
        b->setGeometry((n % perRow) * ButtonWidth, (n / perRow) * ButtonHeight, ButtonWidth, ButtonHeight);
        b->setAutoDefault(false);
        // A child added to a parent that is already visible stays hidden until it is shown.
        b->show();
        connect(b, &QPushButton::clicked, this, [this, b] { choose(b->text()); });
        m_buttons.append(b);
        m_codes.append(cook.code);
        ++n;
    }
    // Rounds up: 9 cooks at four per row give (9 + 3) / 4 = 3 rows, 180 pixels high. With no cooks
    // the panel still gets the height of one row.
    const int rows = (n + perRow - 1) / perRow;
    pnlChefs->resize(perRow * ButtonWidth, qMax(1, rows) * ButtonHeight);
}

#include "moc_FrmBaseSelCS.cpp"
