/*
 * Exposes an HTTP client to scripts as an input stream. Construct attaches a new SHttpFile to the
 * script object, and the other callbacks fetch it back through HttpThis. A request can be made in
 * one call with OpenURL or in steps through SetRequest, the send data and header methods, Connect
 * and SendRequest. These answer a boolean, true when the client returns 0, while the query methods
 * return a value or raise a message. Both methods that take a URL pass it through RefuseSecureUrl
 * first.
 */
#include "bindings/calmeth/system/http/cm_http_input_stream_class.h"

#include <cstring>

#include "bindings/calmeth/system/date/cm_date.h"
#include "bindings/calmeth/system/stream/cm_stream_access.h"
#include "calmeth/corelib/declaration/cm_native_arguments.h"
#include "calmeth/corelib/declaration/cm_native_declarer.h"
#include "calmeth/corelib/declaration/cm_native_structure.h"
#include "calmeth/corelib/declaration/cm_native_this.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/values/native/cm_native_object.h"
#include "system/net/s_http_file.h"

namespace Calmeth {

BSL_IMPLEMENT_RUNTIME_CLASS(CMHttpInputStreamClass, "Calmeth::CMHttpInputStreamClass", CMDerivedStreamClass)

namespace http_members {

using SSystem::SHttpFile;

SHttpFile *HttpThis(CMContext *ctx, CMObject *self) {
  // Callers treat null as the end of the call and return null without touching the client.
  return ResolveEngineThis<SHttpFile>(ctx, self, CMThisForm::kPlain, L"HttpInputStream", nullptr);
}


// Only plain http leaves the machine: a secure URL would go out in clear to port 80, so it is
// refused before anything is sent.
bool RefuseSecureUrl(CMContext *ctx, const wchar_t *url) {
  // A null URL is not refused here; it is passed on and the client's result decides.
  if (url == nullptr) return false;
  static const wchar_t kScheme[] = L"https://";
  for (size_t i = 0; kScheme[i] != 0; ++i) {
    wchar_t c = url[i];
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    if (c != kScheme[i]) return false;
  }
  RaiseOnce(ctx, L"https の URL には接続できません (http のみ対応しています)");
  return true;
}

// The body bytes of a pointer argument and their count: a negative length runs to the first
// zero byte inside the view (or its end); a length past the view is refused (false).
bool BodyOf(const CMNativeArguments &args, uint32_t pointer, uint32_t length, const uint8_t *&bytes, int64_t &n) {
  // A missing length reads as -1, which selects the run to the first zero byte.
  n = args.GetInteger(length, -1);
  CMObject *view = args.GetObject(pointer);
  const uint64_t size = ViewByteLength(view);
  bytes = view != nullptr ? ViewBytes(view, 0) : nullptr;
  // Without bytes only a length of exactly 0 is acceptable; a negative or missing length has
  // nothing to search and is refused.
  if (bytes == nullptr) return n == 0;
  if (n < 0) {
    const void *zero = std::memchr(bytes, 0, size);
    // For the bytes 'a', 'b', 0, 'c' and length -1 the zero is found at 2, so n becomes 2; with no
    // zero in the view n becomes 4. The search is bounded by the view's size.
    n = zero != nullptr ? static_cast<const uint8_t *>(zero) - bytes : static_cast<int64_t>(size);
    return true;
  }
  // n cannot be negative here, so the cast keeps its value. In a view of 4 bytes a length of 4
  // passes and 5 is refused.
  return static_cast<uint64_t>(n) <= size;
}

CMObject *Construct(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  // HttpThis is not used because the client is only attached two steps further on; just the
  // wrapper is needed at this point.
  CMNativeObject *wrapper = NativeThis(self);
  if (wrapper == nullptr) return RaiseOnce(ctx, L"InputStream.<init> の this が InputStream ではありません");
  AttachStream(wrapper, new SHttpFile());
  return nullptr;
}

CMObject *OpenURL(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  SHttpFile *http = HttpThis(ctx, self);
  if (http == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  SSystem::SString url, agent, type;
  const wchar_t *target = TextArgumentOrNull(args, 0, url);
  // Checked before the client is called, so a refused URL leaves any earlier request as it was.
  if (RefuseSecureUrl(ctx, target)) return nullptr;
  const uint8_t *bytes = nullptr;
  int64_t n = 0;
  // BodyOf is skipped when no data is given. It would refuse the default length -1 without bytes,
  // and every plain request would then answer false.
  if (args.GetObject(2) != nullptr && !BodyOf(args, 2, 3, bytes, n)) return ctx->NewBoolean(false);
  // The given length decides the method: data with a length other than 0 posts, even when the
  // body runs to a zero byte at once (handed on as an empty text, which the client posts as such).
  const bool post = bytes != nullptr && args.GetInteger(3, -1) != 0;
  // With data and length 3, the bytes and 3 are passed. With length -1 and a first byte of zero, n
  // is 0 and the client gets "" with -1. With length 0 nothing is posted, so it gets null and 0.
  const void *body = post ? (n != 0 ? static_cast<const void *>(bytes) : "") : nullptr;
  return ctx->NewBoolean(http->OpenURL(target, TextArgumentOrNull(args, 1, agent), body, post ? (n != 0 ? n : -1) : 0,
                                       TextArgumentOrNull(args, 4, type), 0) == 0);
}

CMObject *SetRequest(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  SHttpFile *http = HttpThis(ctx, self);
  if (http == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  SSystem::SString url, method;
  const wchar_t *target = TextArgumentOrNull(args, 0, url);
  if (RefuseSecureUrl(ctx, target)) return nullptr;
  const wchar_t *verb = TextArgumentOrNull(args, 1, method);
  // A null method counts as GET, the same default the declaration gives for a missing one.
  return ctx->NewBoolean(http->SetRequest(target, verb != nullptr ? verb : L"GET") == 0);
}

CMObject *SetSendURLFormData(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  SHttpFile *http = HttpThis(ctx, self);
  if (http == nullptr) return nullptr;
  const CMNativeArguments args(arguments, count);
  SSystem::SString text;
  const wchar_t *param = TextArgumentOrNull(args, 0, text);
  return ctx->NewBoolean(http->SetSendURLFormData(param, static_cast<int32_t>(args.GetInteger(1, 1))) == 0);
}

CMObject *SetSendData(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  SHttpFile *http = HttpThis(ctx, self);
  if (http == nullptr) return nullptr;
  const uint8_t *bytes = nullptr;
  int64_t n = 0;
  if (!BodyOf(CMNativeArguments(arguments, count), 0, 1, bytes, n)) return ctx->NewBoolean(false);
  // Null data with length 0 passes BodyOf, so an empty literal stands in and the client receives a
  // valid pointer with a length of 0.
  return ctx->NewBoolean(http->SetSendData(bytes != nullptr ? bytes : reinterpret_cast<const uint8_t *>(""), n) == 0);
}

CMObject *AddHeader(CMContext *ctx, void *, CMObject *self, CMObject **arguments, uint32_t count) {
  SHttpFile *http = HttpThis(ctx, self);
  if (http == nullptr) return nullptr;
  SSystem::SString line;
  return ctx->NewBoolean(http->AddHeader(TextArgumentOrNull(CMNativeArguments(arguments, count), 0, line)) == 0);
}

CMObject *Connect(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  SHttpFile *http = HttpThis(ctx, self);
  return http != nullptr ? ctx->NewBoolean(http->Connect(0) == 0) : nullptr;
}

CMObject *SendRequest(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  SHttpFile *http = HttpThis(ctx, self);
  return http != nullptr ? ctx->NewBoolean(http->SendRequest() == 0) : nullptr;
}

CMObject *QueryStatusCode(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  SHttpFile *http = HttpThis(ctx, self);
  if (http == nullptr) return nullptr;
  // Starting at -1 means that a query which reports success without setting a status still raises
  // instead of returning a made-up code.
  int32_t status = -1;
  if (http->QueryStatusCode(status) != 0 || status < 0) return RaiseOnce(ctx, L"HTTP ステータスコードを取得できません");
  return ctx->NewInteger(status, 7);
}

CMObject *QueryContentLength(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  SHttpFile *http = HttpThis(ctx, self);
  if (http == nullptr) return nullptr;
  int64_t length = 0;
  // Here the return code alone decides; the length is handed on as the client reports it.
  if (http->QueryContentLength(length) != 0) return RaiseOnce(ctx, L"HTTP コンテンツ長を取得できません");
  return ctx->NewInteger(length, 7);
}

// A text field of the response head, or the message.
template <int32_t (SSystem::SHttpFileInterface::*Query)(SSystem::SString &)>
CMObject *QueryText(CMContext *ctx, CMObject *self, const wchar_t *message) {
  SHttpFile *http = HttpThis(ctx, self);
  if (http == nullptr) return nullptr;
  SSystem::SString value;
  // Query is a pointer to a member of the interface, so one body serves the text fields and only
  // the message differs between callers.
  if ((http->*Query)(value) != 0) return RaiseOnce(ctx, message);
  return NewStringResult(ctx, value);
}

CMObject *QueryContentType(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  return QueryText<&SSystem::SHttpFileInterface::QueryContentType>(ctx, self, L"HTTP コンテンツタイプを取得できません");
}

CMObject *QueryContentTypeCharset(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  return QueryText<&SSystem::SHttpFileInterface::QueryContentTypeCharset>(ctx, self,
                                                                        L"HTTP コンテンツ文字セットを取得できません");
}

CMObject *QueryContentTransferEncoding(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  return QueryText<&SSystem::SHttpFileInterface::QueryContentTransferEncoding>(
      ctx, self, L"HTTP コンテンツ転送エンコーディングを取得できません");
}

// A header date as a Date holding the fields as written (GMT, milliseconds 0).
template <int32_t (SSystem::SHttpFileInterface::*Query)(SSystem::DateTime &)>
CMObject *QueryDate(CMContext *ctx, CMObject *self, const wchar_t *message) {
  SHttpFile *http = HttpThis(ctx, self);
  if (http == nullptr) return nullptr;
  SSystem::DateTime date{};
  CMClass *cls = ctx->FindClass(L"Date");
  // A failed query and an unknown Date class raise the same message, since neither leaves anything
  // to return.
  if ((http->*Query)(date) != 0 || cls == nullptr) return RaiseOnce(ctx, message);
  date.milliSecond = 0;
  // The Date is built straight from the fields, without the script constructors, so no time zone
  // conversion takes place here.
  return new CMDate(cls, date);
}

CMObject *QueryContentDate(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  return QueryDate<&SSystem::SHttpFileInterface::QueryContentDate>(ctx, self, L"HTTP コンテンツ日付を取得できません");
}

CMObject *QueryContentLastModified(CMContext *ctx, void *, CMObject *self, CMObject **, uint32_t) {
  return QueryDate<&SSystem::SHttpFileInterface::QueryContentLastModified>(ctx, self,
                                                                         L"HTTP コンテンツ更新日時を取得できません");
}

}  // namespace http_members

void CMHttpInputStreamClass::DeclareMembers(CMContext *ctx) {
  // The template holds no client. An object gets one from Construct, which must therefore run
  // before the other methods can reach a stream.
  SetInstanceTemplate(ctx, new CMNativeObject(this, nullptr));
  CMNativeDeclarer declare(ctx, this);
  declare.Constructor(L"", &http_members::Construct);
  // The default len of -1 matches the fallback that BodyOf and OpenURL use when they read the
  // length, so an omitted and a defaulted argument behave alike; keep them in step.
  declare.Method(L"openURL", L"boolean",
                 L"String url, String agent, Uint8Pointer data = null, int len = -1, String strContentType = null",
                 &http_members::OpenURL);
  declare.Method(L"setRequest", L"boolean", L"String url, String cmd = \"GET\"", &http_members::SetRequest);
  declare.Method(L"setSendURLFormData", L"boolean", L"String param, int encoding = String.encodingUTF8",
                 &http_members::SetSendURLFormData);
  declare.Method(L"setSendData", L"boolean", L"Uint8Pointer b, int len", &http_members::SetSendData);
  declare.Method(L"addHeader", L"boolean", L"String strHeader", &http_members::AddHeader);
  declare.Method(L"connect", L"boolean", L"", &http_members::Connect);
  declare.Method(L"sendRequest", L"boolean", L"", &http_members::SendRequest);
  declare.Method(L"queryStatusCode", L"int", L"", &http_members::QueryStatusCode);
  declare.Method(L"queryContentLength", L"long", L"", &http_members::QueryContentLength);
  declare.Method(L"queryContentType", L"String", L"", &http_members::QueryContentType);
  declare.Method(L"queryContentTypeCharset", L"String", L"", &http_members::QueryContentTypeCharset);
  declare.Method(L"queryContentTransferEncoding", L"String", L"", &http_members::QueryContentTransferEncoding);
  declare.Method(L"queryContentDate", L"Date", L"", &http_members::QueryContentDate);
  declare.Method(L"queryContentLastModified", L"Date", L"", &http_members::QueryContentLastModified);
}

}  // namespace Calmeth
