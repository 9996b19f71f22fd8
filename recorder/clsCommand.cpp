/*
 * Turns the process command line into one shared request record and hands a file path to a
 * recorder window that is already running. ParseCommandLine strips the program's own path and then
 * passes the rest to ParseCommandText. That function splits the text at "###" and sets the fields
 * of the object from Instance(), so a later token overwrites an earlier one.
 * HandOverToRunningRecorder sends the path as window text and waits only for a bounded time.
 */
#include "recorder/clsCommand.h"

#include "recorder/modText.h"

#include <windows.h>

namespace vlpc {

clsCommand& clsCommand::Instance() {
    static clsCommand instance;
    return instance;
}

// Skips leading blanks, then a quoted path up to its closing quote (or to the end if there is
// none), else up to the next blank, then the blanks after it; "\"C:\\x y\\VLPC.exe\" a" gives "a".
std::string StripProgramPath(const std::string& commandLine) {
    size_t i = 0;
    while (i < commandLine.size() && (commandLine[i] == ' ' || commandLine[i] == '\t')) ++i;
    if (i < commandLine.size() && commandLine[i] == '"') {
        size_t close = commandLine.find('"', i + 1);
        i = close == std::string::npos ? commandLine.size() : close + 1;
    } else {
        while (i < commandLine.size() && commandLine[i] != ' ' && commandLine[i] != '\t') ++i;
    }
    while (i < commandLine.size() && (commandLine[i] == ' ' || commandLine[i] == '\t')) ++i;
    return commandLine.substr(i);
}

void ParseCommandText(const std::string& arguments, clsCommand& cmd) {
    if (arguments.empty()) return;
    for (const std::string& part : SplitText(arguments, "###")) {
        if (part.empty()) continue;
        // Matching below is by substring on the lower-cased token, so "c:\\news\\a.wav" also sets
        // NewFile; only "-q" must be the whole token.
        std::string token = LowerCase(TrimBlanks(part));
        // The .wav association passes the file quoted ("%1"): the quotes are not part of the path.
        if (token.size() >= 2 && token.front() == '"' && token.back() == '"')
            token = TrimBlanks(token.substr(1, token.size() - 2));
        if (token.empty()) continue;
        if (token == "-q") cmd.Quit(true);
        if (Contains(token, ".wav")) cmd.Wave(token);
        // Keeps what follows the first four characters, so "gui:Player" gives "player"; a token of
        // four characters or fewer gives an empty text.
        if (Contains(token, "gui")) cmd.GUI(token.size() > 4 ? token.substr(4) : std::string());
        if (Contains(token, "new")) cmd.NewFile(true);
        if (Contains(token, "extern")) cmd.ExternallyCalled(true);
    }
}

// The result is the path plus one NUL character, so its size is one more than the path: 9 for
// "c:\\a.wav".
std::string HandOverText(const std::string& wave) { return wave + std::string(1, '\0'); }

bool HandOverToRunningRecorder(void* target, const std::string& wave, unsigned timeoutMs) {
    HWND wnd = static_cast<HWND>(target);
    if (!wnd || !IsWindow(wnd)) return false;
    std::string text = HandOverText(wave);
    DWORD_PTR result = 0;
    // With SMTO_ABORTIFHUNG and timeoutMs the call returns 0 instead of waiting on a hung window;
    // nonzero means the message was delivered.
    return SendMessageTimeoutA(wnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG,
                               timeoutMs, &result) != 0;
}

void ParseCommandLine() { ParseCommandText(StripProgramPath(GetCommandLineA()), clsCommand::Instance()); }

}  // namespace vlpc
