// The experiment tool's command line and help text.
#include "lynx/lynx_usage.h"

#include <cstdlib>
#include <iostream>

#include "lynx/lynx_retrieval.h"
#include "share/console_text.h"

// Turns the command line into an action with its arguments and prints the version and help texts.
// Usage puts the action's values into a RedoUsage, while the engine directory, database name,
// database path and display section go into these globals, and the personalisation value goes into
// redo_alpha. It therefore has to run before the engine is started, which reads them. When Usage
// returns -1, the program shows the help and ends.
std::string QDir, DBName, DBDir, DISPLAY_SECTION;

// Letters and digits are interchangeable: b or 0 gives 0, e or 2 gives 2, p or 3 gives 3. Anything
// else gives 1, including the v that the help lists for Vector.
int RedoModel(char c) {
    switch (c) {
        case 'b':
        case '0': return 0;
        case 'e':
        case '2': return 2;
        case 'p':
        case '3': return 3;
        default: return 1;
    }
}

namespace {

// Reads the character after the dash, so -b becomes RedoModel('b'). Both tests come before arg[1]
// is used, and an argument shorter than two characters falls back to 1.
int modelOf(const char* arg) { return arg[0] != '\0' && arg[1] != '\0' ? RedoModel(arg[1]) : 1; }
// atoi gives 0 for text without leading digits, and a negative number wraps: -1 becomes
// 4294967295.
std::uint32_t number(const char* arg) { return static_cast<std::uint32_t>(std::atoi(arg)); }

}  // namespace

// Returns 0 when an action was recognised and -1 otherwise. The argument count is checked before
// each higher argv entry is read, so a new argument needs its count raised too. On -1 the globals
// and u may already be partly filled.
int Usage(int argc, char** argv, RedoUsage& u) {
    if (argc < 3) return -1;
    const std::string first = argv[1];
    // The extraction form has no database arguments and is recognised first. An engine directory
    // whose name begins with -e would therefore be taken for it.
    if (first.rfind("-e", 0) == 0) {
        if (argc < 7) return -1;
        const std::string kind = argv[2];
        if (kind.size() < 2 || (kind[1] != 'f' && kind[1] != 'd')) return -1;
        if (kind[1] == 'd' && argc < 8) return -1;
        u.m_action = kind[1] == 'f' ? LYNX_EXTRACT_FILE : LYNX_EXTRACT_PATTERN;
        u.m_inFile = argv[3];
        u.m_tagDelimiter = argv[4];
        u.m_outFile = argv[5];
        // In extraction m_maxDF carries the number of documents to copy, not a document frequency.
        u.m_maxDF = number(argv[6]);
        return 0;
    }
    if (argc < 5) return -1;
    QDir = argv[1];
    DBName = argv[2];
    DBDir = argv[3];
    const std::string action = argv[4];
    if (action.size() < 2) return -1;
    // Only the second character selects the action, so -t and -tables mean the same, and the first
    // character is not checked.
    switch (action[1]) {
        case 't': u.m_action = LYNX_TABLES; return 0;
        case 's':
            if (argc < 9) return -1;
            u.m_action = LYNX_SEARCH;
            u.m_tableName = argv[5];
            u.m_redoModel = modelOf(argv[6]);
            // An empty query argument leaves m_userQuery as it was and prints nothing.
            if (argv[7][0] != '\0') {
                u.m_userQuery = argv[7];
                std::cout << "userQuery:" << u.m_userQuery << std::endl;
            }
            DISPLAY_SECTION = argv[8];
            return 0;
        case 'f':
            if (argc < 8) return -1;
            u.m_action = LYNX_FILE;
            u.m_tableName = argv[5];
            u.m_redoModel = modelOf(argv[6]);
            u.m_inFile = argv[7];
            // A value of 0 means no pruning size was given: the action then keeps the one set when
            // the engine started.
            u.m_maxDF = argc == 9 ? number(argv[8]) : 0;
            u.m_section = argc == 10 ? argv[9] : "";
            return 0;
        case 'q':
            if (argc < 8) return -1;
            u.m_action = LYNX_FREQ;
            u.m_tableName = argv[5];
            u.m_section = argv[6];
            // Used as the lower bound of the scan: 1000 lists terms found in 1000 documents or
            // more.
            u.m_maxDF = number(argv[7]);
            return 0;
        case 'b':
            if (argc < 8) return -1;
            u.m_action = LYNX_BUILD;
            u.m_tableName = argv[5];
            // These two become the last two arguments of ReBuilding, in this order. The help calls
            // the first term df and the second pruning size.
            u.m_maxDF = number(argv[6]);
            u.m_minDF = number(argv[7]);
            return 0;
        case 'd':
            if (argc < 6) return -1;
            u.m_action = LYNX_DROP;
            u.m_tableName = argv[5];
            return 0;
        case 'h':
            if (argc < 13) return -1;
            u.m_action = LYNX_PLOVEX;
            u.m_inFile = argv[5];
            u.m_tagDelimiter = argv[6];
            u.m_tagDelimiter2 = argv[7];
            u.m_redoModel = modelOf(argv[8]);
            u.m_section = argv[9];
            u.m_indexType = argv[10];
            u.m_outFile = argv[11];
            u.m_outSection = argv[12];
            // The alpha is read only when argv has exactly 14 entries, one more than the action
            // requires; otherwise it is reset to 0. A value of 100 turns on personalised search in
            // builds that leave the choice to it.
            redo_alpha = argc == 14 ? std::atof(argv[13]) : 0;
            return 0;
        default: return -1;
    }
}

