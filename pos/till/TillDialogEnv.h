#pragma once
#include "PosDialogs.h"

namespace zq::pos {

class TCanYinPublic;

// What every touch dialog of the till gets from the station: the colours of
// PosSet.ini (panel1/2 buttons, panel9/10 number keys, panel11/12 buttons built
// from rows), the keypads, the card reader and the member card swipe.
PosDialogEnv tillDialogEnv(TCanYinPublic &pub);

} // namespace zq::pos
