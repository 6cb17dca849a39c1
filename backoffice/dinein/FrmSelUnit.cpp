/*
 * Lets the user pick one of up to three sale units by button or with F1 to F3. The buttons
 * themselves hold the data: the caption is the unit, the tooltip its price. setUnits fills them,
 * FormShow presets the result from button 1, and choose overwrites it and closes the dialog.
 * setUnits has to run before the dialog is shown, because FormShow reads the captions.
 */
#include "FrmSelUnit.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

TFrmSelUnit::TFrmSelUnit(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmSelUnit"));
    setWindowTitle(QStringLiteral("选择单位"));
    // F1 picks unit 1 here rather than opening the help file.
    F1->setEnabled(false);

    auto *grid = new QGridLayout;
    QPushButton **buttons[] = {&Button1, &Button2, &Button3};
    for (int i = 0; i < 3; ++i) {
        auto *key = new QLabel(QStringLiteral("F%1").arg(i + 1), this);
        key->setAlignment(Qt::AlignCenter);
        QPushButton *b = new QPushButton(this);
        b->setObjectName(QStringLiteral("Button%1").arg(i + 1));
        b->setMinimumSize(110, 60);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, b] { choose(b); });
        *buttons[i] = b;
        grid->addWidget(key, 0, i);
        grid->addWidget(b, 1, i);
    }
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);
    connect(btnClose, &QPushButton::clicked, this, [this] { choose(Button1); });

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addWidget(btnClose, 0, Qt::AlignRight);

    KeyF1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    KeyF2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    KeyF3 = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(KeyF1, &QShortcut::activated, this, [this] { choose(Button1); });
    connect(KeyF2, &QShortcut::activated, this, [this] { choose(Button2); });
    connect(KeyF3, &QShortcut::activated, this, [this] { choose(Button3); });
}

void TFrmSelUnit::setUnits(const QStringList &names, const QStringList &prices)
{
    QPushButton *buttons[] = {Button1, Button2, Button3};
    for (int i = 0; i < 3; ++i) {
        // value(i) gives an empty text past the end of a list, so a dish with one unit may pass a
        // single entry; FormShow then disables buttons 2 and 3.
        buttons[i]->setText(names.value(i));
        buttons[i]->setToolTip(prices.value(i));
    }
}

void TFrmSelUnit::FormShow()
{
    ChosenUnit = Button1->text();
    ChosenPrice = Button1->toolTip();
    Button2->setEnabled(!Button2->text().isEmpty());
    Button3->setEnabled(!Button3->text().isEmpty());
}

void TFrmSelUnit::choose(QPushButton *b)
{
    // The F2 and F3 shortcuts belong to the dialog and still fire while their button is disabled;
    // without this test an empty unit could become the result.
    if (!b->isEnabled())
        return;
    ChosenUnit = b->text();
    ChosenPrice = b->toolTip();
    accept();
}

#include "moc_FrmSelUnit.cpp"
