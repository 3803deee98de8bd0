// Checksums over script bytes and the seeded random sequences: published check values, the
// range checks of the byte source, and the fixed sequences a seed gives.
#include "bindings_fixture.h"
#include "sdl3/internal/sdl_clock.h"

namespace CalmethBindingsTest {
namespace {

class ChecksumsAndRandom : public ProgramTest {};

// "123456789" in a nine-byte buffer, then the test's own lines.
std::string Digits(const std::string &body) {
  return "ArrayBuffer b = new ArrayBuffer(9); Uint8Pointer p = new Uint8Pointer(b); "
         "for (int i = 0; i < 9; i++) p[i] = 0x31 + i; " +
         body;
}

TEST_F(ChecksumsAndRandom, Crc32CheckValueInOneOrSeveralPieces) {
  const std::string rows[][2] = {
      {Digits("CRC32Context c = new CRC32Context(); c.stream(p, 9); return c.getCRC32();"), "3421780262"},
      {Digits("CRC32Context c = new CRC32Context(); c.stream(p, 4); c.stream(new Uint8Pointer(b, 4), 5); "
              "return \"\" + c.getCRC32() + \" \" + c.getCRC32();"),
       "3421780262 3421780262"},
      {"return new CRC32Context().getCRC32();", "0"},
      {Digits("CRC32Context c = new CRC32Context(); c.stream(p, 10); return 1;"),
       "!stream 引数が無効なポインタ、又は範囲です"},
      {Digits("CRC32Context c = new CRC32Context(); c.stream(p, 3); try { c.stream(p, -1); } catch (Exception e) {} "
              "CRC32Context d = new CRC32Context(); d.stream(p, 3); return c.getCRC32() == d.getCRC32();"),
       "true"},
      {"CRC32Context c = new CRC32Context(); c.stream(null, 0); return 1;", "!stream 引数が無効なポインタ、又は範囲です"},
  };
  for (const auto &row : rows) EXPECT_EQ(Run(row[0]), row[1]) << row[0];
}

TEST_F(ChecksumsAndRandom, Md5DigestsAndBlockBoundaries) {
  // Bytes 'a' repeated n times, digested.
  auto repeated = [](int n) {
    return "ArrayBuffer b = new ArrayBuffer(" + std::to_string(n) + "); Uint8Pointer p = new Uint8Pointer(b); "
           "for (int i = 0; i < " + std::to_string(n) + "; i++) p[i] = 0x61; MD5DigestContext m = "
           "new MD5DigestContext(); m.stream(p, " + std::to_string(n) + "); m.flush(); return m.getDigestHex();";
  };
  EXPECT_EQ(Run("MD5DigestContext m = new MD5DigestContext(); m.flush(); return m.getDigestHex();"),
            "D41D8CD98F00B204E9800998ECF8427E");
  EXPECT_EQ(Run("ArrayBuffer b = new ArrayBuffer(3); Uint8Pointer p = new Uint8Pointer(b); p[0] = 0x61; p[1] = 0x62; "
                "p[2] = 0x63; MD5DigestContext m = new MD5DigestContext(); m.stream(p, 3); m.flush(); "
                "ArrayBuffer o = new ArrayBuffer(16); Uint8Pointer d = new Uint8Pointer(o); m.getDigest(d); "
                "return m.getDigestHex() + \" \" + d[0] + \" \" + d[15];"),
            "900150983CD24FB0D6963F7D28E17F72 144 114");
  EXPECT_EQ(Run(repeated(55)), "EF1772B6DFF9A122358552954AD0DF65");
  EXPECT_EQ(Run(repeated(56)), "3B0C8AC703F828B04C6C197006D17218");
  // Finishing keeps the waiting bytes and the total: a second flush pads "abc" again, and bytes
  // streamed after a flush join the waiting ones.
  const std::string abc = "ArrayBuffer b = new ArrayBuffer(4); Uint8Pointer p = new Uint8Pointer(b); p[0] = 0x61; "
                          "p[1] = 0x62; p[2] = 0x63; p[3] = 0x64; MD5DigestContext m = new MD5DigestContext(); "
                          "m.stream(p, 3); m.flush(); ";
  EXPECT_EQ(Run(abc + "m.flush(); return m.getDigestHex();"), "916DA5C40FCC17134456DF52724C5172");
  EXPECT_EQ(Run(abc + "m.stream(new Uint8Pointer(b, 3), 1); m.flush(); return m.getDigestHex();"),
            "D34BA1CEF769B85E7C4292B4FCF39242");
  EXPECT_EQ(Run("MD5DigestContext m = new MD5DigestContext(); Uint8Pointer d = new Uint8Pointer(new ArrayBuffer(15)); "
                "m.getDigest(d); return 1;"),
            "!getDigest 引数が無効なポインタ、又は範囲です");
}

TEST_F(ChecksumsAndRandom, SeededSequencesAreFixed) {
  const Row rows[] = {
      {"Randomizer r = new Randomizer(); r.initSeed(1); return \"\" + r.quickInt(0) + \" \" + r.quickInt(0) + \" \" + "
       "r.quickInt(0);",
       "1340474612 1461363911 1739806888"},
      {"Randomizer r = new Randomizer(); r.initSeed(1); return \"\" + r.quickInt(100) + \" \" + r.quickInt(100) + "
       "\" \" + r.quickInt(100);",
       "28 52 20"},
      // Seed 0 sets the state to 0xA394A567; the step after it is checked through a range of 2^24.
      {"Randomizer r = new Randomizer(); r.initSeed(0); return r.quickInt(0x1000000);", "5371272"},
      {"Randomizer r = new Randomizer(); r.initSeed(7); return \"\" + r.quickInt(1) + r.quickInt(1);", "00"},
      {"Randomizer a = new Randomizer(); Randomizer b = new Randomizer(); a.initSeed(9); b.initSeed(9); "
       "float x = a.quickFloat(1.0); a.quickInt(5); return \"\" + (x == b.quickFloat(1.0)) + (x >= 0 && x < 1) + "
       "(a.quickInt(0) == (b.quickInt(5) * 0 + b.quickInt(0)));",
       "truetruetrue"},
      {"Randomizer r = new Randomizer(); r.initSeed(1); float z = r.quickFloat(0); return \"\" + z + \" \" + "
       "r.quickInt(0);",
       "0. 1461363911"},
      {"Randomizer r = new Randomizer(); r.initSeed(3); long v = r.quickInt(-1); return \"\" + (v >= 0);", "true"},
  };
  RunRows(rows, std::size(rows));
}

// The clock stands at 2 mod 256: the second "randomize" after a seed stirs the clock's low
// word (2) into the state before it steps, the first and third only step.
Uint64 StandingNow() { return (Uint64{1} << 32) + 2; }
void StandingDelay(Uint64) {}
const sdl3::ClockSource kStandingClock = {StandingNow, StandingDelay};

TEST_F(ChecksumsAndRandom, RandomizeStirsInTheClockWhenItsCounterReachesTheClock) {
  sdl3::SetClockSourceForTesting(&kStandingClock);
  const std::string shown =
      Run("Randomizer r = new Randomizer(); r.initSeed(1); return \"\" + r.randomize(0) + \" \" + r.randomize(0) + "
          "\" \" + r.randomize(100);");
  sdl3::SetClockSourceForTesting(nullptr);
  EXPECT_EQ(shown, "1340474612 1461364413 12");
}

}  // namespace
}  // namespace CalmethBindingsTest
