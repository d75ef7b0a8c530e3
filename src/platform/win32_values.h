/* Numeric values of the Win32 constants this program uses, written out by hand
   so that the resource script and the Linux platform layer share one list.
   Plain #defines only: the resource compiler preprocesses this file too. */
#ifndef MPDEMO_WIN32_VALUES_H
#define MPDEMO_WIN32_VALUES_H

#define FALSE 0
#define TRUE 1

/* Window styles */
#define WS_POPUP 0x80000000
#define WS_CHILD 0x40000000
#define WS_VISIBLE 0x10000000
#define WS_CAPTION 0x00C00000
#define WS_BORDER 0x00800000
#define WS_VSCROLL 0x00200000
#define WS_SYSMENU 0x00080000
#define WS_GROUP 0x00020000
#define WS_TABSTOP 0x00010000

/* Dialog styles */
#define DS_SETFONT 0x40
#define DS_MODALFRAME 0x80
#define DS_CENTER 0x0800

/* Edit, button and static styles */
#define ES_MULTILINE 0x0004
#define ES_AUTOVSCROLL 0x0040
#define ES_AUTOHSCROLL 0x0080
#define ES_READONLY 0x0800
#define BS_PUSHBUTTON 0x0000
#define BS_DEFPUSHBUTTON 0x0001
#define BS_GROUPBOX 0x0007
#define SS_LEFT 0x0000

/* Messages */
#define WM_DESTROY 0x0002
#define WM_CLOSE 0x0010
#define WM_SETFONT 0x0030
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define BN_CLICKED 0
#define WM_USER 0x0400

/* Dialog and message box results and styles */
#define IDOK 1
#define IDCANCEL 2
#define MB_ICONERROR 0x0010
#define MB_ICONMASK 0x00F0

/* Accessibility events (NotifyWinEvent) */
#define EVENT_OBJECT_LIVEREGIONCHANGED 0x8019
#define OBJID_CLIENT (-4)
#define CHILDID_SELF 0

/* Show commands */
#define SW_SHOWDEFAULT 10

/* Threads */
#define THREAD_PRIORITY_HIGHEST 2

/* Error codes (GetLastError) */
#define ERROR_ACCESS_DENIED 5
#define ERROR_INVALID_PARAMETER 87

/* Fonts */
#define FW_BOLD 700
#define ANSI_CHARSET 0
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DEFAULT_PITCH 0
#define FF_DONTCARE 0

/* Common controls */
#define ICC_WIN95_CLASSES 0x000000FF
#define ICC_STANDARD_CLASSES 0x00004000

#endif
