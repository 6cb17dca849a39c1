#pragma once
#include "FrmBase.h"
#include "RecipeRun.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace zq {
class Db;
class Clock;
} // namespace zq

// "核算点菜用料" (module 9008): runs the recipe run with two progress bars, bills
// and the rows of the batch at work. Incomplete dish data is listed in
// TFrmBaseNOFaction; a finished run closes the window.
class TFrmBaseCalCPMertic : public TFrmBase {
    Q_OBJECT
public:
    static constexpr int ModuleTag = zq::stock::RecipeRun::ModuleTag;
    TFrmBaseCalCPMertic(zq::Db &db, const zq::Clock &clock, QWidget *parent = nullptr);

    QLabel *Label1, *Label2, *Label3;
    QLabel *lblProgress1, *lblProgress2;     // "计算进度......"
    QProgressBar *ProgressBar1;              // bills
    QProgressBar *ProgressBar2;              // rows of the batch
    QPushButton *btnRun;                     // 核算用料
    QPushButton *btnClose;                   // 关闭
    QPushButton *btnHelp;                    // 帮助(&F1)

    // What the last run came to.
    const zq::stock::RecipeRunResult &lastResult() const { return m_last; }
    // Batch size of the run (tests make it small).
    int BatchBills = zq::stock::RecipeRun::DefaultBatchBills;

public slots:
    void btnRunClick();

private:
    void showProgress(const zq::stock::RecipeProgress &p);
    void showIncomplete(const QList<zq::stock::RecipeCheckRow> &rows);

    zq::Db &m_db;
    const zq::Clock &m_clock;
    zq::stock::RecipeRunResult m_last;
};
