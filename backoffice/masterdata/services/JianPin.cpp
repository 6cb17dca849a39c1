/*
 * Turns a name into the string of its pinyin initials. Both public forms share walk(), which
 * splits the name into characters, and differ only in the function that maps a GB2312 code to a
 * letter. The quick form knows the level 1 ranges, the full form adds one exception and the level
 * 2 lookup, so the two can give different results for the same name.
 */
#include "JianPin.h"

#include "Gbk.h"
#include "Pinyin.h"

namespace zq::masterdata {

namespace {

struct Range {
    quint16 from;
    char letter;
};

// Start of each letter's run in GB2312 level 1; a run ends where the next begins.
constexpr Range kLevel1[] = {
    {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'}, {0xB7A2, 'F'},
    {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'},
    {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'},
    {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'},
};
constexpr quint16 kLevel1Last = 0xD7F9;

// Finds the last range starting at or below the code, which needs kLevel1 in ascending order.
// 0xBAA3 passes 0xB9FE (H) and stops at 0xBBF7 (J), giving H.
char level1(quint16 code)
{
    // Without the upper bound every code past the table would count as Z.
    if (code < kLevel1[0].from || code > kLevel1Last)
        return 0;
    char letter = 0;
    for (const Range &r : kLevel1) {
        if (code < r.from)
            break;
        letter = r.letter;
    }
    return letter;
}

// The GB2312 code of one character, or 0 when it has none (GBK's extensions,
// characters outside GBK).
quint16 gb2312Code(const QString &ch)
{
    const QByteArray b = zq::gbk::encode(ch);
    if (b.size() != 2)
        return 0;
    const quint8 lead = quint8(b[0]), trail = quint8(b[1]);
    if (lead < 0xA1 || lead > 0xF7 || trail < 0xA1 || trail > 0xFE)
        return 0;
    return quint16((lead << 8) | trail);
}

template <typename Initial>
QString walk(const QString &name, Initial initial)
{
    QString out;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c.unicode() < 0x80) {
            out += c;
            continue;
        }
        QString ch(c);
        // A surrogate pair is taken as one character, so its second half is skipped too. Being two
        // units long it gets code 0 and adds nothing.
        if (c.isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate())
            ch += name.at(++i);
        const quint16 code = ch.size() == 1 ? gb2312Code(ch) : 0;
        if (const char letter = code ? initial(code) : 0)
            out += QLatin1Char(letter);
    }
    return out;
}

} // namespace

char JianPin::quickInitialOfCode(quint16 code)
{
    return level1(code);
}

char JianPin::initialOfCode(quint16 code)
{
    // This must come before the range lookup, where 0xB2CE lies between 0xB2C1 and 0xB4EE and
    // would give C. The quick form has no such test and does give C.
    if (code == 0xB2CE) // 参 reads shen in names of dishes (海参)
        return 'S';
    if (const char c = level1(code))
        return c;
    const int lead = code >> 8;
    if (lead < 0xD8 || lead > 0xF7)
        return 0;
    const QChar c = zq::dinein::Pinyin::initialOfGbk(code);
    return c.isNull() ? 0 : char(c.toLatin1());
}

QString JianPin::MakeJianPin(const QString &name, bool upper)
{
    QString out = walk(name, initialOfCode);
    // Only the letters a to z are shifted, 97 becoming 65 for instance; all other characters stay
    // as they are.
    if (upper)
        for (QChar &c : out)
            if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                c = QChar(c.unicode() - 32);
    return out;
}

QString JianPin::MakeJianPinQuick(const QString &name)
{
    return walk(name, quickInitialOfCode);
}

} // namespace zq::masterdata
