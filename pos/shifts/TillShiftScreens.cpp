/*
 * Registers one factory per form with TillScreens, so code that opens these windows needs only the
 * QDialog interface.
 */
#include "TillShiftScreens.h"

#include "FrmBasePosClass.h"
#include "FrmBaseYJCollect.h"
#include "FrmBaseZuoFeiBill.h"
#include "TillScreens.h"

namespace zq::pos {

void installShiftScreens()
{
    // Each call makes a new dialog. Qt deletes it with its parent; without a parent the caller
    // owns it.
    TillScreens::shiftForm() = [](TCanYinPublic &pub, QWidget *parent) -> QDialog * {
        return new TFrmBasePosClass(pub, parent);
    };
    TillScreens::voidForm() = [](TCanYinPublic &pub, QWidget *parent) -> QDialog * {
        return new TFrmBaseZuoFeiBill(pub, parent);
    };
    TillScreens::summaryForm() = [](TCanYinPublic &pub, QWidget *parent) -> QDialog * {
        return new TFrmBaseYJCollect(pub, parent);
    };
}

} // namespace zq::pos
