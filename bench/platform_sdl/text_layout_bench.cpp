// LayoutText of a 400-character Japanese page in Konatu at 24 pixels (metrics, coverage,
// letter images, line breaking and placement) against FreeType alone rendering the same
// characters at the same size (FT_Load_Char with FT_LOAD_RENDER, the face sized as ours are:
// 24 pixels from ascender to descender). The last line prints
// ours/FreeType (goal: 1.5 or less).
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/movenagl/font/mgl_font.h"
#include "common/movenagl/text/mgl_letterer.h"
#include "platform/sdl/fonts/opentype_font.h"

namespace {

// Times two ways of rendering one page and prints the first time divided by the second. One
// benchmark lays the page out with a letterer and a shared font, registered on first use; the
// other drives its own FreeType face, opened from the same font file. A reporter stores each
// benchmark's time as the console report is printed, and main divides the two at the end.
const char *const kBenchKonatu = "/usr/share/fonts/truetype/konatu/Konatu.ttf";

std::wstring JapanesePage() {
  const std::wstring passage =
      L"吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
      L"ニャーニャー泣いていた事だけは記憶している。吾輩はここで始めて人間というものを見た。しかもあとで"
      L"聞くとそれは書生という人間中で一番獰悪な種族であったそうだ。この書生というのは時々我々を捕えて煮て"
      L"食うという話である。しかしその当時は何という考もなかったから別段恐しいとも思わなかった。";
  std::wstring page;
  while (page.size() < 400) page += passage;
  // The passage is under 200 characters, so two copies fall short and a third overshoots; the cut
  // leaves exactly 400.
  page.resize(400);
  return page;
}

struct BenchFonts {
  MovenaGL::MGLFont font;
  bool ready = false;
  BenchFonts() {
    kestrin::platform::sdl::FontRegistrationResult result;
    // Widens the path one char at a time, which works because the path is plain ASCII.
    std::wstring path(kBenchKonatu, kBenchKonatu + std::char_traits<char>::length(kBenchKonatu));
    kestrin::platform::sdl::RegisterFontFile(result, path, L"", kestrin::platform::sdl::OpenHostFontFile, L"",
                                             false);
    // && stops at a failed registration, so the font is created only from a registered file;
    // otherwise ready stays false and BM_LayoutText skips.
    ready = result.success && font.CreateFont(MovenaGL::MGLFontStyle{0, 24, L"Konatu"}) == 0;
  }
};

BenchFonts &Fonts() {
  static BenchFonts *fonts = new BenchFonts;
  return *fonts;
}

void BM_LayoutText(benchmark::State &state) {
  if (!Fonts().ready) {
    state.SkipWithError("Konatu is not installed");
    return;
  }
  const std::wstring page = JapanesePage();
  MovenaGL::MGLLetterer letterer;
  for (auto _ : state) {
    // The letterer is reused by every iteration, so its length returns to zero before each layout.
    letterer.SetLength(0);
    MovenaGL::MGLLetteringContext context;
    context.rectWritable = {0, 0, 959, 719};
    context.strProhibition = MovenaGL::kDefaultLineStartProhibition;
    const uint32_t kept = letterer.LayoutText(&Fonts().font, &context, page.c_str());
    // A page cut short would be less work and a flattering time.
    if (kept != page.size()) state.SkipWithError("the page did not fit");
    benchmark::DoNotOptimize(letterer.GetLetter(kept - 1));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}

void BM_FreeTypeRender(benchmark::State &state) {
  std::ifstream file(kBenchKonatu, std::ios::binary);
  // FT_New_Memory_Face does not copy the data, so bytes must outlive the face.
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (bytes.empty() || FT_Init_FreeType(&library) != 0 ||
      FT_New_Memory_Face(library, bytes.data(), static_cast<FT_Long>(bytes.size()), 0, &face) != 0) {
    state.SkipWithError("Konatu is not installed");
    return;
  }
  // The size our faces request: 24 pixels from ascender to descender.
  FT_Size_RequestRec request{};
  request.type = FT_SIZE_REQUEST_TYPE_REAL_DIM;
  // In 26.6 fixed point 24 pixels is 24 * 64 = 1536; the zero width makes FreeType use the
  // height's scale for both axes.
  request.height = 24 * 64;
  FT_Request_Size(face, &request);
  const std::wstring page = JapanesePage();
  for (auto _ : state) {
    for (wchar_t c : page) {
      FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER);
      benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(page.size()));
  // The face goes first, because FT_Done_FreeType also destroys the library's remaining faces.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}

BENCHMARK(BM_LayoutText);
BENCHMARK(BM_FreeTypeRender);

class LayoutRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    // With repetitions the median stands for the benchmark.
    for (const Run &run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
      // The name carries no aggregate suffix, so a median replaces the single runs stored earlier
      // under the same key.
      times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  LayoutRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // A benchmark filter can leave out either side, and then no ratio is printed. The units cancel:
  // 3000 ns over 2000 ns prints 1.50.
  if (reporter.times.count("BM_LayoutText") != 0 && reporter.times.count("BM_FreeTypeRender") != 0) {
    std::printf("\nours/FreeType (goal: 1.5 or less)\nBM_LayoutText / BM_FreeTypeRender %.2f\n",
                reporter.times["BM_LayoutText"] / reporter.times["BM_FreeTypeRender"]);
  }
  return 0;
}
