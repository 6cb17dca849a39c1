/*
 * Converts text to and from the fixed card layouts: the text is turned into GBK bytes, then framed
 * as a length byte plus filler, or packed into the six key bytes.
 */
#include "CardText.h"

#include "Gbk.h"

namespace zq::cardtext {

namespace {
constexpr char Filler = char(0xFF);
}

QByteArray encode(const QByteArray &textBytes)
{
    if (textBytes.size() > MaxTextBytes)
        return {};
    QByteArray sector(SectorSize, Filler);
    sector[0] = char(textBytes.size());
    sector.replace(1, textBytes.size(), textBytes);
    return sector;
}

QByteArray encodeText(const QString &text)
{
    return encode(gbk::encode(text).left(MaxTextBytes));
}

QByteArray decode(const QByteArray &sector)
{
    if (sector.isEmpty())
        return {};
    // quint8 makes the 0xFF of a blank card count as 255, not -1; the caps then take 47 bytes, or
    // fewer from a short buffer so that at(i) stays in range.
    const int n = qMin<int>(quint8(sector.at(0)), qMin(MaxTextBytes, int(sector.size()) - 1));
    QByteArray text;
    text.reserve(n);
    for (int i = 1; i <= n; ++i) {
        const char b = sector.at(i);
        if (b != '\0' && b != Filler)
            text.append(b);
    }
    return text;
}

QString decodeText(const QByteArray &sector)
{
    return gbk::decode(decode(sector));
}

QByteArray keyFromBytes(const QByteArray &keyTextBytes)
{
    // The key text "12" gives 00 31 32 FF FF FF.
    QByteArray k(KeySize, Filler);
    k[0] = '\0';
    const QByteArray head = keyTextBytes.left(KeySize - 1);
    k.replace(1, head.size(), head);
    return k;
}

QByteArray key(const QString &keyText)
{
    return keyFromBytes(gbk::encode(keyText));
}

QByteArray blankKey()
{
    return QByteArray(KeySize, Filler);
}

} // namespace zq::cardtext
