// Settings vocabulary of the serial port component: line settings, flow
// control, buffer sizes, time-outs and watched events, their text forms, the
// platform's line-settings record built from them, and storing them in an
// INI file or under a registry key.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace vl::dev {

enum class TBaudRate {
    brCustom, br110, br300, br600, br1200, br2400, br4800, br9600, br14400,
    br19200, br38400, br56000, br57600, br115200, br128000, br256000,
};
enum class TStopBits { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
enum class TDataBits { dbFive, dbSix, dbSeven, dbEight };
enum class TParityBits { prNone, prOdd, prEven, prMark, prSpace };
enum class TDTRFlowControl { dtrDisable, dtrEnable, dtrHandshake };
enum class TRTSFlowControl { rtsDisable, rtsEnable, rtsHandshake, rtsToggle };
enum class TFlowControl { fcHardware, fcSoftware, fcNone, fcCustom };
enum class TSyncMethod { smThreadSync, smWindowSync, smNone };

// The ten port events, in the order of the component's event set.
enum TComEvent : unsigned {
    evRxChar, evTxEmpty, evRxFlag, evRing, evBreak, evCTS, evDSR, evError, evRLSD, evRx80Full,
};
using TComEvents = uint16_t;  // bit (1 << TComEvent) per event
constexpr TComEvents EventBit(TComEvent e) { return static_cast<TComEvents>(1u << e); }
constexpr TComEvents kAllComEvents = 0x3FF;
// The order in which the events of one wait reach their callbacks.
inline constexpr TComEvent kComEventDispatchOrder[] = {evError, evRxChar, evTxEmpty, evBreak, evRing,
                                                       evCTS,   evDSR,    evRxFlag,  evRLSD,  evRx80Full};
bool HasEvent(TComEvents set, TComEvent e);
// Between the event set and the platform's event mask (EV_RXCHAR, ...).
DWORD EventsToMask(TComEvents set);
TComEvents MaskToEvents(DWORD mask);

struct TComParity {
    TParityBits bits = TParityBits::prNone;
    bool check = false;
    bool replace = false;
    char replaceChar = 0;
};

struct TComFlowControl {
    TDTRFlowControl controlDTR = TDTRFlowControl::dtrDisable;
    TRTSFlowControl controlRTS = TRTSFlowControl::rtsDisable;
    bool outCTSFlow = false;
    bool outDSRFlow = false;
    bool xonXoffIn = false;
    bool xonXoffOut = false;
    bool dsrSensitivity = false;
    bool txContinueOnXoff = false;
    char xonChar = 0x11;
    char xoffChar = 0x13;

    // The preset these flags amount to (fcCustom when none fits).
    TFlowControl FlowControl() const;
    // Hardware: RTS handshaking and CTS output flow; Software: XON/XOFF both
    // ways; None: clears RTS control, CTS flow and XON/XOFF; Custom: nothing.
    void SetFlowControl(TFlowControl preset);
};

struct TComBuffer {
    int inputSize = 1024;
    int outputSize = 1024;
};

struct TComTimeouts {
    int readInterval = -1;  // -1: no interval limit
    int readTotalMultiplier = 0;
    int readTotalConstant = 0;
    int writeTotalMultiplier = 100;
    int writeTotalConstant = 1000;
};

struct TComSettings {
    std::string port = "COM1";
    TBaudRate baudRate = TBaudRate::br9600;
    int customBaudRate = 9600;
    TDataBits dataBits = TDataBits::dbEight;
    TStopBits stopBits = TStopBits::sbOneStopBit;
    TComParity parity;
    TComFlowControl flowControl;
    TComBuffer buffer;
    TComTimeouts timeouts;
    TComEvents events = kAllComEvents;
    int eventThreadPriority = THREAD_PRIORITY_NORMAL;
    TSyncMethod syncMethod = TSyncMethod::smThreadSync;
    bool discardNull = false;
    char eventChar = 0;
};

// The platform's line-settings record for these settings.
DCB BuildLineSettings(const TComSettings& s);
COMMTIMEOUTS BuildTimeouts(const TComTimeouts& t);
// Bits per second of a baud-rate setting (custom: the custom value).
DWORD BaudRateValue(TBaudRate rate, int customBaudRate);

// Text converters. Texts compare without regard to case.
std::string BaudRateToStr(TBaudRate v);
TBaudRate StrToBaudRate(const std::string& s);  // unknown: 9600
std::string StopBitsToStr(TStopBits v);
TStopBits StrToStopBits(const std::string& s);  // unknown: one stop bit
std::string DataBitsToStr(TDataBits v);
TDataBits StrToDataBits(const std::string& s);  // unknown: eight
std::string ParityToStr(TParityBits v);
TParityBits StrToParity(const std::string& s);  // unknown: none
std::string FlowControlToStr(TFlowControl v);
TFlowControl StrToFlowControl(const std::string& s);  // unknown: custom
std::string DTRToStr(TDTRFlowControl v);
TDTRFlowControl StrToDTR(const std::string& s);  // unknown: disable
std::string RTSToStr(TRTSFlowControl v);
TRTSFlowControl StrToRTS(const std::string& s);  // unknown: disable
std::string BoolToStr(bool v);                   // "Yes" / "No"
bool StrToBool(const std::string& s);            // true only for "yes"
std::string CharToStr(char c);                   // printable: itself; else "#" + code
char StrToChar(const std::string& s);            // one character, or "#" + code; bad: 0

// Stores and loads the settings under the keys "Port", "BaudRate", ...
// Raise EComPort 16 (store) or 17 (load) on failure. A store that fails
// leaves the file as it was.
void StoreSettingsIni(const TComSettings& s, const std::string& file, const std::string& section);
void LoadSettingsIni(TComSettings& s, const std::string& file, const std::string& section);
void StoreSettingsRegistry(const TComSettings& s, HKEY root, const std::string& key);
void LoadSettingsRegistry(TComSettings& s, HKEY root, const std::string& key);

}  // namespace vl::dev
