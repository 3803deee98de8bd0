#include "lindrel/runtime/objects/plugin_interface.h"

#include <cstdlib>
#include <cstring>
#include <exception>
#include <vector>

#include "base/bsl_file_object.h"

#include "base/e_stream_buffer.h"
#include "lindrel/runtime/objects/bvs_object.h"
#include "lindrel/runtime/objects/plugin_object.h"

namespace BVSPlugin {

BVSObject *ObjectOf(BVS_OBJECT *interfacePointer) {
  if (interfacePointer == nullptr) return nullptr;
  return reinterpret_cast<BVSPluginBlock *>(reinterpret_cast<char *>(interfacePointer) -
                                            offsetof(BVSPluginBlock, table))
      ->owner;
}

BVS_OBJECT *InterfaceOf(BVSObject *object) {
  if (object == nullptr) return nullptr;
  BVSPluginBlock *block = object->GetPluginInterface();
  return block != nullptr ? &block->table : nullptr;
}

BVSContextServices *ContextOf(void *contextInterface) {
  if (contextInterface == nullptr) return nullptr;
  return *reinterpret_cast<BVSContextServices **>(static_cast<char *>(contextInterface) - 16);
}

namespace {

// The argument list a plug-in lends to a member call of a program object. The objects stay
// with the plug-in when the call returns, whichever way; when the call throws they go with
// the list, except the receiver (element 0), which the plug-in still reaches through its
// interface. An object passed twice is deleted once.
class LentArguments {
 public:
  explicit LentArguments(ObjectList &list) : list_(list), unwinding_(std::uncaught_exceptions()) {}
  LentArguments(const LentArguments &) = delete;
  LentArguments &operator=(const LentArguments &) = delete;
  ~LentArguments() {
    if (std::uncaught_exceptions() > unwinding_) DeleteArguments();
    list_.Clear();
  }

 private:
  void DeleteArguments() {
    BVSObject *receiver = list_.GetAt(0);
    for (uint32_t i = list_.count; i-- > 1;) {
      BVSObject *argument = list_.items[i];
      list_.items[i] = nullptr;
      if (argument == nullptr || argument == receiver) continue;
      bool again = false;
      for (uint32_t j = 1; j < i && !again; ++j) again = list_.items[j] == argument;
      if (!again) delete argument;
    }
  }

