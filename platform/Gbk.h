#pragma once
#include <QByteArray>
#include <QString>

namespace zq::gbk {
// GBK bytes of a text (card bytes, pinyin initials, older scrambled passwords).
// Characters GBK cannot hold become '?'.
QByteArray encode(const QString &text);
// Text of GBK bytes; invalid sequences become U+FFFD.
QString decode(const QByteArray &bytes);
// Length of text in GBK bytes.
int byteLength(const QString &text);
// The longest head of text that fits in maxBytes GBK bytes; a character whose
// bytes would cross the limit is left out whole, never split.
QString headOfBytes(const QString &text, int maxBytes);
} // namespace zq::gbk
