#pragma once
#include "FrmBase.h"
#include "LearnSets.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace zq {
class Db;
}

// "学习帐套类别": the user of the learning database picks one of the prepared
// learning sets of Account.ini and it is restored over the learning database.
class TFrmBaseLearnAccount : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBaseLearnAccount(QWidget *parent = nullptr);

    zq::vault::Site Site = zq::vault::Site::current();
    zq::Db *Live = nullptr;   // a connection to the learning database, when open
    bool Restored = false;
    // When set, an empty choice shows this text (titled "提示") instead of message 1142.
    QString EmptyChoiceText;

    QGroupBox *bsSkinRadioGroup1;   // 学习帐套类别
    QButtonGroup *RadioButtons;
    QCheckBox *chkNoShow;           // 不再显示
    QProgressBar *ProgressBar1;
    QPushButton *btnOk;             // 确定
    QPushButton *btnClose;          // 关闭

    QList<zq::vault::LearnSet> sets() const { return m_sets; }

public slots:
    void btnOkClick();
    void chkNoShowClick();

protected:
    void FormShow() override;

private:
    QVBoxLayout *m_list;
    QList<zq::vault::LearnSet> m_sets;
};
