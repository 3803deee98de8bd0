// The engine's error and diagnostic texts: one record per id, with its English default text
// and an optional replacement that takes its place.
#pragma once

#include <cstdint>

namespace RXS {

class tRXSMessage {
 public:
  tRXSMessage(const char16_t *id, const char16_t *text);
  ~tRXSMessage();
  tRXSMessage(const tRXSMessage &) = delete;
  tRXSMessage &operator=(const tRXSMessage &) = delete;

  // Read at the moment an error is raised; never cached.
  const char16_t *GetText() const { return replacement_ ? replacement_ : defaultText_; }
  const char16_t *GetId() const { return id_; }
  const char16_t *GetDefaultText() const { return defaultText_; }
  // Null drops the replacement.
  void SetReplacementText(const char16_t *text);

 private:
  const char16_t *id_;
  const char16_t *defaultText_;
  char16_t *replacement_ = nullptr;
};

class tRXSMessageTable {
 public:
  static void Register(const char16_t *id, tRXSMessage *record);
  static void Unregister(const char16_t *id);
  // The record registered under the id, or null.
  static tRXSMessage *Lookup(const char16_t *id);
  static bool Exists();
  static uint32_t UserCount();
  static uint32_t EntryCount();
};

// Every record of the engine, made and registered (in their listed order) on first use.
#define RXS_MESSAGE(id, text) const tRXSMessage &id();
#include "rxs2/core/rxs_message_list.inc"
#undef RXS_MESSAGE

// The records in registration order, and their number.
const tRXSMessage *const *AllMessages();
uint32_t MessageCount();

}  // namespace RXS
