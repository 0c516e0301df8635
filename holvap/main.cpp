// holvap: the flasher's entry.
#include "common/report_output.h"
#include "holvap/main_flow.h"

int main(int argc, char** argv) {
  qel::ReportOutputStart("holvap");
  // Records and texts that could not be written make the run a failure.
  return qel::ReportExitCode(holvap::HolvapMain(argc, argv));
}
