// The Sorvath workload suite (bench/support/workload_suite.h): the programs of
// bench/sorvath/workloads/ run through the runner of `ruxal_sorvath` on a plain machine, each
// beside the same program in Lua 5.4. The programs print through Console.
#include <string>
#include <vector>

#include "bench/round_timing.h"
#include "bench/support/workload_suite.h"
#include "tools/sorvath_runner/sorvath_runner.h"

namespace {

bench::ProgramRun RunSorvath(const std::string &name, const std::string &source) {
  bench::ProgramRun run;
  SorvathRunner::Options options;
  options.file = name;
  SorvathRunner::Sinks sinks;
  sinks.err = [&](const std::string &line) { run.error += line; };
  sinks.out = [&](const std::string &bytes) { run.output += bytes; };
  const double start = bench::ThreadSeconds();
  const int code = SorvathRunner::RunSource(options, &source, sinks);
  const double seconds = bench::ThreadSeconds() - start;
  if (code == 0) run.seconds = seconds;
  if (code != 0 && run.error.empty()) run.error = name + " failed";
  return run;
}

// The second set (workloads_own/): programs of other shapes than the first set's, with their Lua
// twins beside them, so that a fast path that only meets the first set's loops shows.
[[maybe_unused]] std::vector<bench::Workload> SecondSet() {
  return {
      {"tak", "tak.sv", "../../sorvath/workloads_own/tak.lua"},
      {"collatz", "collatz.sv", "../../sorvath/workloads_own/collatz.lua"},
      {"integral", "integral.sv", "../../sorvath/workloads_own/integral.lua"},
      {"insertion_sort", "insertion.sv", "../../sorvath/workloads_own/insertion.lua"},
      {"bank_accounts", "bank.sv", "../../sorvath/workloads_own/bank.lua"},
  };
}

// The third set (workloads_more/): top-level heap arrays, a swap function, objects with an
// object argument, a remainder loop in a function, a function tallying into its caller's array,
// compound assignments of top-level array elements, objects stepped by a method in a loop.
[[maybe_unused]] std::vector<bench::Workload> ThirdSet() {
  return {
      {"matrix_product", "matmul.sv", "../../sorvath/workloads_more/matmul.lua"},
      {"bubble_sort", "bubble.sv", "../../sorvath/workloads_more/bubble.lua"},
      {"vector_objects", "vectors.sv", "../../sorvath/workloads_more/vectors.lua"},
      {"gcd_grid", "gcd.sv", "../../sorvath/workloads_more/gcd.lua"},
      {"tally", "tally.sv", "../../sorvath/workloads_more/tally.lua"},
      {"histogram", "histogram.sv", "../../sorvath/workloads_more/histogram.lua"},
      {"particles", "particles.sv", "../../sorvath/workloads_more/particles.lua"},
  };
}

// The fourth set (workloads_fourth/): objects linked through their members by functions, a
// function of integer steps called in a loop, a search tree of objects walked by its members,
// and a table's rows in heap arrays swapped by a function.
[[maybe_unused]] std::vector<bench::Workload> FourthSet() {
  return {
      {"linked_list", "linked.sv", "../../sorvath/workloads_fourth/linked.lua"},
      {"primes", "primes.sv", "../../sorvath/workloads_fourth/primes.lua"},
      {"search_tree", "bst.sv", "../../sorvath/workloads_fourth/bst.lua"},
      {"common_subseq", "lcs.sv", "../../sorvath/workloads_fourth/lcs.lua"},
  };
}

// The fifth set (workloads_probe/): programs written as probes before looking at what the
// register form takes: a life grid and a heap sort over global heap arrays stepped by
// functions, a shop of objects in an Array with reals per category, a paragraph wrapped into
// lines. Their Lua twins are the ones the RXS2 and Lindrel probes are timed against.
[[maybe_unused]] std::vector<bench::Workload> FifthSet() {
  return {
      {"life_grid", "life_grid.sv", "../../rxs2/more_workloads/life_grid.lua"},
      {"heap_sort", "heap_sort.sv", "../../rxs2/more_workloads/heap_sort.lua"},
      {"shop_orders", "shop_orders.sv", "../../lindrel_games/probe_programs/classes.lua"},
      {"word_wrap", "word_wrap.sv", "../../rxs2/more_workloads/word_wrap.lua"},
  };
}

// The sixth set (workloads_sixth/): a generated text split into words and counted in a Map
// (text, the split, a Map of text keys, Integer objects), and five bodies of a class pulling
// on each other through methods with an object argument (reals, members, calls).
[[maybe_unused]] std::vector<bench::Workload> SixthSet() {
  return {
      {"word_count", "word_count.sv", "../../sorvath/workloads_sixth/word_count.lua"},
      {"bodies", "bodies.sv", "../../sorvath/workloads_sixth/bodies.lua"},
  };
}

// The seventh set (workloads_seventh/): CSV rows split into lines and fields with amounts summed
// per key in a Map (text, splits, number parsing, Double objects), a breadth-first search over a
// grid through a queue in a heap array (a function over global heap arrays, a while loop), and
// shapes of four classes with overridden methods called through their base (virtual calls).
[[maybe_unused]] std::vector<bench::Workload> SeventhSet() {
  return {
      {"csv_totals", "csv_totals.sv", "../../sorvath/workloads_seventh/csv_totals.lua"},
      {"grid_search", "grid_search.sv", "../../sorvath/workloads_seventh/grid_search.lua"},
      {"shapes", "shapes.sv", "../../sorvath/workloads_seventh/shapes.lua"},
  };
}

// The eighth set (workloads_eighth/): a report of padded, aligned columns (functions returning
// texts, `" " * n`, amounts with two decimals), class objects in a Map looked up by a built
// code with totals per category in Maps, and a recursive-descent calculator over a String
// (mutually recursive functions over global text and position, charAt).
[[maybe_unused]] std::vector<bench::Workload> EighthSet() {
  return {
      {"column_report", "report.sv", "../../sorvath/workloads_eighth/report.lua"},
      {"inventory", "inventory.sv", "../../sorvath/workloads_eighth/inventory.lua"},
      {"calculator", "calculator.sv", "../../sorvath/workloads_eighth/calculator.lua"},
  };
}

// The ninth set (workloads_ninth/): letters filled from templates whose `{name}` fields are
// looked up in a Map per record (find, middle, Map reads by text), and a run-length encoder and
// decoder over a long String (charAt scans, short texts appended to StringBufs, a text compare).
[[maybe_unused]] std::vector<bench::Workload> NinthSet() {
  return {
      {"template_fill", "template_fill.sv", "../../sorvath/workloads_ninth/template_fill.lua"},
      {"run_length", "run_length.sv", "../../sorvath/workloads_ninth/run_length.lua"},
  };
}

// The tenth set (workloads_tenth/): a queue simulated tick by tick, its customers objects in a
// list class of the program's own over an Array, taken by counters (objects with methods), the
// customers per errand counted in a Map.
[[maybe_unused]] std::vector<bench::Workload> TenthSet() {
  return {
      {"queue_simulation", "queue_sim.sv", "../../sorvath/workloads_tenth/queue_sim.lua"},
  };
}

// The eleventh set (workloads_eleventh/): a print shop's jobs in a linked list of the program's own
// whose methods return the jobs, taken by printers (objects), and a ledger object at the top level
// whose methods find accounts by name and post between them.
[[maybe_unused]] std::vector<bench::Workload> EleventhSet() {
  return {
      {"print_jobs", "print_jobs.sv", "../../sorvath/workloads_eleventh/print_jobs.lua"},
      {"ledger", "ledger.sv", "../../sorvath/workloads_eleventh/ledger.lua"},
  };
}

// The twelfth set (workloads_twelfth/): a lending library whose members, found by name, borrow
// books held in an Array and give them back, and generated sentences split and compared word by
// word.
[[maybe_unused]] std::vector<bench::Workload> TwelfthSet() {
  return {
      {"library_loans", "library_loans.sv", "../../sorvath/workloads_twelfth/library_loans.lua"},
      {"sentence_stats", "sentence_stats.sv", "../../sorvath/workloads_twelfth/sentence_stats.lua"},
  };
}

// The thirteenth set (workloads_thirteenth/): a warehouse's orders for items found by name, and
// a generated log whose sessions are matched per user.
[[maybe_unused]] std::vector<bench::Workload> ThirteenthSet() {
  return {
      {"warehouse", "warehouse.sv", "../../sorvath/workloads_thirteenth/warehouse.lua"},
      {"event_log", "event_log.sv", "../../sorvath/workloads_thirteenth/event_log.lua"},
  };
}

// The fourteenth set (workloads_fourteenth/): brackets scanned by character against a stack, and a
// scheduler over a ring buffer of its own.
[[maybe_unused]] std::vector<bench::Workload> FourteenthSet() {
  return {
      {"bracket_scan", "bracket_scan.sv", "../../sorvath/workloads_fourteenth/bracket_scan.lua"},
      {"ring_tasks", "ring_tasks.sv", "../../sorvath/workloads_fourteenth/ring_tasks.lua"},
  };
}

// The fifteenth set (workloads_fifteenth/): wagons shunted between tracks of the program's own
// over fixed Arrays (their length read, their top slot cleared) by a method given both tracks and
// the wagon, trains counted and weighed in Maps keyed by long destination names.
[[maybe_unused]] std::vector<bench::Workload> FifteenthSet() {
  return {
      {"rail_yard", "rail_yard.sv", "../../sorvath/workloads_fifteenth/rail_yard.lua"},
  };
}

// The sixteenth set (workloads_sixteenth/): pupils of a class of its own with an Array member
// of their last marks overwritten in a ring and averaged, houses found by comparing names,
// points and each subject's best kept in Maps keyed by the names.
[[maybe_unused]] std::vector<bench::Workload> SixteenthSet() {
  return {
      {"gradebook", "gradebook.sv", "../../sorvath/workloads_sixteenth/gradebook.lua"},
  };
}

// The seventeenth set (workloads_seventeenth/): currency rates kept as Doubles in a Map keyed by
// their codes and read back as numbers, tellers of a class of their own, counts and volumes per
// currency stored as new Integers and Doubles in Maps.
[[maybe_unused]] std::vector<bench::Workload> SeventeenthSet() {
  return {
      {"exchange_office", "exchange_office.sv", "../../sorvath/workloads_seventeenth/exchange_office.lua"},
  };
}

// The eighteenth set (workloads_eighteenth/): a tram network's links in a Map from each stop's
// name to an Array of its neighbours' names, journeys planned by a breadth-first search whose
// hops are kept in a Map made for each journey and keyed by the names.
[[maybe_unused]] std::vector<bench::Workload> EighteenthSet() {
  return {
      {"tram_planner", "tram_planner.sv", "../../sorvath/workloads_eighteenth/tram_planner.lua"},
  };
}

// The nineteenth set (workloads_nineteenth/): a spelling checker's page of 30,000 words written
// into a StringBuf and read back as a String character by character in top-level loops, each word
// cut out and looked up in a Map of the known words, the misspellings counted in another.
[[maybe_unused]] std::vector<bench::Workload> NineteenthSet() {
  return {
      {"spell_check", "spell_check.sv", "../../sorvath/workloads_nineteenth/spell_check.lua"},
  };
}

// The twentieth set, written for the round that gave a Map's names one block each: a sports club's
// member records as Maps kept in a Map by name, 40,000 bookings counted in a Map per session keyed
// by sport and day, the records' fields read and replaced at each booking.
[[maybe_unused]] std::vector<bench::Workload> TwentiethSet() {
  return {
      {"club_bookings", "club_bookings.sv", "../../sorvath/workloads_twentieth/club_bookings.lua"},
  };
}

}  // namespace

