// The object model's client API: start and stop, sessions, and the
// operations command handlers reach through mapApiTable.
#pragma once

#include <cstdint>

#include "objmodel/instance.h"
#include "objmodel/objmgr_types.h"

// Lays out the operations a client reaches through one table of function pointers, with
// MapGetApiTable as the way in. A client opens a session, passes it to the operations that work on
// objects, and closes it at the end; the buffer, qualifier and validation helpers take no session.
// Results go into buffers the caller provides and prepares with the Init entries. The order of the
// pointers is part of the layout, so code built against the table must agree on it.
struct MapApiTable {
  ObjMgrStatus (*OpenSession)(MapSession** out);
  ObjMgrStatus (*CloseSession)(MapSession* session);
  ObjMgrStatus (*GetInstance)(MapSession* session, const char* path, const char* filter, InstanceBuffer* instance);
  ObjMgrStatus (*CreateInstance)(MapSession* session, const char* path);
  ObjMgrStatus (*DeleteInstance)(MapSession* session, const char* path);
  ObjMgrStatus (*ModifyInstance)(MapSession* session, const char* path, const char* list);
  ObjMgrStatus (*EnumerateInstances)(MapSession* session, const char* className, uint32_t flags,
                                     InstanceListBuffer* list);
  ObjMgrStatus (*EnumerateInstanceNames)(MapSession* session, const char* className, NameListBuffer* list);
  // The length is a uint16_t, so a larger buffer size must be capped at 65535 by the caller or it
  // is cut to its low 16 bits.
  ObjMgrStatus (*GetProperty)(MapSession* session, const char* path, const char* property, uint16_t length,
                              char* buffer);
  ObjMgrStatus (*SetProperty)(MapSession* session, const char* path, const char* property, const char* value);
  ObjMgrStatus (*InvokeMethod)(MapSession* session, const char* path, const char* method, char* input,
                               uint32_t outLength, char* output, uint32_t* methodStatus);
  ObjMgrStatus (*Reserved)();
  QualifierRecord* (*GetPropertyQualifier)(const char* className, const char* property, const char* qualifier);
  PropertyRecord* (*GetClassProperty)(const char* className, const char* property);
  // The three Init entries format memory the caller owns and return nullptr if it is null or
  // shorter than the header.
  InstanceBuffer* (*InstanceInit)(void* buffer, uint32_t length);
  InstanceListBuffer* (*InstanceListInit)(void* buffer, uint32_t length);
  NameListBuffer* (*NameListInit)(void* buffer, uint32_t length);
  ObjMgrStatus (*ValidateProperty)(const char* className, const char* property, const char* value);
  // The result points into the instance, so it must not be freed and is lost when the instance is
  // changed.
  const char* (*InstanceGetPropertyValue)(const InstanceBuffer* instance, const char* name);
  ObjMgrStatus (*SetAuthContext)(MapSession* session, AuthContext* context);
};

// The table and, right behind it, the interface-mode word (2 until the
// command-line front end writes it).
struct MapApi {
  // Must stay the first member, so that a pointer to MapApi has the same address as its table.
  MapApiTable ops;
  uint32_t interfaceMode;
};

// Returns the one process-wide table, not a copy, so a write to interfaceMode is seen by every
// user. It works before MapInit as well.
MapApi* MapGetApiTable();

// The process-wide default access context of every new session.
extern AuthContext qelAuthContext;

// Repeated calls return OBJMGR_OK without starting anything again. They are not counted, so a
// single MapUninit stops the model however often it was started.
ObjMgrStatus MapInit();
ObjMgrStatus MapUninit();
bool MapIsInitialized();

// Starts the object model if needed, so a client can use this as its first call. The session is a
// pool block to be given back with MapCloseSession, before MapUninit shuts the pools down.
ObjMgrStatus MapOpenSession(MapSession** out);
ObjMgrStatus MapCloseSession(MapSession* session);
// Affects this session alone; others keep the context they have.
ObjMgrStatus MapSetAuthContext(MapSession* session, AuthContext* context);

// The functions from here on fill the table slots of the same name, so a changed signature must be
// changed in MapApiTable too.
ObjMgrStatus ObjMgrGetInstance(MapSession* session, const char* path, const char* filter, InstanceBuffer* instance);
ObjMgrStatus ObjMgrCreateInstance(MapSession* session, const char* path);
ObjMgrStatus ObjMgrDeleteInstance(MapSession* session, const char* path);
ObjMgrStatus ObjMgrModifyInstance(MapSession* session, const char* path, const char* list);
ObjMgrStatus ObjMgrEnumerateInstances(MapSession* session, const char* className, uint32_t flags,
                                      InstanceListBuffer* list);
ObjMgrStatus ObjMgrEnumerateInstanceNames(MapSession* session, const char* className, NameListBuffer* list);
ObjMgrStatus ObjMgrGetProperty(MapSession* session, const char* path, const char* property, uint16_t length,
                               char* buffer);
ObjMgrStatus ObjMgrSetProperty(MapSession* session, const char* path, const char* property, const char* value);
ObjMgrStatus ObjMgrInvokeMethod(MapSession* session, const char* path, const char* method, char* input,
                                uint32_t outLength, char* output, uint32_t* methodStatus);
ObjMgrStatus ObjMgrValidateProperty(const char* className, const char* property, const char* value);

// Longest value SetProperty and ModifyInstance accept.
constexpr uint32_t kMapMaxValue = 1024;
