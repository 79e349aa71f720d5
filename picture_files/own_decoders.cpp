/*
 * Recognises pictures by their first bytes and passes them to functions looked up by name in a
 * separately loaded module. Decoding and PNG encoding share one lookup result, made on first use
 * or ahead of time by the preloading call. Checking a file's first bytes does not load the module.
 */
#include "picture_files/own_decoders.h"

#include "picture_files/decoders_module.h"
#include "picture_files/signatures.h"
#include "picture_files/whole_file.h"
#include "support/module_file.h"

namespace objcount {

namespace {

using DecodePicture = int (*)(const char*, cv::Mat*, std::string*);
using EncodePng = int (*)(const cv::Mat*, std::vector<unsigned char>*,
                          std::string*);

struct LoadedDecoders {
  DecodePicture decode = nullptr;
  EncodePng encode_png = nullptr;
  std::string missing;  // why `decode` is null
};

// Loaded once, by the first thread to ask; the others wait for it.
const LoadedDecoders& loaded_decoders() {
  // A failed load is kept like a successful one, so later calls report the same reason and do not
  // try again.
  static const LoadedDecoders decoders = [] {
    LoadedDecoders loaded;
    loaded.decode = reinterpret_cast<DecodePicture>(module_entry(
        DECODERS_MODULE_FILE, DECODERS_MODULE_ENTRY, loaded.missing));
    // Without the decoder the encoder is not looked up, so `missing` keeps the first reason and
    // serves both callers. If only the encoder is absent, decoding still works.
    if (loaded.decode != nullptr) {
      loaded.encode_png = reinterpret_cast<EncodePng>(module_entry(
          DECODERS_MODULE_FILE, PNG_ENCODER_ENTRY, loaded.missing));
    }
    return loaded;
  }();
  return decoders;
}

}  // namespace

bool for_own_decoders(const char* name) {
  unsigned char head[8] = {};
  // A file shorter than a PNG's signature may still start as a JPEG does.
  if (!read_head(name, head, sizeof head) && !read_head(name, head, 4)) {
    return false;
  }
  return looks_like_jpeg(head, 3) || looks_like_png(head, sizeof head) ||
         looks_like_tiff(head, 4);
}

PictureRead read_with_own_decoders(const char* name, cv::Mat& picture,
                                   std::string& why) {
  const LoadedDecoders& decoders = loaded_decoders();
  if (decoders.decode == nullptr) {
    why = "the picture reader cannot be loaded (" + decoders.missing + ")";
    return PictureRead::refused;
  }
  // The entry point returns a plain int holding a PictureRead's number, so both sides must agree
  // on that enum's values.
  return static_cast<PictureRead>(decoders.decode(name, &picture, &why));
}

bool encode_png_with_own_codecs(const cv::Mat& picture,
                                std::vector<unsigned char>& png,
                                std::string& why) {
  const LoadedDecoders& decoders = loaded_decoders();
  if (decoders.encode_png == nullptr) {
    why = "the PNG writer cannot be loaded (" + decoders.missing + ")";
    return false;
  }
  return decoders.encode_png(&picture, &png, &why) != 0;
}

void load_own_decoders() { loaded_decoders(); }

}  // namespace objcount
