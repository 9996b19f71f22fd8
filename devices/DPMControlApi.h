// The DPM recorder control as this library uses it: an in-process COM
// object created by its ProgID, its device, folder and file-information
// objects, and the outgoing event interface the library hands it.
#pragma once

#include <windows.h>
#include <mmreg.h>
#include <unknwn.h>

namespace vl::dev {

constexpr const wchar_t* kDPMControlProgId = L"DPMControl.DPMControl";

// {80DA175B-B00E-4EC5-8112-2BC2C2C6CF1F}
constexpr CLSID CLSID_DPMControl = {0x80da175b, 0xb00e, 0x4ec5, {0x81, 0x12, 0x2b, 0xc2, 0xc2, 0xc6, 0xcf, 0x1f}};
// {6B27157B-C62B-4016-9301-78B6672ECA2C}
constexpr IID IID_IDPMControl = {0x6b27157b, 0xc62b, 0x4016, {0x93, 0x01, 0x78, 0xb6, 0x67, 0x2e, 0xca, 0x2c}};
// {6864C6CB-D904-4E42-A0D7-B1189C937FFC}
constexpr IID IID_IDPMDevice = {0x6864c6cb, 0xd904, 0x4e42, {0xa0, 0xd7, 0xb1, 0x18, 0x9c, 0x93, 0x7f, 0xfc}};
// {011D7033-62CB-4BF3-839E-6D550820F26C}
constexpr IID IID_IDPMFileList = {0x011d7033, 0x62cb, 0x4bf3, {0x83, 0x9e, 0x6d, 0x55, 0x08, 0x20, 0xf2, 0x6c}};
// {2E565852-0827-451C-B9E1-2C9B6524FAFC}
constexpr IID IID_IDPMFileInfo = {0x2e565852, 0x0827, 0x451c, {0xb9, 0xe1, 0x2c, 0x9b, 0x65, 0x24, 0xfa, 0xfc}};
// {E7F617C2-DBAC-43EB-BD0B-8211F6406CC3}
constexpr IID IID_IDPMControlEvents = {0xe7f617c2, 0xdbac, 0x43eb, {0xbd, 0x0b, 0x82, 0x11, 0xf6, 0x40, 0x6c, 0xc3}};

// The events; they arrive on the thread that created the control, through
// its message loop.
struct IDPMControlEvents : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE DeviceConnected() = 0;
    virtual HRESULT STDMETHODCALLTYPE DeviceDisconnected() = 0;
    virtual HRESULT STDMETHODCALLTYPE Progress(LONG percent) = 0;
    virtual HRESULT STDMETHODCALLTYPE Button(LONG button) = 0;
    virtual HRESULT STDMETHODCALLTYPE Error(LONG code) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeviceReady() = 0;
};

// Information of one recording: date text yymmdd, time text hhmmss,
// duration in milliseconds.
struct IDPMFileInfo : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_FileName(BSTR* name) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_DateText(BSTR* date) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TimeText(BSTR* time) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Duration(LONG* ms) = 0;
};

// The recordings of one folder of the recorder's drive.
struct IDPMFileList : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SelectPath(BSTR path) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Count(LONG* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FileName(LONG number, BSTR* name) = 0;  // number 1..count
};

// The connected recorder: the path of its drive and its lamps.
struct IDPMDevice : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Path(BSTR* path) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLamp(LONG first, LONG second) = 0;
};

struct IDPMControl : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Advise(IDPMControlEvents* sink) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unadvise() = 0;
    virtual HRESULT STDMETHODCALLTYPE Open(LONG mode) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOutputFormat(const WAVEFORMATEX* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConvertFile(BSTR source, BSTR target, LONG first, LONG second) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Device(IDPMDevice** device) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FileList(IDPMFileList** list) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FileInfo(BSTR path, IDPMFileInfo** info) = 0;
};

}  // namespace vl::dev
