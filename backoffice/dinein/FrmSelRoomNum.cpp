/*
 * Asks for a number of tables, starting at 2, and hands it back in Count. The caller should read
 * Count after finding Accepted set, which happens only once okPressed has passed the input.
 */
#include "FrmSelRoomNum.h"

#include "AdminGate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmSelRoomNum::TFrmSelRoomNum(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmSelRoomNum"));
    setWindowTitle(QStringLiteral("同房多席"));
    auto *top = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    lblCount = new QLabel(QStringLiteral("席数"), this);
    lblCount->setObjectName(QStringLiteral("lblCount"));
    edtCount = new QLineEdit(QStringLiteral("2"), this);
    edtCount->setObjectName(QStringLiteral("edtCount"));
    row->addWidget(lblCount);
    row->addWidget(edtCount, 1);
    top->addLayout(row);
    auto *bar = new QHBoxLayout;
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnExit = new QPushButton(QStringLiteral("退出"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    for (QPushButton *b : {btnOk, btnExit}) {
        // Enter in edtCount already calls okPressed through returnPressed; an auto-default button
        // would be clicked by the same key and run it again.
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    top->addLayout(bar);
    connect(btnOk, &QPushButton::clicked, this, &TFrmSelRoomNum::okPressed);
    connect(edtCount, &QLineEdit::returnPressed, this, &TFrmSelRoomNum::okPressed);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

// Accepts whole numbers from 2 up, ignoring spaces around them: " 3 " gives 3, while "1", "abc" or
// an empty field brings message 1081 and leaves the dialog open for another try.
void TFrmSelRoomNum::okPressed()
{
    bool isNumber = false;
    const int n = edtCount->text().trimmed().toInt(&isNumber);
    if (!isNumber || n < 2) {
        zq::core::showNumberedMessage(QStringLiteral("1081"), false, this);
        return;
    }
    Count = n;
    Accepted = true;
    accept();
}

#include "moc_FrmSelRoomNum.cpp"
