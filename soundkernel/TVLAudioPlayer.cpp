#include "soundkernel/TVLAudioPlayer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "soundkernel/AudioIO.h"
#include "soundkernel/libshared/uVar.h"
#include "soundkernel/libshared/uWorkFile.h"
#include "soundkernel/uKernelState.h"
#include "soundkernel/uPlayerMath.h"
#include "soundkernel/uSoundFileOperation.h"
#include "soundkernel/uTools.h"
#include "soundkernel/uWaveTimer.h"

namespace vl {

namespace {

TRecordSeam g_recordSeam = nullptr;
constexpr int32_t kMergeBlock = 1048576;

TProgressSender& Progress() {
    static TProgressSender sender("PROGRESS ");
    return sender;
}

void SendProgress(const std::string& path, const std::string& value) {
    Progress().SendProgress(Kernel().progressWindow, path, value);
}

// Percent of done in whole, "0" for an empty whole.
std::string PercentOf(int64_t done, int64_t whole) {
    return whole > 0 ? FormatPercent(double(done) / double(whole) * 100.0) : std::string("0");
}

// Copies count bytes (to the end when count < 0) from one stream position to
// another stream's position, in merge blocks; after each block report(copied).
template <class Report>
int64_t CopyBlocks(TFileStream& from, TFileStream& to, Report report) {
    std::vector<uint8_t> buf(kMergeBlock);
    int64_t copied = 0;
    for (;;) {
        int32_t got = from.Read(buf.data(), kMergeBlock);
        if (got <= 0) break;
        to.WriteAll(buf.data(), got);
        copied += got;
        report(copied);
    }
    return copied;
}

// The mark of an insert merge that moves the old tail in place: the
// dictation's ".TMP" file holds it instead of a copy of the tail. "front" is
// the lowest offset of the old tail already moved; everything from there to
// the old end sits "inserted" bytes further on.
struct TShiftMark {
    char magic[8] = {'V', 'L', 'S', 'H', 'I', 'F', 'T', '1'};
    int64_t front = 0;
    int64_t at = 0;        // the position the take file names
    int64_t position = 0;  // where the take goes
    int64_t inserted = 0;
    int64_t oldEnd = 0;
};
constexpr int64_t kShiftFrontOffset = 8;

bool ReadShiftMark(const std::string& path, TShiftMark& mark) {
    if (!FileExists(path) || FileSizeOf(path) != int64_t(sizeof mark)) return false;
    TFileStream f(path, TFileStream::fmOpenRead);
    TShiftMark m;
    if (f.Read(&m, sizeof m) != int32_t(sizeof m) || std::memcmp(m.magic, TShiftMark().magic, 8) != 0) return false;
    mark = m;
    return true;
}

// A take is merged by moving the tail in place when each step can be as
// large as the take (a step never overwrites what a repeated step reads)
// and the steps stay few; otherwise the tail goes through a copy.
bool ShiftsInPlace(int64_t inserted, int64_t tailBytes) {
    return inserted >= 4096 && tailBytes / inserted <= 4096;
}

// The in-place merge: the file grows by the take and its sizes say so first
// (so a reopen after a crash cuts nothing off), then the old tail moves up
// from its end backwards in steps no larger than the take, the mark noting
// each finished step, and last the take fills the gap. Each step reads bytes
// that no earlier write touched, so a step repeated after a crash moves the
// same bytes again.
template <class Report>
void ShiftTail(TUAFStream& s, const TShiftMark& start, const std::string& markPath, int64_t dataEnd, Report report) {
    TFileStream& ins = *s.insertStream;
    const int64_t inserted = start.inserted, p = start.position;
    if (dataEnd == start.oldEnd) {
        s.SetSize(start.oldEnd + inserted);
        s.SizeFix(inserted);
    }
    TFileStream mark(markPath, TFileStream::fmOpenReadWrite);
    const int64_t whole = start.oldEnd - p + inserted;
    const int64_t step = std::min<int64_t>(inserted, kMergeBlock);
    std::vector<uint8_t> buf(static_cast<size_t>(step));
    report(0, whole);
    for (int64_t front = start.front; front > p;) {
        const int64_t from = std::max(p, front - step);
        const int32_t n = static_cast<int32_t>(front - from);
        s.Seek(from);
        if (s.Read(buf.data(), n) != n) throw EStreamError("Short read moving the tail of " + s.filePath);
        s.Seek(from + inserted);
        s.WriteAll(buf.data(), n);
        front = from;
        mark.Seek(kShiftFrontOffset);
        mark.WriteAll(&front, sizeof front);
        report(start.oldEnd - front, whole);
    }
    s.Seek(p);
    ins.Seek(4);
    const int64_t moved = start.oldEnd - p;
    CopyBlocks(ins, s, [&](int64_t done) { report(moved + done, whole); });
}

}  // namespace

void TVLAudioPlayer::SetRecordSeam(TRecordSeam seam) { g_recordSeam = seam; }

// ---------------------------------------------------------------- life

TVLAudioPlayer::TVLAudioPlayer(const std::string& path, SoundFileInfo& record) : filePath(path) {
    TKernel& k = Kernel();
    output = std::make_unique<TAudioOut>();
    output->SetOnFill([this](char* b, uint32_t& len, bool& spooling, uint32_t& end) {
        double endMs = 0;
        bool more = FillBuffer(reinterpret_cast<uint8_t*>(b), len, spooling, endMs);
        end = static_cast<uint32_t>(std::max(0.0, endMs));
        return more;
    });
    input = std::make_unique<TAudioIn>();
    input->SetOnTake([this](char* b, uint32_t& len) { return TakeBuffer(reinterpret_cast<uint8_t*>(b), len); });
    k.maxVoiceEnergy = 0;

    safeSpooling = ReadSetting("VL2000", "SpoolSaftly", "0") == "1";

    spoolTimer_ = std::make_unique<TWaveTimerPR>();
    spoolTimer_->SetOnTimer([this] { SpoolTick(); });
    spoolTimer_->SetEnabled(true);
    resultCode = 0;
    spoolStep = 1;
    playSilent = 0;
    k.blockSize = 8192;
    k.volumeFactor = 1.0;
    k.rateFactor = 1.0;
    KernelClock().Reset();
    mute_ = false;

    try {
        stream = std::make_unique<TUAFStream>(path, TFileStream::fmOpenReadWrite, this);
        if (!stream->valid) resultCode = AM_ERR_OPEN_FAILED;
    } catch (...) {
        resultCode = AM_ERR_OPEN_FAILED;
    }
    if (resultCode == 0) {
        FillSoundFileInfo(*stream, record);
        k.info = record;
        KernelFileValues().sampleRate = record.SampleRate;
        KernelFileValues().channels = record.Channels;
        try {
            SetUpDevices();
        } catch (...) {
            resultCode = AM_ERR_DEVICE_SETUP;
        }
    }
    spectrum_ = std::make_unique<TSpectrumWork>(static_cast<int>(std::max<uint32_t>(readBlock / 2, 1)));
}

void TVLAudioPlayer::SetUpDevices() {
    TKernel& k = Kernel();
    const TWaveFormat& f = stream->format;
    if (f.formatTag != 1 && f.formatTag != 2 && f.formatTag != 17)
        k.blockSize = static_cast<int32_t>(stream->BlockSize(8192));
    output->SetSamplesPerSec(f.samplesPerSec);
    output->SetStereo(f.channels != 1);
    output->SetBits(16);
    output->Pause(false);
    output->SetBufferCount(4);
    output->SetDeviceNumber(k.outputDevice);
    stereoFile = f.channels == 2;
    readBlock = stereoFile ? k.blockSize : k.blockSize / 2;
    output->SetBufferSize(k.blockSize);
    // Mono files are played on both channels.
    output->SetStereo(true);
    input->SetBufferSize(output->BufferSize());
    input->SetBufferCount(output->BufferCount());
    input->SetSamplesPerSec(f.samplesPerSec);
    input->SetBits(16);
    input->SetDeviceNumber(k.inputDevice);
    input->SetStereo(false);
}

int32_t TVLAudioPlayer::Close() {
    if (closed_) return 0;
    closed_ = true;
    try {
        if (output) {
            output->StopAtOnce();
            output->Pause(false);
        }
        // A take still running belongs to the dictation: merged (without
        // progress texts) rather than left behind.
        EndRecording(false);
    } catch (...) {
        // The ".INT" file stays for command 13.
    }
    try {
        PumpMessages();
    } catch (...) {
    }
    spectrum_.reset();
    KernelClock().Reset();
    int32_t result = 0;
    if (stream) {
        try {
            stream->CloseWriteBack();
        } catch (const EWriteError& e) {
            result = IsNoRoomError(e.error) ? AM_ERR_DISK_FULL : AM_ERR_WRITE_FAILED;
        } catch (...) {
            result = AM_ERR_WRITE_FAILED;
        }
        stream.reset();
    }
    return result;
}

TVLAudioPlayer::~TVLAudioPlayer() {
    // Whoever frees a player without closing it first has no one to tell:
    // what could not be written back stays beside the file for the next open.
    Close();
    Kernel().state = rsNoFileLoaded;
    output.reset();
    input.reset();
    if (spoolTimer_) {
        spoolTimer_->SetEnabled(false);
        spoolTimer_->SetOnTimer(nullptr);
        spoolTimer_.reset();
    }
    Sleep(120);
}

// ---------------------------------------------------------------- stream host

void TVLAudioPlayer::StreamCreated(TUAFStream&) {
    waveTimer_ = std::make_unique<TWaveTimer>();
    SetCurrentWaveTimer(waveTimer_.get());
}

void TVLAudioPlayer::StreamFreed(TUAFStream&) {
    // Whichever stream made the current timer, it stops with this one; a
    // player still running goes on with returned buffers alone.
    if (TWaveTimer* current = CurrentWaveTimer()) {
        current->SetEnabled(false);
        SetCurrentWaveTimer(nullptr);
    }
    waveTimer_.reset();
}

void TVLAudioPlayer::SetPositionClock(double ms) {
    KernelClock().position = ms;
    KernelClock().accumulated = 0.0;
}

uint8_t* TVLAudioPlayer::MarkerTable() { return Kernel().markers; }

void TVLAudioPlayer::SetLastResult(int32_t code) { Kernel().lastResult = code; }

bool TVLAudioPlayer::InputPaused() { return input && input->Paused(); }

bool TVLAudioPlayer::OutputActive() const { return output && output->Active(); }
bool TVLAudioPlayer::InputActive() const { return input && input->Active(); }
double TVLAudioPlayer::OutputLevel() const { return output ? output->Level() : -100.0; }
double TVLAudioPlayer::InputLevel() const { return input ? input->Level() : -100.0; }

// ---------------------------------------------------------------- callbacks

bool TVLAudioPlayer::FillBuffer(uint8_t* buffer, uint32_t& length, bool& spooling, double& endPosition) {
    TKernel& k = Kernel();
    if (!stream || !stream->valid) return false;
    const uint32_t capacity = length;
    const double blockMs = BlockDurationMs(readBlock, stream->format.channels, stream->format.samplesPerSec);
    if (rewindSpeed > 0) stream->TimeSet(stream->TimeGet() - rewindSpeed * 2 * blockMs);
    if (forwardSpeed > 0) stream->TimeSet(stream->TimeGet() + forwardSpeed * blockMs);
    spooling = forwardSpeed != 0 || rewindSpeed != 0;

    uint8_t* block = nullptr;
    int32_t n = 0;
    if (!(rewindSpeed > 0 && stream->TimeGet() <= 0)) {
        n = stream->ReadConverted(block, readBlock);
        endPosition = std::nearbyint(stream->TimeGet());
    }
    if (n <= 0 || !block) {
        stream->TimeSet(stream->TimeGet());
        // A rewind that reached the start stays there: the wave timer must
        // not move the clock on while the last snippets play out.
        if (rewindSpeed > 0) EnableKernelWaveTimer(false);
        k.state = rsStopped;
        length = 0;
        return false;
    }
    uint32_t bytes = static_cast<uint32_t>(n);
    if (spooling) bytes = std::min<uint32_t>(SnippetBytes(bytes, std::max(forwardSpeed, rewindSpeed)), readBlock);
    // Whole frames only: the output is 16-bit stereo.
    const uint32_t frameIn = stereoFile ? 4 : 2;
    bytes -= bytes % frameIn;
    const uint32_t outBytes = stereoFile ? bytes : 2 * bytes;
    if (outBytes > capacity) bytes = stereoFile ? capacity - capacity % 4 : capacity / 4 * 2;

    if (safeSpooling && spooling && mute_) {
        length = stereoFile ? bytes : 2 * bytes;
        std::memset(buffer, 0, length);
        return true;
    }
    auto* samples = reinterpret_cast<int16_t*>(block);
    if (mute_) std::memset(block, 0, bytes);
    if (!stereoFile) {
        SampleFilter(*spectrum_, k.filter, samples, static_cast<int32_t>(bytes));
        Equalizer(*spectrum_, k.equalizer, k.equalizerCurve, samples, static_cast<int32_t>(bytes));
    }
    int64_t sum = 0;
    int32_t frames = 0;
    length = CopyWithVolume(samples, bytes, stereoFile, k.volumeFactor, reinterpret_cast<int16_t*>(buffer), sum,
                            frames);
    if (playSilent == 1 && !stereoFile && !SilenceTest(samples, static_cast<int32_t>(bytes / 2))) {
        std::memset(buffer, 0, 4);
        length = 4;
    }
    output->SetFillLevel(OutputLevelFor(sum, frames));
    return true;
}

bool TVLAudioPlayer::TakeBuffer(uint8_t* buffer, uint32_t& length) {
    TKernel& k = Kernel();
    if (g_recordSeam) g_recordSeam(reinterpret_cast<int16_t*>(buffer), length);
    auto* samples = reinterpret_cast<int16_t*>(buffer);
    const uint32_t count = length / 2;
    input->SetWriteEnabled(true);
    if (k.voiceActivation) {
        if (!VoiceDetector(samples, static_cast<int32_t>(count), k.voiceThreshold, k.maxVoiceEnergy)) {
            input->SetWriteEnabled(false);
            EnableKernelWaveTimer(false);
        } else if (!input->Paused()) {
            EnableKernelWaveTimer(true);
        }
    }
    input->SetFillLevel(InputLevelFor(samples, count));
    if (pendingFault_) {
        input->SetWriteEnabled(false);
        return false;
    }
    if (input->WriteEnabled() && stream && stream->valid) {
        try {
            stream->WriteConverted(buffer, length);
        } catch (const EWriteError& e) {
            HaltTake(IsNoRoomError(e.error) ? rsDiskFull : rsWriteFailed);
            return false;
        } catch (const EStreamError&) {
            HaltTake(rsWriteFailed);
            return false;
        }
    }
    return true;
}

void TVLAudioPlayer::HaltTake(int32_t faultState) {
    pendingFault_ = faultState;
    Kernel().state = faultState;
    // The buffer that failed is no recorded time.
    input->SetWriteEnabled(false);
    input->Halt();
}

void TVLAudioPlayer::SettleFault() {
    if (!pendingFault_) return;
    // The state was set when the fault halted the take.
    pendingFault_ = 0;
    input->StopAtOnce();
    input->Pause(false);
    if (stream && stream->valid) {
        if (stream->insertStream) MergeOrDropTake(false);
        stream->TimeSet(stream->TimeGet());
    }
}

bool TVLAudioPlayer::MergeOrDropTake(bool withProgress) {
    try {
        MergeTake(withProgress);
        return true;
    } catch (const ETakeNotMerged& e) {
        DropTake(e.error);
        return false;
    }
}

void TVLAudioPlayer::DropTake(DWORD error) {
    TUAFStream& s = *stream;
    s.FreeInsertStream();
    DeleteFileA(s.insertPath.c_str());
    const bool noRoom = IsNoRoomError(error);
    Kernel().state = noRoom ? rsDiskFull : rsWriteFailed;
    Kernel().lastResult = noRoom ? AM_ERR_DISK_FULL : AM_ERR_WRITE_FAILED;
}

void TVLAudioPlayer::SpoolTick() {
    TKernel& k = Kernel();
    if (!pendingFault_ && input && input->Failing(GetTickCount())) {
        HaltTake(rsInputFailed);
        k.lastResult = AM_ERR_INPUT_FAILED;
    }
    try {
        SettleFault();
    } catch (const std::exception&) {
        // A merge that failed after it began: the take and tail files stay
        // for command 13, the next command that ends the take tries again.
    }
    if (++k.spoolTicks < 8) return;
    k.spoolTicks = 0;
    ++k.accelerationCount;
    if (rewindSpeed > 0) {
        forwardSpeed = 0;
        rewindSpeed = SpoolSpeed(spoolStep, k.accelerationCount);
    } else if (forwardSpeed > 0) {
        rewindSpeed = 0;
        forwardSpeed = SpoolSpeed(spoolStep, k.accelerationCount);
    } else {
        k.accelerationCount = 0;
        mute_ = false;
        forwardSpeed = rewindSpeed = 0;
    }
}

// ---------------------------------------------------------------- transport

TUAFStream& TVLAudioPlayer::Stream() {
    if (!stream || !stream->valid) throw EStreamError("No sound file open: " + filePath);
    return *stream;
}

void TVLAudioPlayer::EndRecording(bool withProgress) {
    SettleFault();
    // An input that stopped taking sound by itself still holds the device.
    if (input && (input->Active() || input->Opened())) {
        input->StopAtOnce();
        input->Pause(false);
    }
    if (stream && stream->valid && stream->insertStream) MergeOrDropTake(withProgress);
}

void TVLAudioPlayer::StopAll() {
    if (output) {
        output->StopAtOnce();
        output->Pause(false);
    }
    EndRecording();
}

bool TVLAudioPlayer::StartOutput() { return output->Start(); }

int32_t TVLAudioPlayer::Play() {
    TKernel& k = Kernel();
    TUAFStream& s = Stream();
    mute_ = false;
    forwardSpeed = rewindSpeed = 0;
    EndRecording();
    int32_t result = 0;
    if (output->Active()) {
        output->Pause(k.state == rsStopped ? false : !output->Paused());
    } else {
        s.TimeSet(KernelClock().position);
        if (!StartOutput() && !output->NoFilledBuffer()) result = AM_ERR_PLAY_START;
    }
    k.state = (output->Paused() || !output->Active() || output->Queued() <= 1) ? rsPaused : rsPlaying;
    return result;
}

void TVLAudioPlayer::PauseToggle() {
    TKernel& k = Kernel();
    if (output->Active()) {
        output->Pause(!output->Paused());
        k.state = output->Paused() ? rsPaused : rsPlaying;
    }
    if (input->Active()) {
        input->Pause(!input->Paused());
        k.state = input->Paused() ? rsPaused : rsRecording;
    }
    mute_ = false;
}

void TVLAudioPlayer::FastForward(int32_t step) {
    TKernel& k = Kernel();
    Stream();
    EndRecording();
    if (!output->Active()) {
        bool m = mute_;
        InternalCommand(PLAYER_PLAY_SOUNDFILE, 0);
        mute_ = m;
    }
    rewindSpeed = 0;
    spoolStep = step;
    k.accelerationCount = 0;
    if (forwardSpeed >= 1) {
        forwardSpeed = 0;
        k.state = output->Paused() ? rsPaused : rsPlaying;
        mute_ = false;
    } else {
        output->Pause(true);
        forwardSpeed = 1.1;
        output->Flush();
        output->Pause(false);
        k.spoolTicks = 0;
        if (k.state != rsStopped) k.state = rsSeekForward;
    }
}

void TVLAudioPlayer::Rewind(int32_t step) {
    TKernel& k = Kernel();
    TUAFStream& s = Stream();
    EndRecording();
    if (!(rewindSpeed > 0)) {
        // From the end half a second back. The stream stands at the end of
        // the sound; the clock may have run on past it while the last
        // buffers played out.
        if (s.TimeGet() >= k.info.Duration * 1000 - 100)
            s.TimeSet(std::min<double>(KernelClock().position, s.TimeGet()) - 500);
        if (!output->Active()) {
            if (s.TimeGet() > 200) {
                bool m = mute_;
                InternalCommand(PLAYER_PLAY_SOUNDFILE, 0);
                mute_ = m;
            } else {
                k.state = rsStopped;
            }
        }
    }
    forwardSpeed = 0;
    spoolStep = step;
    k.accelerationCount = 0;
    if (rewindSpeed >= 1) {
        rewindSpeed = 0;
        k.state = output->Paused() ? rsPaused : rsPlaying;
        if (s.TimeGet() < 200) {
            output->Pause(true);
            k.state = rsStopped;
            s.TimeSet(0);
        }
        mute_ = false;
    } else if (s.TimeGet() > 200) {
        output->Pause(true);
        rewindSpeed = 1.1;
        s.TimeSet(KernelClock().position);
        output->Flush();
        output->Pause(false);
        k.spoolTicks = 0;
        k.state = rsSeekBack;
    }
}

void TVLAudioPlayer::GotoPosition(double ms) {
    TKernel& k = Kernel();
    TUAFStream& s = Stream();
    output->Pause(true);
    output->StopAtOnce();
    mute_ = false;
    forwardSpeed = rewindSpeed = 0;
    EndRecording();
    s.TimeSet(ms);
    k.state = rsStopped;
    output->Pause(false);
}

void TVLAudioPlayer::SetPlaybackRate(double factor) {
    TKernel& k = Kernel();
    TUAFStream& s = Stream();
    output->StopAtOnce();
    output->SetSamplesPerSec(static_cast<uint32_t>(std::lround(k.info.SampleRate * factor)));
    k.rateFactor = factor;
    if (!output->Paused() && s.dataSize > 0 && k.state != rsStopped) {
        StartOutput();
        k.state = rsPlaying;
    }
}

void TVLAudioPlayer::QuickBack(double ms) {
    TKernel& k = Kernel();
    TUAFStream& s = Stream();
    if (input->Active()) {
        EndRecording();
        PumpMessages();
    }
    s.TimeSet(KernelClock().position - ms);
    if (s.TimeGet() >= 1000) {
        output->Pause(true);
        output->StopAtOnce();
        output->Pause(false);
        forwardSpeed = rewindSpeed = 0;
    } else {
        output->StopAtOnce();
        EnableKernelWaveTimer(false);
        Sleep(10);
        s.TimeSet(0);
    }
    k.state = rsPaused;
}

int32_t TVLAudioPlayer::StartRecording() {
    TUAFStream& s = Stream();
    // An earlier take still held goes in where it was recorded: this one is a take of its own.
    EndRecording();
    // A tail copy left by an earlier merge must not be taken for this take's.
    if (s.insertMode) DeleteFileA(ChangeFileExt(filePath, ".TMP").c_str());
    output->StopAtOnce();
    output->Pause(false);
    s.TimeSet(KernelClock().position);
    if (!input->Start()) return AM_ERR_RECORD_START;
    Kernel().state = rsRecording;
    return 0;
}

void TVLAudioPlayer::ToggleRecordPause() {
    TKernel& k = Kernel();
    try {
        output->StopAtOnce();
        output->Pause(false);
    } catch (...) {
    }
    input->Pause(!input->Paused());
    if (input->Paused() && Stream().insertMode && !MergeOrDropTake(true)) {
        // The take is over: the input stops, and the state says why.
        input->StopAtOnce();
        input->Pause(false);
        return;
    }
    k.state = k.state == rsRecording ? rsPaused : rsRecording;
}

// ---------------------------------------------------------------- insert takes

void TVLAudioPlayer::MergeInsertTake() { MergeTake(true); }

// The take file ".INT" (its stream position, then the take) stays untouched
// until the dictation holds the take and its sizes say so. A take of some
// size moves the old tail up in place, noting its progress in the
// dictation's ".TMP" file; a small one saves the old tail to ".TMP" before
// it is overwritten. A merge that a crash interrupts is finished by the next
// command 13 from the take and that file, and one that had finished is not
// done twice.
void TVLAudioPlayer::MergeTake(bool withProgress) {
    PumpMessages();
    TUAFStream& s = *stream;
    if (!s.insertStream || s.insertStream->Size() <= 4) {
        s.FreeInsertStream();
        if (!s.insertPath.empty()) DeleteFileA(s.insertPath.c_str());
        return;
    }
    TFileStream& ins = *s.insertStream;
    const int64_t inserted = ins.Size() - 4;
    int32_t at = 0;
    ins.Seek(0);
    ins.Read(&at, 4);
    // A take recorded at a position outside the data goes to its end: the
    // sound is kept whatever the position says.
    const int64_t dataEnd = int64_t(s.dataStart) + s.dataSize;
    int64_t p = at;
    if (p < s.dataStart || p > dataEnd) p = dataEnd;
    const int64_t tailBytes = dataEnd - p;
    const std::string tailPath = ChangeFileExt(s.filePath, ".TMP");

    auto finish = [&] {
        s.FreeInsertStream();
        DeleteFileA(s.insertPath.c_str());
        DeleteFileA(tailPath.c_str());
        s.Seek(p + inserted);
        s.TimeSet(s.TimeGet());
    };
    auto progress = [&](const std::string& v) {
        if (withProgress) SendProgress(s.filePath, v);
    };

    // Nothing of the dictation changes before the room for the take is
    // there: the file grows by it first (written, so that no later write of
    // the merge can find the disk full). Refused, the dictation keeps its
    // sound as it was and what this merge made goes again.
    auto notMerged = [&](const EWriteError& e) {
        return ETakeNotMerged("No room to merge the take into " + s.filePath, e.error);
    };

    TShiftMark mark;
    const bool haveMark = ReadShiftMark(tailPath, mark);
    const bool resumeShift = haveMark && mark.at == at && mark.inserted == inserted &&
                             (dataEnd == mark.oldEnd || dataEnd == mark.oldEnd + inserted);
    if (haveMark && !resumeShift) DeleteFileA(tailPath.c_str());  // left by a merge that had finished
    if (resumeShift) p = mark.position;
    if (resumeShift || (!FileExists(tailPath) && ShiftsInPlace(inserted, tailBytes))) {
        try {
            if (!resumeShift) {
                mark = TShiftMark();
                mark.front = mark.oldEnd = dataEnd;
                mark.at = at;
                mark.position = p;
                mark.inserted = inserted;
                TFileStream m(tailPath, TFileStream::fmCreate);
                m.WriteAll(&mark, sizeof mark);
                m.Flush();
            }
            // Sizes not yet fixed: nothing has moved.
            if (dataEnd == mark.oldEnd) ReserveRoom(s, dataEnd, mark.oldEnd + inserted);
        } catch (const EWriteError& e) {
            DeleteFileA(tailPath.c_str());
            throw notMerged(e);
        }
        ShiftTail(s, mark, tailPath, dataEnd, [&](int64_t done, int64_t whole) { progress(PercentOf(done, whole)); });
        progress("-1");
        finish();
        return;
    }

    const int64_t saved = FileExists(tailPath) ? FileSizeOf(tailPath) : -1;
    if (saved >= 0 && saved + inserted == tailBytes) {
        // Interrupted after the sizes were fixed: the dictation is complete.
        finish();
        return;
    }
    // A whole saved tail is left by a merge a crash interrupted: the
    // dictation may hold the take over it already.
    const bool tailSaved = saved == tailBytes;
    try {
        ReserveRoom(s, dataEnd, dataEnd + inserted);
    } catch (const EWriteError& e) {
        if (tailSaved) {
            TFileStream tail(tailPath, TFileStream::fmOpenRead);
            s.Seek(p);
            CopyBlocks(tail, s, [](int64_t) {});
        }
        s.SetSize(dataEnd);
        DeleteFileA(tailPath.c_str());
        throw notMerged(e);
    }
    if (!tailSaved) {
        try {
            progress("0");
            const int64_t mainSize = s.Size();
            TFileStream tail(tailPath, TFileStream::fmCreate);
            s.Seek(p);
            int64_t copied = 0;
            std::vector<uint8_t> buf(kMergeBlock);
            while (copied < tailBytes) {
                int32_t got =
                    s.Read(buf.data(), static_cast<int32_t>(std::min<int64_t>(kMergeBlock, tailBytes - copied)));
                if (got <= 0) throw EStreamError("Short read saving the tail of " + s.filePath);
                tail.WriteAll(buf.data(), got);
                copied += got;
                progress(PercentOf(copied, mainSize));
            }
            tail.Flush();
        } catch (const EWriteError& e) {
            DeleteFileA(tailPath.c_str());
            s.SetSize(dataEnd);
            throw notMerged(e);
        }
    }

    // Take, then the saved tail, into the dictation at P.
    progress("0");
    const int64_t whole = inserted + tailBytes;
    int64_t base = 0;
    s.Seek(p);
    ins.Seek(4);
    base = CopyBlocks(ins, s, [&](int64_t done) { progress(PercentOf(done, whole)); });
    {
        TFileStream tail(tailPath, TFileStream::fmOpenRead);
        CopyBlocks(tail, s, [&](int64_t done) { progress(PercentOf(base + done, whole)); });
    }
    progress("-1");
    // Sizes before the take file goes: until then a crash leaves everything
    // needed to finish. With the new sizes the clock is not clamped to the
    // old end either.
    s.SizeFix(inserted);
    finish();
}

// The take file goes only with a merge that finished: whatever stops the
// merge (no room, a write refused, a read that fails) keeps it, with the
// tail or mark file a started merge left, for the next command 13.
int32_t TVLAudioPlayer::MergeBackupInsert() {
    const std::string take = ChangeFileExt(filePath, ".INT");
    // The ".INT" file is looked up once: a missing name can cost a search
    // of the whole folder.
    if (!FileExists(take)) return AM_ERR_NONE;
    if (!stream || !stream->valid) return AM_ERR_WRITE_FAILED;
    TUAFStream& s = *stream;
    s.insertPath = take;
    try {
        s.OpenInsertStream(TFileStream::fmOpenReadWrite);
        MergeTake(false);
        return AM_ERR_NONE;
    } catch (const ETakeNotMerged& e) {
        s.FreeInsertStream();
        return WriteFaultResult(e.error);
    } catch (const EWriteError& e) {
        s.FreeInsertStream();
        return WriteFaultResult(e.error);
    } catch (...) {
        s.FreeInsertStream();
        return AM_ERR_WRITE_FAILED;
    }
}

int32_t TVLAudioPlayer::MergeKeptTake() {
    TUAFStream& s = Stream();
    if (s.insertStream) return AM_ERR_NONE;
    const double at = KernelClock().position;
    const int32_t before = s.dataSize;
    const int32_t r = MergeBackupInsert();
    // The merge leaves the stream behind the merged take; a clock at or
    // behind the take's place moves on with the sound it pointed at.
    const int64_t inserted = int64_t(s.dataSize) - before;
    double to = at;
    if (r == AM_ERR_NONE && inserted > 0 && s.format.avgBytesPerSec) {
        const double takeAtMs = double(s.Position() - inserted - s.dataStart) * 1000.0 / s.format.avgBytesPerSec;
        if (at >= takeAtMs) to += double(inserted) * 1000.0 / s.format.avgBytesPerSec;
    }
    s.TimeSet(to);
    return r;
}

// ---------------------------------------------------------------- sound parts

int32_t TVLAudioPlayer::SoundPartCommand(int32_t command, int32_t* param) {
    TKernel& k = Kernel();
    if (command == PLAYER_SOUNDPARTS_EXPORT && (!stream || !stream->valid)) return AM_ERR_SOUNDPART;
    TUAFStream& s = Stream();
    TSoundPartPaths paths = SoundPartPathsFor(k.backupPath.empty() ? filePath : k.backupPath);
    const char* text = param && *param ? reinterpret_cast<const char*>(static_cast<uintptr_t>(uint32_t(*param))) : nullptr;
    if (command == PLAYER_SOUNDPARTS_EXPORT) {
        std::vector<TSoundPartExport> parts;
        if (!param || !ReadSoundPartList(reinterpret_cast<const void*>(static_cast<uintptr_t>(uint32_t(*param))), parts))
            return AM_ERR_SOUNDPART;
        try {
            return ExportSoundParts(s, paths, parts, k.progressWindow, Progress());
        } catch (...) {
            return AM_ERR_SOUNDPART;
        }
    }
    StopAll();
    if (command == PLAYER_SOUNDPART_PASTE) {
        partStart = partEnd = ParseNumber(text);
    } else {
        ParseRange(text, partStart, partEnd);
    }
    try {
        TSoundFileOperation op(s, paths, partStart, partEnd);
        switch (command) {
        case PLAYER_SOUNDPART_COPY: op.Copy(); break;
        case PLAYER_SOUNDPART_PASTE: op.Paste(); break;
        case PLAYER_SOUNDPART_DELETE: op.Delete(); break;
        case PLAYER_SOUNDPART_CUT: op.Cut(); break;
        default: break;
        }
    } catch (const EWriteError& e) {
        // The dictation and the clip are as they were: the disk's answer says why.
        return WriteFaultResult(e.error);
    }
    return 0;
}

// ---------------------------------------------------------------- kernel operations

bool RoomForFirstBuffer(const TUAFStream& s, uint32_t bufferBytes, bool insert) {
    std::string folder = FolderOf(s.filePath);
    if (folder.empty()) folder = ".\\";
    ULARGE_INTEGER avail{}, total{}, free{};
    // A disk that cannot tell is given the benefit of the doubt: a write
    // that fails stops the take all the same.
    if (!GetDiskFreeSpaceExA(folder.c_str(), &avail, &total, &free)) return true;
    const uint32_t rate = s.format.samplesPerSec ? s.format.samplesPerSec : 1;
    const uint64_t needed = (uint64_t(bufferBytes) * s.format.avgBytesPerSec + 2 * rate - 1) / (2 * rate) + (insert ? 4 : 0);
    return avail.QuadPart >= needed;
}

int32_t WriteFaultResult(DWORD error) { return IsNoRoomError(error) ? AM_ERR_DISK_FULL : AM_ERR_WRITE_FAILED; }

int32_t MakeFileResult(DWORD error) {
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) return AM_ERR_RECORD_REFUSED;
    return WriteFaultResult(error);
}

