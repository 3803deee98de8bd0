// Methods and constructors over their object's whole-number members run compiled, read once
// per class and kept: each program here gives the same result run that way and walked, and a
// call the compiled form cannot finish (a zero divisor after a member's change, a member of
// another kind, a member added at run time, a const member, a stop) ends as the walker ends it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "calmeth/values/object/cm_value_lock.h"
#include "compiled_cases.h"
#include "process_peak.h"
#include "runner_program.h"

using Calmeth::CMObject;

namespace CalmethTest {
namespace {

class CompiledMethods : public CompiledCases {};

constexpr const char *kAccount =
    "class Account {\n"
    "  long balance; long refused;\n"
    "  Account(long balance) { this.balance = balance; refused = 0; }\n"
    "  void deposit(long amount) { balance += amount; }\n"
    "  boolean withdraw(long amount) {\n"
    "    if (amount > balance) { this.refused++; return false; }\n"
    "    balance = balance - amount; return true;\n"
    "  }\n"
    "  long interest(long permille) { return balance * permille / 1000; }\n"
    "}\n";

TEST_F(CompiledMethods, MembersByNameAndThroughThis) {
  CALMETH_RUN_UNSHARED();
  const std::string account = kAccount;
  const std::string programs[] = {
      account + "Account a = new Account(100); a.deposit(50); boolean ok = a.withdraw(120);"
                " boolean no = a.withdraw(500); return \"\" + a.balance + \",\" + a.refused + \",\" + ok + \",\" + no"
                " + \",\" + a.interest(250);",
      // Many objects of the class, each its own members.
      account + "Account[] all = new Account[10]; for (long i = 0; i < 10; i++) all[i] = new Account(i * 10);\n"
                "long s = 0; for (long r = 0; r < 30; r++) { Account x = all[r % 10]; if (!x.withdraw(r)) x.deposit(7); }\n"
                "for (long i = 0; i < 10; i++) s = s * 7 + all[i].balance + all[i].refused;\nreturn s;",
      // A local or parameter of the member's name hides it; loops of the body's own.
      "class C { long n; long k; C(long n) { this.n = n; k = 1; }\n"
      "  long f(long k) { long n = 2; return n * 100 + k * 10 + this.k + this.n; }\n"
      "  long g() { long s = 0; for (long i = 0; i < n; i++) { s += i * k; k++; } return s; } }\n"
      "C c = new C(4); long f = c.f(3); return \"\" + f + \",\" + c.g() + \",\" + c.k;",
      // A private method, called from a walked one.
      "class P { long n = 5; private long twice() { return n * 2; } long f() { long t = twice(); return t + 1; } }\n"
      "P p = new P(); return p.f();",
  };
  const Case cases[] = {
      {programs[0].c_str(), "30,1,true,false,7", true},
      {programs[1].c_str(), "804417094", true},
      {programs[2].c_str(), "235,20,5", true},
      {programs[3].c_str(), "11", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Members and parameters of narrower Integer kinds: read as whole numbers, a member's store
// and a parameter's binding narrowed to the kind; a store to such a parameter is the walker's.
TEST_F(CompiledMethods, NarrowerIntegerKinds) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"class C { int x; short s; char c; C() { x = 2147483647; s = 32767; c = 65; }\n"
       "  long f() { x = x + 1; s++; c = c + 65536 + 1; return x * 10 + s; } }\n"
       "C o = new C(); long r = o.f(); return \"\" + r + \",\" + o.x + \",\" + o.s + \",\" + (o.c + 0);",
       "-21474869248,-2147483648,-32768,66", true},
      {"class C { long x; C(int v) { x = v; } long twice(short s, byte b) { return s * 2 + b; }\n"
       "  long bump(int v) { v = v + 1; return v; } }\n"
       "C o = new C(4294967297); return \"\" + o.x + \",\" + o.twice(40000, 300) + \",\" + o.bump(2147483647);",
       "1,-51028,-2147483648", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Boolean members are truths: read in conditions, stored from comparisons, returned (what a
// member starts as tells which it is; what it holds is checked as it is read).
TEST_F(CompiledMethods, BooleanMembers) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"class L { boolean on; long flips; boolean f(long n) { if (n % 3 == 0) on = !on; if (on) flips++;\n"
       "  this.on = on && n < 20; return on; } }\n"
       "L l = new L(); long t = 0; for (long i = 0; i < 30; i++) { if (l.f(i)) t = t + i; }\n"
       "return \"\" + t + \",\" + l.flips + \",\" + l.on;",
       "100,15,false", true},
      // Given back, with the walker's own change, when the call cannot finish.
      {"class F { boolean on; long n; void f(long d) { on = !on; n = 10 / d; } }\n"
       "F x = new F(); try { x.f(0); } catch (e) { return \"\" + x.on + \" \" + e; }",
       "true 零除算エラー", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// A method returning the literals true and false, which nothing its lookup reaches defines,
// runs compiled on each call, as its constructor does.
TEST_F(CompiledMethods, TruthLiteralsReturned) {
  CALMETH_RUN_UNSHARED();
  constexpr const char *kProgram =
      "class L { long n; L(long n) { this.n = n; } boolean big() { if (n > 3) return true; return false; } }\n"
      "long t = 0; for (long i = 0; i < 8; i++) { L l = new L(i); if (l.big()) t = t + i; } return t;";
  const Case cases[] = {{kProgram, "22", true}};
  RunCases(cases, 1);
  ExpectCompiledCalls(kProgram, "22", 16);
}

// A member that holds an object is pointed at an object the method was handed, or at null;
// an object of another class is the walker's to refuse.
TEST_F(CompiledMethods, MembersPointedAtObjects) {
  CALMETH_RUN_UNSHARED();
  constexpr const char *kList =
      "class N { long v; N next; N(long v, N next) { this.v = v; this.next = next; } void drop() { next = null; }\n"
      "  void link(N o) { this.next = o; } }\n"
      "class O { long v; }\n"
      "N h = new N(0, null); for (long i = 1; i < 5; i++) h = new N(i, h);\n";
  const std::string list = kList;
  const std::string programs[] = {
      list + "h.next.drop(); N t = new N(7, null); t.link(h); long s = 0; N n = t;"
             " while (n != null) { s = s * 10 + n.v; n = n.next; } return s;",
      list + "class P extends N { P(long v) { super(v, null); } }\n"
             "N p = new P(9); h.link(p); O o = new O(); try { h.link(o); } catch (e) { return \"\" + h.next.v + \" \" + e; }",
  };
  const Case cases[] = {
      {programs[0].c_str(), "743", true},
      {programs[1].c_str(), "9 関数の呼び出しで引数がプロトタイプに一致しません", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
  // The six constructors (those handed null too), drop and link.
  ExpectCompiledCalls(programs[0], "743", 8);
}

// A member that leads to an object is read as that object (compared with null, held in a
// local, returned) and its members are read and stored through it; a null one's member, an
// object of another class stored, are the walker's, with its messages.
TEST_F(CompiledMethods, MembersLeadingToObjectsAndTheirMembers) {
  CALMETH_RUN_UNSHARED();
  constexpr const char *kQueue =
      "class C { long n; C next; C(long n) { this.n = n; next = null; } }\n"
      "class Q { C head; C tail; long size;\n"
      "  void push(C c) { if (tail == null) { head = c; } else { tail.next = c; } tail = c; size++; }\n"
      "  C pop() { C c = head; head = c.next; if (head == null) tail = null; size--; return c; }\n"
      "  void bump(long by) { this.head.n = head.n + by; tail.n = this.tail.n * 10; }\n"
      "  boolean linked() { return head != null && head.next != null; } }\n";
  const std::string queue = kQueue;
  const std::string programs[] = {
      queue + "Q q = new Q(); long s = 0; for (long i = 1; i <= 6; i++) { q.push(new C(i)); if (i % 3 == 0) s = s * 10"
              " + q.pop().n; } q.bump(5); return \"\" + s + \",\" + q.size + \",\" + q.head.n + \",\" + q.tail.n + \",\""
              " + q.linked() + \",\" + (q.head.next.next.next == q.tail);",
      queue + "Q q = new Q(); q.push(new C(1)); q.pop(); try { q.pop(); } catch (e) { return \"\" + q.size + \" \" + e; }"
              " return \"none\";",
      queue + "class D { long n; } Q q = new Q(); q.push(new C(1)); try { q.tail.next = null; q.push(new D()); }"
              " catch (e) { return \"\" + q.size + \" \" + e; } return \"none\";",
  };
  const Case cases[] = {
      {programs[0].c_str(), "12,4,8,60,true,true", true},
      {programs[1].c_str(), "0 null ポインタに対して next メンバを参照しています", true},
      {programs[2].c_str(), "1 関数の呼び出しで引数がプロトタイプに一致しません", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
  // The six constructors, six pushes, two pops, bump and linked.
  ExpectCompiledCalls(programs[0], "12,4,8,60,true,true", 16);
}

// Double members, parameters and locals (and the double members of objects a member leads
// to) are worked out as the Number class works them out, bit for bit; a whole number beside
// a double is made a double where it meets one, after its own arithmetic. A double in its
// 32-bit form (an Integer stored into it or handed to it), a call that cannot finish after a
// double's store, a double read as a whole number: the walker's, with its results.
TEST_F(CompiledMethods, DoubleMembersParametersAndLocals) {
  CALMETH_RUN_UNSHARED();
  constexpr const char *kSprings =
      "class M { double x; double v; double f; M(double x) { this.x = x; v = 0.0; f = 0.0; }\n"
      "  void move(double dt) { v = (v + f * dt) * 0.999; this.x += v * dt; f = 0.0; } }\n"
      "class S { M a; M b; double rest; long k;\n"
      "  S(M a, M b, long k) { this.a = a; this.b = b; rest = 1.0; this.k = k; }\n"
      "  void pull() { double stretch = b.x - a.x - rest; double f = k * stretch; a.f = a.f + f; b.f -= f; } }\n";
  const std::string springs = kSprings;
  const std::string programs[] = {
      springs + "M[] m = new M[4]; for (long i = 0; i < 4; i++) m[i] = new M(i * 1.25);\n"
                "S[] s = new S[3]; for (long i = 0; i < 3; i++) s[i] = new S(m[i], m[i + 1], i + 2);\n"
                "for (long t = 0; t < 50; t++) { for (long i = 0; i < 3; i++) s[i].pull(); for (long i = 0; i < 4; i++)"
                " m[i].move(0.05); }\n"
                "return \"\" + Number.doubleToLongBits(m[0].x) + \",\" + Number.doubleToLongBits(m[3].v);",
      // Whole numbers: a long product wraps before it meets the double; an Integer handed or
      // stored keeps the 32-bit form; -0.0 and NaN keep their bits.
      "class C { long a; long b; double x; double z; C() { a = 4611686018427387904; b = 6; x = 3; z = -0.0; }\n"
      "  void wrap() { x = (a * b) * 1.0 + a / b; }\n"
      "  void half(double by) { x = x / by; }\n"
      "  void signs() { x = x * z; z = z / z; } }\n"
      "C c = new C(); String r = \"\" + c.x; c.half(2.0); r = r + \",\" + c.x; c.half(2); r = r + \",\" + c.x;"
      " c.wrap(); r = r + \",\" + c.x; c.signs(); return r + \",\" + Number.doubleToLongBits(c.x) + \",\" + (c.z == c.z);",
      // A zero divisor after a double's store: given back, the walker stores it once and raises.
      "class C { double x = 0.5; long n; void g(long d) { x = x + 1.5; n = 10 / d; }\n"
      "  long sign() { if (x > 1) return 1; return 0; } }\n"
      "C c = new C(); c.g(5); try { c.g(0); } catch (e) { return \"\" + c.x + \",\" + c.n + \",\" + c.sign() + \" \" + e; }"
      " return \"none\";",
  };
  const Case cases[] = {
      {programs[0].c_str(), "4605487772906618059,-4643500502066054509", true},
      {programs[1].c_str(), "3,1.5,0.75,-8.45475770045E+18,0,false", true},
      {programs[2].c_str(), "3.5,2,1 零除算エラー", true},
      // A loop's call hands a double literal; a whole number there is the walker's.
      {"class C { double x = 1.0; void half(double by) { x = x / by; } }\n"
       "C c = new C(); for (long i = 0; i < 3; i++) c.half(0.5); String r = \"\" + c.x;"
       " for (long i = 0; i < 2; i++) c.half(2); return r + \",\" + c.x;",
       "8.,2.", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
  // The seven constructors, 150 pulls and 200 moves.
  ExpectCompiledCalls(programs[0], "4605487772906618059,-4643500502066054509", 357);
}

// A member stored on every round of a long loop keeps one value to give back, not one a
// round: the changes kept stay small however long the call runs.
TEST_F(CompiledMethods, AMemberStoredOnEveryRoundKeepsOneValue) {
  CALMETH_RUN_UNSHARED();
  constexpr const char *kProgram =
      "class C { long n; long m; long f(long k) { long i = 0; while (i < k) { n = n + i % 3; i++; } m = n; return m; } }\n"
      "C c = new C(); return c.f(4000000);";
  ResetPeak();
  const int64_t before = PeakKiB();
  ExpectCompiledCalls(kProgram, "3999999", 1);
  // A value kept a round would be 24 MB before the call gave up on them.
  if (kPeakMeasured && before > 0) {
    EXPECT_LT(PeakKiB() - before, 16 * 1024);
  }
}

// A class's methods overridden in another, called through the base class's variable, and a
// base method run on instances of both layouts (the member at another index in each): each call finds the method the walker finds.
TEST_F(CompiledMethods, OverriddenMethodsAndInheritedMembers) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"class Shape { long size; Shape(long size) { this.size = size; } long area() { return 0; }\n"
       "  long twice() { return size * 2; } }\n"
       "class Square extends Shape { Square(long s) { super(s); } long area() { return size * size; } }\n"
       "class Box extends Shape { long depth; Box(long s, long d) { super(s); this.depth = d; }\n"
       "  long area() { return size * depth; } }\n"
       "long s = 0; for (long i = 0; i < 9; i++) { Shape x; if (i % 3 == 0) x = new Shape(i); else if (i % 3 == 1)"
       " x = new Square(i); else x = new Box(i, 3); s = s * 3 + x.area() + x.twice(); }\n"
       "return s;",
       "18265", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// A parameter of a script class is read as "other.member", found in the layout of each object
// it meets; a null, or a member of another kind or not public, is the walker's.
TEST_F(CompiledMethods, MembersOfObjectsHandedToAMethod) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"class V { long x; long y; V(long x, long y) { this.x = x; this.y = y; }\n"
       "  long dot(V o) { return x * o.x + y * o.y; } }\n"
       "class W extends V { long a; W(long a) { super(a + 1, a + 2); this.a = a; } }\n"
       "V v = new V(3, 4); W w = new W(5); return \"\" + v.dot(v) + \",\" + v.dot(w) + \",\" + w.dot(v);",
       "25,46,46", true},
      {"class V { long x; V(long x) { this.x = x; } long plus(V o) { return x + o.x; } }\n"
       "V v = new V(3); V none = null; return v.plus(none);",
       "!null ポインタに対して x メンバを参照しています", true},
      {"class V { var x; long y; V() { y = 2; } long f(V o) { return o.y + o.x; } }\n"
       "V v = new V(); v.x = 0.5; return v.f(v);",
       "!Number から long へキャストできません", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// "super(...)" runs the base class's constructor on the same object, compiled too; a zero
// divisor inside it gives back what both constructors changed, and a base constructor of two
// overloads is the walker's to choose (the overload it chooses runs compiled).
TEST_F(CompiledMethods, SuperCallsRunTheBaseConstructor) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"class A { long a; A(long x) { a = x * 2; } }\n"
       "class B extends A { long b; B(long x, long y) { b = y; super(x + y); b += a; } }\n"
       "class C extends B { long c; C(long x) { super(x, 1); c = a + b; } }\n"
       "C o = new C(5); return \"\" + o.a + \",\" + o.b + \",\" + o.c;",
       "12,13,25", true},
      {"class A { long n; A(long d) { n = n + 1; n = 100 / d + n; } }\n"
       "class D extends A { long m; D(long d) { m = 5; super(d); } void reset(long d) { m = m + 1; super(d); } }\n"
       "D x = new D(4); try { x.reset(0); } catch (e) { return \"\" + x.m + \",\" + x.n + \" \" + e; }",
       "6,27 零除算エラー", true},
      {"class A { long n; A(long d) { n = d; } A(long d, long e) { n = d + e; } }\n"
       "class D extends A { D(long d) { super(d, 1); } }\n"
       "D x = new D(4); return x.n;",
       "5", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// "return new C(...)" makes the instance and runs its constructor compiled: the result is the
// walker's object, of the class the name finds from the body; a constructor that cannot finish
// leaves nothing made and the method's own changes given back, for the walker.
TEST_F(CompiledMethods, MethodsReturningNewObjects) {
  CALMETH_RUN_UNSHARED();
  constexpr const char *kVector =
      "class V { long x; long y; V(long x, long y) { this.x = x; this.y = y; }\n"
      "  V plus(V o) { return new V(x + o.x, y + o.y); }\n"
      "  V scaled(int f) { if (f == 0) return new V(0, 0); return new V(x * f, y * f); } }\n";
  const std::string vector = kVector;
  const std::string programs[] = {
      vector + "V p = new V(1, -2); V q = new V(3, 4); for (long i = 0; i < 20; i++) p = p.plus(q).scaled(i % 3);\n"
               "V r = q.scaled(4294967298); return \"\" + p.x + \",\" + p.y + \",\" + r.x + \",\" + (p == q.plus(q));",
      // Another class, taken as the result's base class.
      "class S { long n; S(long n) { this.n = n; } long area() { return n; } S grown() { return new T(n + 1); } }\n"
      "class T extends S { T(long n) { super(n); } long area() { return n * n; } }\n"
      "S s = new S(3); S t = s.grown(); S u = t.grown(); return \"\" + t.area() + \",\" + u.area() + \",\" + u.n;",
      "class D { long x; long calls; D(long x, long d) { this.x = 100 / d + x; }\n"
      "  D over(long d) { calls = calls + 1; return new D(x, d); } }\n"
      "D a = new D(1, 1); D b = a.over(4); try { a.over(0); } catch (e) { return \"\" + b.x + \",\" + a.calls + \" \" + e; }",
      // A parameter of the class's name hides the class from the body: the walker's error.
      "class W { long n; W() { n = 1; } W again(long W) { return new W(); } } W w = new W(); return w.again(2);",
  };
  const Case cases[] = {
      {programs[0].c_str(), "3,4,6,false", true},
      {programs[1].c_str(), "16,25,5", true},
      {programs[2].c_str(), "126,2 零除算エラー", true},
      {programs[3].c_str(), "{n:1,}", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// A statement that starts with a class's name declares a variable of that class, whatever
// local or member has the name: "A = v;" raises, run compiled or walked, and "this.A = v;"
// sets the member. A kept body asks again: a class declared since takes its local's name.
TEST_F(CompiledMethods, StatementsStartingWithAClassNameDeclare) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"class A { long x; long A; A(long v) { x = v; A = v; } } A a = new A(2); return a.x;",
       "!定義名が記述されていません", false},
      {"class A { long x; long A; A(long v) { x = v; this.A = v * 10; } } A a = new A(2);"
       " return \"\" + a.x + \",\" + a.A;",
       "2,20", true},
      {"class A { long x; long A; A(long v) { x = v; }\n"
       "  long f() { long s = 0; for (A = 0; A < x; A++) s += A; return s; } }\n"
       "A a = new A(4); try { return a.f(); } catch (e) { return \"\" + e; }",
       "定義名が記述されていません", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
  // A plain function of whole numbers runs compiled also where values are shared.
  const Case kept = {
      "long f(long n) { long B = n; long i = 0; while (i < 3) { B = B + 1; i++; } return B; }\n"
      "long r = f(1); class B { long z; } try { return \"\" + r + f(2); } catch (e) { return \"\" + r + \" \" + e; }",
      "4 定義名が記述されていません", true};
  CompiledCases::RunCases(&kept, 1);
}

// The same through the tool: a constructor run compiled and its synchronized twin, which is
// always walked, print the same lines.
TEST(CompiledMethodsTool, MembersNamedLikeClassesAsTheWalkerReadsThem) {
  int status = 0;
  const std::string out = RunToolOnFixture("class_named_member.cm", "2>&1", status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out,
            "定義名が記述されていません\n定義名が記述されていません\n定義名が記述されていません\n"
            "4 40, 4 40\n5 50, 5 50\n");
}

// What the compiled form cannot finish is walked from the body's start, with the members it
// changed given back first: the walker's changes and its error are what the script sees.
TEST_F(CompiledMethods, CallsItCannotFinishAreTheWalkers) {
  CALMETH_RUN_UNSHARED();
  const Case cases[] = {
      {"class C { long count; long total; C() { total = 12; }\n"
       "  void f(long d) { count = count + 1; this.total = total / d; } }\n"
       "C c = new C(); c.f(3); try { c.f(0); } catch (e) { return \"\" + c.count + \",\" + c.total + \" \" + e; }",
       "2,4 零除算エラー", true},

      {"class C { const long k = 3; long f() { k = 4; return k; } } C c = new C(); return c.f();",
       "!const オブジェクトへの代入です", true},
      {"class A { long b; long r; A(long b, long r) { this.b = b; this.r = r; } long interest() { return b * r / 100; } }"
       " A a = new A(250, 7); return a.interest();",
       "17", true},
      // Calls from a method, and members of another object, stay with the walker (the
      // constructor alone runs compiled).
      {"class C { long x; C() { x = 2; } long f(C o) { return o.x + 1; } } C c = new C(); return c.f(c);", "3", true},
      {"class C { long x; C(long x) { this.x = x; } long g() { return x + 1; } long f() { return g() * 2; }\n"
       "  long h(C o) { return o.x + x; } }\n"
       "C c = new C(4); return \"\" + c.f() + \",\" + c.h(new C(5));",
       "10,9", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// An object moved to a member table of its own (a member added from outside) is walked,
// though its class's methods were compiled for the compact form.
TEST_F(CompiledMethods, AnObjectWithAMemberAddedIsWalked) {
  CALMETH_RUN_UNSHARED();
  ASSERT_EQ(Run("class C { long n; C() { n = 1; } long f() { n += 2; return n * 10; } }\n"
                "var c = new C(); return c.f();"),
            "30");
  used_ = false;
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  CMObject *member = machine_->GetMember(ctx, L"c");
  ASSERT_NE(member, nullptr);
  ctx->ReleaseObject(member->Dereference()->DefineMember(ctx, L"extra", ctx->NewInteger(5, 7)));
  ctx->ReleaseObject(member);
  const uint64_t compiled = ctx->GetCompiledCallCount();
  EXPECT_GT(compiled, 0u);
  EXPECT_EQ(Run("return \"\" + c.f() + \",\" + c.extra + \",\" + c.n;"), "50,5,5");
  EXPECT_EQ(ctx->GetCompiledCallCount(), compiled);
}

// A stop from another thread ends a compiled method that would not end for years.
TEST_F(CompiledMethods, AStopEndsACompiledMethod) {
  CALMETH_RUN_UNSHARED();
  kernels_ = true;
  used_ = true;
  FreshMachine();
  used_ = false;  // this machine runs the program
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    while (ctx->GetCompiledCallCount() == 0) std::this_thread::yield();
    ctx->SetCompletionCode(1);
    stopped = true;
  });
  const std::string result = Run(
      "class C { long n = 1; long spin() { while (n == n) n++; return n; } }\n"
      "C c = new C(); return c.spin();");
  stopper.join();
  EXPECT_TRUE(stopped);
  EXPECT_EQ(result, "");
}

}  // namespace
}  // namespace CalmethTest
