#pragma once
#include "FrmBase.h"
#include "Money.h"

#include <QList>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zq::cookboard {

// "完成数量": the quantity pad of a floor station. It takes a number above 0 and
// not above Maximum; anything else keeps it open.
class TFrmInput : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmInput(QWidget *parent = nullptr);

    zq::Money Maximum;        // 0: no limit
    bool Confirmed = false;   // closed with "确定"
    zq::Money Value;          // the accepted quantity

    QLabel *lblHeading;       // 输入数量
    QLineEdit *edtValue;
    QList<QPushButton *> keyButtons;   // "1".."9", "0", "00", "."
    QPushButton *btnBack;     // removes the last character
    QPushButton *btnClear;    // 取消: clears the text
    QPushButton *btnOK;       // 确定 (also Enter)
    QPushButton *btnClose;    // 关闭: closes unconfirmed

    // The button that types text ("1".."9", "0", "00", ".").
    QPushButton *key(const QString &text) const;

public slots:
    void typeKey(const QString &text);
    void backspace();
    void confirm();

protected:
    void FormShow() override;
    void keyPressEvent(QKeyEvent *event) override;
};

} // namespace zq::cookboard
