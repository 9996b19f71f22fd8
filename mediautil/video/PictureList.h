// The picture list a caller hands to MakeAVIEx (PictureListRecord) and the
// rules for reading its names.
#pragma once

#include <windows.h>
#include <oaidl.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vl::video {

// 32-bit fields in this order; names leads through the array descriptor's
// data pointer to count addresses of zero-terminated 8-bit file names.
struct TPictureListRecord {
    int32_t frameTime;  // milliseconds per frame
    int32_t count;
    int32_t height;     // frame size in pixels
    int32_t width;
    int32_t stretch;    // 1: fit keeping the aspect ratio; any other value: unscaled
    const SAFEARRAY* names;
};
static_assert(offsetof(TPictureListRecord, names) == 20, "record layout is fixed by its callers");
static_assert(offsetof(SAFEARRAY, pvData) == 12, "array descriptor layout");

// More pictures than this in one clip is taken for a damaged record.
constexpr int32_t kMaxPictures = 100000;

// The names of the list, in order. False when the record cannot hold count
// names (no record, a count out of range, no array or data, an array with
// fewer elements than count) or a name is missing or empty.
bool ReadPictureNames(const TPictureListRecord* record, std::vector<std::string>& names);

}  // namespace vl::video
