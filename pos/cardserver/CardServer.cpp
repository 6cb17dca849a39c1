/*
 * Looks up stored-value cards on a remote PostgreSQL server and books charges and cancellations
 * there by key. Lookup, payment and cancel first turn down unusable input, then connect, run one
 * prepared statement and read the reply strictly; a reply of the wrong shape ends as NotReachable,
 * just like a lost connection. The address, the connection and the prepared statements are kept
 * between calls. A failed connect looks the address up again, and a failed statement drops the
 * connection, so the second of two tries starts from fresh state.
 */
#include "CardServer.h"

#include "Addrbeacon.h"
#include "MemberCards.h"
#include "Passwords.h"

#include <QAtomicInt>
#include <QHash>
#include <QHostAddress>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace zq::pos {

namespace {

QString defaultResolve(const QString &company, const QString &user, const QString &password)
{
    // The three byte arrays are named locals so that the pointers handed to tavogetIP stay valid
    // for the whole call.
    const QByteArray c = company.toUtf8(), u = user.toUtf8(), p = password.toUtf8();
    // The library's buffer is valid until its next call: copied at once.
    return QString::fromUtf8(tavogetIP(c.constData(), u.constData(), p.constData())).trimmed();
}

// Decides whether effectiveSslMode may accept a weak mode. libpq takes a host that starts with a
// slash as a socket folder, so that counts as local. A name other than localhost is not resolved:
// QHostAddress stays null for it and the host counts as remote.
bool isLocalHost(const QString &host)
{
    if (host.startsWith(QLatin1Char('/')) || host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress a(host);
    return !a.isNull() && a.isLoopback();
}

// A host name or address as libpq takes it: no blanks, quotes or option text.
bool plausibleHost(const QString &host)
{
    if (host.isEmpty() || host.size() > 255)
        return false;
    for (const QChar ch : host) {
        // The host ends up in a libpq connection string, where a blank, quote, backslash, equals
        // sign or semicolon could end the value and begin another option.
        if (ch.isSpace() || ch == QLatin1Char('\'') || ch == QLatin1Char('\\') || ch == QLatin1Char('=')
            || ch == QLatin1Char(';') || ch.unicode() < 0x20)
            return false;
    }
    return true;
}

// Picks the sslmode from the position of the configured text in the list. For a remote host
// "prefer" has rank 2 and becomes "require", while " Verify-CA " is trimmed and lowered, has rank
// 4 and is kept. Unknown or empty text has rank -1 and falls back to "prefer" locally and
// "require" elsewhere.
QString effectiveSslMode(const QString &host, const QString &configured)
{
    // The order runs from weakest to strongest, and the test for rank 3 or more below depends on
    // it.
    static const QStringList known = {QStringLiteral("disable"), QStringLiteral("allow"), QStringLiteral("prefer"),
                                      QStringLiteral("require"), QStringLiteral("verify-ca"),
                                      QStringLiteral("verify-full")};
    const QString mode = configured.trimmed().toLower();
    const int rank = known.indexOf(mode);
    if (isLocalHost(host))
        return rank >= 0 ? mode : QStringLiteral("prefer");
    // Off the machine the password and the money travel only encrypted.
    return rank >= 3 ? mode : QStringLiteral("require");
}

// Falls back to 5432 for anything that is not a whole number from 1 to 65535: " 6543 " gives 6543,
// while "", "abc" and "70000" give 5432.
int portOf(const QString &text)
{
    bool ok = false;
    const int p = text.trimmed().toInt(&ok);
    return ok && p > 0 && p < 65536 ? p : 5432;
}

// NULL is a valid "no value" and leaves ok alone. Unreadable text only ever lowers ok to false, so
// several calls can share one flag; the returned number means nothing then.
std::optional<int> optionalInt(const QVariant &v, bool *ok)
{
    if (v.isNull())
        return std::nullopt;
    bool good = false;
    const int i = v.toString().trimmed().toInt(&good);
    if (!good)
        *ok = false;
    return i;
}

// The money of a reply: exact decimal text only; NULL counts as 0.
std::optional<Money> replyMoney(const QVariant &v)
{
    if (v.isNull())
        return Money();
    // Text that Money cannot read gives nullopt and not zero, so the caller can reject the whole
    // reply instead of showing a wrong balance.
    return Money::parse(v.toString());
}

// Stores the reason and returns NotReachable, so a caller can set the outcome and the error in one
// statement. Callers see the same outcome as for a lost connection; only the error text tells the
// two apart.
CardServerOutcome untrusted(QString *error, const QString &what)
{
    *error = what;
    return CardServerOutcome::NotReachable;
}

} // namespace

// Owns one entry in Qt's process-wide table of connections, held by name and fetched again through
// db() when needed. The prepared statements belong to that connection and must not outlive it.
struct CardServer::Impl {
    QString name;
    bool open = false;
    // Statements prepared once per connection: a payment is then one round trip.
    QHash<QString, QSqlQuery> prepared;

