// A market day of 40,000 sales: eight stalls (objects found by name in a Map) each sell from a
// price list read out of text lines ("pears 2.35"); every sale is written as a text record
// ("stall3,pears,4"), read back by splitting it, priced by the stall's list, and its amount
// summed per product in a Map of Doubles. A stall out of stock puts the buyer's product on a list
// of missed sales and the sale is skipped; the stalls restock every 1,000 sales. The takings per
// stall, the best product and the missed sales are printed.
class Stall {
  public String name; public Map prices; public long stock; public long sold; public double takings;
  public Stall(String n, String list) {
    name = n; prices = {}; stock = 300; sold = 0; takings = 0;
    Array lines = list / ";";
    for (long i = 0; i < lines.length(); i++) {
      Array parts = ((String) lines[i]) / " ";
      prices[(String) parts[0]] = new Double(((String) parts[1]).asNumber());
    }
  }
  public boolean has(long q) { return stock >= q; }
  public double sell(String product, long q) {
    Double price = (Double) prices[product];
    if (price == null) return 0;
    double amount = q * (double) price;
    stock -= q;
    sold += q;
    takings += amount;
    return amount;
  }
}
Array products = ["apples", "pears", "plums", "leeks", "onions", "eggs"];
Map stalls = {};
Array stallNames = [];
for (long s = 0; s < 8; s++) {
  String list = "";
  for (long p = 0; p < 6; p++) {
    if (p > 0) list = list + ";";
    long cents = 80 + (s * 37 + p * 53) % 240;
    list = list + (String) products[p] + " " + (cents / 100) + "." + (cents % 100 < 10 ? "0" : "") + (cents % 100);
  }
  String name = "stall" + s;
  stalls[name] = new Stall(name, list);
  stallNames.add(name);
}
Map perProduct = {};
Array missed = [];
long seed = 17;
for (long i = 0; i < 40000; i++) {
  if (i % 1000 == 999) {
    for (long s = 0; s < stallNames.length(); s++) ((Stall) stalls[(String) stallNames[s]]).stock += 340;
  }
  seed = (seed * 1103515245 + 12345) % 2147483648;
  String record = (String) stallNames[seed % 8] + "," + (String) products[(seed / 8) % 6] + "," + (1 + (seed / 48) % 5);
  Array fields = record / ",";
  Stall stall = (Stall) stalls[(String) fields[0]];
  String product = (String) fields[1];
  long q = ((String) fields[2]).asInteger();
  if (!stall.has(q)) {
    missed.add(product);
    continue;
  }
  double amount = stall.sell(product, q);
  Double had = (Double) perProduct[product];
  double sum = amount;
  if (had != null) sum += (double) had;
  perProduct[product] = new Double(sum);
}
String best = "";
double bestSum = 0;
for (long p = 0; p < perProduct.size(); p++) {
  double s = (double) (Double) perProduct[p];
  if (s > bestSum) { bestSum = s; best = perProduct.keyAt(p); }
}
String report = "";
for (long s = 0; s < stallNames.length(); s++) {
  Stall stall = (Stall) stalls[(String) stallNames[s]];
  report = report + ":" + stall.sold + "/" + (long) (stall.takings * 100 + 0.5);
}
Console.print(best + ":" + (long) (bestSum * 100 + 0.5) + ":" + missed.length() + report + "\n");
