// One overload of a function: its typed parameters with names and defaults, its result class
// and what runs when it is called.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/bsl_object.h"
#include "calmeth/interpreter/functions/cm_native_callback.h"
#include "system/string/s_string.h"

namespace SSystem {
class SParserErrorInterface;
}

namespace Calmeth {

class CMClass;
class CMCodeStream;
class CMContext;
class CMFunctionObject;
class CMObject;


// The overload bits.
enum CMPrototypeFlag : uint32_t {
  kProtoVariadic = 0x1,
  kProtoSynchronized = 0x10,
  kProtoConst = 0x20,
  kProtoAbstract = 0x40,
  kProtoProtected = 0x100,
  kProtoPrivate = 0x200,
};

class CMFunctionPrototype : public BSLObject {
  BSL_DECLARE_RUNTIME_CLASS(CMFunctionPrototype)

 public:
  CMFunctionPrototype() = default;
  // Defaults and the closure gain a reference each.
  CMFunctionPrototype(const CMFunctionPrototype &other);
  CMFunctionPrototype &operator=(const CMFunctionPrototype &) = delete;
  ~CMFunctionPrototype() override;

  // The parameter list of a text ("String fmt, int n = 0, ..."); null is no parameters.
  // 0 read, 1 a malformed list (reported to the tracer; what was read stays).
  int32_t ParseText(CMContext *ctx, const wchar_t *text, SSystem::SParserErrorInterface *tracer);
  // The same over the nodes of a parameter group; defaults are evaluated in ctx.
  int32_t ParseStream(CMContext *ctx, CMCodeStream &stream, SSystem::SParserErrorInterface *tracer);
  void ClearParameters();

  // A parameter without default; cls null is untyped.
  void AddParameter(CMClass *cls, const wchar_t *name);
  // Default of parameter index, consumed; the list grows to cover it.
  void SetDefaultValue(uint32_t index, CMObject *value);

  uint32_t GetParameterCount() const { return static_cast<uint32_t>(classes_.size()); }
  CMClass *GetParameterClass(uint32_t i) const { return i < classes_.size() ? classes_[i] : nullptr; }
  CMObject *GetDefaultValue(uint32_t i) const { return i < defaults_.size() ? defaults_[i] : nullptr; }
  uint32_t GetDefaultCount() const { return static_cast<uint32_t>(defaults_.size()); }
  const SSystem::SString *GetParameterName(uint32_t i) const { return i < names_.size() ? &names_[i] : nullptr; }
  // The same name as wide text, made with the list: every call binds its parameters by it.
  const wchar_t *GetParameterWideName(uint32_t i) const {
    return i < wideNames_.size() ? wideNames_[i].c_str() : nullptr;
  }

  // Same count, same variadic bit, the same class at every position.
  bool HasSameParameters(const CMFunctionPrototype &other) const;
  // Whether the arguments fit: count, defaults for the rest, each accepted by its class.
  bool Accepts(CMObject **arguments, uint32_t count) const;

  // The list as declarations show it: "String fmt, int n = 0, ...".
  SSystem::SString ToText() const;

  // Takes over the caller's reference.
  void SetClosure(CMObject *closure);
  CMObject *GetClosure() const { return closure_; }
  void ReleaseClosure();
  // Tells this prototype from every other made in the process, one at the same address
  // after this one's end included: caches of compiled bodies are keyed by it.
  uint64_t GetSerial() const { return serial_; }

  uint32_t flags = 0;
  CMClass *resultClass = nullptr;
  const void *body = nullptr;
  int64_t codeAddress = -1;
  CMNativeCallback callback = nullptr;
  void *callbackValue = nullptr;
  CMClass *ownerClass = nullptr;
  CMFunctionObject *function = nullptr;
  const SSystem::SString *documentation = nullptr;

 private:
  std::vector<CMClass *> classes_;
  std::vector<SSystem::SString> names_;
  std::vector<std::wstring> wideNames_;
  // Appends a name to both lists.
  void AddName(const SSystem::SString &name);
  std::vector<CMObject *> defaults_;
  CMObject *closure_ = nullptr;
  uint64_t serial_ = NextSerial();
  static uint64_t NextSerial();
};

}  // namespace Calmeth
