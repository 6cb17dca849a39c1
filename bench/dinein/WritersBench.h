#pragma once
#include <QStringList>

namespace bench {

// Many stations writing one stand-alone database file at once:
//   bench_dinein --writers N [--db PATH] [--runs R]
// starts N processes of this program on one SQLite file; each draws R bill
// numbers and opens (and frees) a table R times, as stations at the busy hour
// do. Prints the failures (a writer that gave up on the lock) and the waits.
// Returns the exit code, or -1 when the arguments are not this bench's.
int runWritersBench(const QStringList &args);

} // namespace bench
