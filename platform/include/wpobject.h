/*
** wpobject.h: the shell's object classes WPObject and M_WPObject, and the
** structures their methods take.  Methods are reached through the tokens of
** WPObjectClassData and M_WPObjectClassData (see som.h).
*/
#ifndef WPOBJECT_H
#define WPOBJECT_H

#include "som.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Holds what a caller or class library needs to reach the shell's object methods: argument
   constants and structures, a function type for each method, and exported records of tokens. A
   call such as SOM_CALL(WPObject, wpSetTitle, obj, "Letters") pastes names together: it takes the
   type somTD_WPObject_wpSetTitle and the fields classObject and wpSetTitle of WPObjectClassData,
   checks the object against the class, resolves the token and calls through the type. Typedef and
   record field must therefore agree in name. The object types are all aliases of SOMAny, so the
   compiler cannot tell them apart and the class check happens at run time. */
typedef SOMAny WPObject;
/* Declared here because the move, copy, shadow and query-folder methods name it in their
   signatures; wpfolder.h includes this header and relies on this typedef. */
typedef SOMAny WPFolder;
typedef SOMAny M_WPObject;

/* ---- Object styles ----------------------------------------------------- */
#define OBJSTYLE_NOMOVE         0x00000002u
/* Each style is a single bit, so styles combine: OBJSTYLE_NOCOPY | OBJSTYLE_NODELETE is 0x48.
   wpSetStyle takes one value and no mask, so to add OBJSTYLE_NORENAME a caller starts from what
   wpQueryStyle returned: 0x48 | 0x800 gives 0x848. */
#define OBJSTYLE_NOLINK         0x00000004u
#define OBJSTYLE_NOCOPY         0x00000008u
#define OBJSTYLE_NOTDEFAULTICON 0x00000010u
#define OBJSTYLE_TEMPLATE       0x00000020u
#define OBJSTYLE_NODELETE       0x00000040u
#define OBJSTYLE_NOPRINT        0x00000080u
#define OBJSTYLE_NODRAG         0x00000100u
#define OBJSTYLE_NOTVISIBLE     0x00000200u
#define OBJSTYLE_NOSETTINGS     0x00000400u
#define OBJSTYLE_NORENAME       0x00000800u
#define OBJSTYLE_NODROP         0x00001000u

/* ---- Views ------------------------------------------------------------- */
#define OPEN_UNKNOWN  ((ULONG)-1)
/* Views are plain numbers, not bits, although 1, 2 and 4 look like flags. They need comparing with
   ==: OPEN_TREE is 101 (0x65), so a test with & would also match OPEN_CONTENTS and OPEN_RUNNING. */
#define OPEN_DEFAULT  0
#define OPEN_CONTENTS 1   /* a folder's icon view */
#define OPEN_SETTINGS 2
#define OPEN_RUNNING  4   /* a data file's contents */
#define OPEN_TREE     101
#define OPEN_DETAILS  102

/* ---- Use list ---------------------------------------------------------- */
#define USAGE_MEMORY    1
#define USAGE_RECORD    4
#define USAGE_OPENVIEW  5

/* Every use item begins with its type; the shell keeps it in the object's
** use list.  An open-view item is followed by its VIEWITEM. */
typedef struct _USEITEM {
    ULONG            type;
    /* The link sits inside the item itself, so an item can be in only one use list at a time. */
    struct _USEITEM *pNext;
} USEITEM, *PUSEITEM;

/* Found directly behind its USEITEM, at (VIEWITEM *)(pUseItem + 1), so the two have to be
   allocated as one block. Check that the type is USAGE_OPENVIEW before reading it this way. */
typedef struct _VIEWITEM {
    ULONG view;
    HWND  handle;
    ULONG ulViewState;
    HWND  hwndCnr;
} VIEWITEM, *PVIEWITEM;