int main(int argc, char **argv) {
#if defined(RUXAL_SORVATH_TWENTIETH_SET)
  return bench::RunWorkloadSuite(argc, argv, "Sorvath (twentieth set)", TwentiethSet(), RUXAL_SORVATH_WORKLOADS,
                                 RunSorvath);
#elif defined(RUXAL_SORVATH_NINETEENTH_SET)
  return bench::RunWorkloadSuite(argc, argv, "Sorvath (nineteenth set)", NineteenthSet(), RUXAL_SORVATH_WORKLOADS,
                                 RunSorvath);
#elif defined(RUXAL_SORVATH_EIGHTEENTH_SET)
  return bench::RunWorkloadSuite(argc, argv, "Sorvath (eighteenth set)", EighteenthSet(), RUXAL_SORVATH_WORKLOADS,
                                 RunSorvath);
#elif defined(RUXAL_SORVATH_SEVENTEENTH_SET)
  return bench::RunWorkloadSuite(argc, argv, "Sorvath (seventeenth set)", SeventeenthSet(), RUXAL_SORVATH_WORKLOADS,
                                 RunSorvath);
#elif defined(RUXAL_SORVATH_SIXTEENTH_SET)
  return bench::RunWorkloadSuite(argc, argv, "Sorvath (sixteenth set)", SixteenthSet(), RUXAL_SORVATH_WORKLOADS,
                                 RunSorvath);
#elif defined(RUXAL_SORVATH_FIFTEENTH_SET)
  return bench::RunWorkloadSuite(argc, argv, "Sorvath (fifteenth set)", FifteenthSet(), RUXAL_SORVATH_WORKLOADS,
                                 RunSorvath);
#elif defined(RUXAL_SORVATH_FOURTEENTH_SET)
  return bench::RunWorkloadSuite(argc, argv, "Sorvath (fourteenth set)", FourteenthSet(), RUXAL_SORVATH_WORKLOADS,
                                 RunSorvath);
#elif defined(RUXAL_SORVATH_THIRTEENTH_SET)
  return bench::RunWorkloadSuite(argc, argv, "Sorvath (thirteenth set)", ThirteenthSet(), RUXAL_SORVATH_WORKLOADS,
                                 RunSorvath);
#elif defined(RUXAL_SORVATH_TWELFTH_SET)
  return bench::RunWorkloadSuite(argc, argv, "Sorvath (twelfth set)", TwelfthSet(), RUXAL_SORVATH_WORKLOADS,
                                 RunSorvath);
#elif defined(RUXAL_SORVATH_ELEVENTH_SET)
  return bench::RunWorkloadSuite(argc, argv, "Sorvath (eleventh set)", EleventhSet(), RUXAL_SORVATH_WORKLOADS,
                                 RunSorvath);
#elif defined(RUXAL_SORVATH_TENTH_SET)
  return bench::RunWorkloadSuite(argc, argv, "Sorvath (tenth set)", TenthSet(), RUXAL_SORVATH_WORKLOADS,
                                 RunSorvath);
#elif defined(RUXAL_SORVATH_NINTH_SET)
  return bench::RunWorkloadSuite(argc, argv, "Sorvath (ninth set)", NinthSet(), RUXAL_SORVATH_WORKLOADS,
                                 RunSorvath);
#elif defined(RUXAL_SORVATH_EIGHTH_SET)
  return bench::RunWorkloadSuite(argc, argv, "Sorvath (eighth set)", EighthSet(), RUXAL_SORVATH_WORKLOADS,
                                 RunSorvath);
#elif defined(RUXAL_SORVATH_SEVENTH_SET)
  return bench::RunWorkloadSuite(argc, argv, "Sorvath (seventh set)", SeventhSet(), RUXAL_SORVATH_WORKLOADS,
                                 RunSorvath);
#elif defined(RUXAL_SORVATH_SIXTH_SET)
  return bench::RunWorkloadSuite(argc, argv, "Sorvath (sixth set)", SixthSet(), RUXAL_SORVATH_WORKLOADS,
                                 RunSorvath);
#elif defined(RUXAL_SORVATH_FIFTH_SET)
  return bench::RunWorkloadSuite(argc, argv, "Sorvath (fifth set)", FifthSet(), RUXAL_SORVATH_WORKLOADS,
                                 RunSorvath);
#elif defined(RUXAL_SORVATH_FOURTH_SET)
  return bench::RunWorkloadSuite(argc, argv, "Sorvath (fourth set)", FourthSet(), RUXAL_SORVATH_WORKLOADS,
                                 RunSorvath);
#elif defined(RUXAL_SORVATH_THIRD_SET)
  return bench::RunWorkloadSuite(argc, argv, "Sorvath (third set)", ThirdSet(), RUXAL_SORVATH_WORKLOADS,
                                 RunSorvath);
#elif defined(RUXAL_SORVATH_SECOND_SET)
  return bench::RunWorkloadSuite(argc, argv, "Sorvath (second set)", SecondSet(), RUXAL_SORVATH_WORKLOADS,
                                 RunSorvath);
#else
  return bench::RunWorkloadSuite(argc, argv, "Sorvath",
                                 {
                                     {"fib", "fib.sv", "fib.lua"},
                                     {"integer_steps", "integer_steps.sv", "integer_steps.lua"},
                                     {"real_steps", "real_steps.sv", "real_steps.lua"},
                                     {"sieve", "sieve.sv", "sieve.lua"},
                                     {"sort", "sort.sv", "sort_merge.lua"},
                                     {"text_keys", "text_keys.sv", "text_keys.lua"},
                                     {"text_building", "text_building.sv", "text_building.lua"},
                                     {"objects", "objects.sv", "objects.lua"},
                                 },
                                 RUXAL_SORVATH_WORKLOADS, RunSorvath);
#endif
}
