#pragma once
#include "MenuModel.h"

#include <QMainWindow>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTimer;
class QToolBar;
class QToolBox;
class QToolButton;

namespace zq::core {
class ModuleDispatcher;
}

// Frame window of the back office ("主界面"). Start-up (FormCreate) opens the
// databases, runs the statement files, loads the options, logs the operator in and
// builds the operator's menus, toolbar, navigation bar and report centre.
class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget *parent = nullptr);
    ~TFrmMain() override;

    // The start-up sequence; false means "stop": the program ends.
    bool FormCreate();
    // The steps after a successful login: module dispatch for the operator, menus,
    // toolbar, report centre, navigation page and (network edition) the date check.
    bool FinishStartup();
    void FormShow();

    // Machine settings (registry.ini).
    static QString ReadSetting(const QString &name);
    static void WriteSetting(const QString &name, const QString &value);
    bool OpenDatabases();

    // Built once per run for the operator who logged in.
    bool BuildMenus();
    bool BuildToolbar();
    bool BuildReportCentre();

    // Module dispatch of the logged-in operator (null before the login).
    zq::core::ModuleDispatcher *modules() const { return m_modules.get(); }

    int EditionNo = 0;
    bool ReportCentreShown = true;   // the navigation panel is meant to be shown
    int SweepTicks = 0;

    QMdiArea *mdiArea;
    QToolBar *bsSkinToolBar1;
    QSplitter *bsSkinSplitter1;
    QWidget *PNav;
    QStackedWidget *bsSkinPageControl1;
    QTabBar *bsSkinPageTabs;          // the page control's tabs, at the bottom
    QWidget *bsSkinTabSheet1;         // 【功能导航】
    QWidget *bsSkinTabSheet2;         // 【报表中心】
    QToolBox *bsSkinButtonsBar1;      // navigation bar
    QToolBox *ButtonsBarRep;          // report centre
    QTabBar *TabC;                    // open child windows (hidden)
    QWidget *bsSkinPanel1;
    QLineEdit *edtOrder;
    QCheckBox *bsSkinCheckRadioBox1;  // 报表中心
    QPushButton *sbtLock;             // 挂机休息
    QLabel *bsSkinStatusPanel1;   // operator
    QLabel *bsSkinStatusPanel3;   // clock
    QLabel *bsSkinStatusPanel4;   // version
    QLabel *bsSkinStatusPanel5;   // double click: report designer
    QToolButton *sbCKPos;         // 快餐前台
    QToolButton *sbPos;           // 点菜前台
    QToolButton *sbSCPos;         // 外卖前台
    QTimer *Timer1;

    // What the builders made (the widgets render these).
    const zq::core::MenuTree &menuTree() const { return m_menuTree; }
    const QList<zq::core::ToolButtonDef> &toolButtons() const { return m_toolButtons; }
    const QList<zq::core::ReportSection> &reportSections() const { return m_reportSections; }

    bool splitterVisible() const;
    int navPage() const;
    void setNavPage(int page);

    // Test hook: replaces the modal login (returns LoginOk and fills golPub).
    static std::function<bool(QWidget *owner)> loginOverride;
    // Work of other parts of the program, wired in when they are there.
    static std::function<void()> sweepReservations;          // reservation sweep
    static std::function<void()> clearAccount;               // clears the business data
    // The learning-set chooser, shown at start on the learning database before it is opened.
    static std::function<void(QWidget *owner)> learnAccountChooser;
    // The repair window on a stand-alone database of an older schema version.
    static std::function<void(QWidget *owner)> repairOlderDatabase;
    static std::function<void(int page)> showAnomalyWindow;  // anomaly warnings
    static std::function<void(const zq::core::ReportDef &, QWidget *owner)> openReport;
    static std::function<void(QWidget *owner)> openReportDesigner;

public slots:
    void Timer1Timer();
    void MnuClickClick(int tag);
    void OpenReportItem(int iTag);
    void ListOpenWindows();
    void ShowNavPanel(bool show);
    void bsSkinCheckRadioBox1Click();
    void TabCChange(int index);
    void edtOrderEnter();
    // One typed command of the command box.
    void executeOrder(const QString &text);

protected:
    void closeEvent(QCloseEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void runScriptFiles();
    // False (after saying why) when the stand-alone database is of another schema version.
    bool acceptSchema();
    bool showLogin();
    void buildDesignedMenu();
    void renderMenu();
    void setSplitterVisible(bool visible);
    void showNavPage(int page);
    void clearToolBox(QToolBox *box);
    QWidget *buttonPage(QToolBox *box, const QString &name);
    static void StartOrActivateProgram(const QString &program);

    std::unique_ptr<zq::core::ModuleDispatcher> m_modules;
    zq::core::MenuTree m_menuTree;
    QList<zq::core::ToolButtonDef> m_toolButtons;
    QList<zq::core::ReportDef> m_reports;
    QList<zq::core::ReportSection> m_reportSections;
    QString m_homePage;
};
