// The declarations a class's DeclareMembers makes: methods, constructors and static functions
// backed by native callbacks, constants, nested classes and the removal of inherited entries.
// Texts that do not parse drop that one declaration; their reasons go to a quiet tracer.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "calmeth/interpreter/functions/cm_native_callback.h"
#include "system/string/s_parser_error_interface.h"

namespace Calmeth {

class CMClass;
class CMContext;
class CMFunctionPrototype;
class CMObject;

// Overload flags a declaration may give.
constexpr uint32_t kNativeConst = 0x20;
constexpr uint32_t kNativeProtected = 0x100;

class CMNativeDeclarer {
 public:
  CMNativeDeclarer(CMContext *ctx, CMClass *cls) : ctx_(ctx), class_(cls) {}

  // An instance method; a null result type declares void. The prototype, or null when refused.
  CMFunctionPrototype *Method(const wchar_t *name, const wchar_t *resultType, const wchar_t *prototype,
                              CMNativeCallback callback, uint32_t flags = 0, const wchar_t *doc = nullptr);
  // An "<init>" overload.
  CMFunctionPrototype *Constructor(const wchar_t *prototype, CMNativeCallback callback);
  // A static function of the class.
  CMFunctionPrototype *Function(const wchar_t *name, const wchar_t *resultType, const wchar_t *prototype,
                                CMNativeCallback callback, const wchar_t *doc = nullptr);
  // A constant member: value consumed. A second definition keeps the first and leaves nothing
  // pending.
  void Constant(const wchar_t *name, CMObject *value);
  void IntegerConstant(const wchar_t *name, int64_t value);
  // A nested class (consumed): set up at once and defined under its name, which records the
  // enclosing class.
  void NestedClass(CMClass *nested);
  // Inherited method-table entries of these names go before typed versions are declared.
  void RemoveMethods(std::initializer_list<const wchar_t *> names);

  CMContext *GetContext() const { return ctx_; }
  CMClass *GetClass() const { return class_; }

 private:
  void DropPending();

  CMContext *ctx_;
  CMClass *class_;
  SSystem::SParserErrorInterface tracer_;
};

}  // namespace Calmeth
