#pragma once
#include "FrmBase.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "同房多席": how many seatings one table holds.
class TFrmSelRoomNum : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmSelRoomNum(QWidget *parent = nullptr);

    // Results.
    bool Accepted = false;
    int Count = 0;

    QLabel *lblCount;        // 席数
    QLineEdit *edtCount;
    QPushButton *btnOk;      // 确定
    QPushButton *btnExit;    // 退出

public slots:
    void okPressed();
};
