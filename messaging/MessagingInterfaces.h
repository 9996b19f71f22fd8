// The vtables of the dual interfaces both components share, in the member
// order of idl/MessageMembers.idl and idl/EventsProperties.idl. Each library
// gives them its own IIDs; IDispatch::Invoke finds the members through the
// library's type information, so only the order must match.
#pragma once

#include <windows.h>
#include <oaidl.h>

namespace vlmsg {

struct IMessageDual : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_Action(long* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Action(long v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FileName(BSTR* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_FileName(BSTR v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FileCreationDate(BSTR* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_FileCreationDate(BSTR v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FileCreationTime(BSTR* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_FileCreationTime(BSTR v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FileLength(long* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_FileLength(long v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FileSize(long* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_FileSize(long v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FileNr(BSTR* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_FileNr(BSTR v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_GUI(BSTR* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_GUI(BSTR v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PlayerInstalled(VARIANT_BOOL* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_PlayerInstalled(VARIANT_BOOL v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RecorderInstalled(VARIANT_BOOL* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_RecorderInstalled(VARIANT_BOOL v) = 0;
    virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
};

// clsApi has no public members.
struct IApiDual : public IDispatch {};

struct IEventsProperties : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_ClientHwnd(BSTR* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ServerHwnd(BSTR* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_GUI(BSTR* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_GUI(BSTR v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FileName(BSTR* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_FileName(BSTR v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FileCreationDate(BSTR* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_FileCreationDate(BSTR v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FileCreationTime(BSTR* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_FileCreationTime(BSTR v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FileLength(long* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_FileLength(long v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FileSize(long* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_FileSize(long v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FileNr(BSTR* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_FileNr(BSTR v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PlayerInstalled(VARIANT_BOOL* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_PlayerInstalled(VARIANT_BOOL v) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RecorderInstalled(VARIANT_BOOL* v) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_RecorderInstalled(VARIANT_BOOL v) = 0;
};

}  // namespace vlmsg
