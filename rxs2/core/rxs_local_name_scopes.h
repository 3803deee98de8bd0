// Numbers the local variables of one function in nested block scopes and learns its frame size.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace RXS {

class LocalNameScope {
 public:
  // Does nothing when the scope already holds the name; else takes the first free slot.
  void Declare(const char16_t *name);
  int32_t Base() const { return base_; }
  int32_t SlotCount() const { return int32_t(slots_.size()); }

  int32_t *BaseOut = nullptr;
  int32_t *SizeOut = nullptr;

 private:
  friend class LocalNameScopes;
  // A null entry is a free slot.
  std::vector<std::unique_ptr<std::u16string>> slots_;
  int32_t base_ = 0;
};

class LocalNameScopes {
 public:
  LocalNameScopes() = default;
  ~LocalNameScopes();
  LocalNameScopes(const LocalNameScopes &) = delete;
  LocalNameScopes &operator=(const LocalNameScopes &) = delete;

  void Open();
  void Close();
  // Declares in the innermost scope; nothing while no scope is open.
  void Declare(const char16_t *name);
  // Slot number, or -1.
  int32_t Find(const char16_t *name) const;
  void Forget(const char16_t *name);

  LocalNameScope *Innermost() { return scopes_.empty() ? nullptr : scopes_.back().get(); }
  int32_t Count() const { return int32_t(scopes_.size()); }
  int32_t MaxSlots() const { return maxSlots_; }
  int32_t CurrentBase() const { return currentBase_; }
  int32_t *MaxSlotsOut = nullptr;

 private:
  int32_t TotalSlots() const;
  std::vector<std::unique_ptr<LocalNameScope>> scopes_;
  int32_t maxSlots_ = 0;
  int32_t currentBase_ = 0;
};

}  // namespace RXS
