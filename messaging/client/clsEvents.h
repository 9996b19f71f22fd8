// clsEvents of VLEClient: a program outside the system asks the recorder to
// load a file, starts the player or the recorder, and hears the recorder's
// reports (finished, closed, to be mailed).
#pragma once

#include "messaging/EventsObject.h"

namespace vleclient {

struct IClientEvents : public vlmsg::IEventsProperties {
    virtual HRESULT STDMETHODCALLTYPE LoadFile(BSTR fileName, BSTR gui) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadPlayer(BSTR fileName, BSTR gui) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadRecorder(BSTR fileName, BSTR gui) = 0;
};

class clsEvents : public vlmsg::EventsObject<IClientEvents> {
public:
    static HRESULT Create(REFIID riid, void** out);
    ~clsEvents() override;

    HRESULT STDMETHODCALLTYPE get_ClientHwnd(BSTR* v) override;
    HRESULT STDMETHODCALLTYPE get_ServerHwnd(BSTR* v) override;
    HRESULT STDMETHODCALLTYPE LoadFile(BSTR fileName, BSTR gui) override;
    HRESULT STDMETHODCALLTYPE LoadPlayer(BSTR fileName, BSTR gui) override;
    HRESULT STDMETHODCALLTYPE LoadRecorder(BSTR fileName, BSTR gui) override;

private:
    explicit clsEvents(vlmsg::PeerThread* thread);
    void RaiseFor(vlmsg::MsgActions action) override;
    void TakeGui(BSTR gui);
    std::string clientHwnd_;
};

}  // namespace vleclient
