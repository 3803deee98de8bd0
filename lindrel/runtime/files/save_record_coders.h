// The two coder chains of compressed save records: the record file (positioned inside its
// record) presented as a system stream, a bit stream with a 64 KiB buffer, and the OLBINN
// coder. Each lives on the stack for one record; the record file is never owned.
#pragma once

#include <cstdint>

#include "media/mgl_decode_bit_stream.h"
#include "media/mgl_encode_bit_stream.h"
#include "media/mgl_olbinn_decode_context.h"
#include "media/mgl_olbinn_encode_context.h"
#include "system/file/s_bsl_file_interface.h"

class BSLFileObject;

class SaveRecordEncoder {
 public:
  explicit SaveRecordEncoder(BSLFileObject *record);

  // Codes the whole payload into the record in one block and flushes it: true when the coder
  // took every byte and the flush reached the record.
  bool EncodeAll(const void *payload, std::uint64_t length);

 private:
  SBSLFileInterface stream_;
  OLBIN::MGLEncodeBitStream bits_;
  OLBIN::MGLOLBINNEncodeContext coder_;
};

class SaveRecordDecoder {
 public:
  explicit SaveRecordDecoder(BSLFileObject *record);

  // Reads the first code word; 0, or 1 when memory is short.
  int32_t Prepare();
  // Decoded bytes: count, fewer when the code ended or failed.
  std::uint64_t Decode(void *buffer, std::uint64_t count);

 private:
  SBSLFileInterface stream_;
  OLBIN::MGLDecodeBitStream bits_;
  OLBIN::MGLOLBINNDecodeContext coder_;
};