/* ---- Pop-up menus ------------------------------------------------------ */
#define WPMENUID_USER       0x6500   /* 25856: first id of a class's own items */
/* The shell's own ids all lie far below WPMENUID_USER, and wpMenuItemSelected receives both kinds
   through the same parameter. A class that numbers its items WPMENUID_USER + 1 (0x6501) and up
   cannot collide with them. */
#define WPMENUID_OPEN       0x0001
#define WPMENUID_PROPERTIES 0x0070   /* "~Settings" */
#define WPMENUID_DELETE     0x0008
#define WPMENUID_COPY       0x0006
#define WPMENUID_MOVE       0x0007
#define WPMENUID_SHADOW     0x000B
#define WPMENUID_CREATEANOTHER 0x000C   /* "Create ~another...": an object of the same class */
#define WPMENUID_NEWFOLDER  0x000D   /* "~New folder...": a folder inside this one */
#define WPMENUID_WINDOWLIST 0x000E   /* the desktop's "~Window list" */
#define WPMENUID_HELP       0x000F   /* the desktop's "~Help" */
#define WPMENUID_SORTNAME   0x0010   /* a folder's "Sort by ~name" */
#define WPMENUID_SORTCLASS  0x0011   /* a folder's "Sort by c~lass" */
#define WPMENUID_ARRANGE    0x0012   /* a folder's "~Arrange": its icons flow again */
#define WPMENUID_OPENTREE   0x0013   /* a folder's "Open as ~tree view" */
#define WPMENUID_OPENDETAILS 0x0014  /* a folder's "Open as ~details view" */
#define WPMENUID_ADDFILES   0x0015   /* a folder's "~Add files...": files of the person's computer */
#define WPMENUID_SAVEFILE   0x0016   /* a data file's "Save to ~computer" */

/* wpDelete's confirmations: with either, the shell asks before it deletes
** (and says why when it would refuse); without, it deletes at once. */
#define CONFIRM_DELETE       0x0001u
#define CONFIRM_DELETEFOLDER 0x0002u

/* ---- Drag and drop ----------------------------------------------------- */
#define DOR_NODROP     0x0000
#define DOR_DROP       0x0001
#define DOR_NODROPOP   0x0002
/* The replies are values to compare whole: 3 contains the bits of both DOR_DROP and DOR_NODROPOP,
   so testing for DOR_DROP with & would take a refusal for consent. */
#define DOR_NEVERDROP  0x0003

#define DO_DEFAULT  0xBFFE
#define DO_UNKNOWN  0xBFFF
#define DO_COPY     0x0010
#define DO_MOVE     0x0020
/* Shares bit 0x10 with DO_COPY: 0x18 & 0x10 is 0x10, so a bit test for a copy also matches a link.
   Compare usOperation with ==. */
#define DO_LINK     0x0018

/* One dragged item: the object it stands for. */
typedef struct _DRAGITEM {
    HWND      hwndItem;
    WPObject *pObject;
    USHORT    fsControl;
    USHORT    fsSupportedOps;
} DRAGITEM, *PDRAGITEM;

typedef struct _DRAGINFO {
    ULONG     cbDraginfo;
    USHORT    cbDragitem;
    USHORT    usOperation;   /* DO_* */
    HWND      hwndSource;
    SHORT     xDrop, yDrop;
    /* Bounds every walk over pItems: with cditem 3 the valid indexes are 0 to 2. */
    USHORT    cditem;
    PDRAGITEM pItems;        /* cditem items */
} DRAGINFO, *PDRAGINFO;

/* ---- Settings notebook pages ------------------------------------------ */
#define BKA_STATUSTEXTON 0x0001
/* These flags are spread over two fields of PAGEINFO: the style bits go into usPageStyleFlags,
   where BKA_MAJOR | BKA_STATUSTEXTON is 0x41, and the position goes into usPageInsertFlags. */
#define BKA_LAST         0x0002
#define BKA_FIRST        0x0004
#define BKA_NEXT         0x0008
#define BKA_PREV         0x0010
#define BKA_MAJOR        0x0040
#define BKA_MINOR        0x0080