  ObjectList &list_;
  const int unwinding_;
};

// Program-side entries: each calls the owner's own operation.
void ProgramRelease(BVS_OBJECT *self) {
  BVSObject *owner = ObjectOf(self);
  if (owner == nullptr) return;
  delete owner;  // its destructor clears the owner word and frees the block
}
void *ProgramQueryInterface(BVS_OBJECT *self, const wchar_t *id) {
  BVSObject *owner = ObjectOf(self);
  return owner != nullptr ? owner->QueryInterface(id) : nullptr;
}
const wchar_t *ProgramGetTypeName(BVS_OBJECT *self) {
  BVSObject *owner = ObjectOf(self);
  return owner != nullptr ? owner->GetTypeName() : nullptr;
}
BVS_OBJECT *ProgramIsTypeOf(BVS_OBJECT *self, const wchar_t *name) {
  BVSObject *owner = ObjectOf(self);
  return owner != nullptr ? InterfaceOf(owner->IsTypeOf(name)) : nullptr;
}
BVS_OBJECT *ProgramDuplicate(BVS_OBJECT *self) {
  BVSObject *owner = ObjectOf(self);
  return owner != nullptr ? InterfaceOf(owner->Duplicate()) : nullptr;
}
const char *ProgramAssign(BVS_OBJECT *self, void *context, BVS_OBJECT *source) {
  return ObjectOf(self)->Assign(ContextOf(context), ObjectOf(source));
}
const char *ProgramUnary(BVS_OBJECT *self, void *context, uint32_t code) {
  return ObjectOf(self)->UnaryOperation(ContextOf(context), code);
}
const char *ProgramBinary(BVS_OBJECT *self, void *context, uint32_t code, BVS_OBJECT *operand) {
  return ObjectOf(self)->BinaryOperation(ContextOf(context), code, ObjectOf(operand));
}
const char *ProgramCompare(BVS_OBJECT *self, void *context, int32_t *truth, uint32_t code,
                           BVS_OBJECT *operand) {
  return ObjectOf(self)->Compare(ContextOf(context), truth, code, ObjectOf(operand));
}
const char *ProgramElementIndex(BVS_OBJECT *self, int32_t *index, int32_t subscript) {
  return ObjectOf(self)->ResolveElementIndex(index, subscript);
}
const char *ProgramElementName(BVS_OBJECT *self, int32_t *index, const wchar_t *name) {
  return ObjectOf(self)->ResolveElementName(index, name);
}
BVS_OBJECT *ProgramGetElement(BVS_OBJECT *self, int32_t index) {
  return InterfaceOf(ObjectOf(self)->GetElementAt(index));
}
BVS_OBJECT *ProgramSetElement(BVS_OBJECT *self, int32_t index, BVS_OBJECT *value) {
  return InterfaceOf(ObjectOf(self)->SetElementAt(index, ObjectOf(value)));
}
const char *ProgramResolveMember(BVS_OBJECT *self, void *context, int32_t *index,
                                 const wchar_t *name) {
  return ObjectOf(self)->ResolveMemberFunction(ContextOf(context), index, name);
}
const char *ProgramInvokeMember(BVS_OBJECT *self, void *context, int32_t index,
                                BVS_OBJECT **arguments, uint32_t count) {
  ObjectList list;
  LentArguments lent(list);
  for (uint32_t i = 0; i < count; ++i) {
    if (list.Add(ObjectOf(arguments[i])) < 0) return "定義されていないメンバ関数の呼び出しです。";
  }
  return ObjectOf(self)->InvokeMemberFunction(ContextOf(context), index, list);
}
void ProgramLinkChildren(BVS_OBJECT *self) { ObjectOf(self)->LinkChildren(); }
void ProgramNotify(BVS_OBJECT *self, void *context) {
  ObjectOf(self)->NotifyReferences(ContextOf(context));
}
const char *ProgramCommit(BVS_OBJECT *self, void *context) {
  return ObjectOf(self)->ResolveLoadedReferences(ContextOf(context));
}

const char *ProgramSave(BVS_OBJECT *self, BVS_FILE *file, void *context) {
  BVSPIFileInterface wrapper(file);
  return ObjectOf(self)->Serialize(&wrapper, ContextOf(context));
}
const char *ProgramLoad(BVS_OBJECT *self, BVS_FILE *file, void *context) {
  BVSPIFileInterface wrapper(file);
  return ObjectOf(self)->Deserialize(&wrapper, ContextOf(context));
}
const char *ProgramDump(BVS_OBJECT *self, BVS_FILE *file, uint32_t level, void *context) {
  EStreamBuffer out;
  const char *message = ObjectOf(self)->DumpObject(&out, level, ContextOf(context));
  std::vector<uint8_t> text(out.GetTotal());
  if (!text.empty()) out.Read(text.data(), out.GetTotal());
  if (file != nullptr && file->Write != nullptr) {
    file->Write(file, text.empty() ? nullptr : text.data(), static_cast<uint32_t>(text.size()));
  }
  return message;
}

}  // namespace

BVSPluginBlock *CreateProgramBlock(BVSObject *owner) {
  auto *block = static_cast<BVSPluginBlock *>(std::calloc(1, sizeof(BVSPluginBlock)));
  if (block == nullptr) return nullptr;
  block->owner = owner;
  BVS_OBJECT &t = block->table;
  t.Release = ProgramRelease;
  t.QueryInterface = ProgramQueryInterface;
  t.GetTypeName = ProgramGetTypeName;
  t.IsTypeOf = ProgramIsTypeOf;
  t.Duplicate = ProgramDuplicate;
  t.Assign = ProgramAssign;
  t.UnaryOperation = ProgramUnary;
  t.BinaryOperation = ProgramBinary;
  t.Compare = ProgramCompare;
  t.ResolveElementIndex = ProgramElementIndex;
  t.ResolveElementName = ProgramElementName;
  t.GetElementAt = ProgramGetElement;
  t.SetElementAt = ProgramSetElement;
  t.ResolveMemberFunction = ProgramResolveMember;
  t.InvokeMemberFunction = ProgramInvokeMember;
  t.LinkChildren = ProgramLinkChildren;
  t.NotifyReferences = ProgramNotify;
  t.CommitAllReference = ProgramCommit;
  t.Save = ProgramSave;
  t.Load = ProgramLoad;
  t.DumpObject = ProgramDump;
  return block;
}

void FreeBlock(BVSPluginBlock *block) { std::free(block); }

}  // namespace BVSPlugin
