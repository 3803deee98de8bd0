// Generic classes: each argument list makes one class, compiled from the template's text with
// the parameters standing for the argument types; an explicit instance; a base per instance.
class Pair<A, B> {
  public A first;
  public B second;
  public Pair(A a, B b) { first = a; second = b; }
  public B getSecond() { return second; }
}

class Base<T> {
  public T value;
  public T get() { return value; }
}
class Box<T> extends Base<T> {
  public Box(T v) { value = v; }
}

struct Cell<T> { T a; T b; }

Pair<long, String> p = new Pair<long, String>(3, "x");
if (p.first != 3 || p.getSecond() != "x") throw "a generic class";

class Pair<String, String>;
Pair<String, String> q = Pair<String, String>("a", "b");
if (q.first + q.getSecond() != "ab") throw "an explicit instance";

Box<long> box = new Box<long>(9);
if (box.get() != 9) throw "a base made for the instance";
Box<String> named = new Box<String>("nine");
if (named.get() != "nine") throw "a second instance of the same template";

long cells() {
  Cell<int> c = {2, 5};
  Pair<double, long> local = new Pair<double, long>(0.5, 7);
  return c.a + c.b + local.getSecond();
}
if (cells() != 14) throw "instances in a function body";

// Instances of a namespace template are reached with "::" in expressions, each its own.
namespace Holder<T> {
  T x = 5;
  T twice(T v) { return v + v; }
}
Holder<long>::x = 7;
long held = Holder<long>::x;
if (held != 7) throw "a namespace instance's variable: " + held;
if (Holder<long>::twice(4) != 8) throw "a namespace instance's function";
if (Holder<int>::x != 5) throw "another instance keeps its own variable";
class Counter<T> { public static T k = 3; }
if (Counter<long>::k + Counter<long>.k != 6) throw "a class instance's static";
