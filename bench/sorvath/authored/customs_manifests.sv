// A port's customs office over 40,000 arriving containers: each arrival is written to a manifest
// as a line "ship;code;weight;origin", the manifest is then split into lines and fields again,
// codes are read back as numbers, each ship's berth (an object of its own class) is told to
// unload and asked whether it needs a crane, duties are worked out per origin by a tariff
// object, and the office keeps a Map of weights per goods code and a Map of inspections per
// origin; labels for the inspected containers are joined from their fields.
class Berth {
  public String name; public long unloaded; public long weight; public long cranes;
  public Berth(String n) { name = n; unloaded = 0; weight = 0; cranes = 0; }
  public boolean needsCrane(long w) { return w > 18000; }
  public void unload(long w) { unloaded++; weight += w; if (needsCrane(w)) cranes++; }
  public String tag() { return name + "/" + unloaded; }
}
class Tariff {
  public long base; public long heavy;
  public Tariff(long b, long h) { base = b; heavy = h; }
  public long duty(String origin, long w) {
    long d = base + w / 1000;
    if (w > 20000) d += heavy;
    if (origin == "north") d = d * 3 / 2;
    return d;
  }
}
Array ships = ["aurora", "baltic", "cygnus", "delphi", "eider", "fulmar", "gannet"];
Array origins = ["north", "south", "east", "west", "isles"];
Array berths = [];
for (long b = 0; b < ships.length(); b++) berths.add(new Berth("B" + b));
StringBuf manifest = new StringBuf();
long seed = 91;
for (long i = 0; i < 40000; i++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  long ship = (seed / 8) % 7;
  long code = 1000 + (seed / 64) % 40;
  long weight = 2000 + (seed / 4096) % 26000;
  String origin = (String) origins[(seed / 512) % 5];
  manifest += (String) ships[ship] + ";" + code + ";" + weight + ";" + origin + "\n";
}
String text = manifest;
Array lines = text / "\n";
Tariff tariff = new Tariff(120, 400);
Map byCode = {};
Map inspected = {};
long duties = 0;
long labels = 0;
String lastLabel = "";
for (long i = 0; i < lines.length(); i++) {
  String line = (String) lines[i];
  if (line.length() == 0) continue;
  Array f = line / ";";
  String ship = (String) f[0];
  String code = (String) f[1];
  long weight = ((String) f[2]).asInteger();
  String origin = (String) f[3];
  long berth = 0;
  for (long s = 0; s < ships.length(); s++) if ((String) ships[s] == ship) berth = s;
  Berth at = (Berth) berths[berth];
  at.unload(weight);
  duties += tariff.duty(origin, weight);
  Integer had = (Integer) byCode[code];
  long total = weight;
  if (had != null) total += (long) had;
  byCode[code] = new Integer(total);
  if (code.asInteger() % 9 == 0 || weight > 27000) {
    String label = ship.upper() + "-" + code + "-" + at.tag();
    labels++;
    lastLabel = label;
    Integer n = (Integer) inspected[origin];
    long c = 1;
    if (n != null) c = (long) n + 1;
    inspected[origin] = new Integer(c);
  }
}
StringBuf report = new StringBuf();
for (long b = 0; b < berths.length(); b++) {
  Berth at = (Berth) berths[b];
  report += at.name + ":" + at.unloaded + ":" + at.cranes + ",";
}
for (long o = 0; o < origins.length(); o++) {
  String name = (String) origins[o];
  Integer n = (Integer) inspected[name];
  if (n != null) report += name + "=" + (long) n + ",";
}
String r = report;
Console.print("" + duties + ":" + labels + ":" + byCode.size() + ":" + lastLabel + ":" + r + "\n");
