#pragma once
#include "FrmBase.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace zq {
class Db;
}

// "营业开市": starts a new business day after checking that no bill is open;
// a progress bar follows the steps.
class TFrmBaseYYKS : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseYYKS(zq::Db &db, QWidget *parent = nullptr);

    static constexpr int ModuleTag = 3108;

    // "开市"
    void RunClick();

    QLabel *lblLine1, *lblLine2, *lblLine3;
    QProgressBar *ProgressBar1;
    QPushButton *btnRun;   // 开市
    QPushButton *btnClose; // 关闭

protected:
    void FormShow() override;

private:
    zq::Db &m_db;
};
