/*
 * Lets the user tick tables that belong to one banquet bill and hands their codes back as a single
 * string. Showing the dialog copies BillNo into the edit and fills the grid; Enter in the edit
 * fills it again for the number typed there. Confirming turns the ticked rows into ChosenRooms.
 * The caller sets BillNo before showing the dialog and reads Accepted and ChosenRooms after it
 * closes.
 */
#include "FrmBaseSelYX.h"

#include "DM.h"
#include "Messenger.h"
#include "OpenTable.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>

TFrmBaseSelYX::TFrmBaseSelYX(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmBaseSelYX"));
    setWindowTitle(QStringLiteral("宴会房间"));
    auto *top = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    lblBillNo = new QLabel(QStringLiteral("流水号"), this);
    lblBillNo->setObjectName(QStringLiteral("lblBillNo"));
    edtBillNo = new QLineEdit(this);
    edtBillNo->setObjectName(QStringLiteral("edtBillNo"));
    row->addWidget(lblBillNo);
    row->addWidget(edtBillNo, 1);
    top->addLayout(row);
    grdRooms = new QTableWidget(0, 4, this);
    grdRooms->setObjectName(QStringLiteral("grdRooms"));
    grdRooms->setHorizontalHeaderLabels(
        {QStringLiteral("选择"), QStringLiteral("房台号"), QStringLiteral("房台名"), QStringLiteral("类别")});
    grdRooms->verticalHeader()->hide();
    grdRooms->setEditTriggers(QAbstractItemView::NoEditTriggers);
    top->addWidget(grdRooms, 1);
    auto *bar = new QHBoxLayout;
    btnOk = new QPushButton(QStringLiteral("确定(F4)"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    bar->addStretch(1);
    // Enter in a QDialog clicks an auto-default button. With that off, Enter in the bill number
    // edit just reloads the rows and does not confirm the dialog.
    for (QPushButton *b : {btnOk, btnClose}) {
        b->setAutoDefault(false);
        bar->addWidget(b);
    }
    top->addLayout(bar);
    connect(edtBillNo, &QLineEdit::returnPressed, this, &TFrmBaseSelYX::loadRooms);
    connect(btnOk, &QPushButton::clicked, this, &TFrmBaseSelYX::okPressed);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(new QShortcut(QKeySequence(Qt::Key_F4), this), &QShortcut::activated, this, &TFrmBaseSelYX::okPressed);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QDialog::reject);
}

void TFrmBaseSelYX::FormShow()
{
    // ChosenRooms is not cleared here, so it may still hold an earlier choice; it counts only
    // while Accepted is true.
    Accepted = false;
    edtBillNo->setText(BillNo);
    loadRooms();
}

void TFrmBaseSelYX::loadRooms()
{
    // The trimmed text is written back, so after a reload BillNo is the number typed, not the one
    // the caller passed in.
    BillNo = edtBillNo->text().trimmed();
    grdRooms->setRowCount(0);
    if (!zq::core::DM)
        return;
    QString error;
    const auto rooms = zq::dinein::OpenTable::billRooms(zq::core::DM->DBCon, BillNo, &error);
    if (!error.isEmpty())
        zq::core::Messenger::current().error(error, windowTitle());
    grdRooms->setRowCount(rooms.size());
    for (int i = 0; i < rooms.size(); ++i) {
        auto *tick = new QTableWidgetItem;
        // NoEditTriggers on the grid stops text editing, while ItemIsUserCheckable still lets the
        // box be toggled.
        tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        tick->setCheckState(Qt::Unchecked);
        grdRooms->setItem(i, 0, tick);
        grdRooms->setItem(i, 1, new QTableWidgetItem(rooms.at(i).R_ID));
        grdRooms->setItem(i, 2, new QTableWidgetItem(rooms.at(i).R_Name));
        grdRooms->setItem(i, 3, new QTableWidgetItem(rooms.at(i).TName));
    }
}

void TFrmBaseSelYX::okPressed()
{
    // With rows A1, B2 and C3 and the first and last ticked, the result is "[A1][C3]". With
    // nothing ticked it is empty and the dialog is still accepted.
    ChosenRooms.clear();
    for (int i = 0; i < grdRooms->rowCount(); ++i)
        if (grdRooms->item(i, 0)->checkState() == Qt::Checked)
            ChosenRooms += QLatin1Char('[') + grdRooms->item(i, 1)->text() + QLatin1Char(']');
    Accepted = true;
    accept();
}

#include "moc_FrmBaseSelYX.cpp"
