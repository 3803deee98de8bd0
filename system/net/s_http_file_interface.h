// One HTTP exchange seen as a file object: it is given a request, sends it, answers questions
// about the response and reads the response body through Read. The concrete exchange is
// SHttpSimpleClient; scripts hold an SHttpFile. Results are 0 for success and 1 for failure
// unless an operation names another code.
#pragma once

#include <cstdint>

#include "system/file/s_file_interface.h"
#include "system/platform/date_time.h"
#include "system/string/s_string.h"

namespace SSystem {

class SHttpFileInterface : public SFileInterface {
  BSL_DECLARE_RUNTIME_CLASS(SHttpFileInterface)

 public:
  // URL and method ("GET", "POST", ...).
  virtual int32_t SetRequest(const wchar_t *url, const wchar_t *method) = 0;
  // Request body; a negative length takes the bytes before the first zero byte.
  virtual int32_t SetSendData(const void *data, int64_t length) = 0;
  // One header line: name, colon, value.
  virtual int32_t AddHeader(const wchar_t *line) = 0;
  virtual int32_t Connect(int32_t option) = 0;
  // Sends the request and reads the response head; the code follows the status.
  virtual int32_t SendRequest() = 0;
  virtual int32_t QueryStatusCode(int32_t &status) = 0;
  virtual int32_t QueryContentLength(int64_t &length) = 0;
  virtual int32_t QueryContentType(SString &type) = 0;
  // The charset parameter when it is the first parameter of the content type.
  virtual int32_t QueryContentTypeCharset(SString &charset);
  virtual int32_t QueryContentTransferEncoding(SString &encoding) = 0;
  virtual int32_t QueryContentDate(DateTime &date) = 0;
  virtual int32_t QueryContentLastModified(DateTime &date) = 0;
  // A whole exchange: POST when there is data (form-urlencoded unless a content type is
  // given), else GET; the agent as User-Agent when given.
  virtual int32_t OpenURL(const wchar_t *url, const wchar_t *agent, const void *data, int64_t length,
                          const wchar_t *contentType, int32_t option);
  // The text encoded in the text encoding (codes of text_encoding.h) as the body, unchanged.
  virtual int32_t SetSendURLFormData(const wchar_t *text, int32_t encoding);

  // A network exchange holds nothing that can be positioned.
  bool IsOpen() override { return false; }
  // The Content-Length of the response; all bits set when it is not known.
  uint64_t GetLength() override;
  uint64_t Seek(int64_t, int32_t) override { return UINT64_MAX; }
  uint64_t GetPosition() override { return UINT64_MAX; }
  int32_t SetEndOfFile() override { return 1; }
};

}  // namespace SSystem
