// 400,000 small vector objects made and combined through methods.
class Vec {
  public double x;
  public double y;
  public Vec(double x0, double y0) { x = x0; y = y0; }
  public double dot(Vec o) { return x * o.x + y * o.y; }
  public void scale(double k) { x = x * k; y = y * k; }
}
double total = 0.0;
Vec base = new Vec(0.5, -0.25);
for (long i = 0; i < 400000; i++) {
  Vec v = new Vec(i * 0.001, 1.0 - i * 0.002);
  v.scale(0.5);
  total += v.dot(base);
}
Console.print("" + (long) (total * 1000) + "\n");
