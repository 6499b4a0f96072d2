// sequence_admin -v db_dir -d db_name [-t table]... [-s name] [-n value]
// [-p | -g | -r]: lists (-g, the default), sets (-p) or removes (-r) the
// named sequence values of tables. Opens the database in logging mode and
// changes it in short transactions; a set or a removal refuses a volume that
// another process has open.
#include <db.h>
#include <unistd.h>

#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "qsm/reading_process.h"
#include "reru/rm_m.h"
#include "share/tool_stop.h"
#include "tools/valid_check.h"
#include "tools/volume_busy.h"

namespace {

// The parsed command.
struct T_SEQUENCE {
    int action_flag = 1;  // 1 list (GET_SEQ), 2 set (PUT_SEQ), 3 remove
    std::string db_dir;
    std::string db_name;
    // One entry per -t, in the order given. Left empty for a listing, it is filled by
    // get_table_names; a set or a removal needs exactly one entry.
    std::vector<std::string> table_names;
    std::string seq_name;
    // 0 stands for "no -n given". The option loop in main turns an entered 0 into 1, so a 0 that
    // reaches check_t_sequence can only be the default.
    std::uint32_t seq_val = 0;
};

const std::string kRule(46, '-');

void usage(const char* program) {
    std::cout << "Usage:" << program
              << " -v db_dir -d db_name [-t table_name [-t table_name]..] [-s seq. name] [-n seq. val] [-p] [-g] [-r]"
              << std::endl
              << "  -v,   Directory of quarvel db (=volume dir)" << std::endl
              << "  -d,   Database name " << std::endl
              << "  -t*,   table name" << std::endl
              << "  -s*,   Sequence name" << std::endl
              << "  -n*,   Sequence value" << std::endl
              << "  -p*,   put sequence value" << std::endl
              << "  -g*,   get sequence value" << std::endl
              << "  -r*,   remove sequence" << std::endl
              << std::endl
              << std::endl
              << "\t* = it is optional." << std::endl;
}

// The text as a signed decimal (no number reads 0), kept as unsigned 32-bit.
int check_t_sequence(const T_SEQUENCE& s) {
    // The checks run from what every action needs to what only a set needs, and the first failure
    // ends them with 1, upon which main prints the usage. 0 lets the command run.
    if (s.action_flag < 1 || s.action_flag > 3) {
        std::cout << "ERROR : the value of action_flag is '1','2' or '3'" << std::endl
                  << "        action_flag = " << s.action_flag << std::endl
                  << std::endl;
        return 1;
    }
    if (s.db_dir.empty()) {
        std::cout << "ERROR : database directory was not defined.." << std::endl << std::endl;
        return 1;
    }
    if (s.db_name.empty()) {
        std::cout << "ERROR : database name was not defined.." << std::endl << std::endl;
        return 1;
    }
    // Only a warning: the listing goes on and the value is ignored.
    if (s.action_flag == 1 && s.seq_val != 0)
        std::cout << "WARNING : sequence value was defined but it will be not used in this operation(GET_SEQ)"
                  << std::endl;
    // The checks below concern a set alone. For a removal the number of tables is checked later,
    // in OneTable::open_and_read.
    if (s.action_flag != 2) return 0;
    // The first condition that holds picks the message, so one run reports one problem even when
    // several arguments are missing.
    const char* error = nullptr;
    if (s.table_names.empty())
        error = "ERROR : table name was not defined..";
    else if (s.table_names.size() > 1)
        error = "ERROR : too many table names were defined..";
    else if (s.seq_name.empty())
        error = "ERROR : sequence name was not defined..";
    else if (s.seq_val == 0)
        error = "ERROR : sequence value was not defined..";
    if (error == nullptr) return 0;
    std::cout << error << std::endl << std::endl;
    return 1;
}

// Runs `step` in a transaction of its own: committed when it succeeds,
// aborted when it fails. The step's code, or the commit's.
int in_transaction(rm_m& rm, const std::function<int(DB_TXN*)>& step) {
    DB_TXN* txn = nullptr;
    int rc = rm.BeginXct(nullptr, &txn);
    if (rc != 0) return rc;
    // The step must not commit or abort the transaction itself, since it is ended here. The result
    // of the abort is dropped so that the caller gets the code that caused it.
    if ((rc = step(txn)) != 0) {
        rm.AbortXct(txn);
        return rc;
    }
    return rm.CommitXct(txn);
}

void print_msg(rm_m& rm, int rc) { std::cout << rm.err_msg(rc) << std::endl; }

// Fills s.table_names from the database for a listing without -t. It uses an rm_m of its own and
// closes the database again before get_sequence opens it in logging mode; 1 after a failure, with
// the message already printed.
int get_table_names(T_SEQUENCE& s) {
    rm_m rm;
    int rc = rm.OpenDatabase(s.db_name, s.db_dir, false);
    if (rc != 0) {
        print_msg(rm, rc);
        return 1;
    }
    if ((rc = rm.DescribeTable(s.table_names)) != 0) {
        print_msg(rm, rc);
        rm.CloseDatabase(s.db_dir);
        return 1;
    }
    if ((rc = rm.CloseDatabase(s.db_dir)) != 0) {
        print_msg(rm, rc);
        return 1;
    }
    return 0;
}

// Takes the command by non-const reference because the table names may be filled in here. Tables
// are printed as they are read, so a failure at the third table leaves the first two on the screen
// and returns 1.
int get_sequence(T_SEQUENCE& s) {
    if (s.table_names.empty() && get_table_names(s) != 0) return 1;
    rm_m rm;
    int rc = rm.OpenDatabase(s.db_name, s.db_dir, true);
    if (rc != 0) {
        std::cout << qsm_m::err_msg(rc) << std::endl;
        return 1;
    }
    const std::string equals(46, '=');
    std::cout << equals << std::endl
              << "QUARVEL Sequence Manager ver 1.0" << std::endl
              << equals << std::endl
              << " database name : [" << s.db_name << "]" << std::endl
              << kRule << std::endl;
    for (const std::string& table : s.table_names) {
        Q_TABLE_SCHEMA schema;
        Q_TABLEHandler handler;
        if ((rc = rm.OpenTable(nullptr, table, schema, handler)) != 0) {
            std::cout << qsm_m::err_msg(rc) << std::endl;
            rm.CloseDatabase(s.db_dir);
            return 1;
        }
        // Parallel lists: names[i] belongs to values[i]. Declared inside the loop, they start
        // empty for each table.
        std::vector<std::string> names;
        std::vector<std::uint32_t> values;
        rc = in_transaction(rm, [&](DB_TXN* txn) { return rm.AllSequence(txn, handler, names, values); });
        // The table is closed before either code is looked at, so a failed read does not leave it
        // open when the database is closed.
        const int crc = rm.CloseTable(handler);
        if (rc != 0 || crc != 0) {
            // When both the read and the close failed, the read's code is the one shown.
            print_msg(rm, rc != 0 ? rc : crc);
            rm.CloseDatabase(s.db_dir);
            return 1;
        }
        if (names.empty()) {
            std::cout << "  - table name : " << table << " (no sequence)" << std::endl;
        } else {
            std::cout << "  - table name : " << table << " (" << names.size() << " sequence(s))" << std::endl;
            for (std::size_t i = 0; i < names.size(); ++i)
                std::cout << "\t" << i + 1 << " : [" << names[i] << "] = [" << values[i] << "]" << std::endl;
        }
        std::cout << kRule << std::endl;
    }
    if ((rc = rm.CloseDatabase(s.db_dir)) != 0) {
        print_msg(rm, rc);
        return 1;
    }
    return 0;
}

// The one table of a set or remove, opened in logging mode; the old value
// read in a first transaction. 0 with `found`; 1 after a failure, with what
// was opened closed again.
struct OneTable {
    // Declared before schema and handler, so it is destroyed after them.
    rm_m rm;
    Q_TABLE_SCHEMA schema;
    Q_TABLEHandler handler;
    // True only between a successful OpenTable and close(); it tells close() whether there is a
    // table to close.
    bool table_open = false;
    // A reference, not a copy: the command must outlive this object, as it does in put_sequence
    // and remove_sequence.
    const T_SEQUENCE& s;
    explicit OneTable(const T_SEQUENCE& seq) : s(seq) {}

