#pragma once
#include "Money.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QSerialPort;

namespace zq::pos {

// The outcome of one display or drawer call. A device failure never stops the
// caller: it gets ok false and the message (already written to the error log).
struct DeviceResult {
    bool ok = true;
    QString message;   // Chinese, for the user; empty when ok
    static DeviceResult failed(const QString &message) { return {false, message}; }
};

// The byte commands the display drivers send. Every model that is driven over
// the serial port speaks a subset of these; texts are GBK bytes.
namespace DisplayBytes {
inline const QByteArray Init("\x1B\x40", 2);          // reset the display
inline const QByteArray Clear("\x0C", 1);             // blank both lines
inline const QByteArray LineA("\x1B\x51\x41", 3);     // text for the upper line, ends with CR
inline const QByteArray LineB("\x1B\x51\x42", 3);     // text for the lower line, ends with CR
inline const QByteArray Cr("\x0D", 1);
inline const QByteArray Wake("\x02\x42\x30", 3);      // wakes the LED/VFD pole displays after power-up
inline QByteArray lamp(int n) { return QByteArray("\x1B\x73", 2) + char('0' + n); } // lamps 1..4
// Cursor to column, line (1-based) on the LCD models: ESC 'l' column line.
inline QByteArray cursor(int column, int line) { return QByteArray("\x1B\x6C", 2) + char(column) + char(line); }
} // namespace DisplayBytes

// The customer pole display of the bill screen.
//
// Models (PosSet.ini KMonitor):
//   0 none; 1 DIY-PDLED8, 2 DIY-PDVFD8CV (own protocol, 2400 baud);
//   3 隆宝IC-851A (raw byte driver: lamp and upper line, 2400);
//   4 隆宝IC-851B (the file "com" in the program folder; 9600 at set-up);
//   5 中崎ZQ-8DL, 8 唯拓VFD8CV (own protocol with lamps, 2400);
//   6 唯拓VFD210C (two-line driver, 9600); 7 唯拓VFD210E (English labels, 9600);
//   9 中崎LCD (LCD driver with cursor positions, 9600; the upper line cut at 20 bytes).
// Models 3, 6 and 9 keep their port open from open() to close(), as their
// drivers hold it; the others open the port for each text and close it again.
//
// Bytes per model (texts GBK):
//   own protocol (1, 2, other values): first text after open(): WAKE INIT; then
//     CLEAR, LINE-A amount CR.
//   5, 8: INIT CLEAR LINE-A amount CR, then the caption's lamp.
//   7: CLEAR, LINE-A upper CR, LINE-B caption amount CR, captions in English.
//   3: the caption's lamp (also "小计:"), LINE-A amount CR.
//   6: set-up CLEAR LINE-A "欢迎光临..." CR LINE-B "0.00" CR; texts LINE-A
//     first caption + amount CR, LINE-B caption + amount CR.
//   9: clear is CLEAR; the cursor is ESC 'l' column line; texts follow raw:
//     CLEAR, cursor(1,1) upper (20 bytes), cursor(2,2) caption amount.
//   4: INIT CLEAR written to <appPath>/com, which the display's program reads.
//
// The port (KMonitorPort "0".."3" = COM1..COM4) goes through the port layer:
// <appPath>/ports.ini maps it to a device (tests: a pseudo-terminal).
class CustomerDisplay {
public:
    static constexpr int MaxModel = 9;

    // model: KMonitor as stored (text; one that is no number drives nothing);
    // portSetting: KMonitorPort as stored.
    // logSection: the errorlog.ini section failures are written to.
    CustomerDisplay(const QString &appPath, const QString &model, const QString &portSetting,
                    const QString &logSection = QStringLiteral("SnaptillLog"));
    ~CustomerDisplay();
    CustomerDisplay(const CustomerDisplay &) = delete;
    CustomerDisplay &operator=(const CustomerDisplay &) = delete;

    // "0" or empty -> "COM1" ... "3" -> "COM4"; anything else -> empty (no port).
    static QString portName(const QString &portSetting);
    // The amount as "#.00" when it is a number ("12" -> "12.00", "0.5" -> ".50"),
    // otherwise unchanged.
    static QString formatAmount(const QString &amount);
    // The serial speed of a model.
    static int baudRate(int model);

    int model() const { return m_model; }
    QString port() const { return m_port; }
    bool initialised() const { return m_initialised; }

    // Set-up at the opening of the bill screen; clears the initialised flag. A
    // failure's message is for a plain message box, shown once; the screen then
    // works without a display.
    DeviceResult open();
    // Shows caption + amount on the lower (or only) line and, where the model has
    // one, firstCaption + firstAmount on the upper line.
    DeviceResult show(const QString &caption, const QString &amount, const QString &firstAmount,
                      const QString &firstCaption);
    // The callers of the bill screen:
    // a line posted: "合计:" receivable, the line's name and price.
    DeviceResult showTotalAndLine(const Money &receivable, const QString &lineName, const Money &linePrice);
    // a line deleted: "合计:" receivable, "欢迎光临".
    DeviceResult showTotal(const Money &receivable);
    // a save starts: "实收:" paid, "欢迎光临".
    DeviceResult showPaid(const Money &paid);
    // a save is stored: "找赎:" change, "欢迎光临".
    DeviceResult showChange(const Money &change);
    // Blanks the display.
    DeviceResult clear();
    // At the closing of the bill screen: model 9 clears its screen; every port
    // still held is released.
    DeviceResult close();

    // Receives every caption and formatted amount shown (the advertising screen).
    void setListener(std::function<void(const QString &caption, const QString &amount)> listener)
    {
        m_listener = std::move(listener);
    }
    // How long a write may take before it counts as failed.
    void setWriteTimeout(int ms) { m_timeoutMs = ms; }

    // The bytes a text becomes on the display (GBK).
    static QByteArray text(const QString &s);
    // Lamp number of a caption for a model, 0 for none.
    static int lampOf(const QString &caption, int model);

private:
    DeviceResult fail(const QString &message, const QString &detail = QString());
    // Opens, configures, writes and closes the port (the own protocol).
    DeviceResult writeOnce(const QByteArray &bytes);
    // Writes to the port held open since open() (models 3, 6, 9).
    DeviceResult writeHeld(const QByteArray &bytes);
    bool openSerial(QSerialPort &port, QString *message);

    QString m_appPath;
    int m_model = 0;
    QString m_port;
    QString m_logSection;
    bool m_initialised = false;
    int m_timeoutMs = 1000;
    std::unique_ptr<QSerialPort> m_held;
    std::function<void(const QString &, const QString &)> m_listener;
};

// The till's cash drawer (PosSet.ini MoneyBox): "1" kicks the drawer on LPT1
// with the bytes the marker file of the program folder chooses (Money1.txt ..
// Money4.txt, see CashDrawer::KickBytes); "2" starts the drawer program
// MoneyBoxFile; "0", empty or anything else does nothing.
class TillCashDrawer {
public:
    static DeviceResult open(const QString &appPath, const QString &moneyBox, const QString &moneyBoxFile,
                             int timeoutMs = 3000, const QString &logSection = QStringLiteral("SnaptillLog"));
};

} // namespace zq::pos
