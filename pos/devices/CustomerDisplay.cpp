/*
 * Shows amounts on a customer display, mostly over a serial port, and opens the till's cash
 * drawer. The model number picks the path: 3, 6 and 9 write to a port held from open() to close(),
 * 4 writes a file in the application folder, 0 does nothing, and other models open and close the
 * port for each write. The showTotal, showPaid and showChange family all end in show(), which
 * formats the amount, tells the listener and builds the bytes for the model. Models that hold the
 * port need a successful open() first, or their writes fail.
 */
#include "CustomerDisplay.h"

#include "CheckoutClose.h"
#include "ErrorLog.h"
#include "Gbk.h"
#include "Ports.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QSaveFile>
#include <QSerialPort>

namespace zq::pos {

namespace {

// Besides being shown, this text tells model 7 that there is no item line, so its upper line
// becomes a greeting instead of a price.
const QString kWelcome = QStringLiteral("欢迎光临");
// These captions are also keys: lampOf() and englishCaption() compare them exactly, colon
// included. A caption worded differently loses its lamp and its English label.
const QString kTotal = QStringLiteral("合计:");
const QString kPaid = QStringLiteral("实收:");
const QString kChange = QStringLiteral("找赎:");
const QString kNoLibPort = QStringLiteral("无法打开连接客显串口");
const QString kNotCleared = QStringLiteral("清屏不成功！");
const QString kNoPort = QStringLiteral("无法打开串口");
const QString kNoSetup = QStringLiteral("初始串口失败！");
const QString kNoDataPort = QStringLiteral("无法打开数据端口:");

// Models whose driver holds the port open from the set-up to the closing.
bool holdsPort(int model)
{
    // A model added here also needs its own writeHeld() case in show(). The default case would try
    // to open a port that this object already holds.
    return model == 3 || model == 6 || model == 9;
}

// Turns the setting into a model number: " 6 " gives 6, while an empty text gives 0, the model
// that drives nothing.
int modelIndex(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const int n = t.toInt(&ok);
    // A text that is no model index (a missing key reads as its own name)
    // drives nothing: the port may well hold another device. An unknown
    // number is driven by the plain protocol, like models 1 and 2.
    if (!ok)
        return 0;
    // Negative numbers collapse to -1, which has no case of its own and so takes the default
    // branch of show(). A number too large for int has already failed the conversion and counts as
    // 0.
    return n >= 0 ? n : -1;
}

// The English labels of model 7, which shows no Chinese.
QString englishCaption(const QString &caption)
{
    if (caption == kTotal)
        return QStringLiteral("Total: ");
    if (caption == kChange)
        return QStringLiteral("Return: ");
    if (caption == QStringLiteral("单价:"))
        return QStringLiteral("Price: ");
    if (caption == kPaid)
        return QStringLiteral("Gath: ");
    return caption;
}

QString moneyText(const Money &m)
{
    return m.toPlainString();
}

} // namespace

// Only reads the settings; no port is touched until open() or the first write. An unusable port
// setting leaves m_port empty.
CustomerDisplay::CustomerDisplay(const QString &appPath, const QString &model, const QString &portSetting,
                                 const QString &logSection)
    : m_appPath(appPath), m_model(modelIndex(model)), m_port(portName(portSetting)), m_logSection(logSection)
{
}

// Releases a held port but sends nothing, so the display keeps its last text. Clearing model 9
// takes a call to close().
CustomerDisplay::~CustomerDisplay()
{
    if (m_held)
        m_held->close();
}

// The setting is an index from 0 to 3, so "0" gives COM1 and "3" gives COM4. An empty setting
// means COM1, while anything else gives an empty name, which callers treat as no port.
QString CustomerDisplay::portName(const QString &portSetting)
{
    const QString s = portSetting.trimmed();
    if (s.isEmpty())
        return QStringLiteral("COM1");
    bool ok = false;
    const int n = s.toInt(&ok);
    // The length test turns away texts such as "01" or "+1", which toInt() would accept.
    if (!ok || n < 0 || n > 3 || s.size() != 1)
        return QString();
    return QStringLiteral("COM%1").arg(n + 1);
}

// Gives two decimals without a leading zero: "12.5" becomes "12.50", "0.5" becomes ".50" and
// "-0.5" becomes "-.50". Text that is no number comes back unchanged, spaces included.
QString CustomerDisplay::formatAmount(const QString &amount)
{
    const auto m = Money::parseRounded(amount.trimmed());
    if (!m || amount.trimmed().isEmpty())
        return amount;
    // "#.00": no digit before the point when the whole part is zero.
    QString s = m->toString(2);
    if (s.startsWith(QLatin1String("0.")))
        s.remove(0, 1);
    else if (s.startsWith(QLatin1String("-0.")))
        s.remove(1, 1);
    return s;
}

// Unknown model numbers share the plain protocol of models 1 and 2 but not their speed: they run
// at 9600, not 2400.
int CustomerDisplay::baudRate(int model)
{
    switch (model) {
    case 1:
    case 2:
    case 3:
    case 5:
    case 8:
        return 2400;
    default:
        return 9600;
    }
}

QByteArray CustomerDisplay::text(const QString &s)
{
    return gbk::encode(s);
}

// Returns 0 when the caption has no lamp, so callers must check for 0 before building a lamp
// command. The subtotal shares lamp 2 with the total on model 3 and has none elsewhere.
int CustomerDisplay::lampOf(const QString &caption, int model)
{
    if (caption == QStringLiteral("单价:"))
        return 1;
    if (caption == kTotal)
        return 2;
    if (caption == QStringLiteral("小计:"))
        return model == 3 ? 2 : 0;
    if (caption == kPaid)
        return 3;
    if (caption == kChange)
        return 4;
    return 0;
}

// The log line carries the model, the port and the technical detail; the caller gets only the
// short message to show.
DeviceResult CustomerDisplay::fail(const QString &message, const QString &detail)
{
    QString line = QStringLiteral("客显(%1, %2): %3").arg(m_model).arg(m_port, message);
    if (!detail.isEmpty())
        line += QStringLiteral(" (") + detail + QLatin1Char(')');
    ErrorLog::append(m_logSection, line);
    return DeviceResult::failed(message);
}

// On success the port is open with 8 data bits, no parity, one stop bit and no flow control. On
// failure it is closed and *message holds the text for the user.
bool CustomerDisplay::openSerial(QSerialPort &port, QString *message)
{
    const QString device = ports::deviceFor(m_appPath, m_port);
    if (device.isEmpty()) {
        *message = kNoPort;
        return false;
    }
    port.setPortName(device);
    if (!port.open(QIODevice::ReadWrite)) {
        *message = kNoPort;
        return false;
    }
    if (!port.setBaudRate(baudRate(m_model)) || !port.setDataBits(QSerialPort::Data8)
        || !port.setParity(QSerialPort::NoParity) || !port.setStopBits(QSerialPort::OneStop)
        || !port.setFlowControl(QSerialPort::NoFlowControl)) {
        port.close();
        *message = kNoSetup;
        return false;
    }
    return true;
}

namespace {

// Writes all bytes within the time-out; a device that takes nothing fails.
bool writeAll(QSerialPort &port, const QByteArray &bytes, int timeoutMs)
{
    if (bytes.isEmpty())
        return true;
    // write() only puts the bytes into the port's buffer. The loop below waits until they have
    // left it.
    if (port.write(bytes) != bytes.size())
        return false;
    // One deadline covers the whole transfer, so a device that takes bytes slowly cannot restart
    // the time-out with each piece.
    QDeadlineTimer deadline(timeoutMs);
    while (port.bytesToWrite() > 0) {
        // The remaining time can reach 0 just after the expiry check, hence the minimum of 1 ms.
        // After a failed wait the buffer is looked at once more, because it may have emptied in
        // the meantime.
        if (deadline.hasExpired() || !port.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            return port.bytesToWrite() == 0;
    }
    return true;
}

} // namespace

DeviceResult CustomerDisplay::writeOnce(const QByteArray &bytes)
{
    if (m_port.isEmpty())
        return fail(kNoPort, QStringLiteral("no display port"));
    QSerialPort port;
    QString message;
    if (!openSerial(port, &message))
        return fail(message, port.errorString());
    const bool written = writeAll(port, bytes, m_timeoutMs);
    // The error text is read before close(), while it still describes the write.
    const QString error = port.errorString();
    port.close();
    if (!written)
        return fail(kNoPort, error);
    return {};
}

DeviceResult CustomerDisplay::writeHeld(const QByteArray &bytes)
{
    // A missing or closed port is an error here and is not reopened; only open() can bring it
    // back.
    if (!m_held || !m_held->isOpen())
        return fail(kNoLibPort, QStringLiteral("display port not open"));
    if (!writeAll(*m_held, bytes, m_timeoutMs))
        return fail(kNoLibPort, m_held->errorString());
    return {};
}

// Can be called again at any time: it drops a held port and starts over. Model 0 reports success,
// so callers need no special case for a till without a display.
DeviceResult CustomerDisplay::open()
{
    using namespace DisplayBytes;
    // Makes the next show() of a plain-protocol model send the wake-up and initialising bytes
    // again, even though this method sends Init itself.
    m_initialised = false;
    if (m_held) {
        m_held->close();
        m_held.reset();
    }
    if (m_model == 0)
        return {};

    if (holdsPort(m_model)) {
        if (m_port.isEmpty())
            return fail(kNoLibPort, QStringLiteral("no display port"));
        auto port = std::make_unique<QSerialPort>();
        QString message;
        if (!openSerial(*port, &message))
            return fail(kNoLibPort, port->errorString());
        // The port becomes the held one only after it has opened, so a failed attempt leaves
        // m_held empty.
        m_held = std::move(port);
        if (m_model == 6)
            return writeHeld(Clear + LineA + text(QStringLiteral("欢迎光临...")) + Cr + LineB + "0.00" + Cr);
        if (m_model == 9) {
            // writeHeld() has already logged the cause; the user sees the clearing message
            // instead. The port stays held even so.
            if (!writeHeld(Clear).ok)
                return DeviceResult::failed(kNotCleared);
            return writeHeld(cursor(2, 1) + text(QStringLiteral("--欢迎光临--")) + cursor(2, 2) + "0.00");
        }
        return {};
    }

    // The own protocol: reset the display once. An empty port name means COM1 here.
    const QString shown = m_port.isEmpty() ? QStringLiteral("COM1") : m_port;
    // openSerial() reads m_port, so the fallback name is put there for this one call. It is
    // restored before any return, and a failure is logged with the configured name.
    const QString kept = m_port;
    m_port = shown;
    QSerialPort port;
    QString message;
    const bool opened = openSerial(port, &message);
    m_port = kept;
    if (!opened)
        return fail(message, port.errorString());
    const bool written = writeAll(port, Init, m_timeoutMs);
    port.setBreakEnabled(false);
    const QString error = port.errorString();
    port.close();
    if (!written)
        return fail(kNoPort, error);
    if (m_model == 1 || m_model == 2 || m_model == 5 || m_model == 8) {
        // The same check the drawer makes: the port must take a write.
        const QString device = ports::deviceFor(m_appPath, shown);
        // The empty write sends nothing to the display and only tests that the port can be used.
        // The port was closed above, so this access does not meet a handle of our own.
        if (ports::write(device, QByteArray(), m_timeoutMs) != ports::WriteOutcome::Written)
            return fail(kNoDataPort + shown);
    }
    return {};
}

// Only models 6, 7 and 9 show the first caption and amount. The others show the value alone, and
// models 3, 5 and 8 express the caption by a lamp.
DeviceResult CustomerDisplay::show(const QString &caption, const QString &amount, const QString &firstAmount,
                                   const QString &firstCaption)
{
    using namespace DisplayBytes;
    // Only the main amount is formatted; firstAmount is shown just as the caller passed it.
    const QString value = formatAmount(amount);
    // The listener is called before anything is sent, so it also hears of amounts for model 0 and
    // of those whose write then fails.
    if (m_listener)
        m_listener(caption, value);

    switch (m_model) {
    case 0:
        return {};
    case 3: {
        const int lampNo = lampOf(caption, m_model);
        return writeHeld((lampNo ? lamp(lampNo) : QByteArray()) + LineA + text(value) + Cr);
    }
    case 4: {
        // The display's own program reads the file "com" beside the till.
        QSaveFile file(QDir(m_appPath).filePath(QStringLiteral("com")));
        // QSaveFile puts the new contents in place only at commit(), so a reader never finds a
        // half-written file. A short write counts as a failure too.
        if (!file.open(QIODevice::WriteOnly) || file.write(Init + Clear) != Init.size() + Clear.size()
            || !file.commit())
            return fail(kNoPort, file.errorString());
        m_initialised = true;
        return {};
    }
    case 5:
    case 8: {
        const int lampNo = lampOf(caption, m_model);
        return writeOnce(Init + Clear + LineA + text(value) + Cr + (lampNo ? lamp(lampNo) : QByteArray()));
    }
    case 6:
        return writeHeld(LineA + text(firstCaption + firstAmount) + Cr + LineB + text(caption + value) + Cr);
    case 7: {
        // Any first caption other than the welcome text, such as a dish name, is replaced by
        // "Price: ".
        const QString upper = firstCaption == kWelcome ? QStringLiteral("Wellcome....") : QStringLiteral("Price: ");
        return writeOnce(Clear + LineA + text(upper + firstAmount) + Cr + LineB + text(englishCaption(caption) + value)
                         + Cr);
    }
    case 9: {
        if (!writeHeld(Clear).ok)
            return DeviceResult::failed(kNotCleared);
        // The LCD's upper line holds 20 bytes; a character is never split.
        const QString upper = gbk::headOfBytes(firstCaption + QStringLiteral("￥") + firstAmount, 20);
        return writeHeld(cursor(1, 1) + text(upper) + cursor(2, 2) + text(caption + value));
    }
    default: {
        QByteArray bytes;
        // The wake-up goes out with the first show() after open(). The flag is set only when the
        // write succeeds, so a failed first attempt sends it again next time.
        if (!m_initialised)
            bytes = Wake + Init;
        bytes += Clear + LineA + text(value) + Cr;
        const DeviceResult r = writeOnce(bytes);
        if (r.ok)
            m_initialised = true;
        return r;
    }
    }
}

// The total is the main amount and the item goes to the first line, so models without that line
// show only the total.
DeviceResult CustomerDisplay::showTotalAndLine(const Money &receivable, const QString &lineName,
                                               const Money &linePrice)
{
    return show(kTotal, moneyText(receivable), moneyText(linePrice), lineName);
}

DeviceResult CustomerDisplay::showTotal(const Money &receivable)
{
    return show(kTotal, moneyText(receivable), QString(), kWelcome);
}

DeviceResult CustomerDisplay::showPaid(const Money &paid)
{
    return show(kPaid, moneyText(paid), QString(), kWelcome);
}

DeviceResult CustomerDisplay::showChange(const Money &change)
{
    return show(kChange, moneyText(change), QString(), kWelcome);
}

// Takes the same route as show() for each kind of model, so models that hold the port fail here
// too if open() did not succeed.
DeviceResult CustomerDisplay::clear()
{
    using namespace DisplayBytes;
    if (m_model == 0)
        return {};
    if (holdsPort(m_model))
        return writeHeld(Clear);
    if (m_model == 4) {
        QSaveFile file(QDir(m_appPath).filePath(QStringLiteral("com")));
        if (!file.open(QIODevice::WriteOnly) || file.write(Init + Clear) != Init.size() + Clear.size()
            || !file.commit())
            return fail(kNoPort, file.errorString());
        return {};
    }
    return writeOnce(Clear);
}

DeviceResult CustomerDisplay::close()
{
    DeviceResult r;
    // Only model 9 is cleared on closing. A failure is remembered in r but does not stop the port
    // from being released below.
    if (m_model == 9 && m_held && m_held->isOpen() && !writeHeld(DisplayBytes::Clear).ok)
        r = DeviceResult::failed(kNotCleared);
    if (m_held) {
        m_held->close();
        m_held.reset();
    }
    return r;
}

// Mode "1" uses the printer port and mode "2" starts the program named in moneyBoxFile. Any other
// mode, or mode "2" with a blank program name, means no drawer and counts as success.
DeviceResult TillCashDrawer::open(const QString &appPath, const QString &moneyBox, const QString &moneyBoxFile,
                                  int timeoutMs, const QString &logSection)
{
    const QString mode = moneyBox.trimmed();
    QString message;
    bool done = true;
    if (mode == QLatin1String("1")) {
        // The dine-in drawer's printer-port mode: LPT1, bytes by marker file.
        done = zq::dinein::CashDrawer::Open(appPath, QStringLiteral("有钱箱接打印机"), QString(), &message, timeoutMs);
    } else if (mode == QLatin1String("2")) {
        if (moneyBoxFile.trimmed().isEmpty())
            return {};
        done = zq::dinein::CashDrawer::Open(appPath, QStringLiteral("外部程序"), moneyBoxFile, &message, timeoutMs);
        // Makes sure the log and the user get a text that names the program when the drawer code
        // gives no reason itself.
        if (!done && message.isEmpty())
            message = QStringLiteral("无法启动钱箱程序:") + moneyBoxFile;
    } else {
        return {};
    }
    if (done)
        return {};
    ErrorLog::append(logSection, QStringLiteral("钱箱: ") + message);
    return DeviceResult::failed(message);
}

} // namespace zq::pos
