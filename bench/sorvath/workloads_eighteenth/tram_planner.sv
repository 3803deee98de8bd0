// A tram network's journey planner: 240 stops named by their line and number, each line a chain
// of 24 stops with interchanges where lines cross every sixth stop; the links kept in a Map from a
// stop's name to an Array of its neighbours' names. 400 journeys between stops drawn by a seeded
// generator are planned by a breadth-first search over the names (a queue in an Array read from
// a moving head, the stops reached and their hops kept in a Map keyed by the names). The journeys
// found, the hops summed and the longest journey's ends are printed.
Array lines = ["red", "blue", "green", "amber", "violet", "grey", "teal", "rose", "sand", "jade"];
Map links = {};
for (long l = 0; l < lines.length(); l++) {
  String line = (String) lines[l];
  for (long s = 0; s < 24; s++) {
    Array next = [];
    if (s > 0) next.add(line + "-" + (s - 1));
    if (s < 23) next.add(line + "-" + (s + 1));
    links[line + "-" + s] = next;
  }
}
for (long l = 0; l + 1 < lines.length(); l++) {
  for (long s = 3; s < 24; s += 6) {
    String here = (String) lines[l] + "-" + s;
    String there = (String) lines[l + 1] + "-" + (23 - s);
    ((Array) links[here]).add(there);
    ((Array) links[there]).add(here);
  }
}
long seed = 5;
long found = 0;
long hopsSum = 0;
long longest = -1;
String longestFrom = "";
String longestTo = "";
for (long j = 0; j < 400; j++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  String from = (String) lines[(seed / 3) % 10] + "-" + (seed / 31) % 24;
  seed = (seed * 1103515245 + 12345) % 2147483648;
  String to = (String) lines[(seed / 3) % 10] + "-" + (seed / 31) % 24;
  Map hops = {};
  Array queue = [from];
  hops[from] = new Integer(0);
  long head = 0;
  long result = -1;
  while (head < queue.length()) {
    String stop = (String) queue[head];
    head++;
    long h = (long) (Integer) hops[stop];
    if (stop == to) { result = h; break; }
    Array next = (Array) links[stop];
    for (long k = 0; k < next.length(); k++) {
      String n = (String) next[k];
      if (hops[n] == null) {
        hops[n] = new Integer(h + 1);
        queue.add(n);
      }
    }
  }
  if (result >= 0) {
    found++;
    hopsSum += result;
    if (result > longest) { longest = result; longestFrom = from; longestTo = to; }
  }
}
Console.print("" + found + ":" + hopsSum + ":" + longest + ":" + longestFrom + ">" + longestTo + "\n");
