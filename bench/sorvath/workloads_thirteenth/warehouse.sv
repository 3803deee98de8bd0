// A warehouse's 90,000 orders: 60 items (objects found by name in a Map, the names made each
// time as "item" + k) picked from shelves, an order short of stock put on a back-order list
// (an Array) and skipped, each back order restocked after every 500 orders; the picks counted
// per shelf row.
class Item {
  public String name; public long stock; public long row; public long picked;
  public Item(String n, long r) { name = n; stock = 20; row = r; picked = 0; }
  public boolean enough(long q) { return stock >= q; }
  public void take(long q) { stock -= q; picked += q; }
}
Map items = {};
for (long k = 0; k < 60; k++) items["item" + k] = new Item("item" + k, k % 8);
Array backOrders = [];
long* perRow = new long[8];
long seed = 29;
long shipped = 0;
long shortOrders = 0;
for (long order = 0; order < 90000; order++) {
  if (order % 500 == 499) {
    for (long b = 0; b < backOrders.length(); b++) {
      Item back = (Item) items[(String) backOrders[b]];
      back.stock += 3;
    }
    backOrders = [];
  }
  seed = (seed * 1103515245 + 12345) % 2147483648;
  Item it = (Item) items["item" + (seed % 60)];
  long q = 1 + (seed / 60) % 4;
  if (!it.enough(q)) {
    shortOrders++;
    backOrders.add(it.name);
    continue;
  }
  it.take(q);
  perRow[it.row] += q;
  shipped += q;
}
long best = 0;
for (long r = 1; r < 8; r++) if (perRow[r] > perRow[best]) best = r;
Item first = (Item) items["item0"];
Console.print("" + shipped + ":" + shortOrders + ":" + backOrders.length() + ":" + best + ":" + perRow[best] + ":" +
              first.picked + "\n");
