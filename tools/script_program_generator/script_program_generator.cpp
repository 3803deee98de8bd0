/*
 * Builds the four texts side by side: GenerateProgram appends functions F0, F1 and so on until the
 * Lindrel line count nears the requested size, then a main that sums the last of them.
 * WriteGeneratorFunction frames a function and fills it with random blocks from
 * WriteGeneratorBlock. One GeneratorTexts gathers the texts and their line counts, and one
 * GeneratorRandom is passed by reference through the calls, so a number drawn in one block shifts
 * what later blocks get. Adding, removing or reordering a draw therefore changes the program a
 * seed gives.
 */
#include "tools/script_program_generator/script_program_generator.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace scriptgen {

namespace {

// A small generator of our own, so the text is the same on every library and machine.
class GeneratorRandom {
 public:
  // The unsigned product wraps modulo 2^32, and the + 1 makes seed 0 start at state 1; from state
  // 0 the shifts in Next() would yield 0 for good.
  explicit GeneratorRandom(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
  std::uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // In [low, high].
  int Between(int low, int high) { return low + static_cast<int>(Next() % static_cast<std::uint32_t>(high - low + 1)); }

 private:
  std::uint32_t state_;
};

// Both texts of a program, written line by line in step.
class GeneratorTexts {
 public:
  // Adds the newline itself, so a format holding its own newline would make the count wrong. The
  // buffer takes 255 characters and a terminator; vsnprintf silently cuts off the rest of a longer
  // line.
  void Line(std::string& text, int& count, const char* format, va_list arguments) {
    char buffer[256];
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    text += buffer;
    text += '\n';
    ++count;
  }
  // A variadic function can't hand on its `...` directly, so this and the three wrappers below
  // open a va_list for Line and close it afterwards.
  void Lindrel(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Line(program.lindrel, program.lindrelLines, format, arguments);
    va_end(arguments);
  }
  void Lua(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Line(program.lua, program.luaLines, format, arguments);
    va_end(arguments);
  }
  void Rxs2(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Line(program.rxs2, program.rxs2Lines, format, arguments);
    va_end(arguments);
  }
  void Sorvath(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Line(program.sorvath, program.sorvathLines, format, arguments);
    va_end(arguments);
  }
  GeneratedProgram program;
};

// Case 2 of WriteGeneratorBlock picks with Between(0, 5), so a change in the number of pieces
// needs that bound changed too.
constexpr const char* kGeneratorPieces[] = {"ab", "cd", "xyz", "q", "lmn", "rs"};

// One function body block; returns its line count. `earlier` is the number of functions
// already written (the ones a call may reach).
int WriteGeneratorBlock(GeneratorTexts& out, GeneratorRandom& random, int kind, int earlier) {
  // Random numbers are drawn once into locals and then written into all four texts, which keeps
  // their shapes equal. The returned value counts the lines of one language, not the sum over
  // four; WriteGeneratorFunction uses it to track the function's length.
  switch (kind) {
    case 0: {  // integer arithmetic
      // The divisor d starts at 2, so the division below can't be by zero. Declarators are
      // evaluated left to right, which fixes the order of the draws; as arguments of a single call
      // they would have no fixed order.
      const int m = random.Between(2, 9), c = random.Between(1, 500), d = random.Between(2, 13);
      out.Lindrel("\tx := x * %d + y - %d", m, c);
      out.Lua("  x = x * %d + y - %d", m, c);
      out.Rxs2("  x = x * %d + y - %d;", m, c);
      out.Sorvath("  x = x * %d + y - %d;", m, c);
      out.Lindrel("\ty := ( y + x ) / %d - b", d);
      out.Lua("  y = (y + x) // %d - b", d);
      out.Rxs2("  y = (y + x) \\ %d - b;", d);
      out.Sorvath("  y = (y + x) / %d - b;", d);
      return 2;
    }
    case 1: {  // For loop with an inner If
      // With six lines this is the longest block, and the fit test in WriteGeneratorFunction
      // counts on that 6; a longer block would need the test raised.
      const int to = random.Between(3, 20), m = random.Between(1, 9), limit = random.Between(100, 5000);
      const int cut = random.Between(50, 99);
      out.Lindrel("\tFor i := 1 To %d", to);
      out.Lua("  for i = 1, %d do", to);
      out.Rxs2("  for (var i = 1; i <= %d; i++) {", to);
      out.Sorvath("  for (long i = 1; i <= %d; i++) {", to);
      out.Lindrel("\t\tx := x + i * %d", m);
      out.Lua("    x = x + i * %d", m);
      out.Rxs2("    x = x + i * %d;", m);
      out.Sorvath("    x = x + i * %d;", m);
      out.Lindrel("\t\tIf x > %d", limit);
      out.Lua("    if x > %d then", limit);
      out.Rxs2("    if (x > %d) {", limit);
      out.Sorvath("    if (x > %d) {", limit);
      out.Lindrel("\t\t\tx := x - %d", cut);
      out.Lua("      x = x - %d", cut);
      out.Rxs2("      x = x - %d;", cut);
      out.Sorvath("      x = x - %d;", cut);
      out.Lindrel("\t\tEndIf");
      out.Lua("    end");
      out.Rxs2("    }");
      out.Sorvath("    }");
      out.Lindrel("\tNext");
      out.Lua("  end");
      out.Rxs2("  }");
      out.Sorvath("  }");
      return 6;
    }
    case 2: {  // While loop appending to a String
      const int count = random.Between(2, 6);
      const char* piece = kGeneratorPieces[random.Between(0, 5)];
      // An earlier block of this kind in the same function leaves n at its own count, so without
      // the reset this loop could run too few times or not at all.
      out.Lindrel("\tn := 0");
      out.Lua("  n = 0");
      out.Rxs2("  n = 0;");
      out.Sorvath("  n = 0;");
      out.Lindrel("\tWhile n < %d", count);
      out.Lua("  while n < %d do", count);
      out.Rxs2("  while (n < %d) {", count);
      out.Sorvath("  while (n < %d) {", count);
      out.Lindrel("\t\ts := s + \"%s\"", piece);
      out.Lua("    s = s .. \"%s\"", piece);
      out.Rxs2("    s = s + \"%s\";", piece);
      out.Sorvath("    s = s + \"%s\";", piece);
      out.Lindrel("\t\tn := n + 1");
      out.Lua("    n = n + 1");
      out.Rxs2("    n = n + 1;");
      out.Sorvath("    n = n + 1;");
      out.Lindrel("\tEndWhile");
      out.Lua("  end");
      out.Rxs2("  }");
      out.Sorvath("  }");
      return 5;
    }
    case 3: {  // String members
      const int keep = random.Between(3, 12);
      out.Lindrel("\ty := y + s.GetLength( )");
      out.Lua("  y = y + s:len()");
      out.Rxs2("  y = y + s.length;");
      out.Sorvath("  y = y + s.length();");
      out.Lindrel("\ts := s.Left( %d )", keep);
      out.Lua("  s = s:sub(1, %d)", keep);
      out.Rxs2("  s = s.substring(0, %d);", keep);
      out.Sorvath("  s = s.left(%d);", keep);
      return 2;
    }
    case 4: {  // a call of an earlier function, kept shallow by its first argument
      // Needs earlier >= 1, since Between(0, -1) would take a remainder by zero; the caller swaps
      // this kind for If/Else in function 0. The callee's index is below the current one, so calls
      // can't form a cycle.
      const int callee = random.Between(0, earlier - 1);
      // main passes a = 0 and each nested call adds 1, so a chain ends in a function with a = 3.
      // With at most two call blocks per function, one call from main runs at most 1 + 2 + 4 + 8 =
      // 15 functions.
      out.Lindrel("\tIf a < 3");
      out.Lua("  if a < 3 then");
      out.Rxs2("  if (a < 3) {");
      out.Sorvath("  if (a < 3) {");
      out.Lindrel("\t\ty := y + F%d( a + 1, x )", callee);
      out.Lua("    y = y + F%d(a + 1, x)", callee);
      out.Rxs2("    y = y + F%d(a + 1, x);", callee);
      out.Sorvath("    y = y + F%d(a + 1, x);", callee);
      out.Lindrel("\tEndIf");
      out.Lua("  end");
      out.Rxs2("  }");
      out.Sorvath("  }");
      return 3;
    }
    default: {  // If/Else
      const int add = random.Between(1, 99);
      out.Lindrel("\tIf y > x");
      out.Lua("  if y > x then");
      out.Rxs2("  if (y > x) {");
      out.Sorvath("  if (y > x) {");
      out.Lindrel("\t\ty := y - x");
      out.Lua("    y = y - x");
      out.Rxs2("    y = y - x;");
      out.Sorvath("    y = y - x;");
      out.Lindrel("\tElse");
      out.Lua("  else");
      out.Rxs2("  } else {");
      out.Sorvath("  } else {");
      out.Lindrel("\t\ty := y + %d", add);
      out.Lua("    y = y + %d", add);
      out.Rxs2("    y = y + %d;", add);
      out.Sorvath("    y = y + %d;", add);
      out.Lindrel("\tEndIf");
      out.Lua("  end");
      out.Rxs2("  }");
      out.Sorvath("  }");
      return 5;
    }
  }
}

// `index` names the function and is also the number of functions already written. The finished
// function has `target` lines or one fewer.
void WriteGeneratorFunction(GeneratorTexts& out, GeneratorRandom& random, int index) {
  const int target = random.Between(20, 50);
  const int first = random.Between(1, 99), second = random.Between(2, 9);
  out.Lindrel("Function Integer F%d( Integer a, Integer b )", index);
  out.Lua("function F%d(a, b)", index);
  out.Rxs2("function F%d(a, b) {", index);
  out.Sorvath("long F%d(long a, long b) {", index);
  out.Lindrel("\tInteger x := a + %d", first);
  out.Lua("  local x = a + %d", first);
  out.Rxs2("  var x = a + %d;", first);
  out.Sorvath("  long x = a + %d;", first);
  out.Lindrel("\tInteger y := b * %d - x", second);
  out.Lua("  local y = b * %d - x", second);
  out.Rxs2("  var y = b * %d - x;", second);
  out.Sorvath("  long y = b * %d - x;", second);
  out.Lindrel("\tString s := \"f%d\"", index);
  out.Lua("  local s = \"f%d\"", index);
  out.Rxs2("  var s = \"f%d\";", index);
  out.Sorvath("  String s = \"f%d\";", index);
  out.Lindrel("\tInteger n := 0");
  out.Lua("  local n = 0");
  out.Rxs2("  var n = 0;");
  out.Sorvath("  long n = 0;");
  // The header and the four local declarations are already written.
  int lines = 5;
  int calls = 0;
  // Two lines stay for the return and the end; a block that does not fit is replaced by a
  // two-line one until the function has its length.
  while (lines + 2 < target) {
    int kind = random.Between(0, 5);
    if (kind == 4 && (index == 0 || calls == 2)) kind = 5;
    if (kind == 4) ++calls;
    // Tests for the longest block whatever kind was drawn. For target 20 and 16 lines so far, 16 +
    // 8 is too many but 16 + 4 fits, so arithmetic is written and the function ends at 20. At 17
    // lines even that is too long, so the loop breaks and the function has 19.
    if (lines + 2 + 6 > target) kind = lines + 2 + 2 <= target ? 0 : -1;
    if (kind < 0) break;
    lines += WriteGeneratorBlock(out, random, kind, index);
  }
  out.Lindrel("\tReturn x + y");
  out.Lua("  return x + y");
  out.Rxs2("  return x + y;");
  out.Sorvath("  return x + y;");
  out.Lindrel("EndFunc");
  out.Lua("end");
  out.Rxs2("}");
  out.Sorvath("}");
}

}  // namespace

GeneratedProgram GenerateProgram(const GeneratorOptions& options) {
  GeneratorTexts out;
  GeneratorRandom random(options.seed);
  // Only the Lindrel text gets this line, and it counts towards the requested size.
  if (options.includePrelude) out.Lindrel("Include \"%s\"", kPreludeInclude);
  int index = 0;
  // Room kept for main when deciding whether to add another function. With 20 lines requested and
  // the Include written, 1 + 14 < 20 adds F0, which alone takes the count past the limit, so main
  // follows.
  constexpr int kMainLines = 14;
  while (out.program.lindrelLines + kMainLines < options.lines) WriteGeneratorFunction(out, random, index++);
  // main adds up the last functions' results and traces the sum.
  out.Lindrel("Function Integer main( )");
  out.Lua("function main()");
  out.Rxs2("function main() {");
  out.Sorvath("long main() {");
  out.Lindrel("\tInteger t := 0");
  out.Lua("  local t = 0");
  out.Rxs2("  var t = 0;");
  out.Sorvath("  long t = 0;");
  // Takes at most ten functions: 25 written gives F15 to F24, 4 gives F0 to F3, and none leaves
  // the sum at 0.
  const int first = index > 10 ? index - 10 : 0;
  for (int f = first; f < index; ++f) {
    out.Lindrel("\tt := t + F%d( 0, %d )", f, f);
    out.Lua("  t = t + F%d(0, %d)", f, f);
    out.Rxs2("  t = t + F%d(0, %d);", f, f);
    out.Sorvath("  t = t + F%d(0, %d);", f, f);
  }
  out.Lindrel("\tTrace( t.Format( ) )");
  out.Lua("  print(t)");
  out.Rxs2("  print(t);");
  out.Lindrel("\tReturn 0");
  out.Lua("  return 0");
  out.Rxs2("  return 0;");
  // Sorvath gets no print line, so its main hands back the sum instead of 0 and its text is one
  // line shorter than the Lua.
  out.Sorvath("  return t;");
  out.Lindrel("EndFunc");
  out.Lua("end");
  out.Rxs2("}");
  out.Sorvath("}");
  out.program.functions = index;
  return out.program;
}

}  // namespace scriptgen
