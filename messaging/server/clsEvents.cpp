/*
 * Makes clsEvents the recorder's end of the link. Create acquires the server side's peer thread.
 * The constructor stores that thread's text box handle under the server's own settings key. Each
 * report reads the clients' handle list from the peer key and sends to it. Incoming actions reach
 * RaiseFor.
 */
#include "messaging/server/clsEvents.h"

#include "messaging/modGlobal.h"
#include "messaging/server/VLEServerIds.h"

namespace vleserver {

using vlmsg::ServerSide;

namespace {
enum EventId : DISPID { LoadFileEvent = 1 };
}

HRESULT clsEvents::Create(REFIID riid, void** out) {
    // Clears *out first, so a failure to acquire the thread leaves a null pointer.
    if (!out) return E_POINTER;
    *out = nullptr;
    vlmsg::PeerThread* thread = vlmsg::PeerThread::Acquire(ServerSide);
    if (!thread) return E_FAIL;
    return vlcom::CreateAndQuery(new clsEvents(thread), riid, out);
}

clsEvents::clsEvents(vlmsg::PeerThread* thread) : EventsObject(thread, CLSID_clsEvents, IID__clsEvents, DIID___clsEvents) {
    serverHwnd_ = Thread().TextBoxHandle();
    // A settings file that takes no write (a full disk) keeps what it held:
    // the object works on, and clients reach it once the handle is stored.
    Api().WriteSetting("VLE", ServerSide.ownKey, serverHwnd_);
}

HRESULT clsEvents::get_ClientHwnd(BSTR* v) {
    return vlmsg::PutText(v, Api().ReadSetting("VLE", ServerSide.peerKey, "", true));
}

HRESULT clsEvents::get_ServerHwnd(BSTR* v) { return vlmsg::PutText(v, serverHwnd_); }

HRESULT clsEvents::Report(vlmsg::MsgActions kind) {
    // The client list is read again on every report, so clients that published after this object
    // was made are reached too.
    std::string clients = Api().ReadSetting("VLE", ServerSide.peerKey, "", true);
    return Sent(vlmsg::SendPeerMessage(Api(), clients, std::string(), kind, Record()));
}

HRESULT clsEvents::DictationFinished(BSTR) { return Report(vlmsg::VLE_DictationFinished); }
HRESULT clsEvents::FileClosed(BSTR) { return Report(vlmsg::VLE_FileClosed); }
HRESULT clsEvents::SendMail(BSTR) { return Report(vlmsg::VLE_SendMail); }

void clsEvents::RaiseFor(vlmsg::MsgActions action) {
    // Only a file load raises an event; any other action ends here.
    if (action != vlmsg::VLE_FileLoad) return;
    VARIANT file;
    VariantInit(&file);
    file.vt = VT_BSTR;
    file.bstrVal = vlcom::AnsiToBstr(Record().FileName);
    Events().Fire(LoadFileEvent, &file, 1);
    // Frees the BSTR allocated above once Fire has returned.
    VariantClear(&file);
}

}  // namespace vleserver
