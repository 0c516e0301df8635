// Exported C interface of the support library libzqsupt.so.8: memory, UTF-8
// strings, name=value parameters, value conversions, INI files, product paths,
// threads and semaphores, library loading and reference ticks.
#pragma once

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// INI statuses.
enum {
  SM_STATUS_SUCCESS = 0,
  SM_STATUS_NOT_FOUND = 7,
  SM_STATUS_FAILED = 11,
  SM_STATUS_BUFFER_TOO_SMALL = 16,
  SM_STATUS_FILE_NOT_FOUND = 260,
  SM_STATUS_NO_SECTIONS = 262,
  SM_STATUS_NO_KEYS = 263,
  SM_STATUS_NOTHING_TO_REMOVE = 264,
  SM_STATUS_NO_RIGHTS = 270,
};

// INI value types.
enum {
  SM_INI_TYPE_UTF8 = 1,
  SM_INI_TYPE_BOOL16 = 4,
  SM_INI_TYPE_U32 = 5,
  SM_INI_TYPE_S32 = 6,
};

// Parameter and conversion types (the command framework's type codes).
enum {
  SM_TYPE_BOOLN = 0,
  SM_TYPE_S32 = 3,
  SM_TYPE_S64 = 4,
  SM_TYPE_U8 = 5,
  SM_TYPE_U32 = 7,
  SM_TYPE_STRING = 13,
  SM_TYPE_TYPED_TEXT = 268,
  SM_TYPE_U8_HEX = 1029,
};

// Product path types.
enum { SM_PATH_TYPE_BIN = 2, SM_PATH_TYPE_LOG = 4, SM_PATH_TYPE_INI = 64 };

// Memory.
void* SMAllocMem(uint32_t size);
void* SMReAllocMem(void* p, uint32_t size);
void SMFreeMem(void* p);
void SMFreeGeneric(void* p);

// Text.
char* SMUTF8Strdup(const char* text);
char* SMUTF8ConvertXSVToYSV(const char* text, const char* separator, int32_t a, int32_t b, int32_t c);
typedef struct SMSSUTF8Str {
  char* pStr;
  uint32_t capacity;
  uint32_t length;
} SMSSUTF8Str;
char* SMSSUTF8StrAlloc(SMSSUTF8Str* s, uint32_t capacity);
int32_t SMSSUTF8StrNCatUTF8Str(SMSSUTF8Str* s, const char* text, uint32_t bytes);
void SMSSUTF8StrFree(SMSSUTF8Str* s);
int32_t SMsnprintf(char* buf, uint32_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int32_t SMvsnprintf(char* buf, uint32_t size, const char* format, va_list ap) __attribute__((format(printf, 3, 0)));
int sprintf_s(char* buf, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Name=value parameters.
const char* SMNVPGetUTF8ParamValueByUTF8Name(int32_t count, char** words, const char* name, int32_t flag);
int32_t SMNVPUTF8ToTypeValue(int32_t count, char** words, const char* name, int32_t flag, void* value,
                             uint32_t* size, int32_t type);
typedef struct SMEnums32Row {
  const char* name;
  int32_t value;
  int32_t reserved;
} SMEnums32Row;
// ORs the values of the comma-separated names: 0, 7 when absent, 11 for a
// name that is not in the table.
int32_t SMNVPGetEnums32Value(int32_t count, char** words, const char* name, int32_t flag,
                             const SMEnums32Row* table, uint32_t rows, int32_t* value);

// Conversions.
int32_t SMXLTUTF8ToTypeValue(const char* text, void* value, uint32_t size, int32_t type);
int32_t SMXLTTypeValueToUTF8(const void* value, uint32_t size, char* buf, uint32_t* length, int32_t type);

// INI files: a null section lists the sections, a null key the keys of a
// section (NUL-separated, ended by an empty item). A null value removes the
// key, a null key the section.
int32_t SMReadINIPathFileValue(const char* section, const char* key, int32_t type, void* value, uint32_t* size,
                               const void* def, uint32_t defSize, const char* path, int32_t flag);
int32_t SMWriteINIPathFileValue(const char* section, const char* key, int32_t type, const void* value,
                                uint32_t size, const char* path, int32_t flag);

// Product paths.
char* SMMakePathFileNameByPIDAndType(uint16_t product, uint32_t type, const char* folder, const char* file);
int32_t SMGetPathByProductIDandType(uint16_t product, uint32_t type, char* buf, uint32_t* size);
char* SMProductIDToSID(uint16_t product);
uint16_t SMProductSIDToID(const char* sid);

// Threads, mutexes, semaphores.
typedef int32_t (*SMThreadFn)(void* arg);
uintptr_t SMThreadStart(SMThreadFn fn, void* arg);
void SMThreadStop(uintptr_t thread);
void SMThreadYield(void);
void* SMMutexCreate(int32_t flags);
int32_t SMMutexLock(void* mutex, int32_t msecs);
int32_t SMMutexUnLock(void* mutex);
void SMMutexDestroy(void* mutex);
void* SMSemaphoreCreate(int32_t initial, int32_t flags);
int32_t SMSemaphoreAcquireWait(void* sem, int32_t msecs);
int32_t SMSemaphoreRelease(void* sem, int32_t count, int32_t flags);
void SMSemaphoreDestroy(void* sem);

// Export context.
void* SMGetExportContext(void);
void SMSetExportContext(void** save, void* context);
void SMResetExportContext(void* save);

// Libraries.
void* SMLibLoad(const char* path);
void* SMLibLinkToExportFN(void* lib, const char* name);
void SMLibUnLinkFromExportFN(void* lib, const char* name);
void SMLibUnLoad(void* lib);

// Reference ticks (milliseconds).
int64_t SMRefTicksGet(void);
int32_t SMRefTicksDiffCheckTimer(int64_t start, int64_t now, int64_t timer, int64_t* diff);

#ifdef __cplusplus
}
#endif
