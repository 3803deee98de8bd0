// Cross-checks the Shift-JIS, EUC-JP and ISO-2022-JP conversions against Python's cp932,
// euc_jp and iso2022_jp codecs over every two-byte code and every BMP code point. Every
// place where the engine deliberately differs from Python is listed in kExceptions.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "base/code_conversion.h"
#include "base/e_string.h"
#include "base/e_wide_string.h"

namespace {

// Negative, so it cannot equal a code point, a Shift-JIS code or a tagged entry of the EUC and ISO
// tables.
constexpr std::int32_t kNone = -1;

struct Oracle {
  std::vector<std::int32_t> cp932Decode;  // (lead - 0x80) << 8 | trail
  std::vector<std::int32_t> jis0212;      // row << 7 | cell
  // The cp932 entries are plain codes. The EUC and ISO entries carry a tag from bit 24 up, with
  // the code in the low 16 bits: tag 2 is a two-byte code, and tag 3 in the ISO table is
  // JIS-Roman.
  std::vector<std::int32_t> cp932Encode, eucEncode, isoEncode;  // per BMP code point
};

// Has the Python script write its tables to a temporary file and reads them back as 32-bit
// integers. Any failed step, a short read included, returns false, and the fixture then skips the
// tests instead of failing them.
bool LoadOracle(Oracle& o) {
  char path[] = "/tmp/ruxal_jis_oracle_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return false;
  const std::string cmd = std::string("python3 -S -E \"") + RUXAL_SOURCE_DIR +
                          "/tests/base/jis_codec_oracle.py\" \"" + path + "\"";
  const bool ran = std::system(cmd.c_str()) == 0;
  std::ifstream in(path, std::ios::binary);
  // The open stream can still read the data after the name is removed, and removing it here covers
  // every return below.
  std::remove(path);
  if (!ran || !in) return false;
  auto read = [&](std::vector<std::int32_t>& v, std::size_t n) {
    v.resize(n);
    in.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(n * 4));
    return static_cast<std::size_t>(in.gcount()) == n * 4;
  };
  // The file has no headers, so this order and these sizes must match what the script writes. The
  // chain stops at the first short read.
  return read(o.cp932Decode, 0x8000) && read(o.jis0212, 0x4000) && read(o.cp932Encode, 0x10000) &&
         read(o.eucEncode, 0x10000) && read(o.isoEncode, 0x10000);
}

// Textbook Shift-JIS to JIS row/cell, written independently of the engine's arithmetic.
std::uint32_t SjisToJis(std::uint32_t code) {
  std::uint32_t lead = code >> 8, trail = code & 0xFF;
  // Lead bytes jump from 0x9F to 0xE0; closing the gap makes 0xE0 count as 0xA0, so the row
  // formula stays linear.
  if (lead >= 0xE0) lead -= 0x40;
  // One lead byte covers two rows, and trails from 0x9F belong to the second. For 0x889F the row
  // starts as 7 * 2 + 0x21 = 0x2F, moves to 0x30, and the cell is 0x9F - 0x7E = 0x21, giving
  // 0x3021.
  std::uint32_t row = (lead - 0x81) * 2 + 0x21, cell;
  if (trail >= 0x9F) {
    ++row;
    cell = trail - 0x7E;
  } else {
    // 0x7F is not a trail byte, so trails above it sit one place further from their cell.
    cell = trail - (trail >= 0x80 ? 0x20 : 0x1F);
  }
  return row << 8 | cell;
}
// Inverse of SjisToJis: 0x3021 has lead 15 / 2 + 0x81 = 0x88 and, its row being even, trail 0x21 +
// 0x7E = 0x9F. Odd rows step over 0x7F, so cell 0x60 becomes 0x80.
std::uint32_t JisToSjis(std::uint32_t jis) {
  const std::uint32_t row = jis >> 8, cell = jis & 0xFF;
  std::uint32_t lead = (row - 0x21) / 2 + 0x81;
  if (lead > 0x9F) lead += 0x40;
  std::uint32_t trail;
  if (row & 1) {
    trail = cell + 0x1F;
    if (trail >= 0x7F) ++trail;
  } else {
    trail = cell + 0x7E;
  }
  return lead << 8 | trail;
}

