// Two threads add to one counter under "synchronized": no addition is lost.
class Counter { public long n; }
Counter c = new Counter();
Thread<long> a = Thread<long> [c] { for (long i = 0; i < 1000; i++) { synchronized (c) { c.n = c.n + 1; } } return 1; };
Thread<long> b = Thread<long> [c] { for (long i = 0; i < 1000; i++) { synchronized (c) { c.n = c.n + 1; } } return 2; };
a.join();
b.join();
if (c.n != 2000) throw "synchronized threads";
if (a.getReturned() + b.getReturned() != 3) throw "thread results";
