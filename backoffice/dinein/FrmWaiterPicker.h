#pragma once
#include "FrmBase.h"

#include <QList>
#include <QVariantMap>

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStandardItemModel;

namespace zq {
class Db;
}
namespace zq::widgets {
class DataGrid;
}

// "选择员工": picks one active employee, filtered by department, role, or exact
// code or name (one filter at a time).
class TFrmBaseSelServerMan : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseSelServerMan(zq::Db &db, QWidget *parent = nullptr);

    bool Accepted = false;
    // The current row of the list: every B_Employee column and DepName; empty when none.
    QVariantMap current() const;

    zq::widgets::DataGrid *DBGrid1;
    QStandardItemModel *Model;
    QLineEdit *edtCode;        // 编号
    QLineEdit *edtName;        // 员工名称
    QListWidget *lstDep;       // 过滤（按部门）
    QRadioButton *rbAll, *rbManager, *rbServer;   // 全部 经理 服务员
    QPushButton *btnOk;        // 确定(F4)
    QPushButton *btnClose;     // 关闭
    QPushButton *btnHelp;      // 帮助(&F1)

    void confirm();

protected:
    void FormShow() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void setFilter(const QString &field, const QVariant &value);
    void fill();

    zq::Db &m_db;
    QList<QVariantMap> m_rows;
    QString m_field;
    QVariant m_value;
};
