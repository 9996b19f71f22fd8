/*
 * Decides which HID dictation devices each module code takes, and turns their input reports into
 * state words or, for code 106, into a list of lamp and text actions. Matching compares text
 * without regard to case in the invariant locale. Report bytes go through DataByte, so a short
 * report reads as zeros. Callers keep the previous event, the state word and the TMikeFlags
 * between reports and pass them back each time.
 */
#include "devices/HidReportRules.h"

#include "devices/DeviceEvents.h"

#include <windows.h>

namespace vl::dev {

namespace {

constexpr uint16_t kVendorPhilips = 0x0911;
constexpr uint16_t kVendorHama = 0x0583;
constexpr uint32_t kLFH109DeviceNumber = 0x0854;

// Compares the whole of a against the NUL-terminated b, ignoring case in the invariant locale; a
// difference in length never matches.
bool SameText(const std::string& a, const char* b) {
    return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, a.data(), int(a.size()), b, -1) == CSTR_EQUAL;
}

bool GameController(const std::string& description) {
    return SameText(description, "HID-konformer Gamecontroller") ||
           SameText(description, "HID-kompatibler Gamecontroller");
}

// The first 18 characters of the product string against prefix (18 characters).
bool ProductStarts(const std::wstring& product, const wchar_t* prefix) {
    // Both prefixes passed in have exactly 18 characters, so a product shorter than that gives a
    // shorter head, which cannot compare equal.
    const std::wstring head = product.substr(0, 18);
    return CompareStringW(LOCALE_INVARIANT, NORM_IGNORECASE, head.data(), int(head.size()), prefix, -1) ==
           CSTR_EQUAL;
}

// Missing bytes read as 0, so a report too short for the byte asked for counts as a release; a
// one-byte report for code 100 gives 0 at index 1.
uint8_t DataByte(const std::vector<uint8_t>& report, size_t i) { return i < report.size() ? report[i] : 0; }

// A released pedal or key: the "-OFF" word of the previous "-ON" event.
uint32_t Release(int32_t code, uint32_t previous, uint32_t state) {
    // PedalRelease gets 0 as its fallback, so a zero answer means it had no release for previous
    // and the code-102 table below gets a try.
    if (uint32_t off = PedalRelease(previous, 0)) return off;
    // Code 102's other keys: 10 becomes 20, 30 becomes 40, 50 becomes 60; any other previous keeps
    // the current state.
    if (code == kCodeSpeechMike6274) {
        switch (previous) {
        case 10: return 20;
        case 30: return 40;
        case 50: return 60;
        default: break;
        }
    }
    return state;
}

}  // namespace

bool HidDeviceAccepted(int32_t code, const THidFilterInput& d) {
    // Without attributes every code refuses, whatever the vendor or description say.
    if (!d.hasAttributes) return false;
    switch (code) {
    case kCodeLFH109Phil:
        // Code 100 takes a Philips device matched either by a game-controller description or by
        // its device number alone.
        return d.vendor == kVendorPhilips && (GameController(d.description) || d.deviceNumber == kLFH109DeviceNumber);
    case kCodeLFH109Hama:
        return d.vendor == kVendorHama && GameController(d.description);
    case kCodeSpeechMike6274:
        return d.vendor == kVendorPhilips && ProductStarts(d.product, L"SpeechMike Pro USB");
    case kCodeSpeechMike6264B:
        return d.vendor == kVendorPhilips && ProductStarts(d.product, L"SpeechMike Classic");
    default:
        return false;
    }
}

uint32_t HidStateAfterReport(int32_t code, const std::vector<uint8_t>& report, uint32_t previous, uint32_t state) {
    if (code == kCodeLFH109Phil) {
        // Each value stands for one pressed key; a combination such as 3 falls to default and
        // keeps the state.
        switch (DataByte(report, 1)) {
        case 0: return Release(code, previous, state);
        case 1: return 1;
        case 2: return 5;
        case 4: return 3;
        default: return state;
        }
    }
    if (code == kCodeLFH109Hama) {
        // This unit reports in byte 3 and uses 3 where code 100 uses 4 for the same result.
        switch (DataByte(report, 3)) {
        case 0: return Release(code, previous, state);
        case 1: return 1;
        case 2: return 5;
        case 3: return 3;
        default: return state;
        }
    }
    if (code == kCodeSpeechMike6274) {
        // One bit per key; two keys at once, e.g. 6, match no case and leave the state.
        switch (DataByte(report, 1)) {
        case 0: return Release(code, previous, state);
        case 2: return 3;
        case 4: return 50;
        case 8: return 10;
        case 16: return 5;
        case 32: return 30;
        case 128: return 1;
        default: return state;
        }
    }
    // Code 106 and unknown codes leave the state unchanged here.
    return state;
}

