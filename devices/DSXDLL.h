// The vendor libraries of the pocket recorders and the DSS decoder, bound by
// name when the device library is loaded. A library or function that is
// missing leaves its pointer empty; the calls that need it then fail.
#pragma once

#include "devices/DssVendorApi.h"

#include <windows.h>

namespace vl::dev {

struct TDssDecoderLib {
    vendor::DSSGetHeaderInfoExFn DSSGetHeaderInfoEx = nullptr;
    vendor::DSSSetTransWAYFn DSSSetTransWAY = nullptr;
    vendor::DSSTransInitDecoderFn DSSTransInitDecoder = nullptr;
    vendor::DSSActiveFolderFn DSSActiveFolder = nullptr;
    vendor::DSSActiveFileFn DSSActiveFile = nullptr;
    vendor::DSSTransStartDecodingFn DSSTransStartDecoding = nullptr;
    vendor::DSSTransGetPCMFn DSSTransGetPCM = nullptr;
    vendor::DSSTransDestroyFn DSSTransDestroy = nullptr;
};

// The functions of one recorder library under the roles the family modules
// use them in (each library names them its own way).
struct TRecorderLib {
    HMODULE module = nullptr;
    vendor::InitPortFn initPort = nullptr;
    vendor::DeviceInfoFn deviceInfo = nullptr;
    vendor::ClosePortFn closePort = nullptr;            // DSXUSB and VVRUSB only
    vendor::FolderNamesFn folderNames = nullptr;        // DSXUSB and DSSUSB1 only
    vendor::FileNumFn fileNum = nullptr;
    vendor::FileInfoFn fileInfoFirst = nullptr;
    vendor::FileInfoFn fileInfoNext = nullptr;
    vendor::FileInfoFn pictureInfoFirst = nullptr;      // VVRUSB only
    vendor::FileInfoFn pictureInfoNext = nullptr;       // VVRUSB only
    vendor::OpenFileFn openFile = nullptr;
    vendor::ReadFileFn readFile = nullptr;
    vendor::DeleteFileFn deleteFile = nullptr;
    vendor::SetComPowerFn setComPower = nullptr;        // DSXUSB only
};

struct TVendorLibraries {
    HMODULE dssCore = nullptr;
    TDssDecoderLib decoder;
    HMODULE sadpcm = nullptr;
    vendor::convpcmFn convpcm = nullptr;
    TRecorderLib vvr;     // "VVRUSB.DLL", family 2
    TRecorderLib dsx;     // "DSXUSB.DLL", family 0 and device code 103
    TRecorderLib dss1;    // "DSSUSB1.DLL", family 1
};

// The bound libraries (all empty before LoadVendorLibraries).
TVendorLibraries& Vendor();

// Loads "DSSCORE.DLL" and its functions and, only when it loaded, the other
// four libraries (each once). Run when the device library is loaded.
void LoadVendorLibraries();
// Forgets the handles without freeing the libraries (the library is unloaded).
void ForgetVendorLibraries();

// Sends message 9504 to the top-level window titled "Device Detector", when
// there is one; each recorder import module does so at load.
constexpr UINT DeviceDetectorMessage = 9504;
void NotifyDeviceDetector();

}  // namespace vl::dev
