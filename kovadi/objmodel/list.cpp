// Lists whose nodes and payloads come from the memory pools.
#include "objmodel/list.h"

#include "objmodel/memmgr.h"

// Keeps payloads in linked lists, with one pool block for the node and one for the payload. A
// failed payload allocation releases the node and leaves the list unchanged. The new node's next
// is not set here, so MemMgrAlloc must return zeroed memory.
void* ListAppendNew(ListNode** list, uint32_t size) {
  if (list == nullptr) return nullptr;
  auto* node = static_cast<ListNode*>(MemMgrAlloc(sizeof(ListNode)));
  if (node == nullptr) return nullptr;
  void* payload = MemMgrAlloc(size);
  if (payload == nullptr) {
    MemMgrFree(node);
    return nullptr;
  }
  node->payload = payload;
  ListNode** tail = list;
  while (*tail != nullptr) tail = &(*tail)->next;
  *tail = node;
  return payload;
}

uint32_t ListRemove(ListNode** list, ListNode* node) {
  if (list == nullptr || node == nullptr) return 1;
  // Walking the links instead of the nodes lets the head be removed like any other node.
  for (ListNode** link = list; *link != nullptr; link = &(*link)->next) {
    if (*link != node) continue;
    *link = node->next;
    MemMgrFree(node->payload);
    MemMgrFree(node);
    return 0;
  }
  return 1;
}

ListNode* ListFindPayload(ListNode* list, const void* payload) {
  for (; list != nullptr; list = list->next) {
    if (list->payload == payload) return list;
  }
  return nullptr;
}