int32_t KernelRecord(bool insert, const SoundFileInfo* info) {
    TKernel& k = Kernel();
    TVLAudioPlayer* p = k.mainPlayer.get();
    if (!p) {
        const int tag = info ? info->FormatTag : 0;
        const int rate = info ? static_cast<int>(std::lround(info->SampleRate)) : 0;
        // Made only where no file exists: a file of that name is somebody
        // else's (another program made it since the name was chosen, or it is
        // a dictation closed before) and is never replaced.
        if (const DWORD error = CreateSoundFile(k.backupPath, tag, rate)) return MakeFileResult(error);
        // A note of that name belongs to a dictation that is gone.
        DeleteFileA(ChangeFileExt(k.backupPath, ".VFM").c_str());
        k.mainPlayer = std::make_unique<TVLAudioPlayer>(k.backupPath, k.info);
        p = k.mainPlayer.get();
        if (p->stream) p->stream->insertMode = insert;
        if (insert) DeleteFileA(ChangeFileExt(k.backupPath, ".TMP").c_str());
        if (!p->stream || !p->stream->valid || !p->input->Start()) return AM_ERR_RECORD_START;
        k.state = rsRecording;
        return 0;
    }
    if (!p->InputActive()) {
        if (!p->stream || !p->stream->valid) return AM_ERR_RECORD_START;
        if (!RoomForFirstBuffer(*p->stream, p->input->BufferSize(), insert)) return AM_ERR_DISK_FULL;
        // An insert take's file would replace a take a crash left and the
        // open could not merge.
        if (insert) {
            if (const int32_t r = p->MergeKeptTake()) return r;
        }
        p->stream->insertMode = insert;
        return p->StartRecording();
    }
    p->ToggleRecordPause();
    return 0;
}

