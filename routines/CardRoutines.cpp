/*
 * Card, password and machine-code routines. The card calls build key bytes from a key text, go
 * through the shared reader and beep last, as the sign of success. ChangeCardKey also stores a
 * digest of the new key once the card has accepted it. MachineCode works from processor words
 * delivered by a replaceable source and falls back to the machine-id files; that source pointer is
 * the only variable state kept here.
 */
#include "CardRoutines.h"
#include "CardReader.h"
#include "CardText.h"
#include "Db.h"
#include "Gbk.h"
#include "Messenger.h"
#include "Wordmangle.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>

#include <sodium.h>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace zq::core {

static void report(const QString &text)
{
    Messenger::current().info(text, QStringLiteral("提示"));
}

static constexpr int BeepMs = 50;

bool CardRoutines::ChangeCardKey(Db &db, const QString &oldKeyText, const QString &newKeyText,
                                 const QString &keyKind)
{
    if (newKeyText.isEmpty()) {
        report(QStringLiteral("新密码错误，请检查！"));
        return false;
    }
    const QByteArray oldKey = oldKeyText.isEmpty() ? cardtext::blankKey() : cardtext::key(oldKeyText);
    const QByteArray newKey = cardtext::key(newKeyText);
    CardReader &reader = cardReader();
    const int status = reader.changeKey(oldKey, newKey);
    if (status != card::Ok) {
        // A status without a text of its own fails silently; the caller sees just the false.
        if (card::hasStatusText(status))
            report(card::statusText(status));
        return false;
    }
    // The card is re-keyed whatever happens to the history row; a failure to
    // record it must not make the caller think the card still has its old key,
    // but the operator is told, since the history no longer knows this key.
    // One row per kind and key: the unique index decides, also between stations.
    if (!db.exec(QStringLiteral("INSERT INTO S_CardPwdHistory (ctype, epwd) VALUES (?, ?) ON CONFLICT DO NOTHING"),
                 {keyKind, KeyDigest(newKeyText)})) {
        qWarning().noquote() << "card key history:" << db.lastError();
        Messenger::current().error(QStringLiteral("卡密码已经修改，但新密码没有记入卡密码记录（数据库写入失败）。"
                                                  "请检查数据库连接，并记住这张卡的新密码。"),
                                   QStringLiteral("提示"));
    }
    reader.beep(BeepMs);
    return true;
}

QString CardRoutines::ReadCardText(const QString &keyText)
{
    if (keyText.isEmpty()) {
        report(QStringLiteral("读卡密码错误，请检查"));
        return {};
    }
    CardReader &reader = cardReader();
    QByteArray data(cardtext::SectorSize, char(0xFF));
    const int status = reader.read(cardtext::key(keyText), &data);
    // Three failures are named to the operator; any other status apart from Ok returns an empty
    // text without a message.
    switch (status) {
    case card::Ok:
        break;
    case card::AuthError:
    case card::ReadError:
    case card::WriteError:
        report(card::statusText(status));
        return {};
    default:
        return {};
    }
    const QString text = cardtext::decodeText(data);
    reader.beep(BeepMs);
    return text;
}

bool CardRoutines::WriteCardText(const QString &keyText, const QString &content)
{
    if (content.isEmpty()) {
        report(QStringLiteral("写卡内容错误，请检查"));
        return false;
    }
    // A card is never written with the key an empty text would build: the
    // options must name the key first.
    if (keyText.isEmpty()) {
        report(QStringLiteral("读卡密码错误，请检查"));
        return false;
    }
    CardReader &reader = cardReader();
    const QByteArray data = cardtext::encodeText(content);
    const int status = reader.write(cardtext::key(keyText), data);
    // Only these two failures are shown, but the next test ends the call for every status other
    // than Ok, before the beep.
    if (status == card::AuthError || status == card::WriteError)
        report(card::statusText(status));
    if (status != card::Ok)
        return false;
    reader.beep(BeepMs);
    return true;
}

// The scrambler works on bytes, so the text is converted to GBK and back. The result is passed on
// with its size, so a zero byte in it does not cut it short.
QString CardRoutines::ScramblePassword(const QString &text, bool scramble)
{
    const QByteArray bytes = gbk::encode(text);
    const std::string_view view(bytes.constData(), size_t(bytes.size()));
    const std::string out = scramble ? wordmangle::scramble(view) : wordmangle::unscramble(view);
    return gbk::decode(QByteArray(out.data(), qsizetype(out.size())));
}

// An unkeyed, unsalted hash of the UTF-8 bytes: equal texts must give equal digests, or the unique
// index behind ChangeCardKey's insert could not recognise a repeated key.
QString CardRoutines::KeyDigest(const QString &keyText)
{
    // Repeated calls are fine: sodium_init returns 1 when already initialised, and only a negative
    // result is a failure, answered with an empty text.
    if (sodium_init() < 0)
        return {};
    const QByteArray in = keyText.toUtf8();
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char *>(in.constData()),
                       quint64(in.size()), nullptr, 0);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(out), sizeof out).toHex());
}

void CardRoutines::ReadCpuId(quint32 words[4])
{
    // Cleared first, so that a build for another processor or an unsupported function leaves
    // zeros, which MachineCode takes as "no processor data".
    words[0] = words[1] = words[2] = words[3] = 0;
#if defined(__i386__) || defined(__x86_64__)
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        words[0] = a;
        words[1] = b;
        words[2] = c;
        words[3] = d;
    }
#endif
}

// Padding to eight digits makes mid(3, 5) the last five. Signature 000906EA gives 906EA and flags
// BFEBFBFF give BFBFF; joined and cut to eight characters that is 906EABFB, so the last two digits
// of the flags drop out.
QString CardRoutines::MachineCodeFrom(quint32 signature, quint32 featureFlags)
{
    const auto hex8 = [](quint32 v) { return QStringLiteral("%1").arg(v, 8, 16, QLatin1Char('0')).toUpper(); };
    return (hex8(signature).mid(3, 5) + hex8(featureFlags).mid(3, 5)).left(8);
}

// Upper case has to come before the filter, which keeps only 0-9 and A-F: "3f2a-91bc77" becomes
// 3F2A91BC. Fewer than eight digits give an empty text, which sends MachineCode to its next
// source.
QString CardRoutines::MachineCodeFromMachineId(const QString &machineId)
{
    QString hex = machineId.trimmed().toUpper();
    hex.remove(QRegularExpression(QStringLiteral("[^0-9A-F]")));
    if (hex.size() < 8)
        return {};
    return hex.left(8);
}

namespace {
// Null stands for ReadCpuId. It is looked up on each MachineCode call and no code is cached, so a
// new source takes effect at once.
CardRoutines::CpuIdSource g_cpuIdSource = nullptr;
}

void CardRoutines::setCpuIdSource(CpuIdSource source)
{
    g_cpuIdSource = source;
}

QString CardRoutines::MachineCode()
{
    quint32 w[4];
    (g_cpuIdSource ? g_cpuIdSource : &CardRoutines::ReadCpuId)(w);
    if (w[0] != 0 || w[3] != 0)
        return MachineCodeFrom(w[0], w[3]);
    // The first file that yields a code wins; one that cannot be opened or holds too few digits is
    // passed over.
    for (const char *path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile f(QString::fromLatin1(path));
        if (f.open(QIODevice::ReadOnly)) {
            const QString code = MachineCodeFromMachineId(QString::fromLatin1(f.readAll()));
            if (!code.isEmpty())
                return code;
        }
    }
    // Last resort: two zero words give "00000000", so the caller still gets eight characters.
    return MachineCodeFrom(0, 0);
}

} // namespace zq::core
