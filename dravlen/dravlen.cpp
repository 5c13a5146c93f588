/*
** dravlen.cpp: asks the shell to let one registered object class take the
** place of another ("O" or "o"), or to undo that (any other flag), and
** reports the outcome by beeps, a message and the exit status (1 success).
*/
#include <stdio.h>
#include <string.h>

#include "basedos.h"
#include "wpshell.h"

#define CLASS_NAME_SIZE 256

static CHAR szOldClass[CLASS_NAME_SIZE];
static CHAR szNewClass[CLASS_NAME_SIZE];

static void usage(void)
{
    printf(" syntax : Dravlen p1 p2 Flag\n");
    printf("\n");
    printf(" where : p1=old class name\n");
    printf("          p2=new class name\n");
    printf("          Flag=O to Override class\n");
    printf("                R to Restore old class\n");
}

int main(int argc, char *argv[])
{
    BOOL fReplace;
    BOOL rc;

    if (argc != 4) {
        usage();
        return 0;
    }
    /* A name that does not fit its buffer is a usage error, never cut. */
    if (strlen(argv[1]) >= sizeof(szOldClass) || strlen(argv[2]) >= sizeof(szNewClass)) {
        usage();
        return 0;
    }
    strcpy(szOldClass, argv[1]);
    strcpy(szNewClass, argv[2]);

    if (strcmp(argv[3], "O") == 0 || strcmp(argv[3], "o") == 0) {
        fReplace = TRUE;
        DosBeep(100, 100);
    } else {
        fReplace = FALSE;
        DosBeep(100, 100);
        DosBeep(200, 200);
    }

    rc = WinReplaceObjectClass(szOldClass, szNewClass, fReplace);
    if (rc != 0)
        return (int)rc;

    printf("\nError during Replace of Class!\n");
    return 0;
}
