#pragma once
#include "TillFrmBase.h"

#include <QList>

class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace zq::pos {

// "参数设置": the station's settings in PosSet.ini, on five pages. 确定 writes
// every key of the form, 退出 writes nothing.
class TFrmBasePosSet : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBasePosSet(QWidget *parent = nullptr);

    QTabWidget *PageControl1;
    QComboBox *ComboBox1;      // theme
    QComboBox *ComboBox2;      // cash drawer
    QLineEdit *edtpath;        // drawer program
    QPushButton *BitBtn1;      // 选择文件
    QSpinBox *Edit1;           // dish button width
    QSpinBox *Edit2;           // dish button height
    QLineEdit *Edit3;          // station number (read-only)
    QPushButton *UpDown3Up;    // station number up
    QPushButton *UpDown3Down;  // station number down
    QComboBox *ComboBox3;      // receipt
    QCheckBox *cbPrintBill;    // 按出品打印
    QCheckBox *cbPrintChupin1, *cbPrintChupin2, *cbPrintChupin3;
    QCheckBox *bsSkinCheckRadioBox6;   // 按出品数量打印
    QComboBox *ComboBox4;      // customer display
    QComboBox *ComboBox5;      // its port
    QList<QFrame *> Panels;    // Panel1 .. Panel12
    QCheckBox *bsSkinCheckRadioBox5, *bsSkinCheckRadioBox7, *bsSkinCheckRadioBox8, *bsSkinCheckRadioBox9,
        *bsSkinCheckRadioBox10;
    QCheckBox *cbCBLX;         // 练习模式
    QPushButton *bsSkinSpeedButton1;   // 确定
    QPushButton *sbtClose;             // 退出

    int panelColour(int n) const;   // 1..12
    void setPanelColour(int n, int colour);

public slots:
    void bsSkinSpeedButton1Click();
    void sbtCloseClick();
    void BitBtn1Click();
    void ComboBox2Change();
    void Panel1DblClick(int n);
    void stepStation(int delta);

protected:
    void FormShow() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QList<QCheckBox *> checkBoxes() const;   // in PosSettings::checkKeys() order
    QList<int> m_colours;
};

} // namespace zq::pos
