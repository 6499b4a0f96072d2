// The term listing of a text: characters normalised (punctuation and a
// fixed set of symbols to blanks, ASCII capitals to lower case), words split
// at blanks, words that begin with an ASCII letter or digit and words of the
// engine's Korean word lists (varivuz/word_lists.h) left out, and the rest
// printed with their frequencies, most frequent first: one line "COUNT WORD"
// each, equal counts in byte order of the words. The text is UTF-8; the
// words are printed in the console's character set (share/console_text.h).
//
// The small program get_terms (src/tools/get_terms) runs it on one file.
// Stateless; the report goes to the diagnostics sink's out stream.
#pragma once

#include <string>
#include <vector>

// In place: the byte pass, then every symbol of the list becomes three
// blanks.
void erase_special_chars(std::string& q_str);

// Prints the report of the text; rawTerms is not touched. Returns the
// number of lines printed (distinct words).
int GetTerms(std::string doc, std::vector<std::string>& rawTerms);

// The report of a whole file, read up to its first zero byte; 0, or -1 when
// the file cannot be opened or read whole.
int GetTermsOfFile(const std::string& path);
