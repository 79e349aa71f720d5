#pragma once

#include <opencv2/core.hpp>

namespace objcount {

// The images of one sample, all of the loaded picture's size. The
// threshold writes the label image directly, and the centroids come from
// sums over it, so no red plane, thresholded copy or one-label mask is
// kept: each would be written and never read.
//
// A working set has one owner at a time, the stage or the save that holds
// it: it can be moved, never copied, since a copy would share its pixels.
struct WorkingSet {
  cv::Mat Orig_image;        // as read from the file, 8-bit channels
  cv::Mat FinalLabel_image;  // one channel: the label image
  cv::Mat Result_image;      // three channels: the annotated picture
  // Under region rules, for the windows: every region before the rules,
  // numbered as the analysis's verdicts are (32-bit); empty otherwise.
  cv::Mat Components_image;

  WorkingSet() = default;
  WorkingSet(WorkingSet&&) = default;
  WorkingSet& operator=(WorkingSet&&) = default;
  WorkingSet(const WorkingSet&) = delete;
  WorkingSet& operator=(const WorkingSet&) = delete;
  ~WorkingSet() = default;
};

// A header of `type` over the first bytes of `owner`'s pixels, which it
// keeps alive as a copy of `owner` would: the library's headers share
// their pixels by the count in `u`.
inline cv::Mat view_of_pixels(const cv::Mat& owner, int type) {
  cv::Mat view(owner.size(), type, owner.data);
  if (owner.u != nullptr) {
    CV_XADD(&owner.u->refcount, 1);
    view.u = owner.u;
  }
  return view;
}

// Where nothing reads the original once it is analysed, the result
// picture is painted over it: the memory of one picture less to be taken
// fresh from the system, and cleared by it, for each sample. A picture
// of three 8-bit channels holds the result pixel for pixel; one of two or
// more 16-bit channels holds it in its first half, painted once nothing
// reads the picture any more. Others keep a result of their own.
inline void paint_result_over_original(WorkingSet& working_set) {
  const cv::Mat& picture = working_set.Orig_image;
  if (picture.type() == CV_8UC3) {
    working_set.Result_image = picture;
  } else if (picture.depth() == CV_16U && picture.channels() >= 2 &&
             picture.isContinuous()) {
    working_set.Result_image = view_of_pixels(picture, CV_8UC3);
  }
}

// Releases the images, Orig_image first.
inline void release_working_set(WorkingSet& working_set) {
  working_set.Orig_image.release();
  working_set.FinalLabel_image.release();
  working_set.Result_image.release();
  working_set.Components_image.release();
}

}  // namespace objcount
