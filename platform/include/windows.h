/*
 * windows.h -- the Windows 3.1 programming interface as this platform provides it.
 *
 * Only what the saver calls.  Widths are those of 16-bit Windows wherever a
 * program can see them: WORD, UINT, WPARAM, BOOL and every handle are 16 bits;
 * LONG, DWORD, LPARAM and LRESULT are 32 bits.  Far and huge pointers are plain
 * pointers here.
 *
 * Include this header after any standard headers: it defines NULL as a plain 0
 * so that NULL may be passed for a handle, as Windows programs do.
 */
#ifndef NUBO_WINDOWS_H
#define NUBO_WINDOWS_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdarg>

#undef NULL
// As a plain int, NULL converts to a 16-bit handle as well as to a pointer. In a variable argument
// list nothing converts it, so wsprintf needs a typed null there, such as (LPSTR)NULL; a bare one
// passes an int where a pointer is read.
#define NULL 0

/* ---- calling conventions and pointer qualifiers (no meaning here) ---- */
#define FAR
#define NEAR
#define far
#define near
#define huge
#define _huge
#define PASCAL
#define CDECL
#define WINAPI
#define CALLBACK
#define _export
#define _loadds
#define VOID void
#define CONST const

/* ---- basic types ---- */
typedef uint8_t BYTE;
// Operands narrower than int are promoted to int before arithmetic, and the result is cut to 16
// bits when stored. WORD w = 0xFFFF; w + 1 is 65536 as an expression, but 0 once it is stored back
// in w.
typedef uint16_t WORD;
typedef uint32_t DWORD;
// Timer intervals, message numbers and byte counts pass through this type, so a larger argument
// loses its high bits without an error: 70000 arrives as 4464.
typedef uint16_t UINT;
// LONG is a fixed 32-bit type and not the compiler's long, which is 64 bits on many 64-bit hosts.
// The calls below that are declared with plain long, such as hmemcpy and _hread, therefore do not
// take the same type.
typedef int32_t LONG;
// A flag test can be lost on the way into 16 bits. BOOL f = style & WS_VISIBLE stores the low half
// of 0x10000000, which is 0, so write (style & WS_VISIBLE) != 0 instead.
typedef int16_t BOOL;
typedef char CHAR;

typedef uint16_t WPARAM;
// This stays 32 bits on hosts with wider pointers, so an address does not survive a plain cast to
// LPARAM and back. Two 16-bit values, such as a handle and a notification code, do fit.
typedef int32_t LPARAM;
typedef int32_t LRESULT;

/* An unsigned integer as wide as a pointer: a value that may hold either
   goes through it, never through a narrower type. */
typedef uintptr_t ULONG_PTR;

typedef char* PSTR;
typedef char* NPSTR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef BYTE* LPBYTE;
typedef int* LPINT;
typedef WORD* LPWORD;
typedef LONG* LPLONG;
typedef DWORD* LPDWORD;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BOOL* LPBOOL;

#define FALSE 0
#define TRUE 1

/* ---- handles: 16-bit values naming a slot of the platform's object table ---- */
typedef WORD HANDLE;
// The handle names are aliases of one WORD type. The compiler accepts an HPEN where an HBRUSH is
// meant, and functions cannot be overloaded on the kind of handle.
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HANDLE GLOBALHANDLE;
typedef HANDLE LOCALHANDLE;
typedef HANDLE HINSTANCE;
typedef HANDLE HMODULE;
typedef HANDLE HTASK;
typedef HANDLE HRSRC;
typedef HANDLE HWND;
typedef HANDLE HDC;
typedef HANDLE HGDIOBJ;
typedef HANDLE HBITMAP;
typedef HANDLE HPALETTE;
typedef HANDLE HBRUSH;
typedef HANDLE HPEN;
typedef HANDLE HFONT;
typedef HANDLE HRGN;
typedef HANDLE HICON;
typedef HANDLE HCURSOR;
typedef HANDLE HMENU;
// Unlike the object handles, a file handle is a signed int. 0 can thus be an ordinary file handle,
// and failure has to be tested against HFILE_ERROR (-1), not against 0.
typedef int HFILE;
typedef DWORD COLORREF;

/* ---- packing helpers ---- */
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
// The casts inside MAKELONG keep a negative low half from spilling into the high one:
// MAKELPARAM(-1, 5) is 0x0005FFFF.
#define MAKELPARAM(lo, hi) ((LPARAM)MAKELONG(lo, hi))
#define MAKELRESULT(lo, hi) ((LRESULT)MAKELONG(lo, hi))
// The result is unsigned and int is wider than 16 bits here, so a signed coordinate needs a cast
// through int16_t. With a packed x of -1, (int)LOWORD(l) gives 65535, while (int16_t)LOWORD(l)
// gives -1.
#define LOWORD(l) ((WORD)(DWORD)(l))
// The cast to DWORD comes before the shift so that zeros, not copies of the sign bit, move in from
// the left.
#define HIWORD(l) ((WORD)(((DWORD)(l)) >> 16))
#define LOBYTE(w) ((BYTE)(w))
#define HIBYTE(w) ((BYTE)(((WORD)(w)) >> 8))
// The shift binds tighter than the OR, so the high byte alone moves up: MAKEWORD(0x34, 0x12) is
// 0x1234.
#define MAKEWORD(lo, hi) ((WORD)(((BYTE)(lo)) | ((WORD)((BYTE)(hi))) << 8))
#define MAKEPOINT(l) (*((POINT*)&(l)))

/* A resource name is either a string or a 16-bit number in the low word of a pointer. */
#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)(WORD)(i))
// Make this test before reading a name as a string, since a numbered name is not an address. A
// null pointer passes it too and counts as number 0.
#define IS_INTRESOURCE(p) (((uintptr_t)(p)) <= 0xFFFFu)

// Red lies in the lowest byte: RGB(1, 2, 3) is 0x00030201. Arguments are cut to a byte rather than
// clamped, so 256 becomes 0. The top byte stays 0.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
// The cast to WORD drops blue before the shift, and the cast to BYTE then keeps green alone:
// 0x00030201 becomes 0x0201, then 0x02.
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

/* ---- records ---- */
typedef struct tagPOINT {
    int x;
    int y;
} POINT, *PPOINT, *LPPOINT;

