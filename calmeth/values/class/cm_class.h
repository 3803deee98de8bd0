// A script class object: a namespace whose own members are the class's statics, holding its
// name, base class and interfaces, method table, constructor and finalizer, and the template
// new instances are cloned from. The class operations let each class family plug in how its
// instances are made, defaulted, accepted and cast.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "calmeth/values/member/cm_script_owner.h"
#include "calmeth/values/objects/cm_namespace.h"

namespace Calmeth {

class CMDocComment;
class CMInstanceLayout;

class CMClass : public CMNamespace {
  BSL_DECLARE_RUNTIME_CLASS(CMClass)

 public:
  // The enclosing namespace becomes the scope object (counted); the outer one is taken over.
  CMClass(CMClass *metaClass, const wchar_t *name, CMObject *enclosing = nullptr,
          int32_t flags = 0, CMObject *outer = nullptr);
  ~CMClass() override;

  const wchar_t *GetWideName() { return name_.GetWideCharArray(); }
  const SSystem::SString &GetName() const { return name_; }
  SSystem::SString GetFullName() const;
  bool IsInitialized() const { return initialized_ != 0; }
  CMClass *GetBaseClass() const { return base_; }
  uint32_t GetInterfaceCount() const { return static_cast<uint32_t>(interfaces_.size()); }
  CMClass *GetInterface(uint32_t i) const { return i < interfaces_.size() ? interfaces_[i] : nullptr; }
  CMClass *GetEnclosingClass() const { return enclosing_; }
  CMObject *GetInstanceTemplate() const { return template_; }
  // Consumed; the previous template is released.
  void SetInstanceTemplate(CMContext *ctx, CMObject *instanceTemplate);
  // The compact instances' layout of the template as it stands, with a reference for the
  // caller; null when instances are copies of the template (no template, or one of another
  // form).
  CMInstanceLayout *TakeInstanceLayout(CMContext *ctx);
  // The template's values changed in place: the next instance takes a new layout.
  void ForgetInstanceLayout() { layout_.store(nullptr, std::memory_order_release); }
  CMScriptOwner &GetMethodTable() { return methods_; }
  CMFunctionObject *GetConstructor() const { return constructor_; }
  CMFunctionObject *GetFinalizer() const { return finalizer_; }
  // A finalizer other than the root class's empty one, which is none to call.
  bool HasFinalizerToCall() const;
  void SetFinalizer(CMFunctionObject *function);
  CMClass *GetCachedArrayClass() const { return arrayClass_; }
  void SetCachedArrayClass(CMClass *cls);
  CMClass *GetCachedHashMapClass() const { return hashMapClass_; }
  void SetCachedHashMapClass(CMClass *cls);

  // True for this class, its bases and the interfaces of any of them.
  bool IsDerivedFrom(const CMClass *cls) const;
  bool IsDerivedFromName(const wchar_t *name) const;

  // Set-up; errors go to the context's pending exception.
  void SetBaseClass(CMContext *ctx, CMClass *base);
  void AddInterface(CMContext *ctx, CMClass *interface, bool strict);
  // Takes over the prototype; the overload index it got.
  uint32_t AddMethodPrototype(CMContext *ctx, const wchar_t *name, CMFunctionPrototype *prototype,
                              bool replace);
  // One overload from texts: result type ("int[]", null for void) and prototype ("String s,
  // int n = 0"); the prototype (owned by the method) or null when a text was refused, the
  // reasons reported to the tracer.
  CMFunctionPrototype *DeclareMethod(CMContext *ctx, SSystem::SParserErrorInterface *tracer,
                                     const wchar_t *name, const wchar_t *resultType,
                                     const wchar_t *prototypeText, const CMParenthesis *body,
                                     CMNativeCallback callback, void *callbackValue, uint32_t flags,
                                     const wchar_t *doc);
  // Consumed.
  void SetMethodObject(CMContext *ctx, const wchar_t *name, CMFunctionObject *function);
  const SSystem::SString *AddDocumentation(const wchar_t *text);
  uint32_t GetDocumentationCount() const { return static_cast<uint32_t>(documentation_.size()); }
  const SSystem::SString *GetDocumentationAt(uint32_t i) const {
    return i < documentation_.size() ? documentation_[i].get() : nullptr;
  }
  // The comment that documents the declaring statement (held by its script), or null.
  const CMDocComment *GetDocRecord() const { return docRecord_; }
  void SetDocRecord(const CMDocComment *doc) { docRecord_ = doc; }
  // Declared "class native Name".
  bool IsNativeClass() const { return nativeClass_; }
  void SetNativeClass(bool native) { nativeClass_ = native; }
  // A method by name, with one reference for the caller; null when there is none.
  CMFunctionObject *FindMethodFunction(const wchar_t *name);
  // The body of the root class's "finalize": it does nothing, so a finalizer that is this
  // alone is none to call when a value goes.
  static CMObject *EmptyFinalize(CMContext *ctx, void *callbackValue, CMObject *thisValue, CMObject **arguments,
                                 uint32_t count);

