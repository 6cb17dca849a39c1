#pragma once
#include "Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace zq {
class Db;
}

namespace zq::members {

// What the batch card maker makes cards of: the choices of its window.
struct CardBatchRequest {
    QString prefix;          // 号码前缀
    QString start;           // 起始号码 (its length is the width of the numbers)
    QString count;           // 卡份数
    bool exclude = false;    // 号码排除含
    QString exclude1, exclude2;
    qint64 memberType = 0;   // B_VType
    qint64 plan = 0;         // disFA
    QString useState = QStringLiteral("使用");
    bool chargeable = false; // isGZ
    bool limited = false;    // isTime
    int times = 0;
    bool storedValue = false;// isCZ
    Money faceValue;
    QDate expiry;
    int kind = 3;            // iType
};

// One pending card.
struct BatchCard {
    QString code;
    int kind = 3;
    qint64 memberType = 0, plan = 0;
    QString useState;
    bool chargeable = false, limited = false, storedValue = false;
    Money faceValue;
    int times = 0;
    QDate expiry;
};

struct BatchResult {
    QString messageId;        // numbered message, empty when none
    QString text;             // a message given as text ("卡号 … 已经存在", database errors)
    QList<BatchCard> cards;   // generate: the pending cards
    bool ok() const { return text.isEmpty() && (messageId.isEmpty() || messageId == QLatin1String("1029")); }
};

// Batch member cards: numbering and the one save.
class CardBatch {
public:
    // Width of B_Client.C_ID: a longer number cannot be stored.
    static constexpr int CodeWidth = 30;
    // Consecutive skipped numbers after which numbering gives up.
    static constexpr qint64 MaxSkipped = 1000000;

    // "1163" no member type, "1164" no plan, "1165" count, "1166" start not an
    // integer; "1661" when the exclusions leave no number (an exclusion text
    // inside the prefix, or too many numbers in a row excluded); "1662" when a
    // number grows longer than the code column.
    static BatchResult generate(const CardBatchRequest &order);

    // Writes the cards and the opening ledger rows of the stored-value ones in
    // one transaction, or nothing: "卡号 X 已经存在" when a code is taken, "1030"
    // on a database failure (or when progress answers false), "1029" saved.
    // progress(done, total) is called as the rows go out.
    static BatchResult save(Db &db, const QList<BatchCard> &cards, const QString &operatorName,
                            const QDateTime &now, const std::function<bool(int, int)> &progress = {});

    // The kind of an opening ledger row.
    static QString openingKind();
};

} // namespace zq::members
