#pragma once
#include <QString>
#include <QStringList>

namespace zq::monitor {

// What a monitor station works on: a floor station ("哋哩传菜") serves dishes to
// the tables, a kitchen station ("厨房出品") confirms the dishes of its department.
enum class StationKind { Floor = 0, Kitchen = 1 };

// The station settings of CBSysOption.ini (section CBSysOption) in the program
// folder, with the values a missing or unreadable key stands for.
struct MonitorSettings {
    int refreshTime = 10;          // RefreshTime: seconds between two refreshes (>= 1)
    StationKind kind = StationKind::Floor;   // CBType "0" / "1"
    QString department;            // CBName: Aut_ID of B_DepartMentChuPin (kitchen station)
    QString departmentCaption;     // CBCaption: DepCName, printed on slips
    bool print = false;            // CBPrint: only "true" switches it on
    QString printPort;             // CBPrintPort: "LTP1", "LTP2", "Com1", "Com2" (empty when missing)
    QString pageSize;              // CBPrintPageSize: "58" / "78" (empty when missing)
    int printRow = 10;             // CBPrintRow: CBPrintRow + 1 empty lines follow a slip
    bool printRowStored = false;   // CBPrintRow is in the file (the dialog shows 0 otherwise)

    bool isKitchen() const { return kind == StationKind::Kitchen; }

    static QString section() { return QStringLiteral("CBSysOption"); }
    // <appDir>/CBSysOption.ini, or the file chosen with useFile().
    static QString filePath(const QString &appDir);
    // Another settings file for this process, so that two stations (a kitchen and
    // a floor one) run on one computer: a relative name is taken in the program
    // folder. Empty goes back to CBSysOption.ini.
    static void useFile(const QString &file);
    // The file named on the command line by "--settings <file>" or
    // "--settings=<file>"; empty when none (or the option lacks its value).
    static QString fileFromArguments(const QStringList &arguments);
    // The dialog's lists.
    static QStringList ports() { return {QStringLiteral("LTP1"), QStringLiteral("LTP2"), QStringLiteral("Com1"), QStringLiteral("Com2")}; }
    static QStringList pageSizes() { return {QStringLiteral("58"), QStringLiteral("78")}; }

    // Reads the file; a missing file gives the defaults.
    static MonitorSettings load(const QString &appDir);
    // One key as stored; empty when missing.
    static QString read(const QString &appDir, const QString &key);
    // Writes one key (keeps the other keys and their order).
    static bool write(const QString &appDir, const QString &key, const QString &value);
};

// What the settings dialog saves ("确定"); its refusals are checked first.
struct SettingsForm {
    int refreshTime = 10;          // 10 to 100
    StationKind kind = StationKind::Floor;
    QString department;            // Aut_ID as text; empty when none chosen
    QString departmentCaption;
    bool print = false;
    QString printPort;             // empty when none chosen
    QString pageSize;              // empty when none chosen
    int printRow = 0;              // 0 to 20
};

// The refusal text of the dialog ("所属出品部门不可以为空！", "打印端口不可以为空！",
// "纸张大小不可以为空！"), or empty when the form may be saved.
QString validateSettings(const SettingsForm &form);
// Writes the eight keys; false when the file cannot be written.
bool saveSettings(const QString &appDir, const SettingsForm &form);

} // namespace zq::monitor
