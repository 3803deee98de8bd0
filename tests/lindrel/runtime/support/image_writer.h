// A test-side writer of image files over the record file: any record in any order, record
// bodies field by field, values in either form, and damage on request (counts that claim more
// than follows, texts cut short, unknown tags, files cut anywhere). Fixtures are built with
// it; the image's own writer is checked against it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/e_memory_file.h"
#include "lindrel/runtime/files/bmc_file.h"

namespace runtime_test {

using Bytes = std::vector<std::uint8_t>;

class ImageWriter {
 public:
  explicit ImageWriter(const char* description = "Lindrel Image file");

  // Enters a record (tag of up to 8 characters, space-padded) / leaves it.
  ImageWriter& Begin(const char* tag);
  ImageWriter& End();

  ImageWriter& U8(std::uint8_t v);
  ImageWriter& U32(std::uint32_t v);
  ImageWriter& U64(std::uint64_t v);
  ImageWriter& F64(double v);
  ImageWriter& Raw(const Bytes& bytes);
  // A text: u32 count of UTF-16 units, then the units.
  ImageWriter& Text(const std::u16string& text);
  // A damaged text: the given count, then only the given units.
  ImageWriter& TextClaiming(std::uint32_t count, const std::u16string& units);
  // A number list.
  ImageWriter& Numbers(const std::vector<std::uint32_t>& numbers);
  // A 16-byte function entry, its name and its information block.
  ImageWriter& FunctionEntry(std::uint32_t flags, std::uint32_t address, std::uint32_t size,
                             const std::u16string& name, const Bytes& info = {});
  // The nine header words as a whole "header  " record.
  ImageWriter& Header(const std::vector<std::uint32_t>& words);

  // Values, 64-bit form: the kind word and a body.
  ImageWriter& NullValue() { return U32(0xFFFFFFFF); }
  ImageWriter& IntegerValue(std::uint32_t kind, std::int64_t value);  // kinds 4, 10-16
  ImageWriter& RangedIntegerValue(std::uint64_t range, std::int64_t value);  // kind 7
  ImageWriter& RealValue(std::uint32_t kind, double value);  // kinds 5, 19, 20
  ImageWriter& StringValue(const std::u16string& text) { return U32(6).Text(text); }
  // 32-bit form.
  ImageWriter& Integer32Value(std::int32_t value) { return U32(4).U32(static_cast<std::uint32_t>(value)); }

  // Closes every record and gives the file's bytes.
  Bytes Finish();

 private:
  EMemoryFile memory_;
  BMCFile file_;
};

// The smallest image that runs "main": "funcinfo" with {0x10, 0, 2, 0} "main", then
// "image   " holding 09 01.
Bytes SmallestMainImage();

}  // namespace runtime_test
