// Fixed-size memory pools and the text arena of the object manager.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t kMemPoolMagic = 0x7c232f81u;
constexpr uint32_t kMemSlotMagic = 0x309d7438u;
constexpr uint32_t kMemArenaMagic = 0x83721409u;

struct MemArena;

// 0; 1 when the manager exists already or cannot be allocated.
uint32_t MemMgrInit();
// Appends a pool of `count` slots of `size` payload bytes: 0, or 1.
uint32_t MemMgrAddPool(uint32_t size, uint32_t count);
// Zeroed payload of a free slot of exactly that size, or NULL.
void* MemMgrAlloc(uint32_t size);
// 0; 1 for NULL, a pointer that is no slot's payload, or a slot already free.
uint32_t MemMgrFree(void* payload);
// Frees every pool and the manager; 0.
uint32_t MemMgrUninit();
// Bytes taken by all pools (0 without a manager).
uint64_t MemMgrTotalBytes();

// An arena of `size` bytes, its 16-byte header included, or NULL.
MemArena* MemArenaCreate(uint32_t size);
// `count` bytes from the arena, or NULL for 0, a bad arena or too little room.
void* MemArenaAlloc(MemArena* arena, uint32_t count);
// Copies a text with its NUL into the arena; NULL when it does not fit.
char* MemArenaCopyText(MemArena* arena, const char* text);
uint32_t MemArenaUsed(const MemArena* arena);
void MemArenaDestroy(MemArena* arena);
