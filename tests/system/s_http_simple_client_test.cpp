// The HTTP client against servers on 127.0.0.1 only: a raw server with canned replies for
// exact bytes, Python's http.server (HTTP/1.1) as an independent implementation, and nginx
// when it is installed.
#include "system/net/s_http_simple_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "net_test_servers.h"
#include "system/net/s_http_file.h"
#include "system/string/text_encoding.h"

namespace {

using ruxal_test::CannedServer;
using SSystem::SHttpFile;
using SSystem::SHttpSimpleClient;
using SSystem::SString;

std::string Narrow(const SString &text) {
  std::string out;
  for (uint32_t i = 0; i < text.GetLength(); ++i) out += static_cast<char>(text.GetText()[i]);
  return out;
}

std::wstring Wide(const std::string &text) { return std::wstring(text.begin(), text.end()); }

std::string ReadBody(SSystem::SFileInterface &file) {
  std::string body;
  char buffer[4096];
  for (int i = 0; i < 10000; ++i) {
    const uint64_t n = file.Read(buffer, sizeof(buffer));
    if (n == 0) break;
    body.append(buffer, n);
  }
  return body;
}

// A client with short time-outs, so that a broken test ends quickly.
struct Client : SHttpSimpleClient {
  Client() { SetTimeOuts(3000, 3000); }
};

int32_t Get(SHttpSimpleClient &client, const std::wstring &url) {
  if (client.SetRequest(url.c_str(), L"GET") != 0) return -100;
  if (client.Connect(0) != 0) return -101;
  return client.SendRequest();
}

std::string Reply(const std::string &statusLine, const std::string &fields, const std::string &body) {
  return statusLine + "\r\n" + fields + "\r\n" + body;
}

TEST(HttpClient, PostHeadOrderFollowsTheHeaderNames) {
  CannedServer server(Reply("HTTP/1.1 200 OK", "Content-Length: 2\r\n", "ok"));
  Client client;
  const std::wstring url = server.WideUrl("/form?x=1");
  ASSERT_EQ(client.OpenURL(url.c_str(), L"RuxalTest/1", "a=1&b=2", -1, nullptr, 0), 0);
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  EXPECT_EQ(server.Request(),
            "POST /form?x=1 HTTP/1.1\r\n"
            "Content-Length: 7\r\n"
            "Content-Type: application/x-www-form-urlencoded; charset=utf-8\r\n"
            "Host: " + host + "\r\n"
            "User-Agent: RuxalTest/1\r\n"
            "\r\n"
            "a=1&b=2");
  EXPECT_EQ(ReadBody(client), "ok");
}

TEST(HttpClient, CallerHeadersSortByNameAndTheClientOwnsHost) {
  CannedServer server(Reply("HTTP/1.1 204 No Content", "", ""));
  Client client;
  ASSERT_EQ(client.SetRequest(server.WideUrl().c_str(), L"GET"), 0);
  EXPECT_EQ(client.AddHeader(L"accept: text/plain"), 0);
  EXPECT_EQ(client.AddHeader(L"Accept-Language: ja"), 0);
  EXPECT_EQ(client.AddHeader(L"host: elsewhere.example"), 0);  // replaced by the client's own
  EXPECT_EQ(client.AddHeader(L"X-Line: ends in its own break\r\n"), 0);
  ASSERT_EQ(client.Connect(0), 0);
  EXPECT_EQ(client.SendRequest(), 0);
  const std::string host = "127.0.0.1:" + std::to_string(server.port());
  EXPECT_EQ(server.Request(),
            "GET / HTTP/1.1\r\n"
            "Accept-Language: ja\r\n"
            "Host: " + host + "\r\n"
            "X-Line: ends in its own break\r\n"
            "accept: text/plain\r\n"
            "\r\n");
}

// Each request sends only the lines added for it: the next one on the same client starts over.
TEST(HttpClient, HeaderLinesAreConsumedByTheirRequest) {
  CannedServer first(Reply("HTTP/1.1 204 No Content", "", ""));
  CannedServer second(Reply("HTTP/1.1 204 No Content", "", ""));
  Client client;
  ASSERT_EQ(client.SetRequest(first.WideUrl().c_str(), L"GET"), 0);
  ASSERT_EQ(client.AddHeader(L"X-Once: 1"), 0);
  ASSERT_EQ(client.Connect(0), 0);
  EXPECT_EQ(client.SendRequest(), 0);
  EXPECT_NE(first.Request().find("X-Once: 1\r\n"), std::string::npos);
  EXPECT_EQ(Get(client, second.WideUrl()), 0);
  EXPECT_EQ(second.Request(), "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(second.port()) + "\r\n\r\n");
}

// Data of length 0 is no body: the request is a GET without Content-Type.
TEST(HttpClient, OpenUrlWithEmptyDataSendsAGet) {
  CannedServer server(Reply("HTTP/1.1 204 No Content", "", ""));
  Client client;
  ASSERT_EQ(client.OpenURL(server.WideUrl("/g").c_str(), nullptr, "ignored", 0, nullptr, 0), 0);
  EXPECT_EQ(server.Request(), "GET /g HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n\r\n");
}

TEST(HttpClient, UserInformationIsDroppedAndThePathKeepsItsQuery) {
  CannedServer server(Reply("HTTP/1.1 200 OK", "Content-Length: 0\r\n", ""));
  Client client;
  const std::string url = "http://user:secret@127.0.0.1:" + std::to_string(server.port()) + "/p/q?a=1#f";
  EXPECT_EQ(Get(client, Wide(url)), 0);
  const std::string request = server.Request();
  EXPECT_EQ(request.rfind("GET /p/q?a=1#f HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"), std::string::npos);
  EXPECT_EQ(request.find("secret"), std::string::npos);
}

TEST(HttpClient, RequestsThatCannotBeSentSafelyAreRefused) {
  Client client;
  const struct {
    const wchar_t *url;
    const char *why;
  } rows[] = {
      {L"https://127.0.0.1/", "https"},
      {L"HTTPS://127.0.0.1/", "https"},
      {L"ftp://127.0.0.1/", "http"},
      {L"http://127.0.0.1/a\r\nX-Injected: 1", "CR or LF"},
      {L"http://127.0.0.1/a\nb", "CR or LF"},
  };
  for (const auto &row : rows) {
    EXPECT_EQ(client.SetRequest(row.url, L"GET"), 1);
    EXPECT_NE(Narrow(client.GetErrorText()).find(row.why), std::string::npos)
        << Narrow(client.GetErrorText());
  }
  EXPECT_EQ(client.SetRequest(L"127.0.0.1/no-scheme", L"GET"), 1);
  EXPECT_EQ(client.SetRequest(L"", L"GET"), 1);
  EXPECT_EQ(client.SetRequest(nullptr, L"GET"), 1);
  EXPECT_EQ(client.SetRequest(L"http://127.0.0.1/", L"GET\r\nX: 1"), 1);

  ASSERT_EQ(client.SetRequest(L"http://127.0.0.1/", L"GET"), 0);
  EXPECT_EQ(client.AddHeader(L"X-A: 1\r\nX-B: 2"), 1);
  EXPECT_EQ(client.AddHeader(L"X-A: 1\rX-B: 2"), 1);
  EXPECT_EQ(client.AddHeader(L"no colon"), 1);
  EXPECT_EQ(client.AddHeader(nullptr), 1);
  EXPECT_EQ(client.SetSendData("x", 1), 1);  // not a POST
}

TEST(HttpClient, AnHttpsUrlNeverReachesTheNetwork) {
  CannedServer server("");
  SHttpFile file;
  const std::string url = "https://127.0.0.1:" + std::to_string(server.port()) + "/";
  EXPECT_EQ(file.OpenURL(Wide(url).c_str(), nullptr, nullptr, 0, nullptr, 0), 1);
  server.Stop();
  EXPECT_FALSE(server.Accepted());
}

TEST(HttpClient, StatusMapping) {
  const struct {
    const char *statusLine;
    int32_t result;
    int32_t status;
    int32_t queryResult;
  } rows[] = {
      {"HTTP/1.1 200 OK", 0, 200, 0},
      {"HTTP/1.1 302 Found", 0, 302, 0},
      {"http/1.1 404 Not Found", 3, 404, 0},
      {"HTTP/1.1 500 Internal Server Error", 1, 500, 0},
      {"HTTP/1.1 100 Continue", 6, 100, 0},
      {"HTTP/1.0 200 OK", 1, -1, 1},
      {"SPDY/3 200 OK", 1, -1, 1},
  };
  for (const auto &row : rows) {
    CannedServer server(Reply(row.statusLine, "Content-Length: 0\r\n", ""));
    Client client;
    EXPECT_EQ(Get(client, server.WideUrl()), row.result) << row.statusLine;
    int32_t status = 0;
    EXPECT_EQ(client.QueryStatusCode(status), row.queryResult) << row.statusLine;
    EXPECT_EQ(status, row.status) << row.statusLine;
  }
}

TEST(HttpClient, ChunkedBodiesWithExtensionsAndAnyLetterCase) {
  const struct {
    const char *name;
    std::string fields;
  } rows[] = {
      {"canonical", "Transfer-Encoding: chunked\r\n"},
      {"capital value", "Transfer-Encoding: Chunked\r\n"},
      {"lower-case name", "transfer-encoding: chunked\r\n"},
      {"after another coding", "TRANSFER-ENCODING: gzip, chunked\r\n"},
  };
  for (const auto &row : rows) {
    CannedServer server(Reply("HTTP/1.1 200 OK", row.fields + "content-type: text/plain\r\n",
                              "5\r\nhello\r\n6;name=\"v\"\r\n world\r\nA \r\n and more.\r\n0\r\nX-Trailer: t\r\n\r\n"));
    Client client;
    ASSERT_EQ(Get(client, server.WideUrl()), 0) << row.name;
    EXPECT_EQ(ReadBody(client), "hello world and more.") << row.name;
    SString type;
    EXPECT_EQ(client.QueryContentType(type), 0) << row.name;
    EXPECT_EQ(Narrow(type), "text/plain");
  }
}

TEST(HttpClient, FirstChunkIsDecodedBySendRequest) {
  CannedServer server(Reply("HTTP/1.1 200 OK", "Transfer-Encoding: chunked\r\n", "5\r\nhello\r\n0\r\n\r\n"),
                      CannedServer::Mode::ReplyAndKeepOpen);
  Client client;
  ASSERT_EQ(Get(client, server.WideUrl()), 0);
  char buffer[16];
  EXPECT_EQ(client.Read(buffer, sizeof(buffer)), 5u);
  // The last chunk ends the body; the open connection is not read again.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(client.Read(buffer, sizeof(buffer)), 0u);
  EXPECT_EQ(client.Read(buffer, sizeof(buffer)), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(HttpClient, BadChunkLinesEndTheBody) {
  const struct {
    const char *name;
    std::string body;
    std::string expected;
  } rows[] = {
      {"not hexadecimal", "3\r\nabc\r\nzz\r\nxyz\r\n0\r\n\r\n", "abc"},
      {"no digits", "3\r\nabc\r\n;x\r\n", "abc"},
      {"digits then a stray letter", "3\r\nabc\r\n3z\r\nxyz\r\n0\r\n\r\n", "abc"},
      {"cut short", "8\r\nabc", "abc"},
      {"huge size", "FFFFFFFFFFFFFFFF\r\nabc\r\n", ""},
      {"over the cap", "7FFFFFFF\r\nabc\r\n", ""},
      {"overflowing digits", "1000000000000000000000000001\r\nabc\r\n", ""},
  };
  for (const auto &row : rows) {
    CannedServer server(Reply("HTTP/1.1 200 OK", "Transfer-Encoding: chunked\r\n", row.body));
    Client client;
    ASSERT_EQ(Get(client, server.WideUrl()), 0) << row.name;
    EXPECT_EQ(ReadBody(client), row.expected) << row.name;
  }
}

TEST(HttpClient, ResponseFieldsIgnoreNameCase) {
  CannedServer server(Reply("HTTP/1.1 200 OK",
                            "content-length: 5\r\n"
                            "CONTENT-TYPE: text/html; charset=Shift_JIS\r\n"
                            "date:  Sun, 06 Nov 1994 08:49:37 GMT \r\n"
                            "Last-modified: Sunday, 06-Nov-94 08:49:37 GMT\r\n"
                            "X-Empty:\r\n"
                            "continued line without a colon\r\n",
                            "hello"));
  Client client;
  ASSERT_EQ(Get(client, server.WideUrl()), 0);
  int64_t length = 0;
  EXPECT_EQ(client.QueryContentLength(length), 0);
  EXPECT_EQ(length, 5);
  EXPECT_EQ(client.GetLength(), 5u);
  SString charset;
  EXPECT_EQ(client.QueryContentTypeCharset(charset), 0);
  EXPECT_EQ(Narrow(charset), "Shift_JIS");
  SSystem::DateTime date{};
  EXPECT_EQ(client.QueryContentDate(date), 0);
  EXPECT_EQ(date.year, 1994);
  EXPECT_EQ(date.second, 37);
  EXPECT_EQ(client.QueryContentLastModified(date), 0);
  EXPECT_EQ(date.day, 6);
  SString value(L"untouched");
  EXPECT_EQ(client.QueryResponseHeader(value, L"x-empty"), 0);
  EXPECT_TRUE(value.IsEmpty());
  value = SString(L"untouched");
  EXPECT_EQ(client.QueryContentTransferEncoding(value), 1);
  EXPECT_EQ(Narrow(value), "untouched");
  EXPECT_FALSE(client.IsOpen());
  EXPECT_EQ(ReadBody(client), "hello");
}

TEST(HttpClient, ContentTypeCharsetOnlyInFirstPlace) {
  const struct {
    const char *type;
    int32_t result;
    const char *charset;
  } rows[] = {
      {"text/html; charset=utf-8", 0, "utf-8"},
      {"text/html;charset=utf-8", 0, "utf-8"},
      {"text/html; charset = \"utf-8\"", 0, "\"utf-8\""},
      {"text/html; Charset=utf-8", 1, "keep"},
      {"text/html; charset=", 1, ""},
      {"text/html", 1, "keep"},
      {"text/html; q=1; charset=utf-8", 1, "keep"},
  };
  for (const auto &row : rows) {
    CannedServer server(Reply("HTTP/1.1 200 OK",
                              std::string("Content-Type: ") + row.type + "\r\nContent-Length: 0\r\n", ""));
    Client client;
    ASSERT_EQ(Get(client, server.WideUrl()), 0);
    SString charset(L"keep");
    EXPECT_EQ(client.QueryContentTypeCharset(charset), row.result) << row.type;
    EXPECT_EQ(Narrow(charset), row.charset) << row.type;
  }
}

TEST(HttpClient, ContentLengthValues) {
  const struct {
    const char *value;
    int32_t result;
    int64_t length;
  } rows[] = {
      {"12", 0, 12},
      {"1 2", 0, 12},
      {"", 1, INT64_MIN},
      {"x", 1, INT64_MIN},
      {"12x", 1, 12},
      {"99999999999999999999", 1, 999999999999999999},
  };
  for (const auto &row : rows) {
    CannedServer server(Reply("HTTP/1.1 200 OK", std::string("Content-Length: ") + row.value + "\r\n", ""));
    Client client;
    ASSERT_EQ(Get(client, server.WideUrl()), 0);
    int64_t length = 7;
    EXPECT_EQ(client.QueryContentLength(length), row.result) << row.value;
    EXPECT_EQ(length, row.length) << row.value;
  }
  CannedServer server(Reply("HTTP/1.1 200 OK", "", ""));
  Client client;
  ASSERT_EQ(Get(client, server.WideUrl()), 0);
  int64_t length = 7;
  EXPECT_EQ(client.QueryContentLength(length), 1);
  EXPECT_EQ(length, 7);
  EXPECT_EQ(client.GetLength(), UINT64_MAX);
}

TEST(HttpClient, AServerThatKeepsTheConnectionOpenDoesNotHangTheClient) {
  // No Content-Length and no chunks: the body runs until the server closes, which it never
  // does; the receive time-out ends the read.
  CannedServer server(Reply("HTTP/1.1 200 OK", "", "partial"), CannedServer::Mode::ReplyAndKeepOpen);
  SHttpSimpleClient client;
  client.SetTimeOuts(1000, 300);
  ASSERT_EQ(Get(client, server.WideUrl()), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadBody(client), "partial");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(HttpClient, AServerThatNeverAnswersTimesOut) {
  CannedServer server("", CannedServer::Mode::NeverReply);
  SHttpSimpleClient client;
  client.SetTimeOuts(1000, 300);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Get(client, server.WideUrl()), 1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  int32_t status = 0;
  EXPECT_EQ(client.QueryStatusCode(status), 1);
}

// The failed head read closes the connection: a read after it answers at once instead of
// waiting out the receive time-out a second time.
TEST(HttpClient, AReadAfterAFailedHeadDoesNotWaitAgain) {
  CannedServer server("", CannedServer::Mode::NeverReply);
  SHttpSimpleClient client;
  client.SetTimeOuts(1000, 1000);
  EXPECT_NE(client.OpenURL(server.WideUrl().c_str(), nullptr, nullptr, 0, nullptr, 0), 0);
  const auto start = std::chrono::steady_clock::now();
  char buffer[16];
  EXPECT_EQ(client.Read(buffer, sizeof buffer), 0u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST(HttpClient, ContentLengthEndsTheBodyOnAKeptConnection) {
  CannedServer server(Reply("HTTP/1.1 200 OK", "Content-Length: 4\r\n", "bodyEXTRA"),
                      CannedServer::Mode::ReplyAndKeepOpen);
  Client client;
  ASSERT_EQ(Get(client, server.WideUrl()), 0);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(ReadBody(client), "body");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(HttpClient, OversizedResponseHeadsAreRefused) {
  std::string manyFields;
  for (int i = 0; i < 300; ++i) manyFields += "X-" + std::to_string(i) + ": v\r\n";
  const std::string rows[] = {
      Reply("HTTP/1.1 200 OK", manyFields, ""),
      Reply("HTTP/1.1 200 OK", "X-Long: " + std::string(10000, 'a') + "\r\n", ""),
      "HTTP/1.1 200 " + std::string(10000, 'b') + "\r\n\r\n",
  };
  for (const std::string &reply : rows) {
    CannedServer server(reply);
    Client client;
    EXPECT_EQ(Get(client, server.WideUrl()), 1);
    int32_t status = 0;
    EXPECT_EQ(client.QueryStatusCode(status), 1);
  }
}

TEST(HttpClient, ConnectFailures) {
  Client client;
  const std::string url = "http://127.0.0.1:" + std::to_string(ruxal_test::ClosedLoopbackPort()) + "/";
  ASSERT_EQ(client.SetRequest(Wide(url).c_str(), L"GET"), 0);
  EXPECT_EQ(client.Connect(0), 4);
  ASSERT_EQ(client.SetRequest(L"http:///nohost", L"GET"), 0);
  EXPECT_EQ(client.Connect(0), 1);
}

// The port text: blanks are passed anywhere, digits wrap to the low 16 bits.
TEST(HttpClient, PortTextsReachTheirPort) {
  CannedServer server(Reply("HTTP/1.1 204 No Content", "", ""));
  const std::string port = std::to_string(server.port());
  const std::string wrapped = std::to_string(server.port() + 65536u);
  for (const std::string &text : {" " + port, port + " ", port.substr(0, 1) + " " + port.substr(1), wrapped}) {
    Client client;
    ASSERT_EQ(client.SetRequest(Wide("http://127.0.0.1:" + text + "/").c_str(), L"GET"), 0) << text;
    EXPECT_EQ(client.Connect(0), 0) << "port text '" << text << "'";
  }
}

TEST(HttpFile, WrapsOneClientAndCastsToIt) {
  CannedServer server(Reply("HTTP/1.1 200 OK", "Content-Type: text/plain; charset=utf-8\r\nContent-Length: 3\r\n", "abc"));
  SHttpFile file;
  EXPECT_STREQ(file.GetClassName(), "SSystem::SHttpFile");
  auto *inner = static_cast<SHttpSimpleClient *>(file.DynamicCast(BSL_RUNTIME_CLASS(SHttpSimpleClient)));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner, file.GetInnerExchange());
  EXPECT_TRUE(file.IsKindOf(BSL_RUNTIME_CLASS(SSystem::SHttpFileInterface)));
  EXPECT_FALSE(file.IsKindOf(BSL_RUNTIME_CLASS(SSystem::SSocket)));
  EXPECT_EQ(file.GetFileInterface(), &file);

  inner->SetTimeOuts(3000, 3000);
  ASSERT_EQ(file.OpenURL(server.WideUrl().c_str(), nullptr, nullptr, 0, nullptr, 0), 0);
  const std::string request = server.Request();
  EXPECT_EQ(request.rfind("GET / HTTP/1.1\r\nHost: ", 0), 0u);
  EXPECT_EQ(request.find("Content-Type"), std::string::npos);
  SString charset;
  EXPECT_EQ(file.QueryContentTypeCharset(charset), 0);
  EXPECT_EQ(Narrow(charset), "utf-8");
  EXPECT_EQ(file.GetLength(), 3u);
  EXPECT_EQ(ReadBody(file), "abc");

  SSystem::SFileInterface *copy = file.Duplicate();
  auto *copied = static_cast<SHttpFile *>(copy->DynamicCast(BSL_RUNTIME_CLASS(SHttpFile)));
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied->GetInnerExchange(), inner);
  int32_t status = 0;
  EXPECT_EQ(copied->QueryStatusCode(status), 1);
  delete copy;
}

TEST(HttpFile, FormDataIsSentAsGiven) {
  CannedServer server(Reply("HTTP/1.1 200 OK", "Content-Length: 0\r\n", ""));
  Client client;
  ASSERT_EQ(client.SetRequest(server.WideUrl("/f").c_str(), L"post"), 0);
  ASSERT_EQ(client.SetSendURLFormData(L"名前=値&x=a b", SSystem::kEncodingUTF8), 0);
  ASSERT_EQ(client.Connect(0), 0);
  ASSERT_EQ(client.SendRequest(), 0);
  const std::string request = server.Request();
  const std::string body = "\xE5\x90\x8D\xE5\x89\x8D=\xE5\x80\xA4&x=a b";
  EXPECT_NE(request.find("Content-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
  EXPECT_EQ(request.find("Content-Type"), std::string::npos);
  EXPECT_EQ(request.substr(request.size() - body.size()), body);
}

// Python's http.server speaking HTTP/1.1 with kept-alive connections.
class PythonServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new ruxal_test::ChildServer(
        {"python3", RUXAL_FIXTURE_DIR "/net/http_test_server.py"});
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!server_->ok()) GTEST_SKIP() << "python3 http.server could not be started";
  }
  static ruxal_test::ChildServer *server_;
};
ruxal_test::ChildServer *PythonServer::server_ = nullptr;

TEST_F(PythonServer, StatusesBodiesAndFields) {
  const struct {
    const char *path;
    int32_t result;
    int32_t status;
    const char *body;
  } rows[] = {
      {"/hello", 0, 200, "hello world"},
      {"/chunked", 0, 200, "hello world"},
      {"/redirect", 0, 302, ""},
      {"/missing", 3, 404, "not found"},
      {"/error", 1, 500, "broken"},
  };
  for (const auto &row : rows) {
    Client client;
    EXPECT_EQ(Get(client, server_->WideUrl(row.path)), row.result) << row.path;
    int32_t status = 0;
    EXPECT_EQ(client.QueryStatusCode(status), 0);
    EXPECT_EQ(status, row.status) << row.path;
    EXPECT_EQ(ReadBody(client), row.body) << row.path;
  }
  Client client;
  ASSERT_EQ(Get(client, server_->WideUrl("/hello")), 0);
  SString charset;
  EXPECT_EQ(client.QueryContentTypeCharset(charset), 0);
  EXPECT_EQ(Narrow(charset), "utf-8");
  SSystem::DateTime modified{};
  EXPECT_EQ(client.QueryContentLastModified(modified), 0);
  EXPECT_EQ(modified.year, 1994);
  SSystem::DateTime date{};
  EXPECT_EQ(client.QueryContentDate(date), 0);  // the server's own Date field
  EXPECT_GE(date.year, 2020);
}

TEST_F(PythonServer, PostEchoAndReuseOfOneClient) {
  Client client;
  for (int round = 0; round < 3; ++round) {
    const std::string data = "round=" + std::to_string(round);
    ASSERT_EQ(client.OpenURL(server_->WideUrl("/echo").c_str(), L"RuxalTest", data.c_str(), -1,
                             L"text/plain", 0),
              0)
        << round;
    EXPECT_EQ(ReadBody(client), data);
    SString type;
    EXPECT_EQ(client.QueryResponseHeader(type, L"X-Content-Type"), 0);
    EXPECT_EQ(Narrow(type), "text/plain");
  }
}

TEST(HttpNginx, SmokeAgainstALocalNginx) {
  // RUXAL_NGINX names a binary outside the usual places (an unpacked package, say).
  const char *override = std::getenv("RUXAL_NGINX");
  const char *candidates[] = {override != nullptr ? override : "", "/usr/sbin/nginx", "/usr/bin/nginx"};
  std::string nginx;
  for (const char *path : candidates) {
    if (nginx.empty() && path[0] != 0 && ::access(path, X_OK) == 0) nginx = path;
  }
  if (nginx.empty()) GTEST_SKIP() << "nginx is not installed (Debian package nginx-light): smoke test skipped";

  char folder[] = "/tmp/ruxal_nginx_XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string root = folder;
  std::ofstream(root + "/index.txt") << "served by nginx\n";
  // The workers may run as another user: the folder must be readable to them.
  std::filesystem::permissions(root, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                         std::filesystem::perms::others_exec);
  const uint16_t port = ruxal_test::ClosedLoopbackPort();
  std::ofstream(root + "/nginx.conf")
      << "daemon off;\nworker_processes 1;\npid " << root << "/nginx.pid;\n"
      << "events { worker_connections 16; }\n"
      << "http {\n  access_log off;\n  client_body_temp_path " << root << ";\n"
      << "  proxy_temp_path " << root << ";\n  fastcgi_temp_path " << root << ";\n"
      << "  uwsgi_temp_path " << root << ";\n  scgi_temp_path " << root << ";\n"
      << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << root << ";\n"
      << "    chunked_transfer_encoding on;\n  }\n}\n";
  {
    // The master process stays in the foreground and reports its workers' start on stderr.
    ruxal_test::ChildServer server({nginx, "-e", "stderr", "-p", root, "-c", root + "/nginx.conf",
                                    "-g", "error_log stderr notice;"},
                                   port, "start worker process");
    ASSERT_TRUE(server.ok());
    Client client;
    ASSERT_EQ(Get(client, server.WideUrl("/index.txt")), 0);
    EXPECT_EQ(ReadBody(client), "served by nginx\n");
    Client missing;
    EXPECT_EQ(Get(missing, server.WideUrl("/none")), 3);
  }
  std::filesystem::remove_all(root);
}

}  // namespace
