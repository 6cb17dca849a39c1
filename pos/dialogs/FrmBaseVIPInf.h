#pragma once
#include "PosDialogs.h"

#include <QDialog>
#include <QMap>

class QLineEdit;
class QPushButton;

namespace zq {
class Db;
}

namespace zq::pos {

// "VIP详细资料": the record of the bill's customer, read only.
class TFrmBaseVIPInf : public QDialog {
    Q_OBJECT
public:
    TFrmBaseVIPInf(zq::Db &db, PosDialogEnv env, QWidget *parent = nullptr);

    // In: the customer's Aut_ID.
    int AutId = 0;

    // The fields by caption: 编号 客户名称 性别 类型 证件号码 电话 手机 简介 状态,
    // 信用金额 折扣方案 挂账金额 总积分 消费金额 最近消费, 储值余额.
    QMap<QString, QLineEdit *> fields;
    QPushButton *btnExit; // 退出

protected:
    void showEvent(QShowEvent *e) override;

private:
    zq::Db &m_db;
    PosDialogEnv m_env;
};

} // namespace zq::pos
