// The script values a context has handed to compiled register-machine code as raw words. A
// word is trusted only while it stands in this table: compiled images are game data and may
// hold any number, so every value word a native reads is looked up here first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

namespace Calmeth {

class CMContext;
class CMFunctionPrototype;
class CMObject;

class CMValueWords {
 public:
  CMValueWords() = default;
  // Drops the table's references and those compiled code never gave back.
  ~CMValueWords();
  CMValueWords(const CMValueWords &) = delete;
  CMValueWords &operator=(const CMValueWords &) = delete;

  // The value's word (0 for null) for a result that carries one reference for compiled code.
  // The table keeps one reference of its own, so the address cannot come back as another
  // value while the word is live.
  uint64_t HandOut(CMContext *ctx, CMObject *value);
  // The same for a value compiled code is only lent (arguments, this): it holds no reference.
  uint64_t Lend(CMContext *ctx, CMObject *value);
  // Compiled code takes one more reference, or gives one back; giving back more than it holds
  // is refused (false), so unbalanced code cannot free what others hold.
  void AddCodeReference(CMObject *value);
  bool TakeCodeReference(CMObject *value);
  // The value a word stands for; null for 0 and for every word never handed out.
  CMObject *Resolve(uint64_t word) const;
  // Function prototypes compiled code may call by address.
  void AllowPrototype(const CMFunctionPrototype *prototype);
  const CMFunctionPrototype *ResolvePrototype(uint64_t word) const;
  // Source groups of the code the context runs: the places compiled code may name.
  void AllowGroup(const void *group);
  bool IsKnownGroup(uint64_t word) const;
  size_t GetCount() const { return values_.size(); }
  // Drops the values compiled code holds no reference to and nothing but this table holds.
  void Prune(CMContext *ctx);

 private:
  // Each value with the references compiled code holds to it.
  std::unordered_map<CMObject *, uint64_t> values_;
  uint64_t Enter(CMContext *ctx, CMObject *value, uint64_t codeReferences);
  std::unordered_set<const CMFunctionPrototype *> prototypes_;
  std::unordered_set<const void *> groups_;
  size_t pruneAt_ = 1024;
};

}  // namespace Calmeth
