#pragma once
#include "FrmBase.h"

class QPushButton;
class QShortcut;

// "选择单位": one button per sale unit of a dish. The caller puts the unit names
// into the captions of Button1..Button3 and their prices (as text) into the hints,
// shows the picker modally and reads ChosenUnit and ChosenPrice. Unit 1 is the
// result unless another button is chosen; there is no cancel.
class TFrmSelUnit : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmSelUnit(QWidget *parent = nullptr);

    // Captions and hints of the three buttons in one call.
    void setUnits(const QStringList &names, const QStringList &prices);

    QString ChosenUnit;
    QString ChosenPrice;

    QPushButton *Button1;   // F1
    QPushButton *Button2;   // F2
    QPushButton *Button3;   // F3
    QPushButton *btnClose;  // 关闭 (unit 1)

    QShortcut *KeyF1, *KeyF2, *KeyF3;

protected:
    void FormShow() override;

private:
    void choose(QPushButton *b);
};
