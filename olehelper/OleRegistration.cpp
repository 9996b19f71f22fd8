/*
 * Lists the three COM classes this library serves and the server record tying them to its type
 * library, so registry entries for any class can be derived from this one table.
 */
#include "olehelper/OleRegistration.h"

#include "olehelper/CClipBoardHelper.h"
#include "olehelper/COleGlobal.h"
#include "olehelper/COleHelper.h"
#include "olehelper/OleGlue32Ifaces.h"

namespace olehelper {

// Each entry pairs a class id with its versioned and version-independent ProgIDs and the factory
// that creates it; only OleGlobal is marked not programmable.
const ComClassInfo kComClasses[3] = {
    {.clsid = &CLSID_OleHelper,
     .progId = "OleHelper.OleHelper.1",
     .independentProgId = "OleHelper.OleHelper",
     .title = "OleHelper Class",
     .programmable = true,
     .create = &COleHelper::CreateInstance},
    {.clsid = &CLSID_ClipBoardHelper,
     .progId = "ClipBoardHelper.ClipBoardHelper.1",
     .independentProgId = "ClipBoardHelper.ClipBoardHelper",
     .title = "ClipBoardHelper Class",
     .programmable = true,
     .create = &CClipBoardHelper::CreateInstance},
    {.clsid = &CLSID_OleGlobal,
     .progId = "OleGlobal.OleGlobal.1",
     .independentProgId = "OleGlobal.OleGlobal",
     .title = "OleGlobal Class",
     .programmable = false,
     .create = &COleGlobal::CreateInstance},
};

// classCount must stay equal to the length of kComClasses, since the table is handed over as a
// bare pointer.
const vlcom::ComServer kOleGlue32Server = {.libId = &LIBID_MYOLEGLUE32Lib,
                                           .majorVersion = 1,
                                           .minorVersion = 0,
                                           .lcid = 1033,
                                           .classes = kComClasses,
                                           .classCount = 3,
                                           .versionKey = false};

// Fills in the library's own server record so callers need only the class and the module path.
std::vector<RegistryValue> ClassRegistration(const ComClassInfo& info, const std::string& modulePath) {
  return vlcom::ClassRegistration(kOleGlue32Server, info, modulePath);
}

}  // namespace olehelper