    Impl()
    {
        // Adding a connection under a name already in use would replace the other one, so each
        // object draws its own number. The counter is atomic because clients may be created on
        // several threads.
        static QAtomicInt counter;
        name = QStringLiteral("zq_cardserver_%1").arg(counter.fetchAndAddRelaxed(1));
    }
    ~Impl() { close(); }

    // The false keeps Qt from opening the connection by itself; only ConnectCardServer opens it.
    QSqlDatabase db() const { return QSqlDatabase::database(name, false); }

    void close()
    {
        // Queries hold a reference to the connection, so they go first; otherwise removeDatabase
        // would find it still in use.
        prepared.clear();
        if (QSqlDatabase::contains(name)) {
            {
                // The inner block ends the life of this handle before removeDatabase runs, which
                // needs every handle to the connection gone.
                QSqlDatabase d = db();
                d.close();
            }
            QSqlDatabase::removeDatabase(name);
        }
        open = false;
    }
};

CardServer::CardServer(CardServerSettings settings, CardServerResolver resolver)
    : m_settings(std::move(settings)), m_resolver(std::move(resolver)), m_impl(std::make_unique<Impl>())
{
    // Calling an empty std::function throws, so a missing resolver is replaced once here and later
    // code can call it without a check.
    if (!m_resolver)
        m_resolver = defaultResolve;
}

// Defined here because unique_ptr needs the complete Impl to destroy it, and the header only
// declares that type.
CardServer::~CardServer() = default;

// Replaces the stored address but leaves an open connection untouched; the new address is used at
// the next connect. The answer may be a text that is no address, so it is judged only when
// connecting.
QString CardServer::ResolveCardServer()
{
    m_address = m_resolver(m_settings.company, m_settings.user, m_settings.password).trimmed();
    return m_address;
}

bool CardServer::isConnected() const
{
    // The flag is tested first, so Qt is not asked for a connection name that has not been added
    // yet.
    return m_impl->open && m_impl->db().isOpen();
}

void CardServer::disconnect()
{
    m_impl->close();
}

// Makes at most one connection attempt. On failure it refreshes the address but still returns
// false, so the caller has to call again to use the new address. The retry loops below rely on
// this: a client that never resolved fails on its first try and can connect on its second.
bool CardServer::ConnectCardServer()
{
    if (isConnected())
        return true;
    // Removes what is left of a connection that Qt no longer reports as open, together with its
    // statements, before the same name is added again.
    m_impl->close();
    const QString host = m_address;
    // Without a user name libpq would fall back to the operating system's user, so an empty one
    // counts as a failed connect.
    if (!plausibleHost(host) || m_settings.user.isEmpty()) {
        ResolveCardServer();
        return false;
    }
    QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_impl->name);
    d.setHostName(host);
    d.setPort(portOf(m_settings.port));
    d.setDatabaseName(m_settings.database);
    d.setUserName(m_settings.user);
    d.setPassword(m_settings.password);
    // The timeout is at least 1 because libpq takes 0 as waiting without limit, which would block
    // the calling thread.
    d.setConnectOptions(QStringLiteral("sslmode=%1;connect_timeout=%2")
                            .arg(SslModeFor(host, m_settings.sslMode))
                            .arg(qMax(1, m_settings.connectTimeoutSecs)));
    if (!d.open()) {
        m_impl->close();
        ResolveCardServer();
        return false;
    }
    // Set only after open() succeeded, so isConnected cannot report a half-made connection.
    m_impl->open = true;
    return true;
}

