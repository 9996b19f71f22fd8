/*
 * Converts serial port settings between the TComSettings structure, their text forms, the
 * platform's DCB and COMMTIMEOUTS records and the event mask, and stores or loads them in an INI
 * file or a registry key. Each text converter looks up a table whose order matches its enum, so
 * the enum value is the index. The four store and load functions walk one static key table, in
 * which every entry pairs a name with a getter and a setter. Loading runs those setters in table
 * order. This matters because the "FlowControl" preset is applied before the detailed flow keys,
 * and those keys can then override what the preset set.
 */
#include "devices/ComSettings.h"

#include "devices/EComPort.h"
#include "soundkernel/libshared/uIniFile.h"

#include <cctype>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <vector>

namespace vl::dev {

namespace {

// Index i is the TBaudRate value i; kBaudValues runs parallel. The 0 for "Custom" is never used,
// because BaudRateValue handles custom itself.
const char* const kBaudTexts[] = {"Custom", "110",   "300",   "600",   "1200",   "2400",   "4800",   "9600",
                                  "14400",  "19200", "38400", "56000", "57600", "115200", "128000", "256000"};
const DWORD kBaudValues[] = {0,     110,   300,   600,   1200,  2400,   4800,   9600,
                             14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};
const char* const kStopTexts[] = {"1", "1.5", "2"};
const char* const kDataTexts[] = {"5", "6", "7", "8"};
const char* const kParityTexts[] = {"None", "Odd", "Even", "Mark", "Space"};
const char* const kFlowTexts[] = {"Hardware", "Software", "None", "Custom"};
const char* const kDTRTexts[] = {"Disable", "Enable", "Handshake"};
const char* const kRTSTexts[] = {"Disable", "Enable", "Handshake", "Toggle"};

// Compares whole strings without regard to case: "yes" matches "YES", but "ye" does not, because b
// is not at its end when a runs out.
bool SameText(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    }
    return i == a.size() && b[i] == 0;
}

// Returns the index of the first text equal to s, or fallback when none is. For example, "9600"
// gives 7, and "foo" gives the fallback.
template <size_t N>
int IndexOf(const char* const (&texts)[N], const std::string& s, int fallback) {
    for (size_t i = 0; i < N; ++i)
        if (SameText(s, texts[i])) return static_cast<int>(i);
    return fallback;
}

// Uses the enum value as the index; a value past the table gives "" rather than reading out of
// bounds.
template <typename E, size_t N>
std::string TextOf(const char* const (&texts)[N], E v) {
    auto i = static_cast<size_t>(v);
    return i < N ? texts[i] : "";
}

// One key of the stored settings: how to write it as text and read it back.
struct TKey {
    const char* name;
    std::function<std::string(const TComSettings&)> get;
    std::function<void(TComSettings&, const std::string&)> set;
};

// Base-10 parse: text that is not a number gives 0, and trailing characters are ignored.
int ToInt(const std::string& s) { return static_cast<int>(std::strtol(s.c_str(), nullptr, 10)); }

// Built once, on the first call. The order here is the order of writing and of loading, so keys
// later in the list win when they touch the same fields as an earlier preset.
const std::vector<TKey>& Keys() {
    static const std::vector<TKey> keys = {
        {"Port", [](auto& s) { return s.port; }, [](auto& s, auto& v) { s.port = v; }},
        {"BaudRate", [](auto& s) { return BaudRateToStr(s.baudRate); },
         [](auto& s, auto& v) { s.baudRate = StrToBaudRate(v); }},
        {"CustomBaudRate", [](auto& s) { return std::to_string(s.customBaudRate); },
         [](auto& s, auto& v) { s.customBaudRate = ToInt(v); }},
        {"StopBits", [](auto& s) { return StopBitsToStr(s.stopBits); },
         [](auto& s, auto& v) { s.stopBits = StrToStopBits(v); }},
        {"DataBits", [](auto& s) { return DataBitsToStr(s.dataBits); },
         [](auto& s, auto& v) { s.dataBits = StrToDataBits(v); }},
        {"Parity", [](auto& s) { return ParityToStr(s.parity.bits); },
         [](auto& s, auto& v) { s.parity.bits = StrToParity(v); }},
        {"FlowControl", [](auto& s) { return FlowControlToStr(s.flowControl.FlowControl()); },
         [](auto& s, auto& v) { s.flowControl.SetFlowControl(StrToFlowControl(v)); }},
        {"EventChar", [](auto& s) { return CharToStr(s.eventChar); },
         [](auto& s, auto& v) { s.eventChar = StrToChar(v); }},
        {"DiscardNull", [](auto& s) { return BoolToStr(s.discardNull); },
         [](auto& s, auto& v) { s.discardNull = StrToBool(v); }},
        {"Parity.Check", [](auto& s) { return BoolToStr(s.parity.check); },
         [](auto& s, auto& v) { s.parity.check = StrToBool(v); }},
        {"Parity.Replace", [](auto& s) { return BoolToStr(s.parity.replace); },
         [](auto& s, auto& v) { s.parity.replace = StrToBool(v); }},
        {"Parity.ReplaceChar", [](auto& s) { return CharToStr(s.parity.replaceChar); },
         [](auto& s, auto& v) { s.parity.replaceChar = StrToChar(v); }},
        {"Buffer.OutputSize", [](auto& s) { return std::to_string(s.buffer.outputSize); },
         [](auto& s, auto& v) { s.buffer.outputSize = ToInt(v); }},
        {"Buffer.InputSize", [](auto& s) { return std::to_string(s.buffer.inputSize); },
         [](auto& s, auto& v) { s.buffer.inputSize = ToInt(v); }},
        {"Timeouts.ReadInterval", [](auto& s) { return std::to_string(s.timeouts.readInterval); },
         [](auto& s, auto& v) { s.timeouts.readInterval = ToInt(v); }},
        {"Timeouts.ReadTotalConstant", [](auto& s) { return std::to_string(s.timeouts.readTotalConstant); },
         [](auto& s, auto& v) { s.timeouts.readTotalConstant = ToInt(v); }},
        {"Timeouts.ReadTotalMultiplier", [](auto& s) { return std::to_string(s.timeouts.readTotalMultiplier); },
         [](auto& s, auto& v) { s.timeouts.readTotalMultiplier = ToInt(v); }},
        {"Timeouts.WriteTotalConstant", [](auto& s) { return std::to_string(s.timeouts.writeTotalConstant); },
         [](auto& s, auto& v) { s.timeouts.writeTotalConstant = ToInt(v); }},
        {"Timeouts.WriteTotalMultiplier", [](auto& s) { return std::to_string(s.timeouts.writeTotalMultiplier); },
         [](auto& s, auto& v) { s.timeouts.writeTotalMultiplier = ToInt(v); }},
        {"FlowControl.ControlRTS", [](auto& s) { return RTSToStr(s.flowControl.controlRTS); },
         [](auto& s, auto& v) { s.flowControl.controlRTS = StrToRTS(v); }},
        {"FlowControl.ControlDTR", [](auto& s) { return DTRToStr(s.flowControl.controlDTR); },
         [](auto& s, auto& v) { s.flowControl.controlDTR = StrToDTR(v); }},
        {"FlowControl.DSRSensitivity", [](auto& s) { return BoolToStr(s.flowControl.dsrSensitivity); },
         [](auto& s, auto& v) { s.flowControl.dsrSensitivity = StrToBool(v); }},
        {"FlowControl.OutCTSFlow", [](auto& s) { return BoolToStr(s.flowControl.outCTSFlow); },
         [](auto& s, auto& v) { s.flowControl.outCTSFlow = StrToBool(v); }},
        {"FlowControl.OutDSRFlow", [](auto& s) { return BoolToStr(s.flowControl.outDSRFlow); },
         [](auto& s, auto& v) { s.flowControl.outDSRFlow = StrToBool(v); }},
        {"FlowControl.TxContinueOnXoff", [](auto& s) { return BoolToStr(s.flowControl.txContinueOnXoff); },
         [](auto& s, auto& v) { s.flowControl.txContinueOnXoff = StrToBool(v); }},
        {"FlowControl.XonXoffIn", [](auto& s) { return BoolToStr(s.flowControl.xonXoffIn); },
         [](auto& s, auto& v) { s.flowControl.xonXoffIn = StrToBool(v); }},
        {"FlowControl.XonXoffOut", [](auto& s) { return BoolToStr(s.flowControl.xonXoffOut); },
         [](auto& s, auto& v) { s.flowControl.xonXoffOut = StrToBool(v); }},
        {"FlowControl.XoffChar", [](auto& s) { return CharToStr(s.flowControl.xoffChar); },
         [](auto& s, auto& v) { s.flowControl.xoffChar = StrToChar(v); }},
        {"FlowControl.XonChar", [](auto& s) { return CharToStr(s.flowControl.xonChar); },
         [](auto& s, auto& v) { s.flowControl.xonChar = StrToChar(v); }},
    };
    return keys;
}

}  // namespace

