// A bakery run for 400,000 minutes: orders for five kinds of bread come in at random and wait on a
// list of their own; three ovens (objects) each bake one batch at a time, free when their timer
// runs out, and the longest-waiting order that fits an oven's racks goes in next. Loaves baked
// per kind are kept in a Map of Integers, the flour bin is topped up when it runs low, and the
// ovens' use and the takings are printed at the end.
class Order {
  public long kind; public long loaves; public long placed;
  public Order(long k, long n, long at) { kind = k; loaves = n; placed = at; }
  public long flour() { return loaves * 450; }
}
class Oven {
  public long racks; public long doneAt; public long batches; public long busy;
  public Oven(long r) { racks = r; doneAt = 0; batches = 0; busy = 0; }
  public boolean freeAt(long t) { return doneAt <= t; }
  public boolean fits(long n) { return n <= racks; }
  public long load() { return batches * racks; }
  public void bake(long t, long minutes) { doneAt = t + minutes; batches++; busy += minutes; }
}
class Bin {
  public long grams; public long refills;
  public Bin() { grams = 200000; refills = 0; }
  public boolean low() { return grams < 50000; }
  public void take(long g) { grams -= g; }
  public void refill() { grams += 250000; refills++; }
}
Array names = ["rye", "white", "spelt", "seeded", "sour"];
Array bakeTime = [new Integer(35), new Integer(25), new Integer(40), new Integer(30), new Integer(45)];
Array price = [new Integer(320), new Integer(250), new Integer(380), new Integer(350), new Integer(410)];
Array ovens = [new Oven(6), new Oven(8), new Oven(12)];
Array waiting = [];
Map baked = {};
Bin bin = new Bin();
long seed = 11;
long takings = 0;
long waitedTotal = 0;
long served = 0;
long longest = 0;
for (long t = 0; t < 400000; t++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  if (seed % 100 < 9) {
    waiting.add(new Order((seed / 100) % 5, 1 + (seed / 1000) % 10, t));
  }
  for (long o = 0; o < ovens.length(); o++) {
    Oven oven = (Oven) ovens[o];
    if (!oven.freeAt(t) || waiting.length() == 0) continue;
    long pick = -1;
    for (long i = 0; i < waiting.length() && i < 8; i++) {
      Order cand = (Order) waiting[i];
      if (oven.fits(cand.loaves)) { pick = i; break; }
    }
    if (pick < 0) continue;
    Order next = (Order) waiting[pick];
    waiting.remove(pick);
    if (bin.low()) bin.refill();
    bin.take(next.flour());
    oven.bake(t, (long) (Integer) bakeTime[next.kind]);
    waitedTotal += t - next.placed;
    served++;
    takings += next.loaves * (long) (Integer) price[next.kind];
    String name = (String) names[next.kind];
    Integer had = (Integer) baked[name];
    long count = next.loaves;
    if (had != null) count += (long) had;
    baked[name] = new Integer(count);
  }
  if (waiting.length() > longest) longest = waiting.length();
}
String per = "";
for (long k = 0; k < 5; k++) {
  String name = (String) names[k];
  per = per + ":" + name + "=" + (long) (Integer) baked[name];
}
String use = "";
for (long o = 0; o < ovens.length(); o++) use = use + ":" + ((Oven) ovens[o]).load() + "/" + ((Oven) ovens[o]).busy;
Console.print("" + served + ":" + waitedTotal + ":" + longest + ":" + takings + ":" + bin.refills + per + use + "\n");
