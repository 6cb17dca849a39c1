/*
 * Keeps a bill outside the database as XML files named by its number, and turns such files back
 * into a PosBill. Column tables for head, lines and payments drive both directions: toXml() asks
 * each column for its text, and fromXml() hands the text back to the same column. Writing goes
 * from writeFiles() through toXml() to saveWhole(); reading goes from restore() through read() and
 * fromXml(), after which read() checks the files against each other and rebuilds what no column
 * holds. moveToSaved() is the last step, meant for when the bill has been stored. The file names,
 * the table names and the delivery remark are shared by writer and reader, so they must change
 * together.
 */
#include "ErrorBill.h"

#include "Db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>
#include <optional>

namespace zq::pos {

namespace {

// These go into ReadResult::message, while the detail for the log goes into ReadResult::error.
// Each belongs to one status: AlreadyStored, BadNumber, Missing and Unreadable in this order. The
// number for DbError is set in restore().
const QString kMsgAlreadyStored = QStringLiteral("1721");
const QString kMsgBadNumber = QStringLiteral("1722");
const QString kMsgMissing = QStringLiteral("1723");
const QString kMsgUnreadable = QStringLiteral("1724");

// One column of a file: its name, its type as the file declares it, how it is
// read from a row of ours and put back. nullopt stands for NULL.
template <typename Row>
struct Column {
    // Serves as the attribute name on each row, so a changed name makes the value in older files
    // read as NULL.
    QString name;
    // Written to the schema for information; fromXml() does not look at it, and the setter alone
    // decides what is accepted.
    QString type;
    // nullopt makes toXml() leave the attribute out, which is not the same as an empty attribute.
    std::function<std::optional<QString>(const Row &)> get;
    // Also called with nullopt when the attribute is absent. Returning false makes fromXml()
    // refuse the whole file.
    std::function<bool(Row &, const std::optional<QString> &)> set;
};

// The result always holds a value, so an empty string is written as an empty attribute and not as
// NULL.
std::optional<QString> text(const QString &s)
{
    return s;
}
QString orEmpty(const std::optional<QString> &v)
{
    return v.value_or(QString());
}
// NULL and empty both read as 0, the "not stored yet" of an Aut_ID. Text that is not wholly a
// number, such as "12x", is refused.
bool toId(const std::optional<QString> &v, qint64 &out)
{
    if (!v || v->isEmpty()) {
        out = 0;
        return true;
    }
    bool ok = false;
    out = v->toLongLong(&ok);
    return ok;
}
bool toInt(const std::optional<QString> &v, int &out)
{
    qint64 x = 0;
    // The range is tested on the 64-bit value before narrowing: 3000000000 parses as qint64 but is
    // refused here instead of wrapping to a negative int.
    if (!toId(v, x) || x < INT_MIN || x > INT_MAX)
        return false;
    out = int(x);
    return true;
}
// A missing or empty value sets Money() and so overrides the member's own initial value: Amount
// starts as 1 in a new line but does not stay 1 when its attribute is absent.
bool toMoney(const std::optional<QString> &v, Money &out)
{
    if (!v || v->isEmpty()) {
        out = Money();
        return true;
    }
    const auto m = Money::parse(*v);
    if (!m)
        return false;
    out = *m;
    return true;
}
bool toFlag(const std::optional<QString> &v, bool &out)
{
    // NULL, empty and "0" give false, "1" gives true. Other text, "true" included, sets out to
    // false and is then refused by the return value.
    out = v && *v == QLatin1String("1");
    return !v || v->isEmpty() || *v == QLatin1String("0") || *v == QLatin1String("1");
}
// Empty text stands for an unset time and is accepted, because timeText() writes an invalid
// QDateTime that way. Other text must parse as an ISO date.
bool toTime(const std::optional<QString> &v, QDateTime &out)
{
    if (!v || v->isEmpty()) {
        out = QDateTime();
        return true;
    }
    out = QDateTime::fromString(*v, Qt::ISODate);
    return out.isValid();
}
QString timeText(const QDateTime &t)
{
    // Qt::ISODate carries whole seconds, so milliseconds do not survive a write and a read.
    return t.isValid() ? t.toString(Qt::ISODate) : QString();
}

// In this and the following macros #field makes the member's name the column name as well, so
// renaming a member of the row types changes the file format.
#define ZQ_TEXT(Row, field)                                                                                          \
    Column<Row>{QStringLiteral(#field), QStringLiteral("string"), [](const Row &r) { return text(r.field); },       \
                [](Row &r, const std::optional<QString> &v) { r.field = orEmpty(v); return true; }}
#define ZQ_ID(Row, field)                                                                                            \
    Column<Row>{QStringLiteral(#field), QStringLiteral("int"),                                                       \
                [](const Row &r) { return text(QString::number(r.field)); },                                        \
                [](Row &r, const std::optional<QString> &v) { return toId(v, r.field); }}
#define ZQ_INT(Row, field)                                                                                           \
    Column<Row>{QStringLiteral(#field), QStringLiteral("int"),                                                       \
                [](const Row &r) { return text(QString::number(r.field)); },                                        \
                [](Row &r, const std::optional<QString> &v) { return toInt(v, r.field); }}
// Four decimals are the full precision of Money, so an amount comes back as it was written.
#define ZQ_MONEY(Row, field)                                                                                         \
    Column<Row>{QStringLiteral(#field), QStringLiteral("money"), [](const Row &r) { return text(r.field.toString(4)); }, \
                [](Row &r, const std::optional<QString> &v) { return toMoney(v, r.field); }}
#define ZQ_FLAG(Row, field)                                                                                          \
    Column<Row>{QStringLiteral(#field), QStringLiteral("bool"),                                                      \
                [](const Row &r) { return text(r.field ? QStringLiteral("1") : QStringLiteral("0")); },             \
                [](Row &r, const std::optional<QString> &v) { return toFlag(v, r.field); }}
#define ZQ_TIME(Row, field)                                                                                          \
    Column<Row>{QStringLiteral(#field), QStringLiteral("datetime"), [](const Row &r) { return text(timeText(r.field)); }, \
                [](Row &r, const std::optional<QString> &v) { return toTime(v, r.field); }}

// The head with the plate box, which the save writes to X_ID and MRemark.
struct HeadRow {
    PosBillHead head;
    // Kept apart from PosBillHead because the bill in memory has no place for them; read() returns
    // MRemark as the plate.
    QString X_ID, MRemark;
};

const QList<Column<HeadRow>> &headColumns()
{
    using R = HeadRow;
    // Built once, on the first call. The order here sets the order in the file, but reading goes
    // by name, so columns may be reordered without harm to existing files.
    static const QList<Column<R>> cols = [] {
        QList<Column<R>> c;
        auto h = [](auto col) { return col; };
        c << Column<R>{QStringLiteral("Aut_ID"), QStringLiteral("int"),
                       [](const R &r) { return text(QString::number(r.head.Aut_ID)); },
                       [](R &r, const std::optional<QString> &v) { return toId(v, r.head.Aut_ID); }};
// The head's fields lie one level down in r.head. ZQ_TEXT would turn head.BNo into a column named
// "head.BNo", so these macros take the bare name for the column and add the r.head part
// themselves.
#define HEAD_TEXT(f)                                                                                                 \
    Column<R>{QStringLiteral(#f), QStringLiteral("string"), [](const R &r) { return text(r.head.f); },              \
              [](R &r, const std::optional<QString> &v) { r.head.f = orEmpty(v); return true; }}
#define HEAD_ID(f)                                                                                                   \
    Column<R>{QStringLiteral(#f), QStringLiteral("int"), [](const R &r) { return text(QString::number(r.head.f)); }, \
              [](R &r, const std::optional<QString> &v) { return toId(v, r.head.f); }}
#define HEAD_MONEY(f)                                                                                                \
    Column<R>{QStringLiteral(#f), QStringLiteral("money"), [](const R &r) { return text(r.head.f.toString(4)); },   \
              [](R &r, const std::optional<QString> &v) { return toMoney(v, r.head.f); }}
        c << HEAD_TEXT(BNo)
          << Column<R>{QStringLiteral("X_Date"), QStringLiteral("datetime"),
                       [](const R &r) { return text(timeText(r.head.X_Date)); },
                       [](R &r, const std::optional<QString> &v) { return toTime(v, r.head.X_Date); }}
          << HEAD_TEXT(R_ID) << HEAD_TEXT(R_Name) << HEAD_ID(disFAAut_ID) << HEAD_MONEY(disCount) << HEAD_TEXT(TCWay)
          << HEAD_ID(B_XFAut_ID) << HEAD_ID(CAut_ID) << HEAD_TEXT(C_Name) << HEAD_TEXT(V_ID)
          << HEAD_ID(tcB_EmployeeAut_ID) << HEAD_TEXT(Remark) << HEAD_TEXT(disMemo) << HEAD_TEXT(GathRemark)
          << HEAD_MONEY(YTotal) << HEAD_MONEY(Total) << h(ZQ_TEXT(R, X_ID)) << h(ZQ_TEXT(R, MRemark));
#undef HEAD_TEXT
#undef HEAD_ID
#undef HEAD_MONEY
        return c;
    }();
    return cols;
}

// PosBillLine::role has no column of its own. It is spread over isTaoCan, which marks a set-meal
// head, and B_TaoCanAut_ID, from which read() recognises the members.
const QList<Column<PosBillLine>> &lineColumns()
{
    using R = PosBillLine;
    static const QList<Column<R>> cols = {
        ZQ_ID(R, Aut_ID), ZQ_INT(R, No), ZQ_ID(R, B_ChuPinAut_ID), ZQ_TEXT(R, C_ID), ZQ_TEXT(R, C_Name),
        ZQ_TEXT(R, C_BarCode), ZQ_TEXT(R, Unit), ZQ_MONEY(R, DYPrice), ZQ_MONEY(R, YPrice), ZQ_MONEY(R, SPrice),
        ZQ_MONEY(R, Amount), ZQ_MONEY(R, disCount), ZQ_MONEY(R, AddPrice), ZQ_MONEY(R, SongAmount),
        ZQ_MONEY(R, TuiAmount), ZQ_MONEY(R, FeiAmount), ZQ_TEXT(R, JGWay), ZQ_MONEY(R, JPrice), ZQ_MONEY(R, YTotal),
        ZQ_MONEY(R, Total), ZQ_TEXT(R, TypeName), ZQ_TEXT(R, Remark1), ZQ_FLAG(R, isTJ), ZQ_FLAG(R, isZJ),
        ZQ_FLAG(R, isPrice), ZQ_FLAG(R, isKCPrint), ZQ_FLAG(R, isPrint),
        Column<R>{QStringLiteral("isTaoCan"), QStringLiteral("bool"),
                  [](const R &r) { return text(r.isHead() ? QStringLiteral("1") : QStringLiteral("0")); },
                  [](R &r, const std::optional<QString> &v) {
                      bool head = false;
                      if (!toFlag(v, head))
                          return false;
                      // Only "1" touches the role. A "0" leaves it at Dish, since a member of a
                      // set meal also has isTaoCan 0 and cannot be told from a plain dish by this
                      // column.
                      if (head)
                          r.role = PosLineRole::SetHead;
                      return true;
                  }},
        ZQ_ID(R, B_TaoCanAut_ID), ZQ_INT(R, TNo), ZQ_TIME(R, XDate), ZQ_TEXT(R, Operator), ZQ_TEXT(R, TCEName)};
    return cols;
}

const QList<Column<PosPayRow>> &payColumns()
{
    using R = PosPayRow;
    // Makes the column for YTotal or PTotal. PosPayRow::taken has no column: it is expressed by
    // whether the amounts are there, so a taken payment of zero still writes its amounts, while
    // one not taken writes neither.
    auto amount = [](const QString &name, Money R::*field) {
        return Column<R>{name, QStringLiteral("money"),
                         [field](const R &r) -> std::optional<QString> {
                             if (!r.taken)
                                 return std::nullopt;
                             return (r.*field).toString(4);
                         },
                         [field](R &r, const std::optional<QString> &v) {
                             // Either amount being present marks the row as taken, and an absent
                             // one never clears the mark, so the order of the two columns does not
                             // matter.
                             if (v)
                                 r.taken = true;
                             return toMoney(v, r.*field);
                         }};
    };
    static const QList<Column<R>> cols = {
        ZQ_ID(R, Aut_ID), ZQ_TEXT(R, P_ID), ZQ_TEXT(R, PName), ZQ_MONEY(R, Rate), amount(QStringLiteral("YTotal"), &R::YTotal),
        amount(QStringLiteral("PTotal"), &R::PTotal), ZQ_TEXT(R, Remark),
        Column<R>{QStringLiteral("B_PayWayAut_ID"), QStringLiteral("int"),
                  [](const R &r) { return text(QString::number(r.payWayAutId)); },
                  [](R &r, const std::optional<QString> &v) { return toId(v, r.payWayAutId); }},
        Column<R>{QStringLiteral("CCIP"), QStringLiteral("string"), [](const R &r) { return text(r.cardText); },
                  [](R &r, const std::optional<QString> &v) { r.cardText = orEmpty(v); return true; }}};
    return cols;
}

#undef ZQ_TEXT
#undef ZQ_ID
#undef ZQ_INT
#undef ZQ_MONEY
#undef ZQ_FLAG
#undef ZQ_TIME

// The file: the table's columns, its rows, each with its pending change.
template <typename Row>
QByteArray toXml(const QString &table, const QList<Column<Row>> &cols, const QList<Row> &rows)
{
    // Builds the whole document in memory, so saveWhole() gets the complete bytes and can compare
    // the count written.
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("xml"));
    // fromXml() compares this name, which keeps a lines file from being read as a head.
    w.writeAttribute(QStringLiteral("table"), table);
    w.writeStartElement(QStringLiteral("schema"));
    for (const auto &c : cols) {
        // The attributes written next still belong to this empty element; the writer closes its
        // tag when the following element starts.
        w.writeEmptyElement(QStringLiteral("field"));
        w.writeAttribute(QStringLiteral("name"), c.name);
        w.writeAttribute(QStringLiteral("type"), c.type);
    }
    w.writeEndElement();
    w.writeStartElement(QStringLiteral("data"));
    for (const Row &r : rows) {
        w.writeEmptyElement(QStringLiteral("row"));
        w.writeAttribute(QStringLiteral("change"), QStringLiteral("inserted"));
        for (const auto &c : cols) {
            const auto v = c.get(r);
            // Leaving the attribute out is how NULL is stored. The payment amounts of a row not
            // taken depend on it.
            if (v)
                w.writeAttribute(c.name, *v);
        }
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return out;
}

// Appends one Row for each row element inside data. On false, *error is set and rows may already
// hold those read before the failure, so the caller must discard them. error must not be null.
template <typename Row>
bool fromXml(const QByteArray &data, const QString &table, const QList<Column<Row>> &cols, QList<Row> &rows,
             QString *error)
{
    QXmlStreamReader x(data);
    bool inData = false, sawRoot = false;
    // A syntax error also makes atEnd() true, so a cut-off file simply ends the loop; the check
    // after it tells that case from a proper end.
    while (!x.atEnd()) {
        if (x.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = x.name();
        if (!sawRoot) {
            // The first element must be the root with the expected table name, so a file of
            // another table is refused before a column is read.
            if (name != QLatin1String("xml") || x.attributes().value(QLatin1String("table")) != table) {
                *error = QStringLiteral("not a %1 file").arg(table);
                return false;
            }
            sawRoot = true;
        } else if (name == QLatin1String("data")) {
            // Rows count only once data has begun, which leaves the schema's elements out.
            inData = true;
        } else if (name == QLatin1String("row") && inData) {
            Row r;
            const QXmlStreamAttributes a = x.attributes();
            for (const auto &c : cols) {
                // Keeps an absent attribute (nullopt) apart from an empty one; a column missing in
                // the file is therefore passed on as NULL and is not an error.
                const std::optional<QString> v =
                    a.hasAttribute(c.name) ? std::optional<QString>(a.value(c.name).toString()) : std::nullopt;
                if (!c.set(r, v)) {
                    *error = QStringLiteral("%1: bad %2").arg(table, c.name);
                    return false;
                }
            }
            rows.append(r);
        }
    }
    if (x.hasError() || !sawRoot) {
        *error = QStringLiteral("%1: %2").arg(table, x.hasError() ? x.errorString() : QStringLiteral("empty"));
        return false;
    }
    return true;
}

bool saveWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    // QSaveFile collects the bytes in a temporary file and puts it in place at commit(). Leaving
    // early without a commit drops the temporary file and keeps an existing file under this path
    // as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        *error = QStringLiteral("%1: %2").arg(path, f.errorString());
        return false;
    }
    return true;
}

} // namespace

QString ErrorBill::folder(const QString &appPath)
{
    return QDir(appPath).filePath(QStringLiteral("ErrorBill"));
}

// The order head, lines, payments is relied on by index: writeFiles() pairs it with its array and
// stops after two for a delivery, and read() treats index 2 as the file that may be absent. Number
// A12 gives A12.xml, A12Detail.xml and A12Pay.xml.
QStringList ErrorBill::fileNames(const QString &number)
{
    return {number + QStringLiteral(".xml"), number + QStringLiteral("Detail.xml"), number + QStringLiteral("Pay.xml")};
}

// A dot or slash anywhere fails the match, so "../A1" cannot lead out of the folder, and an empty
// number fails too. Writing, reading and moving all ask this before they build a path.
bool ErrorBill::isPlainNumber(const QString &number)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,30}$"));
    return plain.match(number).hasMatch();
}

bool ErrorBill::write(const QString &folder, const PosBill &bill, const QString &plate, QStringList *written,
                      QString *error)
{
    // An empty plate gives X_ID a default text, while MRemark stays empty, so a restore shows the
    // plate box as it was.
    return writeFiles(folder, bill, plate.isEmpty() ? QStringLiteral("前台快餐") : plate, plate, true, written, error);
}

bool ErrorBill::writeWithoutPayments(const QString &folder, const PosBill &bill, const QString &xId,
                                     const QString &plate, QStringList *written, QString *error)
{
    // Works on a copy, so the Remark set for the file does not reach the caller's bill.
    PosBill delivery = bill;
    delivery.head.Remark = deliveryRemark();
    return writeFiles(folder, delivery, xId, plate, false, written, error);
}

QString ErrorBill::deliveryRemark()
{
    // Stored in the files and compared again in read(). With another text here, delivery files
    // already written would be reported as Missing for lack of a payment file.
    return QStringLiteral("送餐");
}

bool ErrorBill::writeFiles(const QString &folder, const PosBill &bill, const QString &xId, const QString &plate,
                           bool withPayments, QStringList *written, QString *error)
{
    QString err;
    // error may be null for the caller, so failures are noted in err first and passed on only when
    // asked for.
    auto fail = [&](const QString &e) {
        if (error)
            *error = e;
        return false;
    };
    const QString number = bill.head.BNo;
    if (!isPlainNumber(number))
        return fail(QStringLiteral("bill number \"%1\" cannot name a file").arg(number.left(40)));
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("%1: cannot be made").arg(folder));
    const QStringList names = fileNames(number);
    HeadRow head{bill.head, xId, plate};
    const QByteArray files[3] = {toXml(QStringLiteral("XFMaster"), headColumns(), QList<HeadRow>{head}),
                                 toXml(QStringLiteral("XFDetail"), lineColumns(), bill.lines),
                                 toXml(QStringLiteral("XFPayList"), payColumns(), bill.payments)};
    // The files go out one by one and the first failure ends the loop. Files finished before it
    // remain, and written lists them even though the result is false.
    for (int i = 0; i < (withPayments ? 3 : 2); ++i) {
        const QString path = QDir(folder).filePath(names.at(i));
        if (!saveWhole(path, files[i], &err))
            return fail(err);
        if (written)
            written->append(path);
    }
    return true;
}

// The statuses are decided in this order: the number, the presence of the files, their content,
// then whether they fit together. The bill is filled in only after all of these have passed.
ErrorBill::ReadResult ErrorBill::read(const QString &folder, const QString &number)
{
    using Status = ReadResult::Status;
    ReadResult r;
    if (!isPlainNumber(number)) {
        r.status = Status::BadNumber;
        r.message = kMsgBadNumber;
        return r;
    }
    const QStringList names = fileNames(number);
    QByteArray data[3];
    bool withPayments = true;
    for (int i = 0; i < 3; ++i) {
        QFile f(QDir(folder).filePath(names.at(i)));
        // Asked before opening, so that a file that is not there gives Missing and one that is
        // there but cannot be opened gives Unreadable.
        if (!QFileInfo(f.fileName()).isFile()) {
            // A delivery order's save writes no payment file; its head says so.
            if (i == 2) {
                // Whether the payment file may be absent is not known yet, as the head has not
                // been parsed; the Remark is tested further down.
                withPayments = false;
                break;
            }
            r.status = Status::Missing;
            r.message = kMsgMissing;
            r.error = f.fileName() + QStringLiteral(": missing");
            return r;
        }
        if (!f.open(QIODevice::ReadOnly)) {
            r.status = Status::Unreadable;
            r.message = kMsgUnreadable;
            r.error = f.fileName() + QStringLiteral(": ") + f.errorString();
            return r;
        }
        data[i] = f.readAll();
    }
    QList<HeadRow> heads;
    QList<PosBillLine> lines;
    QList<PosPayRow> pays;
    QString err;
    // Stops at the first file that fails, so err names that one.
    if (!fromXml(data[0], QStringLiteral("XFMaster"), headColumns(), heads, &err)
        || !fromXml(data[1], QStringLiteral("XFDetail"), lineColumns(), lines, &err)
        || (withPayments && !fromXml(data[2], QStringLiteral("XFPayList"), payColumns(), pays, &err))) {
        r.status = Status::Unreadable;
        r.message = kMsgUnreadable;
        r.error = err;
        return r;
    }
    // Exactly one head row, and its own number must match the file name. A file of bill A1 renamed
    // to A2.xml is refused here.
    if (heads.size() != 1 || heads.first().head.BNo != number) {
        r.status = Status::Unreadable;
        r.message = kMsgUnreadable;
        r.error = QStringLiteral("%1: not the head of bill %2").arg(names.first(), number);
        return r;
    }
    if (!withPayments && heads.first().head.Remark != deliveryRemark()) {
        r.status = Status::Missing;
        r.message = kMsgMissing;
        r.error = QDir(folder).filePath(names.at(2)) + QStringLiteral(": missing");
        return r;
    }
    // Members of a set meal carry their meal; nothing of the files is stored.
    for (PosBillLine &l : lines) {
        // Completes the role that the columns could not give: a line that is no head but names a
        // set meal is a member, and one with B_TaoCanAut_ID 0 stays a Dish.
        if (!l.isHead() && l.B_TaoCanAut_ID != 0)
            l.role = PosLineRole::SetMember;
        // The file may carry an Aut_ID from the time of writing. Setting 0 makes stored() false,
        // so the line counts as new.
        l.Aut_ID = 0;
    }
    for (PosPayRow &p : pays)
        p.Aut_ID = 0;
    r.bill.hasHead = true;
    r.bill.head = heads.first().head;
    r.bill.head.Aut_ID = 0;
    r.bill.lines = lines;
    r.bill.payments = pays;
    // Taken from MRemark and not from X_ID, which may hold the default text used for an empty
    // plate.
    r.plate = heads.first().MRemark;
    r.status = Status::Read;
    return r;
}

// Only looks: the files stay where they are and nothing is written to the database. The query runs
// only when the files gave a whole bill.
ErrorBill::ReadResult ErrorBill::restore(Db &db, const QString &appPath, const QString &number)
{
    ReadResult r = read(folder(appPath), number);
    if (!r.ok())
        return r;
    const auto there = db.scalar(QStringLiteral("SELECT Aut_ID FROM XFMaster WHERE BNo = ? LIMIT 1"), {number});
    // No result at all is a failed query, whereas a null value below means that no bill has this
    // number. Treating the two alike would let a bill through unchecked.
    if (!there) {
        ReadResult e;
        e.status = ReadResult::Status::DbError;
        e.message = QStringLiteral("1037");
        e.error = db.lastError();
        return e;
    }
    if (!there->isNull()) {
        // A fresh result is returned instead of r, so the caller does not receive the bill
        // together with a refusal.
        ReadResult e;
        e.status = ReadResult::Status::AlreadyStored;
        e.message = kMsgAlreadyStored;
        return e;
    }
    return r;
}

bool ErrorBill::moveToSaved(const QString &folder, const QString &number, QString *error)
{
    // writeFiles() refuses such a number as well, so there is nothing to move and this counts as
    // success.
    if (!isPlainNumber(number))
        return true;
    const QDir dir(folder);
    const QString savedDir = dir.filePath(QStringLiteral("saved"));
    bool ok = true;
    QStringList problems;
    for (const QString &name : fileNames(number)) {
        const QString from = dir.filePath(name);
        // A delivery has no payment file, and a second call may find some files moved already;
        // neither is an error.
        if (!QFileInfo(from).isFile())
            continue;
        const QString to = QDir(savedDir).filePath(name);
        // QFile::rename() does not overwrite, so an older file of the same name in saved/ is
        // removed first. The folder is made only when there is a file to move.
        if (!QDir().mkpath(savedDir) || (QFile::exists(to) && !QFile::remove(to)) || !QFile::rename(from, to)) {
            // Goes on with the remaining files after a failure, so *error can name all that stayed
            // behind.
            ok = false;
            problems << name;
        }
    }
    if (!ok && error)
        *error = QStringLiteral("%1: not moved to saved/").arg(problems.join(QStringLiteral(", ")));
    return ok;
}

} // namespace zq::pos
