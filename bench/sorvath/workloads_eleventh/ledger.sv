// A ledger of 400 accounts kept by one object at the top level: 150,000 postings between
// accounts found by name (a Map of account objects), each posting checked against the paying
// account's balance and refused when it would go below its limit; every 10,000 postings the
// richest account is looked for. The totals, the refusals and the last richest are printed.
class Account {
  public String name; public long balance; public long limit; public long posts;
  public Account(String n, long b, long l) { name = n; balance = b; limit = l; posts = 0; }
  public boolean canPay(long amount) { return balance - amount >= -limit; }
}
class Ledger {
  Map byName; Array all; long refused;
  public Ledger() { byName = {}; all = []; refused = 0; }
  public void open(String name, long balance, long limit) {
    Account a = new Account(name, balance, limit);
    byName[name] = a;
    all.add(a);
  }
  public Account find(String name) { return (Account) byName[name]; }
  public long size() { return all.length(); }
  public Account at(long i) { return (Account) all[i]; }
  public boolean post(String from, String to, long amount) {
    Account a = find(from);
    Account b = find(to);
    if (!a.canPay(amount)) { refused++; return false; }
    a.balance -= amount; b.balance += amount;
    a.posts++; b.posts++;
    return true;
  }
  public long refusals() { return refused; }
  public Account richest() {
    Account best = at(0);
    for (long i = 1; i < size(); i++) { Account a = at(i); if (a.balance > best.balance) best = a; }
    return best;
  }
}
Ledger ledger = new Ledger();
for (long i = 0; i < 400; i++) ledger.open("acct" + i, 1000 + (i * 37) % 500, (i % 7) * 100);
long seed = 11;
long moved = 0;
String top = "";
for (long k = 0; k < 150000; k++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  long x = seed % 400;
  long y = (seed / 400) % 400;
  long amount = 1 + (seed / 160000) % 300;
  if (ledger.post("acct" + x, "acct" + y, amount)) moved += amount;
  if (k % 10000 == 9999) top = ledger.richest().name;
}
long total = 0;
long busiest = 0;
for (long i = 0; i < ledger.size(); i++) {
  Account a = ledger.at(i);
  total += a.balance;
  if (a.posts > busiest) busiest = a.posts;
}
Console.print("" + total + " " + moved + " " + ledger.refusals() + " " + busiest + " " + top + " " + ledger.find("acct7").balance + "\n");
