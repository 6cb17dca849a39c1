/*
 * Reads and writes the print options in printset.ini and lists the ticket formats from
 * printmodel.ini. Single options go straight to the file through static calls, while load() fills
 * the members from one parsed copy. A value written later therefore reaches those members only at
 * the next load().
 */
#include "PrintSettings.h"
#include "AppPaths.h"
#include "IniFile.h"

#include <algorithm>

namespace zq::kitchenprint {

QString PrintSettings::filePath()
{
    return zq::appFile(QStringLiteral("printset.ini"));
}

QString PrintSettings::read(const QString &key)
{
    return IniFile::read(filePath(), key, key, key);
}

bool PrintSettings::write(const QString &key, const QString &value)
{
    return IniFile::write(filePath(), key, key, value);
}

// Out-of-range numbers are clamped, not rejected: with 30, 1, 300 a stored 0 gives 1, 500 gives
// 300 and "abc" gives 30.
static int readRange(const IniFile &ini, const QString &key, int fallback, int lo, int hi)
{
    bool ok = false;
    const int v = ini.value(key, key, key).trimmed().toInt(&ok);
    // A missing or unreadable value takes the dialog's initial value; a zero
    // period would make the timer spin.
    return ok ? std::clamp(v, lo, hi) : fallback;
}

void PrintSettings::load()
{
    IniFile ini(filePath());
    ini.load();
    refreshSeconds = readRange(ini, QStringLiteral("Refreshtime"), 30, 1, 300);
    timeoutValue = readRange(ini, QStringLiteral("TimeOut"), 60, 5, 300);
    // The last key holding true wins; if none does, the member keeps its present value, even on a
    // reload.
    auto policy = [&ini](const QStringList &keys, int current) {
        for (int i = 0; i < keys.size(); ++i)
            if (ini.value(keys[i], keys[i], keys[i]).trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                current = i;
        return current;
    };
    errorPolicy = policy({QStringLiteral("Errorone"), QStringLiteral("errorTwo"), QStringLiteral("errorThree")},
                         errorPolicy);
    noticePolicy = policy({QStringLiteral("NoticeOne"), QStringLiteral("NoticeTwo"), QStringLiteral("NoticeThree")},
                          noticePolicy);
    const QString g = ini.value(QStringLiteral("ChuPinPrintType"), QStringLiteral("ChuPinPrintType"),
                                QStringLiteral("ChuPinPrintType")).trimmed();
    bool ok = false;
    const int gv = g.toInt(&ok);
    // Unlike the periods, an out-of-range number is not clamped: 3 gives 0, not 2.
    grouping = ok && gv >= 0 && gv <= 2 ? gv : 0;
}

QList<TicketFormat> readTicketFormats()
{
    IniFile ini(zq::appFile(QStringLiteral("printmodel.ini")));
    ini.load();
    QList<TicketFormat> out;
    for (int n = 1; n <= 5; ++n) {
        const QString digit = QString::number(n);
        TicketFormat f;
        f.number = n;
        f.name = ini.value(digit, digit, digit);
        // The name just read is the lookup key for the file, so it must be read first.
        f.file = ini.value(digit, f.name, f.name);
        out.append(f);
    }
    return out;
}

} // namespace zq::kitchenprint
