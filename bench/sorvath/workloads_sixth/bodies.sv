// Five bodies pulling on each other, stepped 20,000 times by methods of their class; the energy
// before and after.
class Body {
  public double x; public double y; public double vx; public double vy; public double mass;
  public Body(double px, double py, double sx, double sy, double m) { x = px; y = py; vx = sx; vy = sy; mass = m; }
  public void pull(Body other, double dt) {
    double dx = other.x - x;
    double dy = other.y - y;
    double d2 = dx * dx + dy * dy + 0.01;
    double inv = 1.0 / (d2 * Math.sqrt(d2));
    vx += dx * other.mass * inv * dt;
    vy += dy * other.mass * inv * dt;
  }
  public void move(double dt) { x += vx * dt; y += vy * dt; }
  public double kinetic() { return 0.5 * mass * (vx * vx + vy * vy); }
}
Array bodies = [];
bodies.add(new Body(0.0, 0.0, 0.0, 0.0, 10.0));
bodies.add(new Body(1.0, 0.0, 0.0, 3.0, 0.1));
bodies.add(new Body(-2.0, 0.0, 0.0, -2.2, 0.2));
bodies.add(new Body(0.0, 3.0, -1.8, 0.0, 0.05));
bodies.add(new Body(0.0, -4.0, 1.5, 0.0, 0.3));
double energy(Array all) {
  double e = 0;
  for (long i = 0; i < 5; i++) e += ((Body) all[i]).kinetic();
  return e;
}
double before = energy(bodies);
double dt = 0.001;
for (long step = 0; step < 20000; step++) {
  for (long i = 0; i < 5; i++) {
    Body b = (Body) bodies[i];
    for (long j = 0; j < 5; j++) if (j != i) b.pull((Body) bodies[j], dt);
  }
  for (long i = 0; i < 5; i++) ((Body) bodies[i]).move(dt);
}
double after = energy(bodies);
Body first = (Body) bodies[1];
Console.print("" + (long)(before * 1000) + ":" + (long)(after * 1000) + ":" + (long)(first.x * 1000) + "\n");
