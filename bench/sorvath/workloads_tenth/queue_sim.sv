// A post office simulated for 200,000 ticks: customers of four errands arrive at random and wait
// in a first-in first-out queue (a list class of the program's own over an Array, its head moved
// on and the served front dropped now and then); four counters (objects) take the front customer
// when free. The waits, the longest queue, the customers per errand in a Map and each counter's
// count are printed.
class Customer {
  public long arrived; public long work; public String errand;
  public Customer(long at, long w, String e) { arrived = at; work = w; errand = e; }
}
class Queue {
  Array items; long head;
  public Queue() { items = []; head = 0; }
  public void push(Customer c) { items.add(c); }
  public long size() { return items.length() - head; }
  public Customer pop() {
    Customer c = (Customer) items[head];
    items[head] = null;
    head++;
    if (head >= 1024 && head * 2 >= items.length()) {
      Array kept = [];
      for (long i = head; i < items.length(); i++) kept.add(items[i]);
      items = kept;
      head = 0;
    }
    return c;
  }
}
class Counter {
  public long busyUntil; public long served; public long worked;
  public Counter() { busyUntil = 0; served = 0; worked = 0; }
  public boolean freeAt(long t) { return busyUntil <= t; }
  public void take(Customer c, long t) { busyUntil = t + c.work; served++; worked += c.work; }
}
Array errands = ["parcel", "letter", "pension", "passport"];
Array counters = [new Counter(), new Counter(), new Counter(), new Counter()];
Queue line = new Queue();
Map perErrand = {};
long seed = 5;
long waited = 0;
long longest = 0;
long done = 0;
for (long t = 0; t < 200000; t++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  if (seed % 100 < 55) {
    long kind = (seed / 100) % 4;
    line.push(new Customer(t, 2 + kind * 2 + (seed / 400) % 3, (String) errands[kind]));
  }
  for (long k = 0; k < 4; k++) {
    Counter c = (Counter) counters[k];
    if (line.size() > 0 && c.freeAt(t)) {
      Customer next = line.pop();
      waited += t - next.arrived;
      c.take(next, t);
      done++;
      Integer had = (Integer) perErrand[next.errand];
      long count = 1;
      if (had != null) count = (long) had + 1;
      perErrand[next.errand] = new Integer(count);
    }
  }
  if (line.size() > longest) longest = line.size();
}
String counts = "";
for (long k = 0; k < 4; k++) counts = counts + ":" + ((Counter) counters[k]).served;
Console.print("" + done + ":" + waited + ":" + longest + ":" + line.size() + counts + ":" +
              (long) (Integer) perErrand["passport"] + "\n");
