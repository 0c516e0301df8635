// Singly linked lists of pool nodes; new nodes go to the end.
#pragma once

#include <cstdint>

struct ListNode {
  void* payload;
  ListNode* next;
};

// A new zeroed payload of `size` bytes linked at the end of the list, or NULL.
void* ListAppendNew(ListNode** list, uint32_t size);
// Unlinks the node, frees its payload and the node: 0; 1 when not on the list.
uint32_t ListRemove(ListNode** list, ListNode* node);
// The node holding the payload, or NULL.
ListNode* ListFindPayload(ListNode* list, const void* payload);
