// An inventory of 3,000 items (objects of a class) kept in a Map by their code; 150,000 stock
// movements looked up by code, refused when the stock would go below zero; then the value and
// the units per category summed in Maps of Doubles and Integers, and the most valuable category.
class Item {
  public String code; public String category; public long units; public double cost; public long moves;
  public Item(String c, String k, long u, double p) { code = c; category = k; units = u; cost = p; moves = 0; }
  public boolean move(long delta) {
    if (units + delta < 0) return false;
    units += delta;
    moves++;
    return true;
  }
  public double value() { return units * cost; }
}
Array categories = ["tools", "paint", "garden", "lighting", "plumbing", "timber"];
Map stock = {};
long seed = 13;
for (long i = 0; i < 3000; i++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  String code = "SKU" + (10000 + i * 7);
  stock[code] = new Item(code, (String) categories[seed % 6], 20 + seed % 80, 0.5 + (seed / 6) % 400 / 4.0);
}
long refused = 0;
for (long m = 0; m < 150000; m++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  Item it = (Item) stock["SKU" + (10000 + (seed % 3000) * 7)];
  long delta = (seed / 3000) % 31 - 16;
  if (!it.move(delta)) refused++;
}
Map value = {};
Map units = {};
long n = stock.size();
for (long i = 0; i < n; i++) {
  Item it = (Item) stock[i];
  Double v = (Double) value[it.category];
  double sum = it.value();
  if (v != null) sum += (double) v;
  value[it.category] = new Double(sum);
  Integer u = (Integer) units[it.category];
  long count = it.units;
  if (u != null) count += (long) u;
  units[it.category] = new Integer(count);
}
String best = "";
double bestValue = 0;
for (long k = 0; k < value.size(); k++) {
  double v = (double) (Double) value[k];
  if (v > bestValue) { bestValue = v; best = value.keyAt(k); }
}
Console.print(best + ":" + (long) (bestValue * 100 + 0.5) + ":" + refused + ":" + (long) (Integer) units["paint"] + ":" + ((Item) stock["SKU10007"]).moves + "\n");
