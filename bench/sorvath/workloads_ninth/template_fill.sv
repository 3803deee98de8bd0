// 20,000 letters filled from three templates whose `{name}` fields are looked up in a Map of
// the record's values (a field missing from the Map is left as it is written); the letters'
// total length, the fields replaced and missed, and a checksum over every 7th character.
Array templates = ["Dear {name}, your order {order} ships to {city} on {day}.\n",
                   "{name}: {count} items for {city}, total {total} ({note}).\n",
                   "Hello {name}! Order {order} of {count} items, {total} due by {day}.\n"];
Array names = ["Ada", "Brook", "Cyril", "Dana", "Esko", "Fumiko", "Gert", "Hana"];
Array cities = ["Oslo", "Lima", "Kyoto", "Quito", "Perth", "Turku"];
Array days = ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday"];
StringBuf out = new StringBuf();
long seed = 17;
long replaced = 0;
long missed = 0;
for (long r = 0; r < 20000; r++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  Map fields = {};
  fields["name"] = names[seed % 8];
  fields["city"] = cities[(seed / 8) % 6];
  fields["day"] = days[(seed / 48) % 5];
  fields["order"] = "A" + (100000 + r);
  long count = 1 + (seed / 240) % 9;
  fields["count"] = "" + count;
  fields["total"] = "" + count * 7 + "." + (seed % 100);
  String t = (String) templates[r % 3];
  long at = 0;
  long n = t.length();
  while (at < n) {
    long open = t.find("{", (int) at);
    if (open < 0) { out += t.middle(at, n - at); break; }
    long close = t.find("}", (int) open);
    out += t.middle(at, open - at);
    String key = t.middle(open + 1, close - open - 1);
    String value = (String) fields[key];
    if (value == null) { out += t.middle(open, close - open + 1); missed++; }
    else { out += value; replaced++; }
    at = close + 1;
  }
}
String all = out;
long len = all.length();
long sum = 0;
for (long i = 0; i < len; i += 7) sum = (sum * 31 + all.charAt(i)) % 1000000007;
Console.print("" + len + ":" + replaced + ":" + missed + ":" + sum + "\n");
