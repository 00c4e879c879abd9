// Linux stand-in for the small part of the Windows interface the player uses.
// Values are those the Windows interface documents, so code and resource script
// read the same on both platforms.
#pragma once

#include <cstdint>

// Types
using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using UINT = unsigned int;
using LONG = std::int32_t;
using BOOL = int;
using CHAR = char;
using TCHAR = char;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using UINT_PTR = std::uintptr_t;
using INT_PTR = std::intptr_t;
using DWORD_PTR = std::uintptr_t;
using LPSTR = char*;
using LPCSTR = const char*;
using LPCTSTR = const char*;
using LPVOID = void*;

// These types are declared and never completed here, so a handle can be passed and compared but
// not looked into. Separate types keep an HWND from being passed where an HMENU is wanted. HCURSOR
// shares HICON__ and HMODULE shares HINSTANCE__, so those pairs mix without a cast.
struct HWND__;
struct HMENU__;
struct HICON__;
struct HDC__;
struct HINSTANCE__;
using HWND = HWND__*;
using HMENU = HMENU__*;
using HICON = HICON__*;
using HCURSOR = HICON__*;
using HDC = HDC__*;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE__*;

// As in Windows, right and bottom lie just outside, so the width is right - left and a rectangle
// with left equal to right is empty.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
using LPRECT = RECT*;

// Filled by BeginPaint and handed back to EndPaint for the same window. It has three of the fields
// of the Windows structure, so its size differs and must not be relied on.
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

using WNDPROC = LRESULT (*)(HWND, UINT, WPARAM, LPARAM);
using TIMERPROC = void (*)(HWND, UINT, UINT_PTR, DWORD);

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif
#ifndef CALLBACK
#define CALLBACK
#endif
#ifndef WINAPI
#define WINAPI
#endif

// The argument goes through a static_cast to an integer as wide as a pointer, so any integer type
// will do, but a pointer must be converted by the caller first. A negative value keeps its low
// bits: LOWORD(-1) is 0xFFFF.
#define LOWORD(l) (static_cast<WORD>(static_cast<DWORD_PTR>(l) & 0xFFFF))
// The mask after the shift drops what a 64-bit value holds above bit 31: HIWORD(0x00020005) is 2
// whatever lies higher up.
#define HIWORD(l) (static_cast<WORD>((static_cast<DWORD_PTR>(l) >> 16) & 0xFFFF))
// `a` becomes the low word and `b` the high one: MAKELONG(5, 2) is 0x00020005. Both are cut to 16
// bits first, or the sign bits of a negative `a` would overwrite `b`. The shift is done on an
// unsigned DWORD, so a high word of 0x8000 or more does not shift into a sign bit.
#define MAKELONG(a, b) (static_cast<LONG>((static_cast<WORD>(a)) | (static_cast<DWORD>(static_cast<WORD>(b))) << 16))
// The step through DWORD keeps the upper half of a 64-bit WPARAM zero: MAKEWPARAM(0, 0x8000) is
// 0x80000000, where widening the signed LONG directly would give 0xFFFFFFFF80000000.
#define MAKEWPARAM(l, h) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(l, h))))
// The result is a number dressed as a pointer and must not be read through; test a name with
// IS_INTRESOURCE before treating it as text.
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<UINT_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
// True for pointer values below 0x10000, which includes null: a null name counts as the number 0.
#define IS_INTRESOURCE(r) ((reinterpret_cast<UINT_PTR>(r) >> 16) == 0)

// Messages
#define WM_NULL 0x0000
#define WM_DESTROY 0x0002
#define WM_SETFOCUS 0x0007
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_ICONERASEBKGND 0x0027
#define WM_QUERYDRAGICON 0x0037
#define WM_SETICON 0x0080
#define WM_KEYDOWN 0x0100
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
// Numbers from here on belong to the window class that receives them, so a TBM_ message means
// something else when sent to a control that is not a trackbar.
#define WM_USER 0x0400

#define ICON_SMALL 0
#define ICON_BIG 1

// Dialog manager
#define IDOK 1
#define IDCANCEL 2
#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
#define DLGC_BUTTON 0x2000

// Buttons
#define BN_CLICKED 0
#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0
#define BST_CHECKED 1

// System commands and menus
#define SC_SIZE 0xF000
// Windows uses the low four bits of a WM_SYSCOMMAND's wParam itself, so mask it with 0xFFF0 before
// comparing it with an SC_ value. Own menu entries need numbers with those bits clear for the same
// reason.
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120

