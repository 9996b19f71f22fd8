// The platform calls the recorder arrival listener makes to walk the USB hub
// tree, behind one small interface: the library uses device-control requests
// on the host controllers and hubs, the tests a scripted bus (no USB host
// controller exists on a build machine).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

namespace vl::dev {

// What a hub reports about one of its ports.
struct TUsbConnection {
    bool connected = false;  // connection status 1: a device is attached
    bool isHub = false;
    uint16_t vendor = 0;     // idVendor of the device descriptor
    uint16_t product = 0;    // idProduct
};

class TUsbHubApi {
public:
    virtual ~TUsbHubApi() = default;

    // Opens host controller n ("\\.\HCD<n>"); INVALID_HANDLE_VALUE on failure.
    virtual HANDLE OpenController(int n) = 0;
    // Opens a hub by the name its parent reported ("\\.\" + name).
    virtual HANDLE OpenHub(const std::string& name) = 0;
    virtual void Close(HANDLE h) = 0;
    // The name of the controller's root hub.
    virtual bool RootHubName(HANDLE controller, std::string& name) = 0;
    // The number of ports of a hub.
    virtual bool PortCount(HANDLE hub, int& ports) = 0;
    // What is attached to port (1-based) of a hub.
    virtual bool Connection(HANDLE hub, int port, TUsbConnection& out) = 0;
    // The name of the hub attached to port.
    virtual bool ConnectionName(HANDLE hub, int port, std::string& name) = 0;
};

// The device-control implementation.
TUsbHubApi& Win32UsbHubApi();

}  // namespace vl::dev
