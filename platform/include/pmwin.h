/*
** pmwin.h: the window system.  Windows have 32-bit handles; dialogs are
** built from compiled templates of a module and run modally on the calling
** thread; whoever sits in front of the screen (a script, a terminal) is
** reached through the front end that the host installs.
*/
#ifndef PMWIN_H
#define PMWIN_H

#include "pmtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Messages --------------------------------------------------------- */
#define WM_NULL        0x0000
#define WM_CREATE      0x0001
#define WM_DESTROY     0x0002
#define WM_ENABLE      0x0004
#define WM_SHOW        0x0005
#define WM_MOVE        0x0006   /* a frame was moved by the person (once per gesture) */
#define WM_SIZE        0x0007   /* a frame was sized, maximized or restored */
#define WM_SETFOCUS    0x000F
#define WM_COMMAND     0x0020
#define WM_CLOSE       0x0029
#define WM_CONTROL     0x0030
#define WM_INITDLG     0x003B
#define WM_CHAR        0x007A
#define WM_HELP        0x0022   /* F1: the window's help */
#define WM_USER        0x1000

/* WM_COMMAND sources (high word of mp2). */
#define CMDSRC_PUSHBUTTON 1
#define CMDSRC_MENU       2
#define CMDSRC_OTHER      0

/* ---- Window styles ---------------------------------------------------- */
#define WS_VISIBLE      0x80000000u
#define WS_DISABLED     0x40000000u
#define WS_CLIPCHILDREN 0x20000000u
#define WS_CLIPSIBLINGS 0x10000000u
#define WS_PARENTCLIP   0x08000000u
#define WS_SAVEBITS     0x04000000u
#define WS_SYNCPAINT    0x02000000u
#define WS_MINIMIZED    0x01000000u
#define WS_MAXIMIZED    0x00800000u
#define WS_ANIMATE      0x00400000u
#define WS_GROUP        0x00010000u
#define WS_TABSTOP      0x00020000u
#define WS_MULTISELECT  0x00040000u

/* Frame styles and creation flags. */
#define FS_ICON         0x00000001u
#define FS_ACCELTABLE   0x00000002u
#define FS_SHELLPOSITION 0x00000004u
#define FS_TASKLIST     0x00000008u
#define FS_NOBYTEALIGN  0x00000010u
#define FS_NOMOVEWITHOWNER 0x00000020u
#define FS_SYSMODAL     0x00000040u
#define FS_DLGBORDER    0x00000080u
#define FS_BORDER       0x00000100u
#define FS_SCREENALIGN  0x00000200u
#define FS_MOUSEALIGN   0x00000400u
#define FS_SIZEBORDER   0x00000800u
#define FS_AUTOICON     0x00001000u

#define FCF_TITLEBAR    0x00000001u
#define FCF_SYSMENU     0x00000002u
#define FCF_MENU        0x00000004u
#define FCF_SIZEBORDER  0x00000008u
#define FCF_MINBUTTON   0x00000010u
#define FCF_MAXBUTTON   0x00000020u
#define FCF_MINMAX      0x00000030u
#define FCF_VERTSCROLL  0x00000040u
#define FCF_HORZSCROLL  0x00000080u
#define FCF_DLGBORDER   0x00000100u
#define FCF_BORDER      0x00000200u
#define FCF_HIDEBUTTON  0x01000000u   /* puts the frame aside until picked from the window list */

/* Static styles and text drawing flags. */
#define SS_TEXT         0x0001u
#define SS_GROUPBOX     0x0002u
#define SS_ICON         0x0003u
/* A picture of content its owner names (SM_SETPICTURE), drawn by the
** front end fitted to the control, its proportions kept; its text tells
** what it is to a front end that draws no pictures. */
#define SS_PICTURE      0x0004u
/* SS_PICTURE: mp1 the content's name (text, the owner's own), mp2 its
** type ("image/png"); TRUE when taken. */
#define SM_SETPICTURE   0x0100
#define DT_LEFT         0x0000u
#define DT_QUERYEXTENT  0x0002u
#define DT_UNDERSCORE   0x0010u
#define DT_STRIKEOUT    0x0020u
#define DT_TEXTATTRS    0x0040u
#define DT_EXTERNALLEADING 0x0080u
#define DT_CENTER       0x0100u
#define DT_RIGHT        0x0200u
#define DT_TOP          0x0000u
#define DT_VCENTER      0x0400u
#define DT_BOTTOM       0x0800u
#define DT_HALFTONE     0x1000u
#define DT_MNEMONIC     0x2000u
#define DT_WORDBREAK    0x4000u

