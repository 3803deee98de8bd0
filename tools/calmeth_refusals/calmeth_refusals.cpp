// Lists what keeps loops of Calmeth programs walked: runs each program given as the benchmark
// runs it (a fresh machine, its top level as a script) with the compiled rounds' refusal note
// on, and prints each refused statement's line once with how often it was refused, then the
// totals by the statement's first words across all the programs. A program that cannot be
// read, does not compile or ends with an exception is named on stderr with its errors, and the
// exit status is then 1: its loops never ran, so an empty list says nothing about it.
//
//   ruxal_calmeth_refusals bench/calmeth/programs/*.cm
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/interpreter/functions/cm_compiled_cache.h"
#include "tools/calmeth_runner/calmeth_runner.h"

namespace {

struct Refusals {
  std::map<std::pair<uint64_t, uint64_t>, uint32_t> places;  // (loop, statement): how often
};

void Note(void *user, uint64_t loop, uint64_t at) { ++static_cast<Refusals *>(user)->places[{loop, at}]; }

// The line of a UTF-16 index (the programs are ASCII) and its text, trimmed.
std::pair<int, std::string> LineAt(const std::string &text, uint64_t at) {
  if (at >= text.size()) return {0, "(no statement: the loop as a whole)"};
  int line = 1;
  size_t start = 0;
  for (size_t i = 0; i < at; ++i) {
    if (text[i] == '\n') {
      ++line;
      start = i + 1;
    }
  }
  size_t end = text.find('\n', at);
  std::string rest = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
  (void)start;
  return {line, rest};
}

// The statement's first two words, its sort in the totals.
std::string SortOf(const std::string &statement) {
  std::istringstream words(statement);
  std::string a, b;
  words >> a >> b;
  return a + " " + b;
}

}  // namespace

int main(int argc, char **argv) {
  std::map<std::string, uint32_t> totals;
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    std::ifstream file(argv[i], std::ios::binary);
    std::stringstream bytes;
    std::error_code regular;
    if (file && std::filesystem::is_regular_file(argv[i], regular)) bytes << file.rdbuf();
    if (!file || file.bad() || !std::filesystem::is_regular_file(argv[i], regular)) {
      std::fprintf(stderr, "%s: cannot be read\n", argv[i]);
      status = 1;
      continue;
    }
    const std::string text = bytes.str();
    const std::wstring program(text.begin(), text.end());
    Refusals refusals;
    {
      Calmeth::CMVirtualMachine machine;
      machine.Initialize(-1);
      Calmeth::CMContext *ctx = machine.GetMainContext();
      ctx->GetCompiledCache().SetRefusalNote(Note, &refusals);
      const std::string path(argv[i]);
      const std::wstring name(path.begin(), path.end());
      Calmeth::CMScript *script = machine.CompileScript(nullptr, program.c_str(), name.c_str());
      if (script != nullptr) {
        Calmeth::CMCodeStream stream(script);
        ctx->ExecuteScript(stream, nullptr);
      }
      const std::string failure = CalmethRunner::DescribeFailure(machine, ctx, script != nullptr, argv[i]);
      if (!failure.empty()) {
        std::fprintf(stderr, "%s: did not run to its end:\n%s", argv[i], failure.c_str());
        status = 1;
      }
      SSystem::SString text;
      SSystem::SByteArray bytes;
      Calmeth::CMObject *value = ctx->GetReturnValue();
      const char *result = value != nullptr && value->ToText(text) ? text.GetUTF8(bytes) : nullptr;
      // Rounds kept compiled: a loop taken whose rounds all go back to the walker shows none.
      std::printf("%s: %llu rounds loops compiled (%llu rounds kept), result %s\n", argv[i],
                  static_cast<unsigned long long>(ctx->GetCompiledRoundLoopCount()),
                  static_cast<unsigned long long>(ctx->GetCompiledRoundCount()), result != nullptr ? result : "(none)");
      ctx->ClearPendingException();
      ctx->GetCompiledCache().SetRefusalNote(nullptr, nullptr);
    }
    for (const auto &[place, count] : refusals.places) {
      const auto [loopLine, loopText] = LineAt(text, place.first);
      const auto [line, statement] = LineAt(text, place.second);
      std::printf("  loop at line %d refused %u times, at line %d: %s\n", loopLine, count, line, statement.c_str());
      ++totals[SortOf(statement)];
    }
  }
  std::printf("refused loops by their statement's first words:\n");
  std::vector<std::pair<uint32_t, std::string>> sorted;
  for (const auto &[sort, count] : totals) sorted.emplace_back(count, sort);
  std::sort(sorted.rbegin(), sorted.rend());
  for (const auto &[count, sort] : sorted) std::printf("  %4u  %s\n", count, sort.c_str());
  // A listing lost on a full disc or a closed pipe is no listing: the run fails.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fputs("ruxal_calmeth_refusals: cannot write the standard output\n", stderr);
    return 1;
  }
  return status;
}
