#pragma once
#include "FrmBase.h"

#include <QVariantMap>

#include <functional>

class QButtonGroup;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace zq {
class Clock;
class Db;
} // namespace zq
namespace zq::printing {
class DataSet;
}

namespace zq::kitchenprint {

// "设置": the settings of printset.ini.
class TFrmSet : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmSet(QWidget *parent = nullptr);

    // Called after saving, so the server reads the file again.
    std::function<void()> settingsSaved;

    QSpinBox *bsSkinSpinEdit1;        // 刷新时间, seconds
    QSpinBox *bsSkinSpinEdit2;        // 超时时间, seconds
    QRadioButton *rbErrorOne;         // 将出错记录转入出错记录，不重新打印！
    QRadioButton *rbErrorTwo;
    QRadioButton *rbErrorThree;
    QRadioButton *rbNoticeOne;        // 通知备份打印机
    QRadioButton *rbNoticeTwo;        // 通知所有打印机
    QRadioButton *rbNoticeThree;      // 所有打印机不打印 (not shown)
    QButtonGroup *rgPrintType;        // 厨打方式: ids 0, 1, 2
    QPushButton *btnSave;             // 保存
    QPushButton *btnExit;             // 退出

public slots:
    void btnSaveClick();

protected:
    void FormShow() override;
};

// "管理员": an administrator of the live database confirms.
class TFrmUser : public TFrmBase {
    Q_OBJECT
public:
    TFrmUser(zq::Db &liveDb, const zq::Clock &clock, QWidget *parent = nullptr);

    bool Confirmed = false;
    QLineEdit *edtNumber;     // 编号
    QLineEdit *edtPassword;   // 口令
    QPushButton *btnLogin;    // 登陆
    QPushButton *btnClose;    // 关闭

public slots:
    void btnLoginClick();

private:
    zq::Db &m_db;
    const zq::Clock &m_clock;
};

// "打印格式": which template "格式设计" and "打印预览" open.
class TFrmPrintModal : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmPrintModal(int grouping, QWidget *parent = nullptr);

    bool Confirmed = false;
    int Choice = 0;            // 0 入厨单, 1 知会单, 2 错误通知
    QString FormatName;        // chosen row's 格式名称

    QTableWidget *lstFormats;  // 打印格式列表
    QRadioButton *rbTicket;    // 入厨单
    QRadioButton *rbNotice;    // 知会单
    QRadioButton *rbError;     // 错误通知
    QPushButton *btnOk1;       // 确定
    QPushButton *btnOk2;       // 确定

    // The template file the choice means, in the program folder.
    QString templateFile() const;

public slots:
    void btnOkClick();

private:
    void updateList();
    int m_grouping;
};

// The report designer on a template of the program folder, with sample data.
void showTemplateDesigner(QWidget *parent, const QString &templateFile, const QString &dataSetName,
                          const zq::printing::DataSet &sample, const QVariantMap &variables = {});

} // namespace zq::kitchenprint
