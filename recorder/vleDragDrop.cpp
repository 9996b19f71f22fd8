#include "recorder/vleDragDrop.h"

#include "recorder/modKernel.h"

#include "recorder/ApiSupport.h"
#include "recorder/ComEventSink.h"
#include "recorder/DictationName.h"
#include "recorder/NotSavedText.h"
#include "recorder/modHelper.h"
#include "recorder/modText.h"
#include "recorder/modVideoClip.h"
#include "recorder/vleDictation.h"
#include "recorder/vleSeams.h"
#include "recorder/vleTransport.h"
#include "recorder/vleValues.h"
#include "recorder/vleVerbQueue.h"

#include <objbase.h>
#include <ole2.h>
#include <oleauto.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstring>
#include <vector>

namespace vlpc {

bool OwnDragActive = false;

namespace {

// OleGlue32's OleHelper and its events.
const CLSID kOleHelperClass = {0x005649B1, 0x546C, 0x48FE, {0x93, 0x93, 0xD0, 0xFF, 0x4E, 0xAC, 0x51, 0xA9}};
const IID kOleHelperEvents = {0x5E3A10A2, 0x0AE1, 0x4280, {0xAE, 0xCB, 0x65, 0x49, 0xA8, 0xD6, 0xC8, 0xD9}};
enum HelperEvent : DISPID { kDragOverEvent = 1, kDragDropEvent = 2 };

// A file name from outside (drag source, peer, marker) as one clean name
// inside the dictation folder; "" when nothing usable is left.
std::string CleanIncomingName(const std::string& name) { return NameFromWindowTitle(FileNameOf(name)); }

// Late-bound calls of the OLE helper through IDispatch.
class HelperCalls {
public:
    explicit HelperCalls(IDispatch* d) : d_(d) {}
    bool Call(const wchar_t* name, std::vector<VARIANT> args, VARIANT* result) {
        DISPID id = DISPID_UNKNOWN;
        LPOLESTR n = const_cast<LPOLESTR>(name);
        if (!d_ || FAILED(d_->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id))) return false;
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS p{reversed.empty() ? nullptr : reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        VariantInit(result);
        EXCEPINFO failure{};
        HRESULT hr = d_->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &p, result, &failure, nullptr);
        for (VARIANT& v : args) VariantClear(&v);
        error_ = failure.bstrDescription ? BstrToAnsiText(failure.bstrDescription) : "";
        SysFreeString(failure.bstrDescription);
        SysFreeString(failure.bstrSource);
        SysFreeString(failure.bstrHelpFile);
        return SUCCEEDED(hr);
    }
    // The description of the last call's failure ("" when it gave none).
    const std::string& Error() const { return error_; }
    static VARIANT Long(LONG v) {
        VARIANT a;
        VariantInit(&a);
        a.vt = VT_I4;
        a.lVal = v;
        return a;
    }
    static VARIANT Text(const std::string& s) {
        VARIANT a;
        VariantInit(&a);
        a.vt = VT_BSTR;
        a.bstrVal = AnsiToBstr(s);
        return a;
    }
    LONG AsLong(const wchar_t* name, std::vector<VARIANT> args = {}) {
        VARIANT r;
        LONG v = 0;
        if (Call(name, std::move(args), &r) && SUCCEEDED(VariantChangeType(&r, &r, 0, VT_I4))) v = r.lVal;
        VariantClear(&r);
        return v;
    }
    bool AsBool(const wchar_t* name, std::vector<VARIANT> args = {}) { return AsLong(name, std::move(args)) != 0; }
    std::string AsText(const wchar_t* name, std::vector<VARIANT> args = {}) {
        VARIANT r;
        std::string s;
        if (Call(name, std::move(args), &r) && SUCCEEDED(VariantChangeType(&r, &r, 0, VT_BSTR)))
            s = BstrToAnsiText(r.bstrVal);
        VariantClear(&r);
        return s;
    }

private:
    IDispatch* d_;
    std::string error_;
};

// The helper's readers, valid during its events.
class HelperDropData : public IDropData {
public:
    explicit HelperDropData(IDispatch* d) : c_(d) {}
    bool HasFormat(UINT format) override { return c_.AsBool(L"GetFormat", {HelperCalls::Long(static_cast<LONG>(format))}); }
    long FileCount() override { return c_.AsLong(L"GetFileCount"); }
    std::string FileName(long i) override { return c_.AsText(L"GetFileName", {HelperCalls::Long(i)}); }
    long VirtualFileCount() override { return c_.AsLong(L"GetVirtualFileCount"); }
    std::string VirtualFileName(long i) override { return c_.AsText(L"GetVirtualFileName", {HelperCalls::Long(i)}); }
    bool SaveVirtualFile(long i, const std::string& folder, const std::string& name) override {
        return c_.AsBool(L"SaveVirtualFile", {HelperCalls::Long(i), HelperCalls::Text(folder), HelperCalls::Text(name)});
    }
    std::string SaveError() override { return c_.Error(); }
    std::string Text() override { return c_.AsText(L"GetData", {HelperCalls::Long(CF_TEXT)}); }

private:
    HelperCalls c_;
};

// A shell file drop.
class HDropData : public IDropData {
public:
    explicit HDropData(HDROP d) : d_(d) {}
    bool HasFormat(UINT format) override { return format == CF_HDROP; }
    long FileCount() override { return static_cast<long>(DragQueryFileA(d_, 0xFFFFFFFF, nullptr, 0)); }
    std::string FileName(long i) override {
        char buf[MAX_PATH * 2] = {};
        DragQueryFileA(d_, static_cast<UINT>(i), buf, sizeof buf);
        return buf;
    }
    long VirtualFileCount() override { return 0; }
    std::string VirtualFileName(long) override { return ""; }
    bool SaveVirtualFile(long, const std::string&, const std::string&) override { return false; }
    std::string Text() override { return ""; }

private:
    HDROP d_;
};

// ---------------------------------------------------------------- drag-out objects

// Reference counting and QueryInterface of the drag's own objects.
template <class Interface>
class DragObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, __uuidof(Interface))) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG n = InterlockedDecrement(&refs_);
        if (n == 0) delete this;
        return static_cast<ULONG>(n);
    }
    virtual ~DragObject() = default;

