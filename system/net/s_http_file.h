// What scripts hold for an HTTP exchange: a thin wrapper that owns one exchange (an
// SHttpSimpleClient) and forwards to it. Class tests the wrapper cannot answer go to the
// exchange, so the wrapper can be cast to the client it holds.
#pragma once

#include <cstdint>

#include "system/net/s_http_file_interface.h"

namespace SSystem {

class SHttpFile : public SHttpFileInterface {
  BSL_DECLARE_RUNTIME_CLASS(SHttpFile)

 public:
  SHttpFile();
  ~SHttpFile() override;
  SHttpFile(const SHttpFile &) = delete;
  SHttpFile &operator=(const SHttpFile &) = delete;

  // Forwarded; without an inner exchange they return 1 (Read and Write 0).
  int32_t SetRequest(const wchar_t *url, const wchar_t *method) override;
  int32_t SetSendData(const void *data, int64_t length) override;
  int32_t AddHeader(const wchar_t *line) override;
  int32_t Connect(int32_t option) override;
  int32_t SendRequest() override;
  int32_t QueryStatusCode(int32_t &status) override;
  int32_t QueryContentLength(int64_t &length) override;
  int32_t QueryContentType(SString &type) override;
  int32_t QueryContentTransferEncoding(SString &encoding) override;
  int32_t QueryContentDate(DateTime &date) override;
  int32_t QueryContentLastModified(DateTime &date) override;
  uint64_t Read(void *buffer, uint64_t count) override;
  uint64_t Write(const void *buffer, uint64_t count) override;

  SFileInterface *GetFileInterface() override { return this; }
  // A new wrapper with a new client.
  SFileInterface *Duplicate() override;

  SHttpFileInterface *GetInnerExchange() const { return inner_; }

 private:
  SHttpFileInterface *inner_;  // owned
};

}  // namespace SSystem
