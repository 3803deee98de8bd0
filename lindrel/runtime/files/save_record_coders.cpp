/*
 * Wires the coder chains: payload bytes go through the OLBINN coder into the bit stream and on to
 * the record, and decoding pulls them back the other way.
 */
#include "lindrel/runtime/files/save_record_coders.h"

namespace {
constexpr std::uint64_t kBitBuffer = 65536;
}

SaveRecordEncoder::SaveRecordEncoder(BSLFileObject *record)
    : stream_(record, false), bits_(kBitBuffer), coder_(&bits_) {
  bits_.AttachOutputStream(&stream_);
}

bool SaveRecordEncoder::EncodeAll(const void *payload, std::uint64_t length) {
  if (coder_.PrepareToEncode(OLBIN::MGLOLBINNEncodeContext::kBackReferences) != 0) return false;
  const bool taken = coder_.EncodeBytes(payload, length) == length;
  // Flush stands first so that it runs even after a short encode.
  return coder_.Flush() == 0 && taken;
}

SaveRecordDecoder::SaveRecordDecoder(BSLFileObject *record)
    : stream_(record, false), bits_(&stream_, kBitBuffer), coder_(&bits_) {}

int32_t SaveRecordDecoder::Prepare() { return coder_.PrepareToDecode(); }

std::uint64_t SaveRecordDecoder::Decode(void *buffer, std::uint64_t count) { return coder_.DecodeBytes(buffer, count); }
