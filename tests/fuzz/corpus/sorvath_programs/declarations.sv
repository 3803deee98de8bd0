// Declarations a program makes and then uses: namespaces with their variables and functions,
// static members of a class, enumerations, type aliases, auto constants and variables set at
// run time.
namespace Geometry {
  long sides = 4;
  long perimeter(long side) { return side * sides; }
  namespace Solid {
    long faces(long n) { return n + 2; }
  }
}

class Counter {
  public static long made = 0;
  public static long next() {
    made += 1;
    return made;
  }
}

enum Day { mon, tue, wed = 10, thu }
enum using Size { small = 1, large = 8 }

String dayName(long d) {
  switch (d) {
    case small: return "small";
    case 10: return "mid-week";
    default: return "other";
  }
}

typedef Count = long;
namespace Units {
  typedef Small = int;
  Small half(Small v) { return v / 2; }
}
Count twice(Count n) { Count m = n * 2; return m; }
Day today = Day::tue;

auto answer = 42;
String greeting = dayName(10) + "!";

if (Geometry::perimeter(3) != 12) throw "a namespace function";
if (Geometry::Solid::faces(4) != 6) throw "a nested namespace";
Geometry::sides = 5;
if (Geometry::perimeter(3) != 15) throw "a namespace variable assigned";
Counter::next();
if (Counter::next() != 2) throw "a static member";
if (Day::tue != 1 || Day::thu != 11) throw "counted enumerators";
if (large != 8) throw "an unqualified enumerator";
if (dayName(1) != "small" || dayName(10) != "mid-week" || dayName(3) != "other") throw "switch";
if (answer != 42) throw "auto";
if (greeting != "mid-week!") throw "a variable set by the top-level run";
{
  using namespace Geometry;
  if (perimeter(2) != 10) throw "using namespace";
}
if (twice(answer) != 84) throw "an alias type";
if (Units::half(8) != 4) throw "an alias of a namespace";
if (today != 1) throw "an enumeration type";
