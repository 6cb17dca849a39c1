#pragma once
#include "Db.h"
#include "FrmBase.h"
#include "Vault.h"

#include <QMainWindow>

#include <functional>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QProgressBar;
class QPushButton;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;

namespace zq {
class Clock;
}

namespace zq::dbmaint {

// The section of errorlog.ini this tool writes.
QString logSection();
// Logs text under the tool's section at the clock's time.
void logError(const zq::Clock &clock, const QString &text);
// ABackUp/<MMyydd>.cbt: the exit backup of the day.
QString exitBackupFile(const QString &appDir, const QDate &day);

// "管理员": an administrator's number and password, checked by the one gate
// (with the login's lockout).
class TFrmUser : public TFrmBase {
    Q_OBJECT
public:
    TFrmUser(zq::Db &db, const zq::Clock &clock, QWidget *parent = nullptr);

    bool Confirmed = false;
    QLineEdit *edtNumber;     // 编号
    QLineEdit *edtPassword;   // 口令
    QPushButton *btnLogin;    // 登陆
    QPushButton *btnClose;    // 关闭

public slots:
    void btnLoginClick();

private:
    zq::Db &m_db;
    const zq::Clock &m_clock;
};

// "数据备份": backs the database up into a .cbt file.
class TFrmBackUp : public TFrmBase {
    Q_OBJECT
public:
    TFrmBackUp(const zq::vault::Site &site, QWidget *parent = nullptr);

    QLineEdit *edtFile;        // the file box
    QPushButton *btnFile;      // opens the file dialog
    QLabel *lblHint;
    QPushButton *btnAction;    // 备份数据 / 恢复数据
    QPushButton *btnClose;     // 关闭
    QProgressBar *ProgressBar1;

public slots:
    virtual void btnFileClick();
    virtual void btnActionClick();

protected:
    zq::vault::Site m_site;
    zq::vault::Progress progress();
};

// "数据恢复": puts the database of a backup file in the place of the live one.
class TFrmReStroe : public TFrmBackUp {
    Q_OBJECT
public:
    TFrmReStroe(const zq::vault::Site &site, zq::Db *live, QWidget *parent = nullptr);

public slots:
    void btnFileClick() override;
    void btnActionClick() override;

private:
    zq::Db *m_live;
};

// "数据维护": repair, clearing and the learning set, each behind the gate.
class TFrmDataUpgrade : public TFrmBase {
    Q_OBJECT
public:
    TFrmDataUpgrade(const zq::vault::Site &site, zq::Db &live, const zq::Clock &clock,
                    std::function<bool(QWidget *)> gate, QWidget *parent = nullptr);

    QTabWidget *bsSkinPageControl1;
    QProgressBar *ProgressBar1;   // tables
    QProgressBar *ProgressBar2;   // columns of the current table
    QLabel *lblTable;
    QPushButton *btnRepair;       // 修复
    QCheckBox *chkBaseData;       // 不保留基本资料
    QPushButton *btnClear;        // 清除
    QPushButton *btnLearn;        // 创建学习帐套
    QProgressBar *ProgressBar3;
    QPushButton *btnClose;        // 关闭

    // Ends the program after a repair; replaced by tests.
    std::function<void()> endProgram;

public slots:
    void btnRepairClick();
    void btnClearClick();
    void btnLearnClick();

protected:
    void FormShow() override;

private:
    zq::vault::Site m_site;
    zq::Db &m_live;
    const zq::Clock &m_clock;
    std::function<bool(QWidget *)> m_gate;
};

// "服务器": the tool's main window, mostly in the notification area.
class TFrmServer : public QMainWindow {
    Q_OBJECT
public:
    TFrmServer(const zq::vault::Site &site, const zq::Clock &clock, QWidget *parent = nullptr);
    ~TFrmServer() override;

    zq::vault::Site Site;
    zq::Db Con;           // the database the tool works on: gate, clearing
    bool ExitFlag = false;
    QString Title;        // branding
    QString Http;

    QListWidget *lstComputers;   // 连接电脑
    QProgressBar *Gauge;
    QLabel *StatusPanel1;        // clock
    QLabel *StatusPanel2;        // company
    QSystemTrayIcon *Tray = nullptr;   // none where the desktop has no notification area
    QTimer *ClockTimer;
    QTimer *ComputerTimer;

    QAction *actBackup;    // 数据备份
    QAction *actRestore;   // 数据恢复
    QAction *actMaint;     // 数据维护
    QAction *actLearn;     // 学习帐套类别
    QAction *actExit;      // 系统 -> 关闭: exit backup, program end
    QAction *actHide;      // toolbar 关闭: to the notification area
    QAction *actRefresh;   // 刷新
    QAction *actHelp;
    QAction *actWeb;
    QAction *actAbout;

    // Ends the program (after the exit backup); replaced by tests.
    std::function<void()> endProgram;

    // Start-up: the databases attached, Picferry started, the branding and the
    // computers read. False when the database could not be reached (reported).
    bool FormShow();
    // The administrator gate; true when passed.
    bool gate(QWidget *parent = nullptr);
    // The exit backup of the day (not in learning mode); its failure is logged.
    // The file written, or empty.
    QString exitBackup();

public slots:
    void backupClick();
    void restoreClick();
    void maintClick();
    void learnClick();
    void exitClick();
    void refreshComputers(int pauseMs = 0);
    void clockTick();

protected:
    void closeEvent(QCloseEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void report(const QString &text);
    const zq::Clock &m_clock;
};

} // namespace zq::dbmaint