/* Entry field styles. */
#define ES_LEFT         0x0000u
#define ES_CENTER       0x0001u
#define ES_RIGHT        0x0002u
#define ES_AUTOSCROLL   0x0004u
#define ES_MARGIN       0x0008u
#define ES_AUTOTAB      0x0010u
#define ES_READONLY     0x0020u
#define ES_COMMAND      0x0040u
#define ES_UNREADABLE   0x0080u
#define ES_AUTOSIZE     0x0200u

/* Button styles. */
#define BS_PUSHBUTTON      0u
#define BS_CHECKBOX        1u
#define BS_AUTOCHECKBOX    2u
#define BS_RADIOBUTTON     3u
#define BS_AUTORADIOBUTTON 4u
#define BS_3STATE          5u
#define BS_AUTO3STATE      6u
#define BS_USERBUTTON      7u
#define BS_HELP            0x0100u
#define BS_SYSCOMMAND      0x0200u
#define BS_DEFAULT         0x0400u
#define BS_NOPOINTERFOCUS  0x0800u
#define BS_NOBORDER        0x1000u
#define BS_NOCURSORSELECT  0x2000u
#define BS_AUTOSIZE        0x4000u

/* Menu item styles and attributes. */
#define MIS_TEXT        0x0001u
#define MIS_BITMAP      0x0002u
#define MIS_SEPARATOR   0x0004u
#define MIS_OWNERDRAW   0x0008u
#define MIS_SUBMENU     0x0010u
#define MIS_BREAK       0x0400u
#define MIA_CHECKED     0x2000u
#define MIA_DISABLED    0x4000u
#define MIA_HILITED     0x8000u
#define MIT_END         ((SHORT)-1)

/* Button messages and notifications. */
#define BM_CLICK        0x0120
#define BM_QUERYCHECKINDEX 0x0121
#define BM_QUERYHILITE  0x0122
#define BM_SETHILITE    0x0123
#define BM_QUERYCHECK   0x0124
#define BM_SETCHECK     0x0125
#define BM_SETDEFAULT   0x0126
#define BN_CLICKED      1
#define BN_DBLCLICKED   2

/* Entry field messages.  EM_QUERYSEL answers the selection as two shorts
** (first, last + 1; both the caret when nothing is selected); EM_SETSEL
** takes the same, the caret going to the second. */
#define EM_QUERYCHANGED 0x0140
#define EM_QUERYSEL     0x0141
#define EM_SETSEL       0x0142
#define EM_SETTEXTLIMIT 0x0143

/* ---- Multi-line entry fields -----------------------------------------
** Text of many lines, held as UTF-8 (never the code page), at most its
** text limit in bytes (MLE_DEFAULTLIMIT unless told).  Offsets are bytes
** of that text, always at the start of a character.  WinSetWindowText
** puts a whole text in (cut to the limit, the caret at its start, the
** changed flag cleared); WinQueryWindowText reads it out. */
#define MLS_READONLY      0x0010u
#define MLE_DEFAULTLIMIT  (4u * 1024u * 1024u)

#define MLM_SETTEXTLIMIT    0x01B0   /* mp1 the limit in bytes: TRUE */
#define MLM_QUERYTEXTLIMIT  0x01B1
#define MLM_QUERYCHANGED    0x01B2   /* TRUE when changed since set or cleared */
#define MLM_SETCHANGED      0x01B3   /* mp1 TRUE or FALSE: the flag it had */
#define MLM_QUERYSEL        0x01B4   /* mp1 MLFQS_*: an offset */
#define MLM_SETSEL          0x01B5   /* mp1 the anchor, mp2 the caret (offsets) */
#define MLM_QUERYTEXTLENGTH 0x01B6   /* bytes */
#define MLM_QUERYFIRSTLINE  0x01B7   /* the first line shown (0 the first) */
#define MLM_QUERYLINECOUNT  0x01B8
#define MLFQS_MINSEL        1
#define MLFQS_MAXSEL        2
#define MLFQS_CURSORSEL     3
#define MLFQS_ANCHORSEL     4
/* WM_CONTROL notices to the owner (high word of mp1). */
#define MLN_CHANGE          1   /* the text changed */
#define MLN_OVERFLOW        2   /* an input was refused: past the limit */