    int open_and_read(std::uint32_t& old_value, bool& found) {
        // Everything after this relies on table_names[0] being the one table meant.
        if (s.table_names.size() != 1) {
            std::cout << "Too many table names" << std::endl << std::endl;
            return 1;
        }
        // Comes before the open, so a refusal can return with nothing to close.
        if (valid_check::refuse_busy_volume(s.db_dir) != 0) return 1;
        int rc = rm.OpenDatabase(s.db_name, s.db_dir, true);
        if (rc != 0) {
            std::cout << qsm_m::err_msg(rc) << std::endl;
            return 1;
        }
        if ((rc = rm.OpenTable(nullptr, s.table_names[0], schema, handler)) != 0) {
            std::cout << qsm_m::err_msg(rc) << std::endl;
            rm.CloseDatabase(s.db_dir);
            return 1;
        }
        table_open = true;
        // Assumed present until the read below says otherwise; the lambda changes it through its
        // reference capture.
        found = true;
        rc = in_transaction(rm, [&](DB_TXN* txn) {
            const int g = rm.GetSequence(txn, handler, s.seq_name, old_value, false);
            // -4400 is the code for a sequence that is not there. It is turned into 0 so that the
            // transaction commits and the caller decides: a set then creates the sequence, a
            // removal stops. Any other code aborts and ends in fail().
            if (g == -4400) found = false;
            return g == -4400 ? 0 : g;
        });
        if (rc != 0) return fail(rc);
        return 0;
    }
    // Prints the message of the code and closes what is open: 1.
    int fail(int rc) {
        // A code of 0 closes without printing, for a caller that has already written its own
        // message.
        if (rc != 0) print_msg(rm, rc);
        close();
        return 1;
    }
    int close() {
        // Table first, then database, and the database is closed even if closing the table failed.
        // The table's code wins when both fail.
        int rc = table_open ? rm.CloseTable(handler) : 0;
        table_open = false;
        const int crc = rm.CloseDatabase(s.db_dir);
        return rc != 0 ? rc : crc;
    }
};

int put_sequence(const T_SEQUENCE& s) {
    OneTable t(s);
    std::uint32_t old_value = 0;
    bool found = false;
    if (t.open_and_read(old_value, found) != 0) return 1;
    // A second transaction, begun after the one that read the old value has ended.
    int rc = in_transaction(t.rm, [&](DB_TXN* txn) { return t.rm.SetSequence(txn, t.handler, s.seq_name, s.seq_val); });
    if (rc != 0) return t.fail(rc);
    // Success is announced only once the close has worked too. The new value is already committed
    // at this point, so a 1 from here does not mean that the set was undone.
    if ((rc = t.close()) != 0) {
        print_msg(t.rm, rc);
        return 1;
    }
    std::cout << "the job was finished sucessfully" << std::endl;
    // found and old_value date from before the set, so they tell a changed sequence from a newly
    // created one.
    if (found)
        std::cout << "seqence[" << s.seq_name << "] (in table[" << s.table_names[0] << "]) was chaned. [" << old_value
                  << "] ==> [" << s.seq_val << "]" << std::endl
                  << std::endl;
    else
        std::cout << "seqence[" << s.seq_name << ":" << s.seq_val << "] (in table[" << s.table_names[0]
                  << "]) was created." << std::endl
                  << std::endl;
    return 0;
}

int remove_sequence(const T_SEQUENCE& s) {
    OneTable t(s);
    std::uint32_t old_value = 0;
    bool found = false;
    if (t.open_and_read(old_value, found) != 0) return 1;
    // A missing sequence ends the run with status 1 and without a removal transaction; fail(0)
    // only closes, as the message is already out.
    if (!found) {
        std::cout << "sequenc[" << s.seq_name << "] was not found in table[" << s.table_names[0] << "]" << std::endl;
        return t.fail(0);
    }
    // Reached only when the first transaction found the sequence.
    int rc = in_transaction(t.rm, [&](DB_TXN* txn) { return t.rm.DelSequence(txn, t.handler, s.seq_name); });
    if (rc != 0) return t.fail(rc);
    if ((rc = t.close()) != 0) {
        print_msg(t.rm, rc);
        return 1;
    }
    std::cout << "the job was finished sucessfully" << std::endl
              << "seqence[" << s.seq_name << "] (in table[" << s.table_names[0] << "]) was removed." << std::endl
              << std::endl;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The shortest command that can pass has two arguments, with each value attached to its
    // option: -vDIR -dNAME makes argc 3.
    if (argc < 3) {
        usage(argv[0]);
        return 1;
    }
    T_SEQUENCE s;
    int c;
    while ((c = ::getopt(argc, argv, "v:d:t:s:n:pgr")) != -1) {
        switch (c) {
            case 'v': s.db_dir = optarg; break;
            case 'd': s.db_name = optarg; break;
            // Repeated -t options add up, while a repeated -v, -d, -s or -n keeps the last value.
            case 't': s.table_names.push_back(optarg); break;
            case 's': s.seq_name = optarg; break;
            case 'n': {
                // A signed decimal taken as unsigned 32-bit (-5 gives
                // 4294967291); a number 32 bits cannot hold either way would
                // be stored wrapped.
                long v = 0;
                // The limits span both readings of 32 bits, signed and unsigned, which is why the
                // number is read into a long before it is narrowed.
                if (valid_check::number_argument(optarg, "sequence value", INT32_MIN, UINT32_MAX, v) != 0) return 1;
                s.seq_val = static_cast<std::uint32_t>(v);
            }
                // Within those limits only an entered 0 becomes 0 after the cast, so no other
                // number is changed to 1.
                if (s.seq_val == 0) {
                    std::cout << "WARNING !! the value of sequence will be set '1' because it should be greather "
                                 "than zero"
                              << std::endl;
                    s.seq_val = 1;
                }
                break;
            // -p, -g and -r overwrite one another: with "-p -r" the last one counts and the run
            // removes.
            case 'p': s.action_flag = 2; break;
            case 'g': s.action_flag = 1; break;
            case 'r': s.action_flag = 3; break;
            default: break;  // reported by getopt
        }
    }
    if (check_t_sequence(s) != 0) {
        usage(argv[0]);
        return 1;
    }
    if (s.action_flag != 2 && s.action_flag != 3) {
        // A listing only reads (qsm/reading_process.h); a change installs the
        // stop with its in-use refusal.
        qsm_opens_only_to_read(true);
        tool_stop::Install();
    }
    // The result is the exit status: 0 when the whole action worked, otherwise 1.
    switch (s.action_flag) {
        case 2: return put_sequence(s);
        case 3: return remove_sequence(s);
        default: return get_sequence(s);
    }
}
