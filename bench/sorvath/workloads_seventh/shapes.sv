// 3,000 shapes of four classes with overridden methods in one Array; 150 rounds summing their
// areas and perimeters through the base class and growing every seventh one.
class Shape {
  public long kind;
  public double area() { return 0.0; }
  public double perimeter() { return 0.0; }
  public void grow(double k) { }
}
class Circle extends Shape {
  public double r;
  public Circle(double x) { kind = 0; r = x; }
  public double area() { return 3.14159 * r * r; }
  public double perimeter() { return 6.28318 * r; }
  public void grow(double k) { r = r * k; }
}
class Rect extends Shape {
  public double w; public double h;
  public Rect(double a, double b) { kind = 1; w = a; h = b; }
  public double area() { return w * h; }
  public double perimeter() { return 2.0 * (w + h); }
  public void grow(double k) { w = w * k; h = h * k; }
}
class Square extends Rect {
  public Square(double a) { kind = 2; w = a; h = a; }
  public double perimeter() { return 4.0 * w; }
}
class Triangle extends Shape {
  public double a; public double b; public double c;
  public Triangle(double x, double y, double z) { kind = 3; a = x; b = y; c = z; }
  public double perimeter() { return a + b + c; }
  public double area() {
    double s = (a + b + c) / 2.0;
    return Math.sqrt(s * (s - a) * (s - b) * (s - c));
  }
  public void grow(double k) { a = a * k; b = b * k; c = c * k; }
}
Array shapes = [];
long seed = 17;
for (long i = 0; i < 3000; i++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  double u = 1.0 + (seed % 1000) / 250.0;
  long k = (seed / 1000) % 4;
  if (k == 0) shapes.add(new Circle(u));
  else if (k == 1) shapes.add(new Rect(u, u + 1.0));
  else if (k == 2) shapes.add(new Square(u));
  else shapes.add(new Triangle(u + 1.0, u + 1.5, u + 2.0));
}
double areas = 0;
double edges = 0;
long n = shapes.length();
for (long round = 0; round < 150; round++) {
  for (long i = 0; i < n; i++) {
    Shape s = (Shape) shapes[i];
    areas += s.area();
    edges += s.perimeter();
    if ((i + round) % 7 == 0) s.grow(1.001);
  }
}
long squares = 0;
for (long i = 0; i < n; i++) if (((Shape) shapes[i]).kind == 2) squares++;
Console.print("" + (long) (areas / 1000) + ":" + (long) (edges / 1000) + ":" + squares + "\n");