/* Entry field control data (WM_CREATE's first parameter, or the template's). */
typedef struct _ENTRYFDATA {
    USHORT cb;
    USHORT cchEditLimit;
    USHORT ichMinSel;
    USHORT ichMaxSel;
} ENTRYFDATA, *PENTRYFDATA;

/* WM_CHAR: first parameter's low word holds KC_* flags; second parameter's
** low word the character (code page), its high word the VK_* virtual key. */
#define KC_CHAR        0x0001
#define KC_VIRTUALKEY  0x0002
#define KC_SCANCODE    0x0004
#define KC_SHIFT       0x0008
#define KC_CTRL        0x0010
#define KC_ALT         0x0020
#define KC_KEYUP       0x0040
/* A key whose character the process's code page cannot hold: the
** character word is 0. */
#define KC_INVALIDCHAR 0x2000
#define VK_BACKSPACE   0x05
#define VK_TAB         0x06
#define VK_BACKTAB     0x07
#define VK_NEWLINE     0x08
#define VK_ESC         0x0F
#define VK_SPACE       0x10
#define VK_ENTER       0x1E
#define VK_END         0x13
#define VK_HOME        0x14
#define VK_LEFT        0x15
#define VK_UP          0x16
#define VK_RIGHT       0x17
#define VK_DOWN        0x18
#define VK_PAGEUP      0x11
#define VK_PAGEDOWN    0x12
#define VK_DELETE      0x1B
#define VK_F2          0x21
#define VK_F4          0x23
#define VK_F6          0x25
#define VK_F10         0x2A
#define VK_MENU        VK_F10

/* Menu messages and items. */
#define MM_INSERTITEM          0x0180
#define MM_DELETEITEM          0x0181
#define MM_QUERYITEM           0x0182
#define MM_SETITEM             0x0183
#define MM_QUERYITEMCOUNT      0x0184
#define MM_QUERYITEMTEXT       0x018B
#define MM_QUERYITEMTEXTLENGTH 0x018C
#define MM_SETITEMTEXT         0x018E
#define MM_ITEMPOSITIONFROMID  0x018F
#define MM_ITEMIDFROMPOSITION  0x0190
#define MM_QUERYITEMATTR       0x0191
#define MM_SETITEMATTR         0x0192
#define MIT_ERROR      ((SHORT)-1)
#define MIT_NONE       ((SHORT)-1)
#define MIT_FIRST      ((SHORT)-2)
#define MIT_LAST       ((SHORT)-3)

typedef struct _MENUITEM {
    SHORT  iPosition;
    USHORT afStyle;
    USHORT afAttribute;
    USHORT id;
    HWND   hwndSubMenu;
    ULONG  hItem;
} MENUITEM, *PMENUITEM;

/* Notebook messages.  Pages are named by 32-bit page ids. */
#define BKM_DELETEPAGE         0x0354
#define BKM_INSERTPAGE         0x0355
#define BKM_TURNTOPAGE         0x0357
#define BKM_QUERYPAGECOUNT     0x0358
#define BKM_QUERYPAGEID        0x0359
#define BKM_QUERYPAGEDATA      0x035A
#define BKM_QUERYPAGEWINDOWHWND 0x035B
#define BKM_QUERYTABTEXT       0x035D
#define BKM_SETPAGEDATA        0x035F
#define BKM_SETPAGEWINDOWHWND  0x0360
#define BKM_SETTABTEXT         0x0363
/* Page order and queries (the same values as the page flags of wpobject.h). */
#ifndef BKA_LAST
#define BKA_LAST         0x0002
#endif
#ifndef BKA_FIRST
#define BKA_FIRST        0x0004
#endif
#ifndef BKA_NEXT
#define BKA_NEXT         0x0008
#endif
#ifndef BKA_PREV
#define BKA_PREV         0x0010
#endif
#ifndef BKA_MAJOR
#define BKA_MAJOR        0x0040
#endif
#ifndef BKA_MINOR
#define BKA_MINOR        0x0080
#endif
#define BKA_TOP          0x0020
#define BKA_SINGLE       0x0001
#define BKA_ALL          0x0002
#define BKA_END          0x0004

