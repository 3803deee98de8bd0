/*
 * Builds image files in memory as a chain of calls that append to one record file. Wider fields
 * are built from narrower ones: U64 goes through U32, and U32 through U8, so byte order is settled
 * in U32. Begin and End bracket a record, and the field calls between them fill its body in call
 * order. Finish comes last, since it closes the record file before copying the bytes out.
 */
#include "support/image_writer.h"

#include <cstring>

namespace runtime_test {

ImageWriter::ImageWriter(const char* description) {
  memory_.SetBufferLength(256);
  BMC_FILE_HEADER header;
  BMCFile::MakeFileHeader(header, BMCFile::kScriptFileID, description);
  file_.Open(&memory_, &header);
}

ImageWriter& ImageWriter::Begin(const char* tag) {
  char padded[8];
  std::memset(padded, ' ', 8);
  // The copy stops at eight characters and takes no terminator, so "image" becomes "image" and
  // three spaces.
  std::memcpy(padded, tag, strnlen(tag, 8));
  file_.DescendRecord(padded);
  return *this;
}

ImageWriter& ImageWriter::End() {
  file_.AscendRecord();
  return *this;
}

ImageWriter& ImageWriter::U8(std::uint8_t v) {
  file_.Write(&v, 1);
  return *this;
}

ImageWriter& ImageWriter::U32(std::uint32_t v) {
  // Low byte first whatever the host's byte order: 0x12345678 is written as 78 56 34 12.
  for (int i = 0; i < 4; ++i) U8(static_cast<std::uint8_t>(v >> (8 * i)));
  return *this;
}

ImageWriter& ImageWriter::U64(std::uint64_t v) {
  return U32(static_cast<std::uint32_t>(v)).U32(static_cast<std::uint32_t>(v >> 32));
}

ImageWriter& ImageWriter::F64(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  return U64(bits);
}

ImageWriter& ImageWriter::Raw(const Bytes& bytes) {
  if (!bytes.empty()) file_.Write(bytes.data(), bytes.size());
  return *this;
}

ImageWriter& ImageWriter::Text(const std::u16string& text) {
  return TextClaiming(static_cast<std::uint32_t>(text.size()), text);
}

// The count is written as given and never compared with the units: a count of 5 with u"ab" writes
// 5 and then only four bytes.
ImageWriter& ImageWriter::TextClaiming(std::uint32_t count, const std::u16string& units) {
  U32(count);
  for (char16_t u : units) U8(static_cast<std::uint8_t>(u)).U8(static_cast<std::uint8_t>(u >> 8));
  return *this;
}

ImageWriter& ImageWriter::Numbers(const std::vector<std::uint32_t>& numbers) {
  U32(static_cast<std::uint32_t>(numbers.size()));
  for (std::uint32_t n : numbers) U32(n);
  return *this;
}

ImageWriter& ImageWriter::FunctionEntry(std::uint32_t flags, std::uint32_t address,
                                        std::uint32_t size, const std::u16string& name,
                                        const Bytes& info) {
  // The information block's size belongs to the fixed 16 bytes, but the block itself follows the
  // name. For "main" without a block that makes 16 + 4 + 8 = 28 bytes.
  U32(flags).U32(address).U32(size).U32(static_cast<std::uint32_t>(info.size()));
  return Text(name).Raw(info);
}

ImageWriter& ImageWriter::Header(const std::vector<std::uint32_t>& words) {
  Begin("header");
  for (std::uint32_t w : words) U32(w);
  return End();
}

ImageWriter& ImageWriter::IntegerValue(std::uint32_t kind, std::int64_t value) {
  return U32(kind).U64(static_cast<std::uint64_t>(value));
}

ImageWriter& ImageWriter::RangedIntegerValue(std::uint64_t range, std::int64_t value) {
  return U32(7).U64(range).U64(static_cast<std::uint64_t>(value));
}

ImageWriter& ImageWriter::RealValue(std::uint32_t kind, double value) { return U32(kind).F64(value); }

Bytes ImageWriter::Finish() {
  file_.Close();
  const std::uint8_t* data = memory_.GetData();
  return data != nullptr ? Bytes(data, data + memory_.GetLength()) : Bytes{};
}

Bytes SmallestMainImage() {
  ImageWriter w;
  w.Begin("funcinfo").U32(1).FunctionEntry(0x10, 0, 2, u"main").End();
  w.Begin("image").U8(0x09).U8(0x01).End();
  return w.Finish();
}

}  // namespace runtime_test
