// 400,000 particles made by a constructor, each stepped by a method until it leaves the box.
class Particle {
  public double x;
  public double v;
  public Particle(double x0, double v0) { x = x0; v = v0; }
  public boolean step(double dt) { x = x + v * dt; return x > 10.0 || x < -10.0; }
}
long made = 0;
double sum = 0.0;
for (long i = 0; i < 400000; i++) {
  Particle p = new Particle(0.0, (i % 13) * 0.5 - 3.0);
  made++;
  for (long s = 0; s < 4; s++) { if (p.step(0.5)) break; }
  sum += p.x;
}
Console.print("" + made + " " + (long) (sum * 1000) + "\n");
