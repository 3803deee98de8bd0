// A text report of 12,000 generated sales rows: the name padded on the right, the quantity,
// unit price and amount right-aligned in their columns with two decimals, a rule under the
// heading and a total line; the report's length, its widest line and a check of its text.
Array names = ["anchor", "bolt", "clamp", "dowel", "eyelet", "flange", "gasket", "hinge", "insert", "joint"];
String padRight(String s, long width) {
  long n = s.length();
  if (n >= width) return s;
  return s + " " * (width - n);
}
String padLeft(String s, long width) {
  long n = s.length();
  if (n >= width) return s;
  return " " * (width - n) + s;
}
String money(long cents) {
  String sign = "";
  if (cents < 0) { sign = "-"; cents = -cents; }
  long frac = cents % 100;
  String tail = "" + frac;
  if (frac < 10) tail = "0" + frac;
  return sign + (cents / 100) + "." + tail;
}
StringBuf out = new StringBuf();
String heading = padRight("item", 16) + padLeft("qty", 6) + padLeft("price", 10) + padLeft("amount", 12);
out += heading + "\n";
out += "-" * heading.length() + "\n";
long seed = 21;
long totalCents = 0;
long totalQty = 0;
long widest = heading.length();
for (long i = 0; i < 12000; i++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  String name = (String) names[seed % 10] + "-" + (seed / 10) % 1000;
  long qty = 1 + (seed / 10000) % 40;
  long price = 5 + (seed / 400000) % 2500;
  long amount = qty * price;
  if ((seed / 7) % 23 == 0) amount = -amount;
  String line = padRight(name, 16) + padLeft("" + qty, 6) + padLeft(money(price), 10) + padLeft(money(amount), 12);
  if (line.length() > widest) widest = line.length();
  out += line + "\n";
  totalCents += amount;
  totalQty += qty;
}
out += "-" * heading.length() + "\n";
out += padRight("total", 16) + padLeft("" + totalQty, 6) + padLeft("", 10) + padLeft(money(totalCents), 12) + "\n";
String all = out;
long check = 0;
long n = all.length();
for (long i = 0; i < n; i += 7) check = (check * 31 + all.charAt(i)) % 1000003;
Console.print("" + n + ":" + widest + ":" + check + ":" + money(totalCents) + "\n");
