// The stand-in's own time: with QELSIM_TIMES naming a file, each process
// appends one line "sections=N ns=T pid=P" when it ends, T being the wall
// time spent inside the outermost state lock (where every request and every
// record update of the stand-in runs). Benchmarks set aside this time from
// the client's own.
#pragma once

namespace qelsim {

// Called when a thread takes and drops its outermost state lock.
void SimTimesEnter();
void SimTimesLeave();

}  // namespace qelsim
