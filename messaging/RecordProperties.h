// The record properties clsMessage and clsEvents both carry: the file
// properties, GUI, and the presence of the player and the recorder (read from
// the disk; a written value is kept in the record but never read back). The
// object gives the record and the settings helper it answers from.
#pragma once

#include <string>

#include "messaging/clsApi.h"
#include "messaging/clsMessage.h"
#include "soundkernel/libshared/com/DispatchImpl.h"

namespace vlmsg {

// Property helpers shared by the objects.
HRESULT PutText(BSTR* out, const std::string& value);
inline VARIANT_BOOL ToVariantBool(bool b) { return b ? VARIANT_TRUE : VARIANT_FALSE; }

// Each accessor calls Record() or Api() anew, so values live in the subclass's record and nothing
// is cached here.
template <class Iface>
class RecordProperties : public vlcom::DispatchImpl<Iface> {
public:
    explicit RecordProperties(REFIID iid) : vlcom::DispatchImpl<Iface>(iid) {}

    // Getters fail with E_POINTER on a null out and otherwise allocate a new BSTR, which the
    // caller frees.
    HRESULT STDMETHODCALLTYPE get_FileName(BSTR* v) override { return PutText(v, Record().FileName); }
    HRESULT STDMETHODCALLTYPE put_FileName(BSTR v) override { return Set(Record().FileName, v); }
    HRESULT STDMETHODCALLTYPE get_FileCreationDate(BSTR* v) override { return PutText(v, Record().FileCreationDate); }
    HRESULT STDMETHODCALLTYPE put_FileCreationDate(BSTR v) override { return Set(Record().FileCreationDate, v); }
    HRESULT STDMETHODCALLTYPE get_FileCreationTime(BSTR* v) override { return PutText(v, Record().FileCreationTime); }
    HRESULT STDMETHODCALLTYPE put_FileCreationTime(BSTR v) override { return Set(Record().FileCreationTime, v); }
    // The int32_t field widens into long; a put narrows a long back, which loses nothing since
    // long is 32 bits on Windows.
    HRESULT STDMETHODCALLTYPE get_FileLength(long* v) override { return Get(v, Record().FileLength); }
    HRESULT STDMETHODCALLTYPE put_FileLength(long v) override { return Set(Record().FileLength, v); }
    HRESULT STDMETHODCALLTYPE get_FileSize(long* v) override { return Get(v, Record().FileSize); }
    HRESULT STDMETHODCALLTYPE put_FileSize(long v) override { return Set(Record().FileSize, v); }
    HRESULT STDMETHODCALLTYPE get_FileNr(BSTR* v) override { return PutText(v, Record().FileNr); }
    HRESULT STDMETHODCALLTYPE put_FileNr(BSTR v) override { return Set(Record().FileNr, v); }
    HRESULT STDMETHODCALLTYPE get_GUI(BSTR* v) override { return PutText(v, Record().GUI); }
    HRESULT STDMETHODCALLTYPE put_GUI(BSTR v) override { return Set(Record().GUI, v); }
    // Each read rebuilds the program path from the settings, which may store their defaults there,
    // and then checks that the file exists.
    HRESULT STDMETHODCALLTYPE get_PlayerInstalled(VARIANT_BOOL* v) override {
        return Get(v, ToVariantBool(Api().IsPlayerPresent()));
    }
    HRESULT STDMETHODCALLTYPE put_PlayerInstalled(VARIANT_BOOL v) override {
        // Any value other than VARIANT_FALSE, not only VARIANT_TRUE, is stored as true.
        return Set(Record().PlayerInstalledStored, v != VARIANT_FALSE);
    }
    HRESULT STDMETHODCALLTYPE get_RecorderInstalled(VARIANT_BOOL* v) override {
        return Get(v, ToVariantBool(Api().IsRecorderPresent()));
    }
    HRESULT STDMETHODCALLTYPE put_RecorderInstalled(VARIANT_BOOL v) override {
        return Set(Record().RecorderInstalledStored, v != VARIANT_FALSE);
    }

protected:
    // A put and a get of the same field only meet when this returns the same record each time.
    virtual clsMessage& Record() = 0;
    virtual clsApi& Api() = 0;

    // A BSTR value picks this non-template overload over the template, which could not assign a
    // BSTR to std::string anyway.
    static HRESULT Set(std::string& field, BSTR v) {
        field = vlcom::BstrToAnsi(v);
        return S_OK;
    }
    // Copies numbers and bools straight into their fields and always returns S_OK.
    template <class Field, class Value>
    static HRESULT Set(Field& field, Value v) {
        field = v;
        return S_OK;
    }
    template <class Out, class Value>
    static HRESULT Get(Out* out, Value value) {
        if (!out) return E_POINTER;
        *out = value;
        return S_OK;
    }
};

}  // namespace vlmsg
