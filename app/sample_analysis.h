#pragma once

#include <opencv2/core.hpp>

#include "analysis/centroids.h"
#include "analysis/labelling.h"
#include "app/working_set.h"
#include "report/reports.h"

namespace objcount {

// What the analysis keeps from one sample to the next: the centre table
// and the fill's queue, whose storage is reused.
struct AnalysisTables {
  GravityTable Gravity{};
  FillQueue fill_queue;
};

// Runs every analysis stage on the loaded sample (8-bit channels), from
// creating its working images to the centre marks, and writes its lines to
// both reports. At the label limit it returns limit_reached with nothing of
// the sample written.
LabellingOutcome analyse_and_report(WorkingSet& ws, const char* Image_name,
                                    const cv::Scalar& color, Reports& reports,
                                    AnalysisTables& tables);

}  // namespace objcount
