/*
 * Builds the shared conveniences of an HTTP exchange out of the virtual steps that a concrete
 * class supplies. OpenURL runs the whole sequence up to the response head, while the other methods
 * wrap a single query or the body setter. None of them keeps state of its own, so results depend
 * on what the concrete exchange holds.
 */
#include "system/net/s_http_file_interface.h"

#include "system/string/s_string_parser.h"
#include "system/string/text_encoding.h"

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SHttpFileInterface, "SSystem::SHttpFileInterface",
                            SSystem::SFileInterface)

namespace SSystem {

// For "text/html;charset=utf-8" the parser stops at ';', matches the name, passes '=' and takes
// "utf-8" up to the next blank.
int32_t SHttpFileInterface::QueryContentTypeCharset(SString &charset) {
  SString type;
  const int32_t result = QueryContentType(type);
  if (result != 0) return result;
  SStringParser parser(type);
  // Only the first parameter after the media type is looked at.
  parser.SeekChar(L';', 0);
  if (parser.CurrentChar() != L';') return 1;
  parser.SetPosition(parser.GetPosition() + 1);
  if (!parser.HasNextToken(L"charset")) return 1;
  parser.PassSpace();
  if (parser.CurrentChar() != L'=') return 1;
  parser.SetPosition(parser.GetPosition() + 1);
  parser.PassSpace();
  if (parser.IsEnd()) {
    // An empty value clears charset yet still fails; the earlier failures leave it untouched.
    charset = SString(L"");
    return 1;
  }
  const uint64_t start = parser.GetPosition();
  parser.PassToSpace();
  charset = parser.GetSubString(start, static_cast<int64_t>(parser.GetPosition() - start));
  return 0;
}

int32_t SHttpFileInterface::OpenURL(const wchar_t *url, const wchar_t *agent, const void *data,
                                    int64_t length, const wchar_t *contentType, int32_t option) {
  int32_t result;
  if (data != nullptr && length != 0) {
    // The request goes first because SHttpSimpleClient refuses a body until its method is POST.
    if ((result = SetRequest(url, L"POST")) != 0) return result;
    if ((result = SetSendData(data, length)) != 0) return result;
    SString line(L"Content-Type: ");
    line += SString(contentType != nullptr ? contentType
                                           : L"application/x-www-form-urlencoded; charset=utf-8");
    if ((result = AddHeader(line.GetWideCharArray())) != 0) return result;
  } else if ((result = SetRequest(url, L"GET")) != 0) {
    return result;
  }
  if (agent != nullptr) {
    SString line(L"User-Agent: ");
    line += SString(agent);
    if ((result = AddHeader(line.GetWideCharArray())) != 0) return result;
  }
  if ((result = Connect(option)) != 0) return result;
  return SendRequest();
}

int32_t SHttpFileInterface::SetSendURLFormData(const wchar_t *text, int32_t encoding) {
  SByteArray bytes;
  const uint32_t n = EncodeText(bytes, encoding, text, -1);
  // The bytes die with this call, so SetSendData has to copy them, as SHttpSimpleClient does.
  return SetSendData(bytes.GetData(), n);
}

uint64_t SHttpFileInterface::GetLength() {
  int64_t length = 0;
  if (QueryContentLength(length) != 0) return UINT64_MAX;
  return static_cast<uint64_t>(length);
}

}  // namespace SSystem
