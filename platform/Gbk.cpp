/*
 * Converts between Unicode text and GBK bytes through iconv, and measures or cuts text by its GBK
 * length. Both directions go through one loop, convert(), which swaps what it cannot convert for a
 * replacement and carries on. The length functions encode with the same routine, so their counts
 * agree with what encode() really produces.
 */
#include "Gbk.h"

#include <iconv.h>
#include <cerrno>

namespace zq::gbk {

static QByteArray convert(const char *to, const char *from, const QByteArray &in, const QByteArray &replacement)
{
    QByteArray out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return out;
    out.resize(in.size() * 4 + 16);
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = size_t(in.size());
    char *dst = out.data();
    size_t dstLeft = size_t(out.size());
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1))
            break;
        if (errno == E2BIG) {
            // resize() may move the buffer, so dst is rebuilt from its offset; iconv has already
            // advanced src past what it converted, and the loop resumes there.
            const qsizetype used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = size_t(out.size() - used);
            continue;
        }
        // EILSEQ / EINVAL: skip one unit of input and put the replacement.
        const qsizetype used = dst - out.data();
        if (dstLeft < size_t(replacement.size())) {
            out.resize(out.size() + replacement.size() + 16);
            dst = out.data() + used;
            dstLeft = size_t(out.size() - used);
        }
        memcpy(dst, replacement.constData(), size_t(replacement.size()));
        dst += replacement.size();
        dstLeft -= size_t(replacement.size());
        int skip = 1;
        if (qstrcmp(from, "UTF-8") == 0) {
            const unsigned char c = static_cast<unsigned char>(*src);
            // The lead byte gives the length of the UTF-8 character, so an emoji of four bytes
            // becomes one "?" and not four. Bytes from other encodings are skipped singly.
            skip = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
            skip = int(qMin(size_t(skip), srcLeft));
        }
        src += skip;
        srcLeft -= size_t(skip);
    }
    out.resize(dst - out.data());
    iconv_close(cd);
    return out;
}

QByteArray encode(const QString &text)
{
    return convert("GBK", "UTF-8", text.toUtf8(), QByteArrayLiteral("?"));
}

QString decode(const QByteArray &bytes)
{
    return QString::fromUtf8(convert("UTF-8", "GBK", bytes, QByteArrayLiteral("\xEF\xBF\xBD")));
}

} // namespace zq::gbk

namespace zq::gbk {

namespace {
// The characters of text as whole code points (a surrogate pair stays together).
template<typename F>
void eachCharacter(const QString &text, F &&f)
{
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
        if (!f(i, n))
            return;
        i += n;
    }
}

int charBytes(const QString &text, qsizetype at, qsizetype n)
{
    const QChar c = text.at(at);
    if (n == 1 && c.unicode() < 0x80)
        return 1;
    return int(encode(text.mid(at, n)).size());
}
} // namespace

int byteLength(const QString &text)
{
    return int(encode(text).size());
}

QString headOfBytes(const QString &text, int maxBytes)
{
    int used = 0;
    qsizetype end = 0;
    eachCharacter(text, [&](qsizetype at, qsizetype n) {
        const int b = charBytes(text, at, n);
        // The first character that does not fit ends the walk, even if a later one would: a letter
        // and two Chinese characters with limit 4 use 1, then 3, then would need 5, so the head is
        // 3 bytes.
        if (used + b > maxBytes)
            return false;
        used += b;
        end = at + n;
        return true;
    });
    return text.left(end);
}

} // namespace zq::gbk
