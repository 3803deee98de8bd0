// The script class Dictionary: a custom object whose members are its entries, with map rules
// (a missing entry reads void, an operator makes it) and shallow and deep copies.
#pragma once

#include <cstdint>
#include <vector>

#include "rxs2/classes/rxs_array.h"
#include "rxs2/core/rxs_custom_object.h"
#include "rxs2/core/rxs_native_class.h"

namespace RXS {

// Set by each Dictionary class made, to the one process-wide id; read from every engine's thread.
extern std::atomic<int32_t> DictionaryClassID;

class tRXSDictionaryNI : public iRXSNativeInstance, public tRXSSaveStructuredDataCallback {
 public:
  // Not counted; null until constructed and after invalidation.
  tRXSCustomObject *Owner = nullptr;

  int32_t Construct(int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) override;
  void Invalidate() override { Owner = nullptr; }
  void Destroy() override { delete this; }

  void SaveStructuredData(std::vector<iRXSDispatch2 *> &stack, TextWriteStream *stream,
                          const tRXSString &indent) override;
  void SaveStructuredBinary(std::vector<iRXSDispatch2 *> &stack, BinaryStream *stream) override;

  void Assign(iRXSDispatch2 *source, bool clear);
  // `stack` holds the containers being copied, so a container inside itself copies as null.
  void AssignStructure(iRXSDispatch2 *source, std::vector<iRXSDispatch2 *> &stack);
};

// The Dictionary native part of `object`, or null.
tRXSDictionaryNI *GetDictionaryNI(iRXSDispatch2 *object);

// A deep copy of `value` as an entry or element: nested Dictionaries and Arrays are copied,
// one already being copied gives a null object, other objects are shared.
tRXSVariant CopyStructureValue(const tRXSVariant &value, std::vector<iRXSDispatch2 *> &stack);

// Copies the elements of `source` into the Array `ni` deeply (emptying it first).
void AssignArrayStructure(iRXSDispatch2 *array, tRXSArrayNI *ni, iRXSDispatch2 *source,
                          std::vector<iRXSDispatch2 *> &stack);

class tRXSDictionaryObject : public tRXSCustomObject {
 public:
  explicit tRXSDictionaryObject(int hashBits = 3);
  ~tRXSDictionaryObject() override { DetachOwnPart(&part_); }

  // The native part made with the object, in its block, while no other took the first slot.
  iRXSNativeInstance *OwnPart() { return OwnPartIfFree(&part_); }

  int32_t PropGet(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                  iRXSDispatch2 *objthis) override;
  int32_t CreateNew(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 **result,
                    int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) override;
  int32_t Operation(uint32_t flags, const char16_t *membername, uint32_t *hint, tRXSVariant *result,
                    const tRXSVariant *param, iRXSDispatch2 *objthis) override;

 private:
  tRXSDictionaryNI part_;
};

class tRXSDictionaryClass : public tRXSNativeClass {
 public:
  tRXSDictionaryClass();
  int32_t CreateNew(uint32_t flags, const char16_t *membername, uint32_t *hint, iRXSDispatch2 **result,
                    int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) override;
  iRXSNativeInstance *MakeNativeInstance() override { return new tRXSDictionaryNI; }
  iRXSNativeInstance *MakeNativeInstanceFor(iRXSDispatch2 *objthis) override;
  iRXSDispatch2 *MakeBaseObject() override { return new tRXSDictionaryObject(3); }
};

// A new empty Dictionary from the process's private class, with one reference for the caller.
iRXSDispatch2 *CreateDictionaryObject(iRXSDispatch2 **classObject = nullptr);
// The process's private Dictionary class, without a reference: it lasts as long as any engine,
// and engines on other threads need not share a count with the caller.
tRXSNativeClass *PrivateDictionaryClass();

}  // namespace RXS
