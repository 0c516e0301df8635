// The general event table, sensor type names, POST code texts and the
// decoder's fixed texts.
#include <array>

#include "access/sel/sel_tables.h"

namespace sel {
namespace {

// These tables turn a decoded event into a sentence and a severity. Rows of kGeneral each tie one
// event type to an array of entries, and an entry's position in its array is the event offset, so
// order is part of the data: inserting or moving a line changes the meaning of the ones after it.
// Sensor names are looked up by position too, POST messages by their code. Callers get spans over
// these constants, and compile-time size checks guard the counts. In this first array, entries 2
// and 9 deassert to severity 3, because leaving the critical range can still leave a warning.
constexpr EventEntry kThreshold[] = {
    {3, "Fan %s RPM is operating less than the lower warning threshold.", 2,
     "Fan %s RPM is operating within the allowable range."},
    {4, "Fan %s RPM is operating less than the lower critical threshold.", 2,
     "Fan %s RPM is operating within the allowable range."},
    {4, "Fan %s RPM is operating less than the lower critical threshold.", 3,
     "Fan %s RPM is operating less than the lower warning threshold."},
    {3, "Fan %s RPM is operating less than the lower warning threshold.", 2,
     "Fan %s RPM is operating within the allowable range."},
    {5, "Fan %s RPM is operating less than the lower critical threshold.", 2,
     "Fan %s RPM is operating within the allowable range."},
    {2, "Fan %s RPM is operating within the allowable range.", 2, "Fan %s RPM is operating within the allowable range."},
    {2, "Fan %s RPM is operating within the allowable range.", 2, "Fan %s RPM is operating within the allowable range."},
    {3, "Fan %s RPM is operating greater than the upper warning threshold.", 2,
     "Fan %s RPM is operating within the allowable range."},
    {3, "Fan %s RPM is operating greater than the upper warning threshold.", 2,
     "Fan %s RPM is operating within the allowable range."},
    {4, "Fan %s RPM is operating greater than the upper critical threshold.", 3,
     "Fan %s RPM is operating greater than the upper warning threshold."},
    {4, "Fan %s RPM is operating greater than the upper critical threshold.", 2,
     "Fan %s RPM is operating within the allowable range."},
    {5, "Fan %s RPM is operating greater than the upper critical threshold.", 2,
     "Fan %s RPM is operating within the allowable range."},
};

// Three usage states at offsets 0 to 2. Only an asserted busy state raises the severity to 3; a
// deassertion is 2 at each offset.
constexpr EventEntry kUsage[] = {
    {2, "%s chnaged to an idle state.", 2, "%s changed to an idle state."},
    {2, "%s changed to an active state.", 2, "%s changed to an active state."},
    {3, "%s changed to a busy state.", 2, "%s changed to a busy state."},
};

// The two offsets mirror each other: the deassertion text of one is the assertion text of the
// other. Severity does not follow the text, so a deasserted offset 0 reports the failure at 2,
// while an asserted offset 1 reports it at 3.
constexpr EventEntry kPredictive[] = {
    {2, "%s recovered from a predictive failure.", 2, "Predictive failure detected, %s."},
    {3, "Predictive failure detected, %s.", 2, "%s recovered from a predictive failure."},
};

// Offset 0 is the good state here, as in the predictive and performance tables; the presence and
// enabled tables start with the bad one.
constexpr EventEntry kLimit[] = {
    {2, "%s limit is not exceeded.", 2, "%s limit exceeded."},
    {3, "%s limit exceeded.", 2, "%s limit is not exceeded."},
};

constexpr EventEntry kPerformance[] = {
    {2, "%s performance is met.", 2, "%s performance lags."},
    {3, "%s performance lags.", 2, "%s performance is met."},
};

// Both directions of an offset say nearly the same, so the severity is what tells them apart:
// offset 2 is 4 when asserted and 2 when deasserted. The last two offsets, 7 and 8, are
// informational (1) in both directions.
constexpr EventEntry kSeverity[] = {
    {2, "%s changed to a normal state.", 2, "%s changed to a normal state."},
    {3, "%s changed to a warning state from a normal state.", 2, "%s changed to a warning state from a normal state."},
    {4, "%s changed to a critical state from either a normal or warning state.", 2,
     "%s changed to a critical state from either a normal or warning state."},
    {5, "%s changed to a non-recoverable state from a less severe state.", 2,
     "%s changed to a non-recoverable state from less severe state."},
    {3, "%s changed to a warning state from more severe state.", 2,
     "%s changed to a warning state from more severe state."},
    {4, "%s changed to a critical state from a non-recoverable state.", 2,
     "%s changed to a critical state from a non-recoverable state."},
    {5, "%s changed to a non-recoverable state.", 2, "%s changed to a non-recoverable state."},
    {1, "%s is in monitoring mode.", 1, "%s is in monitoring mode."},
    {1, "%s is in informational mode.", 1, "%s is in informational mode."},
};

// Offset 0 is the absent state and is critical when asserted. Swapping the two lines would report
// an insertion as a removal.
constexpr EventEntry kPresence[] = {
    {4, "The %s is removed.", 2, "The %s was inserted."},
    {2, "The %s was inserted.", 2, "The %s is removed."},
};

constexpr EventEntry kEnabled[] = {
    {4, "The %s is disabled.", 2, "The %s is enabled."},
    {2, "The %s is enabled.", 2, "The %s is disabled."},
};

// Offsets 3 and 4 are opposites with different weight: an asserted offset 4 says offline at
// severity 4, but a deasserted offset 3 says offline at 2.
constexpr EventEntry kAvailability[] = {
    {2, "The %s is in a running state.", 2, "The %s is not in a running state."},
    {2, "The %s is in test.", 2, "The %s is not in test."},
    {4, "The %s is powered off.", 2, "The %s is not powered off."},
    {2, "The %s is online.", 2, "The %s is offline."},
    {4, "The %s is offline.", 2, "The %s is online."},
    {2, "The %s is off-duty.", 2, "The %s is on-duty."},
    {3, "The %s is in a degraded state.", 2, "The %s is in a full state."},
    {2, "The %s is in a power save state.", 2, "The %s is in a power active state."},
    {4, "The %s is not installed correctly.", 2, "The %s is installed correctly."},
};

// Several offsets share a sentence: 2, 6 and 7 all say degraded, 3 and 4 both say not redundant.
// They cannot be merged, since each has to keep its own position.
constexpr EventEntry kRedundancy[] = {
    {2, "%s is redundant.", 2, "%s is redundant."},
    {4, "%s redundancy is lost.", 2, "%s redundancy is lost."},
    {3, "%s redundancy is degraded.", 2, "%s redundancy is degraded."},
    {2, "%s is not redundant.", 2, "%s is not redundant."},
    {2, "%s is not redundant.", 2, "%s is not redundant."},
    {4, "%s is not redundant. Insufficient resources to maintain normal operations.", 2,
     "%s is non-redundant. Insufficient resources to maintain normal operations."},
    {3, "%s redundancy is degraded.", 2, "%s redundancy is degraded."},
    {3, "%s redundancy is degraded.", 2, "%s redundancy is degraded."},
};

// Rows must be found by their event type, not by position: there is no row for 0x03, so type 0x04
// sits at index 2. Each span takes its length from the array it is built from, so an entry added
// to an array is picked up here without further edits. The sensor type stays 0 throughout.
constexpr EventRow kGeneral[] = {
    {0x0B, 0, 0x01, kThreshold},   {0x0B, 0, 0x02, kUsage},        {0x0B, 0, 0x04, kPredictive},
    {0x0B, 0, 0x05, kLimit},       {0x0B, 0, 0x06, kPerformance},  {0x0B, 0, 0x07, kSeverity},
    {0x0B, 0, 0x08, kPresence},    {0x0B, 0, 0x09, kEnabled},      {0x0B, 0, 0x0A, kAvailability},
    {0x01, 0, 0x0B, kRedundancy},
};
// A row added or dropped stops the build until this number is changed on purpose.
static_assert(std::size(kGeneral) == 10);
// Runs at compile time, as its result feeds the assertion below.
constexpr size_t CountEntries() {
  size_t n = 0;
  for (const EventRow& r : kGeneral) n += r.entries.size();
  return n;
}
// 12 + 3 + 2 + 2 + 2 + 9 + 2 + 2 + 9 + 8 entries. The sum catches a lost line, but not two lines
// that changed places.
static_assert(CountEntries() == 51);

// The index is the sensor type number, so a gap needs a placeholder and not a missing line. Names
// are not unique: Watchdog stands at both 17 and 35, so a name cannot be turned back into a type.
constexpr const char* kSensorTypes[] = {
    "Unknown",        "Temperature",   "Voltage",       "Current",      "Fan",          "Intrusion",
    "Secure Mode",    "Processor",     "Power Supply",  "Power Unit",   "Cooling Unit", "Other Units",
    "Memory",         "Drive Slot",    "Memory Resize", "Post",         "Event Log",    "Watchdog",
    "System Event",   "Critical Event", "Button",       "Module",       "Micro Controller", "Add-in Card",
    "Chassis",        "Chip Set",      "Other FRU",     "Cable",        "Terminator",   "System Boot",
    "Boot Error",     "OS Event",      "OS Stop",       "Slot ",        "ACPI",         "Watchdog",
    "Platform",       "Presence",      "ASIC Monitor",  "LAN",          "Health",       "Battery",
    "Session Audit",  "Version Change", "FRU",
};
// Valid indexes are 0 to 44; a larger sensor type has to be caught before indexing.
static_assert(std::size(kSensorTypes) == 45);

// Sparse and sorted by code, so it has to be searched: index 15 holds code 0x40, and a code such
// as 0x90 has no entry. Codes below 0x80 are progress steps with severity 2, those from 0x80 up
// are failures with severity 4.
constexpr PostMessage kPost[] = {
    {0x00, "No POST Code", 2},
    {0x01, "System Power On", 2},
    {0x02, "CPU Microcode load", 2},
    {0x03, "Chipset Initialization", 2},
    {0x04, "Memory Configuration", 2},
    {0x05, "Shadow BIOS", 2},
    {0x06, "Multiprocessor Initialization", 2},
    {0x07, "POST processing start", 2},
    {0x08, "SMM Mode Initialization", 2},
    {0x09, "PCI Bus Enumeration & Video initialization", 2},
    {0x0A, "BMC is ready", 2},
    {0x0B, "Extended Memory test started", 2},
    {0x0C, "Extended Memory test running \\", 2},
    {0x0D, "Extended Memory test running /", 2},
    {0x0E, "Extended Memory test completed", 2},
    {0x40, "Display sign-on", 2},
    {0x41, "PCI Configuration", 2},
    {0x7F, "Given control to OS", 2},
    {0x80, "No memory is detected.", 4},
    {0x81, "Memory is detected but is not configurable.", 4},
    {0x82, "Memory is configured but not usable.", 4},
    {0x83, "System BIOS shadow failed.", 4},
    {0x84, "CMOS failed.", 4},
    {0x85, "DMA controller failed.", 4},
    {0x86, "Interrupt controller failed.", 4},
    {0x87, "Timer refresh failed.", 4},
    {0x88, "Programmable interval timer error.", 4},
    {0x89, "Parity error.", 4},
    {0x8A, "SIO failed.", 4},
    {0x8B, "Keyboard controller failed.", 4},
    {0x8C, "System management interrupt initialization failed.", 4},
    {0x8D, "QPI RC fatal error.", 4},
    {0x8E, "MRC fatal error.", 4},
    {0x8F, "TxT security violation error.", 4},
    {0xC0, "Shutdown test failed.", 4},
    {0xC1, "BIOS POST memory test failed", 4},
    {0xC2, "Remote access controller configuration failed.", 4},
    {0xC3, "CPU configuration failed.", 4},
    {0xC4, "Incorrect memory configuration.", 4},
    {0xFE, "General failure after video.", 4},
};
static_assert(std::size(kPost) == 40);

}  // namespace

// The spans point at constants with static storage, so they stay valid for the whole run and
// nothing is copied.
std::span<const EventRow> GeneralTable() { return kGeneral; }
std::span<const char* const> SensorTypeNames() { return kSensorTypes; }
std::span<const PostMessage> PostMessages() { return kPost; }

// A const object at namespace scope is normally private to its source file. The extern
// declarations in the included header give these external linkage, so a new text needs a
// declaration there as well.
const char* const g_defaultPostError = "POST fatal error detected.";
const char* const g_systemboot = "System Boot";
const char* const g_notApplicable = "Not Applicable";
const char* const g_OemEventRecord = "This is an OEM record.";
const char* const g_oemEvent = "An OEM diagnostic event has occurred.";
// Starts with a colon because it is meant to follow other text, not to stand alone.
const char* const g_unknownEvent = ": unknown event";

}  // namespace sel
