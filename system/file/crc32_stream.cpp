/*
 * Feeds both checks with the bytes an inner stream really transferred, then returns that count.
 * The checks run on across calls, and replacing the inner stream does not reset them. The run-time
 * class functions go through two shared templates, so that either filter can also be found as a
 * CRC32Context.
 */
#include "system/file/crc32_stream.h"

namespace MovenaCL {

namespace {

// The stream base answers first; the CRC part is found by its own record, which the
// run-time class macros cannot list because the context has no virtual operations.
template <class Filter, class StreamBase>
bool FilterIsKindOf(const Filter *self, const BSLClassRecord *cls) {
  if (cls == nullptr) return false;
  if (cls == &Filter::kClassRecord || cls == &CRC32Context::kClassRecord) return true;
  // The qualified call bypasses virtual dispatch; a plain one would land in the filter's own
  // override again and recurse without end.
  return static_cast<const StreamBase *>(self)->StreamBase::IsKindOf(cls);
}

template <class Filter, class StreamBase>
void *FilterDynamicCast(Filter *self, const BSLClassRecord *cls) {
  if (cls == nullptr) return nullptr;
  if (cls == &Filter::kClassRecord) return static_cast<void *>(self);
  if (void *found = static_cast<StreamBase *>(self)->StreamBase::DynamicCast(cls)) return found;
  // The cast moves the pointer to the CRC base, which lies behind the stream base. Returning self
  // as it is would hand out a wrong address, since the void pointer carries no type to correct it.
  if (cls == &CRC32Context::kClassRecord) return static_cast<CRC32Context *>(self);
  return nullptr;
}

}  // namespace

const BSLClassRecord CRC32InputStream::kClassRecord{
    "MovenaCL::CRC32InputStream", &SSystem::SInputStream::kClassRecord, nullptr};
const BSLClassRecord *CRC32InputStream::GetRuntimeClass() const { return &kClassRecord; }
const char *CRC32InputStream::GetClassName() const { return kClassRecord.name; }
bool CRC32InputStream::IsKindOf(const BSLClassRecord *cls) const {
  return FilterIsKindOf<CRC32InputStream, SSystem::SInputStream>(this, cls);
}
void *CRC32InputStream::DynamicCast(const BSLClassRecord *cls) {
  return FilterDynamicCast<CRC32InputStream, SSystem::SInputStream>(this, cls);
}

const BSLClassRecord CRC32OutputStream::kClassRecord{
    "MovenaCL::CRC32OutputStream", &SSystem::SOutputStream::kClassRecord, nullptr};
const BSLClassRecord *CRC32OutputStream::GetRuntimeClass() const { return &kClassRecord; }
const char *CRC32OutputStream::GetClassName() const { return kClassRecord.name; }
bool CRC32OutputStream::IsKindOf(const BSLClassRecord *cls) const {
  return FilterIsKindOf<CRC32OutputStream, SSystem::SOutputStream>(this, cls);
}
void *CRC32OutputStream::DynamicCast(const BSLClassRecord *cls) {
  return FilterDynamicCast<CRC32OutputStream, SSystem::SOutputStream>(this, cls);
}

uint64_t CRC32InputStream::Read(void *buffer, uint64_t count) {
  // A missing inner stream, an empty request and an inner result of 0 all answer 0 and leave the
  // checks as they were.
  if (inner_ == nullptr || count == 0) return 0;
  uint64_t got = inner_->Read(buffer, count);
  if (got == 0) return 0;
  if (got > count) got = count;  // a misbehaving stream never makes the checks read past the buffer
  UpdateCRC32(buffer, got);
  UpdateXOR32(buffer, got);
  return got;
}

uint64_t CRC32OutputStream::Write(const void *buffer, uint64_t count) {
  if (inner_ == nullptr || count == 0) return 0;
  uint64_t put = inner_->Write(buffer, count);
  if (put == 0) return 0;
  // The clamped count limits what the checks read and is also what the caller gets back.
  if (put > count) put = count;
  UpdateCRC32(buffer, put);
  UpdateXOR32(buffer, put);
  return put;
}

}  // namespace MovenaCL
