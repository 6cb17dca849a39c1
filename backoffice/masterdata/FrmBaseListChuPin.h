#pragma once
#include "FrmBaseList.h"

class QCheckBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;

// "出品资料" (module 2004): the dish browser with the category and kitchen
// trees, the quick filters and "生成简拼".
class TFrmBaseListChuPin : public TFrmBaseList {
    Q_OBJECT
public:
    static constexpr int ModuleTag = 2004;
    explicit TFrmBaseListChuPin(zq::Db &db, QWidget *parent = nullptr);

    QRadioButton *RBType;                    // 类别
    QRadioButton *bsSkinCheckRadioBox1;      // 出品部门
    QRadioButton *bsSkinCheckRadioBox2;      // 全部
    QRadioButton *bsSkinCheckRadioBox3;      // 不参与最低消费
    QRadioButton *bsSkinCheckRadioBox4;      // 推介
    QRadioButton *bsSkinCheckRadioBox5;      // 库存
    QRadioButton *bsSkinCheckRadioBox6;      // 原料
    QPushButton *bsSkinButton1;              // 生成简拼

public slots:
    void RBTypeClick();
    void bsSkinCheckRadioBox1Click();
    void quickFilter(const QString &flagColumn);
    void bsSkinButton1Click();
    void btnNewClick() override;
    void btnEditClick() override;

protected:
    void InitList() override;
};

// "出品类别": edits one dish category.
class TFrmBaseListChuPinTypeEdit : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseListChuPinTypeEdit(zq::Db &db, QWidget *parent = nullptr);
    bool IsNewNode = false;
    QString NodeCode;
    QLineEdit *EditID;        // 编号
    QLineEdit *EditTName;     // 出品类别
    QSpinBox *EditCBOrder;    // 上菜顺序
    QCheckBox *CheckMertic;   // 原料
    QPushButton *bsSkinButton1; // 保存(F4)
    QPushButton *bsSkinButton2; // 关闭
    QPushButton *bsSkinButton3; // 帮助(&F1)
    QCheckBox *RB;            // 连续新增
    bool SavedAny = false;

public slots:
    void bsSkinButton1Click();

protected:
    void FormShow() override;

private:
    void present(qint64 autId);
    zq::Db &m_db;
    qint64 m_autId = 0;
};