typedef struct _PAGEINFO {
    ULONG   cb;                  /* sizeof(PAGEINFO) */
    HWND    hwndPage;
    PFNWP   pfnwp;
    /* Works together with dlgid: a dialog id means something only within the module that holds the
       template. */
    HMODULE resid;               /* module of the page's dialog template */
    /* The page's procedure is an ordinary window procedure and gets no somSelf, so this is the way
       to hand it the object whose settings it shows. */
    PVOID   pCreateParams;       /* WM_INITDLG's second parameter */
    USHORT  dlgid;
    USHORT  usPageStyleFlags;    /* BKA_MAJOR / BKA_MINOR / BKA_STATUSTEXTON */
    USHORT  usPageInsertFlags;   /* BKA_FIRST / BKA_LAST */
    USHORT  usSettingsFlags;
    PSZ     pszName;             /* tab text */
    USHORT  idDefaultHelpPanel;
    USHORT  usReserved2;
    PSZ     pszHelpLibraryName;
    USHORT *pHelpSubtable;
    HMODULE hmodHelpSubtable;
    ULONG   ulPageInsertId;
} PAGEINFO, *PPAGEINFO;

/* ---- Icons ------------------------------------------------------------- */
#define ICON_FILE     1
#define ICON_RESOURCE 2
#define ICON_DATA     3
#define ICON_CLEAR    4

typedef struct _ICONINFO {
    ULONG   cb;                  /* size of the structure as the caller knows it */
    /* Tells which of the fields below carry the icon: pszFileName for ICON_FILE, hmod with resid
       for ICON_RESOURCE, cbIconData with pIconData for ICON_DATA. Read it before touching them. */
    ULONG   fFormat;             /* ICON_* */
    PSZ     pszFileName;
    HMODULE hmod;
    ULONG   resid;
    ULONG   cbIconData;
    PVOID   pIconData;
} ICONINFO, *PICONINFO;

/* ---- WPObject ---------------------------------------------------------- */

typedef void     somTD_WPObject_wpInitData(WPObject *somSelf);
typedef void     somTD_WPObject_wpUnInitData(WPObject *somSelf);
typedef BOOL     somTD_WPObject_wpSaveState(WPObject *somSelf);
typedef BOOL     somTD_WPObject_wpRestoreState(WPObject *somSelf, ULONG ulReserved);
/* A saved value is identified by class name and key together, so two classes in one inheritance
   chain can both use key 1 without overwriting each other, provided each passes its own name. The
   restoring call must repeat the same pair. */
typedef BOOL     somTD_WPObject_wpSaveString(WPObject *somSelf, PCSZ pszClass, ULONG ulKey, PCSZ pszValue);
typedef BOOL     somTD_WPObject_wpSaveLong(WPObject *somSelf, PCSZ pszClass, ULONG ulKey, ULONG ulValue);
/* The size goes by pointer, so that the call can report a length as well as be told the room in
   pszValue. Set it anew before each call that reuses the variable. */
typedef BOOL     somTD_WPObject_wpRestoreString(WPObject *somSelf, PCSZ pszClass, ULONG ulKey,
                                                PSZ pszValue, PULONG pcbValue);
typedef BOOL     somTD_WPObject_wpRestoreLong(WPObject *somSelf, PCSZ pszClass, ULONG ulKey, PULONG pulValue);
typedef BOOL     somTD_WPObject_wpSaveDeferred(WPObject *somSelf);
typedef BOOL     somTD_WPObject_wpSaveImmediate(WPObject *somSelf);
typedef BOOL     somTD_WPObject_wpSetup(WPObject *somSelf, PCSZ pszSetupString);
typedef BOOL     somTD_WPObject_wpScanSetupString(WPObject *somSelf, PCSZ pszSetupString, PCSZ pszKey,
                                                  PSZ pszValue, PULONG pcbValue);
