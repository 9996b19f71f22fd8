/*
 * Makes an MS ADPCM encoder available through the Audio Compression Manager. On first use Probe
 * asks the ACM whether 16-bit PCM can be converted to MS ADPCM; if not, it registers DriverProc as
 * a function driver local to this process and asks again. DriverProc answers the driver and
 * format-tag details and the stream open, size, convert and close messages; each open stream is a
 * heap Stream holding a TMsAdpcmEncoder, whose pointer lives in the stream instance's dwDriver
 * from open until close. g_probe runs Probe once per process, and EnsureMsAdpcmEncoder and
 * PlatformEncodesMsAdpcm report its two results.
 */
#include "mediautil/converter/MsAdpcmDriver.h"

#include "mediautil/converter/MsAdpcmEncoder.h"

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace vl {

namespace {

// The driver side of the ACM protocol, as the ACM documentation lays it out.
constexpr UINT kAcmdmBase = DRV_USER + 0x2000;
constexpr UINT kDriverDetails = kAcmdmBase + 10;
constexpr UINT kFormatTagDetails = kAcmdmBase + 25;
constexpr UINT kFormatDetails = kAcmdmBase + 26;
constexpr UINT kStreamOpen = kAcmdmBase + 76;
constexpr UINT kStreamClose = kAcmdmBase + 77;
constexpr UINT kStreamSize = kAcmdmBase + 78;
constexpr UINT kStreamConvert = kAcmdmBase + 79;
constexpr UINT kStreamReset = kAcmdmBase + 80;
constexpr UINT kStreamPrepare = kAcmdmBase + 81;
constexpr UINT kStreamUnprepare = kAcmdmBase + 82;

// Read through a cast of the message's first parameter, so field order and sizes must follow the
// layout the ACM passes.
struct DrvStreamInstance {
    DWORD cbStruct;
    LPWAVEFORMATEX pwfxSrc;
    LPWAVEFORMATEX pwfxDst;
    LPWAVEFILTER pwfltr;
    DWORD_PTR dwCallback;
    DWORD_PTR dwInstance;
    DWORD fdwOpen;
    DWORD fdwDriver;
    DWORD_PTR dwDriver;
    HACMSTREAM has;
};

// Only the source and destination pointers and lengths and fdwConvert are read; the two Used
// fields are written back.
struct DrvStreamHeader {
    DWORD cbStruct;
    DWORD fdwStatus;
    DWORD_PTR dwUser;
    LPBYTE pbSrc;
    DWORD cbSrcLength;
    DWORD cbSrcLengthUsed;
    DWORD_PTR dwSrcUser;
    LPBYTE pbDst;
    DWORD cbDstLength;
    DWORD cbDstLengthUsed;
    DWORD_PTR dwDstUser;
    DWORD fdwConvert;
    // further fields belong to the ACM
};

// fdwSize tells which length the caller gave; the other one is filled in.
struct DrvStreamSize {
    DWORD cbStruct;
    DWORD fdwSize;
    DWORD cbSrcLength;
    DWORD cbDstLength;
};

struct DrvOpenDesc {
    DWORD cbStruct;
    FOURCC fccType;
    FOURCC fccComp;
    DWORD dwVersion;
    DWORD dwFlags;
    DWORD dwError;
};

// frameBytes is one 16-bit PCM frame: 2 bytes per channel, so 4 for stereo.
struct Stream {
    TMsAdpcmEncoder encoder;
    int frameBytes;
};

// PCM 16 bit in, MS ADPCM out, same rate and channels (1 or 2).
bool Supported(const WAVEFORMATEX* s, const WAVEFORMATEX* d) {
    if (!s || !d) return false;
    if (s->wFormatTag != WAVE_FORMAT_PCM || s->wBitsPerSample != 16) return false;
    if (d->wFormatTag != WAVE_FORMAT_ADPCM || d->wBitsPerSample != 4) return false;
    if (s->nChannels != d->nChannels || s->nChannels < 1 || s->nChannels > 2) return false;
    if (s->nSamplesPerSec != d->nSamplesPerSec) return false;
    // Mono needs more than 8 bytes per block: 8 is refused, 9 passes.
    if (d->nBlockAlign <= 7 * d->nChannels + 1) return false;
    // The extra bytes must name the standard seven coefficient pairs.
    if (d->cbSize < 32) return false;
    // The extra bytes follow the header directly as little-endian 16-bit values: samples per
    // block, coefficient count, then the pairs, 4 + 7 × 4 = 32 bytes.
    const auto* extra = reinterpret_cast<const uint8_t*>(d + 1);
    auto le16 = [](const uint8_t* p) { return int16_t(p[0] | (p[1] << 8)); };
    int spb = le16(extra);
    // Must equal what the encoder derives, so the declared samples per block match how EncodeBlock
    // fills each block.
    if (spb != TMsAdpcmEncoder::SamplesPerBlockFor(d->nChannels, d->nBlockAlign)) return false;
    if (le16(extra + 2) != TMsAdpcmEncoder::kCoefCount) return false;
    for (int k = 0; k < TMsAdpcmEncoder::kCoefCount; ++k)
        if (le16(extra + 4 + 4 * k) != TMsAdpcmEncoder::kCoef1[k] ||
            le16(extra + 6 + 4 * k) != TMsAdpcmEncoder::kCoef2[k])
            return false;
    return true;
}

// Copies at most cap - 1 characters and always terminates, so a longer name is cut.
void CopyName(WCHAR* to, size_t cap, const wchar_t* from) {
    size_t n = std::min(cap - 1, wcslen(from));
    std::memcpy(to, from, n * sizeof(WCHAR));
    to[n] = 0;
}

// Fills a complete local struct and copies back only as many bytes as the caller's cbStruct
// allows, capped at our own size, so a smaller caller structure is not overrun.
LRESULT DriverDetails(ACMDRIVERDETAILSW* out) {
    ACMDRIVERDETAILSW d{};
    d.cbStruct = std::min<DWORD>(out->cbStruct, sizeof d);
    d.fccType = ACMDRIVERDETAILS_FCCTYPE_AUDIOCODEC;
    d.vdwACM = 0x03320000;
    d.vdwDriver = 0x01000000;
    d.fdwSupport = ACMDRIVERDETAILS_SUPPORTF_CODEC | ACMDRIVERDETAILS_SUPPORTF_LOCAL;
    // Two tags: PCM at index 0 and ADPCM at index 1, as FormatTagDetails numbers them.
    d.cFormatTags = 2;
    CopyName(d.szShortName, ACMDRIVERDETAILS_SHORTNAME_CHARS, L"VL MS-ADPCM");
    CopyName(d.szLongName, ACMDRIVERDETAILS_LONGNAME_CHARS, L"Verolan MS ADPCM encoder");
    std::memcpy(out, &d, d.cbStruct);
    return MMSYSERR_NOERROR;
}

LRESULT FormatTagDetails(ACMFORMATTAGDETAILSW* t, DWORD flags) {
    DWORD index;
    switch (flags & ACM_FORMATTAGDETAILSF_QUERYMASK) {
    case ACM_FORMATTAGDETAILSF_INDEX: index = t->dwFormatTagIndex; break;
    case ACM_FORMATTAGDETAILSF_FORMATTAG:
        if (t->dwFormatTag == WAVE_FORMAT_PCM) index = 0;
        else if (t->dwFormatTag == WAVE_FORMAT_ADPCM) index = 1;
        else return ACMERR_NOTPOSSIBLE;
        break;
    // The ADPCM format with its 32 extra bytes is the larger of the two.
    case ACM_FORMATTAGDETAILSF_LARGESTSIZE: index = 1; break;
    default: return MMSYSERR_NOTSUPPORTED;
    }
    // Only an index query can reach here with an index above 1.
    if (index > 1) return ACMERR_NOTPOSSIBLE;
    t->dwFormatTagIndex = index;
    t->dwFormatTag = index ? WAVE_FORMAT_ADPCM : WAVE_FORMAT_PCM;
    t->cbFormatSize = index ? sizeof(WAVEFORMATEX) + 32 : sizeof(PCMWAVEFORMAT);
    t->fdwSupport = ACMDRIVERDETAILS_SUPPORTF_CODEC;
    t->cStandardFormats = 0;
    CopyName(t->szFormatTag, ACMFORMATTAGDETAILS_FORMATTAG_CHARS, index ? L"Microsoft ADPCM" : L"PCM");
    return MMSYSERR_NOERROR;
}

LRESULT StreamOpen(DrvStreamInstance* si) {
    if (!Supported(si->pwfxSrc, si->pwfxDst)) return ACMERR_NOTPOSSIBLE;
    // A query-only open is checked but allocates nothing, so its dwDriver stays as the ACM gave
    // it.
    if (si->fdwOpen & ACM_STREAMOPENF_QUERY) return MMSYSERR_NOERROR;
    auto* s = new (std::nothrow) Stream{TMsAdpcmEncoder(si->pwfxDst->nChannels, si->pwfxDst->nBlockAlign),
                                        2 * si->pwfxDst->nChannels};
    if (!s) return MMSYSERR_NOMEM;
    // StreamConvert reads this pointer and kStreamClose deletes it.
    si->dwDriver = reinterpret_cast<DWORD_PTR>(s);
    return MMSYSERR_NOERROR;
}

LRESULT StreamSize(DrvStreamInstance* si, DrvStreamSize* sz) {
    const WAVEFORMATEX* d = si->pwfxDst;
    // PCM bytes of one full block: samples per block × 2 bytes × channels.
    const DWORD blockPcm = DWORD(TMsAdpcmEncoder::SamplesPerBlockFor(d->nChannels, d->nBlockAlign)) * 2 * d->nChannels;
    if (sz->fdwSize == ACM_STREAMSIZEF_SOURCE) {
        // Room for every block the source can give, a short last one included.
        sz->cbDstLength = (sz->cbSrcLength + blockPcm - 1) / blockPcm * d->nBlockAlign;
        return sz->cbDstLength ? MMSYSERR_NOERROR : ACMERR_NOTPOSSIBLE;
    }
    if (sz->fdwSize == ACM_STREAMSIZEF_DESTINATION) {
        // Rounds down, so only whole destination blocks count.
        sz->cbSrcLength = sz->cbDstLength / d->nBlockAlign * blockPcm;
        return sz->cbSrcLength ? MMSYSERR_NOERROR : ACMERR_NOTPOSSIBLE;
    }
    return MMSYSERR_INVALFLAG;
}

LRESULT StreamConvert(DrvStreamInstance* si, DrvStreamHeader* h) {
    auto* s = reinterpret_cast<Stream*>(si->dwDriver);
    if (!s) return MMSYSERR_INVALHANDLE;
    const int spb = s->encoder.SamplesPerBlock();
    // Trailing bytes shorter than one frame are never reported as used.
    const DWORD frames = h->cbSrcLength / s->frameBytes;
    DWORD blocks = frames / spb;
    DWORD rest = frames % spb;
    // With block alignment asked for, a partial block stays with the caller.
    const bool partial = rest && !(h->fdwConvert & ACM_STREAMCONVERTF_BLOCKALIGN);
    const DWORD room = h->cbDstLength / s->encoder.BlockAlign();
    // No more full blocks than the destination holds.
    blocks = std::min(blocks, room);
    const auto* pcm = reinterpret_cast<const int16_t*>(h->pbSrc);
    uint8_t* out = h->pbDst;
    for (DWORD b = 0; b < blocks; ++b) {
        s->encoder.EncodeBlock(pcm + size_t(b) * spb * s->encoder.Channels(), spb, out);
        out += s->encoder.BlockAlign();
    }
    DWORD usedFrames = blocks * spb;
    // A short last block is encoded only when every full block fit and one block of room remains;
    // for example 500 samples per block, 1200 frames and room 3 give two full blocks plus 200
    // frames in the third, while room 2 leaves those 200 frames unused.
    if (partial && blocks < room && blocks == frames / spb) {
        s->encoder.EncodeBlock(pcm + size_t(usedFrames) * s->encoder.Channels(), int(rest), out);
        out += s->encoder.BlockAlign();
        usedFrames += rest;
    }
    // The used lengths tell the caller how much source to carry into the next call.
    h->cbSrcLengthUsed = usedFrames * s->frameBytes;
    h->cbDstLengthUsed = DWORD(out - h->pbDst);
    return MMSYSERR_NOERROR;
}

LRESULT CALLBACK DriverProc(DWORD_PTR id, HDRVR drv, UINT msg, LPARAM p1, LPARAM p2) {
    switch (msg) {
    case DRV_LOAD:
    case DRV_FREE:
    case DRV_ENABLE:
    case DRV_DISABLE:
    case DRV_CLOSE:
        // Housekeeping messages succeed by answering 1.
        return 1;
    case DRV_OPEN:
        // When an open descriptor is passed, its error field is cleared.
        if (p2) reinterpret_cast<DrvOpenDesc*>(p2)->dwError = MMSYSERR_NOERROR;
        return 1;
    case DRV_QUERYCONFIGURE:
        return 0;
    case kDriverDetails:
        return DriverDetails(reinterpret_cast<ACMDRIVERDETAILSW*>(p1));
    case kFormatTagDetails:
        return FormatTagDetails(reinterpret_cast<ACMFORMATTAGDETAILSW*>(p1), DWORD(p2));
    case kFormatDetails:
        return MMSYSERR_NOTSUPPORTED;
    case kStreamOpen:
        return StreamOpen(reinterpret_cast<DrvStreamInstance*>(p1));
    case kStreamClose:
        delete reinterpret_cast<Stream*>(reinterpret_cast<DrvStreamInstance*>(p1)->dwDriver);
        return MMSYSERR_NOERROR;
    case kStreamSize:
        return StreamSize(reinterpret_cast<DrvStreamInstance*>(p1), reinterpret_cast<DrvStreamSize*>(p2));
    case kStreamConvert:
        return StreamConvert(reinterpret_cast<DrvStreamInstance*>(p1), reinterpret_cast<DrvStreamHeader*>(p2));
    case kStreamReset:
        // Answers success without touching the encoder.
        return MMSYSERR_NOERROR;
    case kStreamPrepare:
    case kStreamUnprepare:
        return MMSYSERR_NOTSUPPORTED;  // the ACM's own preparation is enough
    default:
        // Messages below DRV_USER go to the default handler; unknown driver messages are refused.
        if (msg < DRV_USER) return DefDriverProc(id, drv, msg, p1, p2);
        return MMSYSERR_NOTSUPPORTED;
    }
}

// A probe pair: 8000 Hz mono PCM to MS ADPCM with 256-byte blocks.
bool CanOpenEncoder() {
    // 16000 average bytes per second = 8000 Hz × 2 bytes per mono frame.
    WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    struct {
        WAVEFORMATEX w;
        uint8_t extra[32];
    } adpcm{};
    // cbSize 32 announces the extra bytes in the same layout Supported checks.
    adpcm.w = {WAVE_FORMAT_ADPCM, 1, 8000, 0, 256, 4, 32};
    const int spb = TMsAdpcmEncoder::SamplesPerBlockFor(1, 256);
    // Average bytes per second = rate × block bytes / samples per block.
    adpcm.w.nAvgBytesPerSec = 8000 * 256 / spb;
    uint8_t* e = adpcm.extra;
    auto put = [&e](int v) { e[0] = uint8_t(v); e[1] = uint8_t(v >> 8); e += 2; };
    put(spb);
    put(TMsAdpcmEncoder::kCoefCount);
    for (int k = 0; k < TMsAdpcmEncoder::kCoefCount; ++k) {
        put(TMsAdpcmEncoder::kCoef1[k]);
        put(TMsAdpcmEncoder::kCoef2[k]);
    }
    // A null driver lets the ACM choose any installed driver; the query flag checks the pair
    // without opening a stream.
    return acmStreamOpen(nullptr, nullptr, &pcm, &adpcm.w, nullptr, 0, 0, ACM_STREAMOPENF_QUERY) == 0;
}

std::once_flag g_probe;
bool g_platform = false;
bool g_available = false;
HACMDRIVERID g_added = nullptr;

// g_platform records whether an installed driver already converts; g_available whether conversion
// works after the fallback.
void Probe() {
    g_platform = CanOpenEncoder();
    g_available = g_platform;
    if (g_platform) return;
    HMODULE self = nullptr;
    // Finds this module from DriverProc's address without adding a reference.
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCSTR>(&DriverProc), &self);
    HACMDRIVERID id = nullptr;
    if (acmDriverAddA(&id, self, reinterpret_cast<LPARAM>(&DriverProc), 0,
                      ACM_DRIVERADDF_FUNCTION | ACM_DRIVERADDF_LOCAL) == 0) {
        g_added = id;
        // A second probe confirms the ACM now reaches the added driver.
        g_available = CanOpenEncoder();
    }
}

}  // namespace

bool EnsureMsAdpcmEncoder() {
    std::call_once(g_probe, Probe);
    return g_available;
}

void RemoveMsAdpcmEncoder() {
    // Removes only a driver Probe added; g_available and g_probe are not reset, so
    // EnsureMsAdpcmEncoder keeps its earlier answer.
    if (g_added) acmDriverRemove(g_added, 0);
    g_added = nullptr;
}

bool PlatformEncodesMsAdpcm() {
    std::call_once(g_probe, Probe);
    return g_platform;
}

}  // namespace vl
