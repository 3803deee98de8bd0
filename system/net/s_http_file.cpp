/*
 * Passes request, query and body calls to an inner exchange that the constructor creates and the
 * destructor deletes. Operations not overridden here, such as OpenURL and GetLength, run in the
 * base class on the wrapper and reach the exchange through these forwarders.
 */
#include "system/net/s_http_file.h"

#include "system/net/s_http_simple_client.h"

namespace SSystem {

const BSLClassRecord SHttpFile::kClassRecord{"SSystem::SHttpFile",
                                             &SHttpFileInterface::kClassRecord, nullptr};
const BSLClassRecord *SHttpFile::GetRuntimeClass() const { return &kClassRecord; }
const char *SHttpFile::GetClassName() const { return kClassRecord.name; }

// The wrapper's own classes are asked first and the exchange last, so a test for SHttpSimpleClient
// succeeds through inner_.
bool SHttpFile::IsKindOf(const BSLClassRecord *cls) const {
  if (cls == nullptr) return false;
  if (cls == &kClassRecord || SHttpFileInterface::IsKindOf(cls)) return true;
  // An inner_ equal to this would make the call below recurse without end, so it counts as no
  // exchange.
  if (inner_ == nullptr || inner_ == static_cast<const SHttpFileInterface *>(this)) return false;
  return inner_->IsKindOf(cls);
}

// A cast to SHttpFileInterface yields the wrapper, not the exchange. A pointer obtained through
// inner_ is still owned by the wrapper and dangles once the wrapper is deleted.
void *SHttpFile::DynamicCast(const BSLClassRecord *cls) {
  if (cls == nullptr) return nullptr;
  if (cls == &kClassRecord) return this;
  if (void *self = SHttpFileInterface::DynamicCast(cls)) return self;
  if (inner_ == nullptr || inner_ == static_cast<SHttpFileInterface *>(this)) return nullptr;
  return inner_->DynamicCast(cls);
}

SHttpFile::SHttpFile() : inner_(new SHttpSimpleClient()) {}

SHttpFile::~SHttpFile() {
  SHttpFileInterface *inner = inner_;
  // Cleared before the delete, so a call reaching the wrapper during destruction takes the null
  // branch.
  inner_ = nullptr;
  delete inner;
}

// Carries over no request, response or time-outs; the new client starts with its defaults.
SFileInterface *SHttpFile::Duplicate() { return new SHttpFile(); }

int32_t SHttpFile::SetRequest(const wchar_t *url, const wchar_t *method) {
  return inner_ != nullptr ? inner_->SetRequest(url, method) : 1;
}

int32_t SHttpFile::SetSendData(const void *data, int64_t length) {
  return inner_ != nullptr ? inner_->SetSendData(data, length) : 1;
}

int32_t SHttpFile::AddHeader(const wchar_t *line) {
  return inner_ != nullptr ? inner_->AddHeader(line) : 1;
}

int32_t SHttpFile::Connect(int32_t option) {
  return inner_ != nullptr ? inner_->Connect(option) : 1;
}

int32_t SHttpFile::SendRequest() { return inner_ != nullptr ? inner_->SendRequest() : 1; }

int32_t SHttpFile::QueryStatusCode(int32_t &status) {
  return inner_ != nullptr ? inner_->QueryStatusCode(status) : 1;
}

int32_t SHttpFile::QueryContentLength(int64_t &length) {
  return inner_ != nullptr ? inner_->QueryContentLength(length) : 1;
}

int32_t SHttpFile::QueryContentType(SString &type) {
  return inner_ != nullptr ? inner_->QueryContentType(type) : 1;
}

int32_t SHttpFile::QueryContentTransferEncoding(SString &encoding) {
  return inner_ != nullptr ? inner_->QueryContentTransferEncoding(encoding) : 1;
}

int32_t SHttpFile::QueryContentDate(DateTime &date) {
  return inner_ != nullptr ? inner_->QueryContentDate(date) : 1;
}

int32_t SHttpFile::QueryContentLastModified(DateTime &date) {
  return inner_ != nullptr ? inner_->QueryContentLastModified(date) : 1;
}

uint64_t SHttpFile::Read(void *buffer, uint64_t count) {
  return inner_ != nullptr ? inner_->Read(buffer, count) : 0;
}

uint64_t SHttpFile::Write(const void *buffer, uint64_t count) {
  return inner_ != nullptr ? inner_->Write(buffer, count) : 0;
}

}  // namespace SSystem
