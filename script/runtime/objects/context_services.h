// What script values need of the execution context that runs them: the temporary pools, the
// object stack, argument reading, object creation and saved-object records, the named-string
// table, naked-text reading, calls by name, the storage roots that saved references point
// into, and the stop of a running game. The execution context implements it; tests use a
// small double.
#pragma once

#include <atomic>
#include <cstdint>

#include "script/vm/objects/vm_object.h"

class BSLFileObject;
struct BSLSyncObject;
class BVSObject;
class EWideString;
struct ObjectList;

class BVSContextServices {
 public:
  // Pools keep at most this many objects of one kind.
  static constexpr uint32_t kPoolLimit = 128;

  virtual ~BVSContextServices();

  // The last pooled object of a pooled kind (1, 4, 5, 6, 8, 21), removed from its pool; null
  // when the pool is empty (the caller then allocates).
  virtual BVSObject *TakeTemporary(int32_t kind) = 0;
  // Gives a temporary back: Recycle, then the pool (or deletion); null is ignored.
  virtual void ReleaseTemporary(BVSObject *object) = 0;
  // Pushes a member function's result on the object stack.
  virtual void PushObject(BVSObject *object) = 0;
  // The text of argument `number` (through references; a non-String by its ToString); the
  // default (null: empty) beyond the count. Null, or the failure text.
  virtual const char *GetStringArgument(EWideString &out, const ObjectList &arguments,
                                        uint32_t number, const wchar_t *defaultText) = 0;
  // A new object of a type name, or null.
  virtual BVSObject *CreateObject(const wchar_t *typeName) = 0;
  // One object record (kind byte, type name for kind 0, body); null object writes 255.
  virtual const char *WriteObject(BSLFileObject *file, BVSObject *object) = 0;
  // Reads one object record into *place (null for 255); on failure *place stays null.
  virtual const char *ReadObject(BSLFileObject *file, BVSObject **place) = 0;
  // The context's lasting copy of a text (made on first use).
  virtual const wchar_t *FindNamedString(const wchar_t *text) = 0;
  // UTF-16 texts in an object's naked memory (to the zero unit, or exactly count units).
  virtual bool ReadNakedStringZ(EWideString &out, BVSObject *object, uint32_t offset) = 0;
  virtual bool ReadNakedString(EWideString &out, BVSObject *object, uint32_t offset,
                               uint32_t count) = 0;
  // Calls the function of that name (script, runtime or plug-in) with the top `argumentCount`
  // objects of the object stack; null, or the failure text.
  virtual const char *CallNativeByName(const wchar_t *name, BVSObject *object,
                                       uint32_t argumentCount) = 0;

  // Storage roots of saved references: classes 1 (object stack), 3 (globals), 4 (data),
  // 6 (argument stack), 7 (heap), 8 (shared heap); null when absent.
  virtual BVSObject *GetStorageRoot(int32_t storageClass) = 0;
  // Entry `index` of the heap list (7) or shared-heap list (8); any machine object, or null.
  virtual BVSMovena2::Object *GetHeapEntry(int32_t storageClass, uint32_t index) = 0;
  // Position of an object among the object stack's elements, or -1.
  virtual int32_t ObjectStackIndex(const BVSObject *object) = 0;

  // The fields that the stop of a running game acts on (the game runner's thread changes
  // them while the script thread runs): the abort flag, the processor state with its run
  // state, status word and instruction position, and the wait-abort and state events.
  struct StopFields {
    std::atomic<uint32_t> *abortFlag = nullptr;
    BVSMovena2::ProcessorContext *processor = nullptr;
    BSLSyncObject *waitAbortEvent = nullptr;
    BSLSyncObject *stateEvent = nullptr;
  };
  virtual StopFields GetStopFields() = 0;
};

// The context that contains a processor state, or null. The execution context installs the
// lookup; until then machine callbacks have no script context.
BVSContextServices *ContextServicesOf(BVSMovena2::ProcessorContext *processor);
using ContextServicesLookup = BVSContextServices *(*)(BVSMovena2::ProcessorContext *processor);
void InstallContextServicesLookup(ContextServicesLookup lookup);
