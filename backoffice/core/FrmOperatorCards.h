#pragma once
#include "FrmAdminGate.h"
#include "FrmBase.h"
#include "PersonCards.h"

#include <optional>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTimer;

namespace zq {
class FingerprintEngine;
}

// Common part of the three registration dialogs: the person they work on.
class TFrmBasePersonDialog : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBasePersonDialog(QWidget *parent = nullptr);

    // Set before showing: U_ID of an operator, or E_ID of an employee.
    QString PersonId;
    bool IsEmployee = false;

    // The person, once the dialog has shown and found it.
    const std::optional<zq::core::PersonCards::Person> &person() const { return m_person; }

protected:
    // Looks the person up; when none is found says so and closes. False then.
    bool openPerson();

    std::optional<zq::core::PersonCards::Person> m_person;
    QString m_caption;
};

// "制作操作员登陆卡": initialises a card's key and writes an operator's card, or
// copies an employee's card text into ReadCard.
class TFrmBaseOperatorCard : public TFrmBasePersonDialog {
    Q_OBJECT
public:
    explicit TFrmBaseOperatorCard(QWidget *parent = nullptr);

    QLineEdit *edtNewKey;      // the card key of the options, masked
    QGroupBox *bsSkinGroupBox1;   // 卡初始化操作
    QLineEdit *edtOldKey;      // 原密码
    QLabel *lblNote;           // 新卡密码默认为空
    QPushButton *btnInit;      // 初始化
    QPushButton *btnMake;      // 制作卡
    QPushButton *btnExit;      // 退出

public slots:
    void btnInitClick();
    void btnMakeClick();

protected:
    void FormShow() override;
};

// "操作员登记指纹": enrols up to three fingers.
class TFrmBaseOperatorHand : public TFrmBasePersonDialog {
    Q_OBJECT
public:
    explicit TFrmBaseOperatorHand(QWidget *parent = nullptr);

    zq::FingerprintEngine *ZKFPEngX;
    QGroupBox *rgFinger;       // 请用三个不同手指登记
    QRadioButton *rbFinger[3]; // 手指一, 手指二, 手指三
    QPushButton *btnEnroll;    // 开始登记 / 取消
    QPushButton *btnExit;      // 退出
    QLabel *imgFinger;
    QLabel *StatusBar1;

    int finger() const;        // 1..3

public slots:
    void btnEnrollClick();

protected:
    void FormShow() override;

private:
    void enrolled(bool ok);
    int m_enrolFinger = 0;
};

// "卡登记": stores the text of a read-only card.
class TFrmBaseOperatorReadCard : public TFrmBasePersonDialog {
    Q_OBJECT
public:
    explicit TFrmBaseOperatorReadCard(QWidget *parent = nullptr);

    QLabel *lblSwipe;          // 请刷卡....
    QLineEdit *Edit1;          // card field
    QPushButton *btnExit;      // 退出
    QTimer *Timer1;            // blink

protected:
    void FormShow() override;
    bool eventFilter(QObject *o, QEvent *e) override;
};

// "卡检查": operators and employees, narrowed to whom a card or finger belongs.
class TFrmBaseCarCheck : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseCarCheck(QWidget *parent = nullptr);

    QTableWidget *gridUser;    // 操作员列表: 编号, 操作员
    QTableWidget *gridEmp;     // 员工列表: 编号, 姓名, 性别, 经理
    QLineEdit *Edit1;          // 点这里刷卡
    QLabel *lblSwipe;          // 请刷卡
    QGroupBox *rgCheck;        // 指纹检查
    QRadioButton *rbUser;      // 检查操作员
    QRadioButton *rbEmp;       // 检查员工
    QAction *actClearUser;     // 清除登记信息
    QAction *actClearEmp;      // 清除登记信息
    QTimer *Timer1;            // card poll
    zq::FingerprintEngine *ZKFPEngX;
    QLabel *imgFinger;

    bool fingerprintOn() const { return m_fingerOn; }

public slots:
    void Timer1Timer();
    void readCardEntered();
    void clearUser();
    void clearEmp();

protected:
    void FormShow() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void loadUsers(zq::core::PersonCards::Match match, const QString &text = QString());
    void loadEmployees(zq::core::PersonCards::Match match, const QString &text = QString());
    void clearCurrent(QTableWidget *grid, zq::core::PersonCards::Kind kind);
    void fingerCaptured();
    bool m_fingerOn = false;
};

// "修改密码" of an employee.
class TFrmBaseEmpPWD : public TFrmBasePwdChange {
    Q_OBJECT
public:
    explicit TFrmBaseEmpPWD(QWidget *parent = nullptr);

    int EmployeeAutId = 0;     // set before showing

public slots:
    void btnOkClick();

protected:
    void FormShow() override;
};
