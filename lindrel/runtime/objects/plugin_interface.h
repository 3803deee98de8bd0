// The C tables through which native plug-ins see script objects: the object table BVS_OBJECT
// (one per object, inside a block the object owns: owner word, a zero word, then the table)
// and the file table handed to a plug-in's Save, Load and DumpObject. Layouts are shared with
// plug-ins and fixed.
#pragma once

#include <cstddef>
#include <cstdint>

class BSLFileObject;
class BVSObject;
class BVSContextServices;

extern "C" {

struct BVS_OBJECT;
struct BVS_FILE;

struct BVS_OBJECT {
  void *reserved0;
  void (*Release)(BVS_OBJECT *self);
  void *(*QueryInterface)(BVS_OBJECT *self, const wchar_t *id);
  const wchar_t *(*GetTypeName)(BVS_OBJECT *self);
  BVS_OBJECT *(*IsTypeOf)(BVS_OBJECT *self, const wchar_t *name);
  BVS_OBJECT *(*Duplicate)(BVS_OBJECT *self);
  const char *(*Assign)(BVS_OBJECT *self, void *context, BVS_OBJECT *source);
  const char *(*UnaryOperation)(BVS_OBJECT *self, void *context, uint32_t code);
  const char *(*BinaryOperation)(BVS_OBJECT *self, void *context, uint32_t code,
                                 BVS_OBJECT *operand);
  const char *(*Compare)(BVS_OBJECT *self, void *context, int32_t *truth, uint32_t code,
                         BVS_OBJECT *operand);
  const char *(*ResolveElementIndex)(BVS_OBJECT *self, int32_t *index, int32_t subscript);
  const char *(*ResolveElementName)(BVS_OBJECT *self, int32_t *index, const wchar_t *name);
  BVS_OBJECT *(*GetElementAt)(BVS_OBJECT *self, int32_t index);
  BVS_OBJECT *(*SetElementAt)(BVS_OBJECT *self, int32_t index, BVS_OBJECT *value);
  const char *(*ResolveMemberFunction)(BVS_OBJECT *self, void *context, int32_t *index,
                                       const wchar_t *name);
  const char *(*InvokeMemberFunction)(BVS_OBJECT *self, void *context, int32_t index,
                                      BVS_OBJECT **arguments, uint32_t count);
  void (*LinkChildren)(BVS_OBJECT *self);
  void (*NotifyReferences)(BVS_OBJECT *self, void *context);
  const char *(*CommitAllReference)(BVS_OBJECT *self, void *context);
  const char *(*Save)(BVS_OBJECT *self, BVS_FILE *file, void *context);
  const char *(*Load)(BVS_OBJECT *self, BVS_FILE *file, void *context);
  const char *(*DumpObject)(BVS_OBJECT *self, BVS_FILE *file, uint32_t level, void *context);
  void *reserved176[11];
};

struct BVS_FILE {
  void (*Release)(BVS_FILE *self);
  uint32_t (*Read)(BVS_FILE *self, void *buffer, uint32_t length);
  uint32_t (*Write)(BVS_FILE *self, const void *buffer, uint32_t length);
  uint64_t (*GetLength)(BVS_FILE *self);
  uint64_t (*Seek)(BVS_FILE *self, int64_t offset, int32_t origin);
  uint64_t (*GetPosition)(BVS_FILE *self);
  int32_t (*SetEndOfFile)(BVS_FILE *self);
  uint64_t (*Reserved)(BVS_FILE *self);
  BSLFileObject *file;
  uint8_t owned;
};

}  // extern "C"

static_assert(offsetof(BVS_OBJECT, Release) == 8);
static_assert(offsetof(BVS_OBJECT, InvokeMemberFunction) == 120);
static_assert(offsetof(BVS_OBJECT, DumpObject) == 168);
static_assert(sizeof(BVS_OBJECT) == 264);
static_assert(offsetof(BVS_FILE, SetEndOfFile) == 48);
static_assert(offsetof(BVS_FILE, file) == 64);
static_assert(offsetof(BVS_FILE, owned) == 72);

// The block an object owns: the interface pointer handed out is &table, 16 bytes in.
struct BVSPluginBlock {
  BVSObject *owner;
  uintptr_t zero;
  BVS_OBJECT table;
};
static_assert(offsetof(BVSPluginBlock, table) == 16);

namespace BVSPlugin {

// A block whose entries call the owner's own operations.
BVSPluginBlock *CreateProgramBlock(BVSObject *owner);
// A block with the defaults of a plug-in object's new table (the plug-in fills it in).
BVSPluginBlock *CreateDefaultBlock(BVSObject *owner);
void FreeBlock(BVSPluginBlock *block);

// The object behind an interface pointer (the owner word 16 bytes before it); null stays null.
BVSObject *ObjectOf(BVS_OBJECT *interfacePointer);
// An object's interface pointer (its block made on first use); null stays null.
BVS_OBJECT *InterfaceOf(BVSObject *object);
// A context interface pointer has its context 16 bytes before it.
BVSContextServices *ContextOf(void *contextInterface);

// A file table over a file object, for the span of one call.
void FillFileTable(BVS_FILE &table, BSLFileObject *file, bool owned);
// The same for a table lent to one entry call on the caller's stack: its Release lets go of the
// file, never of the table.
void FillLentFileTable(BVS_FILE &table, BSLFileObject *file);

}  // namespace BVSPlugin
