"""Answers of the simulated older controller to its controller commands:
alert tests, sensors, time, resets, server actions, the ASR screen and the
firmware revision (set with "p3debug propset FIRMWARE_REVISION [value]"; with
no value the controller cannot tell it). Every such line is journaled as a
"command" event."""
import re

FIRMWARE = "firmware"
NO_FIRMWARE = 0x5

ANSWERS = [
    (r"testalert -[ean] .*", "Test alert sent successfully\n"),
    (r"testalert -t .*", "Test trap sent successfully\n"),
    (r"getp3sensors .*", "Sensor 1: Temperature = 31 C\n"),
    (r"getgmt (-[ud] )*", "QEL time = 20261227013000\n"),
    (r"zubcresetcfg ", "QEL configuration reset to defaults\n"),
    (r"pum3reset (?:[012] (?:\d+)?)?", "QEL reset in progress\n"),
    (r"serveraction .*", "Server action scheduled\n"),
    (r"clearasr  -i \S{1,22}", "ASR screen cleared\n"),
    (r"setgmt .*", ""),
]


def answer(controller, line):
    """(status, text bytes) for a line this module knows, else None."""
    m = re.fullmatch(r"p3debug propset FIRMWARE_REVISION ?(\S*) ?", line)
    if m:
        controller.objects[FIRMWARE] = m.group(1)
        controller.log(event="command", line=line)
        return 0, b"\0"
    if line == "p3debug propget FIRMWARE_REVISION" and FIRMWARE in controller.objects:
        controller.log(event="command", line=line)
        value = controller.objects[FIRMWARE]
        if not value:
            return NO_FIRMWARE, b"\0"
        return 0, ("FIRMWARE_REVISION=%s\n" % value).encode() + b"\0"
    for pattern, text in ANSWERS:
        if re.fullmatch(pattern, line, re.S):
            controller.log(event="command", line=line)
            return 0, text.encode() + b"\0"
    return None
