// get_terms FILE: the words of a text file by frequency (varivuz/get_terms.h).
#include <clocale>

#include "varivuz/get_terms.h"

int main(int argc, char** argv) {
    std::setlocale(LC_CTYPE, "");  // the words in the console's character set
    if (argc != 2) return -1;
    return GetTermsOfFile(argv[1]);
}
