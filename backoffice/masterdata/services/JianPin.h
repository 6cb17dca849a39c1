#pragma once
#include <QString>

namespace zq::masterdata {

// Pinyin initials of dish names (the lookup code JianPin). Both walk the name
// character by character in its GB2312 form: a character GB2312 cannot hold, or
// one without an initial, adds nothing (never a stray byte); a single-byte
// character is copied as it is.
class JianPin {
public:
    // Initial of one GB2312 code (lead * 256 + trail), or 0. Level 1 by the
    // reading ranges (0xB2CE counts as S), level 2 from the table of readings.
    static char initialOfCode(quint16 code);
    // The level-1 ranges alone (no exception, nothing for level 2).
    static char quickInitialOfCode(quint16 code);
    // "生成简拼": full initials; with upper, the letters a-z are upper-cased.
    static QString MakeJianPin(const QString &name, bool upper);
    // On save: level-1 ranges only.
    static QString MakeJianPinQuick(const QString &name);
};

} // namespace zq::masterdata
