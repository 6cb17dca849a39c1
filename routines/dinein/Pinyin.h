#pragma once
#include <QChar>
#include <QString>

namespace zq::dinein {

// Upper-case pinyin initials of Chinese text (the quick-search codes of
// surnames and dishes).
class Pinyin {
public:
    // Initial of one GBK character code (first byte * 256 + second byte), or a
    // null QChar when the code has none. GB2312 level 1 goes by the code ranges
    // (its characters are ordered by reading); other characters by the table of
    // readings generated from a pinyin dictionary.
    static QChar initialOfGbk(quint16 code);
    // Initials of text, one letter per Chinese character; ASCII letters are kept
    // upper-cased and digits as they are; anything else adds nothing.
    static QString initials(const QString &text);
};

} // namespace zq::dinein