// The deliberate differences from Python's codecs, in one table.
enum class Dir { kDecode, kEncode };
enum class Kind {
  kNoMapping,   // gives '?'
  kFixed,       // gives `value`
  kFillIn0212,  // an empty cell of the table holds the JIS X 0212 character of that cell
};
struct Exception {
  const char* what;
  Dir dir;
  std::uint32_t first, last;  // Shift-JIS codes (decode) or code points (encode)
  Kind kind;
  std::uint32_t value;  // kFixed: code point (decode) or Shift-JIS code (encode)
};
// Ranges include both ends. The encode rows with range 0 to 0 match nothing, since the code point
// loop starts at 1; they document cases that the tests recognise from the oracle's data instead.
const Exception kExceptions[] = {
    {"0x815F is the full-width reverse solidus", Dir::kDecode, 0x815F, 0x815F, Kind::kFixed, 0xFF3C},
    {"0x5C stays the reverse solidus", Dir::kDecode, 0x5C, 0x5C, Kind::kFixed, 0x5C},
    {"0x7E stays the tilde", Dir::kDecode, 0x7E, 0x7E, Kind::kFixed, 0x7E},
    {"row-13 duplicates of row 2", Dir::kDecode, 0x8790, 0x8792, Kind::kNoMapping, 0},
    {"row-13 duplicates of row 2", Dir::kDecode, 0x8795, 0x8797, Kind::kNoMapping, 0},
    {"row-13 duplicates of row 2", Dir::kDecode, 0x879A, 0x879C, Kind::kNoMapping, 0},
    {"NEC-selected IBM extensions", Dir::kDecode, 0xED40, 0xEEFC, Kind::kNoMapping, 0},
    {"IBM extensions", Dir::kDecode, 0xFA40, 0xFC4B, Kind::kNoMapping, 0},
    {"user area past its first row", Dir::kDecode, 0xF09F, 0xF9FC, Kind::kNoMapping, 0},
    {"JIS X 0212 in cells that JIS X 0208 leaves empty", Dir::kDecode, 0x8140, 0xFCFC,
     Kind::kFillIn0212, 0},
    {"U+2116 encodes to the NEC code", Dir::kEncode, 0x2116, 0x2116, Kind::kFixed, 0x8782},
    {"U+0080 one way", Dir::kEncode, 0x0080, 0x0080, Kind::kFixed, 0x80},
    {"U+00A2 one way", Dir::kEncode, 0x00A2, 0x00A2, Kind::kFixed, 0x8191},
    {"U+00A3 one way", Dir::kEncode, 0x00A3, 0x00A3, Kind::kFixed, 0x8192},
    {"U+00A5 to 0x5C", Dir::kEncode, 0x00A5, 0x00A5, Kind::kFixed, 0x5C},
    {"U+00AC one way", Dir::kEncode, 0x00AC, 0x00AC, Kind::kFixed, 0x81CA},
    {"U+2016 one way", Dir::kEncode, 0x2016, 0x2016, Kind::kFixed, 0x8161},
    {"U+203E to 0x7E", Dir::kEncode, 0x203E, 0x203E, Kind::kFixed, 0x7E},
    {"U+301C one way", Dir::kEncode, 0x301C, 0x301C, Kind::kFixed, 0x8160},
    {"U+F8F1..F8F3 to 0xFD..0xFF", Dir::kEncode, 0xF8F1, 0xF8F1, Kind::kFixed, 0xFD},
    {"U+F8F1..F8F3 to 0xFD..0xFF", Dir::kEncode, 0xF8F2, 0xF8F2, Kind::kFixed, 0xFE},
    {"U+F8F1..F8F3 to 0xFD..0xFF", Dir::kEncode, 0xF8F3, 0xF8F3, Kind::kFixed, 0xFF},
    {"user area past its first row", Dir::kEncode, 0xE05E, 0xE757, Kind::kNoMapping, 0},
    {"U+2212 has no code (Python's cp932 encodes it one way to 0x817C)", Dir::kEncode, 0x2212,
     0x2212, Kind::kNoMapping, 0},
    {"characters only in the IBM ranges (Python gives 0xED40-0xEEFC, 0xFA40-0xFC4B)",
     Dir::kEncode, 0, 0, Kind::kNoMapping, 0},
    {"JIS X 0212 fill-ins encode to their cell", Dir::kEncode, 0, 0, Kind::kFillIn0212, 0},
};

