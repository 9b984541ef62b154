// The MinGW-w64 UI Automation header, completed with what the framework's
// accessibility code uses from newer Windows SDKs. Found before the MinGW-w64
// one in the Windows build (see cmake/MinGWClangToolchain.cmake).
#pragma once

#include_next <uiautomation.h>

// Text attribute identifiers and the caret position values of Windows 10.
#ifdef __MINGW32__

 #ifndef UIA_IsReadOnlyAttributeId
  #define UIA_IsReadOnlyAttributeId 40015
 #endif
 #ifndef UIA_CaretPositionAttributeId
  #define UIA_CaretPositionAttributeId 40038
 #endif

 #ifndef __ISelectionProvider2_INTERFACE_DEFINED__
  #define __ISelectionProvider2_INTERFACE_DEFINED__

enum CaretPosition
{
    CaretPosition_Unknown = 0,
    CaretPosition_EndOfLine = 1,
    CaretPosition_BeginningOfLine = 2
};

// The selection pattern's second interface (Windows 10).
struct ISelectionProvider2 : public ISelectionProvider
{
    virtual HRESULT STDMETHODCALLTYPE get_FirstSelectedItem (IRawElementProviderSimple** retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_LastSelectedItem (IRawElementProviderSimple** retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_CurrentSelectedItem (IRawElementProviderSimple** retVal) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ItemCount (int* retVal) = 0;
};
__CRT_UUID_DECL (ISelectionProvider2, 0x14f68475, 0xee1c, 0x44f6, 0xa8, 0x69, 0xd2, 0x39, 0x38, 0x1f, 0x0f, 0xe7)

 #endif
#endif
