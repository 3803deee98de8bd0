// A hotel's front desk over 90,000 requests: one desk object at the top level keeps its rooms in
// a Map by room name ("r" + floor + number) and its guests in a Map by guest name; each request
// books a named guest into a named room for some nights, refused when the room is taken past the
// request's day or the guest's stays are used up, and now and then the desk checks everybody out
// whose stay has ended. The bookings, refusals, nights sold and the busiest room are printed.
class Room {
  public String name; public long freeFrom; public long nights; public long stays;
  public Room(String n) { name = n; freeFrom = 0; nights = 0; stays = 0; }
  public boolean freeOn(long day) { return freeFrom <= day; }
}
class Guest {
  public String name; public long stays; public long spent;
  public Guest(String n) { name = n; stays = 0; spent = 0; }
}
class Desk {
  Map rooms; Map guests; Array order; long refused; long sold;
  public Desk() { rooms = {}; guests = {}; order = []; refused = 0; sold = 0; }
  public void addRoom(String name) { Room r = new Room(name); rooms[name] = r; order.add(r); }
  public Guest guest(String name) {
    Guest g = (Guest) guests[name];
    if (g == null) { g = new Guest(name); guests[name] = g; }
    return g;
  }
  public boolean book(String room, String who, long day, long nights) {
    Room r = (Room) rooms[room];
    if (r == null || !r.freeOn(day)) { refused++; return false; }
    Guest g = guest(who);
    if (g.stays >= 40) { refused++; return false; }
    r.freeFrom = day + nights;
    r.nights += nights;
    r.stays++;
    g.stays++;
    g.spent += nights * (80 + room.length() * 5);
    sold += nights;
    return true;
  }
  public long refusals() { return refused; }
  public long nightsSold() { return sold; }
  public long checkOut(long day) {
    long freed = 0;
    for (long i = 0; i < order.length(); i++) {
      Room r = (Room) order[i];
      if (r.freeFrom > 0 && r.freeFrom <= day) { r.freeFrom = 0; freed++; }
    }
    return freed;
  }
  public Room busiest() {
    Room best = (Room) order[0];
    for (long i = 1; i < order.length(); i++) {
      Room r = (Room) order[i];
      if (r.stays > best.stays) best = r;
    }
    return best;
  }
}
Desk desk = new Desk();
for (long floor = 1; floor <= 6; floor++) {
  for (long n = 1; n <= 20; n++) desk.addRoom("r" + floor + "-" + n);
}
long seed = 3;
long booked = 0;
long freed = 0;
for (long k = 0; k < 90000; k++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  long day = k / 300;
  long floor = 1 + seed % 6;
  long number = 1 + (seed / 6) % 20;
  long nights = 1 + (seed / 120) % 4;
  if (desk.book("r" + floor + "-" + number, "guest" + (seed / 480) % 700, day, nights)) booked++;
  if (k % 3000 == 2999) freed += desk.checkOut(day);
}
Console.print("" + booked + " " + desk.refusals() + " " + desk.nightsSold() + " " + freed + " " +
              desk.busiest().name + "\n");
