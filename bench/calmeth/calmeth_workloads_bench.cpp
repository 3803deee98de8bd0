// Ordinary programs, written as an author writes them (top-level code and functions, typed
// variables, the language's own arrays, maps, text and classes), each next to the same program
// in Lua 5.4 (workloads/*.cm and workloads/*.lua). Each benchmark alternates five runs of ours
// (a fresh machine compiling and running the file) with five of Lua's (run.lua times the
// loaded chunk) and reports the medians and their ratio ours / Lua's; the results must agree.
// The last line gives the median of the ratios. Pin the process to one core (taskset -c N):
// the Lua child inherits the affinity.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/round_timing.h"
#include "calmeth/interpreter/cm_context.h"
#include "calmeth/interpreter/cm_virtual_machine.h"
#include "calmeth/interpreter/code/cm_code_stream.h"
#include "calmeth/interpreter/code/cm_script.h"
#include "calmeth/values/object/cm_object.h"
#include "system/thread/system_locks.h"

namespace {

constexpr int kDefaultRounds = 5;
// Every workload's goal, and the goal for the median over all of them.
constexpr double kWorkloadGoal = 3.0;
constexpr double kMedianGoal = 2.0;

using Run = bench::TimedRun;

// The suite's programs, and a second set of other ordinary programs run the same way.
struct Folder {
  const char *path;
  std::vector<double> ratios;
};
Folder g_workloads{RUXAL_CALMETH_WORKLOADS, {}};
Folder g_programs{RUXAL_CALMETH_PROGRAMS, {}};

std::string WorkloadPath(const Folder &folder, const std::string &name, const char *extension) {
  return std::string(folder.path) + "/" + name + extension;
}

Run RunLua(const Folder &folder, const std::string &name) {
  return bench::RunTimedChild("lua5.4 '" + WorkloadPath(g_workloads, "run", ".lua") + "' '" +
                              WorkloadPath(folder, name, ".lua") + "'");
}

std::string Utf8(const SSystem::SString &text) {
  SSystem::SByteArray bytes;
  const char *utf8 = text.GetUTF8(bytes);
  return utf8 != nullptr ? utf8 : "";
}

// The program's text, widened (the workloads are ASCII); empty when the file is missing.
std::wstring ReadProgram(const Folder &folder, const std::string &name) {
  std::ifstream file(WorkloadPath(folder, name, ".cm"), std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  const std::string text = bytes.str();
  return std::wstring(text.begin(), text.end());
}

// A fresh machine compiles and runs the whole program as a game (and ruxal_calmeth) runs a
// file: its top level in a namespace of its own over the machine's, so that its classes,
// functions and variables are found the way an author's are. The top level returns the
// result as text.
Run RunOurs(const std::wstring &program, std::string &error) {
  Run run;
  Calmeth::CMVirtualMachine machine;
  machine.Initialize(-1);
  Calmeth::CMContext *ctx = machine.GetMainContext();
  const double start = bench::ThreadSeconds();
  Calmeth::CMScript *script = machine.CompileScript(nullptr, program.c_str(), L"workload.cm");
  if (script != nullptr) {
    Calmeth::CMCodeStream stream(script);
    ctx->ExecuteScript(stream, nullptr);
  }
  const double seconds = bench::ThreadSeconds() - start;
  Calmeth::CMObject *value = ctx->GetReturnValue();
  SSystem::SString text;
  if (script == nullptr || ctx->GetPendingException() != nullptr || value == nullptr || !value->ToText(text)) {
    error = "the program did not return a result";
    if (Calmeth::CMObject *e = ctx->GetPendingException(); e != nullptr && e->ToText(text)) error += ": " + Utf8(text);
    for (const auto &record : machine.GetErrorLog()) error += ": " + Utf8(record.message);
  } else {
    run.seconds = seconds;
    run.result = Utf8(text);
  }
  ctx->ClearPendingException();
  ctx->SetCompletionCode(0);
  machine.TerminateThreads();
  return run;
}

void RunWorkload(benchmark::State &state, Folder &folder, const std::string &name) {
  const std::wstring program = ReadProgram(folder, name);
  if (program.empty()) {
    state.SkipWithError("the workload's program is missing");
    return;
  }
  bench::PairedRounds rounds;
  for (auto _ : state) {
    for (int round = 0; round < bench::Rounds(kDefaultRounds); ++round) {
      std::string error;
      const Run mine = RunOurs(program, error);
      if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
      }
      const Run theirs = RunLua(folder, name);
      if (theirs.seconds <= 0) {
        state.SkipWithError("lua5.4 did not run");
        return;
      }
      rounds.Add(mine, theirs);
    }
  }
  const bool equal = rounds.equal;
  const double oursMedian = bench::Median(rounds.ours), luaMedian = bench::Median(rounds.peer);
  const double ratio = oursMedian / luaMedian;
  folder.ratios.push_back(ratio);
  state.counters["ours_ms"] = oursMedian * 1000;
  state.counters["lua_ms"] = luaMedian * 1000;
  state.counters["ratio"] = ratio;
  state.SetLabel(equal ? "result " + rounds.oursResult + " equal to Lua's"
                       : "MISMATCH ours " + rounds.oursResult + " lua " + rounds.peerResult);
  std::printf("%-14s ours %8.1f ms  lua %7.1f ms  ratio %6.2f (goal at most %.1f)  %s\n", name.c_str(),
              oursMedian * 1000, luaMedian * 1000, ratio, kWorkloadGoal, equal ? "results equal" : "RESULTS DIFFER");
}

struct Locks {
  Locks() { SSystem::CreateSystemLocks(); }
} g_locks;

}  // namespace

