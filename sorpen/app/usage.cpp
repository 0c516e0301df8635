/*
 * Writes the command-line help and the version banner to standard output. The help lives in two
 * constant tables: PrintUsage prints the short one, then either the full option table or a single
 * empty line. PrintVersion takes its number from the constant in usage.h. No state is kept, so the
 * two functions can be called in any order.
 */
#include "app/usage.h"

#include <array>
#include <cstdio>

namespace sorpen {

namespace {

// The size is spelled out, so a seventh line does not compile until the 6 is raised. Removing a
// line without lowering it would leave a null pointer that PrintUsage hands to printf.
constexpr std::array<const char*, 6> kShortUsage{
    "Usage:    -r <Tovik-IP-address>[:<credentials-port>]",
    "          -u <Tovik-user-name> [-p <Tovik-user-password>]",
    "         [-S]",
    "         [-f {<device-name> or <image-file-name>} and/or",
    "          -c {<device-name> or <image-file-name>}]",
    "         [-i] [-v] [-h]",
};

// Each entry is printed followed by a line end.
constexpr const char* kFullUsage[] = {
    "Options:",
    "-r \t<Tovik-IP-address> is a valid, unique IP address or the Tovik Dynamic",
    "\tDomain Naming System(DDNS) name(if supported). If <credentials-port> is",
    "\tomitted, the existing HTTPS secure server connection port will be used.",
    "-u \tTovik user name that will run Virtual Media",
    "-p \tPassword for specified Tovik user.",
    "",
    "-S \tBy default the unsigned server certificate warning is ignored",
    "\tand operation continues if the -S option is not specified.\n"
    "\tThe -S option gives the users a choice to terminate sorpen\n"
    "\tif there is an isssue with the certificate.\n",
    "-f \t<device-name> is a valid drive letter(for Windows) or valid",
    "\tdevice file name, including the mountable file system partition number,",
    "\tif applicable(for Linux); and <image-file> is the file name and",
    "\tpath of a valid image file.",
    "\tFor example, an image file is specified as\n\t-f c:\\temp\\floppy.img (Windows)\n"
    "\t-f /temp/floppy.img (Linux)\n\n\tFor example, a device is specified as:\n"
    "\t-f a:\\ (Windows)\n\t-f /dev/sdb4  4th partition on device /dev/sdb (Linux)",
    "\tThis option should also be used for USB devices or USB Image files.",
    "",
    "-c \t<device-name> is a valid CD/DVD drive letter(Windows systems) or a",
    "\tvalid CD/DVD device file name(Linux systems) and <image-file> is the",
    "\tfile name and path of a valid ISO-9660 image file.\n",
    "\tFor example, an image file is specified as:\n\t-c c:\\temp\\cd_dvd.iso (Windows)\n"
    "\t-c /temp/cd_dvd.iso (Linux)\n\n"
    "\tFor example, a device file is specified as:\n\t-c d:\\ (Windows)\n\t-c /dev/cdrom (Linux)",
    "",
    "-i\tAllows the IP address, user name, password, and media type to be\n"
    "\tentered interactively.\n",
    "-v\tDisplays the program version.",
    "-h\tDisplays this help information.",
};

}  // namespace

void PrintUsage(bool full) {
  for (const char* line : kShortUsage) std::printf("%s\n", line);
  if (full) {
    // The loop adds one line end per entry, so an entry that already ends in one leaves a blank
    // line after it. Literals with no comma between them join into a single entry.
    for (const char* line : kFullUsage) std::printf("%s\n", line);
  } else {
    std::printf("\n");
  }
  // Output to a pipe or file is buffered, so the flush gets the text out before anything the
  // program does next.
  std::fflush(stdout);
}

void PrintVersion() {
  std::printf("Tovik Virtual Media Command Line Interface. Version: %s\n", kSorpenVersion);
  std::printf("Copyright (c) Vorn. All rights reserved.\n");
  std::printf("This program is provided as is, without warranty of any kind.\n");
  std::fflush(stdout);
}

}  // namespace sorpen
