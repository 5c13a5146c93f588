/*
** som.h: the object model.  Classes are objects too: every class object is
** an instance of a metaclass, and every object starts with the method table
** of its class.  Methods are reached by token (somResolve), parent methods
** through the parent's table (somParentResolve), instance data through the
** class's data token (somDataResolve).  Methods of the object model's own
** classes SOMObject, SOMClass and SOMClassMgr are reached the same way,
** through the tokens of their class-data records.
**
** Pointer-sized words: every word of a class-data record that holds a class
** object or a token is pointer-sized on this 64-bit host.
*/
#ifndef SOM_H
#define SOM_H

#include <stdarg.h>
#include "pmtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Basic types ------------------------------------------------------ */

typedef char *somString;
/* An id names a method, a descriptor or a class: the place of a word that
** holds the place of the name's text.  Static ids made by a class library
** ("static char *name = "LockF"; somId id = &name;") are accepted wherever
** an id made by somIdFromString is; ids compare by their text. */
typedef somString *somId;

typedef void *somToken;
typedef somToken somMToken;        /* method token; 0 is never a valid token */
typedef somToken somDToken;        /* instance data token */
typedef void (*somMethodPtr)(void);/* any method procedure, cast to its type */

typedef struct somMethodTabStruct somMethodTab;

/* Every object begins with its class's method table. */
typedef struct SOMAny_struct {
    somMethodTab *mtab;
} SOMAny;

typedef SOMAny SOMObject;
typedef SOMAny SOMClass;
typedef SOMAny SOMClassMgr;

/* A class's method table: the procedure of every method the class responds
** to, indexed by token.  Public so that resolution can stay a table load. */
struct somMethodTabStruct {
    SOMClass      *classObject;
    somMethodPtr  *entries;
    size_t         entryCount;
    /* The class and its ancestors, root first: the instance test of
    ** every checked call is a scan of these few words. */
    SOMClass *const *ancestry;
    size_t           ancestryCount;
};

/* The method tables of a class's parents, nearest first. */
typedef struct somMethodTabList {
    somMethodTab            *mtab;
    struct somMethodTabList *next;
} somMethodTabList;
typedef somMethodTabList *somMethodTabs;

/* Any class-data record: the class object first, then the class's tokens. */
typedef struct somClassDataStructure {
    SOMClass *classObject;
    somToken  tokens[1];
} somClassDataStructure;

/* The class-initialisation routine given to somConstructClass. */
typedef void somTD_classInitRoutine(SOMClass *parentClass, SOMClass *metaClass);

/* Apply stub of a method: takes the method's arguments from the list, calls
** the method through normal resolution and returns its 32-bit result. */
typedef ULONG somTD_applyStub(SOMObject *obj, somId methodId, somId descriptor, va_list args);

/* Dispatch by name for methods with a 32-bit result: finds the method by id
** in the object's class and reaches it through the apply stub that the class
** registered for it. */
typedef ULONG somTD_somDispatchL(SOMObject *obj, somId methodId, somId descriptor, ...);

/* ---- SOMObject -------------------------------------------------------- */

typedef void      somTD_SOMObject_somInit(SOMObject *somSelf);
typedef void      somTD_SOMObject_somUninit(SOMObject *somSelf);
typedef void      somTD_SOMObject_somFree(SOMObject *somSelf);
typedef SOMClass *somTD_SOMObject_somGetClass(SOMObject *somSelf);
typedef BOOL      somTD_SOMObject_somIsA(SOMObject *somSelf, SOMClass *aClassObj);
typedef BOOL      somTD_SOMObject_somIsInstanceOf(SOMObject *somSelf, SOMClass *aClassObj);
typedef BOOL      somTD_SOMObject_somRespondsTo(SOMObject *somSelf, somId methodId);

typedef struct SOMObjectClassDataStructure {
    SOMClass *classObject;
    somMToken somInit;
    somMToken somUninit;
    somMToken somFree;
    somMToken somGetClass;
    somMToken somIsA;
    somMToken somIsInstanceOf;
    somMToken somRespondsTo;
} SOMObjectClassDataStructure;

typedef struct SOMObjectCClassDataStructure {
    somMethodTabs        parentMtab;
    somDToken            instanceDataToken;
    somTD_somDispatchL  *somDispatchL;
} SOMObjectCClassDataStructure;

