#pragma once
#include <QByteArray>
#include <QString>

namespace zq::gbk {
// GBK bytes of a text (card bytes, pinyin initials, older scrambled passwords).
// Characters GBK cannot hold become '?'.
QByteArray encode(const QString &text);
// Text of GBK bytes; invalid sequences become U+FFFD.
QString decode(const QByteArray &bytes);
} // namespace zq::gbk
