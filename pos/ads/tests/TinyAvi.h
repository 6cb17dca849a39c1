/*
 * Builds the AVI from the inside out in memory. The frames are encoded first, because the headers
 * and the index need their sizes; chunk() and list() then wrap each part with its length, and the
 * finished body goes to disk in one write. Numbers are stored little-endian on whatever host runs
 * the test.
 */
#pragma once
// Writes a small but real Motion-JPEG AVI (a few coloured frames), so that a
// test can hand the media back end a video it should be able to play.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QList>
#include <QString>
#include <QtEndian>

namespace adtest {

inline void putU32(QByteArray &b, quint32 v)
{
    char c[4];
    qToLittleEndian(v, c);
    b.append(c, 4);
}
inline void putU16(QByteArray &b, quint16 v)
{
    char c[2];
    qToLittleEndian(v, c);
    b.append(c, 2);
}
// The size field counts the data only, not the padding to an even length: 5 bytes of data give a
// size of 5 but 14 bytes in all.
inline QByteArray chunk(const char *id, const QByteArray &data)
{
    QByteArray b(id, 4);
    putU32(b, quint32(data.size()));
    b += data;
    if (data.size() % 2)
        b.append('\0');
    return b;
}
// The type tag counts as data, so the stored size is 4 more than the content.
inline QByteArray list(const char *type, const QByteArray &data)
{
    return chunk("LIST", QByteArray(type, 4) + data);
}

// fps must not be 0, since it divides below. Returns false when a frame cannot be encoded or the
// file cannot be opened or fully written.
inline bool writeTinyAvi(const QString &file, int frames = 10, int fps = 10, int width = 64, int height = 48)
{
    QList<QByteArray> jpegs;
    for (int i = 0; i < frames; ++i) {
        QImage img(width, height, QImage::Format_RGB32);
        img.fill(QColor::fromHsv((i * 36) % 360, 200, 220));
        QBuffer buf;
        buf.open(QIODevice::WriteOnly);
        if (!img.save(&buf, "JPG"))
            return false;
        jpegs << buf.data();
    }
    quint32 largest = 0;
    for (const QByteArray &j : jpegs)
        largest = qMax(largest, quint32(j.size()));

    QByteArray avih;
    putU32(avih, 1000000 / fps);       // microseconds per frame
    putU32(avih, largest * fps);       // max bytes per second
    putU32(avih, 0);
    putU32(avih, 0x10);                // has index
    putU32(avih, quint32(frames));
    putU32(avih, 0);
    putU32(avih, 1);                   // streams
    putU32(avih, largest);
    putU32(avih, quint32(width));
    putU32(avih, quint32(height));
    for (int i = 0; i < 4; ++i)
        putU32(avih, 0);

    QByteArray strh("vidsMJPG", 8);
    putU32(strh, 0);                   // flags
    putU16(strh, 0);                   // priority
    putU16(strh, 0);                   // language
    putU32(strh, 0);                   // initial frames
    putU32(strh, 1);                   // scale
    putU32(strh, quint32(fps));        // rate
    putU32(strh, 0);                   // start
    putU32(strh, quint32(frames));     // length
    putU32(strh, largest);
    putU32(strh, 0xFFFFFFFF);          // quality
    putU32(strh, 0);                   // sample size
    putU16(strh, 0);
    putU16(strh, 0);
    putU16(strh, quint16(width));
    putU16(strh, quint16(height));

    QByteArray strf;
    putU32(strf, 40);
    putU32(strf, quint32(width));
    putU32(strf, quint32(height));
    putU16(strf, 1);
    putU16(strf, 24);
    strf += QByteArray("MJPG", 4);
    putU32(strf, quint32(width * height * 3));
    for (int i = 0; i < 4; ++i)
        putU32(strf, 0);

    const QByteArray hdrl = list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));

    QByteArray movi;
    QByteArray idx;
    for (const QByteArray &j : jpegs) {
        idx += QByteArray("00dc", 4);
        putU32(idx, 0x10);             // key frame
        // Taken before the frame is appended, so it is where this frame's chunk starts. The first
        // is at 4; after a 701-byte JPEG (a 710-byte chunk) the next is at 714.
        putU32(idx, quint32(4 + movi.size()));   // from the 'movi' tag
        putU32(idx, quint32(j.size()));
        movi += chunk("00dc", j);
    }
    const QByteArray body = QByteArray("AVI ", 4) + hdrl + list("movi", movi) + chunk("idx1", idx);
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray riff("RIFF", 4);
    // Counts what follows this field, the "AVI " tag included.
    putU32(riff, quint32(body.size()));
    return f.write(riff + body) == riff.size() + body.size();
}

} // namespace adtest
