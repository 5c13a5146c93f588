/*
** wptestmod.h: resource ids of the module loader's test module.
*/
#ifndef WPTESTMOD_H
#define WPTESTMOD_H

#define ID_TESTICON  7
#define ID_TESTDLG   40
#define ID_TESTMENU  41

#endif
