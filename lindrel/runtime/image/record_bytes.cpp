/*
 * Gathers little-endian fields and counted UTF-16 strings in a fixed block and passes them to the
 * file in order. Fields build up until space runs out or Flush is called, and one short write
 * makes failed_ stick.
 */
#include "lindrel/runtime/image/record_bytes.h"

#include <cstring>
#include <cwchar>
#include <vector>

#include "base/bsl_file_object.h"
#include "base/e_wide_string.h"

void RecordBytes::Spill() {
  if (used_ != 0 && !failed_ && file_->Write(block_, used_) != used_) failed_ = true;
  // Emptied even after a failure, so Room still has space to hand out.
  used_ = 0;
}

bool RecordBytes::Bytes(const void* data, std::size_t count) {
  if (count == 0) return !failed_;
  if (count <= kBlock - used_) {
    std::memcpy(block_ + used_, data, count);
    used_ += count;
    return !failed_;
  }
  // Earlier bytes must go first; the oversized data then bypasses the block.
  Spill();
  if (!failed_ && file_->Write(data, count) != count) failed_ = true;
  return !failed_;
}

bool RecordBytes::WideChars(const wchar_t* chars, std::uint32_t length) {
  // Each character takes one unit or a surrogate pair: at most 4 bytes.
  const std::size_t most = 4 + std::size_t{length} * 4;
  std::vector<std::uint8_t> heap;
  std::uint8_t* out;
  if (most > kBlock) {
    heap.resize(most);
    out = heap.data();
  } else {
    if (kBlock - used_ < most) Spill();
    out = block_ + used_;
  }
  const std::size_t stored = BSLFileObject::StoreWideUnits(chars, length, out + 4);
  // The conversion ran beyond used_, which has not moved yet, so nothing counts as added.
  if (stored == BSLFileObject::kNotUnicode) return false;
  const auto count = static_cast<std::uint32_t>(stored / 2);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(count >> (8 * i));
  if (!heap.empty()) return Bytes(out, 4 + stored);
  used_ += 4 + stored;
  return !failed_;
}

bool RecordBytes::WideString(const EWideString& text) { return WideChars(text.GetText(), text.GetLength()); }

bool RecordBytes::Text(const wchar_t* text) {
  if (text == nullptr) text = L"";
  return WideChars(text, static_cast<std::uint32_t>(std::wcslen(text)));
}

bool RecordBytes::Flush() {
  Spill();
  return !failed_;
}
