// Memory pools in creation order, slots in address order; one text arena.
#include "objmodel/memmgr.h"

#include <cstdlib>
#include <cstring>

namespace {

// The code serves two kinds of storage: fixed-size slots grouped in pools, and an arena that hands
// out bytes in sequence. The pools hang off the single g_memMgr, so MemMgrInit has to succeed
// before MemMgrAddPool, and a pool of the exact size has to exist before MemMgrAlloc can serve a
// request. An arena stands apart from that manager and is known only by the pointer its creator
// holds. Slots go back one at a time through MemMgrFree, whereas arena bytes are released only
// with the whole arena.
struct MemPool;

struct MemSlot {
  uint32_t magic;
  uint32_t payloadSize;
  uint32_t inUse;
  void* payload;
  MemPool* pool;
  MemSlot* next;
};

struct MemPool {
  uint32_t magic;
  uint32_t slotCount;
  uint32_t freeCount;
  uint32_t payloadSize;
  uint32_t totalBytes;
  MemSlot* firstSlot;
  MemPool* next;
};

struct MemMgr {
  MemPool* firstPool;
  uint64_t totalBytes;
};

MemMgr* g_memMgr = nullptr;

constexpr size_t kAlign = alignof(std::max_align_t);
// Rounds up to the next multiple of kAlign: with 16, 24 gives (24 + 15) / 16 * 16 = 32.
constexpr size_t RoundUp(size_t n) { return (n + kAlign - 1) / kAlign * kAlign; }
constexpr size_t kPoolHeader = RoundUp(sizeof(MemPool));
constexpr size_t kSlotHeader = RoundUp(sizeof(MemSlot));

}  // namespace

// The arena keeps 32-bit offsets, so its header is 16 bytes on every build.
struct MemArena {
  uint32_t magic;
  uint32_t base;  // offset of the first byte handed out
  uint32_t next;  // offset of the next free byte
  uint32_t end;   // offset behind the last byte
};
static_assert(sizeof(MemArena) == 16);

uint32_t MemMgrInit() {
  if (g_memMgr != nullptr) return 1;
  g_memMgr = static_cast<MemMgr*>(std::calloc(1, sizeof(MemMgr)));
  return g_memMgr == nullptr ? 1 : 0;
}

uint32_t MemMgrAddPool(uint32_t size, uint32_t count) {
  if (g_memMgr == nullptr || size == 0 || count == 0) return 1;
  // With 16-byte alignment and two 48-byte headers, size 24 and count 2 give a stride of 48 + 32 =
  // 80 and a block of 48 + 2 * 80 = 208 bytes.
  const size_t stride = kSlotHeader + RoundUp(size);
  const uint64_t bytes = uint64_t(kPoolHeader) + uint64_t(stride) * count;
  // The total is worked out in 64 bits so that this test sees the true sum before it is narrowed
  // for totalBytes.
  if (bytes > UINT32_MAX) return 1;
  auto* block = static_cast<unsigned char*>(std::calloc(1, size_t(bytes)));
  if (block == nullptr) return 1;
  auto* pool = reinterpret_cast<MemPool*>(block);
  pool->magic = kMemPoolMagic;
  pool->slotCount = count;
  pool->freeCount = count;
  pool->payloadSize = size;
  pool->totalBytes = uint32_t(bytes);
  MemSlot* previous = nullptr;
  for (uint32_t i = 0; i < count; ++i) {
    auto* slot = reinterpret_cast<MemSlot*>(block + kPoolHeader + stride * i);
    slot->magic = kMemSlotMagic;
    slot->payloadSize = size;
    slot->payload = reinterpret_cast<unsigned char*>(slot) + kSlotHeader;
    slot->pool = pool;
    if (previous == nullptr)
      pool->firstSlot = slot;
    else
      previous->next = slot;
    previous = slot;
  }
  // MemMgrAlloc searches from the front, so appending here keeps older pools of a size first in
  // line.
  MemPool** tail = &g_memMgr->firstPool;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = pool;
  g_memMgr->totalBytes += bytes;
  return 0;
}

