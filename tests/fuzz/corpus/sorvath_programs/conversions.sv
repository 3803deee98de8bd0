// Conversions: function names to function values, boxing and unboxing, numbers to text, enumerations.
long check(long got, long want, String what) {
  if (got != want) throw what + ": " + got;
  return got;
}
long twice(long n) { return n * 2; }
long twice(long n, long m) { return n * m; }
Function<long(long)> f = twice;
check(f(21), 42, "an overload chosen by the function type");
Function<long(long, long)> g = twice;
check(g(3, 4), 12, "the other overload");
long run() {
  Integer boxed = 5;
  long back = boxed;
  check(back, 5, "a boxed number read back");
  Double d = 2.5;
  double e = d;
  check((long)(e * 2), 5, "a boxed double read back");
  long n = 7;
  Integer b2 = n;
  check((long)b2 + 1, 8, "a variable boxed at run time");
  String text = (String)n;
  check(text.length(), 1, "a number as text");
  return 0;
}
run();
// Casts tested at run time give null when the object is no instance; structure pointers move to their bases.
class Base { public long v = 1; }
class Derived extends Base { public long w = 2; }
class Other { }
struct SB { int a; }
struct SD extends SB { int b; }
long casts() {
  Base b = new Derived();
  Derived d = (Derived) b;
  check(d != null ? 1 : 0, 1, "a down cast that holds");
  Base plain = new Base();
  Derived none = (Derived) plain;
  check(none == null ? 1 : 0, 1, "a down cast that fails gives null");
  Object o = new Other();
  Base notBase = (Base) o;
  check(notBase == null ? 1 : 0, 1, "a cast of an unrelated object gives null");
  const Base kb = b;
  Derived fromConst = (Derived) kb;
  check(fromConst.w, 2, "a cast dropping const");
  SD* sd = new SD;
  sd.a = 5;
  sd.b = 6;
  SB* sb = sd;
  check(sb.a, 5, "a structure pointer to its base");
  SD* back = (SD*) sb;
  check(back.b, 6, "back to the derived structure");
  return 0;
}
casts();
// A second base sits at an offset: the pointer moves by it, and back.
struct SX { long z; }
struct SM extends SB, SX { int c; }
long secondBase() {
  SM* m = new SM;
  m.a = 1;
  m.z = 7;
  m.c = 3;
  SX* x = m;
  long got = x.z;
  SM* back = (SM*) x;
  return got * 100 + back.c * 10 + back.a;
}
check(secondBase(), 731, "a pointer to the second base");
