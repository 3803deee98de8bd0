// Cipher streams over memory files: what the 32-bit cipher and RSA96 make of script bytes and
// give back, the key checks, and inner streams that close or go first.
#include <string>

#include "stream_fixture.h"

namespace CalmethBindingsTest {
namespace {

class CipherStreams : public StreamProgramTest {};

// Writes n bytes 0, 1, ... (then a fill, as a byte[] element holds it) through the writer `w` (made over the view `v` of the memory file
// `m`), flushes, then reads them back through the reader `r` over a view from the start; the
// file's length, the count read, and whether the bytes came back followed by the fill.
std::string RoundTrip(const std::string &writer, const std::string &reader, int n, int fill) {
  return "SmartBufferFile m = new SmartBufferFile(); OutputStream v = m.getOutputStream(); " + writer +
         " for (int i = 0; i < " + std::to_string(n) + "; i++) w.write(i); w.flushData(); v.flush(); "
         "long length = m.length(); m.seek(0); " + reader +
         " byte[] b = new byte[200]; int got = r.read(b); boolean same = true; for (int i = 0; i < " +
         std::to_string(n) + "; i++) same = same && b[i] == i; for (int i = " + std::to_string(n) + "; i < got; i++) "
         "same = same && b[i] == " + std::to_string(fill) + "; return \"\" + length + \" \" + got + \" \" + same;";
}

TEST_F(CipherStreams, DataComesBackWithTheCiphersFill) {
  const std::string crypt32 =
      "Encrypt32OutputStream w = new Encrypt32OutputStream(v); w.initialize(\"pw\"); long key = w.generateKey();";
  EXPECT_EQ(Run(RoundTrip(crypt32,
                          "Decrypt32InputStream r = new Decrypt32InputStream(m.getInputStream()); "
                          "r.initialize(\"pw\"); r.setDecryptKey(key);",
                          70, 0)),
            "72 72 true");
  EXPECT_EQ(Run(RoundTrip(crypt32,
                          "Decrypt32InputStream r = new Decrypt32InputStream(m.getInputStream()); "
                          "r.initialize(\"other\"); r.setDecryptKey(key);",
                          70, 0)),
            "72 72 false");
  // The reading side makes the key pair, before the data, and hands its public key to the writer.
  EXPECT_EQ(Run(RoundTrip("DecryptRSA96InputStream r = new DecryptRSA96InputStream(m.getInputStream()); "
                          "r.initialize(\"pw\"); Uint8Pointer pub = r.generateKey(); "
                          "EncryptRSA96OutputStream w = new EncryptRSA96OutputStream(v); w.initialize(\"pw\"); "
                          "w.setPublicKey(pub);",
                          "", 23, -1)),
            "36 33 true");
}

TEST_F(CipherStreams, KeysAndInnerStreamsAreChecked) {
  const std::string rows[][2] = {
      {"EncryptRSA96OutputStream w = new EncryptRSA96OutputStream(null); w.setPublicKey(new Uint8Pointer(new "
       "ArrayBuffer(11))); return 1;",
       "!EncryptRSA96OutputStream.setPublicKey の引数が不正です"},
      {"EncryptRSA96OutputStream w = new EncryptRSA96OutputStream(null); w.setPublicKey(new Uint8Pointer(new "
       "ArrayBuffer(16), 4)); return 1;",
       "1"},
      {"Encrypt32OutputStream w = new Encrypt32OutputStream(null); w.initialize(\"\"); w.generateKey(); w.write(1); "
       "return 1;",
       "!write に失敗しました"},
      {"Encrypt32OutputStream w = new Encrypt32OutputStream(null); return w.generateKey() >= 0;", "true"},
      {"Decrypt32InputStream r = new Decrypt32InputStream(null); return r.read();", "-1"},
  };
  for (const auto &row : rows) EXPECT_EQ(Run(row[0]), row[1]) << row[0];
}

// The inner stream's value lives as long as the cipher stream's; closed first, it leaves a
// cipher stream that moves no bytes.
TEST_F(CipherStreams, InnerStreamsClosedOrDroppedFirst) {
  EXPECT_EQ(Run("Encrypt32OutputStream w = new Encrypt32OutputStream(new OutputStream(" + Quoted("c.bin") +
                ")); w.initialize(\"\"); w.generateKey(); for (int i = 0; i < 40; i++) w.write(i); w.flushData(); "
                "w = null; return new File(" + Quoted("c.bin") + ").length();"),
            "40");
  EXPECT_EQ(Run("OutputStream o = new OutputStream(" + Quoted("d.bin") + "); Encrypt32OutputStream w = new "
                "Encrypt32OutputStream(o); w.initialize(\"\"); w.generateKey(); o.close(); "
                "for (int i = 0; i < 40; i++) w.write(i); return 1;"),
            "!write に失敗しました");
  WriteBytes("e.bin", std::string(64, 'x'));
  EXPECT_EQ(Run("InputStream i = new InputStream(" + Quoted("e.bin") + "); Decrypt32InputStream r = new "
                "Decrypt32InputStream(i); i.close(); return r.read();"),
            "-1");
}

}  // namespace
}  // namespace CalmethBindingsTest
