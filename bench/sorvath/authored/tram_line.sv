// A tram line of twelve stops run for 30,000 minutes: passengers (objects made by their
// constructor) turn up at random stops heading for a later stop, three trams (objects) run up and
// down the line, let off the riders bound for the stop they reach and take on whoever waits there
// up to their room. Fares are reckoned by a function of the distance ridden; boardings per stop
// name are counted in a Map of Integers; the stops are then put in order of boardings by an
// insertion sort of the program's own, and the totals printed.
class Passenger {
  public long from; public long to; public long since;
  public Passenger(long f, long t, long at) { from = f; to = t; since = at; }
  public long distance() { return to > from ? to - from : from - to; }
}
class Stop {
  public String name; public Array waiting; public long boarded;
  public Stop(String n) { name = n; waiting = []; boarded = 0; }
  public boolean anyone() { return waiting.length() > 0; }
}
class Tram {
  public long at; public long step; public Array riders; public long room; public long carried;
  public Tram(long start, long cap) { at = start; step = 1; riders = []; room = cap; carried = 0; }
  public void move(long stops) {
    if (at + step < 0 || at + step >= stops) step = -step;
    at += step;
  }
  public boolean full() { return riders.length() >= room; }
}
long fare(long stops) {
  if (stops <= 2) return 150;
  if (stops <= 6) return 150 + (stops - 2) * 40;
  return 310 + (stops - 6) * 25;
}
void sortByBoarded(Array stops) {
  for (long i = 1; i < stops.length(); i++) {
    Stop s = (Stop) stops[i];
    long j = i - 1;
    while (j >= 0 && ((Stop) stops[j]).boarded < s.boarded) {
      stops[j + 1] = stops[j];
      j--;
    }
    stops[j + 1] = s;
  }
}
Array names = ["Quay", "Market", "Mill", "Chapel", "Forge", "Garden", "Harbour", "Inn",
               "Junction", "Keep", "Lock", "Meadow"];
Array stops = [];
for (long k = 0; k < 12; k++) stops.add(new Stop((String) names[k]));
Array trams = [new Tram(0, 40), new Tram(5, 40), new Tram(11, 60)];
Map perStop = {};
long seed = 3;
long takings = 0;
long rides = 0;
long waitedAll = 0;
for (long minute = 0; minute < 30000; minute++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  if (seed % 4 != 0) {
    long from = (seed / 4) % 12;
    long to = (from + 1 + (seed / 48) % 11) % 12;
    ((Stop) stops[from]).waiting.add(new Passenger(from, to, minute));
  }
  for (long t = 0; t < trams.length(); t++) {
    Tram tram = (Tram) trams[t];
    tram.move(12);
    Stop here = (Stop) stops[tram.at];
    Array staying = [];
    for (long r = 0; r < tram.riders.length(); r++) {
      Passenger p = (Passenger) tram.riders[r];
      if (p.to == tram.at) {
        takings += fare(p.distance());
        rides++;
      } else {
        staying.add(p);
      }
    }
    tram.riders = staying;
    Array left = [];
    for (long w = 0; w < here.waiting.length(); w++) {
      Passenger p = (Passenger) here.waiting[w];
      if (!tram.full()) {
        tram.riders.add(p);
        tram.carried++;
        here.boarded++;
        waitedAll += minute - p.since;
        Integer had = (Integer) perStop[here.name];
        long n = 1;
        if (had != null) n = (long) had + 1;
        perStop[here.name] = new Integer(n);
      } else {
        left.add(p);
      }
    }
    here.waiting = left;
  }
}
sortByBoarded(stops);
String order = "";
for (long k = 0; k < 3; k++) order = order + ":" + ((Stop) stops[k]).name;
Console.print("" + rides + ":" + takings + ":" + waitedAll + ":" + ((Tram) trams[2]).carried + order + ":" +
              (long) (Integer) perStop["Quay"] + "\n");
