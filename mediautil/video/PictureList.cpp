/*
 * Copies the names of a picture list record into strings, in order; it rejects a record whose
 * count, array or any name cannot be read, and every false return leaves names empty.
 */
#include "mediautil/video/PictureList.h"

namespace vl::video {

bool ReadPictureNames(const TPictureListRecord* record, std::vector<std::string>& names) {
    names.clear();
    if (!record || record->count < 0 || record->count > kMaxPictures) return false;
    if (record->count == 0) return true;
    const SAFEARRAY* sa = record->names;
    if (!sa || !sa->pvData) return false;
    // The element count is compared only when the descriptor states at least one dimension.
    if (sa->cDims >= 1 && sa->rgsabound[0].cElements < ULONG(record->count)) return false;
    const char* const* list = static_cast<const char* const*>(sa->pvData);
    for (int32_t i = 0; i < record->count; ++i) {
        if (!list[i] || !*list[i]) {
            names.clear();
            return false;
        }
        names.emplace_back(list[i]);
    }
    return true;
}

}  // namespace vl::video
