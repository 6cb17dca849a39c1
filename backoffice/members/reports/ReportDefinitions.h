#pragma once
#include "ReportConditions.h"
#include "ReportRunner.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace zq {
class Db;
}

// Writing report definitions (S_Rep with their S_RepFilter rows) and carrying
// them between databases as exchange files (.CRF, a copy of CYREP.RP).
namespace zq::reports {

constexpr int EditionFlagCount = 11;   // iVer0 .. iVer10

// One S_Rep row with every column the designer and the exchange file carry.
struct RepDefinition {
    qint64 autId = 0;        // 0: not stored yet
    QString iClass;
    int iTag = 0;
    QString RID, RName, FrmName;
    bool isProce = false;
    QString SQL0, SQL1, SQL2, sWhere, sOrder, sDate;
    bool isSel = false;
    QString ProceSqL;
    bool isShow = true;
    bool iVer[EditionFlagCount] = {true};

    zq::core::ReportDef toReportDef() const;
    bool operator==(const RepDefinition &) const = default;
};

// Every definition in Aut_ID order; false on a database error.
bool loadDefinitions(zq::Db &db, QList<RepDefinition> *defs, QString *error = nullptr);

// The fixed text of the first required field left empty (tag, 编号, 报表名称,
// 窗体名称, SQL0, in that order); empty when all are there. iTag 0 counts as an
// empty tag box.
QString missingFieldText(const RepDefinition &def);

// The pending edits of the designer's list.
struct DefinitionChanges {
    QList<RepDefinition> inserted;
    QList<RepDefinition> updated;   // by autId
    QList<qint64> deleted;
    bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty(); }
};

// Writes the changes in one transaction. New definitions get their rights rows
// and are opened to the administrators only. Their new Aut_IDs, in order, go to
// *newIds. Nothing is written when any statement fails.
bool saveDefinitions(zq::Db &db, const DefinitionChanges &changes, QList<qint64> *newIds = nullptr,
                     QString *error = nullptr);

struct FilterChanges {
    QList<ReportFilter> inserted;
    QList<ReportFilter> updated;   // by autId
    QList<qint64> deleted;
    bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty(); }
};
bool saveFilters(zq::Db &db, const FilterChanges &changes, QString *error = nullptr);

// The names of the database's tables, sorted, read on the read-only runner.
QStringList tableNames(ReportRunner &runner, QString *error = nullptr);
// "Select * from <table>" for a table of the catalogue; a name that is not a
// table gives ok false without running anything.
ReportResult browseTable(ReportRunner &runner, const QString &table);

// The grids of the designer show at most this many rows.
constexpr int TestRowLimit = 10000;

// The test run of the designer: the definition as shown, run as the report
// window runs it (the period from 00:00:00 of begin to 23:59:59 of end).
// Rows beyond TestRowLimit are dropped; *truncated tells.
ReportResult testRun(ReportRunner &runner, const RepDefinition &def, const QDate &begin, const QDate &end,
                     const Condition &filter, bool *truncated = nullptr);
// Keeps the first TestRowLimit rows of r; true when some were dropped.
bool limitRows(ReportResult *r);

// Layout rows travel as column -> value maps of these columns.
const QStringList &layoutColumns();
const QStringList &filterColumns();
const QStringList &definitionColumns();

// What one exchange file carries.
struct ExchangeContent {
    RepDefinition def;
    std::optional<QString> procedure;   // R_ProSQL.ProSQL: the stored SELECT
    QList<ReportFilter> filters;
    QList<QVariantMap> layout;          // dit_Grid rows of def.FrmName, in isOrder order
};

// The chosen name with ".CRF" appended unless it already holds it (any case).
QString exchangeFileName(const QString &chosen);

// Gathers what an export of def writes: the procedure's stored statement from
// db (when isProce), the filters as given and the station's layout rows of the
// definition's grid key (layoutDb may be null: no layout).
bool gatherExchange(zq::Db &db, zq::Db *layoutDb, const RepDefinition &def, const QList<ReportFilter> &filters,
                    ExchangeContent *out, QString *error = nullptr);

// Writes content into a copy of templateFile named fileName: the copy is made
// and filled under a temporary name and renamed at the end, so a failed export
// leaves no half file and an existing file is replaced only by a whole one.
bool writeExchangeFile(const QString &templateFile, const QString &fileName, const ExchangeContent &content,
                       QString *error = nullptr);

// Reads an exchange file opened read-only; its tables and columns must be those
// of CYREP.RP and it must hold a definition. Nothing in it is executed.
bool readExchangeFile(const QString &fileName, ExchangeContent *out, QString *error = nullptr);

enum class ImportRefusal { None, Unreadable, NameExists, TagExists, RidExists, ProcedureExists, BadProcedure,
                           DbError };
struct ImportResult {
    ImportRefusal refusal = ImportRefusal::None;
    QString text;          // the message shown for a refusal
    qint64 newId = 0;      // the new definition's Aut_ID
    bool layoutFileWritten = true;   // the station's copy (after the commit)
    bool ok() const { return refusal == ImportRefusal::None; }
};

// The checks an import makes before anything is written: name, tag and number
// not present, the procedure's statement one SELECT with one condition slot
// that prepares on the read-only runner.
ImportResult checkImport(zq::Db &db, ReportRunner &runner, const ExchangeContent &content);

// The SQL texts the administrator confirms before an import.
QString importSummary(const ExchangeContent &content);

// Imports the content: checks again, then the definition, the procedure's
// statement, the filters, the layout rows (replacing those of the key) and the
// rights in one transaction; the station's layout rows follow after the commit.
ImportResult importExchange(zq::Db &db, zq::Db *layoutDb, ReportRunner &runner, const ExchangeContent &content);

} // namespace zq::reports
