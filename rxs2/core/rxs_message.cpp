#include "rxs2/core/rxs_message.h"

#include <cstring>
#include <memory>

#include "rxs2/core/rxs_hash_table.h"
#include "rxs2/core/rxs_string.h"

namespace RXS {

namespace {

using Table = tRXSOrderedHashTable<tRXSMessage *, 64>;
Table *g_table = nullptr;
uint32_t g_users = 0;

enum MessageIndex : uint32_t {
#define RXS_MESSAGE(id, text) k##id,
#include "rxs2/core/rxs_message_list.inc"
#undef RXS_MESSAGE
  kMessageCount
};

struct Records {
  // Built in order, destroyed in reverse.
  std::unique_ptr<tRXSMessage> items[kMessageCount];
  const tRXSMessage *pointers[kMessageCount];
  Records() {
    uint32_t i = 0;
#define RXS_MESSAGE(id, text) items[i] = std::make_unique<tRXSMessage>(u## #id, text), pointers[i] = items[i].get(), ++i;
#include "rxs2/core/rxs_message_list.inc"
#undef RXS_MESSAGE
  }
  ~Records() {
    for (uint32_t i = kMessageCount; i-- > 0;) items[i].reset();
  }
};

Records &AllRecords() {
  static Records records;
  return records;
}

}  // namespace

tRXSMessage::tRXSMessage(const char16_t *id, const char16_t *text) : id_(nullptr), defaultText_(text) {
  if (!g_table) {
    g_table = new Table;
    g_users = 1;
  } else {
    ++g_users;
  }
  id_ = id;
  tRXSMessageTable::Register(id, this);
}

tRXSMessage::~tRXSMessage() {
  if (id_ && g_table) tRXSMessageTable::Unregister(id_);
  delete[] replacement_;
  replacement_ = nullptr;
  if (g_users > 0 && --g_users == 0) {
    delete g_table;
    g_table = nullptr;
  }
}

void tRXSMessage::SetReplacementText(const char16_t *text) {
  delete[] replacement_;
  replacement_ = nullptr;
  if (!text) return;
  size_t n = TextLength(text);
  replacement_ = new char16_t[n + 1];
  std::memcpy(replacement_, text, (n + 1) * 2);
}

void tRXSMessageTable::Register(const char16_t *id, tRXSMessage *record) {
  if (!g_table) return;
  tRXSString key(id);
  g_table->Add(key.Record(), HashString(key.Record()), record);
}

void tRXSMessageTable::Unregister(const char16_t *id) {
  if (!g_table) return;
  tRXSString key(id);
  g_table->Remove(key.Record(), HashString(key.Record()));
}

tRXSMessage *tRXSMessageTable::Lookup(const char16_t *id) {
  AllRecords();
  if (!g_table) return nullptr;
  tRXSString key(id);
  auto *e = g_table->Find(key.Record(), HashString(key.Record()));
  return e ? e->Val : nullptr;
}

bool tRXSMessageTable::Exists() { return g_table != nullptr; }
uint32_t tRXSMessageTable::UserCount() { return g_users; }
uint32_t tRXSMessageTable::EntryCount() { return g_table ? g_table->Count() : 0; }

#define RXS_MESSAGE(id, text) \
  const tRXSMessage &id() { return *AllRecords().items[k##id]; }
#include "rxs2/core/rxs_message_list.inc"
#undef RXS_MESSAGE

const tRXSMessage *const *AllMessages() { return AllRecords().pointers; }
uint32_t MessageCount() { return kMessageCount; }

}  // namespace RXS
