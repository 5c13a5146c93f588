/*
** pmtypes.h: the scalar types, handles and message-parameter helpers that
** every part of the platform and every class library built on it share.
**
** Widths are the platform's: BOOL, ULONG and handles are 32 bits.  Message
** parameters and results are pointer-sized, because they carry object
** pointers on this 64-bit host.
*/
#ifndef PMTYPES_H
#define PMTYPES_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t ULONG;
typedef int32_t  LONG;
typedef uint16_t USHORT;
typedef int16_t  SHORT;
typedef uint8_t  UCHAR;
typedef uint8_t  BYTE;
typedef char     CHAR;
typedef ULONG    BOOL;
typedef ULONG    APIRET;

typedef char       *PSZ;
typedef const char *PCSZ;
typedef void       *PVOID;
typedef ULONG      *PULONG;
typedef LONG       *PLONG;
typedef BYTE       *PBYTE;
typedef CHAR       *PCH;

#define TRUE  1
#define FALSE 0
#define NO_ERROR 0

/* Handles: 32-bit values the platform hands out and resolves itself. */
typedef ULONG LHANDLE;
typedef LHANDLE HWND;
typedef LHANDLE HAB;
typedef LHANDLE HMODULE;
typedef LHANDLE HPOINTER;
typedef LHANDLE HINI;
typedef HMODULE *PHMODULE;
typedef HWND    *PHWND;

#define NULLHANDLE ((LHANDLE)0)
#define HWND_DESKTOP ((HWND)1)
#define HWND_OBJECT  ((HWND)2)

/* Message parameters and results. */
typedef void *MPARAM;
typedef void *MRESULT;
typedef MRESULT (*PFNWP)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

#define MPVOID                 ((MPARAM)0)
#define MPFROMP(p)             ((MPARAM)(void *)(p))
#define MPFROMHWND(h)          ((MPARAM)(uintptr_t)(ULONG)(h))
#define MPFROMLONG(l)          ((MPARAM)(uintptr_t)(ULONG)(l))
#define MPFROMSHORT(s)         ((MPARAM)(uintptr_t)(USHORT)(s))
#define MPFROM2SHORT(s1, s2)   ((MPARAM)(uintptr_t)(((ULONG)(USHORT)(s1)) | (((ULONG)(USHORT)(s2)) << 16)))
#define PVOIDFROMMP(mp)        ((void *)(mp))
#define HWNDFROMMP(mp)         ((HWND)(uintptr_t)(mp))
#define LONGFROMMP(mp)         ((ULONG)(uintptr_t)(mp))
#define SHORT1FROMMP(mp)       ((USHORT)(uintptr_t)(mp))
#define SHORT2FROMMP(mp)       ((USHORT)(((uintptr_t)(mp)) >> 16))

#define MRFROMP(p)             ((MRESULT)(void *)(p))
#define MRFROMLONG(l)          ((MRESULT)(uintptr_t)(ULONG)(l))
#define MRFROMSHORT(s)         ((MRESULT)(uintptr_t)(USHORT)(s))
#define MRFROM2SHORT(s1, s2)   ((MRESULT)(uintptr_t)(((ULONG)(USHORT)(s1)) | (((ULONG)(USHORT)(s2)) << 16)))
#define LONGFROMMR(mr)         ((ULONG)(uintptr_t)(mr))
#define SHORT1FROMMR(mr)       ((USHORT)(uintptr_t)(mr))
#define SHORT2FROMMR(mr)       ((USHORT)(((uintptr_t)(mr)) >> 16))

/* Exported from the platform library. */
#if defined(__GNUC__)
#define PLATFORM_API __attribute__((visibility("default")))
#else
#define PLATFORM_API
#endif

#ifdef __cplusplus
}
#endif

#endif /* PMTYPES_H */
