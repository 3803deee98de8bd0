// A clinic over 80,000 minutes: visits (objects made by their constructor, each with a reason
// and a length) come in at random for one of six doctors, wait in that doctor's waiting list (a
// class over an Array with a read position, emptied out once it is all read), and a doctor who is
// free sees the first visit of the list. Visits per reason are counted in a Map of Integers; the
// visits seen, the longest wait, the total wait and each doctor's minutes are printed.
class Visit {
  public long came; public long length; public String reason;
  public Visit(long at, long len, String why) { came = at; length = len; reason = why; }
  public long waitedAt(long now) { return now - came; }
}
class WaitingList {
  Array visits; long first;
  public WaitingList() { visits = []; first = 0; }
  public void add(Visit v) { visits.add(v); }
  public boolean any() { return first < visits.length(); }
  public Visit next() {
    Visit v = (Visit) visits[first];
    visits[first] = null;
    first++;
    if (first == visits.length()) { visits = []; first = 0; }
    return v;
  }
}
class Doctor {
  public String name; public long freeAt; public long minutes; public long seen;
  public WaitingList list;
  public Doctor(String n) { name = n; freeAt = 0; minutes = 0; seen = 0; list = new WaitingList(); }
  public boolean freeBy(long now) { return freeAt <= now; }
  public void see(Visit v, long now) { freeAt = now + v.length; minutes += v.length; seen++; }
}
Array reasons = ["cough", "check-up", "vaccine", "injury", "rash"];
Array doctors = [];
for (long d = 0; d < 6; d++) doctors.add(new Doctor("dr" + d));
Map perReason = {};
long seed = 11;
long seenAll = 0;
long waitAll = 0;
long longestWait = 0;
for (long now = 0; now < 80000; now++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  if (seed % 10 < 7) {
    Doctor to = (Doctor) doctors[(seed / 10) % 6];
    String why = (String) reasons[(seed / 60) % 5];
    to.list.add(new Visit(now, 3 + (seed / 300) % 6, why));
  }
  for (long d = 0; d < 6; d++) {
    Doctor doc = (Doctor) doctors[d];
    if (doc.freeBy(now) && doc.list.any()) {
      Visit v = doc.list.next();
      long waited = v.waitedAt(now);
      waitAll += waited;
      if (waited > longestWait) longestWait = waited;
      doc.see(v, now);
      seenAll++;
      Integer had = (Integer) perReason[v.reason];
      long n = 1;
      if (had != null) n = (long) had + 1;
      perReason[v.reason] = new Integer(n);
    }
  }
}
String minutes = "";
for (long d = 0; d < 6; d++) minutes = minutes + ":" + ((Doctor) doctors[d]).minutes;
Console.print("" + seenAll + ":" + longestWait + ":" + waitAll + minutes + ":" +
              (long) (Integer) perReason["vaccine"] + "\n");