// The right and bottom edges lie outside the rectangle, so the width is right - left with no added
// 1. With left 0 and right 10 the columns are 0 to 9, and PtInRect is false at x = 10.
typedef struct tagRECT {
    int left;
    int top;
    int right;
    int bottom;
} RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;

typedef struct tagSIZE {
    int cx;
    int cy;
} SIZE, *LPSIZE;

typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG;

typedef LRESULT (CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// A dialog procedure answers whether it dealt with the message, and 16 bits cannot carry a full
// LRESULT. A message that needs a real result has it stored at DWL_MSGRESULT.
typedef BOOL (CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (CALLBACK* TIMERPROC)(HWND, UINT, UINT, DWORD);
typedef LRESULT (CALLBACK* HOOKPROC)(int, WPARAM, LPARAM);
// In C++ the empty list means no parameters. A pointer from GetProcAddress or MakeProcInstance
// must be cast to its real procedure type before it is called with arguments.
typedef int (FAR PASCAL* FARPROC)();
// The hook handle is itself a procedure pointer, not a 16-bit slot number. It therefore needs a
// pointer-sized variable, and DefHookProc takes the address of that variable.
typedef HOOKPROC HHOOK;

typedef struct tagWNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASS, *LPWNDCLASS;

// The fields run in the reverse order of CreateWindowEx's parameters, so cy stands before cx and y
// before x. An initialiser written by position in the usual order would swap them.
typedef struct tagCREATESTRUCT {
    void FAR* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCT, *LPCREATESTRUCT;

typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
} PAINTSTRUCT, *LPPAINTSTRUCT;

#pragma pack(push, 2)
// The packing matters because a DWORD follows a lone WORD. Normal alignment would put two bytes of
// padding after bfType and make the record 16 bytes; packed, bfSize is at offset 2, bfOffBits at
// 10, and the total is 14 as in a bitmap file.
typedef struct tagBITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
} BITMAPFILEHEADER, *LPBITMAPFILEHEADER;
#pragma pack(pop)

typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    // A positive height means the rows are stored bottom-up, so the first row in memory is the
    // lowest of the picture.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    // Zero stands for the full table of the bit depth, not for an empty one: 256 entries at 8 bits
    // per pixel. Code that works out where the pixels start has to allow for this.
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER;

// Blue comes first here, while COLORREF and PALETTEENTRY start with red. Copying four bytes from
// one form to the other swaps red and blue.
typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

// The one-element array marks the start of a table whose length depends on the bitmap. Allocate
// for the real count: with 256 colours that is 40 + 256 * 4 = 1064 bytes, not sizeof(BITMAPINFO).
typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO;

typedef struct tagBITMAP {
    int bmType;
    int bmWidth;
    int bmHeight;
    int bmWidthBytes;
    BYTE bmPlanes;
    BYTE bmBitsPixel;
    void FAR* bmBits;
} BITMAP, *LPBITMAP;

typedef struct tagPALETTEENTRY {
    BYTE peRed;
    BYTE peGreen;
    BYTE peBlue;
    BYTE peFlags;
} PALETTEENTRY, *LPPALETTEENTRY;

// The entries continue past the declared one, so the block must be sized from palNumEntries: 4 + 4
// * 256 = 1028 bytes for 256 colours, where sizeof(LOGPALETTE) is just 8.
typedef struct tagLOGPALETTE {
    WORD palVersion;
    WORD palNumEntries;
    PALETTEENTRY palPalEntry[1];
} LOGPALETTE, *LPLOGPALETTE;

#define OFS_MAXPATHNAME 128
typedef struct tagOFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    UINT nErrCode;
    BYTE reserved[4];
    // The ending zero takes one place, which leaves 127 characters for the path.
    char szPathName[OFS_MAXPATHNAME];
} OFSTRUCT, *LPOFSTRUCT;

// These checks stop the build when a record no longer matches its byte layout in files and
// resources. Without the packing above, for example, this size would be 16.
static_assert(sizeof(BITMAPFILEHEADER) == 14, "file header is 14 bytes");
static_assert(sizeof(BITMAPINFOHEADER) == 40, "info header is 40 bytes");
static_assert(sizeof(RGBQUAD) == 4, "RGBQUAD is 4 bytes");
static_assert(sizeof(PALETTEENTRY) == 4, "PALETTEENTRY is 4 bytes");
static_assert(sizeof(HANDLE) == 2 && sizeof(WPARAM) == 2 && sizeof(UINT) == 2, "Win16 widths");
static_assert(sizeof(LPARAM) == 4 && sizeof(LRESULT) == 4 && sizeof(DWORD) == 4, "Win16 widths");

/* The calls themselves have C linkage, as Windows declares them: a call is
   known by its plain name, whatever its parameter types. */
extern "C" {

/* ================================ KERNEL ================================ */

/* Global memory */
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
// GMEM_FIXED is 0, so it adds no bit and cannot be tested with &. The result of GlobalAlloc is a
// 16-bit handle even for fixed memory, so GlobalLock is still needed to get a pointer.
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

HGLOBAL WINAPI GlobalAlloc(UINT fuAlloc, DWORD cbAlloc);
// Keep the old handle until the result is known. On failure the result is 0 and the old block
// still exists, so assigning straight over the handle would leak it.
HGLOBAL WINAPI GlobalReAlloc(HGLOBAL hglb, DWORD cbNewSize, UINT fuAlloc);
void FAR* WINAPI GlobalLock(HGLOBAL hglb);
BOOL WINAPI GlobalUnlock(HGLOBAL hglb);
DWORD WINAPI GlobalSize(HGLOBAL hglb);
// The result is reversed from most calls: 0 means the block was freed, and the handle itself comes
// back on failure.
HGLOBAL WINAPI GlobalFree(HGLOBAL hglb);
UINT WINAPI GlobalFlags(HGLOBAL hglb);
void WINAPI hmemcpy(void _huge* hpvDest, const void _huge* hpvSource, long cbCopy);

/* Modules and resources */
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_FONTDIR MAKEINTRESOURCE(7)
#define RT_FONT MAKEINTRESOURCE(8)
#define RT_ACCELERATOR MAKEINTRESOURCE(9)
#define RT_RCDATA MAKEINTRESOURCE(10)
// A group type is its image type plus 11: RT_CURSOR 1 gives 12 and RT_ICON 3 gives 14. The group
// is a directory that names the separate images, so its bytes are not a picture.
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)