// True when the bit of event e is set in the event set.
bool HasEvent(TComEvents set, TComEvent e) { return (set & EventBit(e)) != 0; }

namespace {
// Entry i is the platform mask of the TComEvent with value i.
const DWORD kEventMasks[] = {EV_RXCHAR, EV_TXEMPTY, EV_RXFLAG, EV_RING, EV_BREAK,
                             EV_CTS,    EV_DSR,     EV_ERR,    EV_RLSD, EV_RX80FULL};
}

// Bit e of the set selects kEventMasks[e]; bits above the ten events are ignored. For example, set
// 0x5 gives EV_RXCHAR | EV_RXFLAG.
DWORD EventsToMask(TComEvents set) {
    DWORD mask = 0;
    for (unsigned e = 0; e < std::size(kEventMasks); ++e)
        if (set & (1u << e)) mask |= kEventMasks[e];
    return mask;
}

// The inverse mapping: platform mask bits with no matching event are dropped.
TComEvents MaskToEvents(DWORD mask) {
    TComEvents set = 0;
    for (unsigned e = 0; e < std::size(kEventMasks); ++e)
        if (mask & kEventMasks[e]) set |= static_cast<TComEvents>(1u << e);
    return set;
}

// Looks only at RTS control, CTS output flow and the two XON/XOFF flags; DTR, DSR and the other
// flags do not affect which preset is reported.
TFlowControl TComFlowControl::FlowControl() const {
    if (controlRTS == TRTSFlowControl::rtsHandshake && outCTSFlow && !xonXoffIn && !xonXoffOut)
        return TFlowControl::fcHardware;
    if (controlRTS == TRTSFlowControl::rtsDisable && !outCTSFlow && xonXoffIn && xonXoffOut)
        return TFlowControl::fcSoftware;
    if (controlRTS == TRTSFlowControl::rtsDisable && !outCTSFlow && !xonXoffIn && !xonXoffOut)
        return TFlowControl::fcNone;
    return TFlowControl::fcCustom;
}

