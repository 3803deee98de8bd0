#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "system/string/base64.h"
#include "system/string/s_string.h"
#include "system/string/text_encoding.h"

using namespace SSystem;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ToBytes(const SByteArray &a) { return Bytes(a.items, a.items + a.count); }
Bytes ToBytes(const std::string &s) { return Bytes(s.begin(), s.end()); }

Bytes FromHex(const std::string &hex) {
  Bytes out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

// The bytes Python's codecs make of each text, as an oracle: one line of hex per text and
// codec, in that order. One interpreter for all of them keeps the test fast.
std::vector<Bytes> PythonEncode(const std::vector<std::wstring> &texts,
                                const std::vector<const char *> &codecs) {
  std::string list;
  char buf[16];
  for (const std::wstring &text : texts) {
    list += "'";
    for (wchar_t c : text) {
      std::snprintf(buf, sizeof buf, "\\U%08x", static_cast<unsigned>(c));
      list += buf;
    }
    list += "',";
  }
  std::string codecList;
  for (const char *codec : codecs) codecList += std::string("'") + codec + "',";
  std::string command = "python3 -c \"for t in [" + list + "]:\n for c in [" + codecList +
                        "]: print(t.encode(c).hex())\"";
  std::vector<Bytes> out;
  FILE *pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  std::string text;
  char chunk[256];
  size_t got;
  while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, got);
  pclose(pipe);
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    out.push_back(FromHex(text.substr(start, end - start)));
  }
  return out;
}

std::wstring Wide(SString &s) {
  const wchar_t *w = s.GetWideCharArray();
  return w ? std::wstring(w) : std::wstring(L"<null>");
}

// Texts on which our tables and Python's strict JIS codecs agree. The detector checks UTF-8
// only by counting continuation bytes and prefers Shift_JIS when both survive, which it does
// on UTF-8 text until a byte below 0x40 lands where Shift_JIS expects a second byte.
struct Sample {
  std::wstring text;
  int32_t utf8Detected;
};
const Sample kJapanese[] = {
    {L"\u3053\u3093\u306b\u3061\u306f\u4e16\u754c", 0},           // greeting and "world"
    {L"abc \u6f22\u5b57 def", 1},                                   // mixed ASCII and kanji
    {L"\u30ab\u30bf\u30ab\u30ca\u3002\u300c\u5f15\u7528\u300d", 0},  // katakana, brackets
    {L"\u65e5\u672c\u8a9e\u306e\u6587\u7ae0\u3067\u3059\u3002\nline 2", 0},
};

}  // namespace

TEST(TextEncodingTest, Names) {
  struct Row {
    const wchar_t *name;
    int32_t code;
  };
  for (const Row &row : {Row{L"UTF-8", 1}, Row{L"SHIFT_JIS", 0}, Row{L"shift_jis", 0},
                         Row{L"iso-2022-JP", 2}, Row{L"EUC-jp", 3}, Row{L"utf-16", 4},
                         Row{L"utf8", -1}, Row{L"shift-jis", -1}, Row{L"utf-8 ", -1},
                         Row{L" utf-8", -1}, Row{L"", -1}, Row{nullptr, -1}}) {
    EXPECT_EQ(GetEncodingFromName(row.name), row.code);
  }
}

