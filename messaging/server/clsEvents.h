// clsEvents of VLEServer: the recorder's end of the messaging link. It
// publishes its box in "ServerHWND", turns clients' "loadfile:" messages into
// its LoadFile event and sends the recorder's reports to every client.
#pragma once

#include "messaging/EventsObject.h"

namespace vleserver {

struct IServerEvents : public vlmsg::IEventsProperties {
    virtual HRESULT STDMETHODCALLTYPE DictationFinished(BSTR msg) = 0;
    virtual HRESULT STDMETHODCALLTYPE FileClosed(BSTR msg) = 0;
    virtual HRESULT STDMETHODCALLTYPE SendMail(BSTR msg) = 0;
};

class clsEvents : public vlmsg::EventsObject<IServerEvents> {
public:
    static HRESULT Create(REFIID riid, void** out);

    HRESULT STDMETHODCALLTYPE get_ClientHwnd(BSTR* v) override;
    HRESULT STDMETHODCALLTYPE get_ServerHwnd(BSTR* v) override;
    // `msg` does not reach the message: the report comes from the record.
    HRESULT STDMETHODCALLTYPE DictationFinished(BSTR msg) override;
    HRESULT STDMETHODCALLTYPE FileClosed(BSTR msg) override;
    HRESULT STDMETHODCALLTYPE SendMail(BSTR msg) override;

private:
    explicit clsEvents(vlmsg::PeerThread* thread);
    void RaiseFor(vlmsg::MsgActions action) override;
    HRESULT Report(vlmsg::MsgActions kind);
    std::string serverHwnd_;
};

}  // namespace vleserver
