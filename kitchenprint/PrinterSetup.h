#pragma once
#include <QList>
#include <QString>
#include <QVariant>

namespace zq {
class Db;
}
namespace zq::printing {
class DataSet;
}

namespace zq::kitchenprint {

// A department of the company (B_DepartMent), the tree of "打印机设置".
struct CompanyDepartment {
    qint64 id = 0;
    QString name;
};

// A kitchen department with its printers (B_DepartMentChuPin).
struct KitchenDepartment {
    qint64 id = 0;
    QVariant companyDepartment;   // B_DepartMentAut_ID, null when none
    QString code, name, remark, mainPrinter, backupPrinter;
};

// The data behind "打印机设置": kitchen departments and their printers, and the
// sample rows the template designer shows for the floor and table tickets and
// the notices.
class PrinterSetup {
public:
    explicit PrinterSetup(Db &db) : m_db(db) {}

    bool companyDepartments(QList<CompanyDepartment> *out);   // by DepID
    bool kitchenDepartments(QList<KitchenDepartment> *out);   // by DepC_ID
    // Writes the main and backup printer of each given department in one transaction.
    bool savePrinters(const QList<KitchenDepartment> &changed);

    // The first 8 bill lines joined to their bills (floor and table tickets).
    printing::DataSet sampleBillLines();
    // The queue rows of one state (4 return notices, 5 floor notices).
    printing::DataSet queueRows(int state);

    QString lastError() const;

private:
    Db &m_db;
};

} // namespace zq::kitchenprint