// The steps are find, load, lock, then free. FindResource gives an HRSRC and LoadResource an
// HGLOBAL; both are WORDs, so the compiler does not notice when one is passed for the other, for
// instance to SizeofResource.
HRSRC WINAPI FindResource(HINSTANCE hinst, LPCSTR lpszName, LPCSTR lpszType);
HGLOBAL WINAPI LoadResource(HINSTANCE hinst, HRSRC hrsrc);
void FAR* WINAPI LockResource(HGLOBAL hglb);
BOOL WINAPI FreeResource(HGLOBAL hglbResource);
DWORD WINAPI SizeofResource(HINSTANCE hinst, HRSRC hrsrc);
int WINAPI LoadString(HINSTANCE hinst, UINT idResource, LPSTR lpszBuffer, int cbBuffer);
HMODULE WINAPI GetModuleHandle(LPCSTR lpszModuleName);
int WINAPI GetModuleFileName(HINSTANCE hinst, LPSTR lpszFileName, int cbFileName);
FARPROC WINAPI GetProcAddress(HINSTANCE hinst, LPCSTR lpszProcName);
FARPROC WINAPI MakeProcInstance(FARPROC lpProc, HINSTANCE hinst);
void WINAPI FreeProcInstance(FARPROC lpProc);

/* Files */
#define HFILE_ERROR ((HFILE)-1)
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_COMPAT 0x0000
#define OF_SHARE_EXCLUSIVE 0x0010
#define OF_SHARE_DENY_WRITE 0x0020
// The sharing modes are numbers in a field of three bits, not separate flags: 0x0030 is also
// 0x0010 | 0x0020. Mask with 0x0070 and compare the whole value.
#define OF_SHARE_DENY_READ 0x0030
#define OF_SHARE_DENY_NONE 0x0040
#define OF_PARSE 0x0100
#define OF_DELETE 0x0200
#define OF_VERIFY 0x0400
#define OF_CANCEL 0x0800
#define OF_CREATE 0x1000
#define OF_PROMPT 0x2000
#define OF_EXIST 0x4000
#define OF_REOPEN 0x8000
#define READ 0
#define WRITE 1
#define READ_WRITE 2

HFILE WINAPI OpenFile(LPCSTR lpszFileName, OFSTRUCT FAR* lpOpenBuff, UINT fuMode);
HFILE WINAPI _lopen(LPCSTR lpszFileName, int fnOpenMode);
HFILE WINAPI _lcreat(LPCSTR lpszFileName, int fnAttribute);
// The count is 16 bits, so a request for 65536 bytes arrives as 0; _hread takes a long for such
// sizes. A UINT result cannot equal HFILE_ERROR directly, because 65535 promotes to a positive
// int; compare with (UINT)HFILE_ERROR.
UINT WINAPI _lread(HFILE hf, void _huge* hpvBuffer, UINT cbBuffer);
UINT WINAPI _lwrite(HFILE hf, const void _huge* hpvBuffer, UINT cbBuffer);
long WINAPI _hread(HFILE hf, void _huge* hpvBuffer, long cbBuffer);
long WINAPI _hwrite(HFILE hf, const void _huge* hpvBuffer, long cbBuffer);
LONG WINAPI _llseek(HFILE hf, LONG lOffset, int nOrigin);
HFILE WINAPI _lclose(HFILE hf);
UINT WINAPI GetWindowsDirectory(LPSTR lpszSysPath, UINT cbSysPath);

/* Profile files */
UINT WINAPI GetPrivateProfileInt(LPCSTR lpszSection, LPCSTR lpszEntry, int nDefault, LPCSTR lpszFilename);
int WINAPI GetPrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault,
                                   LPSTR lpszReturnBuffer, int cbReturnBuffer, LPCSTR lpszFilename);
// A null lpszString deletes the entry, and a null lpszEntry deletes the whole section. An empty
// string is different: it keeps the entry with no value.
BOOL WINAPI WritePrivateProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszString,
                                      LPCSTR lpszFilename);

/* ANSI text (Windows-1252) */
int WINAPI lstrcmp(LPCSTR lpszString1, LPCSTR lpszString2);
int WINAPI lstrcmpi(LPCSTR lpszString1, LPCSTR lpszString2);
// No size is passed, so the caller must provide room for the text and its ending zero. lstrcat
// likewise needs room for both strings together.
LPSTR WINAPI lstrcpy(LPSTR lpszString1, LPCSTR lpszString2);
LPSTR WINAPI lstrcat(LPSTR lpszString1, LPCSTR lpszString2);
int WINAPI lstrlen(LPCSTR lpszString);
// The argument may also be a single character in the low word of a pointer, in the manner of
// MAKEINTRESOURCE; the converted character then comes back in the same form.
LPSTR WINAPI AnsiUpper(LPSTR lpszString);
LPSTR WINAPI AnsiLower(LPSTR lpszString);
BOOL WINAPI IsCharAlpha(char chTest);
BOOL WINAPI IsCharUpper(char chTest);
BOOL WINAPI IsCharLower(char chTest);
int CDECL wsprintf(LPSTR lpszOutput, LPCSTR lpszFormat, ...);
int WINAPI wvsprintf(LPSTR lpszOutput, LPCSTR lpszFormat, va_list lpvArgList);

/* Time and debugging */
DWORD WINAPI GetTickCount(void);
// The count of milliseconds wraps to 0 after about 49.7 days. Measure spans as now - then in DWORD
// arithmetic, which stays right across the wrap; comparing now with a stored deadline does not.
DWORD WINAPI GetCurrentTime(void);
void WINAPI OutputDebugString(LPCSTR lpszOutputString);

/* The C runtime's random numbers (those of the 16-bit Microsoft C library). */
int rand(void) noexcept;
// These repeat names that <cstdlib> has already declared. The C linkage makes them the same
// functions as the library's, and noexcept has to agree with its declaration where that has one.
void srand(unsigned int seed) noexcept;
#undef RAND_MAX
// Results lie in 0 to 32767. Code that scales a random number must use this limit, not the host
// library's larger one.
#define RAND_MAX 0x7FFF

/* ================================= GDI ================================= */

#define SRCCOPY 0x00CC0020L
// Bits 16 to 23 of a raster operation are its truth table, with source 0xCC, destination 0xAA and
// pattern 0xF0. SRCPAINT is 0xCC | 0xAA = 0xEE, SRCAND is 0xCC & 0xAA = 0x88, and DSNA is 0xAA &
// ~0xCC = 0x22.
#define SRCPAINT 0x00EE0086L
#define SRCAND 0x008800C6L
#define SRCINVERT 0x00660046L
/* D AND NOT S, "DSna" in Windows' documentation; its headers give it no name.
   Where the source is white the destination turns black: a mask of black marks. */
