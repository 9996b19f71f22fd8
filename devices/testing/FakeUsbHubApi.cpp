/*
 * Models the bus as two maps: controller numbers to root-hub names, and hub names to a port count
 * and the ports that have something attached. Opening a controller or a hub hands out a counter
 * handle mapped to "#n" or to the hub name. RootHubName reads the "#n" form, and the port queries
 * resolve hub handles through HubOf. A hub plugged into a port names a child hub that a caller
 * then opens by that name, so a walk goes controller, root hub, ports, child hubs. Connection
 * counts every call, failed ones included.
 */
#include "devices/testing/FakeUsbHubApi.h"

namespace vl::dev::testing {

void TFakeUsbHubApi::AddController(int n, const std::string& rootHub, int ports) {
    std::lock_guard<std::mutex> lock(mu_);
    // operator[] keeps the ports already attached to a root hub of that name and only sets its
    // port count.
    controllers_[n] = rootHub;
    hubs_[rootHub].ports = ports;
}

void TFakeUsbHubApi::AddHub(const std::string& name, int ports) {
    std::lock_guard<std::mutex> lock(mu_);
    hubs_[name].ports = ports;
}

void TFakeUsbHubApi::PlugDevice(const std::string& hub, int port, uint16_t vendor, uint16_t product) {
    std::lock_guard<std::mutex> lock(mu_);
    TPort p;
    p.connection = {true, false, vendor, product};
    // at throws std::out_of_range for an unknown hub; the port number is not checked against the
    // hub's port count, and whatever was on that port is replaced.
    hubs_.at(hub).attached[port] = p;
}

void TFakeUsbHubApi::PlugHub(const std::string& hub, int port, const std::string& childHub) {
    std::lock_guard<std::mutex> lock(mu_);
    TPort p;
    // A hub's connection differs from a device's in its second flag and in fixed vendor and
    // product numbers.
    p.connection = {true, true, 0x05E3, 0x0608};
    p.childHub = childHub;
    hubs_.at(hub).attached[port] = p;
}

void TFakeUsbHubApi::Unplug(const std::string& hub, int port) {
    std::lock_guard<std::mutex> lock(mu_);
    // Erasing a port with nothing on it does nothing.
    hubs_.at(hub).attached.erase(port);
}

void TFakeUsbHubApi::SetConnectionFails(bool fails) {
    std::lock_guard<std::mutex> lock(mu_);
    connectionFails_ = fails;
}

int TFakeUsbHubApi::OpenHandles() const {
    std::lock_guard<std::mutex> lock(mu_);
    return static_cast<int>(handles_.size());
}

int TFakeUsbHubApi::ConnectionCalls() const {
    std::lock_guard<std::mutex> lock(mu_);
    return connectionCalls_;
}

HANDLE TFakeUsbHubApi::NewHandle(const std::string& target) {
    const uintptr_t h = nextHandle_++;
    handles_[h] = target;
    return reinterpret_cast<HANDLE>(h);
}

TFakeUsbHubApi::THub* TFakeUsbHubApi::HubOf(HANDLE h) {
    auto it = handles_.find(reinterpret_cast<uintptr_t>(h));
    if (it == handles_.end()) return nullptr;
    auto hub = hubs_.find(it->second);
    return hub == hubs_.end() ? nullptr : &hub->second;
}

HANDLE TFakeUsbHubApi::OpenController(int n) {
    std::lock_guard<std::mutex> lock(mu_);
    // Only numbers added with AddController open.
    if (!controllers_.count(n)) return INVALID_HANDLE_VALUE;
    return NewHandle("#" + std::to_string(n));
}

HANDLE TFakeUsbHubApi::OpenHub(const std::string& name) {
    std::lock_guard<std::mutex> lock(mu_);
    if (!hubs_.count(name)) return INVALID_HANDLE_VALUE;
    return NewHandle(name);
}

void TFakeUsbHubApi::Close(HANDLE h) {
    std::lock_guard<std::mutex> lock(mu_);
    handles_.erase(reinterpret_cast<uintptr_t>(h));
}

bool TFakeUsbHubApi::RootHubName(HANDLE controller, std::string& name) {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = handles_.find(reinterpret_cast<uintptr_t>(controller));
    if (it == handles_.end() || it->second.empty() || it->second[0] != '#') return false;
    // The number after '#' finds the root hub's name.
    name = controllers_.at(std::stoi(it->second.substr(1)));
    return true;
}

bool TFakeUsbHubApi::PortCount(HANDLE hub, int& ports) {
    std::lock_guard<std::mutex> lock(mu_);
    THub* h = HubOf(hub);
    if (!h) return false;
    ports = h->ports;
    return true;
}

bool TFakeUsbHubApi::Connection(HANDLE hub, int port, TUsbConnection& out) {
    std::lock_guard<std::mutex> lock(mu_);
    // Counted before any check, so calls on bad handles or during a scripted failure count too.
    ++connectionCalls_;
    THub* h = HubOf(hub);
    if (!h || connectionFails_) return false;
    auto it = h->attached.find(port);
    // An empty port is still a success, answered with a default-built connection.
    out = it == h->attached.end() ? TUsbConnection{} : it->second.connection;
    return true;
}

bool TFakeUsbHubApi::ConnectionName(HANDLE hub, int port, std::string& name) {
    std::lock_guard<std::mutex> lock(mu_);
    THub* h = HubOf(hub);
    if (!h) return false;
    auto it = h->attached.find(port);
    // Only a port holding a hub has a name; a device port fails like an empty one.
    if (it == h->attached.end() || it->second.childHub.empty()) return false;
    name = it->second.childHub;
    return true;
}

}  // namespace vl::dev::testing