// Each preset changes only its own flags. After fcHardware or fcSoftware, FlowControl() reports
// that preset back only if the flags left untouched already fit it; otherwise it reports fcCustom.
void TComFlowControl::SetFlowControl(TFlowControl preset) {
    switch (preset) {
    case TFlowControl::fcHardware:
        controlRTS = TRTSFlowControl::rtsHandshake;
        outCTSFlow = true;
        break;
    case TFlowControl::fcSoftware:
        xonXoffIn = true;
        xonXoffOut = true;
        break;
    case TFlowControl::fcNone:
        controlRTS = TRTSFlowControl::rtsDisable;
        outCTSFlow = false;
        xonXoffIn = false;
        xonXoffOut = false;
        break;
    case TFlowControl::fcCustom:
        break;
    }
}

// Custom uses the caller's value as given; any other rate takes its entry from kBaudValues by enum
// index.
DWORD BaudRateValue(TBaudRate rate, int customBaudRate) {
    if (rate == TBaudRate::brCustom) return static_cast<DWORD>(customBaudRate);
    return kBaudValues[static_cast<size_t>(rate)];
}

// Maps settings to the DCB through enum values. The parity (0 to 4), stop-bit (0 to 2), DTR and
// RTS control orders match the platform's numbering, and the data bits are 5 plus the index, so
// dbEight (3) gives 8.
DCB BuildLineSettings(const TComSettings& s) {
    DCB d{};
    d.DCBlength = sizeof(DCB);
    // Guards the assumption that the DCB is the 28-byte platform layout.
    static_assert(sizeof(DCB) == 28, "the line-settings record is 28 bytes");
    // Both XON and XOFF limits are a quarter of the input buffer: 1024 bytes gives 256.
    d.XonLim = static_cast<WORD>(s.buffer.inputSize / 4);
    d.XoffLim = d.XonLim;
    d.fBinary = 1;
    d.fNull = s.discardNull ? 1 : 0;
    d.fOutxCtsFlow = s.flowControl.outCTSFlow ? 1 : 0;
    d.fOutxDsrFlow = s.flowControl.outDSRFlow ? 1 : 0;
    d.fDtrControl = static_cast<DWORD>(s.flowControl.controlDTR);   // 0, 1, 2
    d.fRtsControl = static_cast<DWORD>(s.flowControl.controlRTS);   // 0, 1, 2, 3
    d.fOutX = s.flowControl.xonXoffOut ? 1 : 0;
    d.fInX = s.flowControl.xonXoffIn ? 1 : 0;
    d.fDsrSensitivity = s.flowControl.dsrSensitivity ? 1 : 0;
    d.fTXContinueOnXoff = s.flowControl.txContinueOnXoff ? 1 : 0;
    d.fParity = s.parity.check ? 1 : 0;
    // A replacement character for parity errors is set only when parity checking is also on.
    if (s.parity.check && s.parity.replace) {
        d.fErrorChar = 1;
        d.ErrorChar = s.parity.replaceChar;
    }
    d.BaudRate = BaudRateValue(s.baudRate, s.customBaudRate);
    d.ByteSize = static_cast<BYTE>(5 + static_cast<int>(s.dataBits));
    d.Parity = static_cast<BYTE>(s.parity.bits);
    d.StopBits = static_cast<BYTE>(s.stopBits);
    d.EvtChar = s.eventChar;
    d.XonChar = s.flowControl.xonChar;
    d.XoffChar = s.flowControl.xoffChar;
    return d;
}