#define DSNA 0x00220326L
#define SRCERASE 0x00440328L
#define NOTSRCCOPY 0x00330008L
#define NOTSRCERASE 0x001100A6L
#define MERGECOPY 0x00C000CAL
#define MERGEPAINT 0x00BB0226L
// The table byte 0xF0 does not depend on the source, so this works in PatBlt, which has no source
// DC. The same holds for PATINVERT, DSTINVERT, BLACKNESS and WHITENESS, but not for PATPAINT,
// which reads the source as well.
#define PATCOPY 0x00F00021L
#define PATPAINT 0x00FB0A09L
#define PATINVERT 0x005A0049L
#define DSTINVERT 0x00550009L
#define BLACKNESS 0x00000042L
#define WHITENESS 0x00FF0062L

#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L
#define DIB_RGB_COLORS 0
// With this choice the table after the header holds 16-bit indexes into the DC's palette instead
// of RGBQUADs. 256 entries then take 512 bytes, not 1024.
#define DIB_PAL_COLORS 1

#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16

#define TRANSPARENT 1
#define OPAQUE 2

// The top byte is set here and 0 in each RGB() value, so an error cannot be mistaken for white,
// 0x00FFFFFF.
#define CLR_INVALID 0xFFFFFFFFL

HDC WINAPI GetDC(HWND hwnd);
// A DC from GetDC goes back through ReleaseDC with the same window. DeleteDC is the partner of
// CreateCompatibleDC.
int WINAPI ReleaseDC(HWND hwnd, HDC hdc);
HDC WINAPI CreateCompatibleDC(HDC hdc);
BOOL WINAPI DeleteDC(HDC hdc);
// Pass a DC of the display for a colour bitmap. A new memory DC holds a one-pixel monochrome
// bitmap, and a bitmap made compatible with it is monochrome too.
HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int nWidth, int nHeight);
// The previous object is returned so that it can be put back. Do that before deleting the new
// object or the DC, since an object still selected in a DC must not be deleted.
HGDIOBJ WINAPI SelectObject(HDC hdc, HGDIOBJ hgdiobj);
BOOL WINAPI DeleteObject(HGDIOBJ hgdiobj);
HGDIOBJ WINAPI GetStockObject(int fnObject);
int WINAPI GetObject(HGDIOBJ hgdiobj, int cbBuffer, void FAR* lpvObject);
BOOL WINAPI BitBlt(HDC hdcDest, int nXDest, int nYDest, int nWidth, int nHeight, HDC hdcSrc, int nXSrc,
                   int nYSrc, DWORD dwRop);
BOOL WINAPI PatBlt(HDC hdc, int nLeft, int nTop, int nWidth, int nHeight, DWORD fdwRop);
int WINAPI StretchDIBits(HDC hdc, int XDest, int YDest, int cxDest, int cyDest, int XSrc, int YSrc, int cxSrc,
                         int cySrc, const void FAR* lpvBits, const BITMAPINFO FAR* lpbmi, UINT fuColorUse,
                         DWORD fdwRop);
HPALETTE WINAPI CreatePalette(const LOGPALETTE FAR* lplgpl);
HPALETTE WINAPI SelectPalette(HDC hdc, HPALETTE hpal, BOOL fPalBack);
// Selecting a palette does not yet map its colours; this call does. It works on the palette now in
// the DC, so it comes after SelectPalette and before drawing.
UINT WINAPI RealizePalette(HDC hdc);
BOOL WINAPI UnrealizeObject(HGDIOBJ hgdiobj);
HBRUSH WINAPI CreateSolidBrush(COLORREF clrref);
COLORREF WINAPI SetPixel(HDC hdc, int nXPos, int nYPos, COLORREF clrref);
COLORREF WINAPI GetPixel(HDC hdc, int nXPos, int nYPos);
COLORREF WINAPI SetTextColor(HDC hdc, COLORREF clrref);
COLORREF WINAPI SetBkColor(HDC hdc, COLORREF clrref);
int WINAPI SetBkMode(HDC hdc, int fnBkMode);
BOOL WINAPI TextOut(HDC hdc, int nXStart, int nYStart, LPCSTR lpszString, int cbString);

/* ---- fonts and text ---- */
#define LF_FACESIZE 32
typedef struct tagLOGFONT {
    int lfHeight;  /* > 0: cell height; < 0: character height; 0: the default size */
    int lfWidth;
    int lfEscapement;
    int lfOrientation;
    int lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    // The name holds at most 31 characters and its ending zero. A longer name must be cut when it
    // is copied in.
    char lfFaceName[LF_FACESIZE];
} LOGFONT, *PLOGFONT, *LPLOGFONT;

typedef struct tagTEXTMETRIC {
    int tmHeight;
    int tmAscent;
    int tmDescent;
    int tmInternalLeading;
    int tmExternalLeading;
    int tmAveCharWidth;
    int tmMaxCharWidth;
    int tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmPitchAndFamily; /* TMPF_FIXED_PITCH set means variable pitch, as in Windows */
    BYTE tmCharSet;
    int tmOverhang;
    int tmDigitizedAspectX;
    int tmDigitizedAspectY;
} TEXTMETRIC, *PTEXTMETRIC, *LPTEXTMETRIC;

typedef struct tagLOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    int lbHatch;
} LOGBRUSH, *LPLOGBRUSH;

// The sum proves that there is no padding: with a 4-byte int it is 20 + 8 + 32 = 60. It is written
// with sizeof(int) because int here is the compiler's and not 16 bits.
static_assert(sizeof(LOGFONT) == 5 * sizeof(int) + 8 + LF_FACESIZE, "LOGFONT: five ints, eight bytes, the face");
static_assert(offsetof(TEXTMETRIC, tmItalic) == 8 * sizeof(int) && offsetof(TEXTMETRIC, tmCharSet) == 8 * sizeof(int) + 8,
              "TEXTMETRIC: eight ints, then nine bytes");
// sizeof does not evaluate its operand, so the null pointer is not read. Field widths are checked
// rather than the whole size, because alignment puts padding between the 2-byte style and the
// 4-byte colour.
static_assert(sizeof(((LOGBRUSH*)0)->lbStyle) == 2 && sizeof(((LOGBRUSH*)0)->lbColor) == 4, "LOGBRUSH widths");

