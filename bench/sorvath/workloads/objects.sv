// 1,000,000 small objects made by a constructor, a method called on each.
class Point {
  public long x;
  public long y;
  public Point(long x0, long y0) { x = x0; y = y0; }
  public long sum() { return x + y; }
}

long total = 0;
for (long i = 1; i <= 1000000; i++) {
  Point p = new Point(i, i % 7);
  total += p.sum();
}
Console.print("" + total + "\n");
