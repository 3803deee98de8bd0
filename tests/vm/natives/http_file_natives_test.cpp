/*
 * Runs the HTTP file natives by name on a started machine, against local servers that are a Python
 * child process or a canned reply. An exchange goes through one heap object: it gets its URL and
 * method, then any headers and body, then Connect and SendRequest, and after that the header
 * queries and the general SSystem_File natives read from the same object. Outputs land in machine
 * memory blocks whose addresses are passed as slots, and each native's own result is read from
 * register 0. The last test puts a subclass in place of the real exchange to act while the body is
 * being taken.
 */
#include <gtest/gtest.h>

#include <functional>

#include "vm/natives/files/file_object.h"
#include "vm/natives/files/http_file_object.h"
#include "system/net/s_http_file.h"
#include "system/file/s_smart_buffer.h"
#include "tests/vm/natives/native_call_fixture.h"
#include "tests/system/net_test_servers.h"

namespace {

class HttpFileNativesTest : public vmtest::NativeCallTest {
 protected:
  void SetUp() override {
    NativeCallTest::SetUp();
    MarkRunning();
  }
  // Checks only that SetRequest raises no message. The native's own result stays in register 0
  // unchecked, so a test about refused requests has to look at it itself.
  uint64_t Request(const std::string &url, const char16_t *method) {
    const uint64_t http = New(L"SSystem_HttpFile");
    EXPECT_EQ(Call(L"SSystem_HttpFile_SetRequest", {http, Text(Units(url)), Text(method)}), L"");
    return http;
  }
  // Unlike Call, this returns register 0 and expects the native to raise no message, so it suits
  // calls whose pointers are all valid. Tests that expect a message use Call.
  uint64_t Do(const wchar_t *native, uint64_t http, std::initializer_list<uint64_t> more = {}) {
    std::vector<uint64_t> slots{http};
    slots.insert(slots.end(), more);
    BVSMovena2::SystemCallNative function = machine_->FindSystemCall(native);
    // Pads with eight zero slots, so an argument left out reads as zero and not as memory past the
    // vector. For {http, block, 4} the three slots become eleven.
    slots.resize(slots.size() + 8, 0);
    EXPECT_EQ(function(Context(), slots.data()), nullptr);
    return R0();
  }
};

TEST_F(HttpFileNativesTest, AResponseBodyIsReadAsAFile) {
  ruxal_test::ChildServer server({"python3", RUXAL_FIXTURE_DIR "/net/http_test_server.py"});
  ASSERT_TRUE(server.ok()) << "the Python test server did not start";
  const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/hello";
  const uint64_t http = Request(url, u"GET");
  EXPECT_EQ(Do(L"SSystem_HttpFile_QueryStatusCode", http, {Block(4)}), 1u);  // nothing sent yet
  EXPECT_NE(Do(L"SSystem_HttpFile_SetSendData", http, {Block(4), 4}), 0u);  // not a POST
  ASSERT_EQ(Do(L"SSystem_HttpFile_Connect", http, {0}), 0u);
  ASSERT_EQ(Do(L"SSystem_HttpFile_SendRequest", http), 0u);
  const uint64_t status = Block(4);
  EXPECT_EQ(Do(L"SSystem_HttpFile_QueryStatusCode", http, {status}), 0u);
  uint32_t code = 0;
  std::memcpy(&code, vmtest::Bytes(Context(), status, 4), 4);
  EXPECT_EQ(code, 200u);
  const uint64_t type = Block(16);
  EXPECT_EQ(Do(L"SSystem_HttpFile_QueryContentType", http, {type}), 0u);
  EXPECT_EQ(RecordText(type), u"text/plain; charset=utf-8");
  const uint64_t encoding = Block(16);
  // The response has no such header, so the result is nonzero and the zeroed record must stay
  // untouched.
  EXPECT_NE(Do(L"SSystem_HttpFile_QueryContentTransferEncoding", http, {encoding}), 0u);
  EXPECT_EQ(vmtest::Quad(Context(), encoding), 0u);  // left as it was
  const uint64_t length = Block(8);
  EXPECT_EQ(Do(L"SSystem_HttpFile_QueryContentLength", http, {length}), 0u);
  EXPECT_EQ(vmtest::Quad(Context(), length), 11u);
  const uint64_t modified = Block(16);
  EXPECT_EQ(Do(L"SSystem_HttpFile_QueryContentLastModified", http, {modified}), 0u);
  // Eight 16-bit fields. Indexes 0, 1, 2, 4 and 6 are checked as year, month, day, hour and
  // second; 3, 5 and 7 are not checked.
  uint16_t date[8] = {};
  std::memcpy(date, vmtest::Bytes(Context(), modified, 16), 16);
  EXPECT_EQ(date[0], 1994);  // "Sun, 06 Nov 1994 08:49:37 GMT"
  EXPECT_EQ(date[1], 11);
  EXPECT_EQ(date[2], 6);
  EXPECT_EQ(date[4], 8);
  EXPECT_EQ(date[6], 37);
  EXPECT_EQ(Do(L"SSystem_File_GetLength", http), 11u);
  const uint64_t body = Block(32);
  EXPECT_EQ(Do(L"SSystem_File_Read", http, {body, 11}), 11u);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(vmtest::Bytes(Context(), body, 11)), 11), "hello world");
  // A response body can only be read forward: Seek and GetPosition answer with all bits set, and
  // SetEndOfFile with 1.
  EXPECT_EQ(Do(L"SSystem_File_IsSeekable", http), 0u);
  EXPECT_EQ(Do(L"SSystem_File_Seek", http, {0, 0}), ~uint64_t{0});
  EXPECT_EQ(Do(L"SSystem_File_GetPosition", http), ~uint64_t{0});
  EXPECT_EQ(Do(L"SSystem_File_SetEndOfFile", http), 1u);
  // A body without a "Content-Length" has no length.
  const uint64_t chunked = Request("http://127.0.0.1:" + std::to_string(server.port()) + "/chunked", u"GET");
  ASSERT_EQ(Do(L"SSystem_HttpFile_Connect", chunked, {0}), 0u);
  ASSERT_EQ(Do(L"SSystem_HttpFile_SendRequest", chunked), 0u);
  EXPECT_EQ(Do(L"SSystem_File_GetLength", chunked), ~uint64_t{0});
  // The length takes 8 bytes and the block has 4. The first exchange is used because it does have
  // a length, so the pointer alone causes the message.
  EXPECT_EQ(Call(L"SSystem_HttpFile_QueryContentLength", {http, ExactBlock(4)}),
            L"invalid pointer for numLength at HttpFile::QueryContentLength");
}

