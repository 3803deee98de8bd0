// A lending library's 80,000 days: 150 members (objects, found by name in a Map) each borrow one
// of 240 books (objects in an Array, their titles made of words) and bring it back after a while,
// paying a fine for each day past two weeks; the loans are counted per first word of the title.
// The loans, the fines, the refusals, the most lent book and the loans per word are printed.
class Book {
  public String title; public long loans; public boolean out;
  public Book(String t) { title = t; loans = 0; out = false; }
}
class Member {
  public String name; public Book holding; public long since; public long fines; public long count;
  public Member(String n) { name = n; holding = null; since = 0; fines = 0; count = 0; }
  public boolean free() { return holding == null; }
  public void borrow(Book b, long day) { holding = b; since = day; b.out = true; b.loans++; count++; }
  public long giveBack(long day) {
    long late = day - since - 14;
    holding.out = false;
    holding = null;
    if (late > 0) { fines += late; return late; }
    return 0;
  }
}
Array words = ["red", "blue", "silent", "winter", "river", "garden", "lost", "golden", "iron", "paper"];
Array shelf = [];
for (long i = 0; i < 240; i++) {
  shelf.add(new Book((String) words[i % 10] + " " + (String) words[(i / 10) % 10] + " " + (i / 100)));
}
Map members = {};
for (long i = 0; i < 150; i++) members["member" + i] = new Member("member" + i);
Map perWord = {};
long seed = 17;
long loans = 0;
long fines = 0;
long refused = 0;
for (long day = 0; day < 80000; day++) {
  for (long r = 0; r < 3; r++) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    Member m = (Member) members["member" + (seed % 150)];
    if (!m.free()) {
      if ((seed / 150) % 40 < day - m.since) fines += m.giveBack(day);
      continue;
    }
    Book b = (Book) shelf[(seed / 3000) % 240];
    if (b.out) { refused++; continue; }
    m.borrow(b, day);
    loans++;
    Array parts = b.title / " ";
    String first = (String) parts[0];
    Integer had = (Integer) perWord[first];
    long c = 1;
    if (had != null) c = (long) had + 1;
    perWord[first] = new Integer(c);
  }
}
Book most = (Book) shelf[0];
for (long i = 1; i < shelf.length(); i++) {
  Book b = (Book) shelf[i];
  if (b.loans > most.loans) most = b;
}
String perWordText = "";
for (long k = 0; k < words.length(); k++) {
  Integer c = (Integer) perWord[(String) words[k]];
  if (c != null) perWordText = perWordText + (String) words[k] + "=" + (long) c + ",";
}
Console.print("" + loans + ":" + fines + ":" + refused + ":" + most.title + ":" + most.loans + ":" +
              perWordText + "\n");
