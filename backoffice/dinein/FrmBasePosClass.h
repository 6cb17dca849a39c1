#pragma once
#include "FrmBase.h"
#include "ShiftHandover.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTimer;

namespace zq {
class Clock;
class Db;
} // namespace zq
namespace zq::core {
struct Options;
}

// "收银员当班": a cashier starts a shift on this station with a float, or hands
// the open one over here, with the handover ticket printed after the commit.
class TFrmBasePosClass : public TFrmBase {
    Q_OBJECT
public:
    TFrmBasePosClass(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options, QWidget *parent = nullptr);

    static constexpr int ModuleTag = 3109;

    // Set by the opener.
    QString OperatorId;      // B_User.U_ID as text
    QString OperatorName;
    QString ProgramFolder;   // where PosClass.rmf lives

    // Wired by the program; tests replace them.
    // The station identity (default: CashierShifts::StationIdentity).
    static std::function<QString()> stationIdentity;
    // After a shift was started or handed over (default: the common object reloads the operator's shift).
    static std::function<void()> shiftChanged;
    // The designer on the ticket template, with the ticket text for its preview.
    static std::function<void(QWidget *parent, const QString &file, const QString &ticketText)> openDesigner;

    // What the window shows: the shift loaded (none: the start page) and its figures.
    std::optional<zq::core::ShiftRow> Shift;
    zq::core::ShiftFigures Figures;
    QString StationId;
    bool Started = false;     // a shift was started here
    bool HandedOver = false;  // the loaded shift was handed over here

    // Routines
    void ShowOpenShift();
    void ShowShiftFigures();
    // The ticket's lines; handedOverAt is the handover time printed.
    QStringList HandoverTicketText(const QDateTime &handedOverAt) const;
    // Prints the ticket on the default printer; false when nothing was printed.
    bool PrintHandoverTicket(const QStringList &lines);
    void ShowShiftByNumber();
    // Double click on the station label: the lookup by shift number, behind the administrator gate.
    void OpenShiftLookup();

    // Components
    QLabel *lblIP;
    QLabel *lblTime;
    QTimer *Timer1;
    QTabWidget *bsSkinPageControl1;
    QWidget *tsStart;       // "   【当班】   "
    QWidget *tsHandover;    // "   【交班】   "
    QComboBox *ComClass;    // 班次选择
    QLineEdit *edtMoney;    // 当班金额
    QList<QPushButton *> digitButtons; // "1" .. "9", "0"
    QPushButton *btnBack;   // backspace
    QLineEdit *dbAut_ID;    // 班次号
    QLineEdit *dbPosID;     // 当班机器
    QLineEdit *dbBeginDate; // 当班时间
    QLineEdit *dbInMoney;   // 当班金额
    QLabel *lblMoney;       // 应交金额
    QPlainTextEdit *Memo1;  // 收银情况
    QLineEdit *Edit1;       // shift number of the lookup
    QPushButton *bsSkinSpeedButton1; // "开始当班" / "交班确认"
    QPushButton *bsSkinSpeedButton2; // "关闭"
    QCheckBox *cbPrint;     // "设计交班小票"

    QString ticketFile() const;

protected:
    void FormShow() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void showTime();
    void choosePages();
    void confirmClick();
    void startShift();
    void handOver();
    void designTicket();
    bool message(const QString &id, bool confirm = false);

    zq::Db &m_db;
    const zq::Clock &m_clock;
    const zq::core::Options &m_options;
};

namespace zq::dinein {
// Registers module 3109 with the dispatcher.
void registerPosClass();
}
