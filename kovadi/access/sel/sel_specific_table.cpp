// The specific event table: sentences by sensor type and event type, in
// the order the decoder searches them. Rows of one pattern (thresholds,
// discrete states, presence, severity, availability, redundancy) are built
// by the macros below; each row's count and location flags are checked
// against the key list at the end.
#include <array>

#include "access/sel/sel_tables.h"

namespace sel {
namespace {

// Threshold events, offsets 0-11; S is the subject with its verb.
#define SEL_THRESHOLD(S)                                                                                   \
  {3, S " less than the lower warning threshold.", 2, S " within the allowable range."},                   \
      {4, S " less than the lower critical threshold.", 2, S " within the allowable range."},              \
      {4, S " less than the lower critical threshold.", 3, S " less than the lower warning threshold."},   \
      {3, S " less than the lower warning threshold.", 2, S " within the allowable range."},               \
      {5, S " less than the lower critical threshold.", 2, S " within the allowable range."},              \
      {2, S " within the allowable range.", 2, S " within the allowable range."},                          \
      {2, S " within the allowable range.", 2, S " within the allowable range."},                          \
      {3, S " greater than the upper warning threshold.", 2, S " within the allowable range."},            \
      {3, S " greater than the upper warning threshold.", 2, S " within the allowable range."},            \
      {4, S " greater than the upper critical threshold.", 3, S " greater than the upper warning threshold."}, \
      {4, S " greater than the upper critical threshold.", 2, S " within the allowable range."},           \
  {                                                                                                        \
    5, S " greater than the upper critical threshold.", 2, S " within the allowable range."                \
  }

// Discrete state events: offset 0 state deasserted, offset 1 asserted.
#define SEL_STATE(OK, BAD) {2, OK, 2, BAD}, {3, BAD, 2, OK}

// Presence: offset 0 removed or absent, offset 1 inserted or present.
#define SEL_PRESENCE(S) {4, S " is removed.", 2, S " was inserted."}, {2, S " was inserted.", 2, S " is removed."}

// Severity transitions, offsets 0-6 and 0-8.
#define SEL_SEVERITY7(S)                                                                                    \
  {2, S " changed to a normal state.", 2, S " changed to a normal state."},                                 \
      {3, S " changed to a warning state from a normal state.", 2,                                          \
       S " changed to a warning state from a normal state."},                                               \
      {4, S " changed to a critical state from either a normal or warning state.", 2,                       \
       S " changed to a critical state from either a normal or warning state."},                            \
      {5, S " changed to a non-recoverable state from a less severe state.", 2,                             \
       S " changed to a non-recoverable state from a less severe state."},                                  \
      {3, S " changed to a warning state from a more severe state.", 2,                                     \
       S " changed to a warning state from a more severe state."},                                          \
      {4, S " changed to a critical state from a non-recoverable state.", 2,                                \
       S " changed to a critical state from a non-recoverable state."},                                     \
  {                                                                                                         \
    5, S " changed to a non-recoverable state.", 2, S " changed to a non-recoverable state."                \
  }
// Adds offsets 7 and 8, both with severity 1 and the same sentence in either direction. The key
// list tells the two macros apart by count: 9 for kCpuSeverity and kModuleSeverity, 7 for
// kMemorySeverity.
#define SEL_SEVERITY9(S)                                                                                    \
  SEL_SEVERITY7(S), {1, S " is in monitoring mode.", 1, S " is in monitoring mode."},                       \
      {1, S " is in informational mode.", 1, S " is in informational mode."}

// Device availability, offsets 0-8.
#define SEL_AVAILABILITY(S)                                                                                 \
  {2, S " is in a running state.", 2, S " is not in a running state."}, {2, S " is in test.", 2, S " is not in test."}, \
      {4, S " is powered off.", 2, S " is not powered off."}, {2, S " is online.", 2, S " is offline."},    \
      {4, S " is offline.", 2, S " is online."}, {2, S " is off-duty.", 2, S " is on-duty."},                \
      {3, S " is in a degraded state.", 2, S " is in a full state."},                                        \
      {2, S " is in a power save state.", 2, S " is in a power active state."},                              \
  {                                                                                                         \
    4, S " is not installed correctly.", 2, S " is installed correctly."                                    \
  }

// Redundancy, offsets 0-7: IS names the whole with its verb, R the
// redundancy's owner, CHECK what to look at when redundancy suffers.
#define SEL_REDUNDANCY(IS, R, CHECK)                                                                        \
  {2, IS " redundant.", 2, IS " redundant."}, {4, R " redundancy is lost." CHECK, 2, R " redundancy is lost."}, \
      {3, R " redundancy is degraded." CHECK, 2, R " redundancy is degraded."},                             \
      {2, IS " not redundant.", 2, IS " not redundant."}, {2, IS " not redundant.", 2, IS " not redundant."}, \
      {4, IS " not redundant. Insufficient resources to maintain normal operations.", 2,                    \
       IS " not redundant. Insufficient resources to maintain normal operations."},                         \
      {3, R " redundancy is degraded." CHECK, 2, R " redundancy is degraded."},                             \
  {                                                                                                         \
    3, R " redundancy is degraded." CHECK, 2, R " redundancy is degraded."                                  \
  }

// Passed as CHECK to SEL_REDUNDANCY. It starts with a space because it is joined straight after a
// full stop. It brings its own %s, so the IS and R passed with it must hold none, or OneDirective
// stops the build.
#define SEL_DIMM_CHECK " Check memory device at location %s."

// The array index is the event offset, so the order inside the macro decides which sentence an
// event gets. Offset 2 asserted gives severity 4 and the lower critical text; deasserted it falls
// back to severity 3 and the lower warning text, not to the allowable range. Offset 9 does the
// same on the upper side.
constexpr EventEntry kTemperatureThreshold[] = {SEL_THRESHOLD("The %s temperature is")};
// The good sentence is the first argument, the bad one the second. Offset 1 asserted reports the
// bad sentence with severity 3, while offset 0 deasserted reports the same sentence with severity
// 2.
constexpr EventEntry kTemperatureState[] = {SEL_STATE("The %s temperature is within the allowable range.",
                                                      "The %s temperature is outside of the allowable range.")};
// The voltage and current rows have flags 0x03, entity name plus sensor name. The temperature rows
// have 0x0F and add the entity instance and the instance offset, so the same sentence shape gets a
// fuller location.
constexpr EventEntry kVoltageThreshold[] = {SEL_THRESHOLD("The %s voltage is")};
constexpr EventEntry kVoltageState[] = {SEL_STATE("The %s voltage is within the allowable range.",
                                                  "The %s voltage is outside of the allowable range.")};
constexpr EventEntry kCurrentThreshold[] = {SEL_THRESHOLD("The %s current is")};
constexpr EventEntry kCurrentState[] = {SEL_STATE("The %s current is within the allowable range.",
                                                  "The %s current is outside of the allowable range.")};
// The subject has to end in its verb, because the threshold phrase follows directly. The checks at
// the end look at directives and not at grammar, so they would not notice a missing verb.
constexpr EventEntry kFanThreshold[] = {SEL_THRESHOLD("Fan %s RPM is operating")};
constexpr EventEntry kFanState[] = {
    SEL_STATE("Fan %s is operating normally.", "Fan %s is operating outside of the allowable range.")};
// Both offsets use the same two sentences with the directions swapped, but not the same weights: a
// removal is severity 4 when offset 0 asserts it and 2 when offset 1 deasserts it.
constexpr EventEntry kFanPresence[] = {SEL_PRESENCE("Fan %s")};
// R opens the lost and degraded sentences, IS the others: offset 1 gives "Fan redundancy is lost."
// and offset 3 "The fans are not redundant." No single fan is named, and the row's flags are 0x00.
constexpr EventEntry kFanRedundancy[] = {SEL_REDUNDANCY("The fans are", "Fan", "")};

// Reached with event type 0xF1, while kIntrusion has the same sensor type 0x05 with 0x6F. The
// offset tells the power state: an open chassis is severity 4 with power on and 3 with power off.
constexpr EventEntry kIntrusionPower[] = {
    {4, "The chassis is open while the power is on.", 2, "The chassis is closed while the power is on."},
    {3, "The chassis is open while the power is off.", 2, "The chassis is closed while the power is off."},
};
// The offset picks the area and the sentence names it, so no %s is needed. A line inserted in the
// middle would give the later offsets their neighbour's sentence.
constexpr EventEntry kIntrusion[] = {
    {4, "The chassis is open.", 2, "The chassis is closed."},
    {4, "The drive bay is open.", 2, "The drive bay is closed."},
    {4, "The I/O card area is open.", 2, "The I/O card area is closed."},
    {4, "The processor area is open.", 2, "The processor area is closed."},
    {4, "The LAN cable is disconnected from the system.", 2, "The LAN cable is connected to the system."},
    {4, "An unauthorized dock or undock was detected.", 2, "The unauthorized dock or undock was cleared."},
    {4, "The fan area is open.", 2, "The fan area is closed."},
};

// Offset 7 is turned round: asserted it reports presence with severity 2, deasserted it reports
// absence with severity 4. Flags 0x14 take the %s from the entity instance and the OEM text;
// kCpuThreshold and kCpuState use the instance alone, 0x04.
constexpr EventEntry kCpu[] = {
    {4, "CPU %s has an internal error (IERR).", 2, "CPU %s is operating correctly."},
    {4, "CPU %s has a thermal trip (over-temperature) event.", 2, "CPU %s is operating correctly."},
    {4, "CPU %s has failed the built-in self-test (BIST).", 2, "CPU %s is operating correctly."},
    {4, "CPU %s is stuck in POST.", 2, "CPU %s is operating correctly."},
    {4, "CPU %s failed to initialize or start.", 2, "CPU %s is operating correctly."},
    {4, "CPU %s configuration is unsupported.", 2, "CPU %s is configured correctly."},
    {4, "Unrecoverables CPU complex error detected on CPU %s.", 2, "CPU %s is operating correctly."},
    {2, "CPU %s is present.", 4, "CPU %s is absent."},
    {3, "CPU %s is disabled.", 2, "CPU %s is enabled."},
    {2, "CPU %s terminator is present.", 2, "CPU %s terminator is absent."},
    {3, "CPU %s is throttled.", 2, "CPU %s is operating correctly."},
};
constexpr EventEntry kCpuThreshold[] = {SEL_THRESHOLD("CPU %s temperature is")};
constexpr EventEntry kCpuState[] = {SEL_STATE("CPU %s temperature is within the allowable range.",
                                              "CPU %s temperature is outside of the allowable range.")};
// The whole subject is the %s, so the location text opens the sentence and has to name the
// component by itself. Flags 0x12 ask for the sensor name and the OEM text.
constexpr EventEntry kCpuSeverity[] = {SEL_SEVERITY9("%s")};

// Offsets 3 to 5 clear with the same sentence, so a cleared event does not tell whether the input
// had been lost or out of range. Absence at offset 0 is severity 4, on the deasserted side.
constexpr EventEntry kPsu[] = {
    {2, "Power supply %s is present.", 4, "Power supply %s is absent."},
    {4, "Power supply %s failed.", 2, "Power supply %s is operating normally."},
    {3, "A predictive failure detected on power supply %s.", 2, "Power supply %s is operating normally."},
    {4, "The power input for power supply %s is lost.", 2, "The power input for power supply %s has been restored."},
    {4, "The power input for power supply %s is outside of the allowable range.", 2,
     "The power input for power supply %s has been restored."},
    {3, "The power input for power supply %s is outside of the allowable range, but it is attached to the system.", 2,
     "The power input for power supply %s has been restored."},
    {4, "Power supply %s is incorrectly configure.", 2, "Power supply %s is configured correctly."},
    {3, "Power supply %s is operating at 110 volts, and could cause a circuit breaker fault.", 2,
     "Power supply %s operating at 110 volts has been acknowledged by user."},
};
// CAUSE stands between the verb and the full stop, so it brings its own leading space and no full
// stop. It reaches the asserted sentence alone; the eight causes clear with the same words.
#define SEL_PSU_FAILED(CAUSE) {4, "Power supply %s failed" CAUSE ".", 2, "Power supply %s is operating normally."}
constexpr EventEntry kPsuFailure[] = {
    SEL_PSU_FAILED(""),
    SEL_PSU_FAILED(" because of a fan failure"),
    SEL_PSU_FAILED(" because of an over-temperature condition"),
    SEL_PSU_FAILED(" because of an over-voltage condition"),
    SEL_PSU_FAILED(" because of an under-voltage condition"),
    SEL_PSU_FAILED(" because of an over-current condition"),
    SEL_PSU_FAILED(" because its input is outside of the allowable range"),
    SEL_PSU_FAILED(" because of a communication error"),
};
// The %s stands before a complete sentence, so the location text is a lead-in here and not a noun
// within it. The row asks for the OEM text alone, flags 0x10.
constexpr EventEntry kPsuRating[] = {
    {4, "%s The power supply configuration is not supported.", 2, "%s The power supply configuration is supported."},
};
constexpr EventEntry kPsuRedundancy[] = {SEL_REDUNDANCY("The power supplies are", "Power supply", "")};
// One %s is already inside, so the text joined after it must add none.
#define SEL_VR_INPUT "The power input for the %s voltage regulator"
// The offsets and severities are those of kPsu's first seven entries, under event type 0xF2. Flags
// 0x03 name a regulator by entity and sensor name, where 0x06 names a power supply by sensor name
// and instance.
constexpr EventEntry kVoltageRegulator[] = {
    {2, "The %s voltage regulator is present.", 4, "The %s voltage regulator is absent."},
    {4, "The %s voltage regulator failed.", 2, "The %s voltage regulator is operating normally."},
    {3, "A predictive failure detected on the %s voltage regulator.", 2,
     "The %s voltage regulator is operating normally."},
    {4, SEL_VR_INPUT " is lost.", 2, SEL_VR_INPUT " has been restored."},
    {4, SEL_VR_INPUT " is outside of the allowable range.", 2, SEL_VR_INPUT " has been restored."},
    {3, SEL_VR_INPUT " is outside of the allowable range, but it is attached to the system.", 2,
     SEL_VR_INPUT " has been restored."},
    {4, "The %s voltage regulator is incorrectly configured.", 2, "The %s voltage regulator is configured correctly."},
};

// A subject without its verb, and capitalised, so it fits the start of a sentence only. Where the
// device comes later, as in the first lines of kMemory, the phrase is written out in lower case.
#define SEL_DIMM "Memory device at location %s"
// Offsets 0 to 3, 7, 9 and 10 clear with the same sentence, so the kind of fault shows in the
// asserted event alone. Offset 6 is turned round: presence is severity 2 and absence 3, where an
// absent CPU or power supply is 4.
constexpr EventEntry kMemory[] = {
    {3, "Persistent correctable memory errors detected on a memory device at location %s.", 2,
     SEL_DIMM " is operating correctly."},
    {4, "Multi-bit memory errors detected on a memory device at location %s.", 2, SEL_DIMM " is operating correctly."},
    {4, "Parity memory errors detected on a memory device at location %s.", 2, SEL_DIMM " is operating correctly."},
    {4, "Stuck bit memory error detected on a memory device at location %s.", 2, SEL_DIMM " is operating correctly."},
    {4, SEL_DIMM " is disabled.", 2, SEL_DIMM " is enabled."},
    {4, "Persistent correctable memory error limit reached for a memory device at location %s.", 2,
     "Persistent correctable memory error limit reset for a memory device at location %s."},
    {2, SEL_DIMM " is present.", 3, SEL_DIMM " is absent."},
    {4, "Unsupported memory configuration; check memory device at location %s.", 2, SEL_DIMM " is operating correctly."},
    {2, SEL_DIMM " is spare memory.", 2, SEL_DIMM " is no longer spare memory."},
    {3, SEL_DIMM " is throttled.", 2, SEL_DIMM " is operating correctly."},
    {4, SEL_DIMM " is over heating.", 2, SEL_DIMM " is operating correctly."},
};
// Memory has no sentence for offsets 7 and 8. A warning is severity 3 whether it was reached from
// normal, offset 1, or from a worse state, offset 4.
constexpr EventEntry kMemorySeverity[] = {SEL_SEVERITY7(SEL_DIMM)};
// These are the eight lines that SEL_REDUNDANCY would give for "The memory is", "Memory" and
// SEL_DIMM_CHECK, written out. A change to that macro's wording or severities does not reach this
// table and has to be repeated here to keep them alike.
constexpr EventEntry kMemoryRedundancy[] = {
    {2, "The memory is redundant.", 2, "The memory is redundant."},
    {4, "Memory redundancy is lost. Check memory device at location %s.", 2, "Memory redundancy is lost."},
    {3, "Memory redundancy is degraded. Check memory device at location %s.", 2, "Memory redundancy is degraded."},
    {2, "The memory is not redundant.", 2, "The memory is not redundant."},
    {2, "The memory is not redundant.", 2, "The memory is not redundant."},
    {4, "The memory is not redundant. Insufficient resources to maintain normal operations.", 2,
     "The memory is not redundant. Insufficient resources to maintain normal operations."},
    {3, "Memory redundancy is degraded. Check memory device at location %s.", 2, "Memory redundancy is degraded."},
    {3, "Memory redundancy is degraded. Check memory device at location %s.", 2, "Memory redundancy is degraded."},
};
// Memory redundancy has four tables under sensor type 0x0C: event type 0x0B for the general one,
// 0xF1 for spare, 0xF2 for mirrored and 0xF3 for RAID memory. Their offsets and severities are
// equal. A loss asks to check a device at %s when asserted; its deasserted text has no %s.
constexpr EventEntry kMemorySpare[] = {SEL_REDUNDANCY("The spare memory is", "Memory spare", SEL_DIMM_CHECK)};
constexpr EventEntry kMemoryMirror[] = {SEL_REDUNDANCY("The mirrored memory is", "Memory mirror", SEL_DIMM_CHECK)};
constexpr EventEntry kMemoryRaid[] = {SEL_REDUNDANCY("The memory RAID is", "Memory RAID", SEL_DIMM_CHECK)};
// Offsets 3 and 4 are opposites with the same two sentences. Offline is severity 4 when offset 4
// asserts it and 2 when offset 3 deasserts it, so the two cannot be folded into one.
constexpr EventEntry kMemoryAvailability[] = {SEL_AVAILABILITY(SEL_DIMM)};

// Array work does not weigh alike: a consistency check at offset 4 is severity 2, a rebuild at
// offset 7 is 3 and an aborted rebuild at offset 8 is 4. Flags 0x0A name the drive by sensor name
// and instance offset.
constexpr EventEntry kDriveSlot[] = {
    {2, "Drive %s is installed.", 4, "Drive %s is removed."},
    {4, "Fault detected on drive %s.", 2, "Drive %s is operating normally."},
    {3, "A predictive failure detected on drive %s.", 2, "Drive %s is operating normally."},
    {2, "Drive %s is a hot spare.", 2, "Drive %s is no longer a hot spare."},
    {2, "A consistency check is in progress for drive %s.", 2, "The consistency check for drive %s has ended."},
    {4, "Drive %s is in a critical array.", 2, "Drive %s is no longer in a critical array."},
    {4, "Drive %s is in a failed array.", 2, "Drive %s is no longer in a failed array."},
    {3, "A rebuild is in progress for drive %s.", 2, "The rebuild for drive %s has ended."},
    {4, "The rebuild was aborted for drive %s.", 2, "The rebuild for drive %s is no longer aborted."},
};

constexpr EventEntry kFirmwareProgress[] = {
    {4, "System firmware error (POST error) detected.", 2, "The system firmware error was cleared."},
    {4, "The system firmware is hung.", 2, "The system firmware is no longer hung."},
    {2, "System firmware progress reported.", 2, "System firmware progress reported."},
};

// WHAT lands in both texts, SEV in the asserted half alone, as a cleared error is severity 2
// whatever it was. Each text has its %s already, so WHAT must hold none.
#define SEL_BUS(SEV, WHAT) {SEV, WHAT " was detected on a component at %s.", 2, "The " WHAT " on a component at %s was cleared."}
// Offsets 0, 3, 6 and 9 name no component and have no %s; the others do, under the same flags
// 0x10. Bus errors rise with their kind: severity 3 when correctable at offset 7, 4 when
// uncorrectable at 8, 5 when fatal at 10.
constexpr EventEntry kCriticalInterrupt[] = {
    {4, "A front panel diagnostic interrupt (NMI) was detected.", 2, "The front panel diagnostic interrupt was cleared."},
    {4, "A bus timeout was detected on a component at %s.", 2, "The bus timeout on a component at %s was cleared."},
    {4, "An I/O channel check NMI was detected on a component at %s.", 2,
     "The I/O channel check NMI on a component at %s was cleared."},
    {3, "A software NMI was detected.", 2, "The software NMI was cleared."},
    {4, "A PCI parity error was detected on a component at %s.", 2, "The PCI parity error on a component at %s was cleared."},
    {4, "A PCI system error was detected on a component at %s.", 2, "The PCI system error on a component at %s was cleared."},
    {4, "An EISA fail-safe timeout was detected.", 2, "The EISA fail-safe timeout was cleared."},
    {3, "A bus correctable error was detected on a component at %s.", 2,
     "The bus correctable error on a component at %s was cleared."},
    {4, "A bus uncorrectable error was detected on a component at %s.", 2,
     "The bus uncorrectable error on a component at %s was cleared."},
    {5, "A fatal NMI was detected.", 2, "The fatal NMI was cleared."},
    {5, "A bus fatal error was detected on a component at %s.", 2, "The bus fatal error on a component at %s was cleared."},
};

// Offset 0 is the one entry with a place for the row's OEM text. A full log at offset 4 is
// severity 4, an almost full one at offset 5 is 3.
constexpr EventEntry kEventLogging[] = {
    {3, "Correctable memory error logging disabled for a memory device at location %s.", 2,
     "Correctable memory error logging enabled for a memory device at location %s."},
    {3, "Event logging is disabled for an event type.", 2, "Event logging is enabled for the event type."},
    {2, "The system event log was cleared.", 2, "The system event log was cleared."},
    {3, "All event logging is disabled.", 2, "Event logging is enabled."},
    {4, "The system event log is full.", 2, "The system event log is no longer full."},
    {3, "The system event log is almost full.", 2, "The system event log is no longer almost full."},
    {3, "Correctable machine check error logging is disabled.", 2, "Correctable machine check error logging is enabled."},
};

// For events with no opposite: both directions give the same severity and sentence, so the text
// does not depend on which one the record holds. TEXT is used twice, and each use is checked for
// its directives.
#define SEL_SAME(SEV, TEXT) {SEV, TEXT, SEV, TEXT}
// Offset 2 is the one condition here that can end, so it is spelled out with a clearing sentence.
// The other five are single acts.
constexpr EventEntry kSystemEvent[] = {
    SEL_SAME(2, "The system was reconfigured."),
    SEL_SAME(2, "An OEM system boot event occurred."),
    {4, "An undetermined system hardware failure was detected.", 2, "The undetermined system hardware failure was cleared."},
    SEL_SAME(2, "An entry was added to the auxiliary log."),
    SEL_SAME(2, "A platform event filter action was taken."),
    SEL_SAME(1, "The time stamp clock was synchronized."),
};

constexpr EventEntry kCable[] = {
    {2, "The %s cable is connected.", 3, "The %s cable is disconnected."},
    {4, "The %s cable is connected incorrectly.", 2, "The %s cable is connected correctly."},
};

constexpr EventEntry kBootInitiated[] = {
    SEL_SAME(2, "The system was powered up."),
    SEL_SAME(2, "The system was hard reset."),
    SEL_SAME(2, "The system was warm reset."),
    SEL_SAME(2, "A PXE boot was requested by the user."),
    SEL_SAME(2, "The system automatically booted to diagnostics."),
    SEL_SAME(2, "The operating system or run-time software initiated a hard reset."),
    SEL_SAME(2, "The operating system or run-time software initiated a warm reset."),
    SEL_SAME(2, "The system was restarted."),
};

// The deasserted sentence states the opposite fact, so "Bootable media was found." can be read
// without the event that came before it.
constexpr EventEntry kBootError[] = {
    {4, "No bootable media was found.", 2, "Bootable media was found."},
    {4, "The diskette in the drive is not bootable.", 2, "The diskette in the drive is bootable."},
    {4, "The PXE server was not found.", 2, "The PXE server was found."},
    {4, "The boot sector is invalid.", 2, "The boot sector is valid."},
    {3, "A time-out occurred while waiting for a boot selection.", 2, "The boot selection was made."},
};

#define SEL_OS_BOOT(FROM) SEL_SAME(2, "The operating system boot from " FROM " completed.")
// Offset 6 names no device and cannot fit the "boot from" frame of SEL_OS_BOOT, so it uses
// SEL_SAME directly.
constexpr EventEntry kOsBoot[] = {
    SEL_OS_BOOT("the diskette drive (A:)"),
    SEL_OS_BOOT("the hard drive (C:)"),
    SEL_OS_BOOT("the PXE server"),
    SEL_OS_BOOT("the diagnostic partition"),
    SEL_OS_BOOT("the CD-ROM drive"),
    SEL_OS_BOOT("ROM"),
    SEL_SAME(2, "The operating system boot completed; the boot device is not specified."),
};

// Critical stops at offsets 0 and 1 are severity 5. Offsets 2 to 4 are orderly endings with
// nothing to clear. Offset 5 concerns the management agent, not the whole system, and is 4.
constexpr EventEntry kOsStop[] = {
    {5, "A critical stop occurred during the operating system load.", 2,
     "The critical stop during the operating system load was cleared."},
    {5, "A run-time critical stop of the operating system occurred.", 2,
     "The run-time critical stop of the operating system was cleared."},
    SEL_SAME(2, "The operating system stopped gracefully."),
    SEL_SAME(2, "The operating system shut down gracefully."),
    SEL_SAME(2, "A soft shutdown was initiated by a platform event filter action."),
    {4, "The operating system management agent is not responding.", 2,
     "The operating system management agent is responding."},
};
#define SEL_OS_STOPPED(CAUSE) \
  {5, "The operating system stopped because of " CAUSE ".", 2, "The operating system recovered from the stop."}
// Chosen by event type 0xF1 under sensor type 0x20; 0x6F leads to kOsStop. The same offset means
// different things in the two: offset 2 is a driver failure here and a graceful stop there.
constexpr EventEntry kOsStopCause[] = {
    SEL_OS_STOPPED("an unrecoverable error"),
    SEL_OS_STOPPED("a hardware failure"),
    SEL_OS_STOPPED("a driver failure"),
    SEL_OS_STOPPED("a memory error"),
    SEL_OS_STOPPED("an expired watchdog of its management agent"),
};

// Offsets 4 to 7 keep the timer interrupt at offset 8. Without them it would move to index 4, and
// the key's count of 9 would stop the build. The actions at offsets 1 to 3 are severity 4, the
// plain expiry at offset 0 is 3.
constexpr EventEntry kWatchdog[] = {
    {3, "The watchdog timer expired.", 2, "The watchdog timer is running."},
    {4, "The watchdog timer reset the system.", 2, "The watchdog timer reset was cleared."},
    {4, "The watchdog timer powered the system down.", 2, "The watchdog timer power down was cleared."},
    {4, "The watchdog timer power cycled the system.", 2, "The watchdog timer power cycle was cleared."},
    SEL_SAME(2, "The watchdog timer reported a reserved event."),
    SEL_SAME(2, "The watchdog timer reported a reserved event."),
    SEL_SAME(2, "The watchdog timer reported a reserved event."),
    SEL_SAME(2, "The watchdog timer reported a reserved event."),
    {3, "The watchdog timer interrupt occurred.", 2, "The watchdog timer interrupt was cleared."},
};

// Offsets 0 and 1 are opposites that agree fully: absence is severity 3 and presence 2 whichever
// one reports it. In SEL_PRESENCE the severity of a removal depends on the offset.
constexpr EventEntry kEntityPresence[] = {
    {2, "The %s is present.", 3, "The %s is absent."},
    {3, "The %s is absent.", 2, "The %s is present."},
    {3, "The %s is disabled.", 2, "The %s is enabled."},
};

// A heartbeat lost at offset 0 is severity 4, one reported absent at offset 1 is 3, so the two
// offsets are not interchangeable.
constexpr EventEntry kLan[] = {
    {4, "The %s heartbeat is lost.", 2, "The %s heartbeat is restored."},
    {2, "The %s heartbeat is present.", 3, "The %s heartbeat is absent."},
};

constexpr EventEntry kBattery[] = {
    {3, "The %s battery is low.", 2, "The %s battery is operating normally."},
    {4, "The %s battery has failed.", 2, "The %s battery is operating normally."},
    {2, "The %s battery is present.", 3, "The %s battery is absent."},
};

// The %s plays two parts under the same flags 0x10. At offsets 2 and 3 it closes the sentence, so
// the location reads as a phrase; at 4 and 5 it follows "The" as a noun. At 6 and 7 the deasserted
// side is the failure, severity 3 against 2 for success.
constexpr EventEntry kVersionChange[] = {
    {2, "Hardware version changed.", 2, "Hardware version changed."},
    {2, "Firmware or software version changed.", 2, "Firmware or software version changed."},
    {4, "A hardware incompatibility detected %s.", 2, "A hardware incompatibility was corrected %s."},
    {3, "A firmware or software incompatibility detected %s.", 2, "A firmware or software incompatibility was corrected %s."},
    {4, "The %s is an invalid or unsupported hardware version.", 2, "The %s is a valid hardware version."},
    {4, "The %s is an invalid or unsupported firmware or software version.", 2,
     "The %s is a valid firmware or software version."},
    {2, "Hardware was changed successfully.", 3, "Hardware change was unsuccessful."},
    {2, "Software or firmware changed successfully.", 3, "Software or firmware change was unsuccessful."},
};

// CAUSE brings its own leading space and no full stop. The uses share one clearing sentence, so
// when two causes are active its text does not tell which of them has ended.
#define SEL_PERFORMANCE(CAUSE) {3, "The system performance degraded" CAUSE ".", 2, "The system performance is normal."}
constexpr EventEntry kPerformanceStatus[] = {
    SEL_PERFORMANCE(""),
    SEL_PERFORMANCE(" because of thermal protection"),
    SEL_PERFORMANCE(" because of a power capping action"),
    SEL_PERFORMANCE(" because of a lost power supply redundancy"),
    SEL_PERFORMANCE(" because of processor throttling"),
    SEL_PERFORMANCE(" because of memory throttling"),
    SEL_PERFORMANCE(" because of a user setting"),
    SEL_PERFORMANCE(" because of the power supply configuration"),
    SEL_PERFORMANCE(" because of a fan failure"),
};

// Offsets 1 and 2 have a place for the location, built from entity name, sensor name and OEM text
// by flags 0x13; offsets 0 and 3 have none.
constexpr EventEntry kLinkTuning[] = {
    {2, "Link Tuning or Mivarent updated successfully.", 2, "Link Tuning or Mivarent updated successfully."},
    {4, "Failed to program virtual MAC address on a component at %s.", 2,
     "Virtual MAC address for component at %s was successfully programed."},
    {4, "Device option ROM on %s failed to support Link Tuning or Mivarent.", 2,
     "Link Tuning or Mivarent was successfully updated for %s."},
    {4, "Failed to get Link Tuning or Mivarent data from Tovik.", 2, "Link Tuning or Mivarent data successfully obtained."},
};

// Offset 2 is written out because SEL_BUS puts a component at %s into both texts and the processor
// link sentences name none.
constexpr EventEntry kNonFatalIo[] = {
    SEL_BUS(3, "non-fatal PCIe error"),
    SEL_BUS(3, "non-fatal I/O error"),
    {3, "A non-fatal processor interconnect link degradation was detected.", 2,
     "The processor interconnect link is operating normally."},
};
constexpr EventEntry kFatalIo[] = {
    SEL_BUS(5, "fatal PCIe error"),
    SEL_BUS(5, "fatal I/O error"),
    SEL_BUS(5, "fatal processor interconnect error"),
};

constexpr EventEntry kUpgrade[] = {
    SEL_SAME(2, "The %s upgrade completed successfully."),
    {3, "The %s upgrade failed.", 2, "The %s upgrade failure was cleared."},
};

// Its event type is 0x71, and its row stands after the module rows in kSpecific, apart from its
// neighbours 0xC4 and 0xC6. Flags 0x04 make the %s the entity instance alone.
constexpr EventEntry kKeyManagement[] = {
    SEL_SAME(2, "The encryption key of device %s was set."),
    {4, "The encryption key of device %s could not be retrieved.", 2, "The encryption key of device %s was retrieved."},
    {4, "The key management server could not be reached for device %s.", 2,
     "The key management server was reached for device %s."},
    {3, "Device %s is locked.", 2, "Device %s is unlocked."},
};

// Offsets 0 and 1 mirror each other with different weights: leaving is severity 2 when offset 0
// deasserts and 3 when offset 1 asserts it.
constexpr EventEntry kChassisGroup[] = {
    {2, "Member %s joined the chassis group.", 2, "Member %s left the chassis group."},
    {3, "Member %s left the chassis group.", 2, "Member %s joined the chassis group."},
    {3, "Communication with chassis group member %s is lost.", 2, "Communication with chassis group member %s is restored."},
};

constexpr EventEntry kMemoryRiser[] = {
    {2, "The memory riser is present.", 4, "The memory riser is absent."},
    {4, "The memory riser configuration is not supported.", 2, "The memory riser configuration is supported."},
};

// Sensor type 0x15 has five tables told apart by event type alone: 0x70 here, then 0x0B, 0x08,
// 0x07 and 0x6F for the modules. Offset 4 tells of a change, redundancy lost or regained, and
// offset 5 of the standing state.
constexpr EventEntry kFlashMedia[] = {
    {2, "The %s is present.", 3, "The %s is absent."},
    {3, "The %s is offline.", 2, "The %s is online."},
    {4, "The %s failed.", 2, "The %s is operating normally."},
    {3, "The %s is write protected.", 2, "The %s is writable."},
    {3, "The %s redundancy is lost.", 2, "The %s redundancy is regained."},
    {3, "The %s is not redundant.", 2, "The %s is redundant."},
    {2, "The %s is being rebuilt.", 2, "The %s rebuild has ended."},
    {3, "The %s is not supported.", 2, "The %s is supported."},
    {4, "The %s has a media error.", 2, "The %s media error was cleared."},
};
constexpr EventEntry kModuleRedundancy[] = {SEL_REDUNDANCY("The modules are", "Module", "")};
// Presence is also told by offset 5 of kModule under event type 0x6F. A removal asserted here at
// offset 0 is severity 4, while an absence there is 3.
constexpr EventEntry kModulePresence[] = {SEL_PRESENCE("The %s")};
constexpr EventEntry kModuleSeverity[] = {SEL_SEVERITY9("The %s")};
// Offsets 0 and 1 clear with the same sentence, so a cleared event does not tell a failure,
// severity 4, from a predicted one, severity 3.
constexpr EventEntry kModule[] = {
    {4, "The %s failed.", 2, "The %s is operating normally."},
    {3, "A predictive failure detected on the %s.", 2, "The %s is operating normally."},
    {4, "The %s is not responding.", 2, "The %s is responding."},
    {4, "The %s configuration is not supported.", 2, "The %s configuration is supported."},
    {3, "The %s is disabled.", 2, "The %s is enabled."},
    {2, "The %s is present.", 3, "The %s is absent."},
    {3, "The %s firmware is not compatible.", 2, "The %s firmware is compatible."},
    {4, "The %s is over heating.", 2, "The %s temperature is normal."},
};

constexpr EventEntry kAddInAvailability[] = {SEL_AVAILABILITY("The %s")};
// IS and R both carry the %s, which works because a sentence uses one or the other. CHECK follows
// R, so one with its own %s, such as SEL_DIMM_CHECK, would make two and stop the build.
constexpr EventEntry kControllerRedundancy[] = {SEL_REDUNDANCY("The %s is", "The %s", "")};
// The deasserted text of offset 2 says that the firmware update has ended, not that it succeeded.
constexpr EventEntry kController[] = {
    {4, "The %s failed.", 2, "The %s is operating normally."},
    {4, "The %s is not responding.", 2, "The %s is responding."},
    {3, "The %s firmware is being updated.", 2, "The %s firmware update has ended."},
};

#define SEL_VIOLATION(WHAT) \
  {3, "A " WHAT " violation attempt was detected.", 2, "The " WHAT " violation attempt was cleared."}
constexpr EventEntry kSecurityViolation[] = {
    SEL_VIOLATION("secure mode"),
    SEL_VIOLATION("pre-boot user password"),
    SEL_VIOLATION("pre-boot setup password"),
    SEL_VIOLATION("pre-boot network boot password"),
    SEL_VIOLATION("pre-boot password"),
    SEL_VIOLATION("out-of-band access password"),
};

// Plain power changes at offsets 0 and 1 are severity 2, power downs by the protection or an
// interlock 3, and the lost input, failed control and failed unit at offsets 4 to 6 are 4.
constexpr EventEntry kPowerUnit[] = {
    {2, "The %s was powered off.", 2, "The %s was powered on."},
    {2, "The %s was power cycled.", 2, "The %s power cycle has completed."},
    {3, "The %s was powered down by the 240VA protection.", 2, "The %s 240VA power down was cleared."},
    {3, "The %s was powered down by an interlock.", 2, "The %s interlock power down was cleared."},
    {4, "The %s lost its AC power input.", 2, "The AC power input of the %s has been restored."},
    {4, "Soft power control failed on the %s.", 2, "Soft power control of the %s is operating correctly."},
    {4, "The %s failed.", 2, "The %s is operating correctly."},
    {3, "A predictive failure detected on the %s.", 2, "The %s is operating correctly."},
};

#define SEL_BUTTON(WHAT) {2, "The " WHAT " button was pressed.", 2, "The " WHAT " button was released."}
// Offsets 3 and 4 concern the FRU and not a button, so they are spelled out. The open latch is the
// one entry above severity 2.
constexpr EventEntry kButton[] = {
    SEL_BUTTON("power"),
    SEL_BUTTON("sleep"),
    SEL_BUTTON("reset"),
    {3, "A FRU latch is open.", 2, "The FRU latch is closed."},
    {2, "A FRU service was requested.", 2, "The FRU service request was cleared."},
};

// The same texts and severities as offset 5 of kPowerUnit, here at offset 0 of sensor type 0x19. A
// new wording has to go into both to keep them alike.
constexpr EventEntry kChipSet[] = {
    {4, "Soft power control failed on the %s.", 2, "Soft power control of the %s is operating correctly."},
};

// Offsets 3 and 4 tell that the slot is ready and offset 6 that a removal was requested; none of
// them says that a device moved. Offset 2 does, installed when asserted and removed when
// deasserted.
constexpr EventEntry kSlot[] = {
    {4, "A fault was detected on the %s.", 2, "The %s is operating normally."},
    {2, "The %s is identified.", 2, "The %s is no longer identified."},
    {2, "A device is installed in the %s.", 2, "The device was removed from the %s."},
    {2, "The %s is ready for device installation.", 2, "The %s is not ready for device installation."},
    {2, "The %s is ready for device removal.", 2, "The %s is not ready for device removal."},
    {3, "The %s power is off.", 2, "The %s power is on."},
    {2, "A device removal was requested for the %s.", 2, "The device removal request for the %s was cleared."},
    {2, "The interlock of the %s is engaged.", 2, "The interlock of the %s is released."},
    {3, "The %s is disabled.", 2, "The %s is enabled."},
    {2, "The %s holds a spare device.", 2, "The %s no longer holds a spare device."},
};

#define SEL_ACPI(STATE) SEL_SAME(2, "The %s is in the " STATE ".")
// The offset fixes the state, not the number in its name: offset 5 is S5/G2, 6 is S4/S5 and 7 is
// G3. Offset 10 tells of an entry and its cause and does not fit the frame of SEL_ACPI. Without it
// the legacy states would slip from 11 and 12 to 10 and 11.
constexpr EventEntry kAcpi[] = {
    SEL_ACPI("S0/G0 working state"),
    SEL_ACPI("S1 sleeping state with the processor context kept"),
    SEL_ACPI("S2 sleeping state with the processor context lost"),
    SEL_ACPI("S3 sleeping state (suspended to RAM)"),
    SEL_ACPI("S4 sleeping state (suspended to disk)"),
    SEL_ACPI("S5/G2 soft-off state"),
    SEL_ACPI("S4/S5 soft-off state"),
    SEL_ACPI("G3 mechanical off state"),
    SEL_ACPI("S1, S2 or S3 sleeping state"),
    SEL_ACPI("G1 sleeping state"),
    SEL_SAME(2, "The %s entered the S5 state because of a power button override."),
    SEL_ACPI("legacy on state"),
    SEL_ACPI("legacy off state"),
};

#define SEL_ALERT(WHAT) SEL_SAME(2, "A platform " WHAT " was generated.")
constexpr EventEntry kPlatformAlert[] = {
    SEL_ALERT("page alert"),
    SEL_ALERT("LAN alert"),
    SEL_ALERT("event trap"),
    SEL_ALERT("SNMP trap"),
};

// Offsets 0 and 1 cover degraded and unavailable access in one sentence with severity 3. A
// management controller plainly unavailable, offset 3, is 4.
constexpr EventEntry kHealth[] = {
    {3, "Sensor access is degraded or unavailable.", 2, "Sensor access is available."},
    {3, "Controller access is degraded or unavailable.", 2, "Controller access is available."},
    {4, "The management controller is offline.", 2, "The management controller is online."},
    {4, "The management controller is unavailable.", 2, "The management controller is available."},
    {4, "A sensor failure was detected.", 2, "The sensor failure was cleared."},
    {4, "A FRU failure was detected.", 2, "The FRU failure was cleared."},
};

// Activation and deactivation are two offsets, not two directions of one, so each says the same
// either way. Severity 1 is the lowest used in these tables.
constexpr EventEntry kSessionAudit[] = {
    SEL_SAME(1, "A %s session was activated."),
    SEL_SAME(1, "A %s session was deactivated."),
};

// Offsets 1 to 6 follow a unit from inactive through activation to active and back, with severity
// 2 in both directions. The faults stand at the ends: not installed at offset 0 is 3, lost
// communication at offset 7 is 4.
constexpr EventEntry kFruState[] = {
    {3, "The %s is not installed.", 2, "The %s is installed."},
    {2, "The %s is inactive.", 2, "The %s is no longer inactive."},
    {2, "Activation was requested for the %s.", 2, "The activation request for the %s was cleared."},
    {2, "Activation is in progress for the %s.", 2, "Activation is no longer in progress for the %s."},
    {2, "The %s is active.", 2, "The %s is no longer active."},
    {2, "Deactivation was requested for the %s.", 2, "The deactivation request for the %s was cleared."},
    {2, "Deactivation is in progress for the %s.", 2, "Deactivation is no longer in progress for the %s."},
    {4, "Communication with the %s is lost.", 2, "Communication with the %s is restored."},
};

// The columns are location flags, sensor type, event type and entries: {0x14, 0x07, 0x6F, kCpu} is
// sensor type 0x07 and event type 0x6F, with entity instance 0x04 and OEM text 0x10 for the %s. No
// pair of types occurs twice, so a search by both matches one row at most. A new row needs its key
// at the same position in kKeys, as the lists are compared index by index.
constexpr EventRow kSpecific[] = {
    {0x0F, 0x01, 0x01, kTemperatureThreshold}, {0x0F, 0x01, 0x03, kTemperatureState},
    {0x03, 0x02, 0x01, kVoltageThreshold},     {0x03, 0x02, 0x03, kVoltageState},
    {0x03, 0x03, 0x01, kCurrentThreshold},     {0x03, 0x03, 0x03, kCurrentState},
    {0x02, 0x04, 0x01, kFanThreshold},         {0x02, 0x04, 0x03, kFanState},
    {0x02, 0x04, 0x08, kFanPresence},          {0x00, 0x04, 0x0B, kFanRedundancy},
    {0x00, 0x05, 0xF1, kIntrusionPower},       {0x00, 0x05, 0x6F, kIntrusion},
    {0x14, 0x07, 0x6F, kCpu},                  {0x04, 0x07, 0x01, kCpuThreshold},
    {0x04, 0x07, 0x03, kCpuState},             {0x12, 0x07, 0x07, kCpuSeverity},
    {0x06, 0x08, 0x6F, kPsu},                  {0x06, 0x08, 0xF1, kPsuFailure},
    {0x10, 0x08, 0xF6, kPsuRating},            {0x00, 0x08, 0x0B, kPsuRedundancy},
    {0x03, 0x08, 0xF2, kVoltageRegulator},     {0x10, 0x0C, 0x6F, kMemory},
    {0x10, 0x0C, 0x07, kMemorySeverity},       {0x10, 0x0C, 0x0B, kMemoryRedundancy},
    {0x10, 0x0C, 0xF1, kMemorySpare},          {0x10, 0x0C, 0xF2, kMemoryMirror},
    {0x10, 0x0C, 0xF3, kMemoryRaid},           {0x10, 0x0C, 0x0A, kMemoryAvailability},
    {0x0A, 0x0D, 0x6F, kDriveSlot},            {0x00, 0x0F, 0x6F, kFirmwareProgress},
    {0x10, 0x13, 0x6F, kCriticalInterrupt},    {0x10, 0x10, 0x6F, kEventLogging},
    {0x00, 0x12, 0x6F, kSystemEvent},          {0x03, 0x1B, 0x6F, kCable},
    {0x00, 0x1D, 0x6F, kBootInitiated},        {0x00, 0x1E, 0x6F, kBootError},
    {0x00, 0x1F, 0x6F, kOsBoot},               {0x00, 0x20, 0x6F, kOsStop},
    {0x00, 0x20, 0xF1, kOsStopCause},          {0x00, 0x23, 0x6F, kWatchdog},
    {0x03, 0x25, 0x6F, kEntityPresence},       {0x03, 0x27, 0x6F, kLan},
    {0x03, 0x29, 0x6F, kBattery},              {0x10, 0x2B, 0x6F, kVersionChange},
    {0x00, 0xC0, 0x6F, kPerformanceStatus},    {0x13, 0xC1, 0x6F, kLinkTuning},
    {0x10, 0xC2, 0x6F, kNonFatalIo},           {0x10, 0xC3, 0x6F, kFatalIo},
    {0x02, 0xC4, 0x6F, kUpgrade},              {0x10, 0xC6, 0x6F, kChassisGroup},
    {0x00, 0xC7, 0x6F, kMemoryRiser},          {0x02, 0x15, 0x70, kFlashMedia},
    {0x00, 0x15, 0x0B, kModuleRedundancy},     {0x03, 0x15, 0x08, kModulePresence},
    {0x03, 0x15, 0x07, kModuleSeverity},       {0x03, 0x15, 0x6F, kModule},
    {0x04, 0xC5, 0x71, kKeyManagement},        {0x01, 0x17, 0x0A, kAddInAvailability},
    {0x01, 0x16, 0x0B, kControllerRedundancy}, {0x03, 0x16, 0x6F, kController},
    {0x00, 0x06, 0x6F, kSecurityViolation},    {0x03, 0x09, 0x6F, kPowerUnit},
    {0x00, 0x14, 0x6F, kButton},               {0x03, 0x19, 0x6F, kChipSet},
    {0x03, 0x21, 0x6F, kSlot},                 {0x03, 0x22, 0x6F, kAcpi},
    {0x00, 0x24, 0x6F, kPlatformAlert},        {0x00, 0x28, 0x6F, kHealth},
    {0x03, 0x2A, 0x6F, kSessionAudit},         {0x03, 0x2C, 0x6F, kFruState},
};

// The key list: sensor type, event type, entry count, location flags.
struct Key {
  // The types come first here and the flags last, unlike in kSpecific, so a line cannot be copied
  // between the two lists as it stands.
  uint8_t sensorType, eventType;
  size_t entries;
  uint8_t flags;
};
// States the table's shape a second time: {0x07, 0x6F, 11, 0x14} says that kCpu has offsets 0 to
// 10 and flags 0x14. Swapping two rows in one list alone fails the comparison.
constexpr Key kKeys[] = {
    {0x01, 0x01, 12, 0x0F}, {0x01, 0x03, 2, 0x0F}, {0x02, 0x01, 12, 0x03}, {0x02, 0x03, 2, 0x03},
    {0x03, 0x01, 12, 0x03}, {0x03, 0x03, 2, 0x03}, {0x04, 0x01, 12, 0x02}, {0x04, 0x03, 2, 0x02},
    {0x04, 0x08, 2, 0x02},  {0x04, 0x0B, 8, 0x00}, {0x05, 0xF1, 2, 0x00},  {0x05, 0x6F, 7, 0x00},
    {0x07, 0x6F, 11, 0x14}, {0x07, 0x01, 12, 0x04}, {0x07, 0x03, 2, 0x04}, {0x07, 0x07, 9, 0x12},
    {0x08, 0x6F, 8, 0x06},  {0x08, 0xF1, 8, 0x06}, {0x08, 0xF6, 1, 0x10},  {0x08, 0x0B, 8, 0x00},
    {0x08, 0xF2, 7, 0x03},  {0x0C, 0x6F, 11, 0x10}, {0x0C, 0x07, 7, 0x10}, {0x0C, 0x0B, 8, 0x10},
    {0x0C, 0xF1, 8, 0x10},  {0x0C, 0xF2, 8, 0x10}, {0x0C, 0xF3, 8, 0x10},  {0x0C, 0x0A, 9, 0x10},
    {0x0D, 0x6F, 9, 0x0A},  {0x0F, 0x6F, 3, 0x00}, {0x13, 0x6F, 11, 0x10}, {0x10, 0x6F, 7, 0x10},
    {0x12, 0x6F, 6, 0x00},  {0x1B, 0x6F, 2, 0x03}, {0x1D, 0x6F, 8, 0x00},  {0x1E, 0x6F, 5, 0x00},
    {0x1F, 0x6F, 7, 0x00},  {0x20, 0x6F, 6, 0x00}, {0x20, 0xF1, 5, 0x00},  {0x23, 0x6F, 9, 0x00},
    {0x25, 0x6F, 3, 0x03},  {0x27, 0x6F, 2, 0x03}, {0x29, 0x6F, 3, 0x03},  {0x2B, 0x6F, 8, 0x10},
    {0xC0, 0x6F, 9, 0x00},  {0xC1, 0x6F, 4, 0x13}, {0xC2, 0x6F, 3, 0x10},  {0xC3, 0x6F, 3, 0x10},
    {0xC4, 0x6F, 2, 0x02},  {0xC6, 0x6F, 3, 0x10}, {0xC7, 0x6F, 2, 0x00},  {0x15, 0x70, 9, 0x02},
    {0x15, 0x0B, 8, 0x00},  {0x15, 0x08, 2, 0x03}, {0x15, 0x07, 9, 0x03},  {0x15, 0x6F, 8, 0x03},
    {0xC5, 0x71, 4, 0x04},  {0x17, 0x0A, 9, 0x01}, {0x16, 0x0B, 8, 0x01},  {0x16, 0x6F, 3, 0x03},
    {0x06, 0x6F, 6, 0x00},  {0x09, 0x6F, 8, 0x03}, {0x14, 0x6F, 5, 0x00},  {0x19, 0x6F, 1, 0x03},
    {0x21, 0x6F, 10, 0x03}, {0x22, 0x6F, 13, 0x03}, {0x24, 0x6F, 4, 0x00}, {0x28, 0x6F, 6, 0x00},
    {0x2A, 0x6F, 2, 0x03},  {0x2C, 0x6F, 8, 0x03},
};
// RowsMatchKeys takes its bound from kKeys and uses it on kSpecific too, so the sizes must be
// equal. The fixed 70 means that a row added to both lists needs a change here as well.
static_assert(std::size(kSpecific) == 70 && std::size(kKeys) == 70);

// Evaluated by the static_assert below it, so a mismatch stops the build. The result does not say
// which row differs.
constexpr bool RowsMatchKeys() {
  size_t total = 0;
  for (size_t i = 0; i < std::size(kKeys); ++i) {
    const EventRow& r = kSpecific[i];
    const Key& k = kKeys[i];
    // A wrong flag would not show in the sentences: they stay well formed while the %s gets the
    // wrong kind of location. That is why flags are compared along with the counts.
    if (r.sensorType != k.sensorType || r.eventType != k.eventType || r.entries.size() != k.entries ||
        r.locationFlags != k.flags) {
      return false;
    }
    for (const EventEntry& e : r.entries) {
      // Both directions need a text even where an event has no opposite; SEL_SAME fills that half.
      // Severities end at 5.
      if (e.assertText == nullptr || e.deassertText == nullptr || e.assertSeverity > 5 || e.deassertSeverity > 5) {
        return false;
      }
    }
    total += r.entries.size();
  }
  // The sum of the 70 entry counts. One more sentence in kCpu means 12 in its key and 444 here.
  return total == 443;
}
static_assert(RowsMatchKeys());

// A sentence holds at most one "%s" and no other directive.
constexpr bool OneDirective(const char* text) {
  int places = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p != '%') continue;
    // Any other character after the percent sign fails, a second percent sign included, so a
    // sentence cannot show a literal one. A percent sign at the very end meets the closing zero
    // and fails too, before anything past the text is read.
    if (p[1] != 's') return false;
    ++places;
    ++p;
  }
  // Sentences without a place pass, such as "The chassis is open."; two places fail, because an
  // event has one location text to fill them.
  return places <= 1;
}
// Both directions are checked, since they can differ: a loss built with SEL_DIMM_CHECK has one %s
// asserted and none deasserted.
constexpr bool SentencesWellFormed() {
  for (const EventRow& r : kSpecific) {
    for (const EventEntry& e : r.entries) {
      if (!OneDirective(e.assertText) || !OneDirective(e.deassertText)) return false;
    }
  }
  return true;
}
static_assert(SentencesWellFormed());

}  // namespace

// The span views the constant table without copying it and stays valid for the whole run. The
// tables are local to this unit, so callers reach them through this function.
std::span<const EventRow> SpecificTable() { return kSpecific; }

}  // namespace sel
