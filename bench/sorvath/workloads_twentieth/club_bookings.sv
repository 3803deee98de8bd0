// A sports club's bookings: 240 members named from syllables, each a Map record of its name, age
// band, bookings made and the sessions it booked (an Array), kept in a Map by name; 40,000
// bookings drawn by a seeded generator into sessions keyed by sport and day ("tennis/Mon"), each
// session a Map from the members booked to their counts. Per sport the bookings are summed from
// the sessions' Maps, and the busiest session, the member with most bookings and a spread over
// the records are printed.
Array syllables = ["ka", "lo", "mi", "ne", "ru", "sa", "to", "vi"];
Array sports = ["tennis", "squash", "swim", "climb", "yoga", "judo"];
Array days = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"];
Map members = {};
Array names = [];
for (long i = 0; i < 240; i++) {
  String name = (String) syllables[i % 8] + (String) syllables[(i / 8) % 8] + (String) syllables[(i / 64) % 8];
  Map record = {};
  record["name"] = name;
  record["band"] = new Integer(i % 5);
  record["booked"] = new Integer(0);
  record["sessions"] = [];
  members[name] = record;
  names.add(name);
}
Map sessions = {};
long seed = 3;
for (long b = 0; b < 40000; b++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  String who = (String) names[(seed / 5) % 240];
  String key = (String) sports[(seed / 1201) % 6] + "/" + (String) days[(seed / 7919) % 7];
  Map record = (Map) members[who];
  record["booked"] = new Integer((long) (Integer) record["booked"] + 1);
  Map session = (Map) sessions[key];
  if (session == null) {
    session = {};
    sessions[key] = session;
  }
  Integer had = (Integer) session[who];
  long n = 1;
  if (had != null) n = (long) had + 1;
  else ((Array) record["sessions"]).add(key);
  session[who] = new Integer(n);
}
String out = "";
String busiest = "";
long busiestCount = -1;
for (long s = 0; s < sports.length(); s++) {
  long sum = 0;
  for (long d = 0; d < days.length(); d++) {
    String key = (String) sports[s] + "/" + (String) days[d];
    Map session = (Map) sessions[key];
    if (session == null) continue;
    long total = 0;
    for (long m = 0; m < names.length(); m++) {
      Integer c = (Integer) session[(String) names[m]];
      if (c != null) total += (long) c;
    }
    if (total > busiestCount) { busiestCount = total; busiest = key; }
    sum += total;
  }
  out = out + (String) sports[s] + "=" + sum + ";";
}
long most = -1;
String mostName = "";
long spread = 0;
for (long m = 0; m < names.length(); m++) {
  Map record = (Map) members[(String) names[m]];
  long booked = (long) (Integer) record["booked"];
  if (booked > most) { most = booked; mostName = (String) record["name"]; }
  spread += ((Array) record["sessions"]).length() * ((long) (Integer) record["band"] + 1);
}
Console.print(out + busiest + ":" + busiestCount + ":" + mostName + ":" + most + ":" + spread + "\n");