extern PLATFORM_API SOMObjectClassDataStructure  SOMObjectClassData;
extern PLATFORM_API SOMObjectCClassDataStructure SOMObjectCClassData;

/* ---- SOMClass --------------------------------------------------------- */

typedef SOMObject   *somTD_SOMClass_somNew(SOMClass *somSelf);
typedef void         somTD_SOMClass_somInitClass(SOMClass *somSelf, const char *className,
                                                 SOMClass *parentClass, LONG instanceSize,
                                                 LONG maxStaticMethods, LONG majorVersion,
                                                 LONG minorVersion);
typedef somDToken    somTD_SOMClass_somGetInstanceToken(SOMClass *somSelf);
typedef somMToken    somTD_SOMClass_somAddStaticMethod(SOMClass *somSelf, somId methodId,
                                                       somId methodDescriptor, somMethodPtr method,
                                                       somMethodPtr redispatchStub,
                                                       somMethodPtr applyStub);
typedef void         somTD_SOMClass_somOverrideSMethod(SOMClass *somSelf, somId methodId,
                                                       somMethodPtr method);
typedef somMethodTabs somTD_SOMClass_somGetPClsMtab(SOMClass *somSelf);
typedef void         somTD_SOMClass_somSetClassData(SOMClass *somSelf, somClassDataStructure *cds);
typedef somClassDataStructure *somTD_SOMClass_somGetClassData(SOMClass *somSelf);
typedef void         somTD_SOMClass_somClassReady(SOMClass *somSelf);
typedef somId        somTD_SOMClass_somGetMethodDescriptor(SOMClass *somSelf, somId methodId);
typedef const char  *somTD_SOMClass_somGetName(SOMClass *somSelf);
typedef SOMClass    *somTD_SOMClass_somGetParent(SOMClass *somSelf);
typedef LONG         somTD_SOMClass_somGetInstanceSize(SOMClass *somSelf);
typedef BOOL         somTD_SOMClass_somDescendedFrom(SOMClass *somSelf, SOMClass *aClassObj);
typedef void         somTD_SOMClass_somGetVersionNumbers(SOMClass *somSelf, LONG *majorVersion,
                                                         LONG *minorVersion);
typedef BOOL         somTD_SOMClass_somCheckVersion(SOMClass *somSelf, LONG majorVersion,
                                                    LONG minorVersion);
typedef BOOL         somTD_SOMClass_somFindMethod(SOMClass *somSelf, somId methodId,
                                                  somMethodPtr *method);
typedef somMethodPtr somTD_SOMClass_somGetRdStub(SOMClass *somSelf, somId methodId);
typedef somMethodPtr somTD_SOMClass_somGetApplyStub(SOMClass *somSelf, somId methodId);

typedef struct SOMClassClassDataStructure {
    SOMClass *classObject;
    somMToken somNew;
    somMToken somInitClass;
    somMToken somGetInstanceToken;
    somMToken somAddStaticMethod;
    somMToken somOverrideSMethod;
    somMToken somGetPClsMtab;
    somMToken somSetClassData;
    somMToken somGetClassData;
    somMToken somClassReady;
    somMToken somGetMethodDescriptor;
    somMToken somGetName;
    somMToken somGetParent;
    somMToken somGetInstanceSize;
    somMToken somDescendedFrom;
    somMToken somGetVersionNumbers;
    somMToken somCheckVersion;
    somMToken somFindMethod;
    somMToken somGetRdStub;
    somMToken somGetApplyStub;
} SOMClassClassDataStructure;

extern PLATFORM_API SOMClassClassDataStructure SOMClassClassData;

/* ---- SOMClassMgr ------------------------------------------------------ */

typedef SOMClass *somTD_SOMClassMgr_somFindClass(SOMClassMgr *somSelf, somId classId,
                                                 LONG majorVersion, LONG minorVersion);
typedef SOMClass *somTD_SOMClassMgr_somClassFromId(SOMClassMgr *somSelf, somId classId);
typedef void      somTD_SOMClassMgr_somRegisterClass(SOMClassMgr *somSelf, SOMClass *classObj);

typedef struct SOMClassMgrClassDataStructure {
    SOMClass *classObject;
    somMToken somFindClass;
    somMToken somClassFromId;
    somMToken somRegisterClass;
} SOMClassMgrClassDataStructure;

extern PLATFORM_API SOMClassMgrClassDataStructure SOMClassMgrClassData;

/* ---- Object model services ------------------------------------------- */

