#pragma once
#include "Money.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::core {
struct Options;
}

namespace zq::dinein {

// One table (or extra seating) of a banquet bill: a row of XFRoom.
struct OpenTableRoom {
    QString R_ID;
    QString TName;
    QString R_Name;
    bool isMaster = false;
    qint64 autId = 0;   // 0 while not saved
};

// Who opens the table.
struct OpenTableOperator {
    QString id;     // U_ID as text (bill numbers that carry the operator)
    QString name;   // OpenUser
};

// What the opening dialog hands to the service.
struct OpenTableRequest {
    QString tableCode;
    QString billNo;                 // an existing bill to edit; empty for a new bill
    bool shared = false;            // a further bill at an occupied table ("搭台开卡")
    QString mainBillNo;             // shared: the bill already on the table
    int tableState = 0;             // 3: the guests of reservation reservationId arrive
    qint64 reservationId = 0;
    std::optional<int> seenState;   // the table's state as the dialog saw it

    QDateTime openedAt;             // X_Date; invalid: now
    QString cardNo;                 // X_ID; empty: the bill number
    QString guestName;              // C_Name
    int clientId = 0;               // CAut_ID
    int commissionEmployeeId = 0;   // tcB_EmployeeAut_ID
    int discountPlanId = 0;         // disFAAut_ID; 0: the option's
    QString memberCardNo;           // V_ID
    int guests = 0;                 // MNum
    QString remark;                 // Remark
    QList<OpenTableRoom> rooms;     // XFRoom rows
};

struct OpenTableResult {
    enum class Outcome {
        Opened,         // a new bill was written
        Updated,        // an existing bill's opening data was saved
        TableNotFound,  // the code is not exactly one table ("1057")
        CardUsed,       // the card number is on another bill while ReCardNo is set ("1095")
        TableTaken,     // the table is not (or no longer) in a state this opening needs ("1401")
        BillNotFound,   // the bill to edit is not there, or closed ("1402")
        Failed,         // database error; everything was rolled back ("1030")
    };
    Outcome outcome = Outcome::Failed;
    QString error;
    QString billNo;
    qint64 billId = 0;
    int linesCopied = 0;            // reservation dishes copied into the bill
    QStringList banquetTaken;       // tables the banquet now holds
    QStringList banquetSkipped;     // extra seatings, or tables that were not free
    QString seatLabel;              // shared: NR_ID of the new seating
    QString recalcError;            // the bill was saved but its recalculation failed

    bool ok() const { return outcome == Outcome::Opened || outcome == Outcome::Updated; }
    // Numbered message for a refusal or failure; empty when ok.
    QString messageId() const;
};

// A dining table as the opening reads it.
struct OpenTableInfo {
    qint64 autId = 0;
    QString R_ID;
    QString name;            // TZContent
    QString typeName;        // B_CRoomType.TName
    int state = 0;           // iType
    QString billNo;          // BNo
    int consumptionMode = 0; // fAut_ID
};

// A reservation as the opening reads it.
struct OpenTableReservation {
    qint64 autId = 0;
    QString CNo, CName, Tel, E_Name, Remark;
    QDateTime DDate, ODate;
    int MNum = 0;
    int clientId = 0;
    int employeeId = 0;
    Money DPay;
    bool isPayGath = false;
};

// The opening data of a bill as the opening dialog edits it again (XFMaster).
struct OpenTableBill {
    QDateTime X_Date;
    QString X_ID;                   // card number
    QString C_Name;
    int CAut_ID = 0;                // client
    int tcB_EmployeeAut_ID = 0;     // commission employee
    QString V_ID;                   // member card number
    int MNum = 0;
    QString Remark;
    int disFAAut_ID = 0;            // discount plan
};

// What the opening takes over from a chosen client (B_Client).
struct OpenTableClient {
    QString C_ID;
    QString C_Name;
    int employeeId = 0;             // B_EmployeeAut_ID
    int planId = 0;                 // disFAAut_ID
};

// Opening a table: the bill, its banquet tables or shared seating, the table
// states and a reservation's dishes, written in one transaction.
class OpenTable {
public:
    static OpenTableResult openTable(Db &db, const Clock &clock, const core::Options &options,
                                     const OpenTableOperator &op, const OpenTableRequest &request);

    // The one table with that code; nullopt when there is not exactly one
    // (*matches tells how many) or on a database error (*error).
    static std::optional<OpenTableInfo> findTable(Db &db, const QString &code, int *matches = nullptr,
                                                  QString *error = nullptr);
    // A reservation (not a refund row) by Aut_ID.
    static std::optional<OpenTableReservation> findReservation(Db &db, qint64 autId, QString *error = nullptr);
    // The reservations taken over by a bill, in Aut_ID order.
    static QList<OpenTableReservation> billReservations(Db &db, const QString &billNo);
    // The opening data of a bill; nullopt when there is none or on a database error (*error).
    static std::optional<OpenTableBill> findBill(Db &db, const QString &billNo, QString *error = nullptr);
    // The card number (X_ID) of a bill, empty when there is none; nullopt on a database error.
    static std::optional<QString> billCardNo(Db &db, const QString &billNo);
    // A client by Aut_ID; nullopt when there is none or on a database error (*error).
    static std::optional<OpenTableClient> findClient(Db &db, int clientId, QString *error = nullptr);
    // The XFRoom rows of a reservation over several tables: the opening table
    // first (master), then each further reserved table. Empty for one table.
    static QList<OpenTableRoom> reservationRooms(Db &db, qint64 reservationId, const OpenTableInfo &table,
                                                 QString *error = nullptr);
    // "同房多席": the table itself (master) and seatings code-2 .. code-n.
    static QList<OpenTableRoom> seatingRooms(const QString &tableCode, int count);
    // The XFRoom rows of a bill, in order.
    static QList<OpenTableRoom> billRooms(Db &db, const QString &billNo, QString *error = nullptr);
};

} // namespace zq::dinein
