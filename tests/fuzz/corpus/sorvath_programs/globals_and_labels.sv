// Globals whose initial values read other variables, stored in text order by the top-level
// code; "case" labels written with "::"; operator functions declared outside any class.
enum Day { mon, tue, wed = 10, thu }

String dayName(long d) {
  switch (d) {
    case Day::mon: return "mon";
    case Day::wed: return "wed";
    case ::Day::thu: return "thu";
    default: return "other";
  }
}
if (dayName(0) != "mon" || dayName(10) != "wed" || dayName(11) != "thu" || dayName(1) != "other")
  throw "case labels with a scope";

long twice(long x) { return x * 2; }
long g = 4;
long h = g + 1;
double half = h / 2.0;
boolean big = h > 4;
long k = 3 * 2;
if (h != 5 || half != 2.5 || !big || k != 6) throw "a global read from another";
g = 7;
if (h != 5) throw "a global initial value is stored once";

namespace Geometry {
  long side = 3;
  long perimeter = side * 4;
  long doubled = twice(perimeter);
}
if (Geometry::perimeter != 12 || Geometry::doubled != 24) throw "a namespace global read from another";

class Vec {
  public long x;
  public Vec(long a) { x = a; }
}
Vec operator + (Vec a, Vec b) { return new Vec(a.x + b.x); }
namespace Scale {
  long operator * (long k, Vec v) { return v.x * k; }
  long tripled(Vec v) { return 3 * v; }
}
Vec sum = new Vec(2) + new Vec(5);
if (sum.x != 7) throw "a global operator function";
if (Scale::tripled(sum) != 21) throw "a namespace operator function";
