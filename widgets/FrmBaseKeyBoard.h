#pragma once
#include "FrmBase.h"

#include <QFrame>
#include <QPointer>

class QLineEdit;
class QPushButton;
class QTabWidget;

// Touch keypad ("触摸键盘"): letters, digits, back and close keys, "确定". Types into
// its own edit or, when given, into a target edit. In employee mode it asks an
// employee's password and ends with a result only when the password matches.
class TFrmBaseKeyBoard : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseKeyBoard(QWidget *parent = nullptr);

    // Set before showing.
    bool Masked = false;
    QLineEdit *TargetEdit = nullptr;      // none: the keypad's own edit
    bool EmployeeMode = false;
    int EmployeeAutId = 0;
    QString EmployeeName;

    // Result: set when the keypad ended with "确定" (in employee mode: with the
    // employee's password).
    bool ResultOk = false;
    QString ResultText;

    QLineEdit *Edit1;
    QTabWidget *PageControl1;             // "字母", "数字"
    QPushButton *btnBack;                 // ←
    QPushButton *btnOk;                   // 确定
    QPushButton *btnClose;                // 关闭

    // The edit the keys type into.
    QLineEdit *target() const;

    // Where a keypad whose frame has size frame goes: at the bottom right of
    // the screen's free area (25 pixels above its foot), never past its top or
    // left edge.
    static QPoint placeOnScreen(const QRect &available, const QSize &frame);

    // Shows a keypad modally; the typed text, empty when it was closed without "确定".
    static QString TouchKeyboardInput(bool masked, QLineEdit *target, QWidget *parent = nullptr);
    // True when the employee's password was typed on the keypad.
    static bool ConfirmEmployeePassword(const QString &employeeAutId, const QString &employeeName,
                                        QWidget *parent = nullptr);

public slots:
    void keyPressed(const QString &text);
    void backPressed();
    void okPressed();

protected:
    void FormShow() override;

private:
    bool m_employeeFound = false;
};

// On-screen keyboard of the login window: a child of that window, not modal.
class TFrmInKeyBoard : public QFrame {
    Q_OBJECT
public:
    explicit TFrmInKeyBoard(QWidget *parent, QLineEdit *target);

    QPointer<QLineEdit> Target;
    QTabWidget *PageControl1;             // "字母", "数字"
    QPushButton *btnDelete;               // 删除
    QPushButton *btnClearAll;             // 清除全部
    QPushButton *btnClose;                // 关闭

public slots:
    void keyPressed(const QString &text);
};

namespace zq::core {
// The login window's keyboard, when one is open (cleared when it closes).
extern QPointer<TFrmInKeyBoard> FrmInKeyBoard;
// Closes an open keyboard and opens a new one inside window at (0, 0), typing into target.
TFrmInKeyBoard *ShowLoginKeyboard(QWidget *window, QLineEdit *target);
} // namespace zq::core
