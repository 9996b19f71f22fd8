/*
 * Makes an AVI clip from a dictation's sound file and its .bmp picture by calling MakeAVIEx in an
 * external library that is loaded on first use. MakeVideoClip checks that both files exist,
 * measures the picture and records it in the shared picture list. It then hands a one-picture
 * request to CallMakeAVIEx, which binds the library through BindVideoLibrary and packs the names
 * into a SAFEARRAY. HandOnFile chooses which file goes out after that attempt. SetVideoLibraryPath
 * drops the bound library, so the next call loads it again from the new path.
 */
#include "recorder/modVideoClip.h"

#include "mediautil/video/BmpFormat.h"
#include "mediautil/video/PictureList.h"
#include "recorder/ApiSupport.h"
#include "recorder/NotSavedText.h"
#include "recorder/modHelper.h"
#include "recorder/modText.h"
#include "recorder/vleDictation.h"
#include "recorder/vleSeams.h"

#include <windows.h>
#include <oaidl.h>

#include <fstream>
#include <iterator>

namespace vlpc {

namespace {

using MakeAviExProc = int32_t(__stdcall*)(int32_t, const char*, const char*, const vl::video::TPictureListRecord*,
                                          char**);

// Empty means the default file in the program folder.
std::string g_libraryPath;
HMODULE g_library = nullptr;
MakeAviExProc g_makeAviEx = nullptr;
// Both lists start as one empty entry, the same state ResetPictureLists puts back.
std::vector<std::string> g_pictureNames{""};
std::vector<std::string> g_pictureTitles{""};

MakeAviExProc BindVideoLibrary() {
    // The bound export is cached, so the library is loaded again only after SetVideoLibraryPath
    // clears it.
    if (g_makeAviEx) return g_makeAviEx;
    std::string path = g_libraryPath.empty() ? ProgramFolder() + "\\VLTVideo.dll" : g_libraryPath;
    // A full path: the library is never taken from the current folder or the search path.
    if (!g_library) g_library = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    // If the load failed, the export stays null and CallMakeAVIEx returns -1.
    if (g_library)
        g_makeAviEx = reinterpret_cast<MakeAviExProc>(reinterpret_cast<void*>(GetProcAddress(g_library, "MakeAVIEx")));
    return g_makeAviEx;
}

}  // namespace

VideoClipPaths VideoClipPathsFor(const std::string& soundPath) {
    return {SideFilePath(soundPath, ".avi"), SideFilePath(soundPath, ".bmp")};
}

bool MeasureBitmapFile(const std::string& path, int32_t& width, int32_t& height) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    // The whole file is read and parsed; on failure width and height keep the values they had.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    vl::bmp::TBmpInfo info;
    if (!vl::bmp::ParseBmp(bytes.data(), bytes.size(), info)) return false;
    width = info.width;
    height = info.height;
    return true;
}

void SetVideoLibraryPath(const std::string& fullPath) {
    // Clearing both the handle and the export forces the next BindVideoLibrary to load from the
    // new path.
    if (g_library) FreeLibrary(g_library);
    g_library = nullptr;
    g_makeAviEx = nullptr;
    g_libraryPath = fullPath;
}

int32_t CallMakeAVIEx(const std::string& wav, const std::string& avi, const VideoClipRequest& request,
                      std::string* errorText) {
    MakeAviExProc make = BindVideoLibrary();
    if (!make) return -1;
    // These pointers point into request.pictures, so the request must outlive the call.
    std::vector<const char*> names;
    for (const std::string& p : request.pictures) names.push_back(p.c_str());
    SAFEARRAY array{};
    array.cDims = 1;
    array.cbElements = sizeof(char*);
    // The array only borrows the name pointers; nothing here allocates or frees its data.
    array.pvData = names.data();
    array.rgsabound[0].cElements = ULONG(names.size());
    vl::video::TPictureListRecord record{request.frameTime, int32_t(names.size()), request.height,
                                         request.width,     request.stretch,        &array};
    // A 256-character blank buffer is passed by address. Reading it back through c_str stops at
    // the first NUL, and trimming drops the unused blanks.
    std::string error(256, ' ');
    char* errorPtr = error.data();
    int32_t result = make(0, wav.c_str(), avi.c_str(), &record, &errorPtr);
    if (errorText) *errorText = TrimBlanks(std::string(error.c_str()));
    return result;
}

bool MakeVideoClip(std::string& soundPath) { return MakeVideoClip(soundPath, nullptr); }

bool MakeVideoClip(std::string& soundPath, std::string* errorText) {
    if (TrimBlanks(soundPath).empty() || !FileExists(soundPath)) return false;
    VideoClipPaths paths = VideoClipPathsFor(soundPath);
    if (TrimBlanks(paths.bmp).empty() || !FileExists(paths.bmp)) return false;
    g_pictureNames = {paths.bmp};
    VideoClipRequest request;
    request.pictures = g_pictureNames;
    // A picture that cannot be measured leaves the size at 0: the library
    // then takes the picture's own size.
    MeasureBitmapFile(paths.bmp, request.width, request.height);
    // Only a result of 0 counts as made, so a missing library (-1) also gives false.
    return CallMakeAVIEx(soundPath, paths.avi, request, errorText) == 0;
}

std::string HandOnFile(const std::string& soundPath) {
    std::string sound = soundPath, why;
    bool made = MakeVideoClip(sound, &why);
    VideoClipPaths paths = VideoClipPathsFor(soundPath);
    bool picture = FileExists(paths.bmp);
    // A dictation with its picture whose clip cannot be made goes on as its
    // sound file, and the user hears why the picture is not with it.
    if (!made && picture) Seams().files->ShowError(VideoClipNotMadeText(paths.avi, why, soundPath, IsGerman()));
    // For example, if memo.bmp is absent and memo.avi exists, the clip goes out. If memo.bmp is
    // present but the clip failed, memo.wav goes out even when an older memo.avi exists.
    return made || (!picture && FileExists(paths.avi)) ? paths.avi : soundPath;
}

void ResetPictureLists() {
    g_pictureNames = {""};
    g_pictureTitles = {""};
}

const std::vector<std::string>& PictureNames() { return g_pictureNames; }

}  // namespace vlpc
