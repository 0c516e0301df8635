// Opening the first loadable library of a list of names, in list order,
// looking each name up where the dynamic loader would find it instead of
// letting the loader try every folder of its search path for absent names.
#pragma once

#include <cstddef>

#include <string>
#include <vector>

// dlopen handle (RTLD_NOW) of the first name that loads, or null.
void* OpenFirstLibrary(const char* const* names, size_t count);

// The paths the loader's cache (/etc/ld.so.cache) holds for a name, in its
// order (one per architecture or hardware level); none when it has none.
std::vector<std::string> CachedLibraryPaths(const char* name);
