// fuzz-libs: ruxal_rxs2
// The structured binary reader over a whole file in memory (magic first, as loadStruct reads
// it). Whatever reads is written back and read again: the second writing is as long as the
// first. Read errors are fine; crashes, hangs and leaks are not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "rxs2/classes/rxs_array.h"
#include "rxs2/classes/rxs_structured_binary.h"
#include "rxs2/core/rxs_error.h"
#include "rxs2/core/rxs_streams.h"

namespace {

class tVectorStream : public RXS::BinaryStream {
 public:
  uint64_t Seek(int64_t, int) override { return bytes.size(); }
  uint32_t Read(void *, uint32_t) override { return 0; }
  uint32_t Write(const void *buffer, uint32_t length) override {
    auto *p = static_cast<const uint8_t *>(buffer);
    bytes.insert(bytes.end(), p, p + length);
    return length;
  }
  uint64_t GetSize() override { return bytes.size(); }
  void Destruct() override {}
  std::vector<uint8_t> bytes;
};

bool ReadOne(const std::vector<uint8_t> &data, RXS::tRXSVariant &value) {
  RXS::StructuredReadContext context;
  uint32_t position = 0;
  return RXS::ReadStructuredValue(context, data.data(), uint32_t(data.size()), position, value);
}

std::vector<uint8_t> WriteOne(const RXS::tRXSVariant &value) {
  tVectorStream stream;
  std::vector<RXS::iRXSDispatch2 *> stack;
  if (value.Type() == RXS::tRXSVariant::kObject)
    RXS::tRXSArrayNI::WriteObjectBinary(value.Context() ? value.Context() : value.Object(), stack, &stream);
  else
    RXS::WriteStructuredValue(&stream, value);
  return stream.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 8 || std::memcmp(data, RXS::kStructuredMagic, 8) != 0) return 0;
  std::vector<uint8_t> rest(data + 8, data + size);
  RXS::tRXSVariant value;
  try {
    if (!ReadOne(rest, value)) return 0;
  } catch (const RXS::eRXSError &) {
    return 0;
  }
  // What was read is ours now: writing it and reading it back must work.
  std::vector<uint8_t> first = WriteOne(value);
  RXS::tRXSVariant again;
  if (!ReadOne(first, again)) abort();
  if (WriteOne(again).size() != first.size()) abort();
  return 0;
}
