#pragma once
#include "FrmBase.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "宴会房间": ticks tables of a banquet bill.
class TFrmBaseSelYX : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseSelYX(QWidget *parent = nullptr);

    // In: the bill whose tables are offered (also typed in the edit).
    QString BillNo;
    // Results: the ticked codes, each in square brackets, in row order.
    bool Accepted = false;
    QString ChosenRooms;

    QLabel *lblBillNo;
    QLineEdit *edtBillNo;
    QTableWidget *grdRooms;   // 选择, 房台号, 房台名, 类别
    QPushButton *btnOk;       // 确定(F4)
    QPushButton *btnClose;    // 关闭

public slots:
    void loadRooms();
    void okPressed();

protected:
    void FormShow() override;
};
