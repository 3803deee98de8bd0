// HTTP exchanges of scripts against a server on 127.0.0.1 that the test starts: the request
// bytes a program sends, the response head it queries, the body it reads, and the requests
// it may not make.
#include <string>
#include <utility>

#include "bindings_fixture.h"
#include "tests/system/net_test_servers.h"

namespace CalmethBindingsTest {
namespace {

using ruxal_test::CannedServer;

class HttpStreams : public ProgramTest {};

TEST_F(HttpStreams, AGetReadsTheBodyAndTheHead) {
  CannedServer server(
      "HTTP/1.1 200 OK\r\ncontent-length: 5\r\nContent-Type: text/plain; charset=Shift_JIS\r\n"
      "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\nhello");
  const std::string program =
      "HttpInputStream h = new HttpInputStream(); boolean ok = h.openURL(\"" + server.Url("/a?b=1") +
      "\", \"Agent/1\"); Date d = h.queryContentDate(); byte[] b = new byte[8]; int n = h.read(b); return \"\" + ok + \" \" + h.queryStatusCode() + \" \" + "
      "h.queryContentLength() + \" \" + h.queryContentType() + \" \" + h.queryContentTypeCharset() + \" \" + d + "
      "\" \" + d.getDay() + \" \" + n + \" \" + b[0] + \",\" + b[4];";
  EXPECT_EQ(Run(program), "true 200 5 text/plain; charset=Shift_JIS Shift_JIS 1994/11/06 08:49:37.000 0 5 104,111");
  const std::string request = server.Request();
  EXPECT_EQ(request.substr(0, request.find("\r\n")), "GET /a?b=1 HTTP/1.1");
  EXPECT_NE(request.find("User-Agent: Agent/1\r\n"), std::string::npos);
}

TEST_F(HttpStreams, APostRunsToTheFirstZeroByte) {
  CannedServer server("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
  const std::string program =
      "ArrayBuffer b = new ArrayBuffer(8); Uint8Pointer p = new Uint8Pointer(b); p[0] = 0x61; p[1] = 0x3D; "
      "p[2] = 0x31; HttpInputStream h = new HttpInputStream(); boolean ok = h.openURL(\"" + server.Url("/f") +
      "\", null, p); return \"\" + ok + \" \" + h.queryStatusCode();";
  EXPECT_EQ(Run(program), "false 404");
  const std::string request = server.Request();
  EXPECT_EQ(request.substr(0, request.find("\r\n")), "POST /f HTTP/1.1");
  EXPECT_NE(request.find("Content-Type: application/x-www-form-urlencoded; charset=utf-8\r\n"), std::string::npos);
  EXPECT_NE(request.find("Content-Length: 3\r\n"), std::string::npos);
  EXPECT_EQ(request.substr(request.size() - 3), "a=1");
}

// A new connect starts the next exchange: the status of the last response is gone until its own
// sendRequest, so a script never reads the earlier server's answer as this one's.
TEST_F(HttpStreams, ConnectForgetsTheLastStatus) {
  CannedServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
  const std::string program =
      "HttpInputStream h = new HttpInputStream(); String out = \"\" + h.openURL(\"" + server.Url("/s") +
      "\", null) + \" \" + h.queryStatusCode() + \" \" + h.connect(); try { out += \" \" + h.queryStatusCode(); } "
      "catch (Exception e) { out += \" / \" + e; } return out;";
  EXPECT_EQ(Run(program), "true 200 true / HTTP ステータスコードを取得できません");
}

// A URL that ends at its port asks for the root, and the Host line names the port; a header added
// again under its name replaces the first one.
TEST_F(HttpStreams, TheRequestAsSent) {
  CannedServer server("HTTP/1.1 204 No Content\r\n\r\n");
  const std::string url = server.Url("");
  const std::string program = "HttpInputStream h = new HttpInputStream(); return \"\" + h.setRequest(\"" + url +
                              "\") + h.addHeader(\"X-A: 1\") + h.addHeader(\"X-A: 2\") + h.connect() + "
                              "h.sendRequest();";
  EXPECT_EQ(Run(program), "truetruetruetruetrue");
  EXPECT_EQ(server.Request(),
            "GET / HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\nX-A: 2\r\n\r\n");
}

// The given length picks the method: 0 gets, -1 over a body that starts with its zero byte posts
// an empty body.
TEST_F(HttpStreams, TheGivenLengthPicksTheMethod) {
  const std::pair<std::string, std::string> rows[] = {
      {"0", "GET /m HTTP/1.1"},
      {"-1", "POST /m HTTP/1.1"},
  };
  for (const auto &[len, line] : rows) {
    CannedServer server("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(Run("Uint8Pointer p = new Uint8Pointer(new ArrayBuffer(4)); HttpInputStream h = new HttpInputStream(); "
                  "return h.openURL(\"" + server.Url("/m") + "\", null, p, " + len + ");"),
              "true");
    const std::string request = server.Request();
    EXPECT_EQ(request.substr(0, request.find("\r\n")), line) << len;
    if (len == "-1") {
      EXPECT_NE(request.find("Content-Length: 0\r\n"), std::string::npos);
    }
  }
}

TEST_F(HttpStreams, RefusedRequestsSendNothing) {
  CannedServer server("HTTP/1.1 200 OK\r\n\r\n");
  const std::string port = std::to_string(server.port());
  const std::string rows[][2] = {
      {"HttpInputStream h = new HttpInputStream(); return h.openURL(\"https://127.0.0.1:" + port + "/\", null);",
       "!https の URL には接続できません (http のみ対応しています)"},
      {"HttpInputStream h = new HttpInputStream(); return h.setRequest(\"HTTPS://127.0.0.1:" + port + "/\");",
       "!https の URL には接続できません (http のみ対応しています)"},
      {"HttpInputStream h = new HttpInputStream(); return \"\" + h.setRequest(\"no-scheme\") + h.setRequest(\"" +
           server.Url("/") + "\", \"GET\") + h.addHeader(\"X-A: 1\\r\\nX-B: 2\") + h.addHeader(\"nocolon\") + "
           "h.setSendData(new Uint8Pointer(new ArrayBuffer(2)), 2);",
       "falsetruefalsefalsefalse"},
      {"HttpInputStream h = new HttpInputStream(); h.setRequest(\"" + server.Url("/") + "\", \"post\"); "
           "return \"\" + h.setSendData(new Uint8Pointer(new ArrayBuffer(2)), 3) + h.setSendData(new Uint8Pointer("
           "new ArrayBuffer(2)), 2);",
       "falsetrue"},
      {"HttpInputStream h = new HttpInputStream(); return h.queryStatusCode();", "!HTTP ステータスコードを取得できません"},
      {"HttpInputStream h = new HttpInputStream(); return h.queryContentLength();", "!HTTP コンテンツ長を取得できません"},
  };
  for (const auto &row : rows) EXPECT_EQ(Run(row[0]), row[1]) << row[0];
  server.Stop();
  EXPECT_FALSE(server.Accepted());
}

}  // namespace
}  // namespace CalmethBindingsTest
