#pragma once
#include "PosDialogs.h"
#include "PosMembers.h"

#include <QDialog>
#include <QList>

class QLineEdit;
class QPushButton;

namespace zq {
class Db;
}

namespace zq::pos {

// "会员/客户": finds one client by code or identity number (编号), by phone
// (电话, which wins when both are given) or by member card. The typed texts are
// bound as values; no or several clients: "号码有误，请检查！".
class TFrmBaseSelVIP : public QDialog {
    Q_OBJECT
public:
    TFrmBaseSelVIP(zq::Db &db, PosDialogEnv env, QWidget *parent = nullptr);

    // Out.
    bool Accepted = false;
    ClientPick Client;

    QLineEdit *edtKw;            // 编号
    QLineEdit *Edit1;            // 电话
    QList<QPushButton *> keys;   // "0"-"9", "00", "." (the hint is what a key types)
    QPushButton *btnCancel;      // 取消
    QPushButton *btnSwipe;       // 刷卡
    QPushButton *btnOk;          // 确定
    QPushButton *btnExit;        // 退出

public slots:
    void keyClicked(const QString &hint);
    void cancelClicked();
    void okClicked();
    void swipeClicked();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    zq::Db &m_db;
    PosDialogEnv m_env;
    QLineEdit *m_lastEdit = nullptr;
};

} // namespace zq::pos
