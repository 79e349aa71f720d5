/*
 * Keeps one test per thread; a guard saves the one it replaces, so nested guards unwind in turn.
 */
#include "analysis/common/abandoning.h"

namespace objcount {

namespace {

thread_local Abandoning current;

}  // namespace

AbandonWhen::AbandonWhen(const Abandoning& abandoning) : before(current) {
  current = abandoning;
}

AbandonWhen::~AbandonWhen() { current = before; }

Abandoning abandoning_now() { return current; }

}  // namespace objcount