typedef struct _BOOKTEXT {
    PSZ   pString;
    ULONG textLen;     /* buffer size on input */
} BOOKTEXT, *PBOOKTEXT;

/* Dialog results and ids. */
#define DID_OK      1
#define DID_CANCEL  2
#define DID_ERROR   0xFFFF

/* Message boxes.  The low four bits choose the buttons; a Yes/No box
** has No as its default button, a Yes/No/Cancel box Yes. */
#define MB_OK             0x0000u
#define MB_OKCANCEL       0x0001u
#define MB_YESNOCANCEL    0x0003u
#define MB_YESNO          0x0004u
#define MB_DEFBUTTON1     0x0000u
#define MB_DEFBUTTON2     0x0100u
#define MB_ICONQUESTION   0x0010u
#define MB_ICONEXCLAMATION 0x0020u
#define MB_WARNING        MB_ICONEXCLAMATION
#define MB_ICONASTERISK   0x0030u
#define MB_ICONHAND       0x0040u
#define MB_MOVEABLE       0x4000u
#define MB_SYSTEMMODAL    0x1000u
#define MBID_OK      1
#define MBID_CANCEL  2
#define MBID_YES     6
#define MBID_NO      7
#define MBID_ERROR   0xFFFF

/* WinAlarm's sounds. */
#define WA_WARNING   0
#define WA_NOTE      1
#define WA_ERROR     2

/* Window words. */
#define QWL_USER 0
#define QWS_ID    (-1)   /* WinQueryWindowUShort */
#define QWL_STYLE (-2)   /* WinQueryWindowULong / WinSetWindowULong */

/* WinQueryWindow relations. */
#define QW_NEXT   0
#define QW_PREV   1
#define QW_TOP    2      /* first child in creation order */
#define QW_BOTTOM 3      /* last child */
#define QW_OWNER  4
#define QW_PARENT 5

/* WinCreateWindow's hwndInsertBehind (children always keep creation order). */
#define HWND_TOP    ((HWND)3)
#define HWND_BOTTOM ((HWND)4)

/* Window classes (predefined). */
#define WC_FRAME      ((PCSZ)0xFFFF0001u)
#define WC_BUTTON     ((PCSZ)0xFFFF0003u)
#define WC_MENU       ((PCSZ)0xFFFF0004u)
#define WC_STATIC     ((PCSZ)0xFFFF0005u)
#define WC_ENTRYFIELD ((PCSZ)0xFFFF0006u)
#define WC_LISTBOX    ((PCSZ)0xFFFF0007u)
#define WC_CONTAINER  ((PCSZ)0xFFFF0025u)
#define WC_NOTEBOOK   ((PCSZ)0xFFFF0028u)
#define WC_MLE        ((PCSZ)0xFFFF000Au)

/* A frame's control data (WM_CREATE's first parameter): its FCF_* flags. */
typedef struct _FRAMECDATA {
    USHORT cb;
    ULONG  flCreateFlags;
    USHORT hmodResources;
    USHORT idResources;
} FRAMECDATA, *PFRAMECDATA;

/* The client window of a frame (a folder view's icons). */
#define FID_CLIENT    0x8008

/* ---- List boxes --------------------------------------------------------
** One line per item, at most one item selected.  The keys: Up, Down,
** PageUp, PageDown, Home and End move the selection; a letter selects the
** next item whose text starts with it; Enter tells the owner LN_ENTER.
** Each item may carry a handle and an indentation level (a tree drawn as
** a list, its level the depth). */
#define LS_MULTIPLESEL  0x0001u
#define LS_NOADJUSTPOS  0x0004u
#define LS_HORZSCROLL   0x0008u

