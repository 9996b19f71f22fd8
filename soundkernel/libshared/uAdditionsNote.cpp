/*
 * Encodes, decodes and checks the note that records a dictation's side file and markers, and
 * decides where an open takes the instruction part and markers from. NoteBytes and ParseNote
 * convert between a note and its 820 bytes, with PartSum as the checksum for both the note and a
 * part. ReadNote and WriteNote move those bytes to and from disk. FilePartSum gives a side file's
 * size and sum for comparison with the note. ChooseAdditions then weighs what was found.
 */
#include "soundkernel/libshared/uAdditionsNote.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace vl {

namespace {

constexpr char kNoteId[8] = {'V', 'L', 'N', 'O', 'T', 'E', '0', '1'};
// id, part bytes, part checksum, markers, checksum of all before it
constexpr size_t kNoteBytes = 8 + 4 + 4 + kNoteMarkerBytes + 4;

void Put32(std::string& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<char>(v >> (8 * i)));
}
uint32_t Get32(const std::string& b, size_t at) {
    const auto* p = reinterpret_cast<const uint8_t*>(b.data() + at);
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace

uint32_t PartSum(const void* bytes, size_t count, uint32_t sum) {
    // CRC-32 (the common reflected polynomial).
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    const auto* p = static_cast<const uint8_t*>(bytes);
    // Inverting on entry and exit lets a call continue an earlier one: PartSum(b, n, PartSum(a,
    // m)) equals the sum of a followed by b.
    uint32_t c = ~sum;
    for (size_t i = 0; i < count; ++i) c = table[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

std::string NoteBytes(const TAdditionsNote& note) {
    std::string b(kNoteId, sizeof kNoteId);
    Put32(b, note.partBytes);
    Put32(b, note.partSum);
    b.append(reinterpret_cast<const char*>(note.markers), kNoteMarkerBytes);
    // The trailing sum covers the id, both part fields and the markers, so a change to any of them
    // fails ParseNote.
    Put32(b, PartSum(b.data(), b.size()));
    return b;
}

bool ParseNote(const std::string& bytes, TAdditionsNote& note) {
    if (bytes.size() != kNoteBytes || std::memcmp(bytes.data(), kNoteId, sizeof kNoteId) != 0) return false;
    // A file of the right size and id that was altered or only partly written is caught here.
    if (Get32(bytes, kNoteBytes - 4) != PartSum(bytes.data(), kNoteBytes - 4)) return false;
    note.partBytes = Get32(bytes, 8);
    note.partSum = Get32(bytes, 12);
    // Markers start at 16, after the id (8) and the two 32-bit fields.
    std::memcpy(note.markers, bytes.data() + 16, kNoteMarkerBytes);
    return true;
}

TAdditionsChoice ChooseAdditions(const TAdditionsFound& f) {
    TAdditionsChoice c;
    // Example: the file holds a cut-off part, and the note names a 5000-byte part that the ".VFG"
    // matches. The part then comes from SideFile, and the note's markers are taken because the
    // side file agrees.
    const bool noteNamesSideFile = f.noteValid && f.note.partBytes > 0 && f.sideFileMatchesNote;
    if (f.partInFile && f.partWholeInFile)
        c.part = TPartSource::File;
    else if (noteNamesSideFile)
        c.part = TPartSource::SideFile;
    else if (f.partInFile)
        c.part = TPartSource::File;  // what is left of it is all there is

    if (f.markersInFile) {
        c.markers = TMarkerSource::File;
    } else if (f.noteValid) {
        bool agrees = false;
        switch (c.part) {
            case TPartSource::SideFile: agrees = true; break;
            case TPartSource::File:
                // A whole part in the file agrees with the note only when its size and sum equal
                // the note's.
                agrees = f.partWholeInFile && f.note.partBytes == f.filePartBytes && f.note.partSum == f.filePartSum;
                break;
            case TPartSource::None: agrees = f.note.partBytes == 0; break;
        }
        if (agrees) c.markers = TMarkerSource::Note;
    }
    return c;
}

bool ReadNote(const std::string& notePath, TAdditionsNote& note, bool* present) {
    HANDLE h = CreateFileA(notePath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only ERROR_FILE_NOT_FOUND counts as absent; a file that exists but cannot be opened still
    // reports present.
    if (present) *present = h != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_NOT_FOUND;
    if (h == INVALID_HANDLE_VALUE) return false;
    // One byte more than a note lets a longer file read 821 bytes, which ParseNote rejects by
    // size.
    std::string bytes(kNoteBytes + 1, '\0');
    DWORD got = 0;
    const BOOL ok = ReadFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
    CloseHandle(h);
    if (!ok) return false;
    bytes.resize(got);
    return ParseNote(bytes, note);
}

bool WriteNote(const std::string& notePath, const TAdditionsNote& note) {
    // Written over the old note in place: a note that exists needs no new
    // room on a full disk.
    HANDLE h = CreateFileA(notePath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const std::string bytes = NoteBytes(note);
    DWORD put = 0;
    bool ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr) && put == bytes.size();
    // SetEndOfFile cuts off whatever an older, longer file held beyond the new 820 bytes.
    ok = ok && SetEndOfFile(h) && FlushFileBuffers(h);
    CloseHandle(h);
    return ok;
}

bool FilePartSum(const std::string& path, uint32_t& bytes, uint32_t& sum) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::vector<uint8_t> buf(65536);
    uint64_t total = 0;
    uint32_t s = 0;
    bool ok = true;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h, buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr)) {
            ok = false;
            break;
        }
        if (got == 0) break;
        // The sum is chained across 64 KiB blocks, giving the same result as one pass over the
        // whole file.
        s = PartSum(buf.data(), got, s);
        total += got;
    }
    CloseHandle(h);
    // The size must fit the note's 32-bit field; a larger file yields false.
    if (!ok || total > 0xFFFFFFFFu) return false;
    bytes = static_cast<uint32_t>(total);
    sum = s;
    return true;
}

}  // namespace vl
