// Random nested loops (While, For and three deep; If and Else with || and &&; Break; calls of a
// function with a loop of its own) compiled naked and as object code: both must trace the
// same values. The naked code keeps locals in registers across passes, joins and calls; a
// register written back or read where it holds another local shows as another value here.
// Values stay small (each assignment % 1009), where both forms compute alike. Random straight
// code around calls of the function itself checks the stores a call needs the same way, and
// calls that pass a local as it is and read it again among their arguments the loads.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tests/lindrel/compiler/support/whole_program.h"
#include "tests/support/random_expressions.h"

using compilertest::ProgramRun;
using compilertest::RunProgram;

namespace {

// The seeds a loop runs: 1 to `own`, or, for a sweep (RUXAL_RANDOM_SEED, RUXAL_RANDOM_SCALE),
// `own` times the scale of them from the sweep's own start.
std::vector<unsigned> SweptSeeds(unsigned own) {
  const unsigned first = static_cast<unsigned>(randomexpr::Seed(1));
  std::vector<unsigned> seeds;
  for (unsigned k = 0; k < static_cast<unsigned>(randomexpr::Count(static_cast<int>(own))); ++k) seeds.push_back(first + k);
  return seeds;
}

// Runs each seed's program as naked code and as object code (two generators of the same
// seed, set up alike) and expects the same traces; every seed must compile and run.
template <typename G, typename Setup>
void ExpectNakedAndObjectCodeAgree(const std::vector<unsigned> &seeds, const std::wstring &main, Setup setup) {
  int compared = 0;
  for (const unsigned seed : seeds) {
    G g1(seed), g2(seed);
    setup(g1);
    setup(g2);
    const std::wstring naked = g1.Program(true), object = g2.Program(false);
    const ProgramRun a = RunProgram(naked + main);
    const ProgramRun b = RunProgram(object + main);
    if (!a.Ok() || !b.Ok()) {
      ADD_FAILURE() << "seed " << seed << "\n" << a.Describe() << "\n" << b.Describe() << std::string(naked.begin(), naked.end());
      continue;
    }
    ++compared;
    EXPECT_EQ(a.trace, b.trace) << "seed " << seed << "\n" << std::string(naked.begin(), naked.end());
  }
  EXPECT_EQ(compared, static_cast<int>(seeds.size()));
}

template <typename G>
void ExpectNakedAndObjectCodeAgree(const std::vector<unsigned> &seeds, const std::wstring &main) {
  ExpectNakedAndObjectCodeAgree<G>(seeds, main, [](G &) {});
}

struct Gen {
  std::mt19937 rng;
  explicit Gen(unsigned seed) : rng(seed) {}
  int R(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
  std::wstring Var() {
    static const wchar_t* v[] = {L"a", L"b", L"c", L"s", L"p", L"q"};
    return v[R(6)];
  }
  std::wstring Target() {
    static const wchar_t* v[] = {L"a", L"b", L"c", L"s"};
    return v[R(4)];
  }
  std::wstring Operand(bool inner) {
    int k = R(inner ? 4 : 3);
    if (k == 0) return std::to_wstring(R(20));
    if (k == 3) return L"j";
    if (k == 2) return L"i";
    return Var();
  }
  std::wstring Cond(bool inner) {
    static const wchar_t* ops[] = {L" < ", L" > ", L" == ", L" <= "};
    std::wstring c = Operand(inner) + ops[R(4)] + Operand(inner);
    int k = R(3);
    if (k == 1) c = c + L" || " + Operand(inner) + ops[R(4)] + Operand(inner);
    if (k == 2) c = c + L" && " + Operand(inner) + ops[R(4)] + Operand(inner);
    return c;
  }
  std::wstring Stmt(bool inner, int depth, const std::wstring& ind) {
    int k = R(inner ? 6 : 5);
    if (k <= 1) {
      static const wchar_t* ops[] = {L" + ", L" * ", L" - "};
      return ind + Target() + L" := ( " + Operand(inner) + ops[R(3)] + Operand(inner) + L" + 1009 ) % 1009\n";
    }
    if (k == 2) return ind + Target() + L" += G( " + Operand(inner) + L" )\n";
    if (k == 3 && depth < 2) {
      std::wstring s = ind + L"If " + Cond(inner) + L"\n" + Stmt(inner, depth + 1, ind + L"\t");
      if (R(2) == 0) s += ind + L"Else\n" + Stmt(inner, depth + 1, ind + L"\t");
      return s + ind + L"EndIf\n";
    }
    if (k == 5) return ind + L"If " + Cond(inner) + L"\n" + ind + L"\tBreak\n" + ind + L"EndIf\n";
    return ind + Target() + L" := " + Target() + L" % 1009 + 1\n";
  }
  std::wstring Program(bool naked) {
    const std::wstring nk = naked ? L" naked" : L"";
    std::wstring s = L"Function Integer G( Integer v )" + nk +
                     L"\n\tInteger t := 0\n\tInteger j := 0\n\tWhile j < 3\n\t\tt := ( t * 7 + v ) % 101 + j % 3\n\t\tj += 1\n\tEndWhile\n\tReturn t % 13\nEndFunc\n";
    s += L"Function Integer F( Integer p, Integer q )" + nk + L"\n";
    s += L"\tInteger a := p\n\tInteger b := q\n\tInteger c := 0\n\tInteger s := 0\n\tInteger i := 0\n";
    s += L"\tWhile i < " + std::to_wstring(2 + R(5)) + L"\n";
    for (int n = R(3); n > 0; --n) s += Stmt(false, 0, L"\t\t");
    const int form = R(4);
    if (form == 0) {
      s += L"\t\tFor j := 0 To " + std::to_wstring(R(5)) + L"\n";
      for (int n = 1 + R(3); n > 0; --n) s += Stmt(true, 0, L"\t\t\t");
      s += L"\t\tNext\n";
    } else if (form == 1) {
      s += L"\t\tInteger j := 0\n\t\tWhile j < " + std::to_wstring(1 + R(5)) + L" && ( " + Cond(false) + L" || j < 2 )\n";
      for (int n = 1 + R(3); n > 0; --n) s += Stmt(true, 0, L"\t\t\t");
      s += L"\t\t\tj += 1\n\t\tEndWhile\n";
    } else {
      s += L"\t\tInteger j := 0\n\t\tWhile j < " + std::to_wstring(1 + R(5)) + L"\n";
      for (int n = 1 + R(3); n > 0; --n) s += Stmt(true, 0, L"\t\t\t");
      if (form == 3) {
        s += L"\t\t\tInteger k := 0\n\t\t\tWhile k < " + std::to_wstring(1 + R(3)) + L"\n";
        s += Stmt(true, 0, L"\t\t\t\t");
        s += L"\t\t\t\t" + Target() + L" := ( " + Target() + L" + k * 3 ) % 1009\n\t\t\t\tk += 1\n\t\t\tEndWhile\n";
      }
      s += L"\t\t\tj += 1\n\t\tEndWhile\n";
    }
    for (int n = R(3); n > 0; --n) s += Stmt(false, 0, L"\t\t");
    s += L"\t\ti += 1\n\tEndWhile\n\tReturn ( s * 7 + a * 5 + b * 3 + c ) % 100003\nEndFunc\n";
    return s;
  }
};

// Straight code of a function that calls itself: locals set, read and changed around its
// calls (in arguments, in the statement after the call, in branches, by +=), so that a local
// left newer than its slot where something reads it after a call shows as another value.
struct RecursionGen {
  std::mt19937 rng;
  explicit RecursionGen(unsigned seed) : rng(seed) {}
  int R(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
  std::wstring Var() {
    static const wchar_t* v[] = {L"a", L"b", L"c", L"n", L"m"};
    return v[R(5)];
  }
  std::wstring Target() {
    static const wchar_t* v[] = {L"a", L"b", L"c"};
    return v[R(3)];
  }
  std::wstring Operand() { return R(4) == 0 ? std::to_wstring(R(20)) : Var(); }
  std::wstring Sum() {
    static const wchar_t* ops[] = {L" + ", L" * ", L" - "};
    return L"( " + Operand() + ops[R(3)] + Operand() + L" + 1009 ) % 1009";
  }
  // With a third parameter, a call passes a local as it is and reads it again in a later
  // argument, in an operation or through a call of its own.
  bool three = false;
  std::wstring Call() {
    if (!three) return L"R( n - 1, " + Sum() + L" )";
    static const wchar_t* ops[] = {L" + ", L" * ", L" - "};
    const std::wstring v = Var();
    const int k = R(3);
    if (k == 0) return L"R( n - 1, " + v + L", ( " + v + ops[R(3)] + Operand() + L" + 1009 ) % 1009 )";
    if (k == 1) return L"R( n - 1, " + v + L", R( n - 1, " + v + L", " + Operand() + L" ) % 1009 )";
    return L"R( n - 1, " + v + L", " + Sum() + L" )";
  }
  std::wstring Stmt(int depth, const std::wstring& ind) {
    const int k = R(depth < 2 ? 7 : 5);
    if (k == 0) return ind + Target() + L" := " + Sum() + L"\n";
    if (k == 1) return ind + Target() + L" += " + Call() + L" % 101\n";
    if (k == 2) return ind + Target() + L" := ( " + Call() + L" + " + Operand() + L" ) % 1009\n";
    if (k == 3) return ind + Target() + L" := ( " + Operand() + L" + " + Call() + L" ) % 1009\n";
    if (k == 4 && three) return ind + Target() + L" := " + Call() + L" % 1009\n";
    if (k == 4) return ind + Target() + L" := R( n - 1, R( n - 1, " + Operand() + L" ) % 1009 ) % 1009\n";
    if (k == 5) return ind + L"Return ( " + Operand() + L" + 1009 ) % 1009\n";
    static const wchar_t* cmp[] = {L" < ", L" > ", L" == "};
    std::wstring s = ind + L"If " + Operand() + cmp[R(3)] + Operand() + L"\n";
    for (int n = 1 + R(2); n > 0; --n) s += Stmt(depth + 1, ind + L"\t");
    if (R(2) == 0) {
      s += ind + L"Else\n";
      for (int n = 1 + R(2); n > 0; --n) s += Stmt(depth + 1, ind + L"\t");
    }
    return s + ind + L"EndIf\n";
  }
  std::wstring Program(bool naked) {
    std::wstring s = L"Function Integer R( Integer n, Integer m" + std::wstring(three ? L", Integer w" : L"") + L" )" +
                     std::wstring(naked ? L" naked" : L"") + L"\n";
    s += three ? L"\tIf n <= 0\n\t\tReturn ( m * 3 + w ) % 97\n\tEndIf\n" : L"\tIf n <= 0\n\t\tReturn m % 97\n\tEndIf\n";
    s += L"\tInteger a := n * 3 + m\n\tInteger b := ( m + 1009 - n ) % 1009\n\tInteger c := 0\n";
    for (int n = 2 + R(4); n > 0; --n) s += Stmt(0, L"\t");
    // a random pair of the locals: the others may be read last anywhere above
    s += L"\tReturn ( " + Var() + L" * 5 + " + Var() + L" ) % 100003\nEndFunc\n";
    return s;
  }
};

// Expressions whose calls nest in the arguments of calls and in both operands of operators, in
// a function with locals: the results and operands below a call live across it in frame slots,
// and across the next call too, read between the two or not (a load after the first that
// nothing reads before the second is left out, the code after it moved down).
// Without locals (`frameless`), the function's frame has no room: the results and operands
// below a call are pushed around it, and calls of one and two arguments join those of three.
struct CallChainGen {
  std::mt19937 rng;
  bool frameless = false;
  explicit CallChainGen(unsigned seed) : rng(seed) {}
  int R(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
  std::wstring Operand() {
    static const wchar_t* v[] = {L"a", L"b", L"m", L"w", L"n"};
    if (frameless) return R(4) == 0 ? std::to_wstring(R(20)) : v[2 + R(3)];
    return R(4) == 0 ? std::to_wstring(R(20)) : v[R(5)];
  }
  std::wstring Expr(int depth) {
    const int k = depth < 3 ? R(frameless ? 6 : 5) : 0;
    if (k == 0) return Operand();
    static const wchar_t* ops[] = {L" + ", L" * ", L" - "};
    if (k == 1 || k == 2) return L"( ( " + Expr(depth + 1) + ops[R(3)] + Expr(depth + 1) + L" + 1009 ) % 1009 )";
    if (k == 5 && R(2) == 0) return L"P( " + Expr(depth + 1) + L" )";
    if (k == 5) return L"Q( " + Expr(depth + 1) + L", " + Expr(depth + 1) + L" )";
    return L"R( n - 1, " + Expr(depth + 1) + L", " + Expr(depth + 1) + L" )";
  }
  std::wstring Program(bool naked) {
    const std::wstring mark = naked ? L" naked" : L"";
    if (frameless) {
      std::wstring s = L"Function Integer P( Integer a )" + mark + L"\n\tReturn ( a * 5 + 3 ) % 1013\nEndFunc\n";
      s += L"Function Integer Q( Integer a, Integer b )" + mark + L"\n\tReturn ( a * 7 + b ) % 1009\nEndFunc\n";
      s += L"Function Integer R( Integer n, Integer m, Integer w )" + mark + L"\n";
      s += L"\tIf n <= 0\n\t\tReturn ( m * 3 + w ) % 97\n\tEndIf\n";
      return s + L"\tReturn ( " + Expr(0) + L" + 100003 ) % 100003\nEndFunc\n";
    }
    std::wstring s = L"Function Integer R( Integer n, Integer m, Integer w )" + mark + L"\n";
    s += L"\tIf n <= 0\n\t\tReturn ( m * 3 + w ) % 97\n\tEndIf\n\tInteger a := ( n * 3 + m ) % 1009\n\tInteger b := w\n";
    for (int n = 1 + R(3); n > 0; --n) {
      s += (R(2) == 0 ? L"\ta := " : L"\tb := ") + Expr(0) + L" % 1009\n";
    }
    return s + L"\tReturn ( a * 5 + b ) % 100003\nEndFunc\n";
  }
};

}  // namespace

TEST(NakedObjectDifferential, RandomRecursionsGiveTheObjectCodesValues) {
  ExpectNakedAndObjectCodeAgree<RecursionGen>(
      SweptSeeds(150),
      L"Function Integer main( String argument )\n\tTrace( R( 3, 5 ).Format( ) )\n\tTrace( R( 4, 2 ).Format( ) )\n\tReturn 0\nEndFunc\n");
}

TEST(NakedObjectDifferential, RandomCallsReadingAnArgumentAgainGiveTheObjectCodesValues) {
  ExpectNakedAndObjectCodeAgree<RecursionGen>(
      SweptSeeds(150),
      L"Function Integer main( String argument )\n\tTrace( R( 3, 5, 1 ).Format( ) )\n\tTrace( R( 4, 2, 7 ).Format( ) )\n"
      L"\tReturn 0\nEndFunc\n",
      [](RecursionGen &g) { g.three = true; });
}

TEST(NakedObjectDifferential, RandomCallsInArgumentsAndOperandsGiveTheObjectCodesValues) {
  ExpectNakedAndObjectCodeAgree<CallChainGen>(
      SweptSeeds(150),
      L"Function Integer main( String argument )\n\tTrace( R( 3, 5, 1 ).Format( ) )\n\tTrace( R( 2, 2, 7 ).Format( ) )\n"
      L"\tReturn 0\nEndFunc\n");
}

TEST(NakedObjectDifferential, RandomCallsInAFramelessFunctionGiveTheObjectCodesValues) {
  ExpectNakedAndObjectCodeAgree<CallChainGen>(
      SweptSeeds(150),
      L"Function Integer main( String argument )\n\tTrace( R( 3, 5, 1 ).Format( ) )\n\tTrace( R( 2, 2, 7 ).Format( ) )\n"
      L"\tTrace( R( 1, -4, 9 ).Format( ) )\n\tReturn 0\nEndFunc\n",
      [](CallChainGen &g) { g.frameless = true; });
}

TEST(NakedObjectDifferential, RandomNestedLoopsGiveTheObjectCodesValues) {
  // A run of seeds, and those that once told a fault apart.
  std::vector<unsigned> seeds = {315, 2555, 5179, 6500, 6921, 7652, 31000524};
  for (const unsigned seed : SweptSeeds(150)) seeds.push_back(seed);
  ExpectNakedAndObjectCodeAgree<Gen>(
      seeds,
      L"Function Integer main( String argument )\n\tTrace( F( 3, 5 ).Format( ) )\n\tTrace( F( 11, 2 ).Format( ) )\n\tReturn 0\nEndFunc\n");
}

namespace {

// Naked functions of Integer and Real parameters and results called from object code: every
// argument crosses by a pop of its own kind or of the other (a Real given for an Integer, an
// Integer for a Real), every result by a push, from locals, globals, class members, Array
// elements, literals and the results of other crossings, into each of those.
constexpr wchar_t kCrossingProgram[] = LR"(Option loose type
Class Holder
Public
	Integer m
	Real r
EndClass
Variable Integer g := 7
Variable Real gr := 0.5
Function Integer Three( Integer a, Integer b, Integer c ) NK
	Return a * 7 - b + c % 5
EndFunc
Function Real Mix( Integer n, Real x ) NK
	Return n * x + 0.25
EndFunc
Function Real Pair( Real x, Real y ) NK
	Return x * 0.5 - y
EndFunc
Function Integer One( Integer n ) NK
	Return -n
EndFunc
Function Integer Rounded( Real x ) NK
	Return x * 3.0
EndFunc
Function Integer main( String argument )
	Holder h := new Holder
	h.m := -9
	h.r := -1.5
	Array a
	a.Push( 3 )
	a.Push( 2.5 )
	Integer i := -4
	Real x := -0.75
	While i <= 6
		Integer t := Three( i, g, h.m ) + Three( a[0], One( i ), 9223372036854775807 )
		Real u := Mix( i, x ) + Mix( a[0], gr ) + Pair( h.r, a[1] ) + Pair( x, Mix( g, x ) )
		Trace( t.Format( ) )
		Trace( String( u ) + " " + String( gr ) + " " + String( h.r ) + " " + String( a[1] ) )
		Trace( One( -9223372036854775807 - 1 ).Format( ) )
		Trace( Rounded( x ).Format( ) )
		g := One( g ) + 1
		gr := Pair( gr, -0.125 )
		h.m := Three( h.m, i, 2 ) % 1000
		h.r := Mix( h.m, h.r ) / 7.0
		a[0] := One( a[0] )
		a[1] := Pair( a[1], 1.0 )
		x := x + 0.375
		i += 1
	EndWhile
	Return 0
EndFunc
)";

std::wstring CrossingProgram(const wchar_t* word) {
  std::wstring s = kCrossingProgram;
  for (size_t at; (at = s.find(L" NK\n")) != std::wstring::npos;) s.replace(at, 3, word);
  return s;
}

}  // namespace

TEST(NakedObjectDifferential, NumbersCrossingFromObjectCodeGiveTheObjectCodesValues) {
  const ProgramRun naked = RunProgram(CrossingProgram(L" naked"));
  const ProgramRun object = RunProgram(CrossingProgram(L""));
  ASSERT_TRUE(naked.Ok()) << naked.Describe();
  ASSERT_TRUE(object.Ok()) << object.Describe();
  EXPECT_EQ(naked.trace.size(), 44u);
  EXPECT_EQ(naked.trace, object.trace);
}

namespace {

// A variable operand written before a call in the right operand, which writes the variable
// (through a reference, a pointer or as a global): both codes read the operand when the
// operator runs, after the call.
struct OperandForm {
  const wchar_t* expression;  // returned, or a statement when `result` names what it changed
  const char* value;
  const wchar_t* result = nullptr;
};

constexpr OperandForm kOperandForms[] = {
    {L"k + W( k )", "101"},        {L"W( k ) + k", "101"},        {L"k - W( k )", "99"},
    {L"k == W( k )", "0"},         {L"k + W( k ) + k", "201"},    {L"k * 2 + W( k )", "11"},
    {L"q.a + WQ( q )", "101"},     {L"q.a + q.b + WQ( q )", "9"}, {L"p->a + WP( p )", "101"},
    {L"a[0] + WA( a )", "101"},    {L"a[i] - WA( a )", "99"},     {L"g + WG( )", "101"},
    {L"gq.a + WGQ( )", "101"},     {L"k += W( k )", "101", L"k"}, {L"a[i] += WA( a )", "101", L"a[0]"},
    {L"g -= WG( )", "99", L"g"},
};

// `callerWord` and `calleeWord` are " naked" or empty. With `nakedArray` the caller's `a` is a
// naked array of its own, else a pointer into a naked object (what object code can hand over).
std::wstring OperandOrderProgram(const wchar_t* callerWord, const wchar_t* calleeWord, bool nakedArray) {
  const std::wstring callee = calleeWord;
  std::wstring s = L"Class Naked Pair\nPublic\n\tInteger a\n\tInteger b\nEndClass\nVariable naked Integer g\n"
                   L"Variable naked Pair gq\n";
  s += L"Function Integer W( Integer & k )" + callee + L"\n\tk := 100\n\tReturn 1\nEndFunc\n";
  s += L"Function Integer WQ( Pair & q )" + callee + L"\n\tq.a := 100\n\tq.b := 50\n\tReturn 1\nEndFunc\n";
  s += L"Function Integer WP( Pair * p )" + callee + L"\n\tp->a := 100\n\tReturn 1\nEndFunc\n";
  s += L"Function Integer WA( Integer * a )" + callee + L"\n\ta[0] := 100\n\tReturn 1\nEndFunc\n";
  s += L"Function Integer WG( )" + callee + L"\n\tg := 100\n\tReturn 1\nEndFunc\n";
  s += L"Function Integer WGQ( )" + callee + L"\n\tgq.a := 100\n\tReturn 1\nEndFunc\n";
  const std::wstring a = nakedArray ? L"\tInteger a[3]\n" : L"\tPair r\n\tInteger * a := & r.a\n";
  std::wstring main = L"Function Integer main( String argument )\n";
  int n = 0;
  for (const OperandForm& form : kOperandForms) {
    const std::wstring name = L"F" + std::to_wstring(n++);
    s += L"Function Integer " + name + L"( )" + callerWord +
         L"\n\tInteger k := 5\n\tInteger i := 0\n\tPair q\n\tq.a := 5\n\tq.b := 3\n\tPair * p := & q\n" + a +
         L"\ta[0] := 5\n\tg := 5\n\tgq.a := 5\n" +
         (form.result != nullptr ? L"\t" + std::wstring(form.expression) + L"\n\tReturn " + form.result
                                 : L"\tReturn " + std::wstring(form.expression)) +
         L"\nEndFunc\n";
    main += L"\tTrace( " + name + L"( ).Format( ) )\n";
  }
  return s + main + L"\tReturn 0\nEndFunc\n";
}

}  // namespace

TEST(NakedObjectDifferential, AVariableBeforeACallIsReadWhenTheOperatorRuns) {
  std::vector<std::string> expected;
  for (const OperandForm& form : kOperandForms) expected.push_back(form.value);
  const struct {
    const char* name;
    const wchar_t* caller;
    const wchar_t* callee;
    bool nakedArray;
  } codes[] = {
      {"object calling object", L"", L"", false},
      {"naked calling naked", L" naked", L" naked", false},
      {"naked calling naked, a naked array", L" naked", L" naked", true},
      {"object calling naked", L"", L" naked", false},
      {"naked calling object", L" naked", L"", false},
  };
  for (const auto& code : codes) {
    const ProgramRun run = RunProgram(OperandOrderProgram(code.caller, code.callee, code.nakedArray));
    ASSERT_TRUE(run.Ok()) << code.name << "\n" << run.Describe();
    EXPECT_EQ(run.trace, expected) << code.name;
  }
}