namespace {

// Runs one bound statement on the card server; the rows come back as text
// (NUMERIC exactly). False when the statement failed.
bool runQuery(QHash<QString, QSqlQuery> &prepared, const QSqlDatabase &d, const QString &sql,
              const QVariantList &values, QList<QSqlRecord> *rows, int maxRows, QString *error)
{
    // The SQL text is the cache key, so it has to be the same for each call. Values go in as
    // bindings; a text with values built in would add a new statement each time.
    auto it = prepared.find(sql);
    if (it == prepared.end()) {
        QSqlQuery q(d);
        // Makes the driver hand NUMERIC over as text instead of a double, so cents are not rounded
        // on the way to Money.
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.setForwardOnly(true);
        if (!q.prepare(sql)) {
            *error = q.lastError().text();
            return false;
        }
        it = prepared.insert(sql, q);
    }
    QSqlQuery &q = *it;
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    const bool ran = q.exec();
    if (!ran) {
        *error = q.lastError().text();
        // A failed statement is not kept, so the next call prepares it anew. The error has to be
        // copied before this, because q refers to the erased entry.
        prepared.erase(it);
        return false;
    }
    while (q.next() && rows->size() < maxRows)
        rows->append(q.record());
    // Releases the result set but keeps the statement prepared for the next call.
    q.finish();
    return true;
}

} // namespace

QString CardServer::SslModeFor(const QString &host, const QString &configured)
{
    return effectiveSslMode(host, configured);
}

// Asks for at most two rows, enough to tell one member from several without counting them all. The
// member in the result is filled only when the outcome is Ok; on the other paths it keeps its
// defaults.
CardLookup CardServer::FindMember(const QString &cardText)
{
    CardLookup out;
    if (cardText.isEmpty()) {
        out.outcome = CardServerOutcome::NoMember;
        return out;
    }
    // Found as the local client file finds a paying card, and as cardserver_pay will.
    static const QString sql =
        QStringLiteral("SELECT Aut_ID, C_ID, C_Name, CCIP, CardPWD, UseState, B_EmployeeAut_ID, disFAAut_ID, YMoney "
                       "FROM B_Client WHERE %1 ORDER BY Aut_ID LIMIT 2")
            .arg(dinein::MemberCards::paymentCardCondition());
    QList<QSqlRecord> rows;
    bool ran = false;
    // The second try covers both a connection that the server dropped unnoticed and an address
    // that the failed first connect has just looked up again.
    for (int attempt = 0; attempt < 2 && !ran; ++attempt) {
        if (!ConnectCardServer()) {
            out.error = QStringLiteral("card server not reachable at \"%1\"").arg(m_address);
            continue;
        }
        rows.clear();
        ran = runQuery(m_impl->prepared, m_impl->db(), sql, dinein::MemberCards::paymentCardValues(cardText), &rows, 2,
                       &out.error);
        if (!ran)
            disconnect(); // a lost connection is made anew once
    }
    if (!ran) {
        out.outcome = CardServerOutcome::NotReachable;
        return out;
    }
    if (rows.isEmpty()) {
        out.outcome = CardServerOutcome::NoMember;
        return out;
    }
    if (rows.size() > 1) {
        out.outcome = CardServerOutcome::SeveralMembers;
        return out;
    }
    const QSqlRecord &r = rows.first();
    // The fields below are read by position, so the count must match the nine columns of the
    // SELECT above.
    if (r.count() != 9) {
        out.outcome = untrusted(&out.error, QStringLiteral("member reply of %1 columns").arg(r.count()));
        return out;
    }
    bool ok = true;
    CardServerMember m;
    // This toInt writes ok in both directions, so it must come before the optionalInt calls, which
    // only lower it. Placed later it could hide their failure.
    m.autId = r.value(0).toString().toInt(&ok);
    m.code = r.value(1).toString();
    m.name = r.value(2).toString();
    m.cardText = r.value(3).toString();
    m.passwordHash = r.value(4).toString();
    m.useState = r.value(5).toString();
    m.employeeAutId = optionalInt(r.value(6), &ok);
    m.discountPlan = optionalInt(r.value(7), &ok);
    const std::optional<Money> balance = replyMoney(r.value(8));
    // The row must be the card's: its inner code, or its number when it has none.
    const bool theCard = m.cardText == cardText || (m.cardText.isEmpty() && m.code == cardText);
    // One unreadable field rejects the whole row; a member is never handed on with some values
    // missing or replaced by zero.
    if (!ok || !balance || m.code.isEmpty() || !theCard) {
        out.outcome = untrusted(&out.error, QStringLiteral("member reply not understood"));
        return out;
    }
    m.balance = *balance;
    out.member = m;
    out.outcome = CardServerOutcome::Ok;
    return out;
}