// The server would answer 200 to anyone who connects, so a failing send here comes from the
// refusal and not from a missing server.
TEST_F(HttpFileNativesTest, RefusedRequestsSendNothing) {
  ruxal_test::CannedServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  struct Row {
    const char *name;
    std::string url;
  } rows[] = {
      {"https", "https://127.0.0.1:" + std::to_string(server.port()) + "/"},
      {"line break in the URL", server.Url("/a\r\nX-Evil: 1")},
  };
  for (const Row &row : rows) {
    const uint64_t http = New(L"SSystem_HttpFile");
    EXPECT_EQ(Call(L"SSystem_HttpFile_SetRequest", {http, Text(Units(row.url)), Text(u"GET")}), L"");
    EXPECT_NE(R0(), 0u) << row.name;
    // Connect's result is left open: a request may be refused here or later, as long as
    // SendRequest fails.
    Do(L"SSystem_HttpFile_Connect", http, {0});
    EXPECT_NE(Do(L"SSystem_HttpFile_SendRequest", http), 0u) << row.name;
  }
  server.Stop();
  // Asked once after both rows, so a connection made by either of them would show.
  EXPECT_FALSE(server.Accepted());

  // Data that cannot be read is never sent.
  const uint64_t post = Request(server.Url("/"), u"POST");
  // One byte more than the buffer holds; the next call gives a null address with a length. Both
  // answer 1.
  EXPECT_EQ(Do(L"SSystem_HttpFile_SetSendData", post, {ExactBlock(3), 4}), 1u);
  EXPECT_EQ(Do(L"SSystem_HttpFile_SetSendData", post, {0, 4}), 1u);
  // A line break inside the text would add a second header line, so the whole text is refused.
  EXPECT_NE(Do(L"SSystem_HttpFile_AddHeader", post, {Text(u"X-A: 1\r\nX-B: 2")}), 0u);
}

// Saving writes 4 bytes, and loading them back into the same object drops the exchange it was
// created with. A later send then fails on the object itself with a message, not with a result
// code.
TEST_F(HttpFileNativesTest, ALoadedObjectHoldsNoExchange) {
  const uint64_t http = New(L"SSystem_HttpFile");
  SSystem::SSmartBuffer stream;
  ASSERT_EQ(ObjectAt<BVSMovena2::Object>(http)->SaveObject(&stream, machine_.get(), Context()), 0);
  EXPECT_EQ(stream.GetLength(), 4u);
  stream.Seek(0, SSystem::SeekBegin);
  ASSERT_EQ(ObjectAt<BVSMovena2::Object>(http)->LoadObject(&stream, machine_.get(), Context()), 0);
  EXPECT_EQ(Call(L"SSystem_HttpFile_SendRequest", {http}), L"invalid this pointer at HttpFile::SendRequest");
}

