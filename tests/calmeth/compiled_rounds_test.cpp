// Loops the loop kernel does not take (objects, methods, globals stored) run their rounds
// compiled: each program here gives the same result run that way and walked, and a round the
// compiled form cannot finish (a zero divisor after a store, a null object, an index outside
// an array, a method it cannot run, a stop) ends as the walker ends it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "calmeth/values/object/cm_value_lock.h"
#include "compiled_cases.h"

namespace CalmethTest {
namespace {

class CompiledRounds : public CompiledCases {};

constexpr const char *kAccount =
    "class Account {\n"
    "  long balance; long refused;\n"
    "  Account(long balance) { this.balance = balance; refused = 0; }\n"
    "  void deposit(long amount) { balance = balance + amount; }\n"
    "  boolean withdraw(long amount) {\n"
    "    if (amount > balance) { refused = refused + 1; return false; }\n"
    "    balance = balance - amount; return true;\n"
    "  }\n"
    "  long owed(long permille) { return balance * permille / 1000; }\n"
    "}\n";

std::string WithAccount(const char *program) { return std::string(kAccount) + program; }

// Globals stored in place (narrowed to their kind), objects from arrays and variables,
// methods of every result kind, objects made in the round, arrays of whole numbers.
TEST_F(CompiledRounds, TopLevelLoopsOverObjects) {
  CALMETH_RUN_UNSHARED();
  const std::string bank = WithAccount(
      "Account[] all = new Account[10];\n"
      "for (long i = 0; i < 10; i++) all[i] = new Account(i * 10);\n"
      "long seed = 7; int wraps = 2147483600; long owed = 0;\n"
      "for (long step = 0; step < 3000; step++) {\n"
      "  seed = (seed * 1103515245 + 12345) % 2147483648;\n"
      "  Account from = all[seed % 10];\n"
      "  long amount = seed % 200;\n"
      "  wraps = wraps + 1;\n"
      "  if (step % 3 == 0) { from.deposit(amount); }\n"
      "  else if (from.withdraw(amount)) { all[(seed / 10) % 10].deposit(amount); }\n"
      "  owed = owed + from.owed(5);\n"
      "  for (long k = 0; k < 2; k++) all[k].deposit(1);\n"
      "}\n"
      "long total = 0; long refused = 0;\n"
      "for (long i = 0; i < 10; i++) { total = total + all[i].balance; refused = refused + all[i].refused; }\n"
      "return \"\" + total + \":\" + refused + \":\" + owed + \":\" + wraps;");
  const RoundCase cases[] = {
      {bank.c_str(), "106846:24:77954:-2147480696", true},
      // Objects made by the round, a method over two arguments, a counter array.
      {"class Spot { long x; long y; Spot(long x, long y) { this.x = x; this.y = y; }\n"
       "  void move(long dx, long dy) { x = (x + dx + 100) % 100; y = (y + dy + 100) % 100; }\n"
       "  long cell() { return (y / 10) * 10 + x / 10; } }\n"
       "long[] counts = new long[100]; long sum = 0;\n"
       "for (long i = 0; i < 2000; i++) {\n"
       "  Spot p = new Spot(i * 7 % 100, i * 13 % 100);\n"
       "  p.move(i % 11 - 5, i % 9 - 4);\n"
       "  long c = p.cell(); counts[c] = counts[c] + 1; sum = (sum * 31 + c) % 1000000007;\n"
       "}\n"
       "long most = 0; for (long k = 0; k < 100; k++) if (counts[k] > most) most = counts[k];\n"
       "return \"\" + sum + \":\" + most;",
       "689067521:31", true},
      // Overridden methods found by each object's class; a variable of the base class.
      {"class Shape { long size; Shape(long size) { this.size = size; } long area() { return 0; } }\n"
       "class Square extends Shape { Square(long size) { super(size); } long area() { return size * size; } }\n"
       "class Half extends Shape { Half(long size) { super(size); } long area() { return size * size / 2; } }\n"
       "long areas = 0;\n"
       "for (long i = 0; i < 300; i++) {\n"
       "  Shape shape;\n"
       "  if (i % 3 == 0) { shape = new Square(i % 10); } else if (i % 3 == 1) { shape = new Half(i % 7); }\n"
       "  else { shape = new Shape(i); }\n"
       "  areas = areas + shape.area();\n"
       "}\n"
       "return areas;",
       "3474", true},
      // A while loop over a global object; a method making an object; a member read.
      {"class Cell { long v; Cell(long v) { this.v = v; } Cell twice() { return new Cell(v * 2); }\n"
       "  void add(long d) { v = v + d; } }\n"
       "Cell c = new Cell(1); long n = 0; long sum = 0;\n"
       "while (n < 50) { Cell d = c.twice(); sum = sum + d.v % 1000; c.add(1); n++; }\n"
       "return \"\" + sum + \":\" + c.v;",
       "2550:51", true},
      // Variables of objects pointed at the objects the round makes; a local named as a
      // member read in its value.
      {"class Node { long v; Node next; Node(long v, Node next) { this.v = v; this.next = next; } }\n"
       "Node head = null; for (long i = 0; i < 100; i++) head = new Node(i % 7, head);\n"
       "long sum = 0; Node node = head;\n"
       "while (node != null) { Node next = node.next; sum = sum * 3 % 1000003 + node.v; node = next; }\n"
       "return \"\" + sum + \":\" + head.v;",
       "369203:1", true},
      // Overloads chosen by the number of arguments, the base class's constructor among them.
      {"class P { long a; long b; P(long a) { this.a = a; b = 1; } P(long a, long b) { this.a = a; this.b = b; }\n"
       "  long f(long x) { return a * x + b; } long f(long x, long y) { return a * x - b * y; } }\n"
       "class Q extends P { Q(long a, long b, long c) { super(a, b + c); } }\n"
       "long s = 0;\n"
       "for (long i = 0; i < 40; i++) { P p = new P(i); P r = new P(i, 3); P q = new Q(i, 1, 2);\n"
       "  s = s + p.f(2) + r.f(1, 2) + q.f(i); }\n"
       "return s;",
       "22800", true},
      // One call site over the objects of five classes in turn, more than it keeps targets
      // for: each call runs the method of its object's own class.
      {"class A { long k; A(long k) { this.k = k; } long f(long x) { return x + k; } }\n"
       "class B extends A { B(long k) { super(k); } long f(long x) { return x * 2 + k; } }\n"
       "class C extends A { C(long k) { super(k); } long f(long x) { return x * 3 - k; } }\n"
       "class D extends B { D(long k) { super(k); } long f(long x) { return x % 5 + k * 7; } }\n"
       "class E extends A { E(long k) { super(k); } }\n"
       "A[] all = new A[5]; all[0] = new A(1); all[1] = new B(2); all[2] = new C(3); all[3] = new D(4); all[4] = new E(5);\n"
       "long s = 0;\n"
       "for (long i = 0; i < 60; i++) { A a = all[i * 7 % 5]; s = s * 3 % 1000003 + a.f(i); }\n"
       "return s;",
       "615509", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Integer casts in the rounds and in functions: the value narrowed to the cast's kind (its
// sign, char's unsigned range), a cast taking the operand after it alone, and a narrowed
// result returned where the function's result keeps its kind (the walker's).
TEST_F(CompiledRounds, CastsNarrowAsTheClassCasts) {
  CALMETH_RUN_UNSHARED();
  const RoundCase cases[] = {
      // A text in the loop: its rounds are compiled, not the loop kernel's.
      {"long s = 0; long seed = 7; String log = \"\";\n"
       "for (long i = 0; i < 300; i++) {\n"
       "  seed = (seed * 69069 + 1) % 4294967296;\n"
       "  s = s + (int)(seed * 40503) + (char)(seed - 70000) + (byte)seed * 3 + (short)(i * 300) + (long)(int)i;\n"
       "  if (i % 100 == 0) log += (byte)(seed + i);\n"
       "}\n"
       "return \"\" + s + log;",
       "-45231897056-100-84124", true},
      {"String t = \"\"; long seed = 3;\n"
       "for (long i = 0; i < 40; i++) { seed = (seed * 31 + 7) % 1000; t += \"abcdefghij\".substring((int)(seed % 10), (int)(seed % 10) + 1); }\n"
       "return t;",
       "ahebifcjgdahebifcjgdahebifcjgdahebifcjgd", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
  const Case calls[] = {
      {"long g(long x) { long i = 0; while (i < 1) i++; return (int)x + 1; }\n"
       "long s = 0; for (long i = 0; i < 3; i++) s = s + g(4294967296 + i) + g(2147483647 + i);\n"
       "return s;",
       "-2147483639", true},
      // An int Integer returned as a var: the function, and so the loop, are the walker's.
      {"var f(long x) { long i = 0; while (i < 1) i++; return (int)x; }\n"
       "long s = 0; for (long i = 0; i < 3; i++) s = s + f(2147483648 + i);\n"
       "return s;",
       "-6442450941", false},
  };
  RunCases(calls, sizeof(calls) / sizeof(calls[0]));
}

// A round the compiled form cannot finish is undone and walked from its start: the walker's
// exception, with every store before it made once; rounds after a walked one go on compiled.
TEST_F(CompiledRounds, RoundsItCannotFinishAreTheWalkers) {
  CALMETH_RUN_UNSHARED();
  const std::string zero = WithAccount(
      "Account a = new Account(0); long n = 0;\n"
      "try { for (long i = 0; i < 100; i++) { n = n + 1; a.deposit(i); n = n + 100 / (50 - i); } }\n"
      "catch (e) { return \"\" + n + \":\" + a.balance + \" \" + e; }\n"
      "return n;");
  const std::string null = WithAccount(
      "Account[] all = new Account[4]; all[0] = new Account(1); all[1] = new Account(2); long n = 0;\n"
      "try { for (long i = 0; i < 4; i++) { n = n + 1; all[i].deposit(5); } }\n"
      "catch (e) { return \"\" + n + \":\" + all[0].balance + \":\" + all[1].balance + \" \" + e; }\n"
      "return n;");
  const std::string outside = WithAccount(
      "long[] hits = new long[3]; Account a = new Account(0);\n"
      "try { for (long i = 0; i < 10; i++) { a.deposit(1); hits[i] = hits[i] + 1; } }\n"
      "catch (e) { return \"\" + a.balance + \":\" + hits[2] + \" \" + e; }\n"
      "return 0;");
  // A method the compiled form cannot run (it calls another) walks its rounds; the others run
  // compiled and the results agree.
  const std::string walkedMethod = WithAccount(
      "class Twice { long n; void add(long d) { n = n + d; } void both(long d) { add(d); add(d); } }\n"
      "Twice t = new Twice(); Account a = new Account(0);\n"
      "for (long i = 0; i < 600; i++) { a.deposit(i); if (i % 50 == 0) t.both(i); }\n"
      "return \"\" + a.balance + \":\" + t.n;");
  // Functions over objects called from the rounds; a constructor's zero divisor in one.
  const std::string tree =
      "class T { long key; long w; T left; T right; T(long key) { this.key = key; w = 100 / key; } }\n"
      "T insert(T root, long key) { T node = root;\n"
      "  while (true) { if (key < node.key) { if (node.left == null) { node.left = new T(key); return root; }"
      " node = node.left; }\n"
      "    else { if (node.right == null) { node.right = new T(key); return root; } node = node.right; } } return root; }\n"
      "long sum(T node, long depth) { if (node == null) return 0;"
      " return node.key * depth + node.w + sum(node.left, depth + 1) + sum(node.right, depth + 1); }\n"
      "T root = new T(50); long n = 0;\n"
      "try { for (long i = 1; i < 30; i++) { n++; insert(root, i % 20 * 37 % 97); } }\n"
      "catch (e) { return \"\" + n + \":\" + sum(root, 1) + \" \" + e; }";
  const RoundCase cases[] = {
      // The loop's own return: the round that reaches it is walked, and the program returns
      // there with what the rounds before it kept.
      {"class Acc { long v; Acc(long v) { this.v = v; } void add(long d) { v = v + d; } }\n"
       "Acc a = new Acc(0); long n = 0;\n"
       "for (long i = 0; i < 1000; i++) { a.add(i); n++; if (a.v > 300) return \"\" + i + \":\" + a.v + \":\" + n; }\n"
       "return \"none\";",
       "25:325:26", true},
      {tree.c_str(), "20:3698 零除算エラー", true},
      {zero.c_str(), "483:1275 零除算エラー", true},
      {null.c_str(), "3:6:7 未定義シンボル 'balance'", true},
      {outside.c_str(), "4:1 配列の指標が範囲を超えています", true},
      {walkedMethod.c_str(), "179700:6600", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
}

constexpr const char *kVectors =
    "class V { double x; double y; V(double x, double y) { this.x = x; this.y = y; }\n"
    "  double dot(V o) { return x * o.x + y * o.y; } V plus(V o) { return new V(x + o.x, y + o.y); } }\n"
    "V acc = new V(0.5, 0.25); double d = 0.0;\n"
    "for (int i = 0; i < 50; i++) { V v = new V(i * 0.5, 1.5); d += v.dot(acc); acc = acc.plus(v); }\n";

// Doubles at the top level: a double variable stored in place (one started by a whole number
// keeps its 32-bit form until a double is stored, which the walker does), double locals of the
// round, a method of a double result, a map's double values by an object's String member.
TEST_F(CompiledRounds, DoublesOfTheRoundsAndTheirVariables) {
  CALMETH_RUN_UNSHARED();
  const char *shop =
      "class Item { String tag; double price; long stock;\n"
      "  Item(String t, double p) { tag = t; price = p; stock = 3; }\n"
      "  double cost(long q) { double c = price * q; if (q >= 3) c = c * 0.5; return c; }\n"
      "  boolean take() { if (stock == 0) return false; stock -= 1; return true; } }\n"
      "Item[] items = new Item[3];\n"
      "items[0] = new Item(\"a\", 1.5); items[1] = new Item(\"b\", 2.25); items[2] = new Item(\"a\", 0.1);\n"
      "HashMap sums = new HashMap(); sums.put(\"a\", 0.0); sums.put(\"b\", 1);\n"
      "double total = 0; double last = 0.5; long refused = 0;\n"
      "for (long i = 0; i < 40; i++) {\n"
      "  Item it = items[i % 3];\n"
      "  if (it.take()) {\n"
      "    double c = it.cost(i % 4 + 1);\n"
      "    total += c;\n"
      "    last = c - total / 2 + it.price;\n"
      "    sums.put(it.tag, sums.get(it.tag) + c);\n"
      "  } else { refused++; it.stock = 2; }\n"
      "}\n"
      "return \"\" + total + \":\" + last + \":\" + sums.get(\"a\") + \":\" + sums.get(\"b\") + \":\" + refused;\n";
  const RoundCase cases[] = {
      {shop, "59.2:-25.1:25.45:34.75:12", true},
      // Whole numbers stored into a double keep its 32-bit form: every such round is the
      // walker's, as is one whose whole-number part divides by zero.
      {"class Cell { long v; Cell(long v) { this.v = v; } long get() { return v; } }\n"
       "Cell cell = new Cell(3); double total = 0; double grown = 0; double z = 1.5;\n"
       "try { for (long i = 0; i < 30; i++) {\n"
       "  total = total * 2 + cell.get(); if (i == 20) grown = 0.25; grown = grown * 2; z = z + 10 / (25 - i); } }\n"
       "catch (e) { return \"\" + total + \":\" + grown + \":\" + z + \" \" + e; }",
       "201326589:16.:28.5 零除算エラー", true},
      // A double[] from outside and comparisons of doubles (NaN compares as the class
      // compares it); an element given its 32-bit form, and an index outside, are the walker's.
      {"class Tick { long n; void add() { n++; } } Tick t = new Tick();\n"
       "double[] bal = new double[4]; for (int a = 0; a < 4; a++) bal[a] = 10.0 + a;\n"
       "double fees = 0.0; double nan = 0.0 / 0.0; long refused = 0; long odd = 0; long seed = 5;\n"
       "for (long n = 0; n < 200; n++) {\n"
       "  t.add(); seed = (seed * 1103515245 + 12345) % 2147483648; int k = (int)(seed % 4);\n"
       "  double amount = (seed / 4 % 1000) / 100.0;\n"
       "  if (seed % 3 == 0) bal[k] += amount;\n"
       "  else { double fee = amount * 0.015; if (bal[k] >= amount + fee && fee < 0.1) { bal[k] -= amount + fee; fees += fee; }"
       " else refused++; }\n"
       "  if (fees < nan || fees == nan || !(fees != nan) || n > 100 + nan) odd++;\n"
       "  if (n % 50 == 49) { for (int a = 0; a < 4; a++) bal[a] = bal[a] * 1.5; }\n"
       "}\n"
       "return \"\" + bal[0] + \":\" + bal[1] + \":\" + bal[2] + \":\" + bal[3] + \":\" + fees + \":\" + refused + \":\" + odd;",
       "235.589709375:316.381415625:1.6476375:163.862728125:3.49155:52:0", true},
      {"class Tick { long n; void add() { n++; } } Tick t = new Tick();\n"
       "double[] v = new double[3]; v[0] = 0.5; v[1] = 3; v[2] = 1.25; double sum = 0.0;\n"
       "try { for (long n = 0; n < 20; n++) { t.add(); v[0] = v[0] * 2; if (n == 3) sum += v[1]; sum += v[2] + v[n / 6]; } }\n"
       "catch (e) { return \"\" + v[0] + \":\" + v[1] + \":\" + v[2] + \":\" + sum + \" \" + e; }",
       "262144.:3:1.25:114. 配列の指標が範囲を超えています", true},
      // Doubles declared with a whole number ("double s = 0;") start in the 32-bit form: a
      // double added to one is a double, anything else met in that form is the walker's.
      {"class Tick { long n; void add() { n++; } } Tick t = new Tick();\n"
       "double[] a = new double[3]; a[0] = 0.5; a[1] = 1.25; a[2] = 2.0;\n"
       "double[] c = new double[3]; c[0] = 9.5; c[1] = 9.5; c[2] = 9.5;\n"
       "double total = 3; double w = 0;\n"
       "for (int r = 0; r < 9; r++) {\n"
       "  t.add(); double s = 0;\n"
       "  for (int k = 0; k < r % 3; k++) s += a[k];\n"
       "  c[r % 3] = s; total += s; if (s > 1 && r > 4) w += 0.25;\n"
       "}\n"
       "return \"\" + c[0] + \":\" + c[1] + \":\" + c[2] + \":\" + total + \":\" + w;",
       "0:0.5:1.75:9.75:0.5", true},
      // Objects of double members made and combined by methods, doubles handed to their
      // constructors and methods; a null one handed over is the walker's to raise.
      {"class V { double x; double y; V(double x, double y) { this.x = x; this.y = y; }\n"
       "  double dot(V o) { return x * o.x + y * o.y; } V plus(V o) { return new V(x + o.x, y + o.y); } }\n"
       "V acc = new V(0.5, 0.25); double d = 0.0; V none = null;\n"
       "try { for (int i = 0; i < 50; i++) { V v = new V(i * 0.5, 1.5); d += v.dot(acc);\n"
       "  acc = acc.plus(v); if (acc.x > 100.0) acc = new V(0.0, d / 1000.0); if (i == 45) d += acc.dot(none); } }\n"
       "catch (e) { return \"\" + d + \":\" + acc.x + \":\" + acc.y + \" \" + e; }",
       "24945.551778932:66.:27.881833528 null ポインタに対して x メンバを参照しています", true},
      // Math's functions of one double in rounds and methods, a whole number handed to one;
      // a variable of the name is no Math class.
      {"class P { double x; P(double x) { this.x = x; } double len(double y) { return Math.sqrt(x * x + y * y); } }\n"
       "double t = 0.0;\n"
       "for (int i = 0; i < 40; i++) { P p = new P(i * 0.5); t += p.len(2.0) + Math.abs(i - 20) + Math.floor(p.x / 3.0); }\n"
       "return \"\" + t;",
       "918.979500921", true},
      {"class H { long n; double sqrt(double x) { n++; return x + 1.0; } } H Math = new H(); double t = 0.0;\n"
       "for (int i = 0; i < 5; i++) t += Math.sqrt(i * 1.5);\n"
       "return \"\" + t + \":\" + Math.n;",
       "20.:5", true},
      // A double[]'s length() is the count of its elements made, as the Array class counts.
      {"class T { long n; void add() { n++; } } T t = new T(); double[] xs = new double[6]; xs[0] = 1.0; xs[1] = 2.0;\n"
       "double s = 0.0; for (int i = 0; i < xs.length(); i++) { t.add(); s += xs[i] / xs.length(); if (i == 0) xs[2] = 4.5; }\n"
       "return \"\" + s + \":\" + t.n;",
       "2.666666667:3", true},
      // Edge values as the Number class makes them: a double divided by zero, -0.0, NaN, a
      // wide whole number made a double, a whole number divided by a double.
      {"class T { long n; void add() { n++; } } T t = new T();\n"
       "double inf = 0.0; double neg = 1.0; double nan = 0.0; double wide = 0.0; double part = 0.0; long seen = 0;\n"
       "for (long i = 0; i < 4; i++) { t.add(); inf = 1.0 / (i - 2.0) + inf; neg = -0.0 * neg; nan = (i - i) / 0.0;\n"
       "  wide = 9223372036854775807 * 1.0 + i; part = 7 / (i + 2.0); if (nan != nan) seen++; }\n"
       "return \"\" + inf + \":\" + neg + \":\" + nan + \":\" + wide + \":\" + part + \":\" + seen;",
       "Infinity:0.:0.0:9.223372036855E+18:1.4:4", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
  // The shop's rounds ran compiled: its calls of cost() too (the walker's calls of it are not).
  ExpectHandedCalls(shop, "59.2:-25.1:25.45:34.75:12", 60);
  // Every call of the vectors' methods and constructors ran compiled, dot() of a double result
  // too.
  ExpectCompiledCalls(std::string(kVectors) + "return \"\" + d;", "185606.25", 201);
}

// Doubles declared with a whole number meet each other in their 32-bit form: the walker's
// Integer arithmetic while both sides are whole, worked out in doubles where a double beside
// takes the result; past 2^53, or for anything else, the round is the walker's.
TEST_F(CompiledRounds, DoublesStillInTheirWholeForm) {
  CALMETH_RUN_UNSHARED();
  const char *escapes =
      "int[] tally = new int[9]; long inside = 0;\n"
      "for (int py = 0; py < 6; py++) {\n"
      "  double ci = py * 0.4 - 1.2;\n"
      "  for (int px = 0; px < 6; px++) {\n"
      "    double cr = px * 0.5 - 2.0; double zr = 0; double zi = 0; int k = 0;\n"
      "    while (k < 8 && zr * zr + zi * zi <= 4.0) {\n"
      "      double t = zr * zr - zi * zi + cr; zi = 2.0 * zr * zi + ci; zr = t; k++;\n"
      "    }\n"
      "    tally[k]++; if (k == 8) inside++;\n"
      "  }\n"
      "}\n"
      "return \"\" + inside + \":\" + tally[1] + \":\" + tally[2] + \":\" + tally[8];";
  const RoundCase cases[] = {
      {escapes, "11:5:2:11", true},
      // Whole products past 2^53 wrap as the Integer class wraps them.
      {"class T { long n; void add() { n++; } } T t = new T(); double r = 0.0;\n"
       "for (int i = 0; i < 3; i++) { t.add(); double a = 2000000000; r = a * a * a + 0.5; }\n"
       "return \"\" + r + \":\" + t.n;",
       "-1.069583984272E+17:3", true},
      // A whole zero has no sign: -0.0 added to it gives 0.0.
      {"class T { long n; void add() { n++; } } T t = new T(); double r = 0.0;\n"
       "for (int i = 0; i < 3; i++) { t.add(); double z = 0; r = 1.0 / (z * -3 + -0.0) + i; }\n"
       "return \"\" + r;",
       "Infinity", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
  // The outer loop's rounds ran whole: no inner loop had to be compiled again for a walked
  // round (the tally's loop is walked, its body one statement).
  kernels_ = true;
  ASSERT_EQ(Run(escapes), "11:5:2:11");
  EXPECT_EQ(machine_->GetMainContext()->GetCompiledRoundLoopCount(), 1u);
}

// Methods over a member array of objects (elements made as first stored, re-pointed, read),
// locals of objects in methods, a method returning an object it holds; null returned and an
// index outside the array are the walker's.
TEST_F(CompiledRounds, MethodsOverArraysOfObjects) {
  CALMETH_RUN_UNSHARED();
  const std::string ring =
      "class Job { long id; long pages; Job(long id, long pages) { this.id = id; this.pages = pages; }\n"
      "  long cost() { return pages * 3; } }\n"
      "class Ring { Job[] slots; long head; long count; long size;\n"
      "  Ring(long size) { slots = new Job[size]; this.size = size; head = 0; count = 0; }\n"
      "  void push(Job job) { slots[(head + count) % size] = job; count = count + 1; }\n"
      "  Job pop() { Job job = slots[head]; head = (head + 1) % size; count = count - 1; return job; }\n"
      "  Job peek(long at) { return slots[at]; } void grow() { size = size + 1; } }\n";
  const std::string queue = ring +
                            "Ring ring = new Ring(8); long total = 0; long printed = 0;\n"
                            "for (long i = 0; i < 500; i++) {\n"
                            "  ring.push(new Job(i, i % 5 + 1));\n"
                            "  if (ring.count > 5) { Job job = ring.pop(); total = (total + job.cost() * (job.id % 7)) % 1000003;"
                            " printed++; }\n"
                            "}\n"
                            "return \"\" + total + \":\" + printed + \":\" + ring.pop().id;";
  const std::string empty = ring +
                            "Ring ring = new Ring(4); long n = 0;\n"
                            "for (long i = 0; i < 3; i++) { ring.push(new Job(i, 1)); Job j = ring.peek(i); n = n + j.pages; }\n"
                            "Job none = ring.peek(3); return \"\" + n + \":\" + (none == null);";
  const std::string outside = ring +
                              "Ring ring = new Ring(4); long n = 0;\n"
                              "try { for (long i = 0; i < 10; i++) { n++; ring.push(new Job(i, 1)); ring.grow(); } }\n"
                              "catch (e) { return \"\" + n + \":\" + ring.count + \" \" + e; }";
  const RoundCase cases[] = {
      {queue.c_str(), "13350:495:495", true},
      {empty.c_str(), "3:true", true},
      {outside.c_str(), "5:4 配列の指標が範囲を超えています", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Methods over members that hold objects: read and compared with null, their own members
// read and stored ("tail.next = c", "this.head.v = ..."), locals of objects taken from them;
// a null member's member is the walker's error.
TEST_F(CompiledRounds, MethodsOverMembersThatHoldObjects) {
  CALMETH_RUN_UNSHARED();
  const std::string queue =
      "class Item { long v; Item next; Item(long v) { this.v = v; next = null; } }\n"
      "class Queue { Item head; Item tail; long size;\n"
      "  Queue() { head = null; tail = null; size = 0; }\n"
      "  void push(Item c) { if (tail == null) { head = c; } else { tail.next = c; } tail = c; size++; }\n"
      "  Item pop() { Item c = head; head = c.next; if (head == null) tail = null; size--; return c; }\n"
      "  void bump(long d) { if (this.head != null) this.head.v = this.head.v + d; }\n"
      "  long second() { return head.next.v; } }\n"
      "Queue q = new Queue(); long sum = 0; long n = 0;\n";
  const std::string served = queue +
                             "for (long t = 0; t < 500; t++) {\n"
                             "  q.push(new Item(t)); if (t % 3 == 0) q.bump(t);\n"
                             "  if (t % 2 == 0) { Item c = q.pop(); sum = sum + c.v * (t % 7); }\n"
                             "}\n"
                             "return \"\" + sum + \":\" + q.size + \":\" + q.head.v + \":\" + q.second();";
  const std::string empty = queue +
                            "try { for (long t = 0; t < 10; t++) { n++; q.push(new Item(t)); Item a = q.pop(); Item b = q.pop(); sum = sum + a.v + b.v; } }\n"
                            "catch (e) { return \"\" + n + \":\" + sum + \":\" + q.size + \" \" + e; }";
  const RoundCase cases[] = {
      {served.c_str(), "217124:250:250:251", true},
      {empty.c_str(), "1:0:0 null ポインタに対して next メンバを参照しています", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
  // Every push, bump and pop was handed to its compiled body.
  ExpectHandedCalls(served, "217124:250:250:251", 500u + 167u + 250u);
}

// Methods over members that hold arrays of whole numbers or truths: elements read, stored
// (narrowed to the element's kind), stepped; an index outside the array and a zero divisor
// after stores are the walker's, the call's stores given back first.
TEST_F(CompiledRounds, MethodsOverArraysOfNumbers) {
  CALMETH_RUN_UNSHARED();
  const std::string heap =
      "class Heap { long[] keys; boolean[] seen; int[] small; long size;\n"
      "  Heap(long n) { keys = new long[n]; seen = new boolean[n]; small = new int[4]; size = 0; }\n"
      "  void push(long key) { long i = size; keys[i] = key; seen[i] = key % 2 == 0; size++;\n"
      "    while (i > 0) { long p = (i - 1) / 2; if (keys[p] <= keys[i]) break;\n"
      "      long t = keys[p]; keys[p] = keys[i]; keys[i] = t; i = p; } }\n"
      "  long pop() { long top = keys[0]; size--; keys[0] = keys[size]; long i = 0;\n"
      "    while (true) { long l = i * 2 + 1; if (l >= size) break; long m = l;\n"
      "      if (l + 1 < size && keys[l + 1] < keys[l]) m = l + 1; if (keys[i] <= keys[m]) break;\n"
      "      long t = keys[m]; keys[m] = keys[i]; keys[i] = t; i = m; }\n"
      "    small[top % 4] += 2147483647; return top; }\n"
      "  long evens() { long n = 0; for (long i = 0; i < size; i++) if (seen[i]) n++; return n; }\n"
      "  long split(long d) { keys[0] = keys[0] + 1; return 100 / d; } }\n";
  const std::string sorted = heap +
                             "Heap h = new Heap(64); long seed = 5; long check = 0; long evens = 0;\n"
                             "for (long i = 0; i < 60; i++) { seed = (seed * 69069 + 1) % 1000; h.push(seed); }\n"
                             "for (long i = 0; i < 50; i++) { check = check * 7 % 1000003 + h.pop(); evens += h.evens(); }\n"
                             "return \"\" + check + \":\" + evens + \":\" + h.size + \":\" + h.small[1] + h.small[3];";
  const std::string outside = heap +
                              "Heap h = new Heap(3); long n = 0;\n"
                              "try { for (long i = 0; i < 5; i++) { n++; h.push(10 - i); } }\n"
                              "catch (e) { return \"\" + n + \":\" + h.size + \":\" + h.keys[0] + \" \" + e; }";
  const std::string zero = heap +
                           "Heap h = new Heap(3); h.push(4); long s = 0;\n"
                           "try { for (long d = 3; d >= 0; d--) s += h.split(d); }\n"
                           "catch (e) { return \"\" + s + \":\" + h.keys[0] + \" \" + e; }";
  const RoundCase cases[] = {
      {sorted.c_str(), "323741:875:10:-12-12", true},
      {outside.c_str(), "4:3:8 配列の指標が範囲を超えています", true},
      {zero.c_str(), "183:8 零除算エラー", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
  // Each push, pop and count was handed to its compiled body.
  ExpectHandedCalls(sorted, "323741:875:10:-12-12", 60u + 50u * 2u);
}

// A method reads the elements of its member double[] in their double form; one not made yet,
// one stored as a whole number or an index outside the array is the walker's.
TEST_F(CompiledRounds, MethodsReadMemberDoubles) {
  CALMETH_RUN_UNSHARED();
  const std::string marks =
      "class Marks { double[] m; long n;\n"
      "  Marks(long n) { this.n = n; m = new double[n]; }\n"
      "  double mean() { double s = 0.0; long i = 0; while (i < n) { s = s + m[i] * 2.0; i++; } return s / n; }\n"
      "  double at(long i) { double s = 0.0; long k = 0; while (k < 2) { s = s + m[i]; k++; } return s; } }\n";
  const std::string filled = marks +
                             "Marks a = new Marks(4); for (long i = 0; i < 4; i++) a.m[i] = i * 0.75;\n"
                             "double total = 0.0; for (long r = 0; r < 30; r++) total = total + a.mean() + a.at(r % 4);\n"
                             "return \"\" + total;";
  const std::string unmade = marks + "Marks a = new Marks(3); a.m[1] = 2.5; return \"\" + a.mean() + \",\" + a.m;";
  const std::string whole = marks + "Marks a = new Marks(2); a.m[0] = 1.5; a.m[1] = 3; return \"\" + a.mean();";
  const std::string outside = marks + "Marks a = new Marks(2); a.m[0] = 1.5; a.m[1] = 0.5;\n"
                                      "try { return \"\" + a.at(1) + a.at(2); } catch (e) { return \"\" + e; }";
  const Case cases[] = {
      {filled.c_str(), "132.", true},
      {unmade.c_str(), "1.666666667,[0.,2.5,0.]", true},
      {whole.c_str(), "4.5", true},
      {outside.c_str(), "配列の指標が範囲を超えています", true},
  };
  RunCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// A walked round that points a name read by the loop at another value (here a method of its
// own replacing a global array) leaves the rest of the loop to the walker: the compiled form
// would go on storing into the array it bound.
// "new C()" of a class without a constructor: the instance its members' initialisers start (an
// array of its own each), a subclass's base constructor as the walker runs it, and the rounds
// the walker makes (an index past the array, another class, a zero divisor after the make, an
// exception from the new object's method, a null element).
TEST_F(CompiledRounds, ObjectsOfClassesWithoutConstructors) {
  CALMETH_RUN_UNSHARED();
  const std::string head =
      "class B { long n; B() { n = 5; } } class D extends B { long m; }\n"
      "class S { long[] a = new long[4]; long k = 2; long half() { if (k > 9) throw \"big \" + k; return k / 2; }\n"
      "  long twice() { return k * 2; } }\n"
      "class T { long t; } S[] all = new S[6]; D[] ds = new D[6]; long made = 0;\n";
  const std::string made = head +
      "for (int i = 0; i < 6; i++) { S s = new S(); s.a[0] = i; s.k += i; all[i] = s; D d = new D(); d.m = i; ds[i] = d;"
      " made += s.twice(); }\n"
      "return \"\" + all[3].a[0] + \":\" + all[5].a[0] + \":\" + all[4].k + \":\" + ds[4].n + \":\" + ds[4].m + \":\" + made;";
  const std::string pastEnd = head +
      "try { for (int i = 0; i < 9; i++) { all[i] = new S(); made++; } } catch (e) { return \"\" + made + \" \" + e; }";
  const std::string otherClass = head +
      "try { for (int i = 0; i < 3; i++) { all[i] = new T(); made++; } } catch (e) { return \"\" + made + \" \" + e; }";
  const std::string zero = head +
      "try { for (int i = 0; i < 6; i++) { S s = new S(); s.k = 10 - i; made += s.k; all[i] = s; made += 12 / (3 - i); } }\n"
      "catch (e) { return \"\" + made + \":\" + all[3] + \" \" + e; }";
  const std::string thrown = head +
      "try { for (int i = 0; i < 6; i++) { S s = new S(); s.k = 6 + i; all[i] = s; made += s.half(); } }\n"
      "catch (e) { return \"\" + made + \":\" + all[4].k + \" \" + e; }";
  const std::string nullElement = head +
      "try { for (int i = 0; i < 6; i++) { S s = new S(); all[i] = s; made += all[i + 1].k; } }\n"
      "catch (e) { return \"\" + made + \" \" + e; }";
  const RoundCase cases[] = {
      {made.c_str(), "3:5:6:5:4:54", true},
      {pastEnd.c_str(), "6 配列の指標が範囲を超えています", true},
      {otherClass.c_str(), "0 T から S へ型変換できません", true},
      {zero.c_str(), "56:{a:[],k:7,} 零除算エラー", true},
      {thrown.c_str(), "14:10 big 10", true},
      {nullElement.c_str(), "0 null ポインタに対して k メンバを参照しています", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
  ExpectCompiledRounds(made, "3:5:6:5:4:54", 6);
}

TEST_F(CompiledRounds, ANameMovedByAWalkedRoundEndsTheCompiledForm) {
  CALMETH_RUN_UNSHARED();
  const RoundCase cases[] = {
      {"long[] data = new long[4];\n"
       "class Mover { void swap() { long[] fresh = new long[4]; fresh[0] = 100; data = fresh; } }\n"
       "Mover m = new Mover();\n"
       "for (long i = 0; i < 40; i++) { data[0] = data[0] + 1; if (i == 20) m.swap(); }\n"
       "return data[0];",
       "119", true},
  };
  RunRoundCases(cases, sizeof(cases) / sizeof(cases[0]));
}

// Another thread's stop ends a compiled loop that would never end.
TEST_F(CompiledRounds, AStopEndsACompiledLoop) {
  CALMETH_RUN_UNSHARED();
  kernels_ = true;
  used_ = true;
  FreshMachine();
  used_ = false;  // this machine runs the program
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    while (ctx->GetCompiledRoundLoopCount() == 0) std::this_thread::yield();
    ctx->SetCompletionCode(1);
    stopped = true;
  });
  const std::string result = Run(WithAccount("Account a = new Account(0); while (true) a.deposit(1); return 1;"));
  stopper.join();
  EXPECT_TRUE(stopped);
  EXPECT_EQ(result, "");
}

// Values becoming shared while a compiled loop runs: the thread turning the locking on gets in
// between two stretches of rounds (it would wait for the loop's end otherwise, here never),
// and the rest of the loop is walked until the stop.
TEST_F(CompiledRounds, ALoopLetsAnotherThreadShareValues) {
  CALMETH_RUN_UNSHARED();
  kernels_ = true;
  used_ = true;
  FreshMachine();
  used_ = false;  // this machine runs the program
  Calmeth::CMContext *ctx = machine_->GetMainContext();
  const std::atomic<uint32_t> *home = &Calmeth::CMValueLock::ThreadSections();
  std::atomic<bool> shared{false};
  std::thread other([&] {
    while (ctx->GetCompiledRoundLoopCount() == 0) std::this_thread::yield();
    Calmeth::CMValueLock::StartSharingFromAnotherThread(*home);
    shared = true;
    ctx->SetCompletionCode(1);
  });
  const std::string result = Run(WithAccount("Account a = new Account(0); while (true) a.deposit(1); return 1;"));
  other.join();
  EXPECT_TRUE(shared);
  EXPECT_EQ(result, "");
}

}  // namespace
}  // namespace CalmethTest
