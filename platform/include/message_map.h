// Message maps: each class's table of the messages it handles, with the
// thunks that crack a message's parameters and call the member handler.
// CCmdTarget::DispatchToMessageMap walks a class's table, then its bases'.
#pragma once

#include "winapi.h"

// Marks a member as a message handler; it expands to nothing.
#define afx_msg

// Builds, at compile time, a table for each class that pairs message numbers with small functions
// calling the class's handlers. DECLARE_MESSAGE_MAP goes in the class body. BEGIN_MESSAGE_MAP, the
// ON_ entries and END_MESSAGE_MAP, in that order, together write out the two functions it
// declares. Each table links to its base class's through a function pointer, so a search can go
// from the most derived class upwards. The tables are constant statics shared by all objects of a
// class, so the object is passed to the thunk at each call.
class CCmdTarget;

// One entry: a message (and, for WM_COMMAND, a control and notification code)
// with the thunk that cracks the parameters and calls the member handler.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    // Zero in entries other than WM_COMMAND ones, as is nID.
    UINT nCode;
    UINT nID;
    // A plain function pointer, so handlers of differing signatures fit one table; what it returns
    // is the message's result.
    LRESULT (*pfnThunk)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);
};

// One class's link in the chain; both pointers refer to statics, so nothing here is owned or
// freed.
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    // No count is kept: the array ends at the entry with a null thunk, which END_MESSAGE_MAP
    // appends.
    const AFX_MSGMAP_ENTRY* lpEntries;
};

// Leaves the access at protected, so members declared after it need their own access specifier.
#define DECLARE_MESSAGE_MAP()                     \
public:                                           \
    static const AFX_MSGMAP* GetThisMessageMap(); \
                                                  \
protected:                                        \
    const AFX_MSGMAP* GetMessageMap() const override;

// Opens a function body and an array that only END_MESSAGE_MAP closes. The thunks are written
// inside this member function, which lets them call protected and private handlers, and they rely
// on its alias ThisClass.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                        \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap()                                   \
    {                                                                                 \
        using ThisClass [[maybe_unused]] = theClass;                                  \
        using TheBaseClass = baseClass;                                               \
        static const AFX_MSGMAP_ENTRY messageEntries[] = {
#define END_MESSAGE_MAP()                                                                        \
    {                                                                                            \
        0, 0, 0, nullptr                                                                         \
    }                                                                                            \
    }                                                                                            \
    ;                                                                                            \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &messageEntries[0]}; \
    return &messageMap;                                                                          \
    }

// The lambda captures nothing, or it would not convert to pfnThunk. The cast is unchecked: the
// target must be an object of the class whose map holds the entry. A comma in the body must stand
// inside parentheses, or the preprocessor splits the argument.
#define AFX_THUNK(body)                                               \
    [](CCmdTarget* target, WPARAM wParam, LPARAM lParam) -> LRESULT { \
        auto* self = static_cast<ThisClass*>(target);                 \
        (void)self;                                                   \
        (void)wParam;                                                 \
        (void)lParam;                                                 \
        body                                                          \
    }

// ON_COMMAND(ID_HELP, OnHelp) gives the entry WM_COMMAND, 0, 0xE146.
#define ON_COMMAND(id, memberFxn)                                                     \
    {                                                                                 \
        WM_COMMAND, 0, static_cast<UINT>(id), AFX_THUNK(self->memberFxn(); return 0;) \
    }                                                                                 \
    ,
// BN_CLICKED is 0, so this entry matches the same messages as ON_COMMAND with the same id;
// whichever comes first in the map takes them.
#define ON_BN_CLICKED(id, memberFxn)                                                           \
    {                                                                                          \
        WM_COMMAND, BN_CLICKED, static_cast<UINT>(id), AFX_THUNK(self->memberFxn(); return 0;) \
    }                                                                                          \
    ,
#define ON_WM_SYSCOMMAND()                                                                               \
    {                                                                                                    \
        WM_SYSCOMMAND, 0, 0, AFX_THUNK(self->OnSysCommand(static_cast<UINT>(wParam), lParam); return 0;) \
    }                                                                                                    \
    ,
#define ON_WM_PAINT()                                         \
    {                                                         \
        WM_PAINT, 0, 0, AFX_THUNK(self->OnPaint(); return 0;) \
    }                                                         \
    ,
// The icon handle itself is the message's result, where the other entries return 0.
#define ON_WM_QUERYDRAGICON()                                                                         \
    {                                                                                                 \
        WM_QUERYDRAGICON, 0, 0, AFX_THUNK(return reinterpret_cast<LRESULT>(self->OnQueryDragIcon());) \
    }                                                                                                 \
    ,
// One entry serves all of the window's timers; the handler tells them apart by the id.
#define ON_WM_TIMER()                                                                      \
    {                                                                                      \
        WM_TIMER, 0, 0, AFX_THUNK(self->OnTimer(static_cast<UINT_PTR>(wParam)); return 0;) \
    }                                                                                      \
    ,
// The entry replaces the default handling, so a handler that wants the window to close must see to
// it itself.
#define ON_WM_CLOSE()                                         \
    {                                                         \
        WM_CLOSE, 0, 0, AFX_THUNK(self->OnClose(); return 0;) \
    }                                                         \
    ,
// The position is only 16 bits wide: a wParam of 0x00320005 gives code 5 and position 50. The
// control's object may be a temporary one from FromHandle, so the handler must not keep the
// pointer.
#define ON_WM_HSCROLL()                                                                                           \
    {                                                                                                             \
        WM_HSCROLL, 0, 0,                                                                                         \
            AFX_THUNK(                                                                                            \
                self->OnHScroll(LOWORD(wParam), HIWORD(wParam),                                                   \
                                reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(lParam)))); \
                return 0;)                                                                                        \
    }                                                                                                             \
    ,
