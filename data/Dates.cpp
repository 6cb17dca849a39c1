/*
 * Converts dates and times to the text bound into SQL and reads back what a query returns. On the
 * way out, toDb wraps the text of toDbText or gives a typed NULL. On the way in, fromDb chooses by
 * the variant's type and sends strings and bytes to parseText, which reads fields at fixed
 * positions through digitsAt. Bad input is reported by an invalid value, so callers check isValid.
 */
#include "Dates.h"

#include <QTime>

namespace zq::dates {

namespace {

// The number written by count ASCII digits at pos, or -1.
int digitsAt(QStringView s, qsizetype pos, int count)
{
    // Checked before any character is read, so parseText may ask for a field that runs past the
    // end of the text.
    if (pos < 0 || pos + count > s.size())
        return -1;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = s[pos + i];
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

// Moves pos from field to field and accepts the text only if nothing is left over. For "2024-03-05
// 14:07:09.5+08", pos is 11 at the hour, 16 after the minutes, 19 after the seconds, 21 at the
// sign and 24, the end, after the offset.
QDateTime parseText(QStringView s)
{
    s = s.trimmed();
    const qsizetype n = s.size();
    if (n < 10 || s[4] != u'-' || s[7] != u'-')
        return {};
    const QDate date(digitsAt(s, 0, 4), digitsAt(s, 5, 2), digitsAt(s, 8, 2));
    if (!date.isValid())
        return {};
    if (n == 10)
        return date.startOfDay();
    if (s[10] != u' ' && s[10] != u'T')
        return {};

    qsizetype pos = 11;
    const int hour = digitsAt(s, pos, 2);
    if (hour < 0 || pos + 2 >= n || s[pos + 2] != u':')
        return {};
    const int minute = digitsAt(s, pos + 3, 2);
    if (minute < 0)
        return {};
    pos += 5;
    int second = 0;
    int msec = 0;
    if (pos < n && s[pos] == u':') {
        second = digitsAt(s, pos + 1, 2);
        if (second < 0)
            return {};
        pos += 3;
        if (pos < n && (s[pos] == u'.' || s[pos] == u',')) {
            ++pos;
            int count = 0;
            // Counts all the digits but keeps three: ".123456" gives 123 with count 6.
            for (; pos < n && s[pos] >= u'0' && s[pos] <= u'9'; ++pos, ++count) {
                if (count < 3)
                    msec = msec * 10 + (s[pos].unicode() - u'0');
            }
            if (count == 0)
                return {};
            // Scales short fractions up to milliseconds: ".5" arrives as 5 with count 1 and is
            // multiplied twice, to 500.
            for (; count < 3; ++count)
                msec *= 10;
        }
    }
    const QTime time(hour, minute, second, msec);
    if (!time.isValid())
        return {};
    if (pos == n)
        return QDateTime(date, time);

    if (s[pos] == u'Z' && pos + 1 == n)
        return QDateTime(date, time, Qt::UTC).toLocalTime();
    if (s[pos] != u'+' && s[pos] != u'-')
        return {};
    const int sign = s[pos] == u'-' ? -1 : 1;
    const int offHours = digitsAt(s, pos + 1, 2);
    if (offHours < 0 || offHours > 14)
        return {};
    pos += 3;
    int offMinutes = 0;
    if (pos < n) {
        if (s[pos] == u':')
            ++pos;
        offMinutes = digitsAt(s, pos, 2);
        if (offMinutes < 0 || offMinutes > 59 || pos + 2 != n)
            return {};
    }
    // Seconds east of UTC; "-03:30" gives -(3 * 3600 + 30 * 60) = -12600.
    const int offset = sign * (offHours * 3600 + offMinutes * 60);
    return QDateTime(date, time, Qt::OffsetFromUTC, offset).toLocalTime();
}

QVariant nullText()
{
    return QVariant(QMetaType::fromType<QString>());
}

} // namespace

// Milliseconds are dropped, not rounded: 14:07:09.999 becomes 14:07:09.
QString toDbText(const QDateTime &dt)
{
    if (!dt.isValid())
        return {};
    return dt.toLocalTime().toString(u"yyyy-MM-dd HH:mm:ss");
}

QString toDbText(const QDate &d)
{
    if (!d.isValid())
        return {};
    return d.toString(u"yyyy-MM-dd");
}

QVariant toDb(const QDateTime &dt)
{
    return dt.isValid() ? QVariant(toDbText(dt)) : nullText();
}

QVariant toDb(const QDate &d)
{
    return d.isValid() ? QVariant(toDbText(d)) : nullText();
}

QDateTime fromDb(const QVariant &v)
{
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (!dt.isValid())
            return {};
        return dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
    }
    case QMetaType::QDate: {
        const QDate d = v.toDate();
        return d.isValid() ? d.startOfDay() : QDateTime();
    }
    case QMetaType::QString:
        return parseText(v.toString());
    case QMetaType::QByteArray:
        return parseText(QString::fromLatin1(v.toByteArray()));
    default:
        return {};
    }
}

QDate dateFromDb(const QVariant &v)
{
    if (!v.isNull() && v.typeId() == QMetaType::QDate)
        return v.toDate();
    // Text with "Z" or an offset becomes local time first, so its date may differ from the one
    // written: "2024-03-05T23:30:00Z" is March 6 at UTC+8.
    return fromDb(v).date();
}

QDate firstOfMonth(QDate d)
{
    return d.isValid() ? QDate(d.year(), d.month(), 1) : QDate();
}

QDate lastOfMonth(QDate d)
{
    return d.isValid() ? QDate(d.year(), d.month(), d.daysInMonth()) : QDate();
}

QDateTime startOfDay(QDate d)
{
    return d.isValid() ? d.startOfDay() : QDateTime();
}

// Ends on a whole second because toDbText writes no fractions, so an inclusive comparison with
// stored text still takes in the day's last second.
QDateTime endOfDay(QDate d)
{
    return d.isValid() ? QDateTime(d, QTime(23, 59, 59)) : QDateTime();
}

} // namespace zq::dates
