/*
 * Hands a record's narrow text out as a new BSTR, reporting a null result as out of memory.
 */
#include "messaging/RecordProperties.h"

namespace vlmsg {

HRESULT PutText(BSTR* out, const std::string& value) {
    if (!out) return E_POINTER;
    *out = vlcom::AnsiToBstr(value);
    return *out ? S_OK : E_OUTOFMEMORY;
}

}  // namespace vlmsg
