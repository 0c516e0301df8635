// The stand-in's own time: with QELSIM_TIMES naming a file, each process
// appends one line "sections=N ns=T pid=P" when it ends, T being the wall
// time spent inside the outermost section: a library call (SimSection) or a
// state lock, where every request and every record update of the stand-in
// runs. Benchmarks set aside this time from the client's own.
#pragma once

namespace qelsim {

// Called when a thread enters and leaves a section; sections nest, the
// outermost one is timed.
void SimTimesEnter();
void SimTimesLeave();

class SimSection {
 public:
  SimSection() { SimTimesEnter(); }
  ~SimSection() { SimTimesLeave(); }
  SimSection(const SimSection&) = delete;
  SimSection& operator=(const SimSection&) = delete;
};

}  // namespace qelsim