// Returns the first row covering x, or null. Fill-in rows are passed over because the decode one
// spans 0x8140 to 0xFCFC and would claim ordinary codes; whether a cell is empty has to be asked
// of the oracle.
const Exception* FindRule(Dir dir, std::uint32_t x) {
  for (const Exception& e : kExceptions) {
    if (e.dir == dir && e.first <= x && x <= e.last && e.kind != Kind::kFillIn0212) return &e;
  }
  return nullptr;
}

// kNone lies outside both ranges, so a character without a code gives false.
bool InIbmRange(std::int32_t sjis) {
  return (sjis >= 0xED40 && sjis <= 0xEEFC) || (sjis >= 0xFA40 && sjis <= 0xFC4B);
}

// Loads the oracle once for the suite, so the Python script runs once and both tests read the same
// tables through static members. A failed load is remembered and turns into a skip in each test's
// SetUp.
class CodeConversionOracleTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    oracle_ = new Oracle;
    loaded_ = LoadOracle(*oracle_);
  }
  static void TearDownTestSuite() { delete oracle_; }
  void SetUp() override {
    if (!loaded_) GTEST_SKIP() << "python3 with the cjk codecs is not available";
  }
  // The JIS X 0212 character of an empty JIS X 0208 cell, or -1 (the 0212 tilde is left out).
  static std::int32_t FillIn(std::uint32_t jis) {
    // Lead bytes from 0xF0 give rows from 0x7F up, which JIS does not have. Rejecting them also
    // keeps the index inside the 0x4000 entries: the largest is 0x7E << 7 | 0x7E = 0x3F7E.
    const std::uint32_t row = jis >> 8, cell = jis & 0xFF;
    if (row > 0x7E || cell > 0x7E || (row == 0x22 && cell == 0x37)) return kNone;
    return oracle_->jis0212[row << 7 | cell];
  }
  static std::int32_t PyDecode(std::uint32_t sjis) {
    // Takes two-byte codes only: 0x8140 reads entry 0x140, while a code below 0x8000 would wrap
    // round to a huge index.
    return oracle_->cp932Decode[(sjis - 0x8000)];
  }
  static inline Oracle* oracle_ = nullptr;
  static inline bool loaded_ = false;
};

