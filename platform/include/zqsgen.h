// Exported C interface of the instrumentation data manager libzqsgen.so.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t SMILIsDataManagerReady(void);
// A new list: the count, then the object numbers of the children of that type.
uint32_t* SMILListChildOIDByType(const uint32_t* oid, uint32_t type);
void* SMILGetObjByOID(const uint32_t* oid);
char* SMILDOGetByOffsetUTF8Str(const void* object, uint32_t offset);
void SMILFreeGeneric(void* p);

#ifdef __cplusplus
}
#endif
