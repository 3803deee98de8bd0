// Reading a generated 20 MB XML document into the document model, side by side with
// `xmllint --noout` on the same file in the same run. Prints the ratio of the two times.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

#include "system/file/s_file.h"
#include "system/string/s_parser_error_interface.h"
#include "system/xml/s_xml_document.h"

namespace {

// 20 * 1,048,576 = 20,971,520 bytes.
constexpr size_t kDocumentBytes = 20u << 20;

// Scene-like data: nested items with numeric and text attributes, dialogue texts with
// Japanese, references and comments.
std::string GenerateDocument() {
  // The fixed seed gives the same sequence of numbers on each run. The results are reduced with %
  // because the standard's distributions may differ between libraries.
  std::mt19937 rng(20);
  static const char *kWords[] = {"sprite", "layer", "motion", "voice", "camera", "light", "mesh"};
  static const char *kTexts[] = {"こんにちは、世界。", "Hello &amp; welcome", "今日はいい天気ですね",
                                 "a &lt; b", "選択肢を選んでください", "Chapter 1"};
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<scene version=\"3\">\n";
  int id = 0;
  // The size is checked only between groups, so the document ends whole, and somewhat longer than
  // the constant.
  while (out.size() < kDocumentBytes) {
    out += "\t<!-- group " + std::to_string(id) + " -->\n";
    out += "\t<group name=\"g" + std::to_string(id) + "\" visible=\"true\">\n";
    // Three to eight items. Groups and items share one counter: if g0 holds four items they take
    // ids 0 to 3, and the next group is g4.
    for (int i = 0, n = 3 + rng() % 6; i < n; ++i) {
      const char *word = kWords[rng() % 7];
      out += "\t\t<item type=\"" + std::string(word) + "\" id=\"" + std::to_string(id++) + "\" x=\"" +
             std::to_string(rng() % 1920) + "\" y=\"" + std::to_string(rng() % 1080) + "\" alpha=\"0." +
             std::to_string(rng() % 100) + "\">\n";
      out += "\t\t\t<text>" + std::string(kTexts[rng() % 6]) + "</text>\n";
      out += "\t\t\t<param key=\"speed\" value=\"" + std::to_string(rng() % 50) + "\"/>\n";
      out += "\t\t</item>\n";
    }
    out += "\t</group>\n";
  }
  out += "</scene>\n";
  return out;
}

// The file is written on the first call and its path kept, so both benchmarks read the same bytes
// and main can remove them by the same name.
const std::string &DocumentPath() {
  static const std::string path = [] {
    // A writable array, because mkstemp replaces the X's in place with the name it chose.
    char name[] = "/tmp/ruxal_xml_bench_XXXXXX";
    const int fd = mkstemp(name);
    const std::string document = GenerateDocument();
    if (fd >= 0) {
      // A short write ends the program, since a truncated document would not be well-formed XML.
      if (write(fd, document.data(), document.size()) != static_cast<ssize_t>(document.size())) std::abort();
      close(fd);
    }
    return std::string(name);
  }();
  return path;
}

// Seconds per iteration by full benchmark name, filled by RatioReporter and read by main once the
// runs are over.
std::map<std::string, double> g_seconds;

void BM_ReadIntoDocumentModel(benchmark::State &state) {
  // Widens byte by byte, which is enough for this path because it is plain ASCII.
  const std::wstring path(DocumentPath().begin(), DocumentPath().end());
  SSystem::SParserErrorInterface quiet;
  // Opening the file, building the model and destroying it all fall inside the timed loop.
  for (auto _ : state) {
    SSystem::SFile file;
    if (file.Open(path.c_str(), SSystem::OpenRead) != 0) {
      state.SkipWithError("cannot open the document");
      return;
    }
    SSystem::SXMLDocument document;
    if (document.ReadDocument(&file, &quiet, 1) != 0) state.SkipWithError("read reported errors");
    benchmark::DoNotOptimize(document.GetChildCount());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kDocumentBytes));
}

void BM_XmllintNoout(benchmark::State &state) {
  // Probed before the loop, so a missing tool skips the case and the probe is not timed.
  if (std::system("xmllint --version >/dev/null 2>&1") != 0) {
    state.SkipWithError("xmllint is not installed");
    return;
  }
  // Asking for the path here also makes the document, if no one has yet, outside the timing.
  const std::string command = "xmllint --noout " + DocumentPath();
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("xmllint failed");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kDocumentBytes));
}

// Keeps the wall time per iteration of each benchmark for the ratio line.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &run : runs) {
      // Aggregate rows such as means are passed over. The accumulated time covers all the
      // iterations, so 2.5 s over 5 gives 0.5 s; a repeated benchmark keeps its last run.
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        g_seconds[run.benchmark_name()] = run.real_accumulated_time / static_cast<double>(run.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

// Real time is needed for a fair ratio: xmllint works in a child process, whose CPU time is not
// counted in this one's.
BENCHMARK(BM_ReadIntoDocumentModel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_XmllintNoout)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  double ours = 0, theirs = 0;
  for (const auto &[name, seconds] : g_seconds) {
    // Matched by substring, because the library appends settings such as the iteration count to
    // the name.
    if (name.find("ReadIntoDocumentModel") != std::string::npos) ours = seconds;
    if (name.find("XmllintNoout") != std::string::npos) theirs = seconds;
  }
  // If either side was filtered out or has no time, no ratio is printed.
  if (ours > 0 && theirs > 0) {
    std::printf("document model read: %.1f ms, xmllint --noout: %.1f ms, ratio %.2fx (goal: at most 1.5x)\n",
                ours * 1e3, theirs * 1e3, ours / theirs);
  }
  std::remove(DocumentPath().c_str());
  return 0;
}
