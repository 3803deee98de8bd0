// Shift-JIS -> UTF-32 and UTF-8 -> UTF-32 throughput on 10 MB of mixed Japanese text, next
// to glibc iconv on the same bytes.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "base/code_conversion.h"

namespace {

// Measured as UTF-8, so the Shift-JIS form of the same text is smaller: kana take two bytes there
// instead of three.
constexpr std::size_t kTextBytes = 10u << 20;

// Dialogue-like text: hiragana runs, katakana words, common kanji, ASCII names and numbers,
// full-width punctuation and a little half-width katakana.
const std::wstring& MixedText() {
  // Built once and shared by both encodings. The fixed seed, with plain remainders instead of
  // library distributions, gives the same text on every run.
  static const std::wstring text = [] {
    std::mt19937 rng(1234);
    std::wstring kanji;
    // Kanji of JIS level 1 (Shift-JIS 0x889F-0x9872) taken through the decoder.
    for (unsigned lead = 0x88; lead <= 0x97; ++lead) {
      for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
        // 0x7F is not a valid second byte in Shift-JIS.
        if (trail == 0x7F) continue;
        const char b[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        wchar_t w;
        // Codes without a character decode to '?' and are left out, so the list holds only kanji
        // that can be encoded again.
        if (ShiftJISToWide(b, 2, &w, 1) == 1 && w != L'?') kanji += w;
      }
    }
    const wchar_t* ascii[] = {L"Ruxal", L"OK", L"2024", L"HP", L"Lv.", L"CG", L"No.1"};
    const wchar_t punct[] = L"\u3001\u3002\uFF01\uFF1F\u300C\u300D\u2026\u30FC";
    std::wstring out;
    std::size_t utf8Estimate = 0;
    while (utf8Estimate < kTextBytes) {
      // Out of 16 parts, 6 are hiragana, 3 kanji, 2 katakana, 2 ASCII, 2 punctuation and 1
      // half-width katakana.
      const unsigned kind = rng() % 16;
      std::wstring chunk;
      if (kind < 6) {
        // The remainder 0 to 82 covers U+3041 to U+3093.
        for (unsigned n = 2 + rng() % 8; n > 0; --n) chunk += static_cast<wchar_t>(0x3041 + rng() % 83);
      } else if (kind < 9) {
        for (unsigned n = 1 + rng() % 3; n > 0; --n) chunk += kanji[rng() % kanji.size()];
      } else if (kind < 11) {
        for (unsigned n = 3 + rng() % 5; n > 0; --n) chunk += static_cast<wchar_t>(0x30A1 + rng() % 86);
      } else if (kind < 13) {
        chunk = ascii[rng() % 7];
        chunk += L' ';
      } else if (kind < 15) {
        // The array has eight characters plus the terminating zero, which the remainder by 8
        // leaves out.
        chunk = punct[rng() % 8];
        if (rng() % 8 == 0) chunk += L'\n';
      } else {
        for (unsigned n = 1 + rng() % 4; n > 0; --n) chunk += static_cast<wchar_t>(0xFF66 + rng() % 56);
      }
      out += chunk;
      // A null destination only counts; the text ends with the first chunk that reaches the
      // target.
      utf8Estimate += WideToUTF8(chunk.data(), static_cast<std::uint32_t>(chunk.size()), nullptr, 0);
    }
    return out;
  }();
  return text;
}

std::string Encoded(bool utf8) {
  const std::wstring& w = MixedText();
  const auto n = static_cast<std::uint32_t>(w.size());
  std::string out;
  if (utf8) {
    // The counting call fixes the size, and the second call fills exactly that room.
    out.resize(WideToUTF8(w.data(), n, nullptr, 0));
    WideToUTF8(w.data(), n, out.data(), static_cast<std::uint32_t>(out.size()));
  } else {
    out.resize(WideToShiftJIS(w.data(), n, nullptr, 0));
    WideToShiftJIS(w.data(), n, out.data(), static_cast<std::uint32_t>(out.size()));
  }
  return out;
}

const std::string& ShiftJISText() {
  static const std::string s = Encoded(false);
  return s;
}
const std::string& UTF8Text() {
  static const std::string s = Encoded(true);
  return s;
}

void RunEngine(benchmark::State& state, const std::string& src, bool utf8) {
  // Sized at one character per source byte, the most either decoder can produce, and allocated
  // once outside the timed loop.
  std::vector<wchar_t> out(src.size());
  const auto n = static_cast<std::uint32_t>(src.size());
  for (auto _ : state) {
    const std::uint32_t chars =
        utf8 ? UTF8ToWide(out.data(), static_cast<std::uint32_t>(out.size()), src.data(), n)
             : ShiftJISToWide(src.data(), n, out.data(), static_cast<std::uint32_t>(out.size()));
    // Keeps the compiler from dropping a conversion whose result nobody reads.
    benchmark::DoNotOptimize(chars);
    benchmark::DoNotOptimize(out.data());
  }
  // Counts source bytes, as RunIconv does, so the two rates compare directly.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * n);
}

void RunIconv(benchmark::State& state, const std::string& src, const char* from) {
  // Naming the byte order keeps iconv from putting a byte-order mark before the output.
  iconv_t cd = iconv_open("UTF-32LE", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    state.SkipWithError("iconv_open failed");
    return;
  }
  std::vector<char> out(src.size() * 4 + 16);
  for (auto _ : state) {
    // Puts the descriptor back in its initial state, so that no iteration inherits anything from
    // the one before.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // iconv advances these pointers and counts, so they are set up afresh for every iteration.
    char* in = const_cast<char*>(src.data());
    std::size_t inLeft = src.size();
    char* o = out.data();
    std::size_t outLeft = out.size();
    const std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    benchmark::DoNotOptimize(r);
    benchmark::DoNotOptimize(out.data());
    // Input left over means less work was done than the byte count claims, so the run is reported
    // as an error; break still reaches iconv_close.
    if (inLeft != 0) {
      state.SkipWithError("iconv stopped early");
      break;
    }
  }
  iconv_close(cd);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(src.size()));
}

// The text is built while the argument is evaluated, before the timed loop starts.
void BM_ShiftJISToWide_Engine(benchmark::State& s) { RunEngine(s, ShiftJISText(), false); }
void BM_ShiftJISToWide_Iconv(benchmark::State& s) { RunIconv(s, ShiftJISText(), "CP932"); }
void BM_UTF8ToWide_Engine(benchmark::State& s) { RunEngine(s, UTF8Text(), true); }
void BM_UTF8ToWide_Iconv(benchmark::State& s) { RunIconv(s, UTF8Text(), "UTF-8"); }

BENCHMARK(BM_ShiftJISToWide_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShiftJISToWide_Iconv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UTF8ToWide_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UTF8ToWide_Iconv)->Unit(benchmark::kMillisecond);

}  // namespace
