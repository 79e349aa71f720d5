#include "app/look_ahead.h"

#include <exception>
#include <new>
#include <utility>

#include <opencv2/core.hpp>

#include "app/sample_file.h"

namespace objcount {

namespace {

// Loads and analyses sample n in the given working set; never throws.
PreparedSample prepare_sample(int n, WorkingSet ws) {
  PreparedSample prepared;
  prepared.names = names_of_sample(n);
  prepared.ws = std::move(ws);
  try {
    if (!load_sample(prepared.names.Image_name, prepared.ws.Orig_image)) {
      return prepared;
    }
    if (!has_8bit_channels(prepared.ws.Orig_image)) {
      prepared.loading = Loading::not_8bit;
      return prepared;
    }
    prepared.loading = Loading::loaded;
    prepared.result = analyse_sample(prepared.ws);
  } catch (const std::bad_alloc&) {
    prepared.failure = "out of memory";
  } catch (const cv::Exception& error) {
    prepared.failure = error.err;
  } catch (const std::exception& error) {
    prepared.failure = error.what();
  }
  return prepared;
}

WorkingSet from_pool(LookAhead& ahead) {
  if (ahead.pool.empty()) return {};
  WorkingSet ws = std::move(ahead.pool.back());
  ahead.pool.pop_back();
  return ws;
}

void* prepare_on_worker(void* argument) {
  PendingSample& pending = *static_cast<PendingSample*>(argument);
  pending.prepared = prepare_sample(pending.n, std::move(pending.ws));
  return nullptr;
}

}  // namespace

void start_ahead(LookAhead& ahead, int n) {
  if (ahead.alone || n >= SAMPLE_COUNT) return;
  PendingSample& pending = ahead.pending[n];
  if (worker_running(pending.worker)) return;
  pending.n = n;
  pending.ws = from_pool(ahead);
  if (!start_worker(pending.worker, prepare_on_worker, &pending)) {
    // No thread to be had: the sample is prepared in its turn.
    ahead.alone = true;
    give_back(ahead, std::move(pending.ws));
  }
}

PreparedSample take(LookAhead& ahead, int n) {
  PendingSample& pending = ahead.pending[n];
  if (!worker_running(pending.worker)) {
    return prepare_sample(n, from_pool(ahead));
  }
  join_worker(pending.worker);
  return std::move(pending.prepared);
}

// Running short of memory, a reader reports a file it cannot read.
bool may_have_run_short(const PreparedSample& prepared) {
  return !prepared.failure.empty() || prepared.loading == Loading::not_loaded;
}

void go_alone(LookAhead& ahead) {
  stop_ahead(ahead);
  ahead.alone = true;
}

void give_back(LookAhead& ahead, WorkingSet&& ws) {
  if (ahead.alone) {
    release_working_set(ws);
    return;
  }
  ahead.pool.push_back(std::move(ws));
}

void stop_ahead(LookAhead& ahead) {
  for (PendingSample& pending : ahead.pending) {
    if (!worker_running(pending.worker)) continue;
    join_worker(pending.worker);
    release_working_set(pending.prepared.ws);
  }
  for (WorkingSet& ws : ahead.pool) release_working_set(ws);
  ahead.pool.clear();
}

LookAhead::~LookAhead() { stop_ahead(*this); }

}  // namespace objcount