#define MF_STRING 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_SEPARATOR 0x0800

// Trackbar
#define TRACKBAR_CLASSA "msctls_trackbar32"
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)

#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
// This code and TB_THUMBTRACK carry the thumb's position in the high word of wParam, which holds
// 16 bits; ask with TBM_GETPOS where a position may be larger.
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// Window, dialog and control styles (resource script)
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Both bits of WS_BORDER and WS_DLGFRAME: 0x00800000 | 0x00400000 is 0x00C00000. A test for a
// caption has to compare the masked value with the whole of WS_CAPTION, since a plain border would
// pass a test for non-zero.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// The same bit as WS_GROUP, as WS_MAXIMIZEBOX is the same as WS_TABSTOP. Which one is meant
// depends on whether the style belongs to a framed window or to a control in a dialog.
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_TOPMOST 0x00000008L
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_STATICEDGE 0x00020000L
#define WS_EX_APPWINDOW 0x00040000L

#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_CENTER 0x0800L

// The button kinds are consecutive values and not separate bits: 3 is also 1 | 2. Mask the kind
// out and compare it whole.
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L

#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_ICON 0x00000003L
#define SS_CENTERIMAGE 0x00000200L
#define SS_NOPREFIX 0x00000080L

// Zero, so it cannot be tested with &; a trackbar is horizontal when TBS_VERT is absent.
#define TBS_HORZ 0x0000
#define TBS_AUTOTICKS 0x0001
#define TBS_VERT 0x0002
#define TBS_BOTH 0x0008
#define TBS_NOTICKS 0x0010

// Show commands, metrics, languages
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
#define SW_SHOWDEFAULT 10

#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXSMICON 49
#define SM_CYSMICON 50

#define LANG_GERMAN 0x07
#define SUBLANG_GERMAN 0x01
#define SUBLANG_DEFAULT 0x01
#define LANG_ENGLISH 0x09
#define SUBLANG_ENGLISH_US 0x01
#define VS_VERSION_INFO 1
#define VS_FF_DEBUG 0x1L
#define VOS__WINDOWS32 0x4L
#define VFT_APP 0x1L
#define VFT2_UNKNOWN 0x0L
#define DEFAULT_CHARSET 1

// Functions (provided by platform/qt on Linux)
extern "C++" {
LRESULT SendMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL PostMessageA(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
HWND GetDlgItem(HWND hDlg, int id);
BOOL SetWindowTextA(HWND hWnd, LPCSTR text);
int GetWindowTextA(HWND hWnd, LPSTR buffer, int maxCount);
int GetWindowTextLengthA(HWND hWnd);
BOOL SetDlgItemTextA(HWND hDlg, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND hDlg, int id, LPSTR buffer, int maxCount);
BOOL CheckDlgButton(HWND hDlg, int id, UINT check);
UINT IsDlgButtonChecked(HWND hDlg, int id);
BOOL IsWindow(HWND hWnd);
HWND GetActiveWindow();
BOOL IsIconic(HWND hWnd);
BOOL EnableWindow(HWND hWnd, BOOL enable);
BOOL IsWindowEnabled(HWND hWnd);
BOOL GetClientRect(HWND hWnd, LPRECT rect);
UINT_PTR SetTimer(HWND hWnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc);
BOOL KillTimer(HWND hWnd, UINT_PTR id);
HMENU GetSystemMenu(HWND hWnd, BOOL revert);
BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR text);
HDC BeginPaint(HWND hWnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* paint);
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
int GetSystemMetrics(int index);
HICON LoadIconA(HINSTANCE instance, LPCSTR name);
int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int maxCount);
BOOL EndDialog(HWND hDlg, INT_PTR result);
LPSTR GetCommandLineA();
UINT WinExec(LPCSTR cmdLine, UINT showCmd);
BOOL IsDBCSLeadByte(BYTE testChar);
}

#include "posix/mmsystem_posix.h"

// Common open-file dialog flags
#define OFN_READONLY 0x00000001L
#define OFN_OVERWRITEPROMPT 0x00000002L
#define OFN_HIDEREADONLY 0x00000004L
#define OFN_ENABLEHOOK 0x00000020L
#define OFN_PATHMUSTEXIST 0x00000800L
#define OFN_FILEMUSTEXIST 0x00001000L
#define OFN_EXPLORER 0x00080000L
// Counts the terminating zero, so 259 characters fit. Linux allows longer paths, so a buffer of
// this size can be too small for a valid name.
#define MAX_PATH 260
