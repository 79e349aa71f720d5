#pragma once
// An analysis given up part way, once the run no longer wants it: each
// strip of rows looks before it starts, and the analysis throws
// AnalysisAbandoned once its strips are done with.
//
//   Abandoning          what says whether the work is still wanted
//   AbandonWhen         the analyses this thread starts are given up once
//                       `test(context, n)` holds, for as long as it lives
//   abandoning_now      this thread's test, to be taken into the threads of
//                       a parallel loop
//   throw_if_abandoned  between the passes of an analysis

#include <exception>

namespace objcount {

struct Abandoning {
  const void* context = nullptr;
  int n = 0;
  bool (*test)(const void* context, int n) = nullptr;  // none: never

  bool holds() const { return test != nullptr && test(context, n); }
};

struct AnalysisAbandoned : std::exception {
  const char* what() const noexcept override { return "analysis abandoned"; }
};

struct AbandonWhen {
  explicit AbandonWhen(const Abandoning& abandoning);
  ~AbandonWhen();
  AbandonWhen(const AbandonWhen&) = delete;
  AbandonWhen& operator=(const AbandonWhen&) = delete;

 private:
  Abandoning before;
};

Abandoning abandoning_now();

inline void throw_if_abandoned(const Abandoning& abandoning) {
  if (abandoning.holds()) throw AnalysisAbandoned{};
}
inline void throw_if_abandoned() { throw_if_abandoned(abandoning_now()); }

}  // namespace objcount
