// The settings vocabulary of the serial port component: text converters, the
// line-settings record, stored settings and the error texts.
#include "devices/ComSettings.h"
#include "devices/EComPort.h"

#include <gtest/gtest.h>

#include "soundkernel/libshared/testing/HostProgram.h"
#include "soundkernel/libshared/testing/SettingsFile.h"
#include "soundkernel/libshared/testing/TestFiles.h"
#include "soundkernel/libshared/testing/TestFolders.h"

namespace {

using namespace vl::dev;

// Each converter is checked one way or both ways; text the parsers do not know falls back to a
// default rather than failing, as "abc" giving 9600 shows.
TEST(ComSettings, TextConverters) {
    EXPECT_EQ(StrToBaudRate("115200"), TBaudRate::br115200);
    EXPECT_EQ(StrToBaudRate("custom"), TBaudRate::brCustom);
    EXPECT_EQ(StrToBaudRate("abc"), TBaudRate::br9600);
    EXPECT_EQ(BaudRateToStr(TBaudRate::br256000), "256000");
    // Parsers match case-insensitively ("eVeN", "SOFTWARE", "Toggle"), but StrToBool accepts only
    // its own yes word: "True" reads as false.
    EXPECT_EQ(StrToStopBits("1.5"), TStopBits::sbOne5StopBits);
    EXPECT_EQ(StrToDataBits("7"), TDataBits::dbSeven);
    EXPECT_EQ(StrToParity("eVeN"), TParityBits::prEven);
    EXPECT_EQ(StrToFlowControl("SOFTWARE"), TFlowControl::fcSoftware);
    EXPECT_EQ(StrToDTR("handshake"), TDTRFlowControl::dtrHandshake);
    EXPECT_EQ(StrToRTS("Toggle"), TRTSFlowControl::rtsToggle);
    EXPECT_TRUE(StrToBool("yes"));
    EXPECT_FALSE(StrToBool("True"));
    EXPECT_EQ(BoolToStr(true), "Yes");
    EXPECT_EQ(StrToChar("A"), 'A');
    // A '#' prefix gives a decimal character code: "#17" is 17, that is 0x11. A '#' followed by no
    // digits gives '\0'.
    EXPECT_EQ(StrToChar("#17"), '\x11');
    EXPECT_EQ(StrToChar("#x"), '\0');
    // CharToStr writes a control character as '#' plus its decimal code (0x13 becomes "#19") and a
    // printable one as itself, so StrToChar reads back both forms.
    EXPECT_EQ(CharToStr('\x13'), "#19");
    EXPECT_EQ(CharToStr('Z'), "Z");
}

// SetFlowControl fills the detailed fields from a preset, and FlowControl() works the preset back
// out of those fields, so each preset must survive the round trip.
TEST(ComSettings, FlowControlPresets) {
    TComFlowControl f;
    f.SetFlowControl(TFlowControl::fcHardware);
    EXPECT_EQ(f.controlRTS, TRTSFlowControl::rtsHandshake);
    EXPECT_TRUE(f.outCTSFlow);
    EXPECT_EQ(f.FlowControl(), TFlowControl::fcHardware);
    f.SetFlowControl(TFlowControl::fcNone);
    EXPECT_EQ(f.FlowControl(), TFlowControl::fcNone);
    f.SetFlowControl(TFlowControl::fcSoftware);
    EXPECT_TRUE(f.xonXoffIn && f.xonXoffOut);
    EXPECT_EQ(f.FlowControl(), TFlowControl::fcSoftware);
}

// Every field set below must reach its matching member of the Win32 DCB that BuildLineSettings
// returns.
TEST(ComSettings, LineSettingsRecord) {
    TComSettings s;
    s.baudRate = TBaudRate::br1200;
    s.buffer.inputSize = 256;
    s.discardNull = true;
    s.flowControl.controlDTR = TDTRFlowControl::dtrEnable;
    s.flowControl.controlRTS = TRTSFlowControl::rtsHandshake;
    s.flowControl.outCTSFlow = true;
    s.parity = {TParityBits::prOdd, true, true, '?'};
    s.stopBits = TStopBits::sbTwoStopBits;
    s.dataBits = TDataBits::dbSeven;
    DCB d = BuildLineSettings(s);
    // 28 is sizeof(DCB); Windows checks DCBlength against it.
    EXPECT_EQ(d.DCBlength, 28u);
    EXPECT_EQ(d.BaudRate, 1200u);
    // With the 256-byte input buffer set above, both XON and XOFF limits are expected to be 64.
    EXPECT_EQ(d.XonLim, 64);
    EXPECT_EQ(d.XoffLim, 64);
    EXPECT_EQ(d.fBinary, 1u);
    EXPECT_EQ(d.fNull, 1u);
    EXPECT_EQ(d.fOutxCtsFlow, 1u);
    EXPECT_EQ(d.fParity, 1u);
    EXPECT_EQ(d.fErrorChar, 1u);
    EXPECT_EQ(d.ErrorChar, '?');
    EXPECT_EQ(d.ByteSize, 7);
    EXPECT_EQ(d.Parity, ODDPARITY);
    EXPECT_EQ(d.StopBits, TWOSTOPBITS);
    // DTR enable is 0x10 and RTS handshake 0x2000 in the record's flag word.
    DWORD flags;
    // The DTR and RTS control modes are bit-fields and cannot be addressed, so the test copies the
    // whole flag word that follows DCBlength and BaudRate (offset 8).
    memcpy(&flags, reinterpret_cast<const char*>(&d) + 8, 4);
    EXPECT_EQ(flags & 0x30u, 0x10u);
    EXPECT_EQ(flags & 0x3000u, 0x2000u);

    // brCustom makes BuildLineSettings take the number from customBaudRate instead of the enum.
    s.baudRate = TBaudRate::brCustom;
    s.customBaudRate = 31250;
    EXPECT_EQ(BuildLineSettings(s).BaudRate, 31250u);
    // The default TComTimeouts must give these values, including MAXDWORD for the read interval.
    COMMTIMEOUTS t = BuildTimeouts(TComTimeouts{});
    EXPECT_EQ(t.ReadIntervalTimeout, MAXDWORD);
    EXPECT_EQ(t.WriteTotalTimeoutMultiplier, 100u);
    EXPECT_EQ(t.WriteTotalTimeoutConstant, 1000u);
}

TEST(ComSettings, EventMask) {
    // kAllComEvents must map to the OR of all ten EV_ flags, and MaskToEvents must map flags back
    // to the matching event bits only.
    EXPECT_EQ(EventsToMask(kAllComEvents), DWORD(EV_RXCHAR | EV_TXEMPTY | EV_RXFLAG | EV_RING | EV_BREAK | EV_CTS |
                                                 EV_DSR | EV_ERR | EV_RLSD | EV_RX80FULL));
    EXPECT_EQ(MaskToEvents(EV_CTS | EV_DSR), TComEvents(EventBit(evCTS) | EventBit(evDSR)));
}

TEST(ComSettings, StoredInIniAndReadBack) {
    char dir[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, dir);
    std::string ini = std::string(dir) + "\\comport.ini";
    // Deleting first means keys left over from an earlier run cannot make the read-back pass.
    DeleteFileA(ini.c_str());
    TComSettings s;
    s.port = "COM7";
    s.baudRate = TBaudRate::br57600;
    // A mark parity with a replacement character of 0x07 checks that a control character survives
    // being stored as text and read back.
    s.parity = {TParityBits::prMark, true, true, '\x07'};
    // The hardware preset is applied here and then DTR is overridden, so the read-back shows that
    // both the preset's RTS mode and the override are stored.
    s.flowControl.SetFlowControl(TFlowControl::fcHardware);
    s.flowControl.controlDTR = TDTRFlowControl::dtrHandshake;
    s.timeouts.readInterval = 25;
    s.buffer.inputSize = 4096;
    s.eventChar = '#';
    StoreSettingsIni(s, ini, "Mic");
    TComSettings back;
    LoadSettingsIni(back, ini, "Mic");
    EXPECT_EQ(back.port, "COM7");
    EXPECT_EQ(back.baudRate, TBaudRate::br57600);
    EXPECT_EQ(back.parity.bits, TParityBits::prMark);
    EXPECT_TRUE(back.parity.replace);
    EXPECT_EQ(back.parity.replaceChar, '\x07');
    EXPECT_EQ(back.flowControl.controlRTS, TRTSFlowControl::rtsHandshake);
    EXPECT_EQ(back.flowControl.controlDTR, TDTRFlowControl::dtrHandshake);
    EXPECT_EQ(back.timeouts.readInterval, 25);
    EXPECT_EQ(back.buffer.inputSize, 4096);
    EXPECT_EQ(back.eventChar, '#');
    // Loading from a file that does not exist throws EComPort instead of leaving the defaults in
    // place.
    EXPECT_THROW(LoadSettingsIni(back, std::string(dir) + "\\absent.ini", "Mic"), EComPort);
}

// The settings file of the recorder on a full disk, one block long, the
// foot switch's port last: a store refuses with 16 and leaves the file as it
// was; with room again it stores all keys and keeps the port.
TEST(ComSettings, AStoreOnAFullDiskKeepsTheFileAsItWas) {
    const std::string folder = vl::test::FreshFolder("full");
    // The disk is mounted on the fresh folder and later filled, so any write to the settings file
    // fails with ERROR_DISK_FULL.
    vl::test::TestDisk disk(folder, 64);
    ASSERT_TRUE(disk.Mounted()) << disk.Error();
    const std::string ini = folder + "\\verolan.ini";
    const std::string before = vl::test::SettingsOfOneBlock("[VLE]\r\nBKZ=MUE\r\n");
    vl::test::WriteText(ini, before);
    ASSERT_TRUE(disk.Fill());
    TComSettings s;
    s.port = "COM7";
    try {
        StoreSettingsIni(s, ini, "Mic");
        ADD_FAILURE() << "stored on a full disk";
    } catch (const EComPort& e) {
        // The failure arrives as CE_StoreFailed, and the Windows error code is kept alongside it.
        EXPECT_EQ(e.Code(), CE_StoreFailed);
        EXPECT_EQ(e.WinCode(), ERROR_DISK_FULL);
    }
    // The text must match byte for byte: a partly written store would change it.
    EXPECT_EQ(vl::test::ReadText(ini), before);

    ASSERT_TRUE(disk.Free());
    StoreSettingsIni(s, ini, "Mic");
    TComSettings back;
    LoadSettingsIni(back, ini, "Mic");
    EXPECT_EQ(back.port, "COM7");
    char port[16] = {};
    // This key is read with the plain profile API from section VL2000, outside the "Mic" section
    // that the store writes.
    GetPrivateProfileStringA("VL2000", "FSPort", "", port, sizeof port, ini.c_str());
    EXPECT_STREQ(port, "513");
}

TEST(EComPort, Texts) {
    // A Windows code given to the constructor is appended to the text. Without one, only the
    // code's text is used.
    EXPECT_STREQ(EComPort(CE_OpenFailed, 5).what(), "Unable to open com port (win error code: 5)");
    EXPECT_STREQ(EComPort(CE_ConnChangeProp).what(), "Cannot set property while connected");
    EXPECT_STREQ(EComPort::CodeText(23), "Registry error");
    // Codes past the last known one (23) give an empty text, not a failure.
    EXPECT_STREQ(EComPort::CodeText(24), "");
    EXPECT_EQ(EComPort(CE_ReadFailed, 0).WinCode(), 0);
}

}  // namespace
