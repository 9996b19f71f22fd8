// The command request of the program's command line ("###"-separated tokens).
#pragma once

#include <string>

namespace vlpc {

class clsCommand {
public:
    const std::string& GUI() const { return gui_; }
    void GUI(const std::string& v) { gui_ = v; }
    const std::string& Wave() const { return wave_; }
    void Wave(const std::string& v) { wave_ = v; }
    bool NewFile() const { return newFile_; }
    void NewFile(bool v) { newFile_ = v; }
    bool Quit() const { return quit_; }
    void Quit(bool v) { quit_ = v; }
    bool ExternallyCalled() const { return extern_; }
    void ExternallyCalled(bool v) { extern_ = v; }

    // The one instance of the program (created on first use).
    static clsCommand& Instance();

private:
    std::string gui_;
    std::string wave_;
    bool newFile_ = false;
    bool quit_ = false;
    bool extern_ = false;
};

// The arguments of a full command line: the program path (quoted or not) and
// the blanks after it removed.
std::string StripProgramPath(const std::string& commandLine);
// Fills cmd from the argument text (tokens separated by "###").
void ParseCommandText(const std::string& arguments, clsCommand& cmd);
// Reads the process command line and fills clsCommand::Instance().
void ParseCommandLine();

// What a second instance hands to the running recorder: the file path and one NUL.
std::string HandOverText(const std::string& wave);
// Sends the hand-over text with WM_SETTEXT to target when it is a window.
// Bounded: a hung target cannot hang the caller. True when it was delivered.
bool HandOverToRunningRecorder(void* target, const std::string& wave, unsigned timeoutMs = 5000);

}  // namespace vlpc
