// The messaging server object VLSrv ("VLEServer.clsEvents"): the recorder
// sets the report properties of a closing dictation and calls one method.
// It exists only when its component is registered; the recorder works without it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

struct IDispatch;

namespace vlpc {

class IVLSrv {
public:
    virtual ~IVLSrv() = default;
    virtual void SetGUI(const std::string& v) = 0;
    virtual void SetFileName(const std::string& v) = 0;
    virtual void SetFileSize(int32_t kilobytes) = 0;
    virtual void SetFileCreationTime(const std::string& hhmmss) = 0;
    virtual void SetFileCreationDate(const std::string& ddmmyyyy) = 0;
    virtual void SetFileLength(int32_t seconds) = 0;
    virtual void SetFileNr(const std::string& v) = 0;
    virtual void FileClosed(const std::string& msg) = 0;
    virtual void DictationFinished(const std::string& msg) = 0;
    virtual void SendMail(const std::string& msg) = 0;
    // The LoadFile event: a client asks the recorder to load a file.
    virtual void OnLoadFile(std::function<void(const std::string&)> handler) {}
};

// A new server object, or null when the component is not registered or
// cannot be created. COM must be initialised on the calling thread.
std::unique_ptr<IVLSrv> CreateVLSrv();
// The same over an object the caller already holds (the wrapper takes over
// the caller's reference).
std::unique_ptr<IVLSrv> WrapVLSrv(IDispatch* object);

// The recorder's server object (null when there is none).
extern std::unique_ptr<IVLSrv> VLSrv;

}  // namespace vlpc
