// get_terms FILE: the words of a text file by frequency (varivuz/get_terms.h).
#include "varivuz/get_terms.h"

int main(int argc, char** argv) {
    if (argc != 2) return -1;
    return GetTermsOfFile(argv[1]);
}
