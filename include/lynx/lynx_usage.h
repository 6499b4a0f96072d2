// The experiment tool's command line: positional arguments, the record
// that holds them, the help text and the version banner.
//
//   quarvel_firelynx ROOT DBNAME DBDIR -t|-s|-f|-q|-b|-d|-h ...
//   quarvel_firelynx -e -f|-d INPUT BEGINTAG OUTPUT LIMIT
#pragma once

#include <cstdint>
#include <string>

// Actions.
enum {
    LYNX_SEARCH = 0,
    LYNX_TABLES = 1,
    LYNX_FILE = 3,
    LYNX_FREQ = 4,
    LYNX_BUILD = 5,
    LYNX_DROP = 6,
    LYNX_PLOVEX = 100,
    LYNX_EXTRACT_FILE = 500,
    LYNX_EXTRACT_PATTERN = 501,
};

struct RedoUsage {
    int m_action = -1;
    int m_redoModel = 1;
    std::string m_userQuery;
    std::string m_inFile;
    std::string m_tagDelimiter;
    std::string m_tagDelimiter2;
    std::string m_section;
    std::string m_indexType;
    std::string m_outFile;
    std::string m_outSection;
    std::string m_tableName;
    std::uint32_t m_minDF = 0;
    std::uint32_t m_maxDF = 0;
};

// The installation root, database and volume of the run, and the section
// shown after a single query.
extern std::string QDir, DBName, DBDir, DISPLAY_SECTION;

// 0, or -1 when the command line names no known action with its arguments.
int Usage(int argc, char** argv, RedoUsage& usage);
void UsingHelp();
void PRINTVERSION();
// 'b'/'0' boolean, 'v'/'1' vector, 'e'/'2' vector-boolean, 'p'/'3' vector-AND;
// anything else vector.
int RedoModel(char c);
