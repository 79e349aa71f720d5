#pragma once
// What the run says on standard error of each picture's level: the level
// a method found, so that the run can be repeated with it, and a hint
// where the background was most likely taken for an object, with the
// options that would separate it. Nothing the run writes changes.
//
//   tell_level_found             under a method, the picture's level
//   hint_at_background_counted   a region over half the picture, and the
//                                way out

#include "analysis/sample_analysis.h"
#include "app/sample_preparation.h"

namespace objcount {

void tell_level_found(const ObjectRule& rule, const PreparedSample& sample);
void hint_at_background_counted(const ObjectRule& rule,
                                const PreparedSample& sample,
                                bool pictures_named);

}  // namespace objcount