// Compares with the hash brought back by FindMember and does not ask the server, so a password
// changed since then is not noticed.
bool CardServer::CheckCardPassword(const CardServerMember &member, const QString &typed)
{
    return passwords::verify(member.passwordHash, typed).ok;
}

// A bill number of 18 characters with k = 1 gives 20 characters and fits; with k = 12 it gives 21
// and the result is empty. PayWithKey and CancelKey refuse an empty key, so callers may pass the
// result straight on.
QString CardServer::PaymentKey(const QString &billNo, int k)
{
    if (billNo.isEmpty() || k < 1)
        return QString();
    const QString key = billNo + QLatin1Char('-') + QString::number(k);
    return key.size() <= 20 ? key : QString();
}

namespace {

// The reply of cardserver_pay / cardserver_cancel: one row of (outcome, balance).
CardCharge readCharge(const QList<QSqlRecord> &rows, const QStringList &allowed)
{
    CardCharge out;
    // Callers read up to two rows so that a surplus row shows up here and is not silently ignored.
    if (rows.size() != 1 || rows.first().count() != 2) {
        out.outcome = untrusted(&out.error, QStringLiteral("charge reply of unexpected shape"));
        return out;
    }
    const QString outcome = rows.first().value(0).toString();
    // Each caller passes the words its own function may answer: "none" is accepted from a cancel
    // but not from a payment. A new word on the server side has to be added to the caller's list,
    // or it ends as NotReachable.
    if (!allowed.contains(outcome)) {
        out.outcome = untrusted(&out.error, QStringLiteral("charge reply \"%1\" not understood").arg(outcome.left(40)));
        return out;
    }
    // The server's word stays as the error for every outcome but success, so the caller can tell
    // "balance" from "notinuse" although both are Refused.
    out.error = outcome;
    if (outcome == QLatin1String("ok") || outcome == QLatin1String("repeated")) {
        const QVariant b = rows.first().value(1);
        // Unlike the lookup, a NULL balance is not read as 0 here: a charge that succeeded must
        // say what is left.
        const std::optional<Money> balance = b.isNull() ? std::nullopt : Money::parse(b.toString());
        if (!balance) {
            out.outcome = untrusted(&out.error, QStringLiteral("charge reply without a readable balance"));
            return out;
        }
        out.balance = *balance;
        out.repeated = outcome == QLatin1String("repeated");
        out.outcome = CardServerOutcome::Ok;
        out.error.clear();
    } else if (outcome == QLatin1String("nomember")) {
        out.outcome = CardServerOutcome::NoMember;
    } else if (outcome == QLatin1String("several")) {
        out.outcome = CardServerOutcome::SeveralMembers;
    } else {
        // Takes every other allowed word, such as "balance" or "keyinuse", and also the "none"
        // that CancelKey turns into Ok afterwards.
        out.outcome = CardServerOutcome::Refused;
    }
    return out;
}

} // namespace

