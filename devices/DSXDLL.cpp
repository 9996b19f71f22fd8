/*
 * Holds the one library-wide TVendorLibraries and fills it. Each library is loaded at most once
 * into its handle slot. Each function is looked up by its export name into the role pointer that
 * the family modules call.
 */
#include "devices/DSXDLL.h"

#include "soundkernel/libshared/uLibraryLoader.h"

namespace vl::dev {

namespace {

TVendorLibraries gVendor;

template <class F>
void Bind(HMODULE m, const char* name, F& fn) {
    // A null module clears the pointer, so no function stays bound from an earlier load.
    fn = m ? reinterpret_cast<F>(GetProcAddress(m, name)) : nullptr;
}

HMODULE LoadOnce(HMODULE& slot, const char* name) {
    // A slot that is already set is reused as is, so repeated LoadVendorLibraries calls do not
    // load a library again.
    if (!slot) slot = vl::LoadLibraryByName(name);
    return slot;
}

}  // namespace

TVendorLibraries& Vendor() { return gVendor; }

void LoadVendorLibraries() {
    TVendorLibraries& v = gVendor;
    HMODULE core = LoadOnce(v.dssCore, "DSSCORE.DLL");
    TDssDecoderLib& d = v.decoder;
    // The decoder is bound before the core check, so a missing core leaves every decoder pointer
    // null.
    Bind(core, "DSSGetHeaderInfoEx", d.DSSGetHeaderInfoEx);
    Bind(core, "DSSSetTransWAY", d.DSSSetTransWAY);
    Bind(core, "DSSTransInitDecoder", d.DSSTransInitDecoder);
    Bind(core, "DSSActiveFolder", d.DSSActiveFolder);
    Bind(core, "DSSActiveFile", d.DSSActiveFile);
    Bind(core, "DSSTransStartDecoding", d.DSSTransStartDecoding);
    Bind(core, "DSSTransGetPCM", d.DSSTransGetPCM);
    Bind(core, "DSSTransDestroy", d.DSSTransDestroy);
    // Without the core, the other libraries are not touched: their handles and pointers keep their
    // current values, which are null at first.
    if (!core) return;

    Bind(LoadOnce(v.sadpcm, "sadpcm.dll"), "convpcm", v.convpcm);

    TRecorderLib& w = v.vvr;
    HMODULE m = LoadOnce(w.module, "VVRUSB.DLL");
    Bind(m, "VVRInitUSBPort", w.initPort);
    Bind(m, "VVRGetDeviceInfo", w.deviceInfo);
    Bind(m, "VVRCloseUSBPort", w.closePort);
    Bind(m, "VVRGetFileNum", w.fileNum);
    Bind(m, "VVRGetPictureFileInfoFirst", w.pictureInfoFirst);
    Bind(m, "VVRGetPictureFileInfoNext", w.pictureInfoNext);
    Bind(m, "VVRGetVoiceFileInfoFirst", w.fileInfoFirst);
    Bind(m, "VVRGetVoiceFileInfoNext", w.fileInfoNext);
    Bind(m, "VVROpenFile", w.openFile);
    Bind(m, "VVRReadFile", w.readFile);
    Bind(m, "VVRDeleteFile", w.deleteFile);

    TRecorderLib& x = v.dsx;
    m = LoadOnce(x.module, "DSXUSB.DLL");
    Bind(m, "DSXInitUSBPort", x.initPort);
    Bind(m, "DSXGetDeviceInfo", x.deviceInfo);
    Bind(m, "DSXCloseUSBPort", x.closePort);
    Bind(m, "DSXGetFolderName", x.folderNames);
    Bind(m, "DSXGetFileNum", x.fileNum);
    Bind(m, "DSXGetFileInfoFirst", x.fileInfoFirst);
    Bind(m, "DSXGetFileInfoNext", x.fileInfoNext);
    Bind(m, "DSXOpenFile", x.openFile);
    Bind(m, "DSXReadFile", x.readFile);
    Bind(m, "DSXDeleteFile", x.deleteFile);
    Bind(m, "DSXSetCOMPower", x.setComPower);

    TRecorderLib& s = v.dss1;
    m = LoadOnce(s.module, "DSSUSB1.DLL");
    // DSSUSB1 exports unprefixed names; binding them to the same roles lets each family call the
    // same fields whichever library serves it.
    Bind(m, "InitUSBPortEx", s.initPort);
    Bind(m, "GetDeviceInfo", s.deviceInfo);
    Bind(m, "GetFolderInfo", s.folderNames);
    Bind(m, "GetDSSFileNum", s.fileNum);
    Bind(m, "GetDSSFileInfoFirst", s.fileInfoFirst);
    Bind(m, "GetDSSFileInfoNext", s.fileInfoNext);
    Bind(m, "OpenDS1File", s.openFile);
    Bind(m, "ReadDS1File", s.readFile);
    Bind(m, "DeleteDS1File", s.deleteFile);
}

// Every handle and pointer becomes null, so the next LoadVendorLibraries finds empty slots and
// loads each library anew.
void ForgetVendorLibraries() { gVendor = TVendorLibraries{}; }

void NotifyDeviceDetector() {
    HWND detector = FindWindowA(nullptr, "Device Detector");
    if (!detector) return;
    // Sent while the loader holds its lock: a detector whose thread is itself
    // waiting for the loader must not hang the loading program.
    DWORD_PTR result = 0;
    // Waits at most 2000 ms and returns early if the detector's thread appears hung; the reply is
    // ignored.
    SendMessageTimeoutA(detector, DeviceDetectorMessage, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, 2000, &result);
}

}  // namespace vl::dev
