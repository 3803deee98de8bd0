// A shop: products with constructors and methods, 200,000 orders, a discount rule, totals per category.
class Product {
  public String name; public long category; public double price; public long stock; public long sold;
  public Product(String n, long c, double p, long s) { name = n; category = c; price = p; stock = s; sold = 0; }
  public boolean take(long q) { if (q > stock) return false; stock -= q; sold += q; return true; }
  public double cost(long q) { double c = price * q; if (q >= 5) c = c * 0.9; return c; }
  public void restock(long q) { stock += q; }
}
Array items = [];
for (long i = 0; i < 40; i++) items.add(new Product("item" + i, i % 4, 1.5 + (i % 7) * 2.25, 50 + i));
double* revenue = new double[4];
for (long c = 0; c < 4; c++) revenue[c] = 0.0;
long seed = 99;
long refused = 0;
double total = 0;
for (long o = 0; o < 200000; o++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  Product p = (Product) items[seed % 40];
  long q = 1 + (seed / 40) % 8;
  if (p.take(q)) {
    double c = p.cost(q);
    total += c;
    revenue[p.category] += c;
  } else {
    refused++;
    p.restock(100);
  }
}
long best = 0;
for (long i = 1; i < 40; i++) if (((Product) items[i]).sold > ((Product) items[best]).sold) best = i;
Console.print("" + refused + ":" + ((Product) items[best]).name + ":" + (long)(total * 100) + ":" + (long)(revenue[2] * 100) + "\n");
