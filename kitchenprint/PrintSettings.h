#pragma once
#include <QString>
#include <QStringList>

namespace zq::kitchenprint {

// printset.ini: every key lives in a section of its own name; a missing key
// reads as its own name.
class PrintSettings {
public:
    int refreshSeconds = 30;   // Refreshtime: period of the job cycle
    int timeoutValue = 60;     // TimeOut: period of the time-out cycle in seconds, and the age in
                               // minutes after which a printing job counts as timed out
    int errorPolicy = 0;       // JobErrorPolicy 0 error list, 1 backup printer, 2 both
    int noticePolicy = 0;      // ErrorNoticePolicy 0 backup printer, 1 every ready printer, 2 none
    int grouping = 0;          // TicketGrouping 0 one dish, 1 one category, 2 one bill a ticket

    static QString filePath();   // <AppPath>/printset.ini
    static QString read(const QString &key);
    static bool write(const QString &key, const QString &value);

    // Reads the file into this object. The policies keep their value when none of
    // their three keys reads "true"; otherwise the last one that does wins.
    void load();
};

// printmodel.ini: the five kitchen ticket formats.
struct TicketFormat {
    int number = 0;
    QString name;   // "格式一" ...
    QString file;   // template file name without ".rmf"
};
QList<TicketFormat> readTicketFormats();

} // namespace zq::kitchenprint