TMikeStep SpeechMike6264Step(const std::vector<uint8_t>& report, uint32_t previous, TMikeFlags& flags) {
    uint32_t v = DataByte(report, 1);
    // A zero byte is taken as the stop position 1, so a released slider and an explicit stop read
    // alike.
    if (v == 0) v = 1;
    TMikeStep step{{}, {}, previous};
    // A repeated value gives no actions, an empty final text, the same previous and untouched
    // flags.
    if (v == previous) return step;
    auto& acts = step.actions;
    auto lamp = [&](int32_t insert, int32_t state) { acts.push_back({true, insert, state, {}}); };
    auto send = [&](const char* text) { acts.push_back({false, 0, 0, text}); };
    // Each flag change also queues its lamp action: lamp 0 follows record, lamp 1 follows insert,
    // with state 2 when on and 0 when off.
    auto setRecord = [&](bool on) {
        flags.record = on;
        lamp(0, on ? 2 : 0);
    };
    auto setInsert = [&](bool on) {
        flags.insert = on;
        lamp(1, on ? 2 : 0);
    };
    auto reset = [&] {
        setRecord(false);
        setInsert(false);
    };
    std::string& final = step.finalText;
    const uint32_t p = previous;
    switch (v) {
    case 1:  // slider at stop
        // Returning to stop ends what the previous position began. From play it replays the
        // current mode's ON with argument 0 before its OFF; with record set that gives lamp(0, 2),
        // RECORD-ON 0 and final RECORD-OFF 0.
        if (p == 9) {
            final = "EOL-OFF 0";
        } else if (p == 16) {
            if (flags.insert) {
                lamp(1, 2);
                send("INS/OVWR-ON 0");
                final = "INS/OVWR-OFF 0";
            } else if (flags.record) {
                lamp(0, 2);
                send("RECORD-ON 0");
                final = "RECORD-OFF 0";
            } else {
                send("LISTEN-ON 0");
                final = "LISTEN-OFF 0";
            }
        } else if (p == 128) {
            final = "REW-OFF 0";
        }
        break;
    case 2:
        reset();
        final = "FF-ON";
        break;
    case 5:
        setRecord(false);
        setInsert(!flags.insert);
        break;
    case 9:
    case 24:
        reset();
        final = "EOL-ON";
        break;
    case 16:  // slider at play
        if (p == 1) {
            if (flags.insert) {
                send("INS/OVWR-ON 1");
                final = "INS/OVWR-OFF 1";
            } else if (flags.record) {
                send("RECORD-ON 1");
                final = "RECORD-OFF 1";
            } else {
                send("LISTEN-ON 1");
                final = "LISTEN-OFF 1";
            }
        } else if (p == 2) {
            send("FF-OFF 1");
            send("LISTEN-ON 1");
            final = "LISTEN-OFF 1";
        } else if (p == 24) {
            final = "EOL-OFF 1";
        }
        break;
    case 20:
        setRecord(false);
        // The toggle comes before the check, so the check sees the new value. Insert off before
        // gives lamp(0,0), lamp(1,2), INS/OVWR-ON and final INS/OVWR-OFF. Insert on before also
        // sends INS/OVWR-OFF and LISTEN-ON, with final LISTEN-OFF.
        setInsert(!flags.insert);
        send("INS/OVWR-ON");
        if (flags.insert) {
            final = "INS/OVWR-OFF";
        } else {
            send("INS/OVWR-OFF");
            send("LISTEN-ON");
            final = "LISTEN-OFF";
        }
        break;
    case 33:
        setInsert(false);
        setRecord(!flags.record);
        break;
    case 48:
        setInsert(false);
        setRecord(!flags.record);
        send("RECORD-ON");
        if (flags.record) {
            final = "RECORD-OFF";
        } else {
            send("RECORD-OFF");
            send("LISTEN-ON");
            final = "LISTEN-OFF";
        }
        break;
    case 128:
        reset();
        final = "REW-ON";
        break;
    default:
        break;
    }
    // Every new value, handled or not, becomes the previous one, so a later repeat of it is
    // ignored by the check above.
    step.previous = v;
    return step;
}

}  // namespace vl::dev
