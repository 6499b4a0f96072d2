// The reference side of the noun-recall benchmark: Lucene's Korean analyser
// (nori, Debian's liblucene8-java) with its default settings over the
// Korean help pages, one line a value.
//
// Usage: java -cp <lucene jars>:<classes> NoriNouns <ko.txt> <nouns.txt>
// Writes, one line per input line, the common and proper nouns (tags NNG,
// NNP) of Hangul only that nori gives, tab-separated; prints the bytes per
// second of the analysis (the second of two passes, after the JIT warmed up).
import java.io.BufferedWriter;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.List;
import org.apache.lucene.analysis.Analyzer;
import org.apache.lucene.analysis.TokenStream;
import org.apache.lucene.analysis.ko.KoreanAnalyzer;
import org.apache.lucene.analysis.ko.POS;
import org.apache.lucene.analysis.ko.tokenattributes.PartOfSpeechAttribute;
import org.apache.lucene.analysis.tokenattributes.CharTermAttribute;

public class NoriNouns {
  static boolean hangul(String s) {
    if (s.isEmpty()) return false;
    for (int i = 0; i < s.length(); i++) {
      char c = s.charAt(i);
      if (c < 0xAC00 || c > 0xD7A3) return false;
    }
    return true;
  }

  public static void main(String[] args) throws Exception {
    List<String> lines = Files.readAllLines(Paths.get(args[0]), StandardCharsets.UTF_8);
    Analyzer analyzer = new KoreanAnalyzer();
    StringBuilder out = new StringBuilder();
    long bytes = 0, nanos = 0;
    for (int pass = 0; pass < 2; pass++) {
      out.setLength(0);
      bytes = 0;
      long t0 = System.nanoTime();
      for (String line : lines) {
        bytes += line.getBytes(StandardCharsets.UTF_8).length + 1;
        try (TokenStream ts = analyzer.tokenStream("f", line)) {
          CharTermAttribute term = ts.addAttribute(CharTermAttribute.class);
          PartOfSpeechAttribute pos = ts.addAttribute(PartOfSpeechAttribute.class);
          ts.reset();
          boolean first = true;
          while (ts.incrementToken()) {
            POS.Tag tag = pos.getLeftPOS();
            String t = term.toString();
            if ((tag == POS.Tag.NNG || tag == POS.Tag.NNP) && hangul(t)) {
              if (!first) out.append('\t');
              out.append(t);
              first = false;
            }
          }
          ts.end();
        }
        out.append('\n');
      }
      nanos = System.nanoTime() - t0;
    }
    try (BufferedWriter w = Files.newBufferedWriter(Paths.get(args[1]), StandardCharsets.UTF_8)) {
      w.write(out.toString());
    }
    System.out.printf("nori: %d bytes in %.3f s, %.0f bytes/s%n", bytes, nanos / 1e9, bytes / (nanos / 1e9));
  }
}