// A read interval of -1 becomes MAXDWORD; the other fields are cast as they are.
COMMTIMEOUTS BuildTimeouts(const TComTimeouts& t) {
    COMMTIMEOUTS c{};
    c.ReadIntervalTimeout = t.readInterval == -1 ? MAXDWORD : static_cast<DWORD>(t.readInterval);
    c.ReadTotalTimeoutMultiplier = static_cast<DWORD>(t.readTotalMultiplier);
    c.ReadTotalTimeoutConstant = static_cast<DWORD>(t.readTotalConstant);
    c.WriteTotalTimeoutMultiplier = static_cast<DWORD>(t.writeTotalMultiplier);
    c.WriteTotalTimeoutConstant = static_cast<DWORD>(t.writeTotalConstant);
    return c;
}

std::string BaudRateToStr(TBaudRate v) { return TextOf(kBaudTexts, v); }
TBaudRate StrToBaudRate(const std::string& s) {
    return static_cast<TBaudRate>(IndexOf(kBaudTexts, s, static_cast<int>(TBaudRate::br9600)));
}
std::string StopBitsToStr(TStopBits v) { return TextOf(kStopTexts, v); }
TStopBits StrToStopBits(const std::string& s) { return static_cast<TStopBits>(IndexOf(kStopTexts, s, 0)); }
std::string DataBitsToStr(TDataBits v) { return TextOf(kDataTexts, v); }
TDataBits StrToDataBits(const std::string& s) { return static_cast<TDataBits>(IndexOf(kDataTexts, s, 3)); }
std::string ParityToStr(TParityBits v) { return TextOf(kParityTexts, v); }
TParityBits StrToParity(const std::string& s) { return static_cast<TParityBits>(IndexOf(kParityTexts, s, 0)); }
std::string FlowControlToStr(TFlowControl v) { return TextOf(kFlowTexts, v); }
TFlowControl StrToFlowControl(const std::string& s) {
    return static_cast<TFlowControl>(IndexOf(kFlowTexts, s, static_cast<int>(TFlowControl::fcCustom)));
}
std::string DTRToStr(TDTRFlowControl v) { return TextOf(kDTRTexts, v); }
TDTRFlowControl StrToDTR(const std::string& s) { return static_cast<TDTRFlowControl>(IndexOf(kDTRTexts, s, 0)); }
std::string RTSToStr(TRTSFlowControl v) { return TextOf(kRTSTexts, v); }
TRTSFlowControl StrToRTS(const std::string& s) { return static_cast<TRTSFlowControl>(IndexOf(kRTSTexts, s, 0)); }
std::string BoolToStr(bool v) { return v ? "Yes" : "No"; }
// True only for "yes" in any case; "1", "true" and "" all give false.
bool StrToBool(const std::string& s) { return SameText(s, "YES"); }

