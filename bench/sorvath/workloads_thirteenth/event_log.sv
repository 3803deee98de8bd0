// A log of 50,000 generated lines ("user17 open 4411"), each split into its words; the open
// sessions kept per user in a Map of Integers, a close ending one and its length summed per
// user in another Map; a close with no open session counted, and the longest session.
StringBuf log = new StringBuf();
long seed = 41;
for (long i = 0; i < 50000; i++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  String kind = "open";
  if (seed % 3 == 0) kind = "close";
  log += "user" + (seed / 3) % 90 + " " + kind + " " + i + "\n";
}
String text = log;
Array lines = text / "\n";
Map opened = {};
Map total = {};
long orphans = 0;
long longest = 0;
for (long i = 0; i < lines.length(); i++) {
  String line = (String) lines[i];
  if (line.length() == 0) continue;
  Array words = line / " ";
  String user = (String) words[0];
  String kind = (String) words[1];
  long at = ((String) words[2]).asInteger();
  if (kind == "open") {
    opened[user] = new Integer(at);
    continue;
  }
  Integer since = (Integer) opened[user];
  if (since == null) {
    orphans++;
    continue;
  }
  long length = at - (long) since;
  opened[user] = null;
  if (length > longest) longest = length;
  Integer sum = (Integer) total[user];
  long before = 0;
  if (sum != null) before = (long) sum;
  total[user] = new Integer(before + length);
}
Integer first = (Integer) total["user0"];
Console.print("" + orphans + ":" + longest + ":" + total.size() + ":" + (long) first + "\n");
