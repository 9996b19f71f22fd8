/*
 * Walks an AVI file through a caller-supplied reader and records what each stream holds, plus any
 * fixes its audio lengths need. Run visits the top-level RIFF chunks (one "AVI ", then any
 * "AVIX"). Riff descends into hdrl and movi lists, Header and StreamList add one summary per strl,
 * and Movie counts data chunks into those summaries. All of them write into one shared TAviLayout,
 * and the header has to be walked before movie data so chunk ids can be matched to streams.
 * RepairAviBytes and RepairAviFile then apply the patches and the tail cut.
 */
#include "mediautil/video/AviRiff.h"

#include <windows.h>

#include <cstring>
#include <limits>

namespace vl::avi {

namespace {

// Each code equals Le32 of the same four bytes read from the file, because FourCC also packs the
// first character into the low byte.
constexpr uint32_t kRiff = FourCC("RIFF");
constexpr uint32_t kList = FourCC("LIST");
constexpr uint32_t kAvi = FourCC("AVI ");
constexpr uint32_t kAviX = FourCC("AVIX");
constexpr uint32_t kHdrl = FourCC("hdrl");
constexpr uint32_t kStrl = FourCC("strl");
constexpr uint32_t kMovi = FourCC("movi");
constexpr uint32_t kRec = FourCC("rec ");
constexpr uint32_t kAvih = FourCC("avih");
constexpr uint32_t kStrh = FourCC("strh");
constexpr uint32_t kAuds = FourCC("auds");

// Offsets inside the stream header (AVISTREAMHEADER).
constexpr uint64_t kStrhScale = 20, kStrhRate = 24, kStrhLength = 32, kStrhSampleSize = 44;
// The stream header is read only up to the end of dwSampleSize, so shorter strh chunks are
// refused.
constexpr uint32_t kStrhMinSize = 48;
constexpr uint64_t kAvihTotalFrames = 16;

uint32_t Le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

int HexDigit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class TWalker {
public:
    TWalker(const TReadAt& read, TAviLayout& layout) : read_(read), L_(layout) {}

    // Keeps only the first reason, so the innermost failure is what callers see; it returns false
    // so checks can be written as return Fail(...).
    bool Fail(const char* why) {
        if (L_.error.empty()) L_.error = why;
        return false;
    }

    // Calls fn(id, bodyOffset, size) for each chunk in [begin, end); a chunk
    // that runs past end makes the walk fail.
    template <class Fn>
    bool Chunks(uint64_t begin, uint64_t end, Fn fn) {
        uint64_t off = begin;
        while (off < end) {
            // Sizes are compared by subtracting from end, never by adding to off, so a size near 4
            // GiB cannot wrap past the bound.
            if (end - off < 8) return Fail("chunk header cut off");
            uint8_t h[8];
            if (!read_(off, h, 8)) return Fail("chunk header unreadable");
            uint32_t id = Le32(h), size = Le32(h + 4);
            uint64_t body = off + 8;
            // Example: with end 100 and body 60, a size of 41 fails; a size of 40 passes and the
            // next offset is 100, which ends the loop.
            if (size > end - body) return Fail("chunk runs past its parent");
            // A false from fn ends the walk without a new message, because fn has already called
            // Fail or passed one up from a nested walk.
            if (!fn(id, body, size)) return false;
            off = body + size + (size & 1);  // a missing pad byte at the very end is tolerated
        }
        return true;
    }

    bool ListType(uint64_t body, uint32_t size, uint32_t& type) {
        uint8_t t[4];
        if (size < 4 || !read_(body, t, 4)) return Fail("list without a type");
        type = Le32(t);
        return true;
    }

    bool Header(uint64_t begin, uint64_t end) {
        return Chunks(begin, end, [&](uint32_t id, uint64_t body, uint32_t size) {
            if (id == kAvih) {
                uint8_t v[4];
                // dwTotalFrames is taken only when avih is long enough to hold it; otherwise
                // totalFrames stays 0 and the walk goes on.
                if (size >= kAvihTotalFrames + 4 && read_(body + kAvihTotalFrames, v, 4)) L_.totalFrames = Le32(v);
                return true;
            }
            uint32_t type;
            if (id != kList) return true;
            if (!ListType(body, size, type)) return false;
            if (type != kStrl) return true;
            // Each strl appends one stream, so stream n is the n-th strl in the header, which is
            // the number that movi chunk ids carry.
            return StreamList(body + 4, body + size);
        });
    }

    bool StreamList(uint64_t begin, uint64_t end) {
        bool seen = false;
        bool ok = Chunks(begin, end, [&](uint32_t id, uint64_t body, uint32_t size) {
            // Only the first strh of a list counts; later ones and other chunks such as strf are
            // skipped.
            if (id != kStrh || seen) return true;
            if (size < kStrhMinSize) return Fail("stream header too short");
            uint8_t h[kStrhMinSize];
            if (!read_(body, h, sizeof h)) return Fail("stream header unreadable");
            TStreamSummary s;
            s.fccType = Le32(h);
            s.headerOffset = body;
            s.scale = Le32(h + kStrhScale);
            s.rate = Le32(h + kStrhRate);
            s.length = Le32(h + kStrhLength);
            s.sampleSize = Le32(h + kStrhSampleSize);
            L_.streams.push_back(s);
            seen = true;
            return true;
        });
        if (ok && !seen) return Fail("stream list without a header");
        return ok;
    }

    bool Movie(uint64_t begin, uint64_t end, bool inRecord) {
        return Chunks(begin, end, [&](uint32_t id, uint64_t body, uint32_t size) {
            if (id == kList) {
                uint32_t type;
                if (!ListType(body, size, type)) return false;
                // Only one level of rec is entered; a rec inside a rec, and any other list type,
                // is skipped whole.
                if (type == kRec && !inRecord) return Movie(body + 4, body + size, true);
                return true;
            }
            uint8_t c[4];
            std::memcpy(c, &id, 4);
            // The two leading characters are read as hexadecimal digits: "01wb" is stream 1 and
            // "1Fwb" is stream 31.
            int hi = HexDigit(c[0]), lo = HexDigit(c[1]);
            if (hi < 0 || lo < 0) return true;          // JUNK, ix## index chunks
            if (c[2] == 'p' && c[3] == 'c') return true;  // palette change, not a sample
            size_t n = size_t(hi * 16 + lo);
            // Streams have to be known already, which Riff ensures by refusing movi before hdrl in
            // the first RIFF chunk.
            if (n >= L_.streams.size()) return Fail("data chunk of a stream the header does not name");
            L_.streams[n].chunks++;
            L_.streams[n].bytes += size;
            return true;
        });
    }

    bool Riff(uint64_t begin, uint64_t end, bool first) {
        bool header = false;
        bool ok = Chunks(begin, end, [&](uint32_t id, uint64_t body, uint32_t size) {
            if (id != kList) return true;
            uint32_t type;
            if (!ListType(body, size, type)) return false;
            // Only the first hdrl of the first RIFF is walked, so an AVIX chunk never adds
            // streams.
            if (type == kHdrl && first && !header) {
                header = true;
                return Header(body + 4, body + size);
            }
            if (type == kMovi) {
                if (first && !header) return Fail("movie data before the header");
                // movi lists in AVIX chunks add to the same stream totals, so the expected lengths
                // cover the whole file.
                return Movie(body + 4, body + size, false);
            }
            return true;
        });
        if (ok && first && !header) return Fail("no header list");
        return ok;
    }

    void Run(uint64_t fileSize) {
        L_.fileSize = fileSize;
        uint64_t off = 0;
        bool first = true;
        // Each step needs 12 bytes for id, size and form; a shorter remainder, a non-RIFF chunk or
        // a wrong form ends the walk, and whatever follows becomes the tail checked below.
        while (fileSize - off >= 12) {
            uint8_t h[12];
            if (!read_(off, h, 12)) {
                Fail("file unreadable");
                return;
            }
            uint32_t id = Le32(h), size = Le32(h + 4), form = Le32(h + 8);
            if (id != kRiff) break;
            if (first ? form != kAvi : form != kAviX) break;
            // size has to cover the form code and fit in what follows the 8-byte header; fileSize
            // - off is at least 12 here, so the subtraction cannot wrap.
            if (size < 4 || size > fileSize - off - 8) {
                Fail("RIFF chunk runs past the end of the file");
                return;
            }
            uint64_t end = off + 8 + size;
            if (!Riff(off + 12, end, first)) return;
            // The clamp covers a pad byte missing at the end of the file; riffEnd marks where
            // trailing bytes start.
            off = std::min<uint64_t>(end + (size & 1), fileSize);
            L_.riffEnd = off;
            first = false;
        }
        if (first) {
            Fail("not an AVI file");
            return;
        }
        // The tail counts as zero only if every byte reads and is zero; a read failure keeps the
        // tail.
        if (L_.riffEnd < fileSize) {
            bool zero = true;
            uint8_t buf[4096];
            for (uint64_t p = L_.riffEnd; p < fileSize && zero;) {
                size_t n = size_t(std::min<uint64_t>(sizeof buf, fileSize - p));
                if (!read_(p, buf, n)) {
                    zero = false;
                    break;
                }
                for (size_t i = 0; i < n; ++i) zero = zero && buf[i] == 0;
                p += n;
            }
            L_.zeroTail = zero;
        }
        // Only audio streams with a fixed sample size are patched, and a sampleSize of 0 keeps the
        // stored length. Example: 80000 data bytes with sampleSize 2 want 40000, so a stored 2 is
        // patched and a stored 40000 is left as it is.
        for (const TStreamSummary& s : L_.streams) {
            if (s.fccType != kAuds || s.sampleSize == 0) continue;
            uint32_t want = s.ExpectedLength();
            if (want != s.length) L_.patches.push_back({s.headerOffset + kStrhLength, want});
        }
        // valid is set only here, after every step succeeded; each Fail above returns before
        // reaching it.
        L_.valid = true;
    }

private:
    const TReadAt& read_;
    TAviLayout& L_;
};

}  // namespace

uint32_t TStreamSummary::ExpectedLength() const {
    // Integer division drops a partial sample: 11180 bytes at 65 per sample give 172. A count
    // above 32 bits is clamped to the largest dwLength.
    uint64_t n = sampleSize ? bytes / sampleSize : chunks;
    return n > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : uint32_t(n);
}

TAviLayout InspectAvi(const TReadAt& read, uint64_t fileSize) {
    TAviLayout layout;
    TWalker(read, layout).Run(fileSize);
    if (!layout.valid) layout.patches.clear();
    return layout;
}

bool RepairAviBytes(std::vector<uint8_t>& bytes, std::string* error) {
    TReadAt read = [&](uint64_t off, void* buf, size_t n) {
        // Written so that off + n is never computed and cannot wrap for huge offsets.
        if (off > bytes.size() || n > bytes.size() - off) return false;
        std::memcpy(buf, bytes.data() + off, n);
        return true;
    };
    TAviLayout L = InspectAvi(read, bytes.size());
    if (!L.valid) {
        if (error) *error = L.error;
        return false;
    }
    for (const TLengthPatch& p : L.patches)
        for (int i = 0; i < 4; ++i) bytes[size_t(p.offset) + i] = uint8_t(p.value >> (8 * i));
    // Cutting at riffEnd removes only bytes found to be zero; nonzero trailing data is kept.
    if (L.zeroTail) bytes.resize(size_t(L.riffEnd));
    return true;
}

namespace {

bool Seek(HANDLE h, uint64_t off) {
    LARGE_INTEGER li;
    li.QuadPart = LONGLONG(off);
    return SetFilePointerEx(h, li, nullptr, FILE_BEGIN) != FALSE;
}

}  // namespace

bool RepairAviFile(const std::string& path, std::string* error) {
    // Opened with no sharing, so no other handle can open the file while it is inspected and
    // patched.
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (error) *error = "file cannot be opened";
        return false;
    }
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(h, &size) != FALSE;
    TReadAt read = [h](uint64_t off, void* buf, size_t n) {
        DWORD got = 0;
        // Each read seeks first, because the reader and the patch loop share one file pointer; a
        // short read counts as a failure.
        return Seek(h, off) && ReadFile(h, buf, DWORD(n), &got, nullptr) && got == n;
    };
    TAviLayout L;
    if (ok) {
        L = InspectAvi(read, uint64_t(size.QuadPart));
        ok = L.valid;
        if (!ok && error) *error = L.error;
    } else if (error) {
        *error = "file size unknown";
    }
    // When the walk failed, an empty list is iterated, so nothing is written.
    for (const TLengthPatch& p : ok ? L.patches : std::vector<TLengthPatch>{}) {
        uint8_t v[4] = {uint8_t(p.value), uint8_t(p.value >> 8), uint8_t(p.value >> 16), uint8_t(p.value >> 24)};
        DWORD put = 0;
        if (!Seek(h, p.offset) || !WriteFile(h, v, 4, &put, nullptr) || put != 4) {
            ok = false;
            if (error) *error = "stream header cannot be written";
            break;
        }
    }
    // The file is cut only after all patches are written; SetEndOfFile cuts at the current
    // pointer, which Seek has just placed at riffEnd.
    if (ok && L.zeroTail && !(Seek(h, L.riffEnd) && SetEndOfFile(h))) {
        ok = false;
        if (error) *error = "file cannot be shortened";
    }
    // A failed close makes the result false even when the repair itself succeeded.
    if (!CloseHandle(h)) ok = false;
    return ok;
}

}  // namespace vl::avi
