// A freight yard's 60,000 shifts: wagons (objects with a destination and a load) arrive on an
// inbound track and are shunted by a yard engine onto one of five sorting tracks (a track class of
// the program's own over a fixed Array whose length is its capacity, its top slot cleared when a
// wagon leaves); a full track departs as a train, its wagons counted and weighed per destination
// in Maps keyed by the destination's long name. A move passes the engine both tracks and the
// wagon. The trains, the wagons sent, the heaviest destination and the moves are printed.
class Wagon {
  public String destination; public long load;
  public Wagon(String d, long l) { destination = d; load = l; }
}
class Track {
  Array slots; long used; public long departures;
  public Track(long capacity) {
    slots = [];
    for (long i = 0; i < capacity; i++) slots.add(null);
    used = 0; departures = 0;
  }
  public boolean full() { return used == slots.length(); }
  public boolean empty() { return used == 0; }
  public long count() { return used; }
  public void push(Wagon w) { slots[used] = w; used++; }
  public Wagon pop() {
    used--;
    Wagon w = (Wagon) slots[used];
    slots[used] = null;
    return w;
  }
}
class Engine {
  public long moves; public long hauled;
  public Engine() { moves = 0; hauled = 0; }
  public boolean shunt(Track from, Track to, Wagon expected) {
    if (from.empty() || to.full()) return false;
    Wagon w = from.pop();
    to.push(w);
    moves++;
    hauled += w.load;
    return w == expected;
  }
}
Array names = ["northern-coalfield-junction", "eastern-harbour-quay", "southern-steelworks-siding",
               "western-grain-terminal", "central-container-depot"];
Array tracks = [];
for (long k = 0; k < 5; k++) tracks.add(new Track(12 + k * 3));
Track inbound = new Track(40);
Engine engine = new Engine();
Map sentTo = {};
Map weightTo = {};
long seed = 19;
long trains = 0;
long wagons = 0;
long matched = 0;
for (long shift = 0; shift < 60000; shift++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  if (!inbound.full()) {
    long d = (seed / 7) % 5;
    inbound.push(new Wagon((String) names[d], 10 + (seed / 35) % 50));
  }
  if (!inbound.empty()) {
    Wagon front = inbound.pop();
    inbound.push(front);
    long d = 0;
    for (long k = 0; k < names.length(); k++) {
      if (front.destination == (String) names[k]) d = k;
    }
    Track target = (Track) tracks[d];
    if (engine.shunt(inbound, target, front)) matched++;
    if (target.full()) {
      String name = (String) names[d];
      while (!target.empty()) {
        Wagon w = target.pop();
        Integer had = (Integer) sentTo[name];
        long c = 1;
        if (had != null) c = (long) had + 1;
        sentTo[name] = new Integer(c);
        Integer weight = (Integer) weightTo[w.destination];
        long t = w.load;
        if (weight != null) t = (long) weight + w.load;
        weightTo[w.destination] = new Integer(t);
        wagons++;
      }
      target.departures++;
      trains++;
    }
  }
}
String heaviest = "";
long most = 0;
for (long k = 0; k < names.length(); k++) {
  Integer weight = (Integer) weightTo[(String) names[k]];
  if (weight != null && (long) weight > most) { most = (long) weight; heaviest = (String) names[k]; }
}
String perTrack = "";
for (long k = 0; k < tracks.length(); k++) perTrack = perTrack + ":" + ((Track) tracks[k]).departures;
Console.print("" + trains + ":" + wagons + ":" + matched + ":" + engine.moves + ":" + engine.hauled + ":" +
              heaviest + "=" + most + perTrack + "\n");