CardCharge CardServer::PayWithKey(const QString &cardText, const QString &key, const Money &amount,
                                  const QString &billNo, const QString &operatorName)
{
    CardCharge out;
    if (cardText.isEmpty()) {
        out.outcome = CardServerOutcome::NoMember;
        return out;
    }
    // Checked before any connection is made, with the same word the server uses for bad input, so
    // the caller handles both in one way.
    if (key.isEmpty() || key.size() > 20 || amount.sign() <= 0) {
        out.outcome = CardServerOutcome::Refused;
        out.error = QStringLiteral("badinput");
        return out;
    }
    // The amount travels as text cast to NUMERIC and the balance comes back cast to TEXT, so no
    // floating-point value is involved in either direction.
    static const QString sql =
        QStringLiteral("SELECT outcome, CAST(balance AS TEXT) FROM cardserver_pay(?, ?, CAST(? AS NUMERIC), ?, ?)");
    QList<QSqlRecord> rows;
    bool ran = false;
    for (int attempt = 0; attempt < 2 && !ran; ++attempt) {
        if (!ConnectCardServer()) {
            out.error = QStringLiteral("card server not reachable at \"%1\"").arg(m_address);
            continue;
        }
        rows.clear();
        // The key makes a second try safe: a charge that went through before the
        // connection broke comes back as repeated.
        ran = runQuery(m_impl->prepared, m_impl->db(), sql, {cardText, key, amount.toDb().toString(), billNo, operatorName}, &rows, 2,
                       &out.error);
        if (!ran)
            disconnect();
    }
    // NotReachable does not prove that nothing was charged, since the connection can break after
    // the server has booked the payment. A later attempt must therefore use the same key.
    if (!ran) {
        out.outcome = CardServerOutcome::NotReachable;
        return out;
    }
    return readCharge(rows, {QStringLiteral("ok"), QStringLiteral("repeated"), QStringLiteral("keyinuse"),
                             QStringLiteral("nomember"), QStringLiteral("several"), QStringLiteral("balance"),
                             QStringLiteral("notinuse"), QStringLiteral("badinput"), QStringLiteral("nobranch")});
}

CardCharge CardServer::CancelKey(const QString &key, const QString &operatorName)
{
    CardCharge out;
    if (key.isEmpty() || key.size() > 20) {
        out.outcome = CardServerOutcome::Refused;
        out.error = QStringLiteral("badinput");
        return out;
    }
    static const QString sql = QStringLiteral("SELECT outcome, CAST(balance AS TEXT) FROM cardserver_cancel(?, ?)");
    QList<QSqlRecord> rows;
    bool ran = false;
    // If the first try was booked but its answer got lost, the second finds nothing standing under
    // the key, gets "none" and still ends as Ok with repeated set.
    for (int attempt = 0; attempt < 2 && !ran; ++attempt) {
        if (!ConnectCardServer()) {
            out.error = QStringLiteral("card server not reachable at \"%1\"").arg(m_address);
            continue;
        }
        rows.clear();
        ran = runQuery(m_impl->prepared, m_impl->db(), sql, {key, operatorName}, &rows, 2, &out.error);
        if (!ran)
            disconnect();
    }
    if (!ran) {
        out.outcome = CardServerOutcome::NotReachable;
        return out;
    }
    CardCharge c = readCharge(rows, {QStringLiteral("ok"), QStringLiteral("none"), QStringLiteral("badinput"),
                                     QStringLiteral("nobranch")});
    // readCharge reports "none" as Refused; here it becomes success, because the wanted state, no
    // standing charge, already holds.
    if (c.outcome == CardServerOutcome::Refused && c.error == QLatin1String("none")) {
        // Nothing stands charged under the key: nothing to give back.
        const QVariant b = rows.first().value(1);
        // A key that was never used has no member and so no balance, which is why NULL counts as 0
        // here. A balance that is present but unreadable still fails.
        const std::optional<Money> balance = b.isNull() ? std::optional<Money>(Money()) : Money::parse(b.toString());
        if (!balance)
            return CardCharge{CardServerOutcome::NotReachable, false, Money(), QStringLiteral("cancel reply not understood")};
        c.outcome = CardServerOutcome::Ok;
        c.repeated = true;
        c.balance = *balance;
        c.error.clear();
    }
    return c;
}

} // namespace zq::pos