#define LM_QUERYITEMCOUNT  0x0160
#define LM_INSERTITEM      0x0161   /* mp1 index (LIT_END), mp2 text: the index */
#define LM_SETTOPINDEX     0x0162
#define LM_DELETEITEM      0x0163
#define LM_SELECTITEM      0x0164   /* mp1 index (LIT_NONE: none), mp2 TRUE */
#define LM_QUERYSELECTION  0x0165   /* the index, LIT_NONE for none */
#define LM_SETITEMTEXT     0x0166
#define LM_QUERYITEMTEXTLENGTH 0x0167
#define LM_QUERYITEMTEXT   0x0168   /* mp1 MPFROM2SHORT(index, buffer size), mp2 the buffer */
#define LM_SETITEMHANDLE   0x0169   /* mp1 index, mp2 the handle */
#define LM_QUERYITEMHANDLE 0x016A
#define LM_QUERYTOPINDEX   0x016C
#define LM_DELETEALL       0x016E
#define LM_SETITEMLEVEL    0x0170   /* mp1 index, mp2 the indentation level */
#define LM_QUERYITEMLEVEL  0x0171
#define LIT_END    ((SHORT)-1)
#define LIT_NONE   ((SHORT)-1)
#define LIT_FIRST  ((SHORT)-3)
#define LN_SELECT  1
#define LN_ENTER   5

/* ---- Containers --------------------------------------------------------
** A view of icons (records with an id, a text and their emphasis) laid out
** in rows in their order; the window system keeps each one's selection,
** cursor, scroll position and drags, and tells its owner WM_CONTROL with
** these codes (the second parameter names the container and the record;
** the record id 0 stands for the container's own background). */
#define CN_DRAGOVER     3   /* PCNRDRAGINFO: answer usAnswer (DOR_*), why in szWhy */
#define CN_DROP         4   /* PCNRDRAGINFO: drop the source's selection */
#define CN_ENTER        8   /* PCNRNOTIFY: open the record's object */
#define CN_CONTEXTMENU 11   /* PCNRNOTIFY: its pop-up menu */
#define CN_BEGINEDIT   12   /* PCNRNOTIFY: TRUE lets the title be edited in place */
#define CN_ENDEDIT     13   /* PCNREDITDATA: the edited title, to apply */

#define CRA_SELECTED   0x0001u
#define CRA_CURSORED   0x0004u
#define CRA_INUSE      0x0008u   /* the object has an open view */
#define CRA_TARGET     0x0010u   /* a drag's target that takes the drop */
#define CRA_SOURCE     0x4000u   /* dragged */
#define CRA_LINK       0x0100u   /* a shadow: its title drawn as a link's */

typedef struct _CNRNOTIFY {
    HWND  hwndCnr;
    ULONG idRecord;
} CNRNOTIFY, *PCNRNOTIFY;

typedef struct _CNREDITDATA {
    HWND  hwndCnr;
    ULONG idRecord;
    PCSZ  pszText;       /* code-page text */
} CNREDITDATA, *PCNREDITDATA;

typedef struct _CNRDRAGINFO {
    HWND   hwndCnr;      /* the target container */
    ULONG  idRecord;     /* the record under the pointer, 0 the background */
    HWND   hwndSource;   /* the container whose selection is dragged */
    USHORT usOperation;  /* DO_* */
    USHORT usAnswer;     /* out: DOR_* */
    CHAR   szWhy[128];   /* out: why a refused target refuses */
    LONG   xDrop, yDrop; /* CN_DROP: where it was let go, in the target's content (top-left, y down) */
    LONG   dx, dy;       /* CN_DROP: how far from the press (the source's content units) */
} CNRDRAGINFO, *PCNRDRAGINFO;

/* ---- Window positions -------------------------------------------------- */
typedef struct _SWP {
    ULONG fl;
    LONG  cy, cx, y, x;
    HWND  hwndInsertBehind;
    HWND  hwnd;
    ULONG ulReserved1, ulReserved2;
} SWP, *PSWP;

#define SWP_SIZE      0x0001u
#define SWP_MOVE      0x0002u
#define SWP_ZORDER    0x0004u
#define SWP_ACTIVATE  0x0080u
#define SWP_MAXIMIZE  0x0800u
#define SWP_RESTORE   0x1000u

