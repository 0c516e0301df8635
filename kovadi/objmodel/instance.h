// Caller-owned instance and list buffers. Their headers are 32-bit words that
// hold offsets from the buffer's start, so the byte accounting is the same on
// every word size: a header of 28 bytes, then the object path, the entry
// table (4 bytes per entry), then the entries (16 bytes each) and their texts.
#pragma once

#include <cstdint>

#include "objmodel/objmgr_types.h"

constexpr uint32_t kInstanceMagic = 0x5321a978u;
constexpr uint32_t kListBufferMagic = 0x2e216758u;
constexpr uint32_t kInstanceHeaderSize = 28;
constexpr uint32_t kInstanceEntrySize = 16;
constexpr uint32_t kInstanceListHeaderSize = 28;
constexpr uint32_t kNameListHeaderSize = 20;

InstanceBuffer* InstanceInit(void* buffer, uint32_t length);
ObjMgrStatus InstanceSetPath(InstanceBuffer* instance, const char* path);
ObjMgrStatus InstanceAddProperty(InstanceBuffer* instance, const char* name, const char* value);
const char* InstanceGetPropertyValue(const InstanceBuffer* instance, const char* name);

// Readers for the callers of GetInstance.
uint32_t InstanceGetCount(const InstanceBuffer* instance);
// 0 with the n-th entry's texts; 4 for a bad buffer or index.
ObjMgrStatus InstanceGetEntry(const InstanceBuffer* instance, uint32_t n, const char** name, const char** value);
const char* InstanceGetPath(const InstanceBuffer* instance);
uint32_t InstanceGetLength(const InstanceBuffer* instance);
bool InstanceIsValid(const InstanceBuffer* instance);
// The provider that filled the instance (GetInstance), or NULL.
ProviderObject* InstanceGetOwner(const InstanceBuffer* instance);
void InstanceSetOwner(InstanceBuffer* instance, const ProviderObject* provider);

InstanceListBuffer* InstanceListInit(void* buffer, uint32_t length);
ObjMgrStatus InstanceListAppend(InstanceListBuffer* list, InstanceBuffer* instance);
uint32_t InstanceListGetCount(const InstanceListBuffer* list);
InstanceBuffer* InstanceListGetInstance(InstanceListBuffer* list, uint32_t n);
// Start of the list's free space, where the next instance is built.
void* InstanceListFreeSpace(InstanceListBuffer* list, uint32_t* bytesLeft);
bool InstanceListIsValid(const InstanceListBuffer* list);

NameListBuffer* NameListInit(void* buffer, uint32_t length);
bool NameListIsValid(const NameListBuffer* list);
