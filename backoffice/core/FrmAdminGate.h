#pragma once
#include "FrmBase.h"
#include "Passwords.h"

class QGridLayout;
class QLineEdit;
class QPushButton;

namespace zq {
class Clock;
}

// "管理员确认": an administrator confirms a dangerous command by number and password.
class TFrmUser1 : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmUser1(QWidget *parent = nullptr);

    bool Confirmed = false;
    const zq::Clock *clock = nullptr;   // of the password waits; golPub's by default

    QLineEdit *edtNumber;      // 编号
    QLineEdit *edtPassword;    // 口令
    QPushButton *btnLogin;     // 登陆
    QPushButton *btnClose;     // 关闭

    // Shows the gate modally; true when an administrator confirmed.
    static bool Confirm(QWidget *parent = nullptr);

public slots:
    void btnLoginClick();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
};

// Common part of the password changes (the operator's own, an employee's): the
// old password and the new one twice, masked, ten characters at most, in rows
// 0 to 2 of the grid; "确定" made, placed by the dialog.
class TFrmBasePwdChange : public TFrmBase {
    Q_OBJECT
public:
    bool Saved = false;

    QLineEdit *edtOld;         // 旧口令
    QLineEdit *edtNew;         // 新口令
    QLineEdit *edtConfirm;     // 确认口令
    QPushButton *btnOk;        // 确定

protected:
    explicit TFrmBasePwdChange(QWidget *parent);
    // Tells the outcome of a change ("提示"); once changed, Saved and closed.
    void finishChange(zq::passwords::Change c, const QString &text);

    QGridLayout *m_grid;
};

// "修改口令": the logged-in operator changes the own password.
class TFrmPwd : public TFrmBasePwdChange {
    Q_OBJECT
public:
    explicit TFrmPwd(QWidget *parent = nullptr);

    QPushButton *btnClose;     // 关闭
    QPushButton *btnHelp;      // 帮助(&F1)

public slots:
    void btnOkClick();
};