#define RUXAL_WORKLOAD(name)                                                  \
  void name(benchmark::State &state) { RunWorkload(state, g_workloads, #name); } \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(1)
#define RUXAL_OTHER_PROGRAM(name)                                             \
  void name(benchmark::State &state) { RunWorkload(state, g_programs, #name); } \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(1)

RUXAL_WORKLOAD(recursion);
RUXAL_WORKLOAD(integer_steps);
RUXAL_WORKLOAD(real_steps);
RUXAL_WORKLOAD(sieve);
RUXAL_WORKLOAD(merge_sort);
RUXAL_WORKLOAD(text_keys);
RUXAL_WORKLOAD(text_search);
RUXAL_WORKLOAD(objects);

// Not the suite's: programs written the same way to check that what speeds the suite up is
// general (programs/).
RUXAL_OTHER_PROGRAM(twin_primes);
RUXAL_OTHER_PROGRAM(collatz_cache);
RUXAL_OTHER_PROGRAM(triples);
RUXAL_OTHER_PROGRAM(shell_sort);
RUXAL_OTHER_PROGRAM(bank_accounts);
RUXAL_OTHER_PROGRAM(vectors);
RUXAL_OTHER_PROGRAM(linked_list);
RUXAL_OTHER_PROGRAM(shapes);
RUXAL_OTHER_PROGRAM(tree_search);
RUXAL_OTHER_PROGRAM(print_queue);
RUXAL_OTHER_PROGRAM(grid_points);
RUXAL_OTHER_PROGRAM(particles);
RUXAL_OTHER_PROGRAM(inventory);
RUXAL_OTHER_PROGRAM(words);
RUXAL_OTHER_PROGRAM(names);
RUXAL_OTHER_PROGRAM(numbers_text);
RUXAL_OTHER_PROGRAM(csv_fields);
RUXAL_OTHER_PROGRAM(initials);
RUXAL_OTHER_PROGRAM(caesar);
RUXAL_OTHER_PROGRAM(palindromes);
RUXAL_OTHER_PROGRAM(report);
RUXAL_OTHER_PROGRAM(tokens);
RUXAL_OTHER_PROGRAM(anagrams);
RUXAL_OTHER_PROGRAM(runs);
RUXAL_OTHER_PROGRAM(sort_names);
// Written without looking at what the compiled form takes: a global array written by a
// recursive function, double arrays, a queue of objects with methods, text pairs in a map.
RUXAL_OTHER_PROGRAM(matrix_product);
RUXAL_OTHER_PROGRAM(bank_queue);
RUXAL_OTHER_PROGRAM(letter_pairs);
RUXAL_OTHER_PROGRAM(permutations);
// Written the same way afterwards: a text adventure over a map, dice counted in a global
// array by small functions, a heap class over an array member.
RUXAL_OTHER_PROGRAM(adventure);
RUXAL_OTHER_PROGRAM(dice);
RUXAL_OTHER_PROGRAM(priority_queue);
// Reals in arrays and objects: a rod's heat in double[], statistics of a double[] by
// functions, masses and springs with double members.
RUXAL_OTHER_PROGRAM(heat_rod);
RUXAL_OTHER_PROGRAM(readings_stats);
RUXAL_OTHER_PROGRAM(springs);
// Written afterwards as probes, before looking at what the compiled form takes: a life grid
// and a heap sort over global arrays stepped by functions, a shop of objects in an array with
// a map of totals, a paragraph wrapped into lines.
RUXAL_OTHER_PROGRAM(life_grid);
RUXAL_OTHER_PROGRAM(heap_sort);
RUXAL_OTHER_PROGRAM(shop_orders);
RUXAL_OTHER_PROGRAM(word_wrap);
// Written the same way as probes: a ledger of doubles at the top level and in a double[], a
// tokenizer counting words in a map, a flood fill over a grid with a stack of cells.
RUXAL_OTHER_PROGRAM(ledger);
RUXAL_OTHER_PROGRAM(tokenizer);
RUXAL_OTHER_PROGRAM(flood_fill);
// Written as probes before looking at the compiled form: a knapsack table in a long[], escape
// counts of the Mandelbrot set tallied in an int[], a stack class over a long[] member, primes
// by trial division against a global long[].
RUXAL_OTHER_PROGRAM(knapsack);
RUXAL_OTHER_PROGRAM(escape_counts);
RUXAL_OTHER_PROGRAM(rpn_stack);
RUXAL_OTHER_PROGRAM(trial_primes);
// Written as probes of maps, joins and member arrays: word pairs of a text counted in a map by
// joined keys, a ring buffer class over a long[] member.
RUXAL_OTHER_PROGRAM(word_pairs);
RUXAL_OTHER_PROGRAM(ring_buffer);
// Written as probes of other shapes: shortest routes on a grid through a linked queue of
// objects, calendar arithmetic by small functions with a switch, students' double[] marks
// read by methods and their bands counted in a map.
RUXAL_OTHER_PROGRAM(grid_route);
RUXAL_OTHER_PROGRAM(calendar);
RUXAL_OTHER_PROGRAM(student_marks);
// Written as probes of shapes the others lack: a school week of teachers with boolean[] and
// long[] members filled from the top level, a command parser splitting typed commands with a
// player's item counts, lifts sweeping a tower with called floors in each lift's boolean[].
RUXAL_OTHER_PROGRAM(timetable);
RUXAL_OTHER_PROGRAM(command_parser);
RUXAL_OTHER_PROGRAM(elevators);
// Written as probes of shapes the others lack: a lending library of book objects found by the
// titles members ask for in a map, a word-frequency report split from a text and sorted by
// count through a function reading the map.
RUXAL_OTHER_PROGRAM(library_loans);
RUXAL_OTHER_PROGRAM(word_frequency);

// Written as an author writes them, to probe what kept loops walked: a club of members made
// with texts and computed arguments and scored by a method, with a boolean global; sensors'
// windows in a double[] averaged by a function, their totals in a map of doubles.
RUXAL_OTHER_PROGRAM(club_members);
RUXAL_OTHER_PROGRAM(sensor_means);
// Written as probes of shapes the others lack: a warehouse's stock counted in a map by part
// name with a report sorted by name, a league of club objects sorted by points, goal
// difference and name through a method comparing two clubs.
RUXAL_OTHER_PROGRAM(stock_report);
RUXAL_OTHER_PROGRAM(league_table);

// Written as a probe of what the rounds took next: shelves of named items picked through a
// member array of objects, noted by a method handed their names (a null remark for light ones),
// labelled by a function handed a dock's name or null.
RUXAL_OTHER_PROGRAM(warehouse);
// Written as an author writes one: a cinema's shows as objects holding their seats in a long[],
// booked and cancelled by methods at a price a function gives, customers counted in a map by a
// joined name.
RUXAL_OTHER_PROGRAM(cinema_bookings);

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  for (const Folder *folder : {&g_workloads, &g_programs}) {
    if (folder->ratios.empty()) continue;
    std::printf("median ratio over %zu %s %.2f (goal at most %.1f)\n", folder->ratios.size(),
                folder == &g_workloads ? "workloads" : "other programs", bench::Median(folder->ratios), kMedianGoal);
  }
  return 0;
}