// Characters 33 to 127 are stored as themselves; space, control characters and codes above 127 are
// stored as "#" plus the decimal code. For example, 13 becomes "#13" and 200 becomes "#200".
std::string CharToStr(char c) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 33 && u <= 127) return std::string(1, c);
    return "#" + std::to_string(u);
}

// A single character stands for itself, so "#" alone reads back as '#'. "#65" gives 'A'. Empty
// text, "#300", "#6x" or any other multi-character text gives 0.
char StrToChar(const std::string& s) {
    if (s.size() == 1) return s[0];
    if (s.size() > 1 && s[0] == '#') {
        char* end = nullptr;
        long v = std::strtol(s.c_str() + 1, &end, 10);
        if (end && *end == 0 && v >= 0 && v <= 255) return static_cast<char>(v);
    }
    return 0;
}

// All keys go to WriteIniValues as one list of changes; when it fails, the error is raised as
// CE_StoreFailed with the last system error.
void StoreSettingsIni(const TComSettings& s, const std::string& file, const std::string& section) {
    // All keys in one write: the file holds the new settings or the old ones.
    std::vector<vl::TIniChange> changes;
    for (const auto& k : Keys()) changes.push_back({section, k.name, k.get(s)});
    if (!vl::WriteIniValues(file, changes)) throw EComPort(CE_StoreFailed, static_cast<long>(GetLastError()));
}

// A file that cannot be found raises CE_LoadFailed. Each key is read with its current value as the
// default, so a key missing from the section leaves that setting unchanged. Values longer than 255
// characters are cut.
void LoadSettingsIni(TComSettings& s, const std::string& file, const std::string& section) {
    if (GetFileAttributesA(file.c_str()) == INVALID_FILE_ATTRIBUTES)
        throw EComPort(CE_LoadFailed, static_cast<long>(GetLastError()));
    for (const auto& k : Keys()) {
        std::string current = k.get(s);
        char buf[256];
        GetPrivateProfileStringA(section.c_str(), k.name, current.c_str(), buf, sizeof buf, file.c_str());
        k.set(s, buf);
    }
}

// Creates the key if needed and writes every value as REG_SZ with its terminator. A failure
// partway closes the key and raises CE_StoreFailed, and the values written before it stay in
// place.
void StoreSettingsRegistry(const TComSettings& s, HKEY root, const std::string& key) {
    HKEY h = nullptr;
    LONG rc = RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr);
    if (rc != ERROR_SUCCESS) throw EComPort(CE_StoreFailed, rc);
    for (const auto& k : Keys()) {
        std::string v = k.get(s);
        rc = RegSetValueExA(h, k.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()),
                            static_cast<DWORD>(v.size() + 1));
        if (rc != ERROR_SUCCESS) {
            RegCloseKey(h);
            throw EComPort(CE_StoreFailed, rc);
        }
    }
    RegCloseKey(h);
}

// Opening the key raises CE_LoadFailed when the key is absent. Values that are missing or not
// REG_SZ are skipped and keep their current setting.
void LoadSettingsRegistry(TComSettings& s, HKEY root, const std::string& key) {
    HKEY h = nullptr;
    LONG rc = RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, &h);
    if (rc != ERROR_SUCCESS) throw EComPort(CE_LoadFailed, rc);
    for (const auto& k : Keys()) {
        char buf[256];
        // Asking for one byte less than the buffer leaves room for the terminator added below.
        DWORD type = 0, size = sizeof buf - 1;
        rc = RegQueryValueExA(h, k.name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
        if (rc == ERROR_SUCCESS && type == REG_SZ) {
            // A stored string need not end with a terminator, so one is placed after the bytes
            // that were read.
            buf[size < sizeof buf ? size : sizeof buf - 1] = 0;
            k.set(s, buf);
        }
    }
    RegCloseKey(h);
}

}  // namespace vl::dev
