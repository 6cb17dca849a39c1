#pragma once
#include "FrmBase.h"
#include "Vault.h"

#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace zq {
class Clock;
class Db;
}

// "数据维护" (module 1006): repair (rebuild from the template), clearing, and the
// learning set made from the live data; each behind the administrator gate.
class TFrmDataUpgrade : public TFrmBase {
    Q_OBJECT
public:
    TFrmDataUpgrade(zq::Db &live, zq::Db &stationFile, const zq::Clock &clock, QWidget *parent = nullptr);

    zq::vault::Site Site = zq::vault::Site::current();

    QTabWidget *bsSkinPageControl1;
    QWidget *bsSkinTabSheet1;         // 【修复数据】
    QWidget *bsSkinTabSheet2;         // 【清除数据】
    QWidget *bsSkinTabSheet3;         // 【创建学习帐套】
    QProgressBar *ProgressBar1;       // tables
    QProgressBar *ProgressBar2;       // columns of the current table
    QLabel *lblTable;
    QPushButton *btnRepair;           // 修复
    QCheckBox *chkBaseData;           // 不保留基本资料
    QPushButton *btnClear;            // 清除
    QPushButton *btnLearn;            // 创建学习帐套
    QProgressBar *ProgressBar3;
    QFrame *bsSkinPanel1;             // bottom bar: a double click rebuilds the table list
    QPushButton *btnClose;            // 关闭

    // Ends the program after a repair; replaced by tests.
    static std::function<void()> endProgram;
    // Reloads the options after clearing (TCanYinPublic::LoadOptions).
    static std::function<void()> reloadOptions;

public slots:
    void btnRepairClick();
    void btnClearClick();
    void btnLearnClick();
    void rebuildList();

protected:
    void FormShow() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    bool gate();
    zq::Db &m_live;
    zq::Db &m_station;
    const zq::Clock &m_clock;
};

namespace zq::vault {
// The clearing of the command box and of this window: MP_ClearAccount1 (or with
// the base data MP_ClearAccount), options reloaded, message 1134 or the failure.
bool clearWithMessages(zq::Db &db, bool withBaseData);
}
