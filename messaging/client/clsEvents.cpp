/*
 * Implements the client-side events object. Creation needs a peer thread for the client side; the
 * constructor adds the thread's text-box handle to the handle list stored under the client's own
 * key, and the destructor takes it out again. The Load methods first take a non-empty GUI into the
 * record, then either send a file-load message to the server handle read from the settings, or
 * launch the player or the recorder directly. RaiseFor turns received actions into the three
 * dispatch events.
 */
#include "messaging/client/clsEvents.h"

#include "messaging/client/VLEClientIds.h"
#include "messaging/modGlobal.h"
#include "messaging/modHelper.h"

namespace vleclient {

using vlmsg::ClientSide;

namespace {
// Numbers passed to Fire, which sinks see as the DISPIDs of the events.
enum EventId : DISPID { OnDictationFinished = 1, OnFileClosed = 2, OnSendMail = 3 };
}

HRESULT clsEvents::Create(REFIID riid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    vlmsg::PeerThread* thread = vlmsg::PeerThread::Acquire(ClientSide);
    // Without a thread no object is made, and *out stays null.
    if (!thread) return E_FAIL;
    return vlcom::CreateAndQuery(new clsEvents(thread), riid, out);
}

clsEvents::clsEvents(vlmsg::PeerThread* thread) : EventsObject(thread, CLSID_clsEvents, IID__clsEvents, DIID___clsEvents) {
    clientHwnd_ = Thread().TextBoxHandle();
    std::string list = Api().ReadSetting("VLE", ClientSide.ownKey, "", true);
    Api().WriteSetting("VLE", ClientSide.ownKey, vlmsg::AppendHandleEntry(list, clientHwnd_));
}

clsEvents::~clsEvents() {
    std::string list = Api().ReadSetting("VLE", ClientSide.ownKey, "", false);
    Api().WriteSetting("VLE", ClientSide.ownKey, vlmsg::RemoveHandleEntry(list, clientHwnd_));
}

HRESULT clsEvents::get_ClientHwnd(BSTR* v) { return vlmsg::PutText(v, clientHwnd_); }

HRESULT clsEvents::get_ServerHwnd(BSTR* v) {
    return vlmsg::PutText(v, Api().ReadSetting("VLE", ClientSide.peerKey, "", false));
}

void clsEvents::TakeGui(BSTR gui) {
    std::string g = vlcom::BstrToAnsi(gui);
    // An empty GUI leaves the record's earlier GUI in place.
    if (!g.empty()) Record().GUI = g;
}

HRESULT clsEvents::LoadFile(BSTR fileName, BSTR gui) {
    TakeGui(gui);
    // The server handle is read again at each call, so a server that started after this object was
    // made is still reached.
    std::string server = Api().ReadSetting("VLE", ClientSide.peerKey, "", true);
    return Sent(vlmsg::SendPeerMessage(Api(), server, vlcom::BstrToAnsi(fileName), vlmsg::VLE_FileLoad, Record()));
}

HRESULT clsEvents::LoadPlayer(BSTR fileName, BSTR gui) {
    TakeGui(gui);
    std::string error;
    HRESULT hr = Api().LaunchProgram(Thread().TextBox(), vlcom::BstrToAnsi(fileName), Record().GUI, true, &error);
    // A failure keeps hr and passes LaunchProgram's reason on as the error description.
    return FAILED(hr) ? Fail(hr, error) : hr;
}

HRESULT clsEvents::LoadRecorder(BSTR fileName, BSTR gui) {
    TakeGui(gui);
    std::string error;
    HRESULT hr = Api().LaunchProgram(Thread().TextBox(), vlcom::BstrToAnsi(fileName), Record().GUI, false, &error);
    return FAILED(hr) ? Fail(hr, error) : hr;
}

void clsEvents::RaiseFor(vlmsg::MsgActions action) {
    switch (action) {
    case vlmsg::VLE_FileClosed: Events().Fire(OnFileClosed); break;
    case vlmsg::VLE_DictationFinished: Events().Fire(OnDictationFinished); break;
    case vlmsg::VLE_SendMail: Events().Fire(OnSendMail); break;
    // Any other action raises nothing.
    default: break;
    }
}

}  // namespace vleclient
