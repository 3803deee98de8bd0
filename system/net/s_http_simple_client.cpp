/*
 * Carries out one HTTP exchange as a series of steps that share the object's fields. SetRequest
 * must come first, because SetSendData checks the stored method and SendRequest builds the head
 * from the stored method, host and path. Connect opens the socket, SendRequest writes the head and
 * a POST body, and ReadResponseHead then fills the status and response fields and decides how the
 * body is delimited. That decision, held in chunked_ and bodyRemaining_, steers each later Read. A
 * response head that cannot be used goes through AbandonResponse, which closes the socket and
 * leaves nothing to read.
 */
#include "system/net/s_http_simple_client.h"

#include <SDL3/SDL_error.h>

#include <algorithm>
#include <cstring>

#include "system/net/http_date.h"
#include "system/platform/trace.h"
#include "system/string/s_string_parser.h"

BSL_IMPLEMENT_RUNTIME_CLASS(SSystem::SHttpSimpleClient, "SSystem::SHttpSimpleClient",
                            SSystem::SHttpFileInterface)

namespace SSystem {

namespace {

uint32_t FoldAscii(uint32_t u) { return u >= 'A' && u <= 'Z' ? u + 32 : u; }

bool EqualsNoCase(const char16_t *units, uint32_t length, const char *word) {
  const size_t n = std::strlen(word);
  if (n != length) return false;
  for (uint32_t i = 0; i < length; ++i) {
    if (FoldAscii(units[i]) != FoldAscii(static_cast<unsigned char>(word[i]))) return false;
  }
  return true;
}

bool EqualsNoCase(const SString &a, const SString &b) {
  if (a.GetLength() != b.GetLength()) return false;
  for (uint32_t i = 0; i < a.GetLength(); ++i) {
    if (FoldAscii(a.GetText()[i]) != FoldAscii(b.GetText()[i])) return false;
  }
  return true;
}

// Used on the method, the URL and header lines: a CR or LF there would end the line early and turn
// the rest into a header of its own.
bool HasLineBreak(const char16_t *units, uint32_t length) {
  for (uint32_t i = 0; i < length; ++i) {
    if (units[i] == 0x0D || units[i] == 0x0A) return true;
  }
  return false;
}

SString LowerAscii(const char16_t *units, uint32_t length) {
  SString out;
  for (uint32_t i = 0; i < length; ++i) {
    const char16_t u = static_cast<char16_t>(FoldAscii(units[i]));
    out.AppendUTF16(&u, 1);
  }
  if (out.IsNull()) out = SString(L"");
  return out;
}

SString Utf8Line(const SArray<uint8_t> &bytes) {
  SString text;
  text.AssignUTF8(reinterpret_cast<const char *>(bytes.GetData()), bytes.GetLength());
  return text;
}

// Counts control characters as blanks, so trimming a line with it also removes the closing CR and
// LF.
bool IsBlank(char16_t u) { return u <= 0x20; }

// The name's entry in a map of lower-case names.
SString *LookUpField(const SStringMap &fields, const wchar_t *name) {
  const uint32_t n = WideTextLength(name);
  SString key;
  for (uint32_t i = 0; i < n; ++i) {
    const char16_t u = static_cast<char16_t>(FoldAscii(static_cast<uint32_t>(name[i]) & 0xFFFF));
    key.AppendUTF16(&u, 1);
  }
  if (key.IsNull()) key = SString(L"");
  // The result points into the map, so it must not be kept across a SendRequest, which empties the
  // response fields.
  return fields.GetValue(key.GetWideCharArray());
}

}  // namespace

SHttpSimpleClient::~SHttpSimpleClient() {
  body_.ReleaseBlocks();
  responseHeaders_.RemoveAll();
  requestHeaders_.RemoveAll();
  sendData_.Free();
}

// Changes neither the status nor the socket. It returns 1 so that callers can report and leave in
// one statement.
int32_t SHttpSimpleClient::Fail(const char *reason) {
  errorText_ = SString(reason);
  SDL_SetError("%s", reason);
  return 1;
}

// With the status at -1 QueryStatusCode fails, and with chunked_ false and bodyRemaining_ at 0
// Read returns 0 without touching the socket.
int32_t SHttpSimpleClient::AbandonResponse(const char *reason) {
  status_ = -1;
  responseHeaders_.RemoveAll();
  chunked_ = false;
  bodyRemaining_ = 0;
  socket_.Close();
  return Fail(reason);
}

void SHttpSimpleClient::SetTimeOuts(int64_t connectMs, int64_t receiveMs) {
  connectTimeOutMs_ = connectMs;
  receiveTimeOutMs_ = receiveMs;
}

SFileInterface *SHttpSimpleClient::Duplicate() {
  auto *copy = new SHttpSimpleClient();
  copy->SetTimeOuts(connectTimeOutMs_, receiveTimeOutMs_);
  return copy;
}

// The old error text is cleared and the method stored before the URL is looked at, so a refused
// URL still leaves the new method behind. A missing URL or "://" returns 1 without an error text.
int32_t SHttpSimpleClient::SetRequest(const wchar_t *url, const wchar_t *method) {
  errorText_.SetNull();
  method_ = method != nullptr ? SString(method) : SString();
  if (HasLineBreak(method_.GetText(), method_.GetLength())) {
    Trace("HTTP request refused: line break in the method\n");
    return Fail("CR or LF in an HTTP method is refused");
  }
  if (url == nullptr || url[0] == 0) return 1;
  const SString text(url);
  const char16_t *units = text.GetText();
  const uint32_t length = text.GetLength();
  if (HasLineBreak(units, length)) {
    Trace("HTTP request refused: line break in the URL\n");
    return Fail("CR or LF in an HTTP URL is refused");
  }
  uint32_t scheme = 0;
  // The bound keeps the look at three units inside the text.
  while (scheme + 3 <= length &&
         !(units[scheme] == ':' && units[scheme + 1] == '/' && units[scheme + 2] == '/')) {
    ++scheme;
  }
  if (scheme + 3 > length) return 1;
  // Never sent in clear what was meant to be encrypted.
  if (EqualsNoCase(units, scheme, "https")) {
    Trace("HTTP request refused: https is not supported, only plain http\n");
    return Fail("https URLs are not supported: only plain http is available");
  }
  if (!EqualsNoCase(units, scheme, "http")) {
    Trace("HTTP request refused: only http URLs are supported\n");
    return Fail("Only http URLs are supported");
  }
  uint32_t authorityStart = scheme + 3;
  uint32_t pathStart = authorityStart;
  while (pathStart < length && units[pathStart] != '/') ++pathStart;
  // The path keeps its leading slash and everything after it, query included.
  path_ = pathStart < length ? text.Middle(pathStart, length - pathStart) : SString(L"/");
  for (uint32_t i = authorityStart; i < pathStart; ++i) {
    if (units[i] == '@') {
      authorityStart = i + 1;  // user information is not used
      break;
    }
  }
  uint32_t colon = authorityStart;
  while (colon < pathStart && units[colon] != ':') ++colon;
  host_ = text.Middle(authorityStart, colon - authorityStart);
  // The port stays text: Connect parses it, and SendRequest repeats it as written in the Host
  // line.
  portText_ = colon < pathStart ? text.Middle(colon + 1, pathStart - colon - 1) : SString();
  if (host_.IsNull()) host_ = SString(L"");
  if (portText_.IsNull()) portText_ = SString(L"");
  return 0;
}

// Needs a prior SetRequest with POST. The bytes are copied, so the caller's buffer may go away
// afterwards.
int32_t SHttpSimpleClient::SetSendData(const void *data, int64_t length) {
  if (!EqualsNoCase(method_.GetText(), method_.GetLength(), "post")) return 1;
  if (length < 0) length = data != nullptr ? static_cast<int64_t>(std::strlen(static_cast<const char *>(data))) : 0;
  if (length > 0 && data == nullptr) return 1;
  // The length is no longer negative here, and the limit of 2147483647 lets the casts to uint32_t
  // below keep the full value.
  if (static_cast<uint64_t>(length) > UINT32_MAX / 2) return Fail("HTTP request body too large");
  if (!sendData_.SetLength(static_cast<uint32_t>(length))) return Fail("Out of memory for the HTTP request body");
  if (length > 0) std::memcpy(sendData_.GetData(), data, static_cast<size_t>(length));
  SString line(L"Content-Length: ");
  line += SString(length, 0, 10);
  // AddHeader replaces a line of the same name, so a second body also corrects the announced
  // length.
  return AddHeader(line.GetWideCharArray());
}

// Request names keep the caller's spelling, unlike the lower-case response names, so the
// comparison has to fold case.
int64_t SHttpSimpleClient::FindRequestHeader(const SString &name) const {
  for (uint32_t i = 0; i < requestHeaders_.GetLength(); ++i) {
    if (EqualsNoCase(requestHeaders_[i]->name, name)) return i;
  }
  return -1;
}

int32_t SHttpSimpleClient::AddHeader(const wchar_t *line) {
  if (line == nullptr) return 1;
  SString text(line);
  const char16_t *units = text.GetText();
  uint32_t length = text.GetLength();
  uint32_t colon = 0;
  while (colon < length && units[colon] != ':') ++colon;
  if (colon >= length) return 1;
  // A line may end in its own line break; any other CR or LF would start a new header.
  uint32_t body = length;
  // LF is taken off before CR because it stands last: "X: a\r\n" shrinks from 6 units to 5, then
  // 4. A second line break at the end is left in and refused.
  if (body > 0 && units[body - 1] == 0x0A) --body;
  if (body > 0 && units[body - 1] == 0x0D) --body;
  if (HasLineBreak(units, body)) {
    Trace("HTTP request refused: line break inside a header line\n");
    return Fail("CR or LF inside an HTTP header line is refused");
  }
  SString name = text.Left(colon);
  if (name.IsNull()) name = SString(L"");
  const int64_t old = FindRequestHeader(name);
  // Removing the old entry keeps one line per name even when the spelling differs, as with "host:
  // a" followed by "Host: b".
  if (old >= 0) {
    delete requestHeaders_[static_cast<uint32_t>(old)];
    requestHeaders_.SArray<SStringMapEntry *>::RemoveBetween(static_cast<uint32_t>(old), 1);
  }
  // The stored value is the whole line, name and any line break included, which SendRequest copies
  // as it is.
  requestHeaders_.SetValue(name.GetWideCharArray(), new SString(text));
  return 0;
}

int32_t SHttpSimpleClient::Connect(int32_t) {
  // Until a new response head is read, QueryStatusCode reports failure rather than the status of
  // an earlier exchange.
  status_ = -1;
  int32_t result = socket_.Create(0, SSocket::kStream, nullptr);
  if (result != 0) return result;
  // The send time-out bounds the connection attempt, so it holds the connect value first and is
  // switched to the receive value once connected.
  socket_.SetSendTimeOut(connectTimeOutMs_);
  socket_.SetReceiveTimeOut(receiveTimeOutMs_);
  uint32_t port = 0;
  bool digits = false;
  bool bad = false;
  for (uint32_t i = 0; i < portText_.GetLength(); ++i) {
    const char16_t u = portText_.GetText()[i];
    if (u <= 0x20) continue;  // blanks are passed wherever they stand
    if (u >= '0' && u <= '9') {
      port = port * 10 + static_cast<uint32_t>(u - '0');
      digits = true;
    } else {
      bad = true;
      break;
    }
  }
  // An empty port text or one with a stray character falls back to 80: "80a" gives 80, and so does
  // "x".
  if (bad || !digits) port = 80;
  SString host = host_;
  result = socket_.Connect(host.IsNull() ? L"" : host.GetWideCharArray(), port);
  if (result == 0) socket_.SetSendTimeOut(receiveTimeOutMs_);
  return result;
}

void SHttpSimpleClient::WriteText(const SString &text) {
  SByteArray bytes;
  text.GetUTF8(bytes);
  if (bytes.GetLength() != 0) socket_.Write(bytes.GetData(), bytes.GetLength());
}

int32_t SHttpSimpleClient::SendRequest() {
  SString hostLine(L"Host: ");
  hostLine += host_;
  if (!portText_.IsEmpty()) {
    hostLine += L":";
    hostLine += portText_;
  }
  // Added last, so it replaces a Host line the caller may have set.
  const int32_t added = AddHeader(hostLine.GetWideCharArray());
  if (added != 0) return added;

  SString head = method_;
  head += L" ";
  head += path_;
  head += L" HTTP/1.1\r\n";
  for (uint32_t i = 0; i < requestHeaders_.GetLength(); ++i) {
    const SString *line = requestHeaders_[i]->value;
    if (line == nullptr) continue;
    head += *line;
    // A line that brought its own line feed gets no second one; an extra break would end the head
    // early.
    if (line->IsEmpty() || line->GetText()[line->GetLength() - 1] != 0x0A) head += L"\r\n";
  }
  // Header lines serve one request; a further SendRequest starts with none but Host.
  requestHeaders_.RemoveAll();
  head += L"\r\n";
  WriteText(head);
  if (EqualsNoCase(method_.GetText(), method_.GetLength(), "post") && sendData_.GetLength() != 0) {
    socket_.Write(sendData_.GetData(), sendData_.GetLength());
    sendData_.Free();
  }
  return ReadResponseHead();
}

// Reads the status line and fields, then sets up the body state that Read relies on. For a chunked
// response it also reads the first chunk.
int32_t SHttpSimpleClient::ReadResponseHead() {
  SArray<uint8_t> bytes;
  const uint64_t statusLength = socket_.ReadLineToArray(bytes, kMaxHeadLineLength);
  if (statusLength == 0) return AbandonResponse("The HTTP server sent no response");
  // A line that fills the limit without a line feed was cut off, so its remainder would be taken
  // for the next line.
  if (bytes[bytes.GetLength() - 1] != 0x0A && statusLength >= kMaxHeadLineLength) {
    return AbandonResponse("The HTTP status line is too long");
  }
  const SString statusLine = Utf8Line(bytes);
  if (statusLine.GetLength() < 8 || !EqualsNoCase(statusLine.GetText(), 8, "http/1.1")) {
    return AbandonResponse("The HTTP response is not HTTP/1.1");
  }
  SStringParser parser(statusLine);
  parser.SetPosition(8);
  const int64_t status = parser.ParseIntegerDigits(0);
  // A number outside int32_t becomes -1, the same value that stands for no status.
  status_ = status < INT32_MIN || status > INT32_MAX ? -1 : static_cast<int32_t>(status);

  responseHeaders_.RemoveAll();
  uint64_t headSize = statusLength;
  for (uint32_t lines = 0;; ++lines) {
    const uint64_t n = socket_.ReadLineToArray(bytes, kMaxHeadLineLength);
    if (n == 0) break;
    headSize += n;
    // The status line counts towards headSize, and the blank line counts towards the lines: after
    // 256 fields it is the 257th line and is refused.
    if ((bytes[bytes.GetLength() - 1] != 0x0A && n >= kMaxHeadLineLength) ||
        lines >= kMaxHeadLines || headSize > kMaxHeadSize) {
      return AbandonResponse("The HTTP response head is too large");
    }
    const SString line = Utf8Line(bytes);
    const char16_t *units = line.GetText();
    uint32_t end = line.GetLength();
    while (end > 0 && IsBlank(units[end - 1])) --end;
    if (end == 0) break;
    uint32_t colon = 0;
    while (colon < end && units[colon] != ':') ++colon;
    if (colon >= end) continue;
    uint32_t valueStart = colon + 1;
    while (valueStart < end && IsBlank(units[valueStart])) ++valueStart;
    // For "Content-Type: text/html\r\n" the name becomes "content-type" and the value "text/html".
    // LookUpField folds its key the same way, so the names must be stored in lower case.
    SString name = LowerAscii(units, colon);
    SString *value = new SString(line.Middle(valueStart, end - valueStart));
    if (value->IsNull()) *value = SString(L"");
    responseHeaders_.SetValue(name.GetWideCharArray(), value);
  }

  chunked_ = false;
  bodyEnded_ = false;
  body_.ReleaseBlocks();
  // Without a usable length the body runs until the connection delivers no more.
  bodyRemaining_ = -1;
  if (const SString *coding = LookUpField(responseHeaders_, L"transfer-encoding")) {
    // The last coding decides; "gzip, chunked" is chunked as well.
    uint32_t end = coding->GetLength();
    // For "gzip, chunked" end is 13; start moves back to 5, just after the comma, then past the
    // blank to 6, leaving "chunked".
    uint32_t start = end;
    while (start > 0 && coding->GetText()[start - 1] != ',') --start;
    while (start < end && IsBlank(coding->GetText()[start])) ++start;
    chunked_ = EqualsNoCase(coding->GetText() + start, end - start, "chunked");
  }
  // These responses have no body whatever their fields say, so a remaining count of 0 keeps Read
  // from waiting for one.
  const bool noBody = EqualsNoCase(method_.GetText(), method_.GetLength(), "head") ||
                      (status_ >= 100 && status_ < 200) || status_ == 204 || status_ == 304;
  if (noBody) {
    chunked_ = false;
    bodyRemaining_ = 0;
  } else if (chunked_) {
    ReadNextChunk();
  } else {
    int64_t length = 0;
    if (QueryContentLength(length) == 0 && length >= 0) bodyRemaining_ = length;
  }

  // The cast sends a status of -1 to the default: 4294967295 / 100 matches no case. A 404 gives 4
  // and so kClientError.
  switch (static_cast<uint32_t>(status_) / 100) {
    case 1: return kInformational;
    case 2:
    case 3: return 0;
    case 4: return kClientError;
    default: return 1;
  }
}

// Takes one chunk from the socket into body_: size line, data, line break. Once bodyEnded_ is set,
// further calls read nothing, so the end of the body or a failure is final.
void SHttpSimpleClient::ReadNextChunk() {
  if (bodyEnded_) return;
  SArray<uint8_t> line;
  const uint64_t n = socket_.ReadLineToArray(line, kMaxHeadLineLength);
  if (n == 0 || line[line.GetLength() - 1] != 0x0A) {
    bodyEnded_ = true;
    return;
  }
  uint64_t size = 0;
  bool digits = false;
  for (uint32_t i = 0; i < line.GetLength(); ++i) {
    const uint8_t c = line[i];
    int32_t value = -1;
    if (c >= '0' && c <= '9') value = c - '0';
    else if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
    if (value >= 0) {
      // "1A3" grows from 1 to 26 to 419. The limit is tested after each digit, so size cannot
      // overflow however long the line is.
      size = size * 16 + static_cast<uint64_t>(value);
      digits = true;
      if (size > kMaxChunkSize) {
        // Refused before anything is reserved for it.
        Fail("An HTTP chunk is larger than allowed");
        bodyEnded_ = true;
        return;
      }
    } else if (c == ';') {
      break;  // chunk extensions are ignored
    } else if (c > 0x20) {
      bodyEnded_ = true;
      return;
    }
  }
  // A size of 0 marks the last chunk; a line without digits ends the body too.
  if (!digits || size == 0) {
    bodyEnded_ = true;
    return;
  }
  uint8_t *space = body_.ReserveWrite(size);
  if (space == nullptr) {
    Fail("Out of memory for an HTTP chunk");
    bodyEnded_ = true;
    return;
  }
  const uint64_t received = socket_.Read(space, size);
  // Only the bytes that arrived are committed, so a short read exposes none of the unfilled space.
  body_.CommitWrite(received);
  socket_.ReadLineToArray(line, kMaxHeadLineLength);  // the line break after the data
}

// May return fewer bytes than asked for, so callers repeat it until it returns 0.
uint64_t SHttpSimpleClient::Read(void *buffer, uint64_t count) {
  if (buffer == nullptr || count == 0) return 0;
  if (chunked_) {
    // The next chunk is fetched only when the queue is empty, so bytes already decoded are handed
    // out without waiting on the network.
    if (body_.GetLength() == 0) ReadNextChunk();
    return body_.Read(buffer, count);
  }
  if (bodyRemaining_ == 0) return 0;
  uint64_t wanted = count;
  if (bodyRemaining_ > 0) wanted = std::min<uint64_t>(wanted, static_cast<uint64_t>(bodyRemaining_));
  const int32_t n = socket_.Receive(buffer, wanted > INT32_MAX ? INT32_MAX : static_cast<int32_t>(wanted));
  // A closed connection, an error and a time-out all look like the end of the body here.
  if (n <= 0) return 0;
  // With a Content-Length of 10, a read of 6 leaves 4, and after those Read returns 0. An unknown
  // length stays at -1.
  if (bodyRemaining_ > 0) bodyRemaining_ -= n;
  return static_cast<uint64_t>(n);
}

// Sends at most INT32_MAX bytes and may send fewer, so the caller has to check the count and send
// the rest.
uint64_t SHttpSimpleClient::Write(const void *buffer, uint64_t count) {
  const int32_t n = socket_.Send(buffer, count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count));
  return n > 0 ? static_cast<uint64_t>(n) : 0;
}

