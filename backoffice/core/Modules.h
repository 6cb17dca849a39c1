#pragma once
#include "Rights.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>

class QWidget;
class QMdiArea;

namespace zq {
class Db;
}

namespace zq::core {

// How a module's window opens.
enum class ModuleKind {
    Child,             // single-instance child window of the main window
    Window,            // single-instance window beside the main window
    ChildNoRedrawHold, // as Child, without holding the frame's redraw
    Modal,             // a new dialog per opening, shown modally and released
    BillList,          // as Child, shown by the stock-bill list's own routine
    Program,           // a program started without waiting
    Document,          // a document or address opened with the desktop's handler
};

// One module of the dispatch table: its tag, caption, form class and kind.
struct ModuleInfo {
    int tag;
    const char *caption;
    const char *form;
    ModuleKind kind;
};

// What a module factory gets: the window is created with these set before it shows.
struct ModuleContext {
    int tag = 0;
    int rightsMask = 0;
    int page = -1;              // page to show first, -1 = the window's own choice
    QWidget *owner = nullptr;   // the main window (modal dialogs centre on it)
};

using ModuleFactory = std::function<QWidget *(const ModuleContext &)>;

// An event-log entry of the dispatcher (written through the eventLog hook).
struct ModuleLogEntry {
    int tag = 0;
    int kind = -1;
    QString moduleName;
    QString argument;
    QString messageId;
};

// Rights mask and module dispatch of the back office. One object per logged-in
// operator; windows register their factories by tag (registerModule) as their
// subsystems provide them, and a tag of the table without a factory tells the
// user its module is not yet available.
class ModuleDispatcher {
public:
    ModuleDispatcher(zq::Db &db, const QString &operatorId, bool isAdmin,
                     const QString &operatorName = QString());

    // Rights mask bits (those of zq::core::Rights).
    enum Right {
        Browse = Rights::Browse, Add = Rights::Add, Save = Rights::Save, Delete = Rights::Delete,
        Print = Rights::Print, EditPrint = Rights::EditPrint, Export = Rights::Export, Audit = Rights::Audit,
        Reverse = Rights::Reverse, Stop = Rights::Stop, Execute = Rights::Execute
    };
    static constexpr int UncontrolledMask = Rights::UncontrolledMask;

    // The operator's rights mask for the module of tag: 0 refuses it. A mask
    // granted by the operator's rights row is logged (89002).
    int GetRightsMask(int tag);
    // Every bit of needed is in mask; otherwise message "1064" when showMessage.
    static bool HasRight(int needed, int mask, bool showMessage);
    // Rights test, log entry, then the module's window.
    void OpenModule(int tag);
    // The operator may open the report of iTag (no rights row: yes).
    bool GetReportRight(int iTag);
    // Both default schemes are set in the options row; otherwise message "1122",
    // the options window (modal, with the rights of tag 1001), and false whatever
    // was done in it. Asked before the table map (tag 3102) opens.
    bool CheckDefaultSchemes();
    // The module designer, a new window at every call, not waited for.
    void OpenMenuDesigner();
    // 1 for n = 0, 2^n for n >= 1, 2 for negative n.
    static int PowerOfTwo(int n);

    // Tag most recently opened through OpenModule.
    int ModuleTag = 0;

    const QString &operatorId() const { return m_operatorId; }
    bool isAdmin() const { return m_isAdmin; }

    // The dispatch table.
    static const ModuleInfo *moduleInfo(int tag);
    static QList<ModuleInfo> moduleTable();

    // Window factories. show (optional) replaces the plain show of a child window
    // (stock-bill lists, the stock view).
    static void registerModule(int tag, ModuleFactory create, std::function<void(QWidget *)> show = {});
    static void unregisterModule(int tag);
    static bool isRegistered(int tag);
    // The open single-instance window of tag, or nullptr.
    static QWidget *openWindow(int tag);

    // The frame that child windows go into (none: they open as plain windows).
    static void setFrame(QWidget *mainWindow, QMdiArea *mdiArea);
    static QWidget *frame();
    // Web address of the branding (DBOEM.Http), opened by tag 2902.
    static void setHomePage(const QString &http);

    // Hooks, replaceable by the program and by tests.
    // Shows numbered message id (ShowMessageById); default: the message dialog.
    static std::function<bool(const QString &id, bool withConfirm)> showMessage;
    // Writes an event-log entry; default: nothing.
    static std::function<void(const ModuleLogEntry &)> eventLog;
    // Administrator gate of the dangerous commands; default: golPub->IsAdmin.
    static std::function<bool(QWidget *parent)> adminGate;
    // Creates the module designer; unset: the designer is not yet available.
    static std::function<QWidget *()> menuDesignerFactory;
    // Opens a document or address; default: zq::Launcher::openDocument.
    static std::function<bool(const QString &)> openDocument;
    // Starts a program (a program of the folder, or "calc"); default: the launcher.
    static std::function<bool(const QString &)> startProgram;

    // Text shown when a module has no window yet.
    static QString notAvailableText(const QString &caption);

private:
    void openForm(int tag, int mask, const QString &caption, int page = -1);

    zq::Db &m_db;
    QString m_operatorId;
    bool m_isAdmin;
    QString m_operatorName;
};

} // namespace zq::core