/* ---- Functions -------------------------------------------------------- */

HAB  WinQueryAnchorBlock(HWND hwnd);
BOOL WinUpper(HAB hab, ULONG idcp, ULONG idcc, PSZ psz);  /* returns the length */

ULONG  WinDlgBox(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod,
                 ULONG idDlg, PVOID pCreateParams);
HWND   WinLoadDlg(HWND hwndParent, HWND hwndOwner, PFNWP pfnDlgProc, HMODULE hmod,
                  ULONG idDlg, PVOID pCreateParams);
ULONG  WinProcessDlg(HWND hwndDlg);
BOOL   WinDismissDlg(HWND hwndDlg, ULONG usResult);
MRESULT WinDefDlgProc(HWND hwndDlg, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendDlgItemMsg(HWND hwndDlg, ULONG idItem, ULONG msg, MPARAM mp1, MPARAM mp2);
ULONG  WinQueryDlgItemText(HWND hwndDlg, ULONG idItem, LONG cchBufferMax, PSZ pchBuffer);
BOOL   WinSetDlgItemText(HWND hwndDlg, ULONG idItem, PCSZ pszText);
ULONG  WinQueryWindowText(HWND hwnd, LONG cchBufferMax, PCH pchBuffer);
BOOL   WinSetWindowText(HWND hwnd, PCSZ pszText);
HWND   WinWindowFromID(HWND hwndParent, ULONG id);
BOOL   WinEnableWindow(HWND hwnd, BOOL fEnable);
BOOL   WinIsWindowEnabled(HWND hwnd);
BOOL   WinIsWindow(HAB hab, HWND hwnd);
BOOL   WinSetFocus(HWND hwndDesktop, HWND hwndSetFocus);
HWND   WinQueryFocus(HWND hwndDesktop);
BOOL   WinDestroyWindow(HWND hwnd);
BOOL   WinSetWindowULong(HWND hwnd, LONG index, ULONG ul);
ULONG  WinQueryWindowULong(HWND hwnd, LONG index);
BOOL   WinSetWindowPtr(HWND hwnd, LONG index, PVOID p);
PVOID  WinQueryWindowPtr(HWND hwnd, LONG index);
ULONG  WinMessageBox(HWND hwndParent, HWND hwndOwner, PCSZ pszText, PCSZ pszCaption,
                     ULONG idWindow, ULONG flStyle);
/* Sounds the alarm of the type (WA_*); FALSE for a type it does not know. */
BOOL   WinAlarm(HWND hwndDesktop, ULONG rgfType);
HPOINTER WinLoadPointer(HWND hwndDesktop, HMODULE hmod, ULONG idres);

BOOL   WinDestroyPointer(HPOINTER hptr);

BOOL   WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle,
                        ULONG cbWindowData);
HWND   WinCreateWindow(HWND hwndParent, PCSZ pszClass, PCSZ pszName, ULONG flStyle,
                       LONG x, LONG y, LONG cx, LONG cy, HWND hwndOwner,
                       HWND hwndInsertBehind, ULONG id, PVOID pCtlData, PVOID pPresParams);
HWND   WinQueryWindow(HWND hwnd, LONG cmd);
BOOL   WinShowWindow(HWND hwnd, BOOL fShow);
BOOL   WinIsWindowVisible(HWND hwnd);
USHORT WinQueryWindowUShort(HWND hwnd, LONG index);
/* A menu window built from the module's menu template. */
HWND   WinLoadMenu(HWND hwndFrame, HMODULE hmod, ULONG idMenu);
/* Puts a procedure in front of the window's own; returns the one it had,
** to which the new one passes what it does not handle. */
PFNWP  WinSubclassWindow(HWND hwnd, PFNWP pfnwp);
/* Places a top-level frame (SWP_*); the window system keeps its title bar
** on the desktop and fits a frame larger than the desktop to it. */
BOOL   WinSetWindowPos(HWND hwnd, HWND hwndInsertBehind, LONG x, LONG y, LONG cx, LONG cy,
                       ULONG fl);
BOOL   WinQueryWindowPos(HWND hwnd, PSWP pswp);

#ifdef __cplusplus
}
#endif

#endif /* PMWIN_H */
