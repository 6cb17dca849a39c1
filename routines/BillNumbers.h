#pragma once
#include <QDate>
#include <QString>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::core {

struct BillNumberResult {
    bool ok = false;
    QString number;   // empty when the kind's numbering is switched off
    int tries = 0;    // counter values consumed
    QString error;
};

// Document numbers from the rules of D_BID.
class BillNumbers {
public:
    // mode 0 tests the candidate against column of the table named ruleKey,
    // mode 1 against column of BillMaster. operatorId is put into the number when
    // the rule asks for it.
    static BillNumberResult NextBillNumber(Db &db, const Clock &clock, const QString &ruleKey, const QString &column,
                                           int mode, const QString &operatorId);

    // The same with the table searched for duplicates named explicitly (the
    // point of sale numbers "KCMaster" against XFMaster).
    static BillNumberResult NextBillNumberIn(Db &db, const Clock &clock, const QString &ruleKey,
                                             const QString &searchTable, const QString &column,
                                             const QString &operatorId);

    // The number a rule builds from a counter value on a day.
    static QString formatNumber(const QString &prefix, bool withOperator, const QString &operatorId, bool withYear,
                                bool withDate, int length, qint64 counter, const QDate &day);
};

} // namespace zq::core
