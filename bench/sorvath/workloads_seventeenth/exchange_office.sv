// A currency exchange's 150,000 trades: eight currencies whose rates (Doubles in a Map keyed by
// their codes) drift every 5,000 trades, three tellers (objects of their own class) who pay out
// each amount at its rate less a fee with a floor, and per currency the trades counted and the
// amounts summed in Maps of Integers and Doubles. The counts, the volumes, each teller's fees and
// the total paid out are printed, rounded down to whole units.
class Teller {
  public String name; public double taken; public long trades;
  public Teller(String n) { name = n; taken = 0; trades = 0; }
  public double serve(double amount, double rate, double fee) {
    double paid = amount * rate;
    double charge = paid * fee;
    if (charge < 1.5) charge = 1.5;
    taken += charge;
    trades++;
    return paid - charge;
  }
}
Array codes = ["EUR", "USD", "GBP", "JPY", "CHF", "SEK", "NOK", "DKK"];
Map rates = {};
double start = 1.0;
for (long i = 0; i < codes.length(); i++) {
  rates[(String) codes[i]] = new Double(start);
  start = start * 1.37 + 0.05;
}
Map volume = {};
Map counts = {};
Array tellers = [new Teller("Amara"), new Teller("Bruno"), new Teller("Chiyo")];
long seed = 11;
double paidOut = 0;
for (long t = 0; t < 150000; t++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  String code = (String) codes[(seed / 7) % 8];
  double amount = (double) (10 + (seed / 97) % 990);
  double rate = (double) (Double) rates[code];
  Teller teller = (Teller) tellers[t % 3];
  paidOut += teller.serve(amount, rate, 0.0125);
  Double had = (Double) volume[code];
  double v = amount;
  if (had != null) v += (double) had;
  volume[code] = new Double(v);
  Integer seen = (Integer) counts[code];
  long n = 1;
  if (seen != null) n = (long) seen + 1;
  counts[code] = new Integer(n);
  if (t % 5000 == 4999) {
    for (long k = 1; k < codes.length(); k++) {
      String key = (String) codes[k];
      double old = (double) (Double) rates[key];
      rates[key] = new Double(old * (1 + ((seed / (k * 13)) % 11 - 5) / 1000.0));
    }
  }
}
String out = "";
for (long k = 0; k < codes.length(); k++) {
  String code = (String) codes[k];
  out = out + code + "=" + (long) (Integer) counts[code] + "/" + (long) (double) (Double) volume[code] + ";";
}
for (long i = 0; i < tellers.length(); i++) {
  Teller teller = (Teller) tellers[i];
  out = out + teller.name + ":" + teller.trades + "/" + (long) teller.taken + ";";
}
Console.print(out + (long) paidOut + "\n");
