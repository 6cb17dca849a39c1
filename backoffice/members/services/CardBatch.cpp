/*
 * Numbers member cards in memory, then stores them in B_Client within one transaction. generate
 * touches no database: it checks the request, counts upward from the start number and returns the
 * pending cards, or a message number and no cards. save takes such a list, looks for codes already
 * present, inserts the rows in chunks and passes the non-zero face values to StoredValue as
 * opening entries. Once the transaction is open, a return ahead of the commit leaves the
 * Transaction guard to undo what was written.
 */
#include "CardBatch.h"

#include "CardRoutines.h"
#include "Dates.h"
#include "Db.h"
#include "Dialect.h"
#include "RowBatch.h"
#include "StoredValue.h"

#include <QSqlQuery>

namespace zq::members {

using dinein::batch::RowBatch;

QString CardBatch::openingKind()
{
    return dinein::StoredValue::openingKind();
}

BatchResult CardBatch::generate(const CardBatchRequest &order)
{
    BatchResult r;
    if (order.memberType <= 0) {
        r.messageId = QStringLiteral("1163");
        return r;
    }
    if (order.plan <= 0) {
        r.messageId = QStringLiteral("1164");
        return r;
    }
    bool ok = false;
    // Zero or a negative count still parses; the loop below then never runs and the result is an
    // empty list without a message.
    const int count = order.count.trimmed().toInt(&ok);
    if (!ok) {
        r.messageId = QStringLiteral("1165");
        return r;
    }
    const QString startText = order.start.trimmed();
    qint64 n = startText.toLongLong(&ok);
    if (!ok || n < 0) {
        r.messageId = QStringLiteral("1166");
        return r;
    }
    // The width is the length of the typed text, so leading zeros matter: "0098" gives 0098, 0099,
    // 0100. It is a minimum only, so 9999 is followed by 10000.
    const int width = int(startText.size());
    QStringList excluded;
    if (order.exclude) {
        for (const QString &t : {order.exclude1, order.exclude2})
            if (!t.isEmpty())
                excluded << t;
    }
    for (const QString &t : excluded) {
        // An excluded text inside the prefix would be in every code, so the loop could only run to
        // its skip limit. Refusing here gives the same message at once.
        if (order.prefix.contains(t)) {
            r.messageId = QStringLiteral("1661");
            return r;
        }
    }
    qint64 skipped = 0;
    while (r.cards.size() < count) {
        const QString code = order.prefix + QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0'));
        // Advanced before the checks, so the continue for an excluded number also moves on to the
        // next one.
        ++n;
        if (code.size() > CodeWidth) {
            r.cards.clear();
            r.messageId = QStringLiteral("1662");
            return r;
        }
        bool skip = false;
        for (const QString &t : excluded)
            skip = skip || code.contains(t);
        if (skip) {
            // Counts skips in a row, since each accepted number resets it. Excluding "4" from 39
            // onward keeps 39, skips the ten numbers 40 to 49 and resets at 50. Starting at
            // 4000000 the limit is reached at 4999999.
            if (++skipped >= MaxSkipped) {
                r.cards.clear();
                r.messageId = QStringLiteral("1661");
                return r;
            }
            continue;
        }
        skipped = 0;
        BatchCard c;
        c.code = code;
        c.kind = order.kind;
        c.memberType = order.memberType;
        c.plan = order.plan;
        c.useState = order.useState;
        c.chargeable = order.chargeable;
        c.limited = order.limited;
        // Times and face value count only with their switch on; a value left over from a
        // switched-off choice is stored as zero.
        c.times = order.limited ? order.times : 0;
        c.storedValue = order.storedValue;
        c.faceValue = order.storedValue ? order.faceValue : Money();
        c.expiry = order.expiry;
        r.cards << c;
    }
    return r;
}

BatchResult CardBatch::save(Db &db, const QList<BatchCard> &cards, const QString &operatorName, const QDateTime &now,
                            const std::function<bool(int, int)> &progress)
{
    BatchResult r;
    if (cards.isEmpty())
        return r;
    // An empty text means there is nothing to log here, because the cause is already logged or
    // progress answered false. The fresh result carries 1030 alone.
    auto failed = [&](const QString &what) {
        if (!what.isEmpty())
            qWarning("batch cards: %s: %s", qPrintable(what), qPrintable(db.lastError()));
        BatchResult f;
        f.messageId = QStringLiteral("1030");
        return f;
    };
    Transaction tx(db);
    if (!tx.isActive())
        return failed(QStringLiteral("begin"));
    // Nobody adds or renumbers a client while the batch is checked and written.
    const QString lock = db.dialect().lockAgainstWrites(QStringLiteral("B_Client"));
    if (!lock.isEmpty() && !db.execRaw(lock))
        return failed(QStringLiteral("lock"));

    QVariantList codes;
    for (const BatchCard &c : cards)
        codes << c.code;
    QSet<QString> taken;
    for (const auto &list : dinein::batch::inLists(codes)) {
        if (!db.eachRow(QStringLiteral("SELECT C_ID FROM B_Client WHERE C_ID IN %1").arg(list.marks), list.params,
                        [&taken](const QSqlQuery &q) { taken.insert(q.value(0).toString()); }))
            return failed(QStringLiteral("B_Client"));
    }
    // Walks the cards and not the set, which has no fixed order, so the number reported is the
    // first taken one in batch order.
    for (const BatchCard &c : cards) {
        if (taken.contains(c.code)) {
            r.text = QStringLiteral("卡号 ") + c.code + QStringLiteral(" 已经存在");
            return r;
        }
    }

    const QString dateType = db.dialect().dateType();
    using dinein::batch::integerType;
    using dinein::batch::numericType;
    // These twelve types, the values given to rows.add and v.column1 to v.column12 in the INSERT
    // share one order and must be changed together.
    RowBatch rows({integerType(), QString(), integerType(), integerType(), integerType(), QString(), integerType(),
                   integerType(), integerType(), integerType(), dateType, QString()});
    QVector<dinein::OpeningEntry> opening;
    for (int i = 0; i < cards.size(); ++i) {
        const BatchCard &c = cards[i];
        // The index travels as column1 only to keep the inserts in batch order; it is not stored.
        // A card without a valid expiry gets a null dqDate.
        rows.add({i, c.code, c.kind, c.memberType, c.plan, c.useState, c.chargeable ? 1 : 0, c.limited ? 1 : 0,
                  c.storedValue ? 1 : 0, c.times, c.expiry.isValid() ? dates::toDb(c.expiry) : QVariant(),
                  core::CardRoutines::ScramblePassword(c.code, true)});
        if (c.storedValue && !c.faceValue.isZero())
            opening.append({c.code, c.code, c.faceValue});
    }
    const int total = int(cards.size());
    int done = 0;
    for (const auto &chunk : rows.chunks()) {
        // YMoney starts at 0: the balance is the ledger's sum, set below.
        if (!db.exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, iType, VAut_ID, disFAAut_ID, UseState, isGZ,"
                                    " isTime, isCZ, Times, dqDate, CardPWD, YMoney, CCIP)"
                                    " SELECT v.column2, '', v.column3, v.column4, v.column5, v.column6, v.column7,"
                                    " v.column8, v.column9, v.column10, v.column11, v.column12, 0, ''"
                                    " FROM %1 WHERE v.column1 IS NOT NULL ORDER BY v.column1")
                         .arg(chunk.values),
                     chunk.params))
            return failed(QStringLiteral("B_Client"));
        done += chunk.count;
        // Called after each chunk, so done grows by whole chunks and reaches total with the last
        // one.
        if (progress && !progress(done, total))
            return failed(QString());
    }
    QString error;
    // Runs after the inserts and before the commit, so cards and their opening entries become
    // visible together or not at all.
    if (!opening.isEmpty() && !dinein::StoredValue::OpenCards(db, opening, now, operatorName, &error)) {
        qWarning("batch cards: %s", qPrintable(error));
        return failed(QString());
    }
    if (!tx.commit())
        return failed(QStringLiteral("commit"));
    r.messageId = QStringLiteral("1029");
    return r;
}

} // namespace zq::members
