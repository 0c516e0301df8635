// The engine's log, dump and certificate commands and the helpers they share.
#pragma once

#include <cstdint>
#include <string>

// Upper bound on the requests of one paged or continued listing.
constexpr int kSpadmMaxPieces = 100000;

// Reads the controller family word (group 1 object 2, hexadecimal) into
// *family; 255 after the message when the read fails.
int spadm_read_family(uint32_t* family);
constexpr uint32_t kSpadmFamilyWox = 4;

// Puts "[more]" and reads one character: false when the listing stops
// ("q", "Q" or the end of input).
bool spadm_more();

// A whole text read as a number with base prefixes; false when it is not one.
bool spadm_parse_number(const char* text, uint32_t* value);

// Sends a command; a transport failure is printed and returned, a non-zero
// status word prints the answer as an error and is returned.
int spadm_send_checked(const char* command, std::string* answer);

// Puts the transport's text for a code and a line end, as errors.
void spadm_put_transport_text(int code);

int spadm_getqellog(int argc, char** argv);
int spadm_getsel(int argc, char** argv);
int spadm_gettracelog(int argc, char** argv);
int spadm_clrqellog(int argc, char** argv);
int spadm_coredump(int argc, char** argv);
int spadm_qeldump(int argc, char** argv);


int spadm_sslcertupload(int argc, char** argv);
int spadm_sslcertdownload(int argc, char** argv);
int spadm_sslcsrgen(int argc, char** argv);
