#pragma once
#include "FrmBase.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace zq {
class Db;
}

namespace zq::cookboard {

// "系统参数": the station's settings in CBSysOption.ini. Saving ends the program,
// which reads them only at start.
class TFrmSysOption : public TFrmBase {
    Q_OBJECT
public:
    TFrmSysOption(zq::Db &db, const QString &appDir, QWidget *parent = nullptr);

    bool Saved = false;

    QSpinBox *speRefreshTime;      // 刷新时间
    QRadioButton *rbFloor;         // 哋哩传菜
    QRadioButton *rbKitchen;       // 厨房出品
    QComboBox *cbDepartment;       // 所属出品部门 (DepCName, data Aut_ID)
    QCheckBox *chkPrint;           // 是否打印
    QComboBox *cbPort;             // 打印端口
    QComboBox *cbPageSize;         // 纸张大小
    QSpinBox *speRows;             // 空行数
    QPushButton *btnOK;            // 确定
    QPushButton *btnClose;         // 关闭

public slots:
    void btnOKClick();

protected:
    void FormShow() override;

private:
    zq::Db &m_db;
    QString m_appDir;
};

} // namespace zq::cookboard
