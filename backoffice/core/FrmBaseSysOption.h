#pragma once
#include "FrmBase.h"
#include "SystemOptions.h"

#include <QColor>
#include <QHash>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace zq {
class Db;
}

// "系统参数": the options row, the numbering rules and the business shifts.
// Nothing of the options row or the rules is written before "保存(F4)"; a
// shift row is written when posted in its grid, or with the save.
class TFrmBaseSysOption : public TFrmBase {
    Q_OBJECT
public:
    // page: the page to open on (-1: the first). While a default scheme is
    // missing the window opens on "控制参数", where the two boxes are.
    TFrmBaseSysOption(zq::Db &db, int rightsMask, int tag, int page = -1, QWidget *parent = nullptr);
    ~TFrmBaseSysOption() override;

    enum Page { PageCompany = 0, PageControl = 1, PageRules = 2, PageBusiness = 3, PageOther = 4 };

    QTabWidget *bsSkinPageControl1;   // the five pages
    QPushButton *btnSave;             // 保存(F4)
    QPushButton *btnClose;            // 关闭
    QComboBox *cbDisFA;               // 默认折扣方案 (disFAAut_ID)
    QComboBox *cbXF;                  // 默认消费方案 (XFAut_ID)
    QLabel *lblRuleNote;              // the red note; a double click toggles the design mode
    QTableWidget *gridRules;          // 编号规则
    QTableWidget *gridShifts;         // 营业班次
    QPushButton *btnShiftAdd, *btnShiftDelete, *btnShiftEdit, *btnShiftPost, *btnShiftCancel, *btnShiftRefresh;
    QComboBox *cbOpenBox;             // 钱箱设置
    QLineEdit *edtBoxFile;            // the drawer program, shown with "外部程序"
    QPushButton *btnBoxFile;          // "..."
    QLineEdit *edtEmpCardPWD;         // 操作员卡读写密码
    QButtonGroup *Skin;               // 系统主题, ids 1 to 5

    // True once a save went through.
    bool Saved = false;

    // The editor of a column of S_Option (nullptr when the window has none).
    QWidget *editor(const QString &column) const;
    // The colour a swatch holds (DoubleColor, FooterColor, FixColor).
    QColor swatchColour(const QString &column) const;
    bool designMode() const { return m_designMode; }
    // Row of the shift grid that is being edited and not yet posted, -1 when none.
    int pendingShiftRow() const { return m_pendingShift; }

    // Loads the options into the common object after a save; default:
    // golPub->LoadOptions.
    static std::function<bool(QString *error)> reloadOptions;
    // Lets the user pick the drawer program; default: a file dialog.
    static std::function<QString(QWidget *parent)> chooseBoxFile;
    // Lets the user pick a colour; default: a colour dialog.
    static std::function<std::optional<QColor>(QWidget *parent, const QColor &start)> chooseColour;

public slots:
    bool save();
    void pickColour(const QString &column);
    void toggleDesignMode();
    void addShift();
    void deleteShift();
    bool postShift();
    void cancelShift();
    void refreshShifts();

protected:
    void reject() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildCompanyPage();
    void buildControlPage();
    void buildRulesPage();
    void buildBusinessPage();
    void buildOtherPage();
    QWidget *bind(const QString &column, QWidget *w);
    void load();
    void loadShifts();
    QVariantMap gatherRow() const;
    QList<zq::core::SystemOptions::Rule> gatherRules() const;
    zq::core::SystemOptions::Shift shiftAt(int row) const;
    void setSwatch(const QString &column, const QColor &c);
    void showProblem(const zq::core::SystemOptions::Problem &p);
    void turnTo(QWidget *w);
    bool defaultsChosen();
    void updateBoxFile();

    zq::Db &m_db;
    QHash<QString, QWidget *> m_editors;
    QHash<QString, QFrame *> m_swatches;
    QHash<QString, QColor> m_colours;
    QList<zq::core::SystemOptions::Rule> m_rules;
    int m_optionsId = 0;
    bool m_designMode = false;
    int m_pendingShift = -1;
    bool m_loadingShifts = false;
};