// A header line the script adds goes out with the request (the server answers with the type
// it was sent), the body too, and the response's date comes back from its own header.
TEST_F(HttpFileNativesTest, AddedHeadersAndTheBodyGoOutAndTheDateComesBack) {
  ruxal_test::ChildServer server({"python3", RUXAL_FIXTURE_DIR "/net/http_test_server.py"});
  ASSERT_TRUE(server.ok()) << "the Python test server did not start";
  const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
  EXPECT_NE(Do(L"SSystem_HttpFile_SetSendData", Request(base + "/type", u"GET"), {0, 0}), 0u)
      << "no body without a POST, even an empty one";
  const uint64_t http = Request(base + "/type", u"POST");
  ASSERT_EQ(Do(L"SSystem_HttpFile_AddHeader", http, {Text(u"Content-Type: application/x-probe")}), 0u);
  // Exactly three bytes with no terminator, so the body's length can come only from the slot
  // passed beside it.
  const uint64_t data = ExactBlock(3);
  std::memcpy(vmtest::Bytes(Context(), data, 3), "abc", 3);
  ASSERT_EQ(Do(L"SSystem_HttpFile_SetSendData", http, {data, 3}), 0u);
  ASSERT_EQ(Do(L"SSystem_HttpFile_Connect", http, {0}), 0u);
  ASSERT_EQ(Do(L"SSystem_HttpFile_SendRequest", http), 0u);
  const uint64_t type = Block(16);
  EXPECT_EQ(Do(L"SSystem_HttpFile_QueryContentType", http, {type}), 0u);
  EXPECT_EQ(RecordText(type), u"application/x-probe");
  const uint64_t body = Block(8);
  EXPECT_EQ(Do(L"SSystem_File_Read", http, {body, 3}), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(vmtest::Bytes(Context(), body, 3)), 3), "abc");
  const uint64_t date = Block(16);
  EXPECT_EQ(Do(L"SSystem_HttpFile_QueryContentDate", http, {date}), 0u);
  uint16_t year = 0;
  std::memcpy(&year, vmtest::Bytes(Context(), date, 2), 2);
  EXPECT_GE(year, 2024);  // the server's own clock, not a fixed date
}

// An exchange that lets the test act while it takes the body, then keeps what it was given.
class BodyProbe : public SSystem::SHttpFile {
 public:
  std::function<void()> whileTaking;
  std::string taken;
  // The hook runs before the bytes are copied. If `data` pointed straight into the machine buffer,
  // the copy would pick up whatever the hook left there.
  int32_t SetSendData(const void *data, int64_t length) override {
    if (whileTaking) whileTaking();
    taken.assign(static_cast<const char *>(data), static_cast<size_t>(length));
    return 0;
  }
};

// The exchange copies the body from a private copy: a buffer that another machine thread
// frees while the body is taken (and whatever reuses its memory) changes nothing it sends.
TEST_F(HttpFileNativesTest, ASendBodyFreedWhileItIsTakenIsSentAsItWas) {
  auto *probe = new BodyProbe;
  // Built by hand instead of through New, so that the native finds the probe as the file's
  // exchange.
  const uint64_t http = machine_->AddObject(new BVSMovena2::FileObject(u"", probe, 0, true), 0);
  // Longer than one transfer step, so the copy is made in more than one piece.
  const uint32_t size = (1u << 20) + 3;
  std::string body(size, '\0');
  // The pattern repeats every 23 bytes, which does not divide the transfer size: offset 1048576
  // holds 'a' + 6, not 'a'. A piece copied to the wrong place therefore shows, and no byte is ever
  // 'Z'.
  for (uint32_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 23);
  const uint64_t buffer = ExactBlock(size);
  std::memcpy(vmtest::Bytes(Context(), buffer, size), body.data(), size);
  probe->whileTaking = [&] {
    machine_->RemoveObject(buffer, Context());
    // A buffer of the same size is the likeliest to be given the memory just freed, and the 'Z'
    // fill would then show in the body.
    const uint64_t next = ExactBlock(size);
    std::memset(vmtest::Bytes(Context(), next, size), 'Z', size);
  };
  EXPECT_EQ(Do(L"SSystem_HttpFile_SetSendData", http, {buffer, size}), 0u);
  // Comparing inside EXPECT_TRUE keeps a failure from printing two strings of a megabyte each.
  EXPECT_TRUE(probe->taken == body) << "the body sent is not the one given";
}

}  // namespace
