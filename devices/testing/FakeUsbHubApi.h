// A scripted USB bus for the tests: host controllers with root hubs, hubs
// with ports, and devices a test plugs into a port and pulls out again.
#pragma once

#include "devices/TUsbHubApi.h"

#include <map>
#include <mutex>
#include <string>

namespace vl::dev::testing {

class TFakeUsbHubApi final : public TUsbHubApi {
public:
    // Host controller n with a root hub of that name and ports.
    void AddController(int n, const std::string& rootHub, int ports);
    void AddHub(const std::string& name, int ports);
    // A device (vendor, product) on a port of a hub; a hub when childHub is set.
    void PlugDevice(const std::string& hub, int port, uint16_t vendor, uint16_t product);
    void PlugHub(const std::string& hub, int port, const std::string& childHub);
    void Unplug(const std::string& hub, int port);
    // Every connection request fails from now on.
    void SetConnectionFails(bool fails);

    int OpenHandles() const;
    int ConnectionCalls() const;

    HANDLE OpenController(int n) override;
    HANDLE OpenHub(const std::string& name) override;
    void Close(HANDLE h) override;
    bool RootHubName(HANDLE controller, std::string& name) override;
    bool PortCount(HANDLE hub, int& ports) override;
    bool Connection(HANDLE hub, int port, TUsbConnection& out) override;
    bool ConnectionName(HANDLE hub, int port, std::string& name) override;

private:
    struct TPort {
        TUsbConnection connection;
        std::string childHub;
    };
    struct THub {
        int ports = 0;
        std::map<int, TPort> attached;
    };
    HANDLE NewHandle(const std::string& target);
    // Under mu_: the hub behind a handle, or null.
    THub* HubOf(HANDLE h);

    mutable std::mutex mu_;
    std::map<int, std::string> controllers_;
    std::map<std::string, THub> hubs_;
    std::map<uintptr_t, std::string> handles_;  // "#n" for controller n, else a hub name
    uintptr_t nextHandle_ = 0x7000;
    bool connectionFails_ = false;
    int connectionCalls_ = 0;
};

}  // namespace vl::dev::testing
