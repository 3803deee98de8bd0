// The code tree the interpreter walks: literals, reserved words, operators, symbols and
// bracket groups that own their children.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/bsl_object.h"
#include "system/string/s_string.h"

namespace Calmeth {

class CMClass;
class CMDocComment;
class CMObject;

class CMCode : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(CMCode)

 public:
  enum Kind : uint32_t {
    kindLiteral = 0,
    kindControl = 1,
    kindOperator = 2,
    kindParenthesis = 3,
    kindSymbol = 4,
  };

  ~CMCode() override = default;
  CMCode(const CMCode &) = delete;
  CMCode &operator=(const CMCode &) = delete;

  uint32_t GetKind() const { return kind_; }
  // UTF-16 index into the text of the cursor that made the node.
  uint64_t GetPosition() const { return position_; }
  void SetPosition(uint64_t position) { position_ = position; }
  // Not owned: the record lives in the script that made it.
  CMDocComment *GetDocumentation() const { return documentation_; }
  void SetDocumentation(CMDocComment *doc) { documentation_ = doc; }

 protected:
  CMCode(uint32_t kind, uint64_t position) : kind_(kind), position_(position) {}

 private:
  uint32_t kind_;
  uint64_t position_;
  CMDocComment *documentation_ = nullptr;
};

class CMCodeLiteral : public CMCode {
  BSL_DECLARE_RUNTIME_CLASS(CMCodeLiteral)

 public:
  // Takes over the caller's reference of value.
  CMCodeLiteral(CMObject *value, uint64_t position) : CMCode(kindLiteral, position), value_(value) {}
  ~CMCodeLiteral() override;
  CMObject *GetValue() const { return value_; }

 private:
  CMObject *value_;
};

class CMCodeControl : public CMCode {
  BSL_DECLARE_RUNTIME_CLASS(CMCodeControl)

 public:
  CMCodeControl(uint32_t code, uint64_t position) : CMCode(kindControl, position), code_(code) {}
  uint32_t GetCode() const { return code_; }

 private:
  uint32_t code_;
};

class CMCodeOperator : public CMCode {
  BSL_DECLARE_RUNTIME_CLASS(CMCodeOperator)

 public:
  CMCodeOperator(uint32_t code, uint64_t position) : CMCode(kindOperator, position), code_(code) {}
  uint32_t GetCode() const { return code_; }

 private:
  uint32_t code_;
};

// Whether a node is the operator of this code (null or another kind of node is not).
inline bool IsOperator(const CMCode *node, uint32_t code) {
  return node != nullptr && node->GetKind() == CMCode::kindOperator &&
         static_cast<const CMCodeOperator *>(node)->GetCode() == code;
}

class CMCodeSymbol : public CMCode {
  BSL_DECLARE_RUNTIME_CLASS(CMCodeSymbol)

 public:
  CMCodeSymbol(const SSystem::SString &name, uint64_t position);
  ~CMCodeSymbol() override;
  const SSystem::SString &GetName() const { return name_; }
  // The name as wide text, made once with the node: lookups run on every evaluation and
  // must not convert it each time. Null for an empty name.
  const wchar_t *GetWideName() const { return wide_; }
  // One word of ASCII letters, digits and underscores: no path to walk, so what class it
  // names depends on the machine's members and registry alone.
  bool IsPlainWord() const { return plainWord_; }

  // The class (or null) the name gave on a machine whose member and registry versions were
  // these; the lookup runs at nearly every statement. Threads running the same code share
  // the record, made at the first use (most names never look for a class): a read that
  // meets a write in progress is a miss.
  bool GetCachedClass(const void *machine, uint64_t members, uint64_t registry, CMClass *&cls) const;
  void SetCachedClass(const void *machine, uint64_t members, uint64_t registry, CMClass *cls) const;

 private:
  struct ClassCache {
    std::atomic<uint64_t> sequence{0};  // odd while written
    std::atomic<const void *> machine{nullptr};
    std::atomic<uint64_t> members{0};
    std::atomic<uint64_t> registry{0};
    std::atomic<CMClass *> cls{nullptr};
  };

  SSystem::SString name_;
  const wchar_t *wide_ = nullptr;  // the name's own wide copy, made in the constructor
  bool plainWord_ = false;
  mutable std::atomic<ClassCache *> classCache_{nullptr};
};

class CMParenthesis : public CMCode {
  BSL_DECLARE_RUNTIME_CLASS(CMParenthesis)

 public:
  // Bracket kinds; a whole script is -1.
  static constexpr int32_t kRound = 0;
  static constexpr int32_t kSquare = 1;
  static constexpr int32_t kCurly = 2;
  static constexpr int32_t kScript = -1;

  CMParenthesis(CMParenthesis *parent, int32_t bracket, uint64_t position)
      : CMCode(kindParenthesis, position), parent_(parent), bracket_(bracket) {}
  ~CMParenthesis() override;

  CMParenthesis *GetParent() const { return parent_; }
  int32_t GetBracketKind() const { return bracket_; }
  uint32_t GetChildCount() const { return count_; }
  CMCode *GetChildAt(uint32_t index) const { return index < count_ ? children_[index] : nullptr; }
  CMCode *GetLastChild() const { return count_ > 0 ? children_[count_ - 1] : nullptr; }
  // The group takes ownership.
  void AppendChild(CMCode *child);

 private:
  CMParenthesis *parent_;
  int32_t bracket_;
  CMCode **children_ = nullptr;
  uint32_t count_ = 0;
  uint32_t capacity_ = 0;
};

}  // namespace Calmeth
