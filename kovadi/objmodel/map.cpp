// Start and stop of the object model, sessions and the API table.
#include "objmodel/map.h"

#include "objmodel/memmgr.h"
#include "objmodel/objmgr.h"
#include "base/sys.h"
#include "base/trace.h"
#include "property/syscore.h"

// Starts and stops the object model and gives clients sessions and a table of operations.
// MapOpenSession starts the model on demand and points the new session at the shared
// qelAuthContext, which MapSetAuthContext can replace for that session. The bMapInitialized flag
// makes repeated starts and stops harmless, and closing a session leaves the model running.
AuthContext qelAuthContext = {0xFFFFFFFFu, 0, 0};

namespace {

bool bMapInitialized = false;
constexpr uint32_t kMapSettleMs = 20;

bool ValidSession(const MapSession* session) { return session != nullptr && session->magic == kMapSessionMagic; }

// Fills the Reserved slot, so calling it returns an error instead of jumping through a null
// pointer.
ObjMgrStatus ReservedOperation() { return OBJMGR_BAD_PARAMETER; }

MapApi mapApiTable = {
    .ops =
        {
            .OpenSession = MapOpenSession,
            .CloseSession = MapCloseSession,
            .GetInstance = ObjMgrGetInstance,
            .CreateInstance = ObjMgrCreateInstance,
            .DeleteInstance = ObjMgrDeleteInstance,
            .ModifyInstance = ObjMgrModifyInstance,
            .EnumerateInstances = ObjMgrEnumerateInstances,
            .EnumerateInstanceNames = ObjMgrEnumerateInstanceNames,
            .GetProperty = ObjMgrGetProperty,
            .SetProperty = ObjMgrSetProperty,
            .InvokeMethod = ObjMgrInvokeMethod,
            .Reserved = ReservedOperation,
            .GetPropertyQualifier = ObjMgrGetPropertyQualifier,
            .GetClassProperty = ObjMgrGetClassProperty,
            .InstanceInit = InstanceInit,
            .InstanceListInit = InstanceListInit,
            .NameListInit = NameListInit,
            .ValidateProperty = ObjMgrValidateProperty,
            .InstanceGetPropertyValue = InstanceGetPropertyValue,
            .SetAuthContext = MapSetAuthContext,
        },
    .interfaceMode = 2,
};
// Ensures 20 pointers without padding, so interfaceMode follows at offset 80 with 4-byte pointers
// or 160 with 8-byte ones.
static_assert(sizeof(MapApiTable) == 20 * sizeof(void (*)()));

}  // namespace

MapApi* MapGetApiTable() { return &mapApiTable; }
bool MapIsInitialized() { return bMapInitialized; }

// Starts the layers in order: memory, syscore, object manager. If one fails, those already started
// are stopped in reverse and the flag stays false, so a later call can try again.
ObjMgrStatus MapInit() {
  if (bMapInitialized) return OBJMGR_OK;
  const uint32_t start = SysGetTickMs();
  if (MemMgrInit() != 0) return OBJMGR_MEMMGR_CREATE_FAILED;
  const uint32_t syscore = SyscoreInit();
  if (syscore != SYSCORE_SUCCESS) {
    MemMgrUninit();
    // The syscore code is passed on as it is, so a caller may receive a value from that layer's
    // own set.
    return syscore;
  }
  const ObjMgrStatus status = ObjMgrInit();
  if (status != OBJMGR_OK) {
    SyscoreUninit();
    MemMgrUninit();
    return status;
  }
  SysSleepMs(kMapSettleMs);
  bMapInitialized = true;
  QEL_TRACE_DEBUG("MAP Initialized, time to init = %u milliseconds\n", unsigned(SysElapsedMs(start)));
  return OBJMGR_OK;
}

ObjMgrStatus MapUninit() {
  if (!bMapInitialized) {
    QEL_TRACE_DEBUG("MAP is not initialized, exiting...\n");
    return OBJMGR_OK;
  }
  const uint32_t start = SysGetTickMs();
  // The reverse of the start order, so that the memory pools go last.
  ObjMgrUninit();
  SyscoreUninit();
  MemMgrUninit();
  bMapInitialized = false;
  QEL_TRACE_DEBUG("MAP Uninitialized, time to uninit = %u milliseconds\n", unsigned(SysElapsedMs(start)));
  return OBJMGR_OK;
}

ObjMgrStatus MapOpenSession(MapSession** out) {
  // Every start failure becomes OBJMGR_FAILED; call MapInit directly to see the detailed status.
  if (MapInit() != OBJMGR_OK) return OBJMGR_FAILED;
  if (out == nullptr) return OBJMGR_BAD_PARAMETER;
  auto* session = static_cast<MapSession*>(MemMgrAlloc(sizeof(MapSession)));
  if (session == nullptr) return OBJMGR_NO_MEMORY;
  session->magic = kMapSessionMagic;
  // Sessions share this one context by pointer, so a change to it shows in every session that has
  // not been given its own.
  session->authContext = &qelAuthContext;
  *out = session;
  return OBJMGR_OK;
}

ObjMgrStatus MapCloseSession(MapSession* session) {
  if (!ValidSession(session)) return OBJMGR_BAD_PARAMETER;
  MemMgrFree(session);
  return OBJMGR_OK;
}

ObjMgrStatus MapSetAuthContext(MapSession* session, AuthContext* context) {
  if (!ValidSession(session)) return OBJMGR_BAD_PARAMETER;
  // Only the pointer is kept, so the context must outlive its use by the session. A null context
  // is stored too.
  session->authContext = context;
  return OBJMGR_OK;
}
