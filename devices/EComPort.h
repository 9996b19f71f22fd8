// The error of the serial port component: a code with a fixed text and,
// where the platform gave one, its error code.
#pragma once

#include <stdexcept>
#include <string>

namespace vl::dev {

enum TComErrorCode {
    CE_OpenFailed = 1,
    CE_WriteFailed = 2,
    CE_ReadFailed = 3,
    CE_InvalidAsync = 4,
    CE_PurgeFailed = 5,
    CE_AsyncCheck = 6,
    CE_SetStateFailed = 7,
    CE_SetTimeoutsFailed = 8,
    CE_SetupComFailed = 9,
    CE_ClearComFailed = 10,
    CE_ModemStatFailed = 11,
    CE_EscapeComFailed = 12,
    CE_TransmitFailed = 13,
    CE_ConnChangeProp = 14,
    CE_EnumPortsFailed = 15,
    CE_StoreFailed = 16,
    CE_LoadFailed = 17,
    CE_RegFailed = 18,
    CE_LedStateFailed = 19,
    CE_ThreadCreated = 20,
    CE_WaitFailed = 21,
    CE_HasLink = 22,
    CE_RegError = 23,
};

class EComPort : public std::runtime_error {
public:
    // winCode -1: no platform error code is known.
    EComPort(int code, long winCode = -1);

    int Code() const { return code_; }
    long WinCode() const { return winCode_; }

    // "Unable to open com port", ...; empty for a code outside 1..23.
    static const char* CodeText(int code);
    // The text of code, plus " (win error code: %d)" when winCode is not -1.
    static std::string MessageFor(int code, long winCode);

private:
    int code_;
    long winCode_;
};

}  // namespace vl::dev