TEST(TextEncodingTest, DetectionRules) {
  struct Row {
    std::string bytes;
    int32_t code;
  };
  for (const Row &row : {
           Row{"plain ascii", 1},
           Row{"ab\x1b$B$\"\x1b(B", 2},
           Row{"\xEF\xBB\xBF\xFF\xFF", 1},
           Row{"\xFF\xFE", 4},
           Row{"\xFE\xFF", 3},        // no mark recognised: the byte scan decides
           Row{"\xE4\xB8" "a", 3},     // valid as Shift_JIS and EUC-JP: EUC-JP wins
           Row{"\xA4\xA2\xA4\xA4", 1},  // kana pairs fit three candidates: UTF-8
           Row{"\x82\xA0\x82\xA2", 0},  // Shift_JIS only
           Row{"\xE3\x81\x82", 0},     // Shift_JIS survives and comes before UTF-8
           Row{"\xE3\x81\x82 ", 1},    // a space where Shift_JIS wants a second byte
           Row{"\x81\xFD", 1},         // FD is no Shift_JIS second byte
           Row{"\xF0\x9F\x98\x80", 1},
           Row{"", 1},
       }) {
    const auto *data = reinterpret_cast<const uint8_t *>(row.bytes.data());
    EXPECT_EQ(DetectTextEncoding(data, static_cast<int64_t>(row.bytes.size())), row.code)
        << row.bytes.size();
  }
  EXPECT_EQ(DetectTextEncoding(nullptr, 3), -1);
  EXPECT_EQ(DetectTextEncoding(reinterpret_cast<const uint8_t *>("abc\0\xFF"), -1), 1);
}

TEST(TextEncodingTest, MatchesPythonCodecs) {
  struct Codec {
    int32_t code;
    const char *python;
  };
  const std::vector<Codec> codecs = {
      {0, "shift_jis"}, {1, "utf-8"}, {2, "iso2022_jp"}, {3, "euc_jp"}};
  std::vector<std::wstring> texts;
  for (const Sample &sample : kJapanese) texts.push_back(sample.text);
  std::vector<const char *> names;
  for (const Codec &codec : codecs) names.push_back(codec.python);
  std::vector<Bytes> oracle = PythonEncode(texts, names);
  ASSERT_EQ(oracle.size(), texts.size() * codecs.size()) << "python3 is needed for this test";
  size_t row = 0;
  for (const Sample &sample : kJapanese) {
    const std::wstring &text = sample.text;
    for (const Codec &codec : codecs) {
      const Bytes &expected = oracle[row++];
      SByteArray out;
      uint32_t n = EncodeText(out, codec.code, text.c_str(), -1);
      EXPECT_EQ(n, expected.size());
      EXPECT_EQ(ToBytes(out), expected) << codec.python;
      SString decoded;
      decoded.DecodeText(codec.code, expected.data(), static_cast<int64_t>(expected.size()));
      EXPECT_EQ(Wide(decoded), text) << codec.python;
      EXPECT_EQ(DetectTextEncoding(expected.data(), static_cast<int64_t>(expected.size())),
                codec.code == kEncodingUTF8 ? sample.utf8Detected : codec.code)
          << codec.python;
    }
  }
}

TEST(TextEncodingTest, Iso2022JpRunsAndEscapes) {
  SByteArray out;
  EncodeText(out, kEncodingISO2022JP, L"\u6f22\u5b57a", -1);
  EXPECT_EQ(ToBytes(out), ToBytes(std::string("\x1b$B4A;z\x1b(Ba")));
  EncodeText(out, kEncodingISO2022JP, L"\U0001F600\uFF71x", -1);  // unmapped, one-byte kana
  EXPECT_EQ(ToBytes(out), ToBytes(std::string("?\xB1x")));
  SString s;
  std::string roman = "\x1b$B$\"\x1b(J\\~\x1b$B\x1b(Bq\x1b$B$";  // JIS-Roman, then a lone byte
  s.DecodeText(kEncodingISO2022JP, reinterpret_cast<const uint8_t *>(roman.data()),
               static_cast<int64_t>(roman.size()));
  EXPECT_EQ(Wide(s), L"\u3042\\~q");
  std::string older = "\x1b$@$\"\x1b(Bz";  // the 1978 kanji set selects the double-byte state too
  s.DecodeText(kEncodingISO2022JP, reinterpret_cast<const uint8_t *>(older.data()), -1);
  EXPECT_EQ(Wide(s), L"\u3042z");
  std::string other = "\x1b(Ia";  // an unknown escape is an ordinary byte
  s.DecodeText(kEncodingISO2022JP, reinterpret_cast<const uint8_t *>(other.data()), -1);
  EXPECT_EQ(Wide(s), L"\x1b(Ia");
}

