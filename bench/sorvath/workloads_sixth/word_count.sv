// A generated text of 60,000 words split into words and counted in a Map; the most frequent
// word, the number of distinct words and the longest run of one word.
Array vocab = ["the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "and", "runs", "far", "away"];
StringBuf text = new StringBuf();
long seed = 7;
for (long i = 0; i < 60000; i++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  if (i > 0) text += " ";
  text += (String) vocab[(seed / 16) % 12];
}
String all = text;
Array words = all / " ";
Map counts = {};
String best = "";
long bestCount = 0;
long run = 1;
long longestRun = 1;
long n = words.length();
for (long i = 0; i < n; i++) {
  String w = (String) words[i];
  Integer seen = (Integer) counts[w];
  long c = 1;
  if (seen != null) c = (long) seen + 1;
  counts[w] = new Integer(c);
  if (c > bestCount) { bestCount = c; best = w; }
  if (i > 0) {
    if (w == (String) words[i - 1]) run++;
    else run = 1;
    if (run > longestRun) longestRun = run;
  }
}
Console.print(best + ":" + bestCount + ":" + counts.size() + ":" + longestRun + "\n");
