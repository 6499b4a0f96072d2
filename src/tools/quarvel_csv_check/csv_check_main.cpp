// quarvel_csv_check FILES [FIELD_COUNT] [ENCODING]: reads CSV load files
// record by record with the CSV loader's reader before a bulk load and stops
// at the first record that has more fields than expected or cannot be
// converted, naming its line. Without a field count (or with 0) each file's
// first record sets the count for that file.
//
// Exit status: 0 when every file passed; 1 for the usage, a file that
// cannot be opened or fails, and a pattern that matches nothing.
#include <climits>
#include <iostream>
#include <string>
#include <vector>

#include "loader/csv_parser.h"
#include "share/Conversion.h"
#include "share/file_util.h"
#include "share/string_util.h"

namespace {

const std::string kDashes(61, '-');

void print_usage(bool bad_encoding) {
    std::cout << "Usage : quarvel_csv_check csv_file_lists [field_count] [encoding-type]\n\n";
    if (bad_encoding)
        std::cout << "        csv_filename  : csv filelists to parse\n"
                  << "                       ex) \"./data/*.csv\"\n"
                  << "        field_count   : the count of columns\n"
                  << "        encoding-type : default = 'euc-kr'\n\n";
    else
        std::cout << "        csv_file_lists : csv filelists to parse\n"
                  << "                         ex) \"./data/*.csv\"\n"
                  << "        field_count    : the count of columns\n"
                  << "        encoding-type  : default = 'euc-kr'\n\n";
    std::cout << std::flush;
}

std::string ordinal(int index) {
    if (index == 0) return "1st : ";
    if (index == 1) return "2nd : ";
    return std::to_string(index + 1) + "th : ";
}

// The reader's limit is the count itself: it refuses a record of more
// fields wherever the one too many stands.
int reader_limit(unsigned count) { return static_cast<int>(count); }

// Most fields a first record may have when it sets the file's count.
const unsigned kFirstRecordFields = 1024;

// False after the failure has been reported.
bool check_one_file(int index, const std::string& file, unsigned count, const std::string& encoding) {
    // A directory or unreadable file is told before the file's line.
    const bool readable = FileUtil::CheckInputFile(file, true) == 0;
    std::cout << ordinal(index) << "checking file[" << file << "]";
    CSVParser parser;
    if (!readable || parser.InitCSVParser(file, encoding) != 0) {
        std::cout << "\n\tERROR : failed open file[" << file << "]\n\n" << std::flush;
        return false;
    }
    unsigned line = 1;
    unsigned records = 0;
    std::vector<std::string> fields;
    auto failed = [&](int rc) {
        std::cout << "ERROR :: line_count = " << (rc == -1 ? parser.FailedLine() : line) << "\n" << std::flush;
        return false;
    };
    if (count == 0) {
        const int rc = parser.GetNextDocument(fields, line, reader_limit(kFirstRecordFields), encoding, "UTF-8");
        if (rc == CSVParser::NO_MORE_DOCUMENT) {
            std::cout << "  --> " << 0 << " document(s) checked successfully.\n\n";
            return true;
        }
        if (rc != 0) return failed(rc);
        count = static_cast<unsigned>(fields.size());
        records = 1;
    }
    std::cout << " , column(s) = " << count << "\n";
    for (;;) {
        const int rc = parser.GetNextDocument(fields, line, reader_limit(count), encoding, "UTF-8");
        if (rc == CSVParser::NO_MORE_DOCUMENT) break;
        if (rc != 0) return failed(rc);
        ++records;
    }
    std::cout << "      --> " << records << " document(s) checked successfully.\n\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        print_usage(false);
        return 1;
    }
    const std::string pattern = argv[1];
    unsigned count = 0;
    std::string encoding = "EUC-KR";
    // A count the reader's limit cannot hold would wrap into another count.
    auto read_count = [&](unsigned& n) {
        if (Conversion::ReadNumberInRange(std::string(argv[2]), n) && n <= static_cast<unsigned>(INT_MAX)) return true;
        std::cout << "ERROR : field count [" << argv[2] << "] is out of range" << std::endl;
        return false;
    };
    if (argc >= 4) {
        if (!read_count(count)) return 1;
        encoding = argv[3];
    } else if (argc == 3) {
        unsigned n = 0;
        if (!read_count(n)) return 1;
        if (n != 0) {
            count = n;
        } else {
            encoding = argv[2];
            if (encoding != "EUCKR" && encoding != "EUC-KR" && encoding != "UTF8" && encoding != "utf-8") {
                print_usage(true);
                return 1;
            }
        }
    }
    encoding = StringUtil::UpperCased(encoding);

    std::vector<std::string> files;
    if (pattern.find('*') != std::string::npos) {
        FileUtil().ExpandPathFile(pattern, files);
    } else {
        files.push_back(pattern);
    }
    if (files.empty()) {
        std::cout << "WARNING : There is no files to parse\n"
                  << "          CHECK [" << pattern << "]\n\n"
                  << std::flush;
        return 1;
    }
    std::cout << "\nTotal " << files.size() << " file(s) will be checked\n" << kDashes << "\n";
    for (size_t i = 0; i < files.size(); ++i)
        if (!check_one_file(static_cast<int>(i), files[i], count, encoding)) return 1;
    std::cout << kDashes << "\n"
              << "All files[" << files.size() << "] are checked successfully..\n\n"
              << std::flush;
    return 0;
}
