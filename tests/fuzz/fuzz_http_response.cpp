// fuzz-libs: ruxal_system
// The HTTP client's response reader fed from memory: status line, header fields, chunked and
// length-framed bodies, and every query on the fields. The bytes stand in the socket's
// receive queue; the socket has no descriptor, so nothing touches the network.
#include <cstddef>
#include <cstdint>

#include "system/net/http_date.h"
#include "system/net/s_http_simple_client.h"
#include "system/net/s_sync_socket.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0 || size > (1u << 20)) return 0;
  SSystem::SHttpSimpleClient client;
  // The first byte picks the method: a HEAD response has no body to frame.
  const wchar_t *method = (data[0] & 1) != 0 ? L"HEAD" : L"GET";
  if (client.SetRequest(L"http://fuzz.invalid/", method) != 0) return 0;
  auto *socket = static_cast<SSystem::SSyncSocket *>(
      client.GetFileInterface()->DynamicCast(BSL_RUNTIME_CLASS(SSystem::SSyncSocket)));
  if (socket == nullptr) return 0;
  socket->QueueReceivedBytes(data + 1, size - 1);
  client.SendRequest();

  int32_t status = 0;
  client.QueryStatusCode(status);
  int64_t length = 0;
  client.QueryContentLength(length);
  SSystem::SString text;
  client.QueryContentType(text);
  client.QueryContentTypeCharset(text);
  client.QueryContentTransferEncoding(text);
  client.QueryResponseHeader(text, L"Location");
  SSystem::DateTime date{};
  client.QueryContentDate(date);
  client.QueryContentLastModified(date);

  std::uint8_t body[4096];
  for (int i = 0; i < 4096 && client.Read(body, sizeof(body)) != 0; ++i) {
  }
  return 0;
}
