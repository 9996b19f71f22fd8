// Fixture of the drop tests on a real main window: the OLE helper is the
// window's drop target, as in the program, and a drag of another program
// is played against it - its data objects are the test's own.
#pragma once

#include "olehelper/testing/TestDataObject.h"
#include "recorder/ApiSupport.h"
#include "recorder/modHelper.h"
#include "recorder/testing/TestFolder.h"
#include "recorder/testing/WindowFixture.h"

#include <gtest/gtest.h>
#include <ole2.h>
#include <windows.h>

#include <string>

namespace vltest {

class DropOnWindowTest : public vltest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
        ole = true;
        helper = LoadLibraryA((vlpc::ProgramFolder() + "\\OleGlue32.dll").c_str());
        ASSERT_NE(helper, nullptr);
        using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
        auto get = reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(helper, "DllGetClassObject")));
        ASSERT_NE(get, nullptr);
        IUnknown* factory = nullptr;
        ASSERT_EQ(get(kHelperClass, IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
        ASSERT_EQ(CoRegisterClassObject(kHelperClass, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
        factory->Release();
        dropTarget = true;
        place = {620, 870};
        Load(vlpc::kLangEnglish);
        target = static_cast<IDropTarget*>(GetPropA(window->Handle(), "OleDropTargetInterface"));
        ASSERT_NE(target, nullptr) << "the window is no drop target";
        outside = folder + "\\outside";
        CreateDirectoryA(outside.c_str(), nullptr);
    }
    void TearDown() override {
        window.reset();  // gives the drop target up
        if (cookie) CoRevokeClassObject(cookie);
        ClearFolder(outside);
        WindowTest::TearDown();
        if (ole) OleUninitialize();
    }
    // The effect the window answers to a drag entering it and moving over
    // it, and, when it drops there, to the drop.
    DWORD Enter(IDataObject* data, DWORD offered) {
        POINT p{0, 0};
        ClientToScreen(window->Control(vlpc::ctl::lblPos), &p);
        POINTL at{p.x + 10, p.y + 10};
        DWORD effect = offered;
        target->DragEnter(data, MK_LBUTTON, at, &effect);
        DWORD over = offered;
        target->DragOver(MK_LBUTTON, at, &over);
        EXPECT_EQ(over, effect) << "enter and over answer alike";
        return effect;
    }
    DWORD Drop(IDataObject* data, DWORD offered) {
        Enter(data, offered);
        DWORD effect = offered;
        target->Drop(data, 0, POINTL{0, 0}, &effect);
        return effect;
    }

    static constexpr CLSID kHelperClass = {0x005649B1, 0x546C, 0x48FE, {0x93, 0x93, 0xD0, 0xFF, 0x4E, 0xAC, 0x51, 0xA9}};
    bool ole = false;
    HMODULE helper = nullptr;
    DWORD cookie = 0;
    IDropTarget* target = nullptr;
    std::string outside;
};

}  // namespace vltest
