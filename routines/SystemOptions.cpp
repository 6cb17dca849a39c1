/*
 * Loads, checks and stores the system options: the S_Option row, the numbering rules in D_BID and
 * the shift definitions in B_BC. The column table drives the options row: its kind and range
 * decide how a value is read, checked and bound, so the three steps must agree on each kind.
 * Loading fills a map that the caller edits and gives back to save, which runs the checks first
 * and then writes row, rules and an optional pending shift in one transaction. Refused input comes
 * back as a Problem with a message number, a database failure as error text.
 */
#include "SystemOptions.h"

#include "Dates.h"
#include "Messages.h"
#include "Db.h"
#include "Money.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>

namespace zq::core {

namespace {

using K = SystemOptions::Kind;

// The columns of S_Option that the editor shows. Ranges are those of the
// editor's boxes; a value outside them is refused rather than stored.
const QList<SystemOptions::Column> kColumns = {
    {"CompanyName", K::Text, 0, 0, "公司名称"},
    {"CompanyAddr", K::Text, 0, 0, "公司地址"},
    {"CompanyTel", K::Text, 0, 0, "公司电话"},
    {"CompanyFax", K::Text, 0, 0, "公司传真"},
    {"CompanyPostCode", K::Text, 0, 0, "邮政编码"},
    {"CompanyFMan", K::Text, 0, 0, "公司法人"},
    {"CompanyCardNo", K::Text, 0, 0, "工商注册号"},
    {"CompanyBank", K::Text, 0, 0, "开户银行"},
    {"CompanyBankNo", K::Text, 0, 0, "开户账号"},
    {"CompanyBankAddr", K::Text, 0, 0, "开户地址"},
    {"CompanyRemark", K::Text, 0, 0, "备注信息"},
    {"disFAAut_ID", K::Int, 1, 2147483647, "默认折扣方案"},
    {"XFAut_ID", K::Int, 1, 2147483647, "默认消费方案"},
    {"DoubleColor", K::Int, 0, 0xFFFFFF, "隔行显示颜色"},
    {"FooterColor", K::Int, 0, 0xFFFFFF, "栏注显示颜色"},
    {"FixColor", K::Int, 0, 0xFFFFFF, "标题行颜色"},
    {"RowHeight", K::Int, 0, 200, "行高"},
    {"DotNum", K::Int, 0, 4, "金额小数位"},
    {"moLin", K::Text, 0, 0, "合计抹零"},
    {"BeginDate", K::Date, 0, 0, "期间从"},
    {"EndDate", K::Date, 0, 0, "期间到"},
    {"isLog", K::Flag, 0, 0, "记录操作日志"},
    {"isPreview", K::Flag, 0, 0, "打印先预览"},
    {"refreshTime", K::Int, 0, 120, "台态刷新"},
    {"ShowIcon", K::Flag, 0, 0, "显示图标"},
    {"PosPY", K::Flag, 0, 0, "显示台名称"},
    {"DLRefreshTime", K::Int, 0, 120, "哋哩刷新"},
    {"CBRefreshTime", K::Int, 0, 120, "厨吧刷新"},
    {"buttonWidth", K::Int, 0, 120, "房台图宽"},
    {"buttonHeight", K::Int, 0, 120, "房台图高"},
    {"isMulitGoods", K::Flag, 0, 0, "允许多个货品"},
    {"isShenHePrint", K::Flag, 0, 0, "审核后打印"},
    {"TCMangerMIRemark", K::Flag, 0, 0, "特权备注需经理"},
    {"MangerMIMA", K::Flag, 0, 0, "经理需输密码"},
    {"TCReadCard", K::Flag, 0, 0, "特权使用卡确认"},
    {"isBillMan", K::Flag, 0, 0, "点菜为责任人"},
    {"isCFPrint", K::Flag, 0, 0, "落单即刻厨打"},
    {"isTCYC", K::Flag, 0, 0, "打单无效点单隐藏"},
    {"ZFZHCB", K::Flag, 0, 0, "退菜作废通知厨部"},
    {"BFTDL", K::Flag, 0, 0, "退菜作废通知哋哩"},
    {"ZDTDL", K::Flag, 0, 0, "转台通知哋哩"},
    {"JYDiscount", K::Flag, 0, 0, "按应收金额折扣"},
    {"GathClass", K::Flag, 0, 0, "收银需当班"},
    {"isClearRoom", K::Flag, 0, 0, "结款自动清台"},
    {"TicketNum", K::Int, 0, 10, "每单收银可以使用的现金券数量"},
    {"PosMoney", K::Flag, 0, 0, "前台收银"},
    {"GathLW", K::Flag, 0, 0, "礼品不限"},
    {"GathMD", K::Flag, 0, 0, "买单再收款"},
    {"MultChuPin", K::Flag, 0, 0, "同次同菜多次"},
    {"ReCardNo", K::Flag, 0, 0, "卡号不可重复"},
    {"TCWay", K::Text, 0, 0, "默认提成类型"},
    {"orderHour", K::Number, 0, 720, "预订安排提前时间"},
    {"orderOverMinuter", K::Number, 0, 1440, "预订到达时间超过"},
    {"RoomTime", K::Int, 0, 3, "房费计算方式"},
    {"RoomMinuter", K::Int, 0, 60, "不足一小时按"},
    {"OpenBox", K::Text, 0, 0, "钱箱设置"},
    {"BoxFile", K::Text, 0, 0, "外部程序"},
    {"Skin", K::Int, 1, 5, "系统主题"},
    {"empCardPWD", K::Text, 0, 0, "操作员卡读写密码"},
    {"readCarLogin", K::Flag, 0, 0, "只读卡登陆模式"},
    {"vipCardPwd", K::Text, 0, 0, "会员卡读写密码"},
    {"loginmode", K::Text, 0, 0, "后台登陆模式"},
    {"PLoginmode", K::Text, 0, 0, "前台登陆模式"},
};

// Returns false in every case, so that a caller can record the message and leave in one statement.
// A null error pointer means the caller does not want the text.
bool fail(QString *error, const QString &msg)
{
    if (error)
        *error = msg;
    return false;
}

// The column tells the caller which field the complaint is about. A check that finds nothing
// returns an empty Problem instead of calling this.
SystemOptions::Problem problem(const char *id, const QStringList &args = {}, const QString &column = QString())
{
    return {QString::fromLatin1(id), args, column};
}

// Goes through the text form, so a typed " 12 " and a numeric 12 give the same result, while null,
// empty text and "12.5" give nullopt. The 64-bit result matters for the range check: 3000000000
// arrives intact and is refused there, instead of wrapping into a valid-looking int.
std::optional<qint64> wholeNumber(const QVariant &v)
{
    if (v.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// An invalid or absent time becomes empty text, which for the order time is also the way to say
// "none"; timeValue turns it back into null.
QString timeText(const QVariant &v)
{
    const QDateTime dt = dates::fromDb(v);
    return dt.isValid() ? dt.time().toString(QStringLiteral("HH:mm")) : QString();
}

// Shift times keep only the time of day, on the day the other programs expect.
QVariant timeValue(const QString &text)
{
    const auto t = SystemOptions::parseTime(text);
    if (!t)
        return QVariant(QMetaType(QMetaType::QString));
    // Only the time carries meaning: "08:30" is stored as 1899-12-30 08:30, and timeText drops the
    // date again when reading. Every shift time must get this same day to stay comparable.
    return dates::toDb(QDateTime(QDate(1899, 12, 30), *t));
}

// Converts an edited value to what the column stores. It reports no errors: an unreadable number
// silently becomes null, so checkRow must have accepted the row before this is called.
QVariant bindValue(const SystemOptions::Column &c, const QVariant &v)
{
    switch (c.kind) {
    case K::Text:
        return v.isNull() ? QString() : v.toString();
    case K::Flag:
        // Flags are written as the numbers 1 and 0, which loadRow reads back with toInt. Text
        // works too: "0", "false" and empty text give 0, other text gives 1.
        return v.toBool() || v.toString() == QLatin1String("1") ? 1 : 0;
    case K::Int: {
        const auto n = wholeNumber(v);
        // The narrowing to int loses nothing after checkRow, because no Int column has a maximum
        // above 2147483647.
        return n ? QVariant(int(*n)) : QVariant(QMetaType(QMetaType::Int));
    }
    case K::Number: {
        const auto m = Money::parse(v.toString().trimmed());
        return m ? QVariant(m->toPlainString()) : QVariant(QMetaType(QMetaType::QString));
    }
    case K::Date: {
        // Same conversion as in checkRow, so the date that was checked is the date that is stored.
        const QDate d = v.typeId() == QMetaType::QDate ? v.toDate() : dates::dateFromDb(v);
        return dates::toDb(d);
    }
    }
    return v;
}

// Inserts or updates depending on autId, and on an insert writes the new number back into the
// shift. It validates nothing: a bad time would be stored as null, so checkShift has to come
// first.
bool writeShift(Db &db, SystemOptions::Shift *s, QString *error)
{
    // Any type other than "次日" is stored as "当天", the same rule loadShifts applies when reading.
    // The caller's own object keeps its text.
    const QString type = s->type == QStringLiteral("次日") ? s->type : QStringLiteral("当天");
    const QVariantList values{type,
                              s->code.trimmed(),
                              s->name.trimmed(),
                              timeValue(s->begin),
                              timeValue(s->end),
                              s->order.trimmed().isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : timeValue(s->order),
                              s->remark};
    // A number above zero means the row already exists. The id is appended last because the WHERE
    // placeholder follows the seven column values.
    if (s->autId > 0) {
        QVariantList v = values;
        v << s->autId;
        if (!db.exec(QStringLiteral("UPDATE B_BC SET B_Type = ?, B_ID = ?, B_Name = ?, BeginDate = ?, EndDate = ?, "
                                    "OrderDate = ?, Remark = ? WHERE Aut_ID = ?"),
                     v))
            return fail(error, db.lastError());
        return true;
    }
    // RETURNING hands back the generated number in the same statement, so no second query has to
    // guess which row was just added.
    const auto id = db.scalar(QStringLiteral("INSERT INTO B_BC (B_Type, B_ID, B_Name, BeginDate, EndDate, OrderDate, "
                                             "Remark) VALUES (?, ?, ?, ?, ?, ?, ?) RETURNING Aut_ID"),
                              values);
    if (!id)
        return fail(error, db.lastError());
    s->autId = id->toInt();
    return true;
}

} // namespace

// At most three arguments are filled in; further ones would be dropped. The range message "1560"
// uses all three: caption, lowest and highest value.
QString SystemOptions::Problem::text() const
{
    QString t = Messages::getLanguageText(QStringLiteral("china"), messageId);
    // All at once, so that a file name holding "%2" is not filled in again.
    switch (args.size()) {
    case 0: return t;
    case 1: return t.arg(args[0]);
    case 2: return t.arg(args[0], args[1]);
    default: return t.arg(args[0], args[1], args[2]);
    }
}

const QList<SystemOptions::Column> &SystemOptions::columns()
{
    return kColumns;
}

// The lookup ignores case. The pointer leads into the constant column table, so the caller must
// not delete it and may keep it; nullptr means the name is not an editable option.
const SystemOptions::Column *SystemOptions::column(const QString &name)
{
    for (const Column &c : kColumns)
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

// Takes the options row with the lowest Aut_ID. A failed query and an empty table are told apart,
// and both leave the caller's map as it was, since it is cleared only once a row is there.
bool SystemOptions::loadRow(Db &db, QVariantMap *row, QString *error)
{
    const auto rec = db.firstRow(QStringLiteral("SELECT * FROM S_Option ORDER BY Aut_ID"));
    if (!rec)
        return fail(error, db.lastError());
    if (rec->isEmpty())
        return fail(error, QStringLiteral("S_Option: no options row"));
    row->clear();
    for (const Column &c : kColumns) {
        // A column that is skipped here gets no key in the map, and save writes only keys it
        // finds, so a database without that column can still be saved.
        const int i = rec->indexOf(QLatin1String(c.name));
        if (i < 0)
            continue;   // an optional column this database lacks
        QVariant v = rec->value(i);
        switch (c.kind) {
        case Kind::Flag: v = v.toInt() != 0; break;
        case Kind::Date: v = dates::dateFromDb(v); break;
        case Kind::Number: v = Money::fromDb(v).toPlainString(); break;
        // Null stays null instead of turning into 0, which could pass for a chosen value. checkRow
        // refuses a null Int, so the user has to fill it in before saving.
        case Kind::Int: if (!v.isNull()) v = v.toInt(); break;
        case Kind::Text: v = v.toString(); break;
        }
        row->insert(QLatin1String(c.name), v);
    }
    // Aut_ID is not in the column table but must travel with the map: save uses it to address the
    // row.
    row->insert(QStringLiteral("Aut_ID"), rec->value(QStringLiteral("Aut_ID")).toInt());
    return true;
}

// The list is replaced even when the query fails, so the return value has to be checked. An empty
// list alone is no error; only the error text decides.
bool SystemOptions::loadRules(Db &db, QList<Rule> *rules, QString *error)
{
    QString err;
    *rules = db.rows(QStringLiteral("SELECT Aut_ID, BillType, BillCaption, Prex, isOperator, isYear, isDate, iLen, "
                                    "LastID, isPerDate, isUse, isFD FROM D_BID ORDER BY Aut_ID"),
                     {},
                     [](const QSqlQuery &q) {
                         // Values are read by position, so the order of the SELECT list and these
                         // indexes must change together.
                         Rule r;
                         r.autId = q.value(0).toInt();
                         r.billType = q.value(1).toString();
                         r.caption = q.value(2).toString();
                         r.prefix = q.value(3).toString();
                         r.isOperator = q.value(4).toInt() != 0;
                         r.isYear = q.value(5).toInt() != 0;
                         r.isDate = q.value(6).toInt() != 0;
                         r.length = q.value(7).toInt();
                         r.lastId = q.value(8).toInt();
                         r.isPerDate = q.value(9).toInt() != 0;
                         r.isUse = q.value(10).toInt() != 0;
                         r.isFD = q.value(11).toInt() != 0;
                         return r;
                     },
                     &err);
    return err.isEmpty() || fail(error, err);
}

bool SystemOptions::loadShifts(Db &db, QList<Shift> *shifts, QString *error)
{
    QString err;
    *shifts = db.rows(QStringLiteral("SELECT Aut_ID, B_Type, B_ID, B_Name, BeginDate, EndDate, OrderDate, Remark "
                                     "FROM B_BC ORDER BY Aut_ID"),
                      {},
                      [](const QSqlQuery &q) {
                          Shift s;
                          s.autId = q.value(0).toInt();
                          // Brings any other stored text to "当天", so the rest of the program meets
                          // just two types.
                          s.type = q.value(1).toString() == QStringLiteral("次日") ? QStringLiteral("次日")
                                                                                 : QStringLiteral("当天");
                          s.code = q.value(2).toString();
                          s.name = q.value(3).toString();
                          s.begin = timeText(q.value(4));
                          s.end = timeText(q.value(5));
                          s.order = timeText(q.value(6));
                          s.remark = q.value(7).toString();
                          return s;
                      },
                      &err);
    return err.isEmpty() || fail(error, err);
}

bool SystemOptions::loadDiscountPlans(Db &db, QList<Scheme> *plans, QString *error)
{
    QString err;
    *plans = db.rows(QStringLiteral("SELECT Aut_ID, disName FROM disFA ORDER BY Aut_ID"), {},
                     [](const QSqlQuery &q) { return Scheme{q.value(0).toInt(), q.value(1).toString()}; }, &err);
    return err.isEmpty() || fail(error, err);
}

bool SystemOptions::loadConsumptionWays(Db &db, QList<Scheme> *ways, QString *error)
{
    QString err;
    *ways = db.rows(QStringLiteral("SELECT Aut_ID, XWay FROM B_XF ORDER BY Aut_ID"), {},
                    [](const QSqlQuery &q) { return Scheme{q.value(0).toInt(), q.value(1).toString()}; }, &err);
    return err.isEmpty() || fail(error, err);
}

// Both parts need two digits: "08:30" and " 23:59 " pass, "8:30" and "24:00" give nullopt.
// Checking and storing both use this method, so they cannot disagree about a time.
std::optional<QTime> SystemOptions::parseTime(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^([01][0-9]|2[0-3]):([0-5][0-9])$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    return QTime(m.captured(1).toInt(), m.captured(2).toInt());
}

// Returns the first problem found, or an empty one when the row is acceptable.
SystemOptions::Problem SystemOptions::checkRow(const QVariantMap &row)
{
    // A missing key, null, non-numeric text and 0 all count as "no plan chosen". This runs ahead
    // of the range loop so that the user gets the specific message "1145" or "1146" and not the
    // general "1560".
    auto schemeSet = [&](const char *col) {
        const auto n = wholeNumber(row.value(QLatin1String(col)));
        return n && *n > 0;
    };
    if (!schemeSet("disFAAut_ID"))
        return problem("1145", {}, QStringLiteral("disFAAut_ID"));
    if (!schemeSet("XFAut_ID"))
        return problem("1146", {}, QStringLiteral("XFAut_ID"));

    // The map is sorted by key, so with several bad values the one reported first follows the
    // column names, not the order of the table. Keys without a column, such as Aut_ID, are passed
    // over unchecked.
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        const Column *c = column(it.key());
        if (!c)
            continue;
        const QString caption = QString::fromUtf8(c->caption);
        const QString name = QLatin1String(c->name);
        if (c->kind == Kind::Int) {
            const auto n = wholeNumber(it.value());
            // Both bounds are allowed: for DotNum, 0 and 4 pass while 5 is refused.
            if (!n || *n < c->min || *n > c->max)
                return problem("1560", {caption, QString::number(c->min), QString::number(c->max)}, name);
        } else if (c->kind == Kind::Number) {
            const auto m = Money::parse(it.value().toString().trimmed());
            if (!m || *m < Money::fromInt(c->min) || *m > Money::fromInt(c->max))
                return problem("1560", {caption, QString::number(c->min), QString::number(c->max)}, name);
        } else if (c->kind == Kind::Date) {
            const QVariant &v = it.value();
            const QDate d = v.typeId() == QMetaType::QDate ? v.toDate() : dates::dateFromDb(v);
            if (!d.isValid())
                return problem("1561", {caption}, name);
        }
    }
    // Equal dates pass, giving a period of one day. If either date is absent from the map the
    // comparison is skipped.
    const QDate begin = row.value(QStringLiteral("BeginDate")).toDate();
    const QDate end = row.value(QStringLiteral("EndDate")).toDate();
    if (begin.isValid() && end.isValid() && begin > end)
        return problem("1562", {}, QStringLiteral("EndDate"));

    // The program file matters only when the cash drawer is set to "外部程序". It must then be an
    // absolute path to an existing executable file on the machine where this check runs.
    if (row.value(QStringLiteral("OpenBox")).toString() == QStringLiteral("外部程序")) {
        const QString file = row.value(QStringLiteral("BoxFile")).toString().trimmed();
        const QFileInfo fi(file);
        if (file.isEmpty() || !QDir::isAbsolutePath(file) || !fi.isFile() || !fi.isExecutable())
            return problem("1563", {file}, QStringLiteral("BoxFile"));
    }
    return {};
}

SystemOptions::Problem SystemOptions::checkRule(const Rule &rule)
{
    if (rule.length < 1 || rule.length > 20)
        return problem("1564", {rule.caption}, QStringLiteral("iLen"));
    if (rule.lastId < 0)
        return problem("1565", {rule.caption}, QStringLiteral("LastID"));
    return {};
}

// The order time may stay empty, but begin and end are required. The two are not compared with
// each other, so a shift from 22:00 to 06:00 passes.
SystemOptions::Problem SystemOptions::checkShift(const Shift &shift)
{
    if (shift.name.trimmed().isEmpty())
        return problem("1566", {}, QStringLiteral("B_Name"));
    if (!parseTime(shift.begin))
        return problem("1567", {shift.name}, QStringLiteral("BeginDate"));
    if (!parseTime(shift.end))
        return problem("1567", {shift.name}, QStringLiteral("EndDate"));
    if (!shift.order.trimmed().isEmpty() && !parseTime(shift.order))
        return problem("1567", {shift.name}, QStringLiteral("OrderDate"));
    return {};
}

// All checks run before the transaction opens, so a result with a problem means nothing was
// written. A database failure shows in r.error instead.
SystemOptions::SaveResult SystemOptions::save(Db &db, const QVariantMap &row, const QList<Rule> &rules,
                                              Shift *pendingShift)
{
    SaveResult r;
    r.problem = checkRow(row);
    if (!r.problem.ok())
        return r;
    for (const Rule &rule : rules) {
        r.problem = checkRule(rule);
        if (!r.problem.ok())
            return r;
    }
    if (pendingShift) {
        r.problem = checkShift(*pendingShift);
        if (!r.problem.ok())
            return r;
    }

    QStringList sets;
    QVariantList values;
    // Builds names and values side by side to keep placeholders and bindings in step. Unlike
    // column(), this lookup is case-sensitive: a key must be spelled as in the table to be
    // written.
    for (const Column &c : kColumns) {
        const QString name = QLatin1String(c.name);
        if (!row.contains(name))
            continue;
        sets << name + QStringLiteral(" = ?");
        values << bindValue(c, row.value(name));
    }
    const int optionsId = row.value(QStringLiteral("Aut_ID")).toInt();

    // Remembered because an insert changes the caller's shift before the commit. If a new shift
    // gets number 7 and the commit then fails, autId goes back to 0; otherwise the next save would
    // try to update row 7, which was never committed.
    const int shiftIdBefore = pendingShift ? pendingShift->autId : 0;
    Transaction tx(db);
    if (!tx.isActive()) {
        r.error = db.lastError();
        return r;
    }
    if (!sets.isEmpty()) {
        values << optionsId;
        // Column names cannot be bound, so they are put into the statement from the constant
        // table, while the values go through placeholders. The row id is added last to match the
        // WHERE clause.
        if (!db.exec(QStringLiteral("UPDATE S_Option SET %1 WHERE Aut_ID = ?").arg(sets.join(QStringLiteral(", "))),
                     values)) {
            r.error = db.lastError();
            return r;
        }
    }
    for (const Rule &rule : rules) {
        // Rules are only updated, by their Aut_ID. BillType is left out, so a change to it in the
        // passed rule has no effect.
        if (!db.exec(QStringLiteral("UPDATE D_BID SET BillCaption = ?, Prex = ?, isOperator = ?, isYear = ?, isDate = ?, "
                                    "iLen = ?, LastID = ?, isPerDate = ?, isUse = ?, isFD = ? WHERE Aut_ID = ?"),
                     {rule.caption, rule.prefix, int(rule.isOperator), int(rule.isYear), int(rule.isDate), rule.length,
                      rule.lastId, int(rule.isPerDate), int(rule.isUse), int(rule.isFD), rule.autId})) {
            r.error = db.lastError();
            return r;
        }
    }
    if (pendingShift) {
        if (!writeShift(db, pendingShift, &r.error)) {
            pendingShift->autId = shiftIdBefore;
            return r;
        }
    }
    if (!tx.commit()) {
        r.error = db.lastError();
        if (pendingShift)
            pendingShift->autId = shiftIdBefore;
    }
    return r;
}

// Stores one shift on its own, apart from the options. It is a single statement, so it opens no
// transaction; a new shift comes back with its number in autId.
SystemOptions::SaveResult SystemOptions::postShift(Db &db, Shift *shift)
{
    SaveResult r;
    r.problem = checkShift(*shift);
    if (!r.problem.ok())
        return r;
    // The returned bool can be ignored, because a failure leaves its text in r.error.
    writeShift(db, shift, &r.error);
    return r;
}

// Reports only whether the statement ran; how many rows it removed is not looked at.
bool SystemOptions::deleteShift(Db &db, int autId, QString *error)
{
    if (!db.exec(QStringLiteral("DELETE FROM B_BC WHERE Aut_ID = ?"), {autId}))
        return fail(error, db.lastError());
    return true;
}

} // namespace zq::core