void* MemMgrAlloc(uint32_t size) {
  if (g_memMgr == nullptr) return nullptr;
  for (MemPool* pool = g_memMgr->firstPool; pool != nullptr; pool = pool->next) {
    // Sizes must match exactly; a larger free slot is not used. A full pool is passed over, and a
    // later one of the same size may still serve.
    if (pool->payloadSize != size || pool->freeCount == 0) continue;
    for (MemSlot* slot = pool->firstSlot; slot != nullptr; slot = slot->next) {
      if (slot->inUse) continue;
      slot->inUse = 1;
      --pool->freeCount;
      std::memset(slot->payload, 0, size);
      return slot->payload;
    }
  }
  return nullptr;
}

uint32_t MemMgrFree(void* payload) {
  if (g_memMgr == nullptr || payload == nullptr) return 1;
  for (MemPool* pool = g_memMgr->firstPool; pool != nullptr; pool = pool->next) {
    for (MemSlot* slot = pool->firstSlot; slot != nullptr; slot = slot->next) {
      // Only the exact payload address matches, so a pointer into the middle of a payload is
      // refused like a foreign one.
      if (slot->payload != payload) continue;
      // A second free of the same slot is refused: it would corrupt the counts.
      if (!slot->inUse) return 1;
      std::memset(payload, 0, slot->payloadSize);
      slot->inUse = 0;
      ++pool->freeCount;
      return 0;
    }
  }
  return 1;
}

uint32_t MemMgrUninit() {
  if (g_memMgr == nullptr) return 0;
  MemPool* pool = g_memMgr->firstPool;
  while (pool != nullptr) {
    // The header shares one block with its slots, so next is read before the block goes. Payloads
    // still held by callers end here too.
    MemPool* next = pool->next;
    pool->magic = 0;
    std::free(pool);
    pool = next;
  }
  std::free(g_memMgr);
  g_memMgr = nullptr;
  return 0;
}

uint64_t MemMgrTotalBytes() { return g_memMgr == nullptr ? 0 : g_memMgr->totalBytes; }

MemArena* MemArenaCreate(uint32_t size) {
  if (size <= sizeof(MemArena)) return nullptr;
  auto* arena = static_cast<MemArena*>(std::calloc(1, size));
  if (arena == nullptr) return nullptr;
  arena->magic = kMemArenaMagic;
  arena->base = sizeof(MemArena);
  arena->next = sizeof(MemArena);
  arena->end = size;
  return arena;
}

void* MemArenaAlloc(MemArena* arena, uint32_t count) {
  if (arena == nullptr || arena->magic != kMemArenaMagic || count == 0) return nullptr;
  // next never passes end, so the subtraction cannot wrap, while next + count could.
  if (count > arena->end - arena->next) return nullptr;
  void* at = reinterpret_cast<unsigned char*>(arena) + arena->next;
  // The position moves by the bare count without alignment, which suits text: in a fresh arena
  // "abc" takes offsets 16 to 19 and next becomes 20.
  arena->next += count;
  return at;
}

char* MemArenaCopyText(MemArena* arena, const char* text) {
  if (text == nullptr) return nullptr;
  const size_t n = std::strlen(text) + 1;
  if (n > UINT32_MAX) return nullptr;
  auto* at = static_cast<char*>(MemArenaAlloc(arena, uint32_t(n)));
  if (at != nullptr) std::memcpy(at, text, n);
  return at;
}

uint32_t MemArenaUsed(const MemArena* arena) {
  return arena == nullptr || arena->magic != kMemArenaMagic ? 0 : arena->next - arena->base;
}

void MemArenaDestroy(MemArena* arena) {
  if (arena == nullptr) return;
  arena->magic = 0;
  std::free(arena);
}
