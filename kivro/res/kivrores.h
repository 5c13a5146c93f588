/*
** kivrores.h: identifiers of the Kivro class library's resources, shared by
** the resource script and the code.  Plain defines only, so that C, C++
** and the resource compiler all read it.
*/
#ifndef KIVRO_RES_KIVRORES_H
#define KIVRO_RES_KIVRORES_H

/* Dialog templates; each is also the id of its frame. */
#define IDD_PASSWORD      100   /* the password prompt */
#define IDD_ACCESSPAGE    200   /* the "Access" settings page */

/* The class icon (a pointer resource). */
#define ID_KIVROICON      300

/* Menus and their commands: the class's own menu ids start right above
** WPMENUID_USER (25856). */
#define IDM_LOCKMENU      25857 /* WPMENUID_USER + 1: template of the lock item */
#define IDM_UNLOCKMENU    25858 /* WPMENUID_USER + 2: template of the unlock item */
#define IDM_LOCK          25859 /* WPMENUID_USER + 3: "~Lock access" */
#define IDM_UNLOCK        25860 /* WPMENUID_USER + 4: "~Unlock access" */

/* Controls of the password prompt. */
#define ID_PWDHIDDEN      101   /* static "Password is hidden." */
#define ID_PWDLABEL       102   /* static "Password" */
#define ID_PASSWORD       103   /* password entry field */

/* Controls of the Access page. */
#define ID_ALLHIDDEN      201   /* static "All passwords are hidden" */
#define ID_NEWPWDLABEL    203   /* static "New password:" */
#define ID_VERIFYLABEL    204   /* static "Verification:" */
#define ID_COMMONPWD      205   /* check box "Use DESKTOP password" */
#define ID_NEWPWD         206   /* new-password entry field */
#define ID_VERIFYPWD      207   /* verification entry field */
#define ID_CLOSELOCK      209   /* check box "Always locked" */

#endif /* KIVRO_RES_KIVRORES_H */
