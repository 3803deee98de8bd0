// A parking garage over 150,000 minutes: cars (objects) arrive at random, are sent to the lowest
// of four levels with a free bay, park for a while and leave through the pay desk, which charges
// by the started hour with a day's cap and a discount for cars that come back. The levels keep
// their parked cars in Arrays of their own and are asked for room, fill and takings through small
// methods; the plates seen are counted in a Map. Refusals, takings per level, the busiest minute's
// fill and the returning cars are printed.
class Car {
  public String plate; public long arrived; public long stay; public boolean regular;
  public Car(String p, long at, long s, boolean r) { plate = p; arrived = at; stay = s; regular = r; }
  public long leavesAt() { return arrived + stay; }
  public boolean gone(long now) { return arrived + stay <= now; }
}
class PayDesk {
  public double perHour; public double dayCap; public long paid;
  public PayDesk(double h, double cap) { perHour = h; dayCap = cap; paid = 0; }
  public double rate() { return perHour; }
  public double charge(Car c, long now) {
    long hours = (now - c.arrived + 59) / 60;
    double fee = hours * rate();
    if (fee > dayCap) fee = dayCap;
    if (c.regular) fee = fee * 0.8;
    paid++;
    return fee;
  }
}
class Level {
  public long bays; public long used; public double takings; Array cars;
  public Level(long b) { bays = b; used = 0; takings = 0; cars = []; }
  public boolean hasRoom() { return used < bays; }
  public long fill() { return used; }
  public double earned() { return takings; }
  public void park(Car c) { cars.add(c); used++; }
  public long leave(long now, PayDesk desk) {
    long left = 0;
    long k = 0;
    while (k < cars.length()) {
      Car c = (Car) cars[k];
      if (c.gone(now)) {
        takings += desk.charge(c, now);
        cars[k] = cars[cars.length() - 1];
        cars.pop();
        used--;
        left++;
      } else {
        k++;
      }
    }
    return left;
  }
}
Array levels = [new Level(40), new Level(60), new Level(60), new Level(90)];
PayDesk desk = new PayDesk(2.5, 24.0);
Map seen = {};
long seed = 11;
long refused = 0;
long busiest = 0;
long returning = 0;
long left = 0;
for (long t = 0; t < 150000; t++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  if (seed % 100 < 40) {
    String plate = "P" + (seed / 100) % 700;
    boolean regular = seen[plate] != null;
    if (regular) {
      returning++;
      seen[plate] = new Integer((long) (Integer) seen[plate] + 1);
    } else {
      seen[plate] = new Integer(1);
    }
    Car car = new Car(plate, t, 60 + (seed / 7000) % 900, regular);
    boolean placed = false;
    for (long k = 0; k < levels.length() && !placed; k++) {
      Level l = (Level) levels[k];
      if (l.hasRoom()) {
        l.park(car);
        placed = true;
      }
    }
    if (!placed) refused++;
  }
  if (t % 5 == 0) {
    for (long k = 0; k < levels.length(); k++) left += ((Level) levels[k]).leave(t, desk);
  }
  long fill = 0;
  for (long k = 0; k < levels.length(); k++) fill += ((Level) levels[k]).fill();
  if (fill > busiest) busiest = fill;
}
String report = "";
for (long k = 0; k < levels.length(); k++) report = report + ":" + (long) ((Level) levels[k]).earned();
Console.print("" + refused + ":" + left + ":" + busiest + ":" + returning + ":" + desk.paid + report + "\n");
