// Lookups in argument vectors and lists, and printing helpers for handlers.
#include <strings.h>

#include <cstring>
#include <vector>

#include "cvcmd.h"

// Searches argument vectors and NUL-separated lists, and prints for handlers with level, padding
// or type conversion. The printing functions end in CVCmdVPrint, directly or through CVCmdPrintf,
// and so share its streams and timestamps. The flag argument differs between the searches: here it
// returns the matching word instead of the one after it, while in the others it selects a
// comparison without case.
const char* CVCmdFindArgValue(int32_t count, char** words, const char* name, int32_t flag) {
  if (!words || !name) return nullptr;
  for (int32_t i = 1; i < count; ++i) {
    if (strcasecmp(words[i], name) != 0) continue;
    if (flag) return words[i];
    if (i + 1 < count) return words[i + 1];
  }
  return nullptr;
}

int32_t CVCmdArgPresent(int32_t count, char** words, const char* word, int32_t flag) {
  if (!words || !word) return 0;
  for (int32_t i = count - 1; i >= 0; --i)
    if ((flag ? strcasecmp(words[i], word) : std::strcmp(words[i], word)) == 0) return 1;
  return 0;
}

int32_t CVCmdMultiStrFind(const char* list, const char* text, int32_t flag) {
  if (!list || !text) return 0;
  // An empty item ends the list, so an empty text is not found.
  for (const char* item = list; *item; item += std::strlen(item) + 1)
    if ((flag == 1 ? strcasecmp(item, text) : std::strcmp(item, text)) == 0) return 1;
  return 0;
}

namespace {

constexpr uint32_t kCategoryBits = 0x0F00;

int32_t PrintLevelV(CVCmdContext* ctx, bool toError, uint32_t category, uint32_t mask, const char* format,
                    va_list ap) {
  // Each category bit must also be in the mask: category 0x300 with mask 0x100 leaves 0x200 and
  // prints nothing.
  if (!ctx || !format || (category & kCategoryBits & ~mask) != 0) return -2;
  uint32_t saved = ctx->flags;
  // CVCmdVPrint takes the timestamp bits from the context, so the mask's bits stand in for the
  // call and the saved flags return afterwards.
  ctx->flags = (ctx->flags & ~CVCMD_TS_MASK) | (mask & CVCMD_TS_MASK);
  int32_t n = CVCmdVPrint(ctx, toError, category, format, ap);
  ctx->flags = saved;
  return n;
}

}  // namespace

int32_t CVCmdPrintLevel(CVCmdContext* ctx, uint32_t category, uint32_t mask, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int32_t n = PrintLevelV(ctx, false, category, mask, format, ap);
  va_end(ap);
  return n;
}

int32_t CVCmdPrintErrorLevel(CVCmdContext* ctx, uint32_t category, uint32_t mask, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  int32_t n = PrintLevelV(ctx, true, category, mask, format, ap);
  va_end(ap);
  return n;
}

int32_t CVCmdPrintPadded(CVCmdContext* ctx, const char* label, uint32_t width, const char* format, ...) {
  if (!ctx || !label || !format) return -2;
  if (width > 63) width = 63;
  // A label longer than width is not cut to it, only to 63 characters.
  int32_t n = CVCmdPrintf(ctx, "%-*.63s", int(width), label);
  va_list ap;
  va_start(ap, format);
  int32_t m = CVCmdVPrint(ctx, false, CVCMD_LEVEL_DEFAULT, format, ap);
  va_end(ap);
  return n < 0 || m < 0 ? -2 : n + m;
}

int32_t CVCmdPrintTypedValue(CVCmdContext* ctx, const void* value, uint32_t size) {
  if (!ctx || !value) return -2;
  uint32_t length = 0;
  // The first call has no buffer and only obtains the length; the second converts.
  SMXLTTypeValueToUTF8(value, size, nullptr, &length, SM_TYPE_TYPED_TEXT);
  if (length == 0) return -2;
  std::vector<char> text(length);
  if (SMXLTTypeValueToUTF8(value, size, text.data(), &length, SM_TYPE_TYPED_TEXT) != 0) return -2;
  return CVCmdPrintf(ctx, "%s", text.data());
}