#define FW_DONTCARE 0
#define FW_THIN 100
#define FW_EXTRALIGHT 200
#define FW_LIGHT 300
#define FW_NORMAL 400
#define FW_REGULAR 400
#define FW_MEDIUM 500
#define FW_SEMIBOLD 600
#define FW_BOLD 700
#define FW_EXTRABOLD 800
#define FW_HEAVY 900

#define ANSI_CHARSET 0
#define DEFAULT_CHARSET 1
#define SYMBOL_CHARSET 2
#define OEM_CHARSET 255
#define OUT_DEFAULT_PRECIS 0
#define CLIP_DEFAULT_PRECIS 0
#define DEFAULT_QUALITY 0
#define DRAFT_QUALITY 1
#define PROOF_QUALITY 2
#define DEFAULT_PITCH 0
#define FIXED_PITCH 1
#define VARIABLE_PITCH 2
// The family fills the high four bits as a number and the pitch sits in the low bits.
// VARIABLE_PITCH | FF_SWISS is 0x22. Mask with 0xF0 before comparing, as FF_MODERN has the bits of
// both FF_ROMAN and FF_SWISS.
#define FF_DONTCARE 0x00
#define FF_ROMAN 0x10
#define FF_SWISS 0x20
#define FF_MODERN 0x30
#define FF_SCRIPT 0x40
#define FF_DECORATIVE 0x50
#define TMPF_FIXED_PITCH 0x01

#define BS_SOLID 0
// These brush styles share the BS_ prefix with the button styles further down. The value 1 is
// BS_NULL in a LOGBRUSH and BS_DEFPUSHBUTTON in a window style.
#define BS_NULL 1
#define BS_HOLLOW BS_NULL

#define ETO_GRAYED 0x0001
#define ETO_OPAQUE 0x0002
#define ETO_CLIPPED 0x0004

#define DT_TOP 0x0000
// Left and top are the absence of other flags. Test for them by checking that the centre, right
// and bottom bits are clear, since & with 0 is 0.
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
// With this flag the high byte of the format is the tab width in characters, so the flags from
// DT_NOCLIP up cannot be combined with it. A width of 4 is 0x0400, the same bit as DT_CALCRECT.
#define DT_TABSTOP 0x0080
#define DT_NOCLIP 0x0100
#define DT_EXTERNALLEADING 0x0200
#define DT_CALCRECT 0x0400
#define DT_NOPREFIX 0x0800
#define DT_INTERNAL 0x1000

HFONT WINAPI CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int fnWeight, BYTE fbItalic,
                        BYTE fbUnderline, BYTE fbStrikeOut, BYTE fbCharSet, BYTE fbOutputPrecision,
                        BYTE fbClipPrecision, BYTE fbQuality, BYTE fbPitchAndFamily, LPCSTR lpszFace);
HFONT WINAPI CreateFontIndirect(const LOGFONT FAR* lplf);
BOOL WINAPI GetTextMetrics(HDC hdc, TEXTMETRIC FAR* lptm);
int WINAPI GetTextFace(HDC hdc, int cbBuffer, LPSTR lpszFace);
// The size comes packed, width in the low word and height in the high one: 120 by 13 is
// 0x000D0078. GetTextExtentPoint gives full ints and reports failure apart from the size.
DWORD WINAPI GetTextExtent(HDC hdc, LPCSTR lpszString, int cbString);
BOOL WINAPI GetTextExtentPoint(HDC hdc, LPCSTR lpszString, int cbString, SIZE FAR* lpSize);
COLORREF WINAPI GetTextColor(HDC hdc);
COLORREF WINAPI GetBkColor(HDC hdc);
int WINAPI GetBkMode(HDC hdc);
BOOL WINAPI ExtTextOut(HDC hdc, int nXStart, int nYStart, UINT fuOptions, const RECT FAR* lprc, LPCSTR lpszString,
                       UINT cbString, int FAR* lpDx);
int WINAPI DrawText(HDC hdc, LPCSTR lpsz, int cb, RECT FAR* lprc, UINT fuFormat);

/* System colours, as Windows 3.1 sets them up on a colour display.  FillRect
 * also takes (HBRUSH)(COLOR_x + 1) for the colour's brush. */
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
// This is the last valid index, not a count, so a loop runs with <= over 21 colours. The added 1
// in the brush form keeps COLOR_SCROLLBAR, index 0, from looking like a null brush; the values 1
// to 21 then mean colours.
#define COLOR_ENDCOLORS COLOR_BTNHIGHLIGHT

DWORD WINAPI GetSysColor(int nIndex);
/* Not in Windows 3.1 (it came later): the colour's brush, owned by the system. */
HBRUSH WINAPI GetSysColorBrush(int nIndex);
// The width is in the low word and the height in the high word. With units of 8 by 16, a size of
// 40 by 14 dialog units is 40 * 8 / 4 = 80 by 14 * 16 / 8 = 28 pixels. For a dialog with its own
// font use MapDialogRect.
LONG WINAPI GetDialogBaseUnits(void);

/* Rectangles (USER's drawing helpers) */
int WINAPI FillRect(HDC hdc, const RECT FAR* lprc, HBRUSH hbr);
BOOL WINAPI UnionRect(RECT FAR* lprcDst, const RECT FAR* lprcSrc1, const RECT FAR* lprcSrc2);
BOOL WINAPI IntersectRect(RECT FAR* lprcDst, const RECT FAR* lprcSrc1, const RECT FAR* lprcSrc2);
void WINAPI SetRect(RECT FAR* lprc, int nLeft, int nTop, int nRight, int nBottom);
void WINAPI SetRectEmpty(RECT FAR* lprc);
BOOL WINAPI IsRectEmpty(const RECT FAR* lprc);
void WINAPI OffsetRect(RECT FAR* lprc, int x, int y);
BOOL WINAPI PtInRect(const RECT FAR* lprc, POINT pt);

/* ================================= USER ================================ */

