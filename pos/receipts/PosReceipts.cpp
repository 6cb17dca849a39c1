/*
 * Prints a finished sale: the bill is read from the database into named data sets, which are then
 * fed with the option variables into numbered report templates. One load serves both the receipt
 * and the kitchen tickets, so both show the same state of the bill. Failures do not throw; they
 * collect in a ReceiptResult with details for the log and one message for the cashier, and the
 * public entry points that read the bill also write the log. Practice mode prints nothing. The
 * same data sets and templates feed the designer, so a layout can be edited against a real bill.
 */
#include "PosReceipts.h"

#include "Db.h"
#include "ErrorLog.h"
#include "Money.h"
#include "Options.h"
#include "PrintHelpers.h"
#include "Report.h"
#include "ReportDesigner.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSqlQuery>

namespace zq::pos {

using zq::printing::DataSet;
using zq::printing::Report;

namespace {

const QString kReceiptTitle = QStringLiteral("快餐收银小票");
const QString kTicketTitle = QStringLiteral("快餐出品单");

// Rows of a statement as a data set; false on a database error.
bool readSet(Db &db, const QString &sql, const QVariantList &params, DataSet &out, QString *error)
{
    // On failure out is left untouched and the reason goes to error, which may be null.
    QSqlQuery q;
    if (!db.exec(sql, params, &q)) {
        if (error)
            *error = db.lastError();
        return false;
    }
    out = DataSet::fromQuery(q);
    return true;
}

void addError(ReceiptResult &r, const QString &detail, const QString &message)
{
    r.ok = false;
    r.errors << detail;
    // Every detail is kept for the log, but only the first message is shown to the user, so later
    // failures do not replace the one that came first.
    if (r.message.isEmpty())
        r.message = message;
}

// Loads a template; a missing or unreadable one prints nothing and is reported.
bool loadTemplate(Report &report, const QString &appPath, int number, ReceiptResult &r)
{
    const QString path = PosReceipts::templatePath(appPath, number);
    if (report.load(path))
        return true;
    addError(r, report.errorString(), report.userMessage().isEmpty()
                                          ? QStringLiteral("打印模板无法读取:") + path
                                          : report.userMessage());
    return false;
}

void setDataSets(Report &report, const ReceiptData &data)
{
    for (auto it = data.dataSets.cbegin(); it != data.dataSets.cend(); ++it)
        report.setDataSet(it.key(), it.value());
}

void setVariables(Report &report, const QVariantMap &vars)
{
    for (auto it = vars.cbegin(); it != vars.cend(); ++it)
        report.setVariable(it.key(), it.value());
}

// Prepares and hands the report to the output when it has a page.
bool printPrepared(Report &report, const QString &title, ReceiptResult &r)
{
    // Discards pages from an earlier prepare. Ticket copies reuse one report with a new
    // TotalIndex, and without a fresh prepare they would carry the old number.
    report.clearPrepared();
    // A report without pages is not an error: false is returned but r stays as it was. Callers
    // count a print only on true and learn of real failures through r.
    if (!report.prepare() || report.pageCount() == 0)
        return false;
    if (core::PrintOutput::current().print(report, title))
        return true;
    addError(r, report.errorString(), core::printFailure(report));
    return false;
}

void logResult(const ReceiptResult &r, const QString &logSection, const QString &what)
{
    for (const QString &e : r.errors)
        ErrorLog::append(logSection, what + QStringLiteral(": ") + e);
}

void merge(ReceiptResult &into, const ReceiptResult &from)
{
    // One failed part makes the whole result failed, while the counts still add up what did print.
    // The message already in into wins, so the order of the merge calls decides which one the
    // cashier sees.
    into.ok = into.ok && from.ok;
    into.receipts += from.receipts;
    into.tickets += from.tickets;
    into.errors += from.errors;
    if (into.message.isEmpty())
        into.message = from.message;
}

} // namespace

QString PosReceipts::templatePath(const QString &appPath, int number)
{
    // Number 190, for example, becomes the file 190.rmf in the template folder below appPath.
    return QDir(appPath).filePath(QStringLiteral("rep/Tillbay/%1.rmf").arg(number));
}

// False means a database error only. A bill that does not exist gives true with found false and
// data sets that have columns but no rows, which the designer uses for its empty sample. The sets
// are put into out at the end, so a failed load leaves none behind.
bool PosReceipts::load(Db &db, qint64 billAutId, ReceiptData &out, QString *error)
{
    out = ReceiptData();
    DataSet master;
    if (!readSet(db, QStringLiteral("SELECT * FROM XFMaster WHERE Aut_ID = ?"), {billAutId}, master, error))
        return false;
    DataSet detail;
    // List order: the save writes the lines as the screen listed them.
    if (!readSet(db, QStringLiteral("SELECT * FROM XFDetail WHERE XFMasterAut_ID = ? ORDER BY Aut_ID"), {billAutId},
                 detail, error))
        return false;
    DataSet pays;
    if (!readSet(db, QStringLiteral("SELECT * FROM XFPayList WHERE XFMasterAut_ID = ? ORDER BY Aut_ID"), {billAutId},
                 pays, error))
        return false;
    // Ways not taken are stored without amounts; the receipt lists the ways paid by.
    pays.setFilter([](const DataSet &ds, int row) { return !ds.value(row, QStringLiteral("YTotal")).isNull(); });

    DataSet vip;
    // The member is looked up by CAut_ID when it is not 0, otherwise by the code in V_ID. With
    // neither, the query that matches nothing still supplies the columns, so a template's member
    // fields have a data set to refer to.
    const qint64 clientId = master.rowCount() ? master.value(0, QStringLiteral("CAut_ID")).toLongLong() : 0;
    const QString memberCode = master.rowCount() ? master.value(0, QStringLiteral("V_ID")).toString() : QString();
    bool ok = true;
    if (clientId != 0)
        ok = readSet(db, QStringLiteral("SELECT * FROM B_Client WHERE Aut_ID = ?"), {clientId}, vip, error);
    else if (!memberCode.isEmpty())
        ok = readSet(db, QStringLiteral("SELECT * FROM B_Client WHERE C_ID = ?"), {memberCode}, vip, error);
    else
        ok = readSet(db, QStringLiteral("SELECT * FROM B_Client WHERE 1 = 0"), {}, vip, error);
    if (!ok)
        return false;
    // A delivery order's customer: name, address and phone for the rider.
    DataSet songCan;
    if (!readSet(db, QStringLiteral("SELECT * FROM XFSongCan WHERE XFMasterAut_ID = ? ORDER BY Aut_ID"), {billAutId},
                 songCan, error))
        return false;

    out.found = master.rowCount() > 0;
    out.dataSets.insert(masterSet(), master);
    out.dataSets.insert(detailSet(), detail);
    out.dataSets.insert(payListSet(), pays);
    out.dataSets.insert(vipSet(), vip);
    out.dataSets.insert(songCanSet(), songCan);
    return true;
}

ReceiptResult PosReceipts::printReceipt(const ReceiptData &data, const QString &appPath,
                                        const core::Options &options, const ReceiptSettings &settings)
{
    ReceiptResult r;
    // An empty setting and "0" both switch the receipt off, with blanks around them ignored. The
    // result then stays without errors, as nothing was meant to print.
    const QString print = settings.print.trimmed();
    if (settings.practiceMode || print.isEmpty() || print == QLatin1String("0") || !data.found)
        return r;
    const QVariantMap vars = core::PrintHelpers::reportVariables(options);
    if (settings.printBill) {
        // One receipt per line, the line data set standing on that line.
        const int lines = data.dataSets.value(detailSet()).rowCount();
        for (int i = 0; i < lines; ++i) {
            Report report;
            // Each line uses the same template, so once it fails to load the rest are not tried. A
            // failed print, in contrast, goes on to the next line.
            if (!loadTemplate(report, appPath, 188, r))
                return r;
            // The current row is set on a copy, because data is shared with the kitchen tickets
            // and must not change.
            ReceiptData one = data;
            one.dataSets[detailSet()].setCurrentRow(i);
            setDataSets(report, one);
            setVariables(report, vars);
            if (printPrepared(report, kReceiptTitle, r))
                ++r.receipts;
        }
        return r;
    }
    Report report;
    if (!loadTemplate(report, appPath, 189, r))
        return r;
    setDataSets(report, data);
    setVariables(report, vars);
    if (printPrepared(report, kReceiptTitle, r))
        ++r.receipts;
    return r;
}

ReceiptResult PosReceipts::printKitchenTickets(const ReceiptData &data, const QString &appPath,
                                               const core::Options &options, const ReceiptSettings &settings)
{
    ReceiptResult r;
    QList<int> templates;
    if (settings.chupin1)
        templates << 190;
    if (settings.chupin2)
        templates << 191;
    if (settings.chupin3)
        templates << 192;
    if (settings.practiceMode || templates.isEmpty() || !data.found)
        return r;

    const DataSet &lines = data.dataSets.value(detailSet());
    // Sums the amounts of all lines, including those skipped below, so TotalAmount is the quantity
    // of the whole bill and not of the tickets printed.
    Money totalAmount;
    for (int i = 0; i < lines.rowCount(); ++i)
        totalAmount += Money::fromDb(lines.value(i, QStringLiteral("Amount")));
    QVariantMap vars = core::PrintHelpers::reportVariables(options);
    vars.insert(QStringLiteral("TotalAmount"), totalAmount.toPlainString());

    // The ticket number runs over every line, skipped ones included, and on
    // through the templates and the copies of each line.
    int counter = 0;
    for (int i = 0; i < lines.rowCount(); ++i) {
        ++counter;
        if (lines.value(i, QStringLiteral("isKCPrint")).toInt() != 0)
            continue;
        int copies = 0;
        // copies counts the tickets beyond the first, as the loop below runs from 0 up to and
        // including it. An amount of 3 gives 2 and prints three tickets; 2.5 is cut to 2, gives 1
        // and prints two; 0.5 gives -1, raised to 0, and prints one.
        if (settings.perPortion) {
            const Money amount = Money::fromDb(lines.value(i, QStringLiteral("Amount")));
            // A part portion (0.5) still gets its one ticket.
            copies = qMax<qint64>(0, amount.raw() / Money::Scale - 1);
        }
        ReceiptData one = data;
        one.dataSets[detailSet()].setCurrentRow(i);
        for (int number : std::as_const(templates)) {
            // Keep the screen painted between tickets, but take no input: the
            // sale on screen is not cleared yet.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            Report report;
            // Tickets may use different templates, so one that cannot be loaded is recorded and
            // the others still print.
            if (!loadTemplate(report, appPath, number, r))
                continue;
            setDataSets(report, one);
            setVariables(report, vars);
            report.setVariable(QStringLiteral("TotalIndex"), counter);
            // A trial run before the copies: when this line gives no page in this template, the
            // copy loop is skipped and the counter does not move on for them.
            if (!report.prepare() || report.pageCount() == 0)
                continue;
            for (int k = 0; k <= copies; ++k) {
                // The first ticket uses the number already taken for the line. With one template
                // and a first line of 2 portions printed per portion, its tickets are 1 and 2, and
                // the next line starts at 3.
                if (k > 0)
                    ++counter;
                report.setVariable(QStringLiteral("TotalIndex"), counter);
                if (printPrepared(report, kTicketTitle, r))
                    ++r.tickets;
            }
        }
    }
    return r;
}

ReceiptResult PosReceipts::printSale(Db &db, const QString &appPath, qint64 billAutId,
                                     const core::Options &options, const ReceiptSettings &settings,
                                     const QString &logSection)
{
    ReceiptResult r;
    if (settings.practiceMode)
        return r;
    ReceiptData data;
    QString error;
    if (!load(db, billAutId, data, &error)) {
        addError(r, error, QStringLiteral("读取单据失败，小票未打印"));
        logResult(r, logSection, QStringLiteral("小票"));
        return r;
    }
    if (!data.found) {
        addError(r, QStringLiteral("no bill with Aut_ID %1").arg(billAutId), QStringLiteral("单据不存在，小票未打印"));
        logResult(r, logSection, QStringLiteral("小票"));
        return r;
    }
    ReceiptResult receipt = printReceipt(data, appPath, options, settings);
    // Receipt and tickets are logged separately before the merge, each under its own label. The
    // merged result is not logged again, which would double the entries.
    logResult(receipt, logSection, QStringLiteral("小票"));
    // Runs even when the receipt failed, so a receipt problem does not keep the order from the
    // kitchen.
    ReceiptResult tickets = printKitchenTickets(data, appPath, options, settings);
    logResult(tickets, logSection, QStringLiteral("出品单"));
    merge(r, receipt);
    merge(r, tickets);
    return r;
}

ReceiptResult PosReceipts::reprintLast(Db &db, const QString &appPath, const QString &lastBillNo,
                                       const core::Options &options, const ReceiptSettings &settings,
                                       const QString &logSection)
{
    ReceiptResult r;
    if (settings.practiceMode || lastBillNo.isEmpty())
        return r;
    // The caller knows only the printed bill number, while load works on Aut_ID. Just the receipt
    // is printed again; kitchen tickets are left out so that the dishes are not ordered twice.
    const auto id = db.scalar(QStringLiteral("SELECT Aut_ID FROM XFMaster WHERE BNo = ?"), {lastBillNo});
    ReceiptData data;
    QString error;
    if (!id || !load(db, id->toLongLong(), data, &error)) {
        addError(r, id ? error : db.lastError(), QStringLiteral("读取单据失败，小票未打印"));
        logResult(r, logSection, QStringLiteral("小票"));
        return r;
    }
    if (!data.found)
        return r;
    r = printReceipt(data, appPath, options, settings);
    logResult(r, logSection, QStringLiteral("小票"));
    return r;
}

// Turns a typed digit into a template number: 1 to 3 are the kitchen tickets, 8 the receipt per
// line, 9 the whole receipt. Anything else gives 0, which openDesigner refuses as out of range.
int PosReceipts::templateForServiceCode(const QString &digit)
{
    const QString d = digit.trimmed();
    if (d == QLatin1String("1"))
        return 190;
    if (d == QLatin1String("2"))
        return 191;
    if (d == QLatin1String("3"))
        return 192;
    if (d == QLatin1String("8"))
        return 188;
    if (d == QLatin1String("9"))
        return 189;
    return 0;
}

// Returns a window already shown, or null with the reason in message, which may itself be null.
// The window deletes itself when closed, so a caller must not keep the bare pointer beyond that.
printing::ReportDesigner *PosReceipts::openDesigner(Db &db, const QString &appPath, int number,
                                                    const core::Options &options, qint64 sampleBillAutId,
                                                    QWidget *parent, QString *message)
{
    auto say = [message](const QString &text) {
        if (message)
            *message = text;
    };
    say(QString());
    if (number < 188 || number > 192) {
        say(QStringLiteral("没有这个打印模板"));
        return nullptr;
    }
    const QString path = templatePath(appPath, number);
    auto *designer = new printing::ReportDesigner(parent);
    designer->setWindowFlag(Qt::Window);
    designer->setAttribute(Qt::WA_DeleteOnClose);
    designer->setWindowTitle(QStringLiteral("设计打印模板 %1").arg(number));
    if (QFileInfo::exists(path)) {
        // A template that cannot be read is left as it is, never overwritten.
        if (!designer->load(path)) {
            say(designer->userMessage().isEmpty() ? QStringLiteral("打印模板无法读取:") + path
                                                  : designer->userMessage());
            delete designer;
            return nullptr;
        }
    } else {
        // The folder has to exist before the save below, which would otherwise fail on a fresh
        // installation.
        QDir().mkpath(QFileInfo(path).absolutePath());
    }
    // Written back at once: a missing template is created from what is shown.
    if (!designer->save(path)) {
        say(designer->userMessage().isEmpty() ? QStringLiteral("打印模板无法保存:") + path : designer->userMessage());
        delete designer;
        return nullptr;
    }

    QVariantMap vars = core::PrintHelpers::reportVariables(options);
    // The ticket templates use two variables that are worked out only during printing, so the
    // designer gets sample values for them.
    if (number >= 190) {
        vars.insert(QStringLiteral("TotalAmount"), QStringLiteral("3"));
        vars.insert(QStringLiteral("TotalIndex"), QStringLiteral("1"));
    }
    designer->setVariables(vars);
    ReceiptData sample;
    // A missing, unreadable or unknown sample bill does not stop the designer; it falls back to
    // sets without rows, so the fields can still be placed.
    if (sampleBillAutId <= 0 || !load(db, sampleBillAutId, sample) || !sample.found)
        load(db, 0, sample); // no bill: the columns only
    for (auto it = sample.dataSets.cbegin(); it != sample.dataSets.cend(); ++it)
        designer->setDataSet(it.key(), it.value());
    designer->show();
    return designer;
}

} // namespace zq::pos