int32_t KernelPlayInstructionPart() {
    TKernel& k = Kernel();
    TVLAudioPlayer* p = k.mainPlayer.get();
    if (!p->stream || p->stream->instructionPath.empty() || !FileExists(p->stream->instructionPath))
        return AM_ERR_NO_VERFUEGUNG;
    p->StopAll();
    k.savedPosition = KernelClock().position;
    SoundFileInfo scratch{};
    k.instructionPlayer = std::make_unique<TVLAudioPlayer>(p->stream->instructionPath, scratch);
    if (k.instructionPlayer->resultCode != 0 || !k.instructionPlayer->output->Start()) {
        return AM_ERR_PLAY_START;
    }
    k.state = rsPlaying;
    return 0;
}

int32_t KernelRecordInstructionPart() {
    TKernel& k = Kernel();
    TVLAudioPlayer* p = k.mainPlayer.get();
    TUAFStream& s = p->Stream();
    if (!k.instructionRecorder) {
        p->StopAll();
        k.savedPosition = KernelClock().position;
        std::string side = ChangeFileExt(p->filePath, ".VFG");
        s.instructionPath = side;
        // The side file is a new part from now on: until it is recorded
        // the dictation has none to find again after a crash.
        s.NotePart(false);
        if (!WriteSoundHeader(side, s.format.formatTag, static_cast<int>(s.format.samplesPerSec)))
            return AM_ERR_RECORD_START;
        SoundFileInfo scratch{};
        k.instructionRecorder = std::make_unique<TVLAudioPlayer>(side, scratch);
        if (k.instructionRecorder->resultCode != 0 || !k.instructionRecorder->input->Start())
            return AM_ERR_RECORD_START;
        k.state = rsRecording;
        return 0;
    }
    KernelEndInstructionRecording();
    return 0;
}