/* Window messages */
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUIT 0x0012
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_SHOWWINDOW 0x0018
// One message serves the different control kinds. wParam is the DC; lParam has the control's
// window in its low word and a CTLCOLOR_ value in its high word. The answer is a brush handle for
// the background.
#define WM_CTLCOLOR 0x0019
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
// Each mouse message of the frame is its client partner minus 0x0160: 0x00A1 + 0x0160 is
// WM_LBUTTONDOWN, 0x0201. Here wParam holds a hit-test code and the position is in screen
// coordinates.
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCRBUTTONDBLCLK 0x00A6
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_NCMBUTTONUP 0x00A8
#define WM_NCMBUTTONDBLCLK 0x00A9
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
// The system key messages are the plain ones plus 4, in the same order: WM_KEYDOWN 0x0100 gives
// 0x0104 and WM_CHAR 0x0102 gives 0x0106.
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_INITDIALOG 0x0110
// The 16-bit packing applies: wParam is the control's identifier, and lParam has its window in the
// low word and the notification code in the high one. In 32-bit Windows the code moved to wParam,
// so code from there does not fit.
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_INITMENU 0x0116
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
// Control messages count up from here separately for each class. BM_GETCHECK, EM_GETSEL,
// STM_SETICON and DM_GETDEFID are thus the same number, 0x0400, and the receiving window decides
// what it means.
#define WM_USER 0x0400

/* Hit-test codes (WM_NCHITTEST, WM_SETCURSOR) and mouse activation */
#define HTERROR (-2)
// The negative codes turn into large numbers when they travel in a word: -1 becomes 65535. Cast
// LOWORD(lParam) to int16_t before comparing.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTREDUCE 8
#define HTZOOM 9
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define MA_ACTIVATE 1
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2

#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

/* System commands */
#define SC_SIZE 0xF000
// The commands are 16 apart because the low four bits of wParam may carry extra detail. Compare
// after masking: 0xF012 & 0xFFF0 is SC_MOVE.
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_VSCROLL 0xF070
#define SC_HSCROLL 0xF080
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_ARRANGE 0xF110
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130
#define SC_SCREENSAVE 0xF140
#define SC_HOTKEY 0xF150

/* Window styles */
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// This is WS_BORDER and WS_DLGFRAME together. A plain & is also non-zero for a window with just a
// border, so compare (style & WS_CAPTION) == WS_CAPTION.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
// The two box styles reuse the bits of WS_GROUP and WS_TABSTOP. The bits mean grouping and tab
// order on a control in a dialog, and caption buttons on a window with a caption.
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_KEYCVTWINDOW 0x0004
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOKEYCVT 0x0100
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000

// int is wider than 16 bits here, so this is 32768 and not -32768. A position that was read as a
// signed 16-bit value has to be translated before it is compared with this.
#define CW_USEDEFAULT ((int)0x8000)

#define HWND_DESKTOP ((HWND)0)
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
// Handles are unsigned, so these special values are written as 0xFFFF and 0xFFFE; an HWND compared
// with -1 is not equal. HWND_BROADCAST has the same value, and the call it is passed to tells them
// apart.
#define HWND_TOPMOST ((HWND)0xFFFF)
#define HWND_NOTOPMOST ((HWND)0xFFFE)
#define HWND_BROADCAST ((HWND)0xFFFF)  // PostMessage, SendMessage: every top-level window

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9

// The SWP_NO flags switch off parts of the work. With flags of 0, SetWindowPos moves, sizes,
// reorders, repaints and activates the window, so name what must stay unchanged.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080

#define GWL_WNDPROC (-4)
#define GWW_HINSTANCE (-6)
#define GWW_HWNDPARENT (-8)
#define GWW_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 4
// Offsets from 0 up lie in the window's extra bytes, and each LONG takes four of them: 0, 4, 8. A
// private dialog class must reserve at least DLGWINDOWEXTRA bytes, and its own data starts after
// those.
#define DWL_USER 8

/* Peek and queue */
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

/* System metrics */
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYKANJIWINDOW 18
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_DEBUG 22
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_MENUDROPALIGNMENT 40
#define SM_PENWINDOWS 41
#define SM_DBCSENABLED 42
// A count, one more than the last index 42, where COLOR_ENDCOLORS is the last index itself. The
// numbers 25 to 27 have no name here.
#define SM_CMETRICS 43

/* Hooks */
#define WH_MSGFILTER (-1)
// Hook types start at -1, so a table indexed by type needs an offset of 1 and eight places for -1
// to 6.
#define WH_JOURNALRECORD 0
#define WH_JOURNALPLAYBACK 1
#define WH_KEYBOARD 2
#define WH_GETMESSAGE 3
#define WH_CALLWNDPROC 4
#define WH_CBT 5
#define WH_SYSMSGFILTER 6
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
#define MSGF_MENU 2

/* Pen Windows registration */
#define RPA_DEFAULT 1

/* Virtual keys */
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_NUMPAD0 0x60
// Letters and digits have no VK_ names; their key codes are the capital letters and digits
// themselves. Test for 'A' and not 'a', because 'a' is 0x61, the code of this key.
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#define VK_OEM_8 0xDF
#define VK_OEM_102 0xE2

/* Icons and cursors */
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
// Cursors and icons are numbered separately, so this equals IDI_APPLICATION. LoadCursor or
// LoadIcon decides which is meant; the instance is NULL for the system's own.
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)

/* Dialogs and controls */
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L

#define BS_PUSHBUTTON 0x00L
#define BS_DEFPUSHBUTTON 0x01L
#define BS_CHECKBOX 0x02L
// The button kind is a number in the low four bits, not a set of flags: 3 also has the bits of
// BS_DEFPUSHBUTTON and BS_CHECKBOX. Mask with 0x0F before comparing; BS_LEFTTEXT is a separate
// flag above the field.
#define BS_AUTOCHECKBOX 0x03L
#define BS_RADIOBUTTON 0x04L
#define BS_3STATE 0x05L
#define BS_AUTO3STATE 0x06L
#define BS_GROUPBOX 0x07L
#define BS_USERBUTTON 0x08L
#define BS_AUTORADIOBUTTON 0x09L
#define BS_OWNERDRAW 0x0BL
#define BS_LEFTTEXT 0x20L

#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define ES_OEMCONVERT 0x0400L

#define SS_LEFT 0x00L
#define SS_CENTER 0x01L
#define SS_RIGHT 0x02L
#define SS_ICON 0x03L
#define SS_BLACKRECT 0x04L
#define SS_GRAYRECT 0x05L
#define SS_WHITERECT 0x06L
#define SS_BLACKFRAME 0x07L
#define SS_GRAYFRAME 0x08L
#define SS_WHITEFRAME 0x09L
#define SS_SIMPLE 0x0BL
#define SS_LEFTNOWORDWRAP 0x0CL
#define SS_NOPREFIX 0x80L

