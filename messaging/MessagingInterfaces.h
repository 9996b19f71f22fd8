// The vtables of the dual interfaces both components share, in the member
// order of idl/MessageMembers.idl and idl/EventsProperties.idl. Each library
// gives them its own IIDs; IDispatch::Invoke finds the members through the
// library's type information, so only the order must match.
#pragma once

#include <windows.h>
#include <oaidl.h>

// A read-write property: its get_ slot, then its put_ slot.
#define VLMSG_PROPERTY(Type, Name)                                 \
    virtual HRESULT STDMETHODCALLTYPE get_##Name(Type* v) = 0; \
    virtual HRESULT STDMETHODCALLTYPE put_##Name(Type v) = 0;

// The file properties, in the same order in both interfaces.
#define VLMSG_FILE_PROPERTIES                  \
    VLMSG_PROPERTY(BSTR, FileName)             \
    VLMSG_PROPERTY(BSTR, FileCreationDate)     \
    VLMSG_PROPERTY(BSTR, FileCreationTime)     \
    VLMSG_PROPERTY(long, FileLength)           \
    VLMSG_PROPERTY(long, FileSize)             \
    VLMSG_PROPERTY(BSTR, FileNr)

// Whether the player and the recorder are installed, last in both.
#define VLMSG_PRESENCE_PROPERTIES                  \
    VLMSG_PROPERTY(VARIANT_BOOL, PlayerInstalled) \
    VLMSG_PROPERTY(VARIANT_BOOL, RecorderInstalled)

namespace vlmsg {

struct IMessageDual : public IDispatch {
    VLMSG_PROPERTY(long, Action)
    VLMSG_FILE_PROPERTIES
    VLMSG_PROPERTY(BSTR, GUI)
    VLMSG_PRESENCE_PROPERTIES
    virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
};

// clsApi has no public members.
struct IApiDual : public IDispatch {};

struct IEventsProperties : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_ClientHwnd(BSTR* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ServerHwnd(BSTR* v) = 0;
    VLMSG_PROPERTY(BSTR, GUI)
    VLMSG_FILE_PROPERTIES
    VLMSG_PRESENCE_PROPERTIES
};

}  // namespace vlmsg
