// The Array members that move whole Arrays to and from other forms: text lines, the
// structured text and binary forms, split strings, and copies of other objects.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "rxs2/core/rxs_dispatch.h"
#include "rxs2/core/rxs_variant.h"

namespace RXS {

int32_t ArrayLoad(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis);
int32_t ArraySave(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis);
int32_t ArraySaveStruct(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis);
int32_t ArrayLoadStruct(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis);
int32_t ArraySplit(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis);
int32_t ArrayJoin(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis);
int32_t ArrayAssign(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis);
int32_t ArrayAssignStruct(tRXSVariant *result, int32_t numparams, tRXSVariant **params, iRXSDispatch2 *objthis);

// The file name and mode of a file member: the first argument's text, and the second's when
// given and not void.
void FileMemberArguments(int32_t numparams, tRXSVariant **params, tRXSString &name, tRXSString &mode);
bool ModeAsksBinary(const tRXSString &mode);

// Reads the rest of a binary stream after the magic into `bytes`, calling `headerRead` once the
// magic is read; false for a stream that is too short or lacks the magic. A short read raises
// "Read error".
class BinaryStream;
bool ReadStructuredFile(BinaryStream *stream, std::vector<uint8_t> &bytes, const std::function<void()> &headerRead);

// Destructs a stream on every path.
template <typename Stream>
class tRXSStreamGuard {
 public:
  explicit tRXSStreamGuard(Stream *stream) : stream_(stream) {}
  ~tRXSStreamGuard() {
    if (stream_) stream_->Destruct();
  }
  tRXSStreamGuard(const tRXSStreamGuard &) = delete;
  tRXSStreamGuard &operator=(const tRXSStreamGuard &) = delete;
  Stream *operator->() const { return stream_; }
  Stream *get() const { return stream_; }

 private:
  Stream *stream_;
};

}  // namespace RXS
