#pragma once
#include "FrmBase.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "输入": one line of input with on-screen digits. The maximum, when there is
// one, travels in the dialog's hint (toolTip); "0" or empty means none.
class TFrmBaseInput : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseInput(QWidget *parent = nullptr);

    // Result: closed with "确定(F4)".
    bool Confirmed = false;

    QLabel *lblPrompt;        // the big label: the caller's prompt
    QLabel *lblContent;       // 内容
    QLineEdit *edtInput;
    QPushButton *btnDigit[10];
    QPushButton *btnPoint;    // .
    QPushButton *btnZeros;    // 00
    QPushButton *btnBack;     // ←
    QLabel *lblMax;           // the maximum, when set
    QPushButton *btnClose;    // 关闭
    QPushButton *btnCancel;   // 取消(F5)
    QPushButton *btnOk;       // 确定(F4)

public slots:
    void keyPressed(const QString &text);
    void backPressed();
    void cancelPressed();
    void okPressed();

protected:
    void FormShow() override;

private:
    QString maximum() const;
};
