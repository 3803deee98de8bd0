// The values of "CRC32Context" and "MD5DigestContext": running checksums over bytes a script
// streams in pieces.
#pragma once

#include <cstdint>

#include "calmeth/values/object/cm_object.h"
#include "system/file/md5_digest_context.h"

namespace Calmeth {

class CMCRC32Context : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMCRC32Context)

 public:
  explicit CMCRC32Context(CMClass *cls, uint32_t crc = 0xFFFFFFFFu) : CMObject(kKindOther, cls), crc_(crc) {}

  void Reset() { crc_ = 0xFFFFFFFFu; }
  void Update(const uint8_t *bytes, uint64_t n);
  uint32_t GetValue() const { return ~crc_; }

  CMObject *CloneDeep(CMContext *ctx) override;

 private:
  uint32_t crc_;
};

class CMMD5DigestContext : public CMObject {
  BSL_DECLARE_RUNTIME_CLASS(CMMD5DigestContext)

 public:
  explicit CMMD5DigestContext(CMClass *cls) : CMObject(kKindOther, cls) {}

  MovenaCL::MD5DigestContext &Digest() { return digest_; }

  // A copy starts from the beginning: the running digest is not carried over.
  CMObject *CloneDeep(CMContext *ctx) override;

 private:
  MovenaCL::MD5DigestContext digest_;
};

}  // namespace Calmeth
