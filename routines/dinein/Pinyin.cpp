/*
 * Turns text into pinyin initials by way of GBK codes. Pinyin::initials handles ASCII itself and
 * encodes every other character to a two-byte code for initialOfGbk, which tries the level 1
 * ranges first and then decodes the code back to Unicode to look it up in the generated table. A
 * character that neither step resolves yields a null QChar and is left out.
 */
#include "Pinyin.h"

#include "Gbk.h"

namespace zq::dinein {

namespace {

#include "PinyinTable.inc"

struct Range {
    quint16 from;
    char letter;
};

// Start of each letter's run in GB2312 level 1; each run ends where the next
// begins (0xD189..0xD1B8 lie in X's run: 薛, 学, 雪, 寻).
constexpr Range kLevel1[] = {
    {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'}, {0xB7A2, 'F'},
    {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'},
    {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'},
    {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'},
};
// Closes the run of Z, which has no following entry to end it.
constexpr quint16 kLevel1Last = 0xD7F9;

QChar fromTable(char32_t cp)
{
    constexpr char32_t first = 0x4E00;
    // Leaves the array's last byte out of the range that can be indexed.
    constexpr char32_t count = sizeof(kInitials4E00) - 1;
    if (cp < first || cp >= first + count)
        return {};
    const char c = kInitials4E00[cp - first];
    return c >= 'A' && c <= 'Z' ? QChar(QLatin1Char(c)) : QChar();
}

QChar level1(quint16 code)
{
    if (code < kLevel1[0].from || code > kLevel1Last)
        return {};
    char letter = 0;
    // Keeps the letter of the last run starting at or below code, so kLevel1 must stay in
    // ascending order: 0xB0C4 passes A and stops at B, giving 'A', while 0xB0C5 gives 'B'.
    for (const Range &r : kLevel1) {
        if (code < r.from)
            break;
        letter = r.letter;
    }
    return QChar(QLatin1Char(letter));
}

} // namespace

QChar Pinyin::initialOfGbk(quint16 code)
{
    const QChar c = level1(code);
    if (!c.isNull())
        return c;
    QByteArray bytes;
    bytes.append(char(code >> 8));
    bytes.append(char(code & 0xFF));
    const QString text = gbk::decode(bytes);
    // Only a code that decodes to exactly one real character is looked up; U+FFFD is the Unicode
    // replacement character.
    if (text.size() != 1 || text.at(0) == QChar(0xFFFD))
        return {};
    return fromTable(text.at(0).unicode());
}

QString Pinyin::initials(const QString &text)
{
    QString out;
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            if (ch.isLetterOrNumber())
                out += ch.toUpper();
            continue;
        }
        const QByteArray b = gbk::encode(QString(ch));
        if (b.size() != 2)
            continue;
        // The quint8 casts stop a signed char from spreading its sign bit: bytes B0 and A1 give
        // 0xB0A1, hence 'A'.
        const QChar c = initialOfGbk(quint16((quint8(b[0]) << 8) | quint8(b[1])));
        if (!c.isNull())
            out += c;
    }
    return out;
}

} // namespace zq::dinein
