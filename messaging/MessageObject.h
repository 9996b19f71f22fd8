// The creatable clsMessage of both components: a message record of its own.
#pragma once

#include "messaging/MessagingSide.h"
#include "messaging/MessagingInterfaces.h"
#include "messaging/RecordProperties.h"

namespace vlmsg {

// Unlike the events objects, which read the thread's shared record, each object serves its
// RecordProperties from a record and a clsApi of its own.
class MessageObject : public RecordProperties<IMessageDual>, public vlcom::RefCounted {
public:
    // Both the IID and the side are only borrowed: iid_ keeps a reference, so the IID passed in
    // must outlive the object.
    MessageObject(const MessagingSide& side, REFIID iid) : RecordProperties(iid), iid_(iid), api_(side) {}
    static HRESULT Create(const MessagingSide& side, REFIID dualIid, REFIID riid, void** out);

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return AddRefImpl(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseImpl(); }

    HRESULT STDMETHODCALLTYPE get_Action(long* v) override;
    HRESULT STDMETHODCALLTYPE put_Action(long v) override;
    HRESULT STDMETHODCALLTYPE Clear() override;

protected:
    clsMessage& Record() override { return record_; }
    // The presence properties and settings go through this clsApi, built from the side given at
    // creation.
    clsApi& Api() override { return api_; }

private:
    const IID& iid_;
    clsApi api_;
    // Clear brings this record back to its cleared state; the COM test sees action and FileLength
    // read 0 afterwards.
    clsMessage record_;
};

}  // namespace vlmsg
