// The transport verb dispatcher: every action that reaches the sound kernel
// ends here as a verb ("record", "pause", "play", "new", "open", "close", ...).
#pragma once

#include <cstdint>
#include <string>

namespace vlpc {

// Kernel command and query codes the recorder uses.
namespace kc {
inline constexpr int32_t OpenSoundfile = 1;
inline constexpr int32_t PlaySoundfile = 3;
inline constexpr int32_t FastForward = 5;
inline constexpr int32_t Rewind = 6;
inline constexpr int32_t GotoAudioPos = 7;
inline constexpr int32_t SetVolume = 10;
inline constexpr int32_t SetPlaybackRate = 11;
inline constexpr int32_t SetBackupFile = 13;
inline constexpr int32_t PlaySilent = 14;
inline constexpr int32_t PlayerDevice = 15;
inline constexpr int32_t QuickBack = 20;
inline constexpr int32_t CloseSoundfile = 258;
inline constexpr int32_t RecordSoundfile = 259;
inline constexpr int32_t VoiceActivation = 260;
inline constexpr int32_t RecorderDevice = 261;
inline constexpr int32_t Beep = 262;
inline constexpr int32_t VoiceActivationStep = 263;
inline constexpr int32_t NewBackupFile = 266;
inline constexpr int32_t QueryPosition = 1;
inline constexpr int32_t QueryLevel = 2;
inline constexpr int32_t QueryState = 3;
// Result of codes 259 and 266: the file of a new dictation cannot be made
// (266: a file of its name exists).
inline constexpr int32_t RecordRefused = 9;
// Results of 259: the file cannot be made or written - no room on its disk,
// or another reason (read-only, access denied). Nothing was made.
inline constexpr int32_t DiskFull = 12;
inline constexpr int32_t WriteFailed = 13;
}  // namespace kc

// Code 259 could not start a take: its file cannot be made or written.
inline bool TakeRefused(int32_t result) { return result == kc::DiskFull || result == kc::WriteFailed; }

// Runs the verb; the result is the first nonzero kernel result of its calls
// (kKernelMissing when the kernel cannot be loaded), 0 when all went well.
// A take the kernel could not start ("record", "recins") answers with the
// refusal (TakeRefused), told to the user already.
int32_t SendAudioCommand(const std::string& verb);

// Format of a new dictation: GSM 6.10 at 11025 Hz for a dictation folder
// (network drive), else by quality 0 GSM 11025, 1 PCM 11025, 2 PCM 22050;
// false (record left as it is) for any other quality.
bool ChooseNewFormat(const std::string& networkDrive, int audioQuality, uint8_t& formatTag, double& sampleRate);

double ScaleBoost(double value);
void ApplyBoost();

void tmrPegel_Timer();
void tmrPosCheck_Timer();
void OneShot_Timer();

// Longest wait of the "startup" command for the window's activation (ms).
extern unsigned StartupWaitMs;

}  // namespace vlpc
