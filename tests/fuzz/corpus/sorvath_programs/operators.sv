// Operator functions a class declares: binary operators by their right operand's type, a
// subscript, and an operator reached through a derived class.
class Vec {
  public long x;
  public long y;
  public Vec(long a, long b) { x = a; y = b; }
  public Vec operator + (Vec o) { return new Vec(x + o.x, y + o.y); }
  public Vec operator * (long k) { return new Vec(x * k, y * k); }
  public boolean operator == (Vec o) { return x == o.x && y == o.y; }
  public long operator [] (long i) { if (i == 0) return x; return y; }
}

class Named extends Vec {
  public String name;
  public Named(String n) : Vec(1, 1) { name = n; }
}

Vec a = new Vec(2, 3);
Vec b = new Vec(5, 7);
Vec c = a + b;
if (c.x != 7 || c.y != 10) throw "a binary operator";
Vec d = a * 3;
if (d[0] != 6 || d[1] != 9) throw "an operator by its right type, and a subscript";
if (!(a + b == c)) throw "a comparison operator";
Named n = new Named("one");
Vec e = n + a;
if (e.x != 3 || e.y != 4) throw "an inherited operator";
