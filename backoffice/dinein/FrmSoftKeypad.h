#pragma once
#include "FrmBase.h"

#include <QList>

class QLineEdit;
class QPushButton;

// "软键盘": a small numeric keypad for touch screens. The keys append their
// text; "确定" (or Enter) accepts a non-empty entry, "退出" (or Esc) leaves.
class TFrmBasePosBillDiscount : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBasePosBillDiscount(QWidget *parent = nullptr);

    QLineEdit *edtKw;
    QList<QPushButton *> keys;   // "1".."9", "0", "00", "." (text also in the hint)
    QPushButton *btnBack;        // ←
    QPushButton *btnOk;          // 确定
    QPushButton *btnExit;        // 退出

    bool ResultOk = false;

    // SoftKeypadInput: the entered text, empty when the keypad was left.
    static QString SoftKeypadInput(const QString &initial, QWidget *parent = nullptr);

public slots:
    void keyPressed(const QString &text);
    void backPressed();
    void okPressed();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
};
