// The note beside an open dictation: while the kernel has a dictation open,
// its instruction part lives in the ".VFG" side file and its markers in
// memory, and the file itself holds only header and sound. The note
// ("<folder><base>.VFM") says which ".VFG" belongs to the dictation (its size
// and checksum) and holds the markers, so that the next open finds both again
// when the program ended without closing the dictation, or when the close
// could not write them back. A closed dictation has no note.
#pragma once

#include <cstdint>
#include <string>

namespace vl {

constexpr int kNoteMarkerBytes = 800;

struct TAdditionsNote {
    uint32_t partBytes = 0;  // the instruction part's bytes ("RIFF" to its end); 0: none
    uint32_t partSum = 0;    // its checksum (PartSum)
    uint8_t markers[kNoteMarkerBytes] = {};
};

// Checksum of the bytes of an instruction part; sum carries it over blocks
// (start with 0).
uint32_t PartSum(const void* bytes, size_t count, uint32_t sum = 0);

// The note's bytes, and the note from them: false for anything that is not
// a whole note (a short or changed file is no note).
std::string NoteBytes(const TAdditionsNote& note);
bool ParseNote(const std::string& bytes, TAdditionsNote& note);

// What the open of a dictation finds behind its sound data and beside it.
struct TAdditionsFound {
    bool partInFile = false;       // a "RIFF" header right behind the data
    bool partWholeInFile = false;  // ...with all the bytes it claims
    uint32_t filePartBytes = 0, filePartSum = 0;  // the whole part's size and checksum
    bool markersInFile = false;    // a marker block behind the whole part (or the data)
    bool noteValid = false;        // a whole note beside the dictation
    TAdditionsNote note;
    bool sideFileMatchesNote = false;  // the ".VFG" has the note's size and checksum
};

enum class TPartSource { None, File, SideFile };
enum class TMarkerSource { Zeros, File, Note };
struct TAdditionsChoice {
    TPartSource part = TPartSource::None;
    TMarkerSource markers = TMarkerSource::Zeros;
};

// Where the open takes the instruction part and the markers from:
// - a whole part in the file is the dictation's own, whatever lies beside it;
// - else the ".VFG" when the note names it (size and checksum);
// - else what is left of a cut-off part in the file, else none;
// - markers from the file's marker block; else from the note when the note
//   agrees with the part taken (the same part, or none on both sides); else zeros.
TAdditionsChoice ChooseAdditions(const TAdditionsFound& found);

// Reads the note of a dictation; false when there is no whole one. present
// (when given) tells whether a file of that name was there at all.
bool ReadNote(const std::string& notePath, TAdditionsNote& note, bool* present = nullptr);
// Writes the note whole and flushes it; false when it could not be written.
bool WriteNote(const std::string& notePath, const TAdditionsNote& note);
// Size and checksum of a file (the ".VFG"); false when it cannot be read.
bool FilePartSum(const std::string& path, uint32_t& bytes, uint32_t& sum);

}  // namespace vl
