/*
 * Turns one stored order line into GBK bytes and sends them to a printer port. printKitchenSlip
 * reads the line, lays it out and writes it, in that order, and stops at the first step that
 * fails. Nothing is kept between calls; the outcome travels back in SlipResult.
 */
#include "KitchenSlip.h"

#include "Db.h"
#include "Gbk.h"
#include "Ports.h"

#include <QSqlQuery>

namespace zq::monitor {

namespace {
const QByteArray kCrLf("\r\n");

// "%5S": the text right-aligned in width bytes; a longer text is kept whole.
QByteArray padLeft(const QByteArray &bytes, int width)
{
    // Width counts encoded bytes: a cook's name of two Chinese characters is 4 bytes in GBK and
    // gets one space at width 5.
    if (bytes.size() >= width)
        return bytes;
    return QByteArray(width - bytes.size(), ' ') + bytes;
}
} // namespace

QByteArray slipBytes(const SlipData &slip, const QString &departmentCaption, int printRow)
{
    QByteArray out;
    out += gbk::encode(QStringLiteral("房 台 号: ") + slip.tableCode);
    out += gbk::encode(QStringLiteral("  厨师: ")) + padLeft(gbk::encode(slip.cook), 5);
    out += kCrLf;
    out += gbk::encode(QStringLiteral("出品部门:  ") + departmentCaption) + kCrLf;
    out += gbk::encode(QStringLiteral("出品名称:  ") + slip.dishName + QLatin1Char('(') + slip.jgWay + QLatin1Char(')')) + kCrLf;
    for (int i = 0; i < printRow + 1; ++i)
        out += kCrLf;
    return out;
}

std::optional<SlipData> readSlip(Db &db, qint64 lineId, QString *error)
{
    // The left join keeps a line whose bill is gone; its table code then comes out empty.
    const auto row = db.firstRow(QStringLiteral("SELECT M.R_ID, D.CPCS, D.C_Name, D.JGWay FROM XFDetail D"
                                                " LEFT JOIN XFMaster M ON M.Aut_ID = D.XFMasterAut_ID WHERE D.Aut_ID = ?"),
                                 {lineId});
    if (!row) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    // The query ran but found no line; the cleared *error tells this apart from a database
    // failure.
    if (row->isEmpty()) {
        if (error)
            error->clear();
        return std::nullopt;
    }
    SlipData s;
    s.tableCode = row->value(0).toString();
    s.cook = row->value(1).toString();
    s.dishName = row->value(2).toString();
    s.jgWay = row->value(3).toString();
    return s;
}

SlipResult printKitchenSlip(Db &db, const QString &appDir, const MonitorSettings &settings, qint64 lineId, int timeoutMs)
{
    SlipResult r;
    // Not printed with an empty message means slips are switched off, not that printing failed.
    if (!settings.print)
        return r;
    const QString failed = QStringLiteral("无法送出数据打印");
    const auto slip = readSlip(db, lineId);
    if (!slip) {
        r.message = failed;
        return r;
    }
    const QByteArray bytes = slipBytes(*slip, settings.departmentCaption, settings.printRow);
    if (ports::write(ports::deviceFor(appDir, settings.printPort), bytes, timeoutMs) != ports::WriteOutcome::Written) {
        r.message = failed;
        return r;
    }
    r.printed = true;
    return r;
}

} // namespace zq::monitor
