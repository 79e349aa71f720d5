#include "app/look_ahead.h"

#include <exception>
#include <new>
#include <system_error>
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

}  // namespace

void start_ahead(LookAhead& ahead, int n) {
  if (ahead.alone || n >= SAMPLE_COUNT || ahead.pending[n].valid()) return;
  try {
    ahead.pending[n] =
        std::async(std::launch::async, prepare_sample, n, from_pool(ahead));
  } catch (const std::system_error&) {
    // No thread to be had: the sample is prepared in its turn.
    ahead.alone = true;
  }
}

PreparedSample take(LookAhead& ahead, int n) {
  if (!ahead.pending[n].valid()) return prepare_sample(n, from_pool(ahead));
  return ahead.pending[n].get();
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
  for (std::future<PreparedSample>& pending : ahead.pending) {
    if (pending.valid()) pending.get();
  }
  for (WorkingSet& ws : ahead.pool) release_working_set(ws);
  ahead.pool.clear();
}

}  // namespace objcount