#define BM_GETCHECK (WM_USER + 0)
#define BM_SETCHECK (WM_USER + 1)
#define BM_GETSTATE (WM_USER + 2)
#define BM_SETSTATE (WM_USER + 3)
#define BM_SETSTYLE (WM_USER + 4)
#define BN_CLICKED 0
#define BST_UNCHECKED 0
#define BST_CHECKED 1

#define EM_GETSEL (WM_USER + 0)
// lParam packs start and end, so MAKELPARAM(0, -1), which is 0xFFFF0000, selects the whole text.
// In 32-bit Windows the two travel in wParam and lParam instead.
#define EM_SETSEL (WM_USER + 1)
#define EM_LIMITTEXT (WM_USER + 21)
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400

#define STM_SETICON (WM_USER + 0)
#define STM_GETICON (WM_USER + 1)

#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
// DM_GETDEFID returns this in the high word and the identifier in the low word: 0x534B0001 for
// IDOK. The marker tells a default button apart from a reply of 0, which means there is none.
#define DC_HASDEFID 0x534B

#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000

#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002

#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
#define HELP_CONTENTS 0x0003

/* Classes and windows */
BOOL WINAPI RegisterClass(const WNDCLASS FAR* lpwc);
BOOL WINAPI UnregisterClass(LPCSTR lpszClassName, HINSTANCE hinst);
// The window procedure gets WM_NCCREATE and WM_CREATE before this call returns, so it must not
// rely on a variable that the caller fills with the result. lpvCreateParams reaches it as
// lpCreateParams of the CREATESTRUCT.
HWND WINAPI CreateWindowEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x,
                           int y, int nWidth, int nHeight, HWND hwndParent, HMENU hmenu, HINSTANCE hinst,
                           void FAR* lpvCreateParams);
HWND WINAPI CreateWindow(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y, int nWidth,
                         int nHeight, HWND hwndParent, HMENU hmenu, HINSTANCE hinst, void FAR* lpvCreateParams);
BOOL WINAPI DestroyWindow(HWND hwnd);
LRESULT WINAPI DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI CallWindowProc(WNDPROC wndprcPrev, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL WINAPI IsWindow(HWND hwnd);
BOOL WINAPI IsWindowVisible(HWND hwnd);
BOOL WINAPI IsWindowEnabled(HWND hwnd);
BOOL WINAPI ShowWindow(HWND hwnd, int nCmdShow);
void WINAPI UpdateWindow(HWND hwnd);
BOOL WINAPI EnableWindow(HWND hwnd, BOOL fEnable);
BOOL WINAPI MoveWindow(HWND hwnd, int nLeft, int nTop, int nWidth, int nHeight, BOOL fRepaint);
BOOL WINAPI SetWindowPos(HWND hwnd, HWND hwndInsertAfter, int x, int y, int cx, int cy, UINT fuFlags);
void WINAPI GetClientRect(HWND hwnd, RECT FAR* lprc);
void WINAPI GetWindowRect(HWND hwnd, RECT FAR* lprc);
void WINAPI InvalidateRect(HWND hwnd, const RECT FAR* lprc, BOOL fErase);
void WINAPI ValidateRect(HWND hwnd, const RECT FAR* lprc);
HDC WINAPI BeginPaint(HWND hwnd, PAINTSTRUCT FAR* lpps);
// Pair this with BeginPaint, also when nothing is drawn. BeginPaint clears the update region;
// without it the window goes on getting WM_PAINT.
void WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT FAR* lpps);
HWND WINAPI GetParent(HWND hwnd);
HWND WINAPI SetFocus(HWND hwnd);
HWND WINAPI GetFocus(void);
HWND WINAPI GetActiveWindow(void);
HWND WINAPI SetActiveWindow(HWND hwnd);
LONG WINAPI GetWindowLong(HWND hwnd, int nOffset);
LONG WINAPI SetWindowLong(HWND hwnd, int nOffset, LONG nVal);
WORD WINAPI GetWindowWord(HWND hwnd, int nOffset);
WORD WINAPI SetWindowWord(HWND hwnd, int nOffset, WORD nVal);
void WINAPI SetWindowText(HWND hwnd, LPCSTR lpsz);
int WINAPI GetWindowText(HWND hwnd, LPSTR lpsz, int cbMax);
int WINAPI GetWindowTextLength(HWND hwnd);

/* Messages */
BOOL WINAPI GetMessage(MSG FAR* lpmsg, HWND hwnd, UINT uMsgFilterMin, UINT uMsgFilterMax);
BOOL WINAPI PeekMessage(MSG FAR* lpmsg, HWND hwnd, UINT uFilterFirst, UINT uFilterLast, UINT fuRemove);
BOOL WINAPI TranslateMessage(const MSG FAR* lpmsg);
LONG WINAPI DispatchMessage(const MSG FAR* lpmsg);
// The message waits in a queue and the call returns at once, so it must not refer to the caller's
// local data. SendMessage returns after the window procedure has finished.
BOOL WINAPI PostMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT WINAPI SendMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
void WINAPI PostQuitMessage(int nExitCode);
UINT WINAPI RegisterWindowMessage(LPCSTR lpsz);
BOOL WINAPI CallMsgFilter(MSG FAR* lpmsg, int nCode);

/* Timers */
UINT WINAPI SetTimer(HWND hwnd, UINT idTimer, UINT uTimeout, TIMERPROC tmprc);
BOOL WINAPI KillTimer(HWND hwnd, UINT idTimer);

/* Hooks */
HHOOK WINAPI SetWindowsHook(int idHook, HOOKPROC hkprc);
BOOL WINAPI UnhookWindowsHook(int idHook, HOOKPROC hkprc);
LRESULT WINAPI DefHookProc(int code, WPARAM wParam, LPARAM lParam, HHOOK FAR* lphhook);

