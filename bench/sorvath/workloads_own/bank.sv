// Bank accounts: 300,000 accounts opened, each given deposits and withdrawals through methods.
class Account {
  public long balance;
  public long operations;
  public Account(long opening) { balance = opening; operations = 0; }
  public void deposit(long amount) { balance += amount; operations++; }
  public boolean withdraw(long amount) {
    if (amount > balance) return false;
    balance -= amount;
    operations++;
    return true;
  }
  public long getBalance() { return balance; }
}
long total = 0;
long refused = 0;
for (long i = 0; i < 300000; i++) {
  Account a = new Account(i % 100);
  a.deposit(i % 37);
  if (!a.withdraw(i % 151)) refused++;
  a.deposit(5);
  total += a.getBalance();
}
Console.print("" + total + " " + refused + "\n");