// Shown at the top of the help and again at each engine start, so it must not depend on an open
// database.
void PRINTVERSION() {
    const std::string stars(60, '*');
    std::cout << stars << "\n  quarvel_firelynx : QUARVEL retrieval experiment tool, version 0.1.2\n"
              << stars << std::endl;
}

void UsingHelp() {
    PRINTVERSION();
    const std::string sep(60, '-'), stars(60, '*');
    // The Korean sample word goes through ToConsole to suit the locale's character set, which
    // needs the setlocale call at the start of main. The rest of the text is plain ASCII and is
    // printed as it stands. A changed action or argument in Usage has to be changed here by hand,
    // as nothing links the two.
    std::cout
        << sep << "\nSYNOPSIS : QUARVELDir DBName DBDir [-tsfqb] ...\n"
        << sep
        << "\nQUARVELDIR : Directory of the installed QUARVEL \nDBName : DataBase Name\nDBDir : DataBase Directory\n"
        << sep << "\n"
        << "\t-t : table information\n\t\tex) quarvel_firelynx ~/quarvel BLUE ./volume -t\n"
        << sep << "\n"
        << "\t-s : search(retrieval) tables\n\t\ttable : tableName [-a:all table list]\n"
        << "\t\t[-bve] : -b:Boolean -v:Vector -e:VectorBoolean\n\t\tuser query : user query\n"
        << "\t\tsection : display secton name\n"
        << "\t\t\tex) quarvel_firelynx ~/quarvel BLUE ./volume -s -a -b TIK:" << ToConsole("정보") << " TIK\n"
        << sep << "\n"
        << "\t-f : File retreival\n\t\ttable : tableName [-a:all table list]\n"
        << "\t\t[-bve] : -b:Boolean -v:Vector -e:VectorBoolean\n\t\tqueryfile : query file name\n"
        << "\t\tsection : retrieval section name or none\n"
        << "\t\t\tex) quarvel_firelynx ~/quarvel BLUE ./volume -f -a -b queryfile.txt\n"
        << sep << "\n"
        << "\t-q : Document frequency retrieval\n\t\ttable_name : Table Name, [-a:all tables list] \n"
        << "\t\tsection_name : scanning section Name  \n\t\tDF : more than DF value \n"
        << "\t\t\tex) quarvel_firelynx ~/quarvel BLUE ./volume -q -a BASIC 1000\n"
        << sep << "\n"
        << "\t-b : Building summary-dbs\n\t\ttables: building tablename [-a:all tables list]\n"
        << "\t\tterm df:  \n\t\tpruning size:  \n"
        << "\t\t\tex) quarvel_firelynx ~/quarvel BLUE ./volume -b -a 1000 500\n"
        << sep << "\n"
        << "\t-d : drop the table of summary-dbs\n\t\ttables: delete tablename [-a:all tables list]\n"
        << "\t\t\tex) quarvel_firelynx ~/quarvel BLUE ./volume -d BLUE01\n"
        << sep << "\n"
        << "\t-h : PLOVEX retrieval\n\t\tin file : input file name\n\t\tdelimiter : Delimiter tag\n"
        << "\t\tdelimiter : Delimiter tag\n\t\t[-bve] : -b:Boolean -v:Vector -e:VectorBoolean\n"
        << "\t\tsection : section for Information Retrieval\n\t\tindexType :Indexing of Section \n"
        << "\t\tout file : output file name\n\t\tDID : DID section name\n\t\ti : personalized search mode\n"
        << "\t\t\tex)quarvel_firelynx ~/quarvel BLUE ./volume -h ./query_total <num> <quer> -v BASIC "
           "INDEX_BY_MA result.txt DID\n"
        << stars << "\n"
        << sep << "\nSYNOPSIS : [-e] [-fd]...\n"
        << sep << "\n"
        << "\t-e : Extracting documents tool\n\t\t[-fd] -f : filename and -d : directory name\n"
        << "\t\ttag : begining tag\n\t\toutput file : output file name\n\t\tDC : document counter\n"
        << "\t\t\tex) quarvel_firelynx -e -f TI.0001.doc @START TI.0001.1000.lynx 100\n"
        << "\t\t\tRedoLynx -e -d ./*.txt  @START TI.0001.1000.lynx 100\n"
        << stars << std::endl;
}