/* The caller supplies no buffer, and nothing in the signature promises that the text outlives a
   later wpSetTitle. Copy the title if it is needed beyond that. */
typedef PSZ      somTD_WPObject_wpQueryTitle(WPObject *somSelf);
typedef BOOL     somTD_WPObject_wpSetTitle(WPObject *somSelf, PCSZ pszNewTitle);
typedef ULONG    somTD_WPObject_wpQueryStyle(WPObject *somSelf);
typedef BOOL     somTD_WPObject_wpSetStyle(WPObject *somSelf, ULONG ulNewStyle);
typedef BOOL     somTD_WPObject_wpModifyPopupMenu(WPObject *somSelf, HWND hwndMenu, HWND hwndCnr,
                                                  ULONG iPosition);
/* An override must pass ids it does not know to its parent's method; otherwise the inherited menu
   items stop working for objects of that class. */
typedef BOOL     somTD_WPObject_wpMenuItemSelected(WPObject *somSelf, HWND hwndFrame, ULONG ulMenuId);
typedef BOOL     somTD_WPObject_wpInsertPopupMenuItems(WPObject *somSelf, HWND hwndMenu, ULONG iPosition,
                                                       HMODULE hmod, ULONG MenuID, ULONG SubMenuID);
typedef HWND     somTD_WPObject_wpOpen(WPObject *somSelf, HWND hwndCnr, ULONG ulView, ULONG param);
typedef BOOL     somTD_WPObject_wpClose(WPObject *somSelf);
typedef BOOL     somTD_WPObject_wpAddToObjUseList(WPObject *somSelf, PUSEITEM pUseItem);
typedef BOOL     somTD_WPObject_wpDeleteFromObjUseList(WPObject *somSelf, PUSEITEM pUseItem);
typedef PUSEITEM somTD_WPObject_wpFindUseItem(WPObject *somSelf, ULONG type, PUSEITEM pCurrentItem);
typedef BOOL     somTD_WPObject_wpAddSettingsPages(WPObject *somSelf, HWND hwndNotebook);
typedef ULONG    somTD_WPObject_wpInsertSettingsPage(WPObject *somSelf, HWND hwndNotebook, PPAGEINFO ppageinfo);
typedef MRESULT  somTD_WPObject_wpDragOver(WPObject *somSelf, HWND hwndCnr, PDRAGINFO pdrgInfo);
typedef MRESULT  somTD_WPObject_wpDrop(WPObject *somSelf, HWND hwndCnr, PDRAGINFO pdrgInfo, PDRAGITEM pdrgItem);
/* A move keeps the same object and so reports only success or failure, whereas copy and shadow
   return a pointer to another object. */
typedef BOOL     somTD_WPObject_wpMoveObject(WPObject *somSelf, WPFolder *Folder);
typedef WPObject *somTD_WPObject_wpCopyObject(WPObject *somSelf, WPFolder *Folder, BOOL fLock);
typedef WPObject *somTD_WPObject_wpCreateShadowObject(WPObject *somSelf, WPFolder *Folder, BOOL fLock);
typedef ULONG    somTD_WPObject_wpDelete(WPObject *somSelf, ULONG fConfirmations);
typedef WPFolder *somTD_WPObject_wpQueryFolder(WPObject *somSelf);
typedef BOOL     somTD_WPObject_wpSetObjectID(WPObject *somSelf, PCSZ pszObjectID);
typedef PSZ      somTD_WPObject_wpQueryObjectID(WPObject *somSelf);
typedef ULONG    somTD_WPObject_wpQueryHandle(WPObject *somSelf);

/* Compiled callers reach each token by its offset in this exported record. Inserting, removing or
   reordering a field would make them resolve a different method, so a new token belongs at the
   end, with a matching somTD_ typedef. */
