#pragma once
#include "FrmBase.h"

#include <QList>

class QLineEdit;
class QPushButton;

// "软键盘": a small keypad for touch screens. The keys append their text;
// "确定" (or Enter) accepts a non-empty entry, "退出" (or Esc) leaves. A keypad
// for a number takes digits and points only; one for a code (coupon and card
// numbers) also takes letters, from the keyboard and from its letter keys.
class TFrmBasePosBillDiscount : public TFrmBase {
    Q_OBJECT
public:
    enum class Kind { Number, Code };

    explicit TFrmBasePosBillDiscount(QWidget *parent = nullptr, Kind kind = Kind::Number);

    Kind kind() const { return m_kind; }

    QLineEdit *edtKw;
    QList<QPushButton *> keys;   // "1".."9", "0", "00", "." (text also in the hint)
    QList<QPushButton *> letterKeys;   // "A".."Z", a code keypad only
    QPushButton *btnBack;        // ←
    QPushButton *btnOk;          // 确定
    QPushButton *btnExit;        // 退出

    bool ResultOk = false;

    // SoftKeypadInput: the entered text, empty when the keypad was left.
    static QString SoftKeypadInput(const QString &initial, QWidget *parent = nullptr, Kind kind = Kind::Number);

public slots:
    void keyPressed(const QString &text);
    void backPressed();
    void okPressed();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    Kind m_kind;
};