int32_t SHttpSimpleClient::QueryStatusCode(int32_t &status) {
  status = status_;
  return status_ == -1 ? 1 : 0;
}

// An absent field leaves length alone. A bad value returns 1 but still sets it: "12x" gives 12,
// "x" gives INT64_MIN.
int32_t SHttpSimpleClient::QueryContentLength(int64_t &length) {
  const SString *value = LookUpField(responseHeaders_, L"content-length");
  if (value == nullptr) return 1;
  if (value->IsEmpty()) {
    length = INT64_MIN;
    return 1;
  }
  int64_t total = 0;
  bool digits = false;
  for (uint32_t i = 0; i < value->GetLength(); ++i) {
    const char16_t u = value->GetText()[i];
    if (u <= 0x20) continue;
    // The bound on total leaves room for ten times its value plus 9, so the next digit cannot
    // overflow.
    if (u >= '0' && u <= '9' && total <= (INT64_MAX - 9) / 10) {
      total = total * 10 + (u - '0');
      digits = true;
      continue;
    }
    // Any other character, or a value that no longer fits.
    length = digits ? total : INT64_MIN;
    return 1;
  }
  length = total;
  return digits ? 0 : 1;
}

// Copies the field, so the result outlives the next response; when the field is absent, value
// keeps its old content.
int32_t SHttpSimpleClient::QueryResponseHeader(SString &value, const wchar_t *name) {
  const SString *found = LookUpField(responseHeaders_, name != nullptr ? name : L"");
  if (found == nullptr) return 1;
  value = *found;
  return 0;
}

int32_t SHttpSimpleClient::QueryContentType(SString &type) {
  return QueryResponseHeader(type, L"content-type");
}

int32_t SHttpSimpleClient::QueryContentTransferEncoding(SString &encoding) {
  return QueryResponseHeader(encoding, L"content-transfer-encoding");
}

int32_t SHttpSimpleClient::QueryContentDate(DateTime &date) {
  SString text;
  if (QueryResponseHeader(text, L"date") != 0) return 1;
  // A text ParseHttpDate cannot read also returns 1 but may leave the record partly filled,
  // whereas an absent field leaves it as it was.
  return ParseHttpDate(date, text.GetWideCharArray());
}

int32_t SHttpSimpleClient::QueryContentLastModified(DateTime &date) {
  SString text;
  if (QueryResponseHeader(text, L"last-modified") != 0) return 1;
  return ParseHttpDate(date, text.GetWideCharArray());
}

}  // namespace SSystem
