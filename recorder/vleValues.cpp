/*
 * Holds the recorder's shared values and the seams through which core routines reach the display,
 * files, clip list and window; Seams() never returns a null member, because SetSeams replaces each
 * null argument with a default-constructed interface object.
 */
#include "recorder/vleValues.h"

#include "recorder/ClipList.h"
#include "recorder/vleSeams.h"

namespace vlpc {

VleValues vle;

namespace {
IStateDisplay g_noDisplay;
IFileView g_noFiles;
IClipList g_noClips;
IMainWindow g_noWindow;
VleSeams g_seams{&g_noDisplay, &g_noFiles, &g_noClips, &g_noWindow};
}  // namespace

VleSeams& Seams() { return g_seams; }

// Derives the next index from this list's own Entries() and the open dictation's path.
int IClipList::NextIndex(const std::string& openDictation) { return NextClipIndex(Entries(), openDictation); }

void SetSeams(IStateDisplay* display, IFileView* files, IClipList* clips, IMainWindow* window) {
    g_seams.display = display ? display : &g_noDisplay;
    g_seams.files = files ? files : &g_noFiles;
    g_seams.clips = clips ? clips : &g_noClips;
    g_seams.window = window ? window : &g_noWindow;
}

}  // namespace vlpc
