// 20,000 generated sentences of four to nine words built in a StringBuf, then split into
// sentences and words: the words counted, the sentences that end on the word they start with,
// a word said twice in a row, the longest sentence, and the sentences per first word.
Array vocab = ["alpha", "beta", "gamma", "delta", "echo", "fox", "golf", "hotel", "india", "juliet", "kilo", "lima"];
StringBuf text = new StringBuf();
long seed = 23;
for (long s = 0; s < 20000; s++) {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  long n = 4 + seed % 6;
  for (long k = 0; k < n; k++) {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    if (k > 0) text += " ";
    text += (String) vocab[(seed / 64) % 12];
  }
  text += ".";
}
String all = text;
Array sentences = all / ".";
Map firsts = {};
long echoes = 0;
long repeats = 0;
long longest = 0;
long wordsSeen = 0;
long count = sentences.length();
for (long i = 0; i < count; i++) {
  String s = (String) sentences[i];
  if (s.length() == 0) continue;
  Array ws = s / " ";
  long n = ws.length();
  wordsSeen += n;
  String first = (String) ws[0];
  if (first == (String) ws[n - 1]) echoes++;
  for (long k = 1; k < n; k++) {
    if ((String) ws[k] == (String) ws[k - 1]) repeats++;
  }
  if (s.length() > longest) longest = s.length();
  Integer had = (Integer) firsts[first];
  long c = 1;
  if (had != null) c = (long) had + 1;
  firsts[first] = new Integer(c);
}
StringBuf report = new StringBuf();
for (long v = 0; v < vocab.length(); v++) {
  String w = (String) vocab[v];
  Integer c = (Integer) firsts[w];
  if (c != null) report += w + "=" + (long) c + ",";
}
String r = report;
Console.print("" + wordsSeen + ":" + echoes + ":" + repeats + ":" + longest + ":" + r + "\n");
