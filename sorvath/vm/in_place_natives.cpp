#include "sorvath/vm/in_place_natives.h"

#include "sorvath/objects/l_array_obj.h"
#include "sorvath/objects/l_map_obj.h"
#include "sorvath/objects/l_string_buf_obj.h"
#include "sorvath/objects/l_string_obj.h"
#include "sorvath/vm/exact_class.h"

namespace Sorvath {

namespace {

// The receiver where it is exactly T; a subclass (a string buffer) keeps its own native.
template <typename T>
T *ExactReceiver(const uint64_t *words) {
  auto *object = reinterpret_cast<LObject *>(static_cast<uintptr_t>(words[0]));
  return object != nullptr && IsExactly<T>(object) ? static_cast<T *>(object) : nullptr;
}

// An absent argument reads as 0, as the argument reader reads it.
uint64_t WordOr0(const uint64_t *words, uint64_t count, uint64_t index) {
  return index < count ? words[index] : 0;
}

bool ArrayLength(const uint64_t *words, uint64_t, int64_t &result) {
  auto *self = ExactReceiver<LArrayObj>(words);
  if (self == nullptr) return false;
  // Exactly an Array: its own count, read in line.
  result = static_cast<int64_t>(self->LArrayObj::GetElementCount());
  return true;
}

bool MapSize(const uint64_t *words, uint64_t, int64_t &result) {
  auto *self = ExactReceiver<LMapObj>(words);
  if (self == nullptr) return false;
  result = static_cast<int64_t>(self->LArrayObj::GetElementCount());
  return true;
}

// A String variable often holds the string buffer a text was built in (`String text = made;`):
// its text is read under the buffer's lock, which is all its native does besides.
bool StringLength(const uint64_t *words, uint64_t, int64_t &result) {
  if (const auto *self = ExactReceiver<LStringObj>(words)) {
    result = static_cast<int64_t>(self->GetString().GetLength());
    return true;
  }
  auto *buffer = ExactReceiver<LStringBufObj>(words);
  if (buffer == nullptr) return false;
  result = static_cast<int64_t>(buffer->TextLength());
  return true;
}

bool StringUnit(const uint64_t *words, uint64_t count, int64_t &result, bool fromBack) {
  const uint64_t index = WordOr0(words, count, 1);
  if (const auto *self = ExactReceiver<LStringObj>(words)) {
    const LString &text = self->GetString();
    const uint64_t length = text.GetLength();
    result = index < length ? static_cast<int32_t>(text[fromBack ? length - 1 - index : index]) : 0;
    return true;
  }
  auto *buffer = ExactReceiver<LStringBufObj>(words);
  if (buffer == nullptr) return false;
  result = buffer->UnitAt(index, fromBack);
  return true;
}

bool StringCharAt(const uint64_t *words, uint64_t count, int64_t &result) {
  return StringUnit(words, count, result, false);
}

bool StringBackAt(const uint64_t *words, uint64_t count, int64_t &result) {
  return StringUnit(words, count, result, true);
}

struct Twin {
  void (*native)(LContext &);
  InPlaceNative inPlace;
};

constexpr Twin kTwins[] = {
    {&LArrayObj::method_length, &ArrayLength},   {&LMapObj::method_size, &MapSize},
    {&LStringObj::method_length, &StringLength}, {&LStringObj::method_charAt, &StringCharAt},
    {&LStringObj::method_backAt, &StringBackAt},
};

}  // namespace

InPlaceNative InPlaceNativeOf(void (*native)(LContext &)) {
  if (native == nullptr) return nullptr;
  for (const Twin &twin : kTwins) {
    if (twin.native == native) return twin.inPlace;
  }
  return nullptr;
}

}  // namespace Sorvath
