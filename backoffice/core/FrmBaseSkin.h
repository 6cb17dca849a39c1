#pragma once
#include "FrmBase.h"

class QFileDialog;
class QLineEdit;
class QPushButton;

// "更换皮肤": loads a style sheet file into stored skin 1 for the rest of the run.
class TFrmBaseSkin : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseSkin(QWidget *parent = nullptr);

    QLineEdit *bsSkinEdit1;
    QPushButton *bsSkinButton1;   // 确定
    QPushButton *bsSkinButton2;   // 关闭

public slots:
    void bsSkinEdit1ButtonClick();
    void bsSkinButton1Click();
};
