#pragma once
#include <QString>

namespace zq {
class Db;
}

namespace zq::core {

// What an operator may do in a module (B_UMRight on B_Model) and which reports
// the operator may open (B_UMRRight on S_Rep). Every program asks these before
// it opens a window or runs a command.
class Rights {
public:
    // Bits of a rights mask.
    enum Right {
        Browse = 2, Add = 4, Save = 8, Delete = 16, Print = 32, EditPrint = 64, Export = 128,
        Audit = 256, Reverse = 512, Stop = 1024, Execute = 2048
    };
    // The mask of a module that no rights row controls.
    static constexpr int UncontrolledMask = 4093;

    struct ModuleRights {
        int mask = 0;           // 0 refuses the module
        // Granted by the operator's own rights row (not by an uncontrolled module):
        // then the row's module name and tag.
        bool byRow = false;
        QString moduleName;
        int moduleTag = 0;
    };
    // The operator's rights on the module of tag. Exactly one rights row of a
    // rights-controlled module with browse set gives browse plus the bits of its
    // flags; none or several rows, or a row without browse, give 0. A tag that no
    // rights-controlled module row carries gives UncontrolledMask. A failed
    // look-up gives 0. operatorId is the U_ID as text.
    static ModuleRights moduleRights(zq::Db &db, const QString &operatorId, int tag);

    // The operator may open the report of iTag: no rights row says yes, otherwise
    // the row's browse flag. A failed look-up says no.
    static bool reportRight(zq::Db &db, const QString &operatorId, int iTag);

    // The name (BMName) of the first module row of tag; empty when none.
    static QString moduleName(zq::Db &db, int tag);

    // Every bit of needed is in mask.
    static bool covers(int needed, int mask) { return (mask & needed) == needed; }
};

} // namespace zq::core