/* The class manager: null until the object model is started. */
extern PLATFORM_API SOMClassMgr *SOMClassMgrObject;

/* Starts the object model (idempotent): builds SOMObject, SOMClass and
** SOMClassMgr, sets SOMClassMgrObject and reads SOM_TRACELEVEL. */
PLATFORM_API SOMClassMgr *somEnvironmentNew(void);

PLATFORM_API somId       somIdFromString(const char *name);
PLATFORM_API const char *somStringFromId(somId id);
PLATFORM_API int         somCompareIds(somId a, somId b);   /* 1 when equal */

/* Zeroes *tempClassObject, calls initRoutine(parentClass, metaClass) and
** returns what the routine left in *tempClassObject. */
PLATFORM_API SOMClass *somConstructClass(somTD_classInitRoutine *initRoutine,
                                         SOMClass *parentClass, SOMClass *metaClass,
                                         SOMClass **tempClassObject);

/* The object when it is an instance of aClass or of a subclass; otherwise
** SOMError(SOMERROR_NotAnInstance, file, line). */
PLATFORM_API SOMObject   *somTestClsChecked(SOMObject *obj, SOMClass *aClass, const char *file, int line);
static inline SOMObject *somTestCls(SOMObject *obj, SOMClass *aClass, const char *file, int line)
{
    if (obj != NULL && aClass != NULL) {
        const somMethodTab *tab = obj->mtab;
        /* Nearest first: methods are mostly introduced close to the class. */
        for (size_t i = tab->ancestryCount; i-- > 0;)
            if (tab->ancestry[i] == aClass)
                return obj;
    }
    return somTestClsChecked(obj, aClass, file, line);
}
/* Resolution is a bounds check and one table load, inline because every
** method call goes through it; the checked paths report a null object or a
** bad token through SOMError. */
PLATFORM_API somMethodPtr somResolveChecked(SOMObject *obj, somMToken token);
PLATFORM_API somMethodPtr somParentResolveChecked(somMethodTabs parentMtabs, somMToken token);

static inline somMethodPtr somResolve(SOMObject *obj, somMToken token)
{
    if (obj != NULL) {
        const somMethodTab *tab = obj->mtab;
        size_t index = (size_t)(uintptr_t)token;
        /* One unsigned compare rejects 0 as well as indices past the end. */
        if (index - 1 < tab->entryCount - 1)
            return tab->entries[index];
    }
    return somResolveChecked(obj, token);
}

static inline somMethodPtr somParentResolve(somMethodTabs parentMtabs, somMToken token)
{
    if (parentMtabs != NULL) {
        const somMethodTab *tab = parentMtabs->mtab;
        size_t index = (size_t)(uintptr_t)token;
        if (index - 1 < tab->entryCount - 1)
            return tab->entries[index];
    }
    return somParentResolveChecked(parentMtabs, token);
}
PLATFORM_API void        *somDataResolve(SOMObject *obj, somDToken token);

/* Class of an object, straight from its method table. */
#define SOM_GetClass(obj) ((obj)->mtab->classObject)

/* Formatted output on the object model's output routine (standard output
** unless replaced). */
PLATFORM_API int somPrintf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
PLATFORM_API int somVprintf(const char *fmt, va_list args);
typedef void somTD_SOMOutput(const char *text, size_t length);
extern PLATFORM_API somTD_SOMOutput *SOMOutputRoutine;

/* Signed trace level, read from SOM_TRACELEVEL when the object model starts. */
extern PLATFORM_API int SOM_TraceLevel;

/* The error routine: by default prints the code, file and line on standard
** error and ends the process when the code is fatal (last digit 9).
** Replaceable, by storing another routine in SOMError. */
typedef void somTD_SOMError(int code, const char *fileName, int lineNum);
extern PLATFORM_API somTD_SOMError *SOMError;
PLATFORM_API void somDefaultError(int code, const char *fileName, int lineNum);

/* Error codes of the object model itself (all fatal). */
#define SOMERROR_OutOfMemory      20409
#define SOMERROR_NullObject       20419
#define SOMERROR_NotAnInstance    20429
#define SOMERROR_BadToken         20439
#define SOMERROR_MethodNotFound   20449
#define SOMERROR_TooManyMethods   20459
#define SOMERROR_ClassNotReady    20469
#define SOMERROR_BadClassInit     20479

#ifdef __cplusplus
}
#endif

#endif /* SOM_H */
