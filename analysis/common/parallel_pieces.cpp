/*
 * Holds one process-wide piece runner, null until set, atomically so that threads can set and read
 * it.
 */
#include "analysis/common/parallel_pieces.h"

#include <atomic>

namespace objcount {

namespace {

std::atomic<PieceRunner> chosen_runner{nullptr};

}  // namespace

void set_piece_runner(PieceRunner chosen) { chosen_runner.store(chosen); }

PieceRunner piece_runner() { return chosen_runner.load(); }

}  // namespace objcount
