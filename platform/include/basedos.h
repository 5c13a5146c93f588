/*
** basedos.h: base services of the platform: loadable modules and their
** resources, country information and the speaker.
*/
#ifndef BASEDOS_H
#define BASEDOS_H

#include "pmtypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Return codes. */
#define ERROR_FILE_NOT_FOUND       2
#define ERROR_TOO_MANY_OPEN_FILES  4
#define ERROR_ACCESS_DENIED        5
#define ERROR_INVALID_HANDLE       6
#define ERROR_NOT_ENOUGH_MEMORY    8
#define ERROR_INVALID_PARAMETER   87
#define ERROR_BUFFER_OVERFLOW    111
#define ERROR_MOD_NOT_FOUND      126
#define ERROR_PROC_NOT_FOUND     127
#define ERROR_INVALID_ORDINAL    182
#define ERROR_BAD_FORMAT         193
#define ERROR_RESOURCE_NOT_FOUND 1814

/* Resource types. */
#define RT_POINTER 1
#define RT_BITMAP  2
#define RT_MENU    3
#define RT_DIALOG  4

typedef void (*PFN)(void);

/* Loads the module <name>.so (the name compared without regard to case),
** found in the directories of LIBPATH, then in the running program's
** directory, then in ../lib/workplace and ../lib beside it.  A module
** already loaded gains a reference.  On failure the module name is copied
** into pszFailName and the code says why: ERROR_MOD_NOT_FOUND (no such
** file), ERROR_TOO_MANY_OPEN_FILES, ERROR_NOT_ENOUGH_MEMORY,
** ERROR_ACCESS_DENIED (the file or a directory searched cannot be read),
** ERROR_BAD_FORMAT (the file is no module, is cut short, or the dynamic
** linker refused it), ERROR_INVALID_PARAMETER. */
APIRET DosLoadModule(PSZ pszFailName, ULONG cbFailName, PCSZ pszModName, PHMODULE phmod);
/* The text of this thread's last failed DosLoadModule: the system's
** message and the module's path.  Cut to fit (then ERROR_BUFFER_OVERFLOW),
** always terminated; empty when no load of the thread has failed. */
APIRET DosQueryModuleFailure(ULONG cbText, PCH pchText);
/* Drops one reference; the module is unloaded with its last one. */
APIRET DosFreeModule(HMODULE hmod);
/* By name when pszName is given, else by ordinal (from the module's
** definition file). */
APIRET DosQueryProcAddr(HMODULE hmod, ULONG ordinal, PCSZ pszName, PFN *ppfn);
APIRET DosQueryModuleName(HMODULE hmod, ULONG cbName, PCH pch);
APIRET DosQueryModuleDescription(HMODULE hmod, ULONG cbText, PCH pch);
/* A compiled resource of the module, by type and id.  The bytes stay valid
** until DosFreeResource or until the module is unloaded. */
APIRET DosGetResource(HMODULE hmod, ULONG idType, ULONG idName, PVOID *ppb);
APIRET DosQueryResourceSize(HMODULE hmod, ULONG idType, ULONG idName, PULONG pcb);
APIRET DosFreeResource(PVOID pb);

/* Sounds the speaker: the terminal bell when there is a terminal, and one
** line "FREQUENCY DURATION" appended to the file named by DOSBEEP_LOG. */
APIRET DosBeep(ULONG frequency, ULONG duration);

/* Country information. */
typedef struct _COUNTRYCODE {
    ULONG country;   /* 0: the current country */
    ULONG codepage;  /* 0: the process's code page */
} COUNTRYCODE, *PCOUNTRYCODE;

typedef struct _COUNTRYINFO {      /* 44 bytes */
    ULONG  country;
    ULONG  codepage;
    ULONG  fsDateFmt;
    CHAR   szCurrency[5];
    CHAR   szThousandsSeparator[2];
    CHAR   szDecimal[2];
    CHAR   szDateSeparator[2];
    CHAR   szTimeSeparator[2];
    UCHAR  fsCurrencyFmt;
    UCHAR  cDecimalPlace;
    UCHAR  fsTimeFmt;
    USHORT abReserved1[2];
    CHAR   szDataSeparator[2];
    USHORT abReserved2[5];
} COUNTRYINFO, *PCOUNTRYINFO;

APIRET DosQueryCtryInfo(ULONG cb, PCOUNTRYCODE pcc, PCOUNTRYINFO pci, PULONG pcbActual);
/* The process's code page (850 unless WORKPLACE_CODEPAGE names 437). */
APIRET DosQueryCp(ULONG cb, PULONG arCP, PULONG pcCP);

#ifdef __cplusplus
}
#endif

#endif /* BASEDOS_H */
