#pragma once
#include "TillFrmBase.h"
#include "TillVoid.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace zq::pos {

class TCanYinPublic;

// "作废单据": one of the five newest fast-food bills is voided after a manager's
// authorisation (reasons of kind "作废").
class TFrmBaseZuoFeiBill : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseZuoFeiBill(TCanYinPublic &pub, QWidget *parent = nullptr);

    // The authorisation: manager and reason, or nullopt when cancelled. Default:
    // TFrmBaseMemo for the reasons of kind "作废". Tests replace it.
    static std::function<std::optional<QString>(TCanYinPublic &pub, QWidget *parent)> authorise;
    // Fixed texts and numbered messages shown; tests replace them.
    static std::function<void(const QString &text, QWidget *parent)> tell;
    static std::function<void(const QString &id, QWidget *parent)> tellNumbered;

    QList<VoidCandidate> Bills;   // what the list shows
    TillVoid::Result LastResult;  // of the last void tried

    void Search();     // 查找
    void VoidBill();   // 作废
    void ShowNewest();

    QListWidget *lvBills;    // 单号
    QLineEdit *Edit1;        // search
    QList<QPushButton *> keys; // "0".."9", "00", "."
    QPushButton *btnBack;
    QPushButton *btnFind;    // 查找
    QPushButton *btnVoid;    // 作废
    QPushButton *btnExit;    // 退出

protected:
    void FormShow() override;

private:
    void showList(const QString &search);
    TCanYinPublic &m_pub;
};

} // namespace zq::pos