/* Cursor, input and screen */
BOOL WINAPI GetCursorPos(POINT FAR* lppt);
HWND WINAPI SetCapture(HWND hwnd);
void WINAPI ReleaseCapture(void);
HWND WINAPI GetCapture(void);
void WINAPI ClientToScreen(HWND hwnd, POINT FAR* lppt);
void WINAPI ScreenToClient(HWND hwnd, POINT FAR* lppt);
HWND WINAPI WindowFromPoint(POINT pt);
void WINAPI SetCursorPos(int x, int y);
HCURSOR WINAPI SetCursor(HCURSOR hcur);
// This moves a counter, and the cursor shows while the counter is 0 or more. Two calls with FALSE
// need two with TRUE to bring it back.
int WINAPI ShowCursor(BOOL fShow);
HCURSOR WINAPI LoadCursor(HINSTANCE hinst, LPCSTR pszCursor);
HICON WINAPI LoadIcon(HINSTANCE hinst, LPCSTR lpszIcon);
BOOL WINAPI DrawIcon(HDC hdc, int x, int y, HICON hicon);
int WINAPI GetSystemMetrics(int nIndex);
int WINAPI GetKeyState(int vkey);
void WINAPI MessageBeep(UINT uAlert);

/* Dialogs */
int WINAPI DialogBox(HINSTANCE hinst, LPCSTR lpszDlgTemp, HWND hwndOwner, DLGPROC dlgprc);
// The dialog is marked to end, and code after this call in the dialog procedure still runs.
// nResult becomes the result of DialogBox, which itself gives -1 when no dialog could be made, so
// avoid -1 here.
void WINAPI EndDialog(HWND hwndDlg, int nResult);
LRESULT WINAPI DefDlgProc(HWND hwndDlg, UINT uMsg, WPARAM wParam, LPARAM lParam);
HWND WINAPI GetDlgItem(HWND hwndDlg, int idControl);
int WINAPI GetDlgCtrlID(HWND hwnd);
LRESULT WINAPI SendDlgItemMessage(HWND hwndDlg, int idDlgItem, UINT uMsg, WPARAM wParam, LPARAM lParam);
void WINAPI CheckDlgButton(HWND hwndDlg, int idButton, UINT uCheck);
UINT WINAPI IsDlgButtonChecked(HWND hwndDlg, int idButton);
int WINAPI GetDlgItemText(HWND hwndDlg, int idControl, LPSTR lpsz, int cbMax);
void WINAPI SetDlgItemText(HWND hwndDlg, int idControl, LPCSTR lpsz);
BOOL WINAPI IsDialogMessage(HWND hwndDlg, MSG FAR* lpmsg);
int WINAPI MessageBox(HWND hwndParent, LPCSTR lpszText, LPCSTR lpszTitle, UINT fuStyle);
HMENU WINAPI GetSystemMenu(HWND hwnd, BOOL fRevert);
BOOL WINAPI EnableMenuItem(HMENU hmenu, UINT idEnableItem, UINT uEnable);

/* ---- controls, the caret and help (platform/user: button, static, edit, caret, help) ---- */
#define BM_CLICK 0x00F5 /* a click, as a user's: the dialog manager sends it for Enter and mnemonics */
#define BST_INDETERMINATE 2
// The low two bits of the button state hold the check value 0 to 2, and this flag and BST_FOCUS
// lie above them. A checked button held down with the focus is 1 | 4 | 8 = 0x000D; mask with 3 for
// the check.
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008
#define BN_PAINT 1
#define BN_HILITE 2
#define BN_UNHILITE 3
#define BN_DISABLE 4
#define BN_DOUBLECLICKED 5
#define EM_GETLINECOUNT (WM_USER + 10)
#define EM_REPLACESEL (WM_USER + 18)
#define EN_ERRSPACE 0x0500
#define EN_MAXTEXT 0x0501
/* The dialog manager: dialogs from templates, their keyboard, message boxes */
#define DLGWINDOWEXTRA 30
#define WC_DIALOG MAKEINTRESOURCE(0x8002) /* the dialog class, "#32770" */
// A message box style holds several small numbers side by side. MB_YESNO | MB_ICONQUESTION |
// MB_DEFBUTTON2 is 0x0124; this mask gives 4 and MB_ICONMASK gives 0x0020. Compare the masked
// value, since MB_ICONEXCLAMATION has the bits of two other icons.
#define MB_TYPEMASK 0x000F
#define MB_ICONMASK 0x00F0
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFMASK 0x0F00
#define WM_VKEYTOITEM 0x002E
#define WM_CHARTOITEM 0x002F
#define WM_QUERYDRAGICON 0x0037
#define WM_COMPAREITEM 0x0039
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

void WINAPI CreateCaret(HWND hwnd, HBITMAP hbmp, int nWidth, int nHeight);
void WINAPI DestroyCaret(void);
// Hiding adds up: as many ShowCaret calls are needed as there were hides. A new caret starts
// hidden, so CreateCaret is followed by ShowCaret.
void WINAPI HideCaret(HWND hwnd);
void WINAPI ShowCaret(HWND hwnd);
void WINAPI SetCaretPos(int x, int y);
void WINAPI GetCaretPos(POINT FAR* lppt);
UINT WINAPI GetCaretBlinkTime(void);
void WINAPI SetCaretBlinkTime(UINT uMSeconds);
// The frame is drawn by inverting, so a second call with the same rectangle removes it. Erase it
// before the rectangle or the pixels under it change.
void WINAPI DrawFocusRect(HDC hdc, const RECT FAR* lprc);
BOOL WINAPI IsChild(HWND hwndParent, HWND hwnd);
int WINAPI DialogBoxParam(HINSTANCE hinst, LPCSTR lpszDlgTemp, HWND hwndOwner, DLGPROC dlgprc, LPARAM lParamInit);
HWND WINAPI CreateDialog(HINSTANCE hinst, LPCSTR lpszDlgTemp, HWND hwndOwner, DLGPROC dlgprc);
HWND WINAPI CreateDialogParam(HINSTANCE hinst, LPCSTR lpszDlgTemp, HWND hwndOwner, DLGPROC dlgprc,
                              LPARAM lParamInit);
HWND WINAPI GetNextDlgTabItem(HWND hwndDlg, HWND hwndCtrl, BOOL fPrevious);
HWND WINAPI GetNextDlgGroupItem(HWND hwndDlg, HWND hwndCtrl, BOOL fPrevious);
void WINAPI MapDialogRect(HWND hwndDlg, RECT FAR* lprc);

/* Help */
BOOL WINAPI WinHelp(HWND hwnd, LPCSTR lpszHelpFile, UINT fuCommand, DWORD dwData);

/* The program's entry point, written by the program. */
int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpszCmdLine, int nCmdShow);

} /* extern "C" */

#endif /* NUBO_WINDOWS_H */
