// Constructors: an initialiser list names the base, a base without one is built by its
// argument-less constructor first, and overrides of abstract methods are called through the base.
class Base {
  public long made = 0;
  public Base() { made = 1; }
  public Base(long n) { made = n; }
}

class Derived extends Base {
  public long own = 0;
  public Derived() { own = made + 10; }
  public Derived(long n) : Base(n * 2) { own = made; }
}

class Plain {
  public long v = 5;
  public Plain(long a) { v = a; }
}

class Holder extends Plain {
  public Holder() { }
}

class Shape {
  public abstract long area();
  public long twice() { return area() * 2; }
}

class Square extends Shape {
  long side;
  public Square(long s) { side = s; }
  @override public long area() { return side * side; }
}

Derived d = new Derived();
if (d.made != 1) throw "the implicit base constructor";
if (d.own != 11) throw "the base is built before the body";
Derived e = new Derived(4);
if (e.made != 8 || e.own != 8) throw "the initialiser list";
Holder h = new Holder();
if (h.v != 5) throw "a base without an argument-less constructor is left alone";
Shape s = new Square(3);
if (s.area() != 9 || s.twice() != 18) throw "an override called through the base";