typedef struct WPObjectClassDataStructure {
    SOMClass *classObject;
    somMToken wpInitData;
    somMToken wpUnInitData;
    somMToken wpSaveState;
    somMToken wpRestoreState;
    somMToken wpSaveString;
    somMToken wpSaveLong;
    somMToken wpRestoreString;
    somMToken wpRestoreLong;
    somMToken wpSaveDeferred;
    somMToken wpSaveImmediate;
    somMToken wpSetup;
    somMToken wpScanSetupString;
    somMToken wpQueryTitle;
    somMToken wpSetTitle;
    somMToken wpQueryStyle;
    somMToken wpSetStyle;
    somMToken wpModifyPopupMenu;
    somMToken wpMenuItemSelected;
    somMToken wpInsertPopupMenuItems;
    somMToken wpOpen;
    somMToken wpClose;
    somMToken wpAddToObjUseList;
    somMToken wpDeleteFromObjUseList;
    somMToken wpFindUseItem;
    somMToken wpAddSettingsPages;
    somMToken wpInsertSettingsPage;
    somMToken wpDragOver;
    somMToken wpDrop;
    somMToken wpMoveObject;
    somMToken wpCopyObject;
    somMToken wpCreateShadowObject;
    somMToken wpDelete;
    somMToken wpQueryFolder;
    somMToken wpSetObjectID;
    somMToken wpQueryObjectID;
    somMToken wpQueryHandle;
} WPObjectClassDataStructure;

typedef struct WPObjectCClassDataStructure {
    /* The parent's method tables, through which an override calls the method it replaces. */
    somMethodTabs parentMtab;
    somDToken     instanceDataToken;
} WPObjectCClassDataStructure;

extern PLATFORM_API WPObjectClassDataStructure  WPObjectClassData;
extern PLATFORM_API WPObjectCClassDataStructure WPObjectCClassData;

/* ---- M_WPObject -------------------------------------------------------- */

typedef PSZ      somTD_M_WPObject_wpclsQueryTitle(M_WPObject *somSelf);
typedef HPOINTER somTD_M_WPObject_wpclsQueryIcon(M_WPObject *somSelf);
typedef ULONG    somTD_M_WPObject_wpclsQueryIconData(M_WPObject *somSelf, PICONINFO pIconInfo);
/* Here somSelf is the class object, so this prepares data that belongs to the class as a whole,
   while wpInitData prepares that of a single instance. */
typedef void     somTD_M_WPObject_wpclsInitData(M_WPObject *somSelf);
typedef void     somTD_M_WPObject_wpclsUnInitData(M_WPObject *somSelf);
typedef ULONG    somTD_M_WPObject_wpclsQueryStyle(M_WPObject *somSelf);
typedef ULONG    somTD_M_WPObject_wpclsQueryDefaultView(M_WPObject *somSelf);

/* Kept apart from WPObjectClassData because these methods are introduced by the metaclass: a call
   through this record checks its target against M_WPObject, so it takes a class object, not an
   instance. */
typedef struct M_WPObjectClassDataStructure {
    SOMClass *classObject;
    somMToken wpclsQueryTitle;
    somMToken wpclsQueryIcon;
    somMToken wpclsQueryIconData;
    somMToken wpclsInitData;
    somMToken wpclsUnInitData;
    somMToken wpclsQueryStyle;
    somMToken wpclsQueryDefaultView;
} M_WPObjectClassDataStructure;

typedef struct M_WPObjectCClassDataStructure {
    somMethodTabs parentMtab;
    somDToken     instanceDataToken;
} M_WPObjectCClassDataStructure;

extern PLATFORM_API M_WPObjectClassDataStructure  M_WPObjectClassData;
extern PLATFORM_API M_WPObjectCClassDataStructure M_WPObjectCClassData;

/* Build the class before calling through its record, since the check and the resolution both read
   their values from there. */
PLATFORM_API SOMClass *WPObjectNewClass(LONG major, LONG minor);
PLATFORM_API SOMClass *M_WPObjectNewClass(LONG major, LONG minor);

#ifdef __cplusplus
}
#endif

#endif /* WPOBJECT_H */
