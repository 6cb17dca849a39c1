#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace zq {
class Db;
}

namespace zq::members {

// B_Client.iType.
enum class ClientKind { Guest = 1, Group = 2, Member = 3 };

// What a write of the client file came to. messageId is the numbered message
// to show (empty for none); row is the index of the pending change it refused.
struct ClientResult {
    enum class Status { Ok, Refused, DbError };
    Status status = Status::Ok;
    QString messageId;
    QString error;
    int row = -1;
    QList<qint64> ids;   // Ok: the Aut_ID of each change saved, in order
    bool ok() const { return status == Status::Ok; }
};

// One pending change of a client row: id 0 adds a client. values holds the
// columns changed (a new client: those entered), by their B_Client names.
struct ClientEdit {
    qint64 id = 0;
    QVariantMap values;
};

// The client file: clients, the persons of a group and the agreements of a
// client. Rows are QVariantMaps keyed by column name. A client's card password
// and photograph never come with the list: the photograph is read for one
// client at a time, the password not at all.
class ClientFile {
public:
    // The B_Client columns of the list, in order (no CardPWD, no photoimg).
    static const QStringList &listColumns();
    // The columns the window may change; every other column of a row is written
    // by its own routine (balances, points, card binding, password).
    static const QStringList &editableColumns();
    // The search fields of a page, in order.
    static QStringList searchColumns(ClientKind kind);

    // The clients of one kind, by Aut_ID.
    static std::optional<QList<QVariantMap>> clients(Db &db, ClientKind kind, QString *error = nullptr);
    // One client's photograph (empty when none).
    static std::optional<QByteArray> photo(Db &db, qint64 clientId, QString *error = nullptr);
    static ClientResult setPhoto(Db &db, qint64 clientId, const QByteArray &image);

    // What the member page needs to open: its clients and the first one's photograph.
    struct Page {
        QList<QVariantMap> rows;
        QByteArray photo;
        QList<QVariantMap> agreements;
    };
    static std::optional<Page> openPage(Db &db, ClientKind kind, QString *error = nullptr);

    // Writes every pending change in one transaction, or none of them:
    // "1169" / "1170" an empty code / name; "1182" a code another client has (or
    // another pending row); "1173" a card text another client holds (case
    // ignored); "1660" a changed code of a client whose card has ledger rows;
    // "1030" a database failure; "1029" saved. A new client's card password is
    // its code in the scrambled form.
    static ClientResult save(Db &db, const QList<ClientEdit> &edits);
    // Deletes one client and his persons and agreements, nothing else: "1660"
    // when his card has ledger rows or he has charge-account entries (he can be
    // stopped instead), "1032" on failure.
    static ClientResult remove(Db &db, qint64 clientId);

    // The client other than exceptId whose card text is text (case ignored); 0
    // when none, nullopt on a database error.
    static std::optional<qint64> cardHolder(Db &db, const QString &text, qint64 exceptId = 0,
                                            QString *error = nullptr);
    // Binds card text to a client, writing only CCIP (and isShenHe when
    // markChecked): "1173" when another client holds it, "1175" done, "1176" failed.
    static ClientResult bindCard(Db &db, qint64 clientId, const QString &text, bool markChecked);

    // The client of a code (Aut_ID, C_ID, C_Name, CCIP); an empty map when none.
    static std::optional<QVariantMap> clientByCode(Db &db, const QString &code, QString *error = nullptr);
    // Stores a chosen card password as a hash (and sets isShenHe), only while the
    // stored value is still checkedStored: false when it changed meanwhile, the
    // client is gone, no hash could be made or on a database error.
    static bool setCardPassword(Db &db, qint64 clientId, const QString &checkedStored, const QString &newPassword);

    // In-memory filters of the list. texts: the page's search fields in order,
    // each found as literal text anywhere in its column, case ignored; empty ones
    // are skipped. useState: empty for every client.
    static bool matchesSearch(const QVariantMap &row, ClientKind kind, const QStringList &texts);
    static bool matchesUseState(const QVariantMap &row, const QString &useState);
    // Index of the row whose CCIP is text (case ignored), -1 when none.
    static int findByCard(const QList<QVariantMap> &rows, const QString &text);

    // Persons of a group.
    static std::optional<QList<QVariantMap>> persons(Db &db, qint64 groupId, QString *error = nullptr);
    struct PersonEdit {
        qint64 id = 0;
        QVariantMap values;   // MName, Sex, ZW, CarNo, Tel
    };
    // All pending person changes of a group in one transaction: "1029" / "1030".
    static ClientResult savePersons(Db &db, qint64 groupId, const QList<PersonEdit> &edits,
                                    const QList<qint64> &deleted);
    static ClientResult removePerson(Db &db, qint64 personId);

    // Agreements of a client (read only).
    static std::optional<QList<QVariantMap>> agreements(Db &db, qint64 clientId, QString *error = nullptr);

    // Look-up lists (Aut_ID -> name): B_CZJ, B_CLY, B_VType, disFA, B_Employee.
    struct Lookup {
        qint64 id;
        QString name;
    };
    static std::optional<QList<Lookup>> lookup(Db &db, const QString &which, QString *error = nullptr);
};

} // namespace zq::members
