#pragma once
#include "Money.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zq {
class Clock;
class Db;
} // namespace zq

namespace zq::pos {

class CardPayGateway;

// A fast-food bill that may still be voided.
struct VoidCandidate {
    qint64 id = 0;   // XFMaster.Aut_ID
    QString billNo;  // BNo
};

// Voids of the till's own bills ("KC" numbers): the bill is kept with its lines
// and payment rows, but its takings go to 0 and what it took from a card or
// gave in points goes back, all in one transaction.
class TillVoid {
public:
    static constexpr int ListSize = 5;

    // The five newest normal bills whose number begins with "KC" and, when
    // search is not empty, holds it literally; newest first. nullopt on a
    // database error (*error).
    static std::optional<QList<VoidCandidate>> Newest(Db &db, const QString &search = {}, QString *error = nullptr);

    struct Request {
        qint64 billId = 0;
        QString reason;          // manager and reason as the authorisation gives them
        QString operatorName;    // Operator of the ledger rows
        bool cardServerMode = false;
        CardPayGateway *cardServer = nullptr;
    };
    enum class Status {
        Voided,
        NoReason,        // nothing asked: an empty reason
        NotFound,        // the bill is gone
        AlreadyVoided,   // "1820": voided meanwhile, nothing changed
        CardServerDown,  // "无法连接储值卡服务器": nothing changed
        CardRefused,     // "1821": the card server refused a cancel, nothing changed
        DbError          // rolled back
    };
    struct Result {
        Status status = Status::DbError;
        QString billNo;
        QString message;   // plain text to show the cashier, or empty
        QString messageId; // numbered message to show, or empty
        QString error;     // for the log
        QStringList cancelled; // card-server keys cancelled
        bool ok() const { return status == Status::Voided; }
    };
    static Result Void(Db &db, const Clock &clock, const Request &request);

    // Steps that remove what hangs on a voided bill elsewhere, run inside the
    // void's transaction after the bill's row; false (with *error) rolls it all
    // back. The removal of the bill's delivery row (DeliveryOrders) is
    // installed by default.
    using Step = std::function<bool(Db &db, qint64 billId, QString *error)>;
    static QList<Step> &extraSteps();

    static QString doneText(const QString &billNo);   // BNo + " 单已经作废！"
    static QString cardServerDownText();              // "无法连接储值卡服务器"
};

} // namespace zq::pos
