#pragma once
#include <QByteArray>
#include <QString>

// Layout of the text on a Mifare card and of the card key. Cards already
// issued depend on both, so neither may change.
//
// Sector 8 carries 48 data bytes: byte 0 = length n of the text (0..47),
// bytes 1..n = the text (GBK), every other byte 0xFF.
// The six-byte key is made from a key text: 0x00, then the first five bytes
// of the key text (fewer when it is shorter), then 0xFF filler.
namespace zq::cardtext {

inline constexpr int SectorSize = 48;
inline constexpr int KeySize = 6;
inline constexpr int MaxTextBytes = 47;

// The 48 sector bytes holding textBytes; an empty array (refused) when
// textBytes is longer than 47 bytes.
QByteArray encode(const QByteArray &textBytes);
// What the card routines write for a content: its GBK bytes, the first 47 kept.
QByteArray encodeText(const QString &text);

// The text bytes of a sector: n = byte 0 (at most 47 are taken, whatever the
// card says), then bytes 1..n without 0x00 and 0xFF. Empty for a short buffer.
QByteArray decode(const QByteArray &sector);
QString decodeText(const QByteArray &sector);

// The six key bytes for a key text given as bytes, or as text (GBK bytes).
QByteArray keyFromBytes(const QByteArray &keyTextBytes);
QByteArray key(const QString &keyText);
// Six 0xFF bytes: the key of a card that was never initialised.
QByteArray blankKey();

} // namespace zq::cardtext
