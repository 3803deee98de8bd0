// A city's bike share over 40,000 minutes: six stations (objects) hold docked bikes (objects of
// their own, with a battery and a count of trips) in a small stack class over an Array; riders
// turn up at random, take the fullest-charged bike on top if it has enough charge, and ride to
// another station, where the bike docks if there is room or waits for a free dock in a list of
// returns. Docked bikes charge each minute; fares are worked out by a tariff object (started
// quarter hours, a day pass capped, members at half price). Trips per route are counted in a Map
// by the route's name, and the takings, the turned-away riders and the busiest route are printed.
class Bike {
  public long id; public long charge; public long trips; public long ridden;
  public Bike(long i) { id = i; charge = 100; trips = 0; ridden = 0; }
  public boolean canRide(long minutes) { return charge >= minutes / 2 + 5; }
  public void ride(long minutes) { charge -= minutes / 2; trips++; ridden += minutes; }
  public void topUp() { if (charge < 100) charge++; }
}
class Dock {
  Array bikes; long used;
  public Dock() { bikes = []; used = 0; }
  public long count() { return used; }
  public boolean empty() { return used == 0; }
  public void put(Bike b) {
    if (used < bikes.length()) bikes[used] = b; else bikes.add(b);
    used++;
  }
  public Bike top() { return (Bike) bikes[used - 1]; }
  public Bike take() {
    used--;
    Bike b = (Bike) bikes[used];
    bikes[used] = null;
    return b;
  }
  public void chargeAll() { for (long i = 0; i < used; i++) ((Bike) bikes[i]).topUp(); }
}
class Station {
  public String name; public long room; public long left; public long arrived; public long refused;
  public Dock dock;
  public Station(String n, long r) { name = n; room = r; left = 0; arrived = 0; refused = 0; dock = new Dock(); }
  public boolean hasRoom() { return dock.count() < room; }
  public long bikes() { return dock.count(); }
}
class Tariff {
  public long perQuarter; public long cap;
  public Tariff(long p, long c) { perQuarter = p; cap = c; }
  public long fare(long minutes, boolean member) {
    long quarters = (minutes + 14) / 15;
    long due = quarters * perQuarter;
    if (due > cap) due = cap;
    if (member) due = due / 2;
    return due;
  }
}
class Return {
  public Bike bike; public long station; public long since;
  public Return(Bike b, long s, long t) { bike = b; station = s; since = t; }
}
Array names = ["harbour", "market", "college", "station", "park", "museum"];
Array stations = [];
for (long s = 0; s < 6; s++) stations.add(new Station((String) names[s], 8 + s * 2));
long nextId = 0;
for (long s = 0; s < 6; s++) {
  Station st = (Station) stations[s];
  for (long k = 0; k < 5 + s; k++) { st.dock.put(new Bike(nextId)); nextId++; }
}
Tariff tariff = new Tariff(90, 1200);
Array waiting = [];
Map routes = {};
long seed = 17;
long takings = 0;
long turnedAway = 0;
long lowCharge = 0;
long waitedForDock = 0;
for (long t = 0; t < 40000; t++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  if (seed % 100 < 40) {
    long from = (seed / 100) % 6;
    long to = (from + 1 + (seed / 600) % 5) % 6;
    long minutes = 4 + (seed / 3000) % 40;
    Station start = (Station) stations[from];
    if (start.dock.empty()) {
      start.refused++;
      turnedAway++;
    } else if (!start.dock.top().canRide(minutes)) {
      lowCharge++;
      turnedAway++;
    } else {
      Bike b = start.dock.take();
      b.ride(minutes);
      start.left++;
      takings += tariff.fare(minutes, (seed / 7) % 3 == 0);
      String route = start.name + ">" + (String) names[to];
      Integer had = (Integer) routes[route];
      long n = 1;
      if (had != null) n = (long) had + 1;
      routes[route] = new Integer(n);
      waiting.add(new Return(b, to, t + minutes));
    }
  }
  long kept = 0;
  for (long i = 0; i < waiting.length(); i++) {
    Return r = (Return) waiting[i];
    Station end = (Station) stations[r.station];
    if (r.since <= t && end.hasRoom()) {
      end.dock.put(r.bike);
      end.arrived++;
      waitedForDock += t - r.since;
    } else {
      waiting[kept] = r;
      kept++;
    }
  }
  while (waiting.length() > kept) waiting.pop();
  if (t % 10 == 0) for (long s = 0; s < 6; s++) ((Station) stations[s]).dock.chargeAll();
}
String busiest = "";
long most = 0;
for (long a = 0; a < 6; a++) {
  for (long b = 0; b < 6; b++) {
    if (a == b) continue;
    String route = (String) names[a] + ">" + (String) names[b];
    Integer had = (Integer) routes[route];
    if (had != null && (long) had > most) { most = (long) had; busiest = route; }
  }
}
String per = "";
for (long s = 0; s < 6; s++) {
  Station st = (Station) stations[s];
  per = per + ":" + st.left + "/" + st.arrived + "/" + st.refused + "/" + st.bikes();
}
Console.print("" + takings + ":" + turnedAway + ":" + lowCharge + ":" + waitedForDock + ":" + busiest + "=" + most +
              ":" + waiting.length() + per + "\n");
