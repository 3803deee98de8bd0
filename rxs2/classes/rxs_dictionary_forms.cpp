/*
 * Writes a Dictionary with its nested content to a file and reads such a file back. Saving chooses
 * between a binary and a text form by the mode string; loading reads the whole file into memory
 * and decodes one value from it. Both report a stream that could not be opened as InvalidParam.
 */
#include "rxs2/classes/rxs_dictionary_forms.h"

#include "rxs2/classes/rxs_array_forms.h"
#include "rxs2/classes/rxs_dictionary.h"
#include "rxs2/classes/rxs_structured_binary.h"
#include "rxs2/core/rxs_streams.h"

namespace RXS {

int32_t DictionarySaveStruct(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  tRXSDictionaryNI *ni = objthis ? GetDictionaryNI(objthis) : nullptr;
  if (!ni) return NativeClassCrash;
  if (!ni->Owner) return InvalidObject;
  if (numparams < 1) return BadParamCount;
  tRXSString name, mode;
  FileMemberArguments(numparams, params, name, mode);
  // The saved object is on the stack from the start, since it is already being written when its
  // entries are visited.
  std::vector<iRXSDispatch2 *> stack{objthis};
  if (ModeAsksBinary(mode)) {
    tRXSStreamGuard<BinaryStream> stream(CreateBinaryWriteStream(name, mode));
    if (!stream.get()) return InvalidParam;
    // The magic has to precede the content, as it identifies the file.
    stream->Write(kStructuredMagic, sizeof kStructuredMagic);
    ni->SaveStructuredBinary(stack, stream.get());
  } else {
    tRXSStreamGuard<TextWriteStream> stream(CreateTextWriteStream(name, mode));
    if (!stream.get()) return InvalidParam;
    ni->SaveStructuredData(stack, stream.get(), tRXSString());
  }
  // Returns the Dictionary itself, so that calls can be chained.
  if (result) result->SetObject(objthis, objthis);
  return Ok;
}

// Works without a Dictionary as `objthis`: a missing native part is no error here but means that a
// new object is made to load into.
int32_t DictionaryLoadStruct(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis) {
  if (numparams < 1) return BadParamCount;
  tRXSDictionaryNI *ni = objthis ? GetDictionaryNI(objthis) : nullptr;
  iRXSDispatch2 *target = nullptr;
  if (ni) {
    if (!ni->Owner) return InvalidObject;
    target = objthis;
  }
  tRXSString name, mode;
  FileMemberArguments(numparams, params, name, mode);
  tRXSStreamGuard<BinaryStream> stream(CreateBinaryReadStream(name, mode));
  if (!stream.get()) return InvalidParam;
  // Emptied only once the file is known to be ours: a load that opens nothing, or another
  // kind of file, leaves the entries alone.
  std::vector<uint8_t> bytes;
  if (!ReadStructuredFile(stream.get(), bytes, [&] {
        if (ni) ni->Owner->ClearMembers();
      }))
    return InvalidParam;
  // A Dictionary made here is held by `made` until the result holds its own reference.
  tRXSVariant made;
  if (!target) {
    target = CreateDictionaryObject();
    made.SetObject(target, target);
    target->Release();
  }
  StructuredReadContext context;
  context.TopDictionary = target;
  uint32_t position = 0;
  tRXSVariant value;
  // A failure here comes after the clearing, so an existing Dictionary does not get its earlier
  // entries back; a newly made one is released with `made`.
  if (!ReadStructuredValue(context, bytes.data(), uint32_t(bytes.size()), position, value)) return InvalidParam;
  if (result) *result = value;
  return Ok;
}

}  // namespace RXS
