// Serial port settings stored under a registry key and read back into a port.
// Writes the registry, so it runs under the settings lock and removes its key.
#include "devices/EComPort.h"
#include "devices/TComPort.h"

#include <gtest/gtest.h>

namespace {

using namespace vl::dev;

// The parent is removed after the ComPort key, because RegDeleteKeyA deletes only a key without
// subkeys.
constexpr const char* kParent = "Software\\Verolan\\VLDeviceTest";
constexpr const char* kKey = "Software\\Verolan\\VLDeviceTest\\ComPort";

TEST(ComSettingsRegistry, StoredUnderAKeyAndReadBack) {
    TComPort port;
    port.SetPort("COM12");
    port.SetBaudRate(TBaudRate::br19200);
    port.SetStopBits(TStopBits::sbTwoStopBits);
    TComFlowControl flow;
    // On default flags the software preset sets only XON/XOFF both ways, which FlowControl()
    // reports as "Software". That text is what the raw value check below expects.
    flow.SetFlowControl(TFlowControl::fcSoftware);
    flow.xonChar = 'Q';
    port.SetFlowControl(flow);
    port.SetDiscardNull(true);
    port.StoreSettingsRegistry(HKEY_CURRENT_USER, kKey);

    // Reads the stored value straight from the registry, to check its text form rather than only
    // the round trip.
    char value[32] = {};
    DWORD size = sizeof value;
    ASSERT_EQ(RegGetValueA(HKEY_CURRENT_USER, kKey, "FlowControl", RRF_RT_REG_SZ, nullptr, value, &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(value, "Software");

    TComPort back;
    back.LoadSettingsRegistry(HKEY_CURRENT_USER, kKey);
    EXPECT_EQ(back.Settings().port, "COM12");
    EXPECT_EQ(back.Settings().baudRate, TBaudRate::br19200);
    EXPECT_EQ(back.Settings().stopBits, TStopBits::sbTwoStopBits);
    EXPECT_TRUE(back.Settings().flowControl.xonXoffIn);
    EXPECT_EQ(back.Settings().flowControl.xonChar, 'Q');
    EXPECT_TRUE(back.Settings().discardNull);

    // After the key is gone, loading from it must raise EComPort with CE_LoadFailed instead of
    // leaving the settings quietly unchanged.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, kKey), ERROR_SUCCESS);
    RegDeleteKeyA(HKEY_CURRENT_USER, kParent);  // only when empty
    try {
        back.LoadSettingsRegistry(HKEY_CURRENT_USER, kKey);
        FAIL() << "loaded from a missing key";
    } catch (const EComPort& e) {
        EXPECT_EQ(e.Code(), CE_LoadFailed);
    }
}

}  // namespace
