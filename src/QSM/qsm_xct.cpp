// Transactions, checkpoints and log removal over the volume's environment.
// They exist only in logging mode; in concurrent-store mode BeginXct fails
// with -4230 and callers pass null transactions. AbortXct, CheckPoint and
// Log_Remove answer Berkeley DB's own codes; a null transaction or a volume
// that is not open answers the storage manager's code instead.
#include "qsm/qsm.h"
#include "qsm_codes.h"

int qsm_m::BeginXct(DB_TXN* parent, DB_TXN** txn) {
    if (QDBH.dbenv == nullptr || txn == nullptr) return -4230;
    return QDBH.dbenv->txn_begin(QDBH.dbenv, parent, txn, 0) == 0 ? 0 : -4230;
}

int qsm_m::CommitXct(DB_TXN* txn) {
    if (txn == nullptr) return -4231;
    const bool outermost = txn->parent == nullptr;
    if (txn->commit(txn, 0) != 0) return -4231;
    // Only now can a retrieval see what the transaction changed; a child's
    // changes are seen with its parent's commit.
    if (outermost && tables_changed_) mark_open_volume_changed();
    return 0;
}

int qsm_m::AbortXct(DB_TXN* txn) {
    if (txn == nullptr) return -4232;
    return txn->abort(txn);
}

int qsm_m::CheckPoint() {
    if (QDBH.dbenv == nullptr) return qsm_code::kBadArgument;
    return QDBH.dbenv->txn_checkpoint(QDBH.dbenv, 0, 0, DB_FORCE);
}

int qsm_m::CheckPointWhenDue(std::uint32_t kbyte, std::uint32_t minutes) {
    if (QDBH.dbenv == nullptr) return EINVAL;
    return QDBH.dbenv->txn_checkpoint(QDBH.dbenv, kbyte, minutes, 0);
}

int qsm_m::Log_Remove(const std::string&, bool force) {
    if (force) return CheckPoint();
    if (QDBH.dbenv == nullptr) return qsm_code::kBadArgument;
    return QDBH.dbenv->log_archive(QDBH.dbenv, nullptr, DB_ARCH_REMOVE);
}
