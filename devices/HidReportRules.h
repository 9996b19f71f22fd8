// What the four HID foot switches and hand microphones accept and what
// their input reports mean, as plain functions over attributes, strings
// and report bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vl::dev {

constexpr int32_t kCodeLFH109Phil = 100;
constexpr int32_t kCodeLFH109Hama = 101;
constexpr int32_t kCodeSpeechMike6274 = 102;
constexpr int32_t kCodeSpeechMike6264B = 106;

// What a module's filter looks at.
struct THidFilterInput {
    bool hasAttributes = false;
    uint16_t vendor = 0;
    uint32_t deviceNumber = 0;
    std::string description;  // registry device description
    std::wstring product;     // HID product string
};

// True when the module of code takes the device.
bool HidDeviceAccepted(int32_t code, const THidFilterInput& dev);

// Codes 100, 101 and 102: the state word after a report (report number in
// byte 0), given the previous event and the current state word.
uint32_t HidStateAfterReport(int32_t code, const std::vector<uint8_t>& report, uint32_t previous,
                             uint32_t state);

// Code 106, the slide-switch microphone: what one report does.
struct TMikeStep {
    struct TAction {
        bool lamp;         // a lamp call SetSMLamp(1, insert, state); else a text sent
        int32_t insert;
        int32_t state;
        std::string text;
    };
    std::vector<TAction> actions;  // in order
    std::string finalText;         // sent last ("" = none)
    uint32_t previous;             // the new previous event
};

struct TMikeFlags {
    bool record = false;
    bool insert = false;
};

// The value of data byte 1 (0 read as 1) against the previous event;
// changes flags. A value equal to previous does nothing.
TMikeStep SpeechMike6264Step(const std::vector<uint8_t>& report, uint32_t previous, TMikeFlags& flags);

}  // namespace vl::dev