// 0xA0 to 0xDF are left out because they are single-byte codes here.
bool IsLead(std::uint32_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

TEST_F(CodeConversionOracleTest, ShiftJISDecodingMatchesCp932) {
  int fillIns = 0, mismatches = 0;
  std::map<std::uint32_t, std::uint32_t> fillInByChar;  // code point -> Shift-JIS code
  for (std::uint32_t lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLead(lead)) continue;
    for (std::uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      const std::uint32_t code = lead << 8 | trail;
      const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      wchar_t got[2] = {0, 0};
      ASSERT_EQ(ShiftJISToWide(bytes, 2, got, 2), 1u);
      std::int32_t want = PyDecode(code);
      const Exception* rule = FindRule(Dir::kDecode, code);
      // The order matters: a listed exception overrides Python, Python's mapping overrides a
      // fill-in, and '?' is what remains. 0x8790 stops at its rule, while 0x81AD has neither rule
      // nor mapping and gets U+02D8 from JIS X 0212.
      if (rule != nullptr) {
        want = rule->kind == Kind::kFixed ? static_cast<std::int32_t>(rule->value) : '?';
      } else if (want == kNone) {
        const std::int32_t extra = FillIn(SjisToJis(code));
        if (extra != kNone) {
          ++fillIns;
          fillInByChar[static_cast<std::uint32_t>(extra)] = code;
        }
        want = extra != kNone ? extra : '?';
      }
      // The counter moves only on a difference. Messages stop after 19 so that a broken table does
      // not flood the log, but counting goes on for the final check.
      if (static_cast<std::int32_t>(got[0]) != want && ++mismatches < 20) {
        ADD_FAILURE() << std::hex << "0x" << code << ": got U+" << static_cast<std::uint32_t>(got[0])
                      << ", want U+" << want;
      }
    }
  }
  // Pins the number of filled cells, so a fill-in that appears or disappears is noticed even if
  // both sides change together.
  EXPECT_EQ(fillIns, 308);
  EXPECT_EQ(mismatches, 0);
  // Single bytes: ASCII as is (0x5C and 0x7E included); 0xA0-0xDF as code page 932 has
  // them (U+F8F0, then the half-width katakana from U+FF61).
  for (std::uint32_t b = 0x01; b <= 0xDF; ++b) {
    if (b >= 0x80 && b < 0xA0) continue;
    const char byte = static_cast<char>(b);
    wchar_t got = 0;
    ShiftJISToWide(&byte, 1, &got, 1);
    const Exception* rule = FindRule(Dir::kDecode, b);
    std::int32_t want = static_cast<std::int32_t>(b);
    // The rules that cover single bytes are all kFixed, so the value can be used without looking
    // at the kind.
    if (rule != nullptr) want = static_cast<std::int32_t>(rule->value);
    if (b == 0xA0) want = 0xF8F0;
    // 0xB1 gives 0xFF61 + 0x10 = U+FF71.
    if (b > 0xA0) want = static_cast<std::int32_t>(0xFF61 + (b - 0xA1));
    EXPECT_EQ(static_cast<std::int32_t>(got), want) << b;
  }
}

