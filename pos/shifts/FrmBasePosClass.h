#pragma once
#include "ShiftHandover.h"
#include "TillFrmBase.h"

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

namespace zq::pos {

class TCanYinPublic;

// "收银员当班" of the till: the logged-in cashier starts a shift on this station
// with a float, or hands the open one over here with the slip PosClass.rmf.
// A supervisor (administrator login) may load any shift by its number.
class TFrmBasePosClass : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmBasePosClass(TCanYinPublic &pub, QWidget *parent = nullptr);

    // Wired by the program; tests replace them.
    static std::function<QString()> stationIdentity;             // default CashierShifts::StationIdentity
    static std::function<bool(const QString &id, bool confirm, QWidget *parent)> showMessage; // numbered messages
    static std::function<bool(TCanYinPublic &pub, QWidget *parent)> adminGate; // administrator login

    std::optional<zq::core::ShiftRow> Shift;
    zq::core::ShiftFigures Figures;
    QString StationId;
    bool Started = false;
    bool HandedOver = false;
    QString LastSlipMessage; // why the last slip did not print, or empty

    QString slipFile() const;
    QStringList SlipLines(const QDateTime &handedOverAt) const;
    void OpenShiftLookup();
    void ShowShiftByNumber();

    QLabel *lblIP;
    QLabel *lblTime;
    QTimer *Timer1;
    QTabWidget *bsSkinPageControl1;
    QWidget *tsStart;
    QWidget *tsHandover;
    QComboBox *ComClass;
    QLineEdit *edtMoney;
    QList<QPushButton *> digitButtons;
    QPushButton *btnBack;
    QLineEdit *dbAut_ID;
    QLineEdit *dbPosID;
    QLineEdit *dbBeginDate;
    QLineEdit *dbInMoney;
    QLabel *lblMoney;
    QPlainTextEdit *Memo1;
    QLineEdit *Edit1;
    QPushButton *bsSkinSpeedButton1; // "开始当班" / "交班确认"
    QPushButton *bsSkinSpeedButton2; // "关闭"
    QCheckBox *cbPrint;              // "设计交班小票"

protected:
    void FormShow() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void loadShifts();
    void showTime();
    void choosePages();
    void showFigures();
    void confirmClick();
    void startShift();
    void handOver();
    void designSlip();
    bool message(const QString &id, bool confirm = false);

    TCanYinPublic &m_pub;
};

} // namespace zq::pos
