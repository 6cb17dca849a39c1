#pragma once

namespace zq::widgets {

// Shows the wait cursor while a statement of the GUI thread waits more than a
// second for another program's database lock (the stand-alone edition's file).
void installDbWaitCursor();

} // namespace zq::widgets