void KernelEndInstructionRecording() {
    TKernel& k = Kernel();
    if (!k.instructionRecorder) return;
    TVLAudioPlayer* r = k.instructionRecorder.get();
    r->input->StopAtOnce();
    PumpMessages();
    const double ms = r->stream && r->stream->format.avgBytesPerSec
                          ? double(r->stream->dataSize) / r->stream->format.avgBytesPerSec * 1000
                          : 0;
    // Too short to be an instruction: not appended on close (the side file stays).
    TVLAudioPlayer* p = k.mainPlayer.get();
    if (ms < 1000 && p && p->stream) p->stream->instructionPath.clear();
    k.instructionRecorder.reset();
    if (p && p->stream) p->stream->NotePart(true);
    k.state = rsStopped;
    KernelClock().position = k.savedPosition;
}

}  // namespace vl

namespace vl {

void KernelBeep(int32_t command, int32_t param) {
    TKernel& k = Kernel();
    if (TVLAudioPlayer* p = k.mainPlayer.get()) {
        if (p->input->Active() && p->input->Paused()) {
            p->EndRecording();
            PumpMessages();
        }
        if (p->output->Active()) {
            p->output->StopAtOnce();
            PumpMessages();
        }
    }
    if (param == 1) PlayKernelBeep(command == RECORDER_BEEP ? "WaveBeep" : "WaveBeep1");
}

}  // namespace vl

#if __has_include("soundkernel/TVLBeepPlayer.h")
#include "soundkernel/TVLBeepPlayer.h"
#define VL_HAVE_BEEP_PLAYER 1
#endif

namespace vl {

void PlayKernelBeep(const char* resource) {
#ifdef VL_HAVE_BEEP_PLAYER
    PlayBeepResource(resource);
#else
    (void)resource;
#endif
}

}  // namespace vl
