#pragma once
#include "PosBill.h"

#include <QString>
#include <QStringList>

namespace zq {
class Db;
}

namespace zq::pos {

// A bill whose save failed, kept in three XML files in <AppPath>/ErrorBill:
// n.xml (the head), nDetail.xml (the lines) and nPay.xml (the payment rows),
// n being the bill number. Each file holds its table's columns, its rows and
// their pending change ("inserted": nothing of it is stored).
class ErrorBill {
public:
    // <appPath>/ErrorBill
    static QString folder(const QString &appPath);
    // The three file names of number n (without folder).
    static QStringList fileNames(const QString &number);

    // A number that may name files: letters, digits, "-" and "_", at most 30.
    static bool isPlainNumber(const QString &number);

    // Writes the three files of the bill's number whole (each replaced at
    // once or not at all); plate goes into the head's X_ID and MRemark.
    // Returns the paths written; false with *error when any could not be.
    static bool write(const QString &folder, const PosBill &bill, const QString &plate, QStringList *written,
                      QString *error = nullptr);
    // A delivery order takes no payment: only n.xml and nDetail.xml, the head
    // with xId as its X_ID ("送餐" when the plate box was empty) and the
    // delivery's Remark, by which the restore knows it.
    static bool writeWithoutPayments(const QString &folder, const PosBill &bill, const QString &xId,
                                     const QString &plate, QStringList *written, QString *error = nullptr);

    struct ReadResult {
        enum class Status { Read, BadNumber, Missing, Unreadable, AlreadyStored, DbError };
        Status status = Status::Unreadable;
        PosBill bill;
        QString plate;     // the head's MRemark
        QString message;   // numbered message (language.ini) to show when not Read
        QString error;     // for the log
        bool ok() const { return status == Status::Read; }
    };

    // Reads the files of number from folder (nothing else): a number that is
    // not plain is refused, missing files give a message. A delivery order's
    // bill (head Remark deliveryRemark()) has no payment file and is read
    // without payment rows; any other bill needs all three.
    static ReadResult read(const QString &folder, const QString &number);
    // The head's Remark of a delivery order: "送餐".
    static QString deliveryRemark();

    // The restore of the status bar: read(folder(appPath), number) and refused
    // when the number is stored already in XFMaster.
    static ReadResult restore(Db &db, const QString &appPath, const QString &number);

    // After the save: the files of number move to <folder>/saved/ (replacing
    // older ones there). True when there were none.
    static bool moveToSaved(const QString &folder, const QString &number, QString *error = nullptr);

private:
    static bool writeFiles(const QString &folder, const PosBill &bill, const QString &xId, const QString &plate,
                           bool withPayments, QStringList *written, QString *error);
};

} // namespace zq::pos
