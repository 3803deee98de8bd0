// A print shop's day: 120,000 jobs arrive, each an object of pages and copies, kept in a
// waiting list of the program's own (a singly linked list of nodes with a head and a tail) and
// taken by three printers (objects) in turn; a job that waits too long is split in two. The
// pages per printer, the jobs split and the longest wait are printed.
class Job {
  public long id; public long pages; public long copies; public long since;
  public Job(long i, long p, long c, long t) { id = i; pages = p; copies = c; since = t; }
  public long work() { return pages * copies; }
}
class Node {
  public Job job; public Node next;
  public Node(Job j) { job = j; next = null; }
}
class Waiting {
  Node head; Node tail; long count;
  public Waiting() { head = null; tail = null; count = 0; }
  public void add(Job j) {
    Node n = new Node(j);
    if (tail == null) { head = n; } else { tail.next = n; }
    tail = n;
    count++;
  }
  public boolean empty() { return count == 0; }
  public long length() { return count; }
  public Job first() { return head.job; }
  public Job take() {
    Node n = head;
    head = n.next;
    if (head == null) tail = null;
    count--;
    return n.job;
  }
}
class Printer {
  public long pages; public long until; public long jobs;
  public Printer() { pages = 0; until = 0; jobs = 0; }
  public boolean idle(long t) { return until <= t; }
  public void print(Job j, long t) { pages += j.work(); until = t + 1 + j.work() / 12; jobs++; }
}
Waiting queue = new Waiting();
Array printers = [new Printer(), new Printer(), new Printer()];
long seed = 7;
long split = 0;
long longest = 0;
long nextId = 0;
for (long t = 0; t < 120000; t++) {
  seed = (seed * 69069 + 1) % 4294967296;
  if (seed % 10 < 7) {
    queue.add(new Job(nextId, 1 + (seed / 10) % 30, 1 + (seed / 300) % 4, t));
    nextId++;
  }
  for (long p = 0; p < 3; p++) {
    Printer printer = (Printer) printers[p];
    if (!queue.empty() && printer.idle(t)) {
      Job job = queue.take();
      long waited = t - job.since;
      if (waited > longest) longest = waited;
      if (waited > 20 && job.copies > 1) {
        long half = job.copies / 2;
        queue.add(new Job(nextId, job.pages, job.copies - half, t));
        nextId++;
        job.copies = half;
        split++;
      }
      printer.print(job, t);
    }
  }
}
String line = "";
for (long p = 0; p < 3; p++) line = line + ((Printer) printers[p]).pages + "/" + ((Printer) printers[p]).jobs + " ";
Console.print(line + split + " " + longest + " " + queue.length() + "\n");