TEST(TextEncodingTest, Utf16AndFallbacks) {
  SByteArray out;
  EXPECT_EQ(EncodeText(out, kEncodingUTF16, L"A", -1), 4u);
  EXPECT_EQ(ToBytes(out), (Bytes{0xFF, 0xFE, 0x41, 0x00}));
  EXPECT_EQ(EncodeText(out, 9, L"\u3042", -1), 3u);  // unknown codes are UTF-8
  EXPECT_EQ(EncodeText(out, kEncodingUTF8, nullptr, -1), 0u);
  EXPECT_EQ(out.count, 0u);
  SString s;
  const uint8_t le[] = {0xFF, 0xFE, 0x42, 0x30, 0x41, 0x00, 0x7A};
  EXPECT_EQ(s.DecodeText(kEncodingUTF16, le, sizeof le), 2u);
  EXPECT_EQ(Wide(s), L"\u3042A");
  EXPECT_EQ(s.DecodeText(kEncodingUTF16, le, 1), 0u);
  EXPECT_EQ(s.DecodeText(kEncodingUTF16, le + 2, 4), 2u);  // no mark: every unit is text
  EXPECT_EQ(Wide(s), L"\u3042A");
  const uint8_t bom[] = {0xEF, 0xBB, 0xBF, 'h', 0xF0, 0x9F, 0x98, 0x80};
  s.DecodeText(kEncodingUTF8, bom, sizeof bom);
  EXPECT_EQ(s.GetLength(), 3u);  // h and a surrogate pair
  EXPECT_EQ(s.DecodeText(kEncodingUTF8, nullptr, 4), 0u);
  const uint8_t euc[] = {0x8E, 0xB1, 0xA4, 0xA2, 0x41, 0xA4};  // kana, hiragana, A, lone byte
  s.DecodeText(kEncodingEUCJP, euc, sizeof euc);
  EXPECT_EQ(Wide(s), L"\uFF71\u3042A\xA4");
}

TEST(Base64Test, Rfc4648Vectors) {
  struct Row {
    const char *plain;
    const wchar_t *encoded;
  };
  for (const Row &row : {Row{"", L""}, Row{"f", L"Zg=="}, Row{"fo", L"Zm8="}, Row{"foo", L"Zm9v"},
                         Row{"foob", L"Zm9vYg=="}, Row{"fooba", L"Zm9vYmE="},
                         Row{"foobar", L"Zm9vYmFy"}}) {
    std::string plain = row.plain;
    SString s;
    s.EncodeBase64(reinterpret_cast<const uint8_t *>(plain.data()), static_cast<uint32_t>(plain.size()));
    EXPECT_EQ(Wide(s), row.encoded);
    EXPECT_GE(s.capacity, (4 * plain.size() + 2) / 3 + 5);
    SByteArray out;
    EXPECT_EQ(DecodeBase64(out, row.encoded, -1), 0);
    EXPECT_EQ(ToBytes(out), ToBytes(plain)) << plain;
  }
}

TEST(Base64Test, DecodeStopsAtFaults) {
  struct Row {
    const wchar_t *text;
    int32_t result;
    std::string bytes;
  };
  for (const Row &row : {Row{L"Zm8=", 0, "fo"}, Row{L"Zm", 1, ""}, Row{L"Zm9v  \n", 0, "foo"},
                         Row{L"Zm 9v", 1, ""}, Row{L" Zm9v Zm9v", 0, "foofoo"},
                         Row{L"Zm9v*m9v", 1, "foo"}, Row{L"Zg==Zm9v", 0, "f"},
                         Row{L"Zm9vY", 1, "foo"}}) {
    SByteArray out;
    EXPECT_EQ(DecodeBase64(out, row.text, -1), row.result);
    EXPECT_EQ(ToBytes(out), ToBytes(row.bytes));
  }
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  SString s;
  s.EncodeBase64(reinterpret_cast<const uint8_t *>(all.data()), 256);
  SByteArray out;
  EXPECT_EQ(DecodeBase64(out, s.GetWideCharArray(), -1), 0);
  EXPECT_EQ(ToBytes(out), ToBytes(all));
}
