#pragma once
#include "TillServices.h"

#include <QWidget>

#include <functional>
#include <memory>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace zq {
class Clock;
class Db;
class FingerprintEngine;
} // namespace zq

namespace zq::pos {

class TCanYinPublic;
class TDM;

// The till's start screen: branding, the station's look, and the four ways an
// operator gets to the bill screen (password, keyboard-wedge card, Mifare card
// poll, finger). It also opens the station settings after an administrator's
// login, the cashier shift form and the back office.
class TFrmMainKC : public QWidget {
    Q_OBJECT
public:
    TFrmMainKC(TDM &dm, const zq::Clock &clock, QWidget *parent = nullptr);
    ~TFrmMainKC() override;

    // The start-up sequence; false when the program must end.
    bool FormShow();
    // Branding and the database connection; false when the program must end.
    bool ConnectDatabase();
    // The database this station works on now: the learning one in practice mode
    // or with the marker "sample".
    QString databaseName() const;
    // One read of the operator card on the reader and, with a card, its login.
    void CardLogin();

    TCanYinPublic &pub() const { return *m_pub; }
    bool busy() const { return m_busy; }
    bool fingerLogin() const { return m_fingerLogin; }
    int skinCounter() const { return m_skin; }

    // Ends the program (tests replace it).
    std::function<void()> endProgram;
    // Opens the station's database by name; empty: by the edition (the
    // stand-alone file, or the server of the machine settings). The till only
    // connects: it never makes or copies a database.
    std::function<bool(zq::Db &db, const QString &databaseName, QString *error)> openDatabase;

    QLabel *Label1;                    // title line
    QLabel *Image1;                    // picture
    QWidget *GB;                       // the button bar
    QGroupBox *bsSkinGroupBox1;        // its frame (double click: next skin)
    QLabel *Label2;                    // company line
    QPushButton *bsSkinSpeedButton2;   // 参数设置
    QPushButton *sbtTallydesk;         // 后台管理
    QPushButton *sbtClass;             // 当班交班
    QPushButton *bsSkinSpeedButton1;   // 登陆点菜
    QPushButton *bsSkinSpeedButton3;   // 退出
    QLabel *Image2;                    // the finger
    QLineEdit *Edit1;                  // keyboard-wedge card reader input
    QTimer *Timer2;                    // card poll, one second
    zq::FingerprintEngine *ZKFPEngX1 = nullptr;

public slots:
    void bsSkinSpeedButton1Click();
    void bsSkinSpeedButton2Click();
    void sbtClassClick();
    void sbtTallydeskClick();
    void bsSkinSpeedButton3Click();
    void Edit1KeyDown();
    void Timer2Timer();
    void ZKFPEngX1Capture();
    void ZKFPEngX1ImageReceived();
    void bsSkinGroupBox1DblClick();
    // Every error that reaches the program: shown, logged, and the end of the
    // program when it names the address "000000".
    void ApplicationEvents1Exception(const QString &message);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;
    void changeEvent(QEvent *e) override;

private:
    void applyLook();
    void readPracticeMode();
    // "-[学习帐套]" after the title on a station with the sample marker.
    void markLearningSet();
    bool passwordLogin(bool adminMode);
    void openScreen(bool bill);
    void identified(const TillLogin::Result &r);
    void fail(const QString &text);

    TDM &m_dm;
    const zq::Clock &m_clock;
    std::unique_ptr<TCanYinPublic> m_pub;
    std::unique_ptr<QWidget> m_adScreen;
    bool m_toldOneMonitor = false;
    bool m_busy = false;
    bool m_fingerLogin = false;
    bool m_polling = false;
    int m_skin = 1;
};

} // namespace zq::pos
