// A school's gradebook over 400 terms: 300 pupils (objects with a name, a house and an Array of
// their eight last marks, the oldest overwritten) sit one exam of a subject each term; a pupil's
// house is found by comparing its name with the houses' names, the houses' points and each
// subject's best pupil are kept in Maps keyed by the names, and the term's top pupil is the one
// with the highest average. The houses' points, the best pupils and a checksum are printed.
class Pupil {
  public String name; public String house; Array marks; long next; public long exams;
  public Pupil(String n, String h) {
    name = n; house = h; marks = [];
    for (long i = 0; i < 8; i++) marks.add(null);
    next = 0; exams = 0;
  }
  public void record(long mark) {
    marks[next] = new Integer(mark);
    next = (next + 1) % marks.length();
    exams++;
  }
  public long average() {
    long sum = 0;
    long n = 0;
    for (long i = 0; i < marks.length(); i++) {
      Integer m = (Integer) marks[i];
      if (m != null) { sum += (long) m; n++; }
    }
    if (n == 0) return 0;
    return sum / n;
  }
}
Array houses = ["Ashgrove", "Birchwood", "Cedarfell", "Dunmere"];
Array subjects = ["algebra", "botany", "chemistry", "drawing", "english", "french"];
Array first = ["Ada", "Ben", "Cleo", "Dev", "Eun", "Finn", "Gia", "Hal", "Ines", "Jon"];
Array pupils = [];
long seed = 23;
for (long i = 0; i < 300; i++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  String house = (String) houses[(seed / 11) % 4];
  pupils.add(new Pupil((String) first[i % 10] + "-" + i, house));
}
Map points = {};
Map bestIn = {};
Map bestMark = {};
long checksum = 0;
for (long term = 0; term < 400; term++) {
  String subject = (String) subjects[term % 6];
  long topAverage = -1;
  String top = "";
  for (long i = 0; i < pupils.length(); i++) {
    Pupil p = (Pupil) pupils[i];
    seed = (seed * 1103515245 + 12345) % 2147483648;
    long mark = 30 + (seed / 13) % 71;
    p.record(mark);
    long h = 0;
    for (long k = 0; k < houses.length(); k++) {
      if (p.house == (String) houses[k]) h = k;
    }
    String house = (String) houses[h];
    Integer had = (Integer) points[house];
    long sum = mark;
    if (had != null) sum = (long) had + mark;
    points[house] = new Integer(sum);
    Integer best = (Integer) bestMark[subject];
    if (best == null || mark > (long) best) {
      bestMark[subject] = new Integer(mark);
      bestIn[subject] = p.name;
    }
    long avg = p.average();
    if (avg > topAverage) { topAverage = avg; top = p.name; }
  }
  checksum = (checksum * 31 + topAverage + top.length()) % 1000000007;
}
String out = "";
for (long k = 0; k < houses.length(); k++) {
  String house = (String) houses[k];
  out = out + house + "=" + (long) (Integer) points[house] + ";";
}
for (long s = 0; s < subjects.length(); s++) {
  String subject = (String) subjects[s];
  out = out + subject + ":" + (String) bestIn[subject] + "/" + (long) (Integer) bestMark[subject] + ";";
}
Console.print(out + checksum + "\n");
