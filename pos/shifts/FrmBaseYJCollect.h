#pragma once
#include "PeriodSummary.h"
#include "TillFrmBase.h"

#include <functional>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace zq::pos {

class TCanYinPublic;

// "营业汇总": the business of a period as text, previewed through PosYYCollect.rmf.
class TFrmBaseYJCollect : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseYJCollect(TCanYinPublic &pub, QWidget *parent = nullptr);

    // Numbered messages shown; tests replace it.
    static std::function<void(const QString &id, QWidget *parent)> tellNumbered;

    QString slipFile() const;
    void Query();    // 查询
    void PrintOut(); // 打印
    void Design();   // 设计小票
    QString LastSlipMessage;

    QLineEdit *beginDate;
    QLineEdit *beginTime;
    QLineEdit *endDate;
    QLineEdit *endTime;
    QPlainTextEdit *Memo1;   // 收银情况
    QPushButton *btnQuery;   // 查询
    QPushButton *btnPrint;   // 打印
    QPushButton *btnClose;   // 关闭
    QCheckBox *cbDesign;     // 设计小票

protected:
    void FormShow() override;

private:
    TCanYinPublic &m_pub;
};

} // namespace zq::pos
