// Transactions, checkpoints and log removal over the volume's environment.
// They exist only in logging mode; in concurrent-store mode BeginXct fails
// with -4230 and callers pass null transactions.
#include "qsm/qsm.h"

int qsm_m::BeginXct(DB_TXN* parent, DB_TXN** txn) {
    if (QDBH.dbenv == nullptr || txn == nullptr) return -4230;
    return QDBH.dbenv->txn_begin(QDBH.dbenv, parent, txn, 0) == 0 ? 0 : -4230;
}

int qsm_m::CommitXct(DB_TXN* txn) {
    if (txn == nullptr) return -4231;
    return txn->commit(txn, 0) == 0 ? 0 : -4231;
}

int qsm_m::AbortXct(DB_TXN* txn) {
    if (txn == nullptr) return EINVAL;
    return txn->abort(txn);
}

int qsm_m::CheckPoint() {
    if (QDBH.dbenv == nullptr) return EINVAL;
    return QDBH.dbenv->txn_checkpoint(QDBH.dbenv, 0, 0, DB_FORCE);
}

int qsm_m::CheckPointWhenDue(std::uint32_t kbyte, std::uint32_t minutes) {
    if (QDBH.dbenv == nullptr) return EINVAL;
    return QDBH.dbenv->txn_checkpoint(QDBH.dbenv, kbyte, minutes, 0);
}

int qsm_m::Log_Remove(const std::string&, bool force) {
    if (force) return CheckPoint();
    if (QDBH.dbenv == nullptr) return EINVAL;
    return QDBH.dbenv->log_archive(QDBH.dbenv, nullptr, DB_ARCH_REMOVE);
}
