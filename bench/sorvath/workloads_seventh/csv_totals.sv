// Generated CSV rows (region, product, quantity, price) split into lines and fields; the
// amount summed per region and product in a Map, the largest total and the rows per region.
Array regions = ["north", "south", "east", "west", "centre"];
Array products = ["apples", "pears", "plums", "figs", "limes", "dates", "kiwis"];
StringBuf csv = new StringBuf();
long seed = 3;
for (long i = 0; i < 30000; i++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  long q = 1 + (seed / 8) % 20;
  long cents = 50 + (seed / 256) % 450;
  String pad = "";
  if (cents % 100 < 10) pad = "0";
  csv += (String) regions[seed % 5] + "," + (String) products[(seed / 5) % 7] + "," + q + "," + (cents / 100) + "." + pad + (cents % 100) + "\n";
}
String all = csv;
Array lines = all / "\n";
Map totals = {};
Map rows = {};
long n = lines.length();
for (long i = 0; i < n; i++) {
  String line = (String) lines[i];
  if (line.length() == 0) continue;
  Array f = line / ",";
  String key = (String) f[0] + "/" + (String) f[1];
  double amount = ((String) f[2]).asInteger() * ((String) f[3]).asNumber();
  Double had = (Double) totals[key];
  double sum = amount;
  if (had != null) sum += (double) had;
  totals[key] = new Double(sum);
  Integer seen = (Integer) rows[(String) f[0]];
  long c = 1;
  if (seen != null) c = (long) seen + 1;
  rows[(String) f[0]] = new Integer(c);
}
String best = "";
double bestSum = 0;
for (long k = 0; k < totals.size(); k++) {
  double s = (double) (Double) totals[k];
  if (s > bestSum) { bestSum = s; best = totals.keyAt(k); }
}
Console.print(best + ":" + (long) (bestSum * 100 + 0.5) + ":" + totals.size() + ":" + (long) (Integer) rows["east"] + "\n");