private:
    LONG refs_ = 1;
};

class DragSource final : public DragObject<IDropSource> {
public:
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
        if (escape) return DRAGDROP_S_CANCEL;
        if (!(keys & MK_LBUTTON)) return DRAGDROP_S_DROP;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD) override { return DRAGDROP_S_USEDEFAULTCURSORS; }
};

// The dictation as a file list that is made only when the target asks.
class DragData final : public DragObject<IDataObject> {
public:
    explicit DragData(vleDragDrop& owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* f, STGMEDIUM* m) override {
        if (!f || !m) return E_INVALIDARG;
        HRESULT q = QueryGetData(f);
        if (q != S_OK) return q;
        if (file_.empty()) file_ = owner_.DragOutFile();
        if (file_.empty()) return E_UNEXPECTED;
        // DROPFILES, then the path and two NULs.
        SIZE_T size = sizeof(DROPFILES) + file_.size() + 2;
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        if (!g) return E_OUTOFMEMORY;
        auto* df = static_cast<DROPFILES*>(GlobalLock(g));
        df->pFiles = sizeof(DROPFILES);
        df->fWide = FALSE;
        memcpy(reinterpret_cast<char*>(df) + sizeof(DROPFILES), file_.data(), file_.size());
        GlobalUnlock(g);
        m->tymed = TYMED_HGLOBAL;
        m->hGlobal = g;
        m->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* f) override {
        if (!f) return E_INVALIDARG;
        if (f->cfFormat != CF_HDROP) return DV_E_FORMATETC;
        if (!(f->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
        if (f->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
        if (out) out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (direction != DATADIR_GET) return E_NOTIMPL;
        FORMATETC f{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        return SHCreateStdEnumFmtEtc(1, &f, out);
    }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
        return OLE_E_ADVISENOTSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
    vleDragDrop& owner_;
    std::string file_;
};

}  // namespace

UINT FileGroupDescriptorFormat() { return RegisterClipboardFormatA("FileGroupDescriptor"); }

std::string UnsupportedFormatText(const std::string& path, bool german) {
    if (!german) return "This file format is currently not supported.";
    return path + " - .\r\nDieses Format wird derzeit leider nicht unterstützt.";
}

std::string AcceptIncomingFile(const std::string& path) {
    std::string p = path;
    // The marker counts in the file's own name only: a folder whose name
    // holds it says nothing about the files in it.
    const std::string fileName = FileNameOf(p);
    size_t marker = fileName.rfind(kIncomingMarker);
    if (marker != std::string::npos) {
        // Moved in under the name from the marker on, never over a file
        // already there; a name that cannot be one stays where it is.
        std::string name = CleanIncomingName(fileName.substr(marker));
        const std::string folder = DictationFolder();
        std::string target = name.empty() ? "" : FreeFilePath(folder, name);
        if (!target.empty() && !SamePath(target, p)) {
            // Across disks the move is a copy: it lands whole or not at
            // all, and the file stays where it was until it has.
            vl::TWholeResult moved = vl::MoveFileWhole(p, target);
            if (moved.Ok())
                p = target;
            else
                Seams().files->ShowError(IncomingNotSavedText(p, folder, moved, true, IsGerman()));
        }
    }
    size_t dot = p.rfind('.');
    std::string ext = dot == std::string::npos ? "" : p.substr(dot);
    if (!EqualsNoCase(ext, ".wav")) {
        Seams().files->ShowError(UnsupportedFormatText(p, IsGerman()));
        return "";
    }
    return p;
}

vleDragDrop::vleDragDrop(IDragDropHost& host) : host_(host) {}

vleDragDrop::~vleDragDrop() { ReleaseDropTarget(); }

// ---------------------------------------------------------------- drop target

bool vleDragDrop::CreateDropTarget() {
    ReleaseDropTarget();
    IDispatch* d = nullptr;
    if (FAILED(CoCreateInstance(kOleHelperClass, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                reinterpret_cast<void**>(&d))) ||
        !d)
        return false;
    helper_ = d;
    sink_ = ComEventSink::Create([this](DISPID id, DISPPARAMS* params) {
        LONG* effect = EventLongRef(params, 0);
        if (!effect || !helper_) return;
        IDispatch* held = helper_;
        held->AddRef();  // the handler keeps its reference until it returns
        HelperDropData data(held);
        if (id == kDragOverEvent)
            *effect = DragOver(data, *effect);
        else if (id == kDragDropEvent)
            *effect = DragDrop(data, *effect);
        held->Release();
    });
    sink_->Connect(helper_, kOleHelperEvents);
    HelperCalls c(helper_);
    LONG wnd = static_cast<LONG>(reinterpret_cast<LONG_PTR>(host_.MainHandle()));
    if (!c.AsBool(L"RegisterDragDrop", {HelperCalls::Long(wnd)})) {
        ReleaseDropTarget();
        return false;
    }
    return true;
}

void vleDragDrop::ReleaseDropTarget() {
    if (helper_) {
        HelperCalls c(helper_);
        c.AsBool(L"UnregisterDragDrop");
    }
    if (sink_) {
        sink_->Disconnect();
        sink_->Release();
        sink_ = nullptr;
    }
    if (helper_) {
        helper_->Release();
        helper_ = nullptr;
    }
}

// The recorder's own drag is never dropped back on itself. It copies what
// it takes and never moves it, so a source must allow a copy: one that
// offers only a move (or a link) is refused. A drop that arrives while a
// verb runs (with the question, menu, name edit or drag it waits in) or a
// kernel command waits is refused too: its data can be read only during the
// drop, and the dictation it opened would reach a busy kernel half done, or
// change what the running verb stands on (Yes to the delete question would
// delete the dropped dictation). The source keeps its file, and the user
// drops again.
static bool OwnDragRuns() { return OwnDragActive || DragOutRunning; }

static bool DropRefused(LONG offered) {
    return OwnDragRuns() || !(offered & kDropCopy) || RecorderBusy();
}

LONG vleDragDrop::DragOver(IDropData& data, LONG effect) {
    if (DropRefused(effect)) return kDropNone;
    bool offered = data.HasFormat(FileGroupDescriptorFormat()) || data.HasFormat(CF_TEXT) || data.HasFormat(CF_HDROP);
    return offered ? kDropCopy : kDropNone;
}

// The answer of a drop is the one effect carried out: the recorder copies
// what it takes, so the source keeps its original; a drop refused or
// ignored answers none.
LONG vleDragDrop::DragDrop(IDropData& data, LONG effect) {
    if (DropRefused(effect)) return kDropNone;
    // A verb of its own: what arrives while it runs (its boxes, the kernel's
    // waits) waits for it.
    LONG answer = kDropNone;
    RunVerbNow([&] { answer = TakeDrop(data); });
    return answer;
}

LONG vleDragDrop::TakeDrop(IDropData& data) {
    std::string folder = DictationFolder();
    if (data.HasFormat(FileGroupDescriptorFormat())) return DropVirtualFile(data, folder) ? kDropCopy : kDropNone;
    if (data.HasFormat(CF_HDROP)) return DropFileList(data, folder) ? kDropCopy : kDropNone;
    if (data.HasFormat(CF_TEXT)) {
        std::string text = data.Text();
        size_t first = text.find_first_not_of(" \t\r\n"), last = text.find_last_not_of(" \t\r\n");
        text = first == std::string::npos ? "" : text.substr(first, last - first + 1);
        if (!text.empty()) {
            OpenSoundFile(text);
            Seams().display->ShowPosition();
            // The text was taken when the dictation it names is open now.
            return vle.CurrentSoundFile == text && FileExists(text) ? kDropCopy : kDropNone;
        }
    }
    return kDropNone;
}

bool vleDragDrop::OpenIncoming(const std::string& path) {
    std::string accepted = AcceptIncomingFile(path);
    if (!vle.CurrentSoundFile.empty()) SendAudioCommand("close");
    host_.HideCover();
    OpenSoundFile(accepted);
    Seams().display->ShowPosition();
    return !accepted.empty();
}

bool vleDragDrop::DropVirtualFile(IDropData& data, const std::string& folder) {
    long count = data.VirtualFileCount();
    if (count <= 0) return false;
    // The last attachment, saved under a free name: nothing is replaced.
    std::string name = CleanIncomingName(data.VirtualFileName(count - 1));
    std::string target = name.empty() ? "" : FreeFilePath(folder, name);
    if (target.empty()) return false;
    if (!data.SaveVirtualFile(count - 1, folder, FileNameOf(target))) {
        // The helper removes what it could not write whole; the user hears of it.
        Seams().files->ShowError(AttachmentNotSavedText(FileNameOf(target), folder, data.SaveError(), IsGerman()));
        return false;
    }
    return OpenIncoming(target);
}

bool vleDragDrop::DropFileList(IDropData& data, const std::string& folder) {
    // One file per drop: the first of the list.
    if (data.FileCount() <= 0) return false;
    std::string source = data.FileName(0);
    std::string name = CleanIncomingName(source);
    if (name.empty() || !FileExists(source)) return false;
    // A file of the dictation folder itself is taken as it is; any other
    // is copied in under a free name.
    std::string copy = SamePath(folder + "\\" + name, source) ? source : FreeFilePath(folder, name);
    if (copy.empty()) return false;
    if (copy != source) {
        // The copy lands whole or not at all: a full disk leaves nothing.
        vl::TWholeResult copied = vl::CopyFileWhole(source, copy, vl::TExisting::Keep);
        if (!copied.Ok()) {
            Seams().files->ShowError(IncomingNotSavedText(source, folder, copied, false, IsGerman()));
            return false;
        }
    }
    std::string ext = LowerCase(copy.size() >= 4 ? copy.substr(copy.size() - 4) : copy);
    if (ext != ".txt" && ext != ".dic") {
        if (!OpenIncoming(copy)) return false;
        for (const char* side : {".dic", ".txt"}) {
            std::string doc = ReplaceExtension(copy, side);
            if (FileExists(doc)) {
                InitDictate(doc);
                break;
            }
        }
        return true;
    }
    // A text document: its dictation is the same-named .wav in the folder.
    std::string wav = folder + "\\" + ReplaceExtension(name, ".wav");
    if (!FileExists(wav)) {
        CloseDictation(false);
        InitDictate(copy);
        return true;
    }
    if (!vle.CurrentSoundFile.empty()) SendAudioCommand("close");
    OpenSoundFile(wav);
    InitDictate(copy);
    return true;
}

void vleDragDrop::DropFiles(HDROP drop) {
    if (OwnDragRuns()) return;
    HDropData data(drop);
    TakeDrop(data);
}

void vleDragDrop::VLSrv_LoadFile(const std::string& file) {
    std::string path = TrimBlanks(file);
    if (path.empty()) return;
    if (!FileExists(path)) {
        Seams().files->ShowError((IsGerman() ? "Datei nicht gefunden: " : "File not found: ") + path);
        return;
    }
    OpenIncoming(path);
}

// ---------------------------------------------------------------- drag-out

DWORD vleDragDrop::StartDragOut() {
    if (dragInProgress_) return DROPEFFECT_NONE;
    dragInProgress_ = true;
    rendered_ = false;
    renderedFile_.clear();
    dragFile_ = vle.CurrentSoundFile;
    DWORD effect = DROPEFFECT_NONE;
    if (vle.CurrentSoundFile.empty()) {
        DragCompleted(kDropNone);
        return effect;
    }
    OwnDragActive = true;
    DragOutRunning = true;
    auto* data = new DragData(*this);
    auto* source = new DragSource();
    HRESULT hr = DoDragDrop(data, source, kDragOutEffects, &effect);
    data->Release();
    source->Release();
    if (hr != DRAGDROP_S_DROP) effect = DROPEFFECT_NONE;
    DragCompleted(static_cast<LONG>(effect));
    return effect;
}

std::string vleDragDrop::DraggedFile() const { return dragInProgress_ ? dragFile_ : vle.CurrentSoundFile; }

std::string vleDragDrop::DragOutFile() {
    const std::string file = DraggedFile();
    if (file.empty() || !FileExists(file)) return "";
    // A close of the recorder waits for the drag: the kernel is not told to
    // close the file for the target, and the close closes it after the drop.
    if (!rendered_ && KernelCommandsWithheld()) return "";
    if (!rendered_) {
        rendered_ = true;
        SendAudioCommand("close");  // the kernel writes the file completely
        // A dictation with its picture goes out as a clip made now, never
        // as an older clip when this one cannot be made.
        renderedFile_ = HandOnFile(file);
    }
    return renderedFile_;
}

void vleDragDrop::DragCompleted(LONG effect) {
    VleSeams& s = Seams();
    const std::string file = DraggedFile();
    const bool present = !file.empty() && FileExists(file);
    // Once a close of the recorder waits, or the dictation is no longer the
    // one dragged out, the drag's end opens, closes and moves to nothing:
    // the dictation is the close's to close.
    const bool stillCurrent = !file.empty() && vle.CurrentSoundFile == file && !KernelCommandsWithheld();
    if (OwnDragActive && !stillCurrent) {
        host_.ForgetButtonState();
    } else if (OwnDragActive) {
        if (effect != 0 && present) {
            // The target took a copy: the dictation is opened again.
            if (rendered_) OpenSoundFile(file);
            host_.HideCover();
            s.display->RefreshDisplay();
            s.files->EnableButton(FileButton::Index10Button, false);
            host_.ForgetButtonState();
        } else if (!present) {
            // The file went away (moved by the target, or gone meanwhile).
            host_.ForgetButtonState();
            CloseDictation(effect == 0);
            host_.HideCover();
            host_.NextDictation();
        } else {
            if (rendered_) OpenSoundFile(file);
            host_.ForgetButtonState();
            ShowFileInfo(file);
            s.files->EnableButton(FileButton::EndButton, true);
        }
    } else if (effect != 0) {
        vle.CurrentSoundFile.clear();
        host_.HideCover();
        s.display->RefreshDisplay();
        s.files->EnableButton(FileButton::EndButton, false);
        s.files->EnableButton(FileButton::Index10Button, false);
        host_.ForgetButtonState();
    }
    OwnDragActive = false;
    DragOutRunning = false;
    dragInProgress_ = false;
    rendered_ = false;
    renderedFile_.clear();
    dragFile_.clear();
}

}  // namespace vlpc