TEST_F(CodeConversionOracleTest, EncodingsMatchPythonWithDocumentedExceptions) {
  // The fill-ins, from the oracle: code point -> JIS cell.
  std::map<std::uint32_t, std::uint32_t> fillIn;
  for (std::uint32_t lead = 0x81; lead <= 0xFC; ++lead) {
    if (!IsLead(lead)) continue;
    for (std::uint32_t trail = 0x40; trail <= 0xFC; ++trail) {
      const std::uint32_t code = lead << 8 | trail;
      // Same conditions as in the decoding test: a cell counts as a fill-in only if Python leaves
      // it empty and no decode rule claims it.
      if (trail == 0x7F || PyDecode(code) != kNone || FindRule(Dir::kDecode, code)) continue;
      const std::int32_t extra = FillIn(SjisToJis(code));
      if (extra != kNone) fillIn[static_cast<std::uint32_t>(extra)] = SjisToJis(code);
    }
  }
  int mismatches = 0;
  std::map<std::string, int> ruleHits;
  for (std::uint32_t cp = 1; cp <= 0xFFFF; ++cp) {
    const wchar_t ch = static_cast<wchar_t>(cp);
    // Shift-JIS.
    char sj[4];
    const std::uint32_t n = WideToShiftJIS(&ch, 1, sj, 4);
    // Plain char may be signed, so without the casts a byte such as 0x82 would turn negative and
    // spoil the combined code.
    const std::int32_t got = n == 1 ? static_cast<unsigned char>(sj[0])
                                    : (static_cast<unsigned char>(sj[0]) << 8 | static_cast<unsigned char>(sj[1]));
    // Holds Python's answer until the branches below replace it. The documented flag must be
    // worked out before that, because the IBM range test needs Python's own code and not the '?'
    // put in its place.
    std::int32_t want = oracle_->cp932Encode[cp];
    const Exception* rule = FindRule(Dir::kEncode, cp);
    // Characters whose Shift-JIS form is a documented exception may differ from Python's
    // euc_jp and iso2022_jp too.
    const bool documented = rule != nullptr || fillIn.count(cp) != 0 ||
                            (want != kNone && InIbmRange(want));
    // Rules come before fill-ins: U+2116 is both, and must give 0x8782 instead of the code of its
    // JIS X 0212 cell.
    if (rule != nullptr) {
      want = rule->kind == Kind::kFixed ? static_cast<std::int32_t>(rule->value) : '?';
      ++ruleHits[rule->what];
    } else if (fillIn.count(cp)) {
      want = static_cast<std::int32_t>(JisToSjis(fillIn[cp]));
      ++ruleHits["fill-in"];
    } else if (want != kNone && InIbmRange(want)) {
      want = '?';
      ++ruleHits["ibm"];
    } else if (want == kNone) {
      want = '?';
    }
    if (cp == '?') want = '?';
    if (got != want && ++mismatches < 20) {
      ADD_FAILURE() << std::hex << "Shift-JIS of U+" << cp << ": got 0x" << got << ", want 0x" << want;
    }

    // EUC-JP follows the same table: two-byte codes with the high bits set, half-width
    // katakana after 0x8E.
    char eu[4];
    const std::uint32_t en = WideToEUCJP(&ch, 1, eu, 4);
    std::string wantEuc;
    // The expected EUC bytes are built from the Shift-JIS result, not from Python, which holds
    // both encoders to one table. A '?' for any other character means that it has no code.
    if (got == '?' && cp != '?') {
      wantEuc = "?";
    } else if (got < 0x100) {
      if (got >= 0xA0 && got <= 0xDF) wantEuc += '\x8E';
      wantEuc += static_cast<char>(got);
    } else {
      // 0x82A0 becomes JIS 0x2422, and setting the high bits gives the bytes A4 A2.
      const std::uint32_t jis = SjisToJis(static_cast<std::uint32_t>(got));
      wantEuc += static_cast<char>((jis >> 8) | 0x80);
      wantEuc += static_cast<char>((jis & 0xFF) | 0x80);
    }
    if (std::string(eu, en) != wantEuc && ++mismatches < 20) {
      ADD_FAILURE() << std::hex << "EUC-JP of U+" << cp;
    }
    // Where Python's euc_jp has a JIS X 0208 code, it must be ours unless the character is
    // one whose code page 932 form differs (then Python's cp932 agreed with us above).
    const std::int32_t pyEuc = oracle_->eucEncode[cp];
    // Keeps two-byte codes with both high bits set, minus the 0x8E katakana pairs, which are not
    // JIS X 0208 codes.
    if (pyEuc != kNone && (pyEuc >> 24) == 2 && (pyEuc & 0x8080) == 0x8080 &&
        (pyEuc & 0xFF00) != 0x8E00) {
      // Zero stands for a result that is not two bytes long. It cannot equal Python's code, whose
      // high bits are set, so such a result always enters the branch below.
      const std::uint32_t ours = en == 2 ? (static_cast<unsigned char>(eu[0]) << 8 |
                                            static_cast<unsigned char>(eu[1]))
                                         : 0;
      if (static_cast<std::uint32_t>(pyEuc & 0xFFFF) != ours) {
        // Allowed only where code page 932 itself maps the character elsewhere.
        const std::int32_t pySjis = oracle_->cp932Encode[cp];
        // True when Python's own two codecs disagree about the character, or cp932 has no two-byte
        // code for it. The size test comes first because SjisToJis needs a lead byte to work on.
        const bool cp932Differs =
            pySjis == kNone || pySjis < 0x100 ||
            ((SjisToJis(static_cast<std::uint32_t>(pySjis)) | 0x8080) != static_cast<std::uint32_t>(pyEuc & 0xFFFF));
        if (!cp932Differs && !documented && ++mismatches < 20) {
          ADD_FAILURE() << std::hex << "EUC-JP of U+" << cp << " differs from euc_jp 0x" << pyEuc;
        } else {
          ++ruleHits["euc: code page 932 form"];
        }
      }
    }

    // ISO-2022-JP of the lone character.
    const std::int32_t pyIso = oracle_->isoEncode[cp];
    EString iso;
    // The last argument, 2, selects ISO-2022-JP.
    EString::StoreEncodedText(iso, EWideString::FromChars(&ch, 1), 2);
    const std::string isoBytes(iso.GetText(), iso.GetLength());
    std::string wantIso;
    // A two-byte character is wrapped in a three-byte escape on either side, 8 bytes in all, with
    // the EUC high bits stripped: A4 A2 becomes 24 22. The length checks below rely on that 8, and
    // the pair sits at offset 3.
    if (en == 2 && static_cast<unsigned char>(eu[0]) != 0x8E) {
      wantIso = std::string("\x1B$B") + static_cast<char>(eu[0] & 0x7F) +
                static_cast<char>(eu[1] & 0x7F) + "\x1B(B";
    } else {
      wantIso = std::string(1, static_cast<char>(got));  // single bytes, kana as 8-bit bytes
    }
    if (isoBytes != wantIso && ++mismatches < 20) {
      ADD_FAILURE() << std::hex << "ISO-2022-JP of U+" << cp;
    }
    if (pyIso != kNone && (pyIso >> 24) == 2) {
      const std::string pyPair = {static_cast<char>((pyIso >> 8) & 0xFF), static_cast<char>(pyIso & 0xFF)};
      if (isoBytes.size() == 8 && isoBytes.substr(3, 2) != pyPair) {
        // Setting the high bits turns the ISO pair into its EUC form, so it can be compared with
        // the cp932 code in the same way as above.
        const std::uint32_t pyEucPair = static_cast<std::uint32_t>(pyIso & 0xFFFF) | 0x8080;
        const std::int32_t pySjis = oracle_->cp932Encode[cp];
        const bool cp932Differs = pySjis == kNone || pySjis < 0x100 ||
                                  (SjisToJis(static_cast<std::uint32_t>(pySjis)) | 0x8080) != pyEucPair;
        if (!cp932Differs && !documented && ++mismatches < 20) {
          ADD_FAILURE() << std::hex << "ISO-2022-JP of U+" << cp << " differs from iso2022_jp";
        }
      } else if (isoBytes.size() != 8) {
        // Python has a pair here but the engine gave no escaped one. That is accepted if cp932
        // lacks the character too or a documented exception covers it.
        const std::int32_t pySjis = oracle_->cp932Encode[cp];
        if (pySjis != kNone && !documented && ++mismatches < 20) {
          ADD_FAILURE() << std::hex << "ISO-2022-JP of U+" << cp << " has no two-byte code";
        }
      }
    }
    if (pyIso != kNone && (pyIso >> 24) == 3) {
      // JIS-Roman in Python (U+00A5, U+203E): plain 0x5C / 0x7E here.
      EXPECT_EQ(isoBytes, std::string(1, static_cast<char>(pyIso & 0xFF))) << std::hex << cp;
      ++ruleHits["iso: JIS-Roman as ASCII"];
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(ruleHits["fill-in"], 307);  // 308 cells; U+2116 is one of them and encodes to 0x8782
  // A lower bound showing that the IBM branch really ran; if it stopped matching, the mismatch
  // count alone would not say why.
  EXPECT_GT(ruleHits["ibm"], 300);
  EXPECT_EQ(ruleHits["iso: JIS-Roman as ASCII"], 2);
}

}  // namespace