  // The class operations.
  virtual void Initialize(CMContext *ctx);
  virtual void DeclareMembers(CMContext *ctx);
  virtual void FinishLayout(CMContext *ctx);
  virtual bool CastNativeObject(BSLObject *object);
  virtual CMObject *NewInstance(CMContext *ctx, CMObject *arguments);
  // The instance NewInstance makes before its constructor runs (one reference).
  CMObject *NewBareInstance(CMContext *ctx);
  // `new` without arguments where that runs no script code, so that an instance let go of
  // unseen leaves nothing a script could see; null, nothing made, where it would run some.
  virtual CMObject *NewInstanceWithoutScript(CMContext *ctx);
  virtual CMObject *NewDefaultValue(CMContext *ctx);
  virtual bool AcceptsValue(CMObject *value, bool explicitCast);
  virtual CMObject *CastObject(CMContext *ctx, CMObject *value, bool explicitCast);
  virtual void WriteDeclaration(CMContext *ctx, SSystem::SString &out);
  virtual void WriteStaticDeclarations(CMContext *ctx, SSystem::SString &out);
  virtual void WriteMemberDeclarations(CMContext *ctx, SSystem::SString &out);
  virtual void WriteMethodDeclarations(CMContext *ctx, SSystem::SString &out);
  virtual void ReleaseMembers();
  // Array classes answer true (their default values are written without "()").
  virtual bool IsArrayClass() const { return false; }

  // Declaration texts.
  static void FormatMemberDeclaration(CMContext *ctx, SSystem::SString &out, const wchar_t *name,
                                      CMObject *value, uint32_t extraFlags);
  static SSystem::SString FormatModifiers(uint32_t flags);
  static SSystem::SString FormatInitialValue(CMObject *value);
  static void AppendIndented(SSystem::SString &out, const SSystem::SString &text,
                             const wchar_t *prefix);

  const wchar_t *GetScriptClassName() override;
  CMObject *IsInstanceOfName(const wchar_t *className) override;
  CMObject *IsInstanceOf(CMClass *cls) override;
  CMObject *Clone(CMContext *ctx) override;
  CMObject *CloneDeep(CMContext *ctx) override;
  void ResetForReuse(CMContext *ctx) override;
  CMObject *GetMember(CMContext *ctx, const wchar_t *name) override;
  CMObject *DefineMember(CMContext *ctx, const wchar_t *name, CMObject *value) override;

  uint8_t declarationMark = 0;

 private:
  bool Reaches(const CMClass *cls, int32_t depth) const;
  bool ReachesName(const wchar_t *name, int32_t depth) const;
  CMObject *LookUp(CMContext *ctx, const wchar_t *name, int32_t depth);
  // Constructor and finalizer read back from the method table.
  void PickSpecialMethods();
  void DropLinks(CMContext *ctx, bool cachedClasses);

  uint8_t initialized_ = 0;
  SSystem::SString name_;
  CMClass *enclosing_ = nullptr;
  CMClass *base_ = nullptr;
  std::vector<CMClass *> interfaces_;
  CMObject *template_ = nullptr;
  // The layout of the template (null: none taken since it changed); every layout made stays
  // until the class goes, so that a reader between a look and its reference never meets a
  // freed one.
  std::atomic<CMInstanceLayout *> layout_{nullptr};
  std::vector<CMInstanceLayout *> layouts_;
  CMScriptOwner methods_;
  // Where a method name was last found in the table, by the name's address: a call site
  // asks for the same name text every time. Only a hint, checked against the entry's name.
  static constexpr uint32_t kMethodMemoCount = 16;
  std::atomic<uint32_t> methodMemo_[kMethodMemoCount] = {};
  CMFunctionObject *constructor_ = nullptr;
  CMFunctionObject *finalizer_ = nullptr;
  CMClass *arrayClass_ = nullptr;
  CMClass *hashMapClass_ = nullptr;
  std::vector<std::unique_ptr<SSystem::SString>> documentation_;
  const CMDocComment *docRecord_ = nullptr;
  bool nativeClass_ = false;
};

}  // namespace Calmeth
