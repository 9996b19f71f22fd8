// Test side of the fake sound kernel: binds the recorder's kernel glue to the
// fake (by full path, as the program binds the real one) and scripts it.
#pragma once

#include "recorder/ApiSupport.h"
#include "recorder/fakes/FakeKernel.h"
#include "recorder/modKernel.h"

#include <windows.h>

#include <string>
#include <vector>

namespace vlfake {

// A stand-in beside the tests: build/bin/<test>.exe -> build/fakes/<relative>.
inline std::string FakePath(const std::string& relative) {
    std::string rel = vlpc::ProgramFolder() + "\\..\\fakes\\" + relative;
    char full[MAX_PATH * 2] = {};
    GetFullPathNameA(rel.c_str(), sizeof full, full, nullptr);
    return full;
}

inline std::string FakeKernelPath() { return FakePath("kernel\\VLTSound.dll"); }

class FakeKernelClient {
public:
    FakeKernelClient() {
        vlpc::SetSoundKernelPath(FakeKernelPath());
        ok = vlpc::BindSoundKernel();
        HMODULE m = vlpc::SoundKernelModule();
        Get(m, "FakeReset", Reset);
        Get(m, "FakeSetFile", SetFile);
        Get(m, "FakeSetState", SetState);
        Get(m, "FakeSetPosition", SetPosition);
        Get(m, "FakeSetLevel", SetLevel);
        Get(m, "FakeSetResult", SetResult);
        Get(m, "FakeSetPumping", SetPumping);
        Get(m, "FakeSetPumpAt", SetPumpAt);
        Get(m, "FakeCallCount", CallCount);
        Get(m, "FakeGetCall", GetCall);
        Get(m, "FakeClearLog", ClearLogProc);
        ok = ok && ClearLogProc && Reset && SetFile && SetState && SetPosition && SetLevel && SetResult && SetPumping && SetPumpAt && CallCount && GetCall;
        if (ok) Reset();
    }
    ~FakeKernelClient() { vlpc::UnloadSoundKernel(); }

    std::vector<FakeCall> Calls() const {
        std::vector<FakeCall> v(CallCount());
        for (size_t i = 0; i < v.size(); ++i) GetCall(static_cast<int32_t>(i), &v[i]);
        return v;
    }
    // The ForceAudio codes in call order, e.g. "261 15 266 263".
    std::string Commands() const {
        std::string s;
        for (const FakeCall& c : Calls())
            if (c.kind == 'F') s += (s.empty() ? "" : " ") + std::to_string(c.code);
        return s;
    }
    // The codes of commands the kernel refused as re-entered (busy).
    std::string Refused() const {
        std::string s;
        for (const FakeCall& c : Calls())
            if (c.kind == 'B') s += (s.empty() ? "" : " ") + std::to_string(c.code);
        return s;
    }
    std::vector<FakeCall> CommandCalls() const {
        std::vector<FakeCall> v;
        for (const FakeCall& c : Calls())
            if (c.kind == 'F') v.push_back(c);
        return v;
    }
    // Drops the log, keeps the script.
    void ClearLog() const { ClearLogProc(); }

    bool ok = false;
    FakeResetProc Reset = nullptr;
    FakeSetFileProc SetFile = nullptr;
    FakeSetStateProc SetState = nullptr;
    FakeSetPositionProc SetPosition = nullptr;
    FakeSetLevelProc SetLevel = nullptr;
    FakeSetResultProc SetResult = nullptr;
    FakeSetPumpingProc SetPumping = nullptr;
    FakeSetPumpAtProc SetPumpAt = nullptr;
    FakeCallCountProc CallCount = nullptr;
    FakeGetCallProc GetCall = nullptr;
    FakeResetProc ClearLogProc = nullptr;

private:
    template <class T>
    static void Get(HMODULE m, const char* name, T& out) {
        out = m ? reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(m, name))) : nullptr;
    }
};

}  // namespace vlfake
