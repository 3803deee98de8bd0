// The engine's HTTP/1.1 client: one exchange at a time over one embedded line-reading socket.
// A caller sets the request (URL and method), optionally a body and header lines, connects,
// sends the request, reads the status and header fields, then reads the body through Read.
// Plain http only: no TLS, no proxy, no redirects, no authentication, no content decoding.
//
// Outside input is bounded: the response head's lines, field count and size, and each chunk
// of a chunked body are capped, and every connect, send and receive has a time-out.
#pragma once

#include <cstdint>

#include "system/file/s_queue_buffer.h"
#include "system/net/s_http_file_interface.h"
#include "system/net/s_sync_socket.h"
#include "system/object/s_array.h"
#include "system/string/s_string.h"
#include "system/string/s_string_map.h"

namespace SSystem {

class SHttpSimpleClient : public SHttpFileInterface {
  BSL_DECLARE_RUNTIME_CLASS(SHttpSimpleClient)

 public:
  // SendRequest results beyond 0 and 1.
  enum : int32_t { kClientError = 3, kInformational = 6 };

  static constexpr int64_t kDefaultConnectTimeOutMs = 15000;
  static constexpr int64_t kDefaultReceiveTimeOutMs = 30000;
  static constexpr uint64_t kMaxHeadLineLength = 8192;
  static constexpr uint32_t kMaxHeadLines = 256;
  static constexpr uint64_t kMaxHeadSize = 64 * 1024;
  static constexpr uint64_t kMaxChunkSize = 16 * 1024 * 1024;

  SHttpSimpleClient() = default;
  ~SHttpSimpleClient() override;

  // Stores the method and takes the URL apart. 1 for a null or empty URL, one without "://",
  // a scheme other than http, or CR or LF in the URL or the method.
  int32_t SetRequest(const wchar_t *url, const wchar_t *method) override;
  // 1 unless the method is POST; adds the Content-Length line.
  int32_t SetSendData(const void *data, int64_t length) override;
  // 1 for null, a line without ':' or one with CR or LF before its end. A line replaces an
  // earlier one whose name is the same without regard to ASCII case.
  int32_t AddHeader(const wchar_t *line) override;
  // 0, 1 (no socket, no such host) or 4 (refused, failed or timed out).
  int32_t Connect(int32_t option) override;
  // 0 for 2xx and 3xx, 3 for 4xx, 6 for 1xx, 1 for anything else or a bad response head.
  int32_t SendRequest() override;
  int32_t QueryStatusCode(int32_t &status) override;
  int32_t QueryContentLength(int64_t &length) override;
  int32_t QueryContentType(SString &type) override;
  int32_t QueryContentTransferEncoding(SString &encoding) override;
  int32_t QueryContentDate(DateTime &date) override;
  int32_t QueryContentLastModified(DateTime &date) override;
  // The response field of that name (ASCII case ignored); 1 when absent.
  virtual int32_t QueryResponseHeader(SString &value, const wchar_t *name);

  // Body bytes: decoded chunks, else what the connection delivers up to the Content-Length.
  uint64_t Read(void *buffer, uint64_t count) override;
  // One send on the connection.
  uint64_t Write(const void *buffer, uint64_t count) override;
  SFileInterface *GetFileInterface() override { return &socket_; }
  // A new, unconnected client with no request or response.
  SFileInterface *Duplicate() override;

  // Time-outs of the next Connect (connect) and of every send and receive after it.
  void SetTimeOuts(int64_t connectMs, int64_t receiveMs);
  // Why the last refused request or failed response was refused; empty when nothing was.
  const SString &GetErrorText() const { return errorText_; }

 private:
  int32_t Fail(const char *reason);
  // Fail, after closing the connection: no body read waits on a response that never came.
  int32_t AbandonResponse(const char *reason);
  int32_t ReadResponseHead();
  void ReadNextChunk();
  void WriteText(const SString &text);
  // The request header entry whose name matches without ASCII case, or -1.
  int64_t FindRequestHeader(const SString &name) const;

  SSyncSocket socket_;
  SString method_;
  SString host_;
  SString portText_;
  SString path_;
  SArray<uint8_t> sendData_;
  int32_t status_ = -1;
  SStringMap requestHeaders_;
  SStringMap responseHeaders_;  // names in ASCII lower case
  bool chunked_ = false;
  SQueueBuffer body_;

  bool bodyEnded_ = false;     // the last chunk or a bad chunk line was met
  int64_t bodyRemaining_ = -1;  // bytes of a Content-Length body still to read; -1 unknown
  int64_t connectTimeOutMs_ = kDefaultConnectTimeOutMs;
  int64_t receiveTimeOutMs_ = kDefaultReceiveTimeOutMs;
  SString errorText_;
};

}  // namespace SSystem
