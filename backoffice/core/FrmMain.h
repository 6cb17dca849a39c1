#pragma once
#include <QMainWindow>

class QLabel;
class QMdiArea;
class QTimer;
class QToolButton;

namespace zq {
class Clock;
}

// Frame window of the back office ("主界面"). Start-up (FormCreate) opens the
// databases, runs the statement files, loads the options and logs the operator in.
class TFrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmMain(QWidget *parent = nullptr);
    ~TFrmMain() override;

    // The start-up sequence; false means "stop": the program ends.
    bool FormCreate();
    void FormShow();

    // Machine settings (registry.ini).
    static QString ReadSetting(const QString &name);
    static void WriteSetting(const QString &name, const QString &value);
    bool OpenDatabases();

    int EditionNo = 0;

    QMdiArea *mdiArea;
    QLabel *bsSkinStatusPanel1;   // operator
    QLabel *bsSkinStatusPanel3;   // clock
    QLabel *bsSkinStatusPanel4;   // version
    QToolButton *sbCKPos;         // 快餐前台
    QToolButton *sbPos;           // 点菜前台
    QToolButton *sbSCPos;         // 外卖前台
    QTimer *Timer1;

    // Test hook: replaces the modal login (returns LoginOk and fills golPub).
    static std::function<bool(QWidget *owner)> loginOverride;

public slots:
    void Timer1Timer();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    void runScriptFiles();
    bool showLogin();
    QString m_baseCaption;
};
