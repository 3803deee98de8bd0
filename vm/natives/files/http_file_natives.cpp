// The "SSystem_HttpFile_" natives: argument checks, then one call of the exchange. The
// exchange itself refuses https, and CR or LF in the method, URL or a header line; its waits
// end when the calling machine thread is asked to stop.
#include <cstring>
#include <memory>
#include <new>

#include "vm/natives/family_natives.h"
#include "vm/natives/family_support.h"
#include "vm/natives/files/http_file_object.h"
#include "system/net/s_http_file.h"

BSL_IMPLEMENT_RUNTIME_CLASS(BVSMovena2::HttpFileObject, "BVSMovena2::HttpFileObject",
                            BVSMovena2::FileObject)

namespace BVSMovena2 {

// The base owns the exchange and deletes it. The cast to the HTTP interface is not answered by
// FileObject's own classes, so it passes on to this exchange, which is how the natives below reach
// it. The path is empty, so FileObject's SaveObject would write only a zero length.
HttpFileObject::HttpFileObject() : FileObject(u"", new SSystem::SHttpFile, 0, true) {}

const wchar_t *HttpFileObject::GetTypeName() const { return L"SSystem::HttpFile"; }

namespace {

template <class Operation>
const wchar_t *OnHttpFile(ProcessorContext *context, uint64_t *arguments, const wchar_t *invalid,
                          Operation operation) {
  // Works as OnFile does for plain files: argument 0 is the this-pointer, a returned text reports
  // a bad pointer, and the outcome of the exchange goes into the result register.
  NativeArguments args(context, arguments);
  auto *http = LookUpObject<SSystem::SHttpFileInterface>(context, args[0]);
  if (http == nullptr) return invalid;
  // The exchange's connect, send and receives give up when the calling thread is stopped.
  NativeSocketStop stop(context);
  return operation(*http, args);
}

void SetHttpResult(ProcessorContext *context, int32_t result) {
  // The widening keeps the sign: 1 stays 1, and -1 becomes 0xFFFFFFFFFFFFFFFF.
  ResultRegister(context) = static_cast<uint64_t>(static_cast<int64_t>(result));
}

// The two date queries: a 16-byte record, written only on success.
template <class Query>
const wchar_t *HttpDateQuery(ProcessorContext *c, uint64_t *a, const wchar_t *invalidThis,
                             const wchar_t *invalidRecord, Query query) {
  return OnHttpFile(c, a, invalidThis, [&](SSystem::SHttpFileInterface &http, NativeArguments &args) -> const wchar_t * {
    if (!CheckOptionalPointer(c, args[1], 16)) return invalidRecord;
    // With no record the query is not made at all, and the answer is 1, the same as for other
    // refused calls here.
    if (args[1] == 0) {  // nowhere to put the answer
      SetHttpResult(c, 1);
      return nullptr;
    }
    SSystem::DateTime date{};
    const int32_t result = query(http, date);
    if (result == 0) {
      // The query may have taken a while, and another machine thread may have freed the record
      // meanwhile, so the pointer from the first check is not relied on.
      if (uint8_t *record = CheckPointer(c, args[1], 16)) std::memcpy(record, &date, 16);
    }
    SetHttpResult(c, result);
    return nullptr;
  });
}

// The two text queries: handed back only on success.
template <class Query>
const wchar_t *HttpTextQuery(ProcessorContext *c, uint64_t *a, const wchar_t *invalidThis,
                             const wchar_t *invalidRecord, Query query) {
  return OnHttpFile(c, a, invalidThis, [&](SSystem::SHttpFileInterface &http, NativeArguments &args) -> const wchar_t * {
    if (!CheckOptionalPointer(c, args[1], 16)) return invalidRecord;
    if (args[1] == 0) {  // nowhere to put the answer
      SetHttpResult(c, 1);
      return nullptr;
    }
    // The text is gathered in a local string and turned into UTF-16 only on code 0, so after a
    // failed query the caller's text stays as it was.
    SSystem::SString text;
    const int32_t result = query(http, text);
    SetHttpResult(c, result);
    if (result == 0) HandBackText(c, args[1], UnitsOf(text));
    return nullptr;
  });
}

}  // namespace

Object *NewHttpFileObject(ProcessorContext *, uint32_t) { return new HttpFileObject; }

const wchar_t *HttpFileNative_SetRequest(ProcessorContext *c, uint64_t *a) {
  return OnHttpFile(c, a, L"invalid this pointer at HttpFile::SetRequest",
                    [c](SSystem::SHttpFileInterface &http, NativeArguments &args) -> const wchar_t * {
                      std::u16string url, method;
                      bool urlPresent = false, methodPresent = false;
                      // Both texts are read before the exchange is touched, so an unreadable
                      // method leaves the earlier request unchanged.
                      if (!ReadOptionalText(c, args[1], url, urlPresent)) return L"invalid pointer for pwszURL at HttpFile::SetRequest";
                      if (!ReadOptionalText(c, args[2], method, methodPresent)) return L"invalid pointer for pwszCmd at HttpFile::SetRequest";
                      // These must be named locals: the pointers handed to SetRequest point into
                      // them. A null argument is passed on as null, which keeps it apart from an
                      // empty text.
                      const std::wstring wideUrl = WideOfUnits(url), wideMethod = WideOfUnits(method);
                      SetHttpResult(c, http.SetRequest(urlPresent ? wideUrl.c_str() : nullptr,
                                                       methodPresent ? wideMethod.c_str() : nullptr));
                      return nullptr;
                    });
}

const wchar_t *HttpFileNative_SetSendData(ProcessorContext *c, uint64_t *a) {
  return OnHttpFile(c, a, L"invalid this pointer at HttpFile::SetSendData",
                    [c](SSystem::SHttpFileInterface &http, NativeArguments &args) -> const wchar_t * {
                      const uint64_t count = args[2];
                      // A count of zero sets an empty body, and the data pointer is not even
                      // checked, so any value may stand there.
                      if (count == 0) {
                        SetHttpResult(c, http.SetSendData(nullptr, 0));
                        return nullptr;
                      }
                      // Data that cannot be read is never sent, and a count with the top bit
                      // set would read up to a zero byte: both fail.
                      if (count > INT64_MAX || CheckPointer(c, args[1], count) == nullptr) {
                        SetHttpResult(c, 1);
                        return nullptr;
                      }
                      // The body is taken into a private copy under the heap-access pause, a
                      // step at a time with the range checked again: another machine thread
                      // may free the buffer while the exchange copies it.
                      std::unique_ptr<uint8_t[]> body(new (std::nothrow) uint8_t[count]);
                      if (body == nullptr) {
                        SetHttpResult(c, 1);
                        return nullptr;
                      }
                      // A count of two steps and 10 bytes copies one step, one step and 10 bytes.
                      // `done` then stands at three steps, past the count, which ends the loop.
                      for (uint64_t done = 0; done < count; done += kTransferStepBytes) {
                        const uint64_t step = count - done < kTransferStepBytes ? count - done : kTransferStepBytes;
                        // A failure midway leaves before SetSendData is called, so the exchange
                        // never gets a partly filled body.
                        if (!CopyOutOfMachine(c, args[1] + done, body.get() + done, step)) {
                          SetHttpResult(c, 1);
                          return nullptr;
                        }
                      }
                      // The private copy is freed when this lambda returns, so the exchange must
                      // not keep the pointer beyond the call.
                      SetHttpResult(c, http.SetSendData(body.get(), static_cast<int64_t>(count)));
                      return nullptr;
                    });
}

const wchar_t *HttpFileNative_AddHeader(ProcessorContext *c, uint64_t *a) {
  return OnHttpFile(c, a, L"invalid this pointer at HttpFile::AddHeader",
                    [c](SSystem::SHttpFileInterface &http, NativeArguments &args) -> const wchar_t * {
                      std::u16string line;
                      bool present = false;
                      if (!ReadOptionalText(c, args[1], line, present)) return L"invalid pointer for pwszHeader at HttpFile::AddHeader";
                      const std::wstring wide = WideOfUnits(line);
                      // A null argument goes on as null and not as an empty line, so the exchange
                      // can tell the two apart and its code decides the answer.
                      SetHttpResult(c, http.AddHeader(present ? wide.c_str() : nullptr));
                      return nullptr;
                    });
}

const wchar_t *HttpFileNative_Connect(ProcessorContext *c, uint64_t *a) {
  return OnHttpFile(c, a, L"invalid this pointer at HttpFile::Connect",
                    [c](SSystem::SHttpFileInterface &http, NativeArguments &args) -> const wchar_t * {
                      // Only the low 32 bits of the argument count, read as signed: 0x100000050
                      // arrives as 80, and 0xFFFFFFFF as -1.
                      SetHttpResult(c, http.Connect(static_cast<int32_t>(static_cast<uint32_t>(args[1]))));
                      return nullptr;
                    });
}

const wchar_t *HttpFileNative_SendRequest(ProcessorContext *c, uint64_t *a) {
  return OnHttpFile(c, a, L"invalid this pointer at HttpFile::SendRequest",
                    [c](SSystem::SHttpFileInterface &http, NativeArguments &) -> const wchar_t * {
                      // The code goes to the register as it is. If the calling thread is asked to
                      // stop, the stop object in OnHttpFile makes the wait give up, so the call
                      // still comes back.
                      SetHttpResult(c, http.SendRequest());
                      return nullptr;
                    });
}

const wchar_t *HttpFileNative_QueryStatusCode(ProcessorContext *c, uint64_t *a) {
  return OnHttpFile(c, a, L"invalid this pointer at HttpFile::QueryStatusCode",
                    [c](SSystem::SHttpFileInterface &http, NativeArguments &args) -> const wchar_t * {
                      if (!CheckOptionalPointer(c, args[1], 4)) return L"invalid pointer for codeStatus at HttpFile::QueryStatusCode";
                      if (args[1] == 0) {  // nowhere to put the answer
                        SetHttpResult(c, 1);
                        return nullptr;
                      }
                      // The exchange writes into this local and never into machine memory, so the
                      // 4 bytes there change only on code 0 and only if they can still be reached.
                      int32_t status = 0;
                      const int32_t result = http.QueryStatusCode(status);
                      if (result == 0) {
                        if (uint8_t *out = CheckPointer(c, args[1], 4)) std::memcpy(out, &status, 4);
                      }
                      SetHttpResult(c, result);
                      return nullptr;
                    });
}

const wchar_t *HttpFileNative_QueryContentLength(ProcessorContext *c, uint64_t *a) {
  return OnHttpFile(c, a, L"invalid this pointer at HttpFile::QueryContentLength",
                    [c](SSystem::SHttpFileInterface &http, NativeArguments &args) -> const wchar_t * {
                      if (!CheckOptionalPointer(c, args[1], 8)) return L"invalid pointer for numLength at HttpFile::QueryContentLength";
                      if (args[1] == 0) {  // nowhere to put the answer
                        SetHttpResult(c, 1);
                        return nullptr;
                      }
                      // Same pattern as the status code, with 8 bytes: on failure the caller's old
                      // value stays, so machine code must look at the result before it uses the
                      // length.
                      int64_t length = 0;
                      const int32_t result = http.QueryContentLength(length);
                      if (result == 0) {
                        if (uint8_t *out = CheckPointer(c, args[1], 8)) std::memcpy(out, &length, 8);
                      }
                      SetHttpResult(c, result);
                      return nullptr;
                    });
}

const wchar_t *HttpFileNative_QueryContentType(ProcessorContext *c, uint64_t *a) {
  // The helper makes the checks and hands the text back; the lambda only picks the query. The
  // this-pointer is checked before the record, so its message wins when both are bad.
  return HttpTextQuery(c, a, L"invalid this pointer at HttpFile::QueryContentType",
                       L"invalid pointer for strType at HttpFile::QueryContentType",
                       [](SSystem::SHttpFileInterface &http, SSystem::SString &text) { return http.QueryContentType(text); });
}

const wchar_t *HttpFileNative_QueryContentTransferEncoding(ProcessorContext *c, uint64_t *a) {
  return HttpTextQuery(c, a, L"invalid this pointer at HttpFile::QueryContentTransferEncoding",
                       L"invalid pointer for strEncoding at HttpFile::QueryContentTransferEncoding",
                       [](SSystem::SHttpFileInterface &http, SSystem::SString &text) {
                         return http.QueryContentTransferEncoding(text);
                       });
}

const wchar_t *HttpFileNative_QueryContentDate(ProcessorContext *c, uint64_t *a) {
  // The date travels as the first 16 bytes of DateTime, the same record that GetFileTime fills for
  // a plain file.
  return HttpDateQuery(c, a, L"invalid this pointer at HttpFile::QueryContentDate",
                       L"invalid pointer for dt at HttpFile::QueryContentDate",
                       [](SSystem::SHttpFileInterface &http, SSystem::DateTime &date) { return http.QueryContentDate(date); });
}

const wchar_t *HttpFileNative_QueryContentLastModified(ProcessorContext *c, uint64_t *a) {
  // Differs from QueryContentDate only in its messages and the query it picks, so a change to the
  // record handling belongs in HttpDateQuery, where it reaches both.
  return HttpDateQuery(c, a, L"invalid this pointer at HttpFile::QueryContentLastModified",
                       L"invalid pointer for dt at HttpFile::QueryContentLastModified",
                       [](SSystem::SHttpFileInterface &http, SSystem::DateTime &date) {
                         return http.QueryContentLastModified(date);
                       });
}

}  // namespace BVSMovena2
