// A parcel depot over 60,000 rounds: parcels (objects made by their constructor) arrive for one
// of 90 streets, wait on the shelf of their street (a Map of shelves by street name, each an
// Array with a read position), and vans (objects in an Array) take the oldest parcel of the
// street they are sent to. Deliveries per street are counted in a Map of Integers; the late
// parcels, the busiest street and each van's load are printed.
class Parcel {
  public long made; public long weight; public String street;
  public Parcel(long at, long w, String s) { made = at; weight = w; street = s; }
}
class Shelf {
  Array items; long next;
  public Shelf() { items = []; next = 0; }
  public void put(Parcel p) { items.add(p); }
  public boolean empty() { return next >= items.length(); }
  public Parcel take() {
    Parcel p = (Parcel) items[next];
    items[next] = null;
    next++;
    return p;
  }
}
class Van {
  public long load; public long trips; public long late;
  public Van() { load = 0; trips = 0; late = 0; }
  public void deliver(Parcel p, long now) {
    load += p.weight;
    trips++;
    if (now - p.made > 40) late++;
  }
}
Map shelves = {};
Array names = [];
for (long s = 0; s < 90; s++) {
  String name = "street" + s;
  names.add(name);
  shelves[name] = new Shelf();
}
Array vans = [new Van(), new Van(), new Van(), new Van(), new Van()];
Map delivered = {};
long seed = 3;
for (long t = 0; t < 60000; t++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  String street = (String) names[seed % 90];
  Shelf shelf = (Shelf) shelves[street];
  shelf.put(new Parcel(t, 1 + (seed / 90) % 20, street));
  Van van = (Van) vans[t % 5];
  String to = (String) names[(seed / 1800) % 90];
  Shelf from = (Shelf) shelves[to];
  if (!from.empty()) {
    Parcel p = from.take();
    van.deliver(p, t);
    Integer had = (Integer) delivered[p.street];
    long n = 1;
    if (had != null) n = (long) had + 1;
    delivered[p.street] = new Integer(n);
  }
}
long late = 0;
String loads = "";
for (long v = 0; v < vans.length(); v++) {
  Van van = (Van) vans[v];
  late += van.late;
  loads = loads + ":" + van.load;
}
String busiest = "";
long most = 0;
for (long s = 0; s < names.length(); s++) {
  Integer c = (Integer) delivered[(String) names[s]];
  if (c != null && (long) c > most) { most = (long) c; busiest = (String) names[s]; }
}
Console.print("" + late + ":" + busiest + ":" + most + loads + "\n");
