// Libraries that our programs and libraries load by name at run time (vendor
// libraries, the mail program's MAPI32.DLL, the common controls): a plain
// name is looked for in the loading program's folder and the system folders
// (and in folders the program added for this), never in the current folder,
// where anyone who can write a file could plant a library of that name.
#pragma once

#include <windows.h>

namespace vl {

// A name without a folder is searched as said above; a path (it holds "\",
// "/" or ":") loads exactly that file. Null when nothing loaded.
HMODULE LoadLibraryByName(const char* nameOrPath);

// The search of a system whose loader refuses the restricted search order:
// the loading program's folder, then the system folder, each by full path.
// LoadLibraryByName falls back to it by itself.
HMODULE LoadLibraryFromTrustedFolders(const char* name);

}  // namespace vl
