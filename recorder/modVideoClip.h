// The video clip of a dictation: its sound file and its picture (the same
// name with .bmp) made into an AVI of the same name by VLTVideo.dll, which is
// bound by name from the program's folder at first use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vlpc {

struct VideoClipPaths {
    std::string avi;
    std::string bmp;
};
// The clip and picture beside a sound file: its name with the extension
// changed, as every side file of a dictation.
VideoClipPaths VideoClipPathsFor(const std::string& soundPath);

// Width and height in pixels of a .bmp file; false when it is no picture.
bool MeasureBitmapFile(const std::string& path, int32_t& width, int32_t& height);

// The picture list handed to MakeAVIEx: one picture shown for 5 s frames,
// stretched into a frame of the picture's own size.
struct VideoClipRequest {
    int32_t frameTime = 5000;
    int32_t height = 0;
    int32_t width = 0;
    int32_t stretch = 1;
    std::vector<std::string> pictures;
};

// Makes the clip when the sound file and its picture exist; true when the
// library made it.
bool MakeVideoClip(std::string& soundPath);
// The same; errorText gets the library's words when it could not make the clip.
bool MakeVideoClip(std::string& soundPath, std::string* errorText);

// The file that hands a closed dictation on (mail, drag-out): the clip made
// now when the dictation has its picture, a clip of its name when it has
// none, else the sound file. A clip that cannot be made now is never
// replaced by an older one of the same name, and the user is told why the
// sound file goes without its picture.
std::string HandOnFile(const std::string& soundPath);

// Picture lists of the send path, reset to one empty entry before each send.
void ResetPictureLists();
const std::vector<std::string>& PictureNames();

// Where VLTVideo.dll is loaded from ("" puts the program's folder back).
void SetVideoLibraryPath(const std::string& fullPath);
// MakeAVIEx of the bound library for a request; -1 when the library or its
// export is missing. errorText gets the library's message.
int32_t CallMakeAVIEx(const std::string& wav, const std::string& avi, const VideoClipRequest& request,
                      std::string* errorText = nullptr);

}  // namespace vlpc
