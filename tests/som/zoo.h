/*
** zoo.h: a small class library built on the object model the way a real
** one is: Animal (metaclass M_Animal) and its subclass Dog (metaclass
** M_Dog), made by NewClass functions through somConstructClass and the
** SOMClass methods, published in class-data records.
**
**   Animal: data AnimalData; new methods Speak, AddLegs (release order
**           AddLegs, Speak); overrides somInit, somUninit.  Version 1.3.
**   Dog:    data DogData; new method Fetch; overrides somInit, Speak.
**   M_Animal: data M_AnimalData; new method clsMade; overrides somNew
**           to count the objects made of each of its classes.
**   M_Dog:  subclass of M_Animal with nothing of its own.
*/
#ifndef ZOO_H
#define ZOO_H

#include <atomic>

#include "som.h"
#include "somcall.hpp"

typedef struct { LONG legs; char name[12]; } AnimalData;
typedef struct { LONG tricks; } DogData;
typedef struct { ULONG made; } M_AnimalData;

typedef ULONG somTD_Animal_Speak(SOMObject *somSelf);
typedef ULONG somTD_Animal_AddLegs(SOMObject *somSelf, LONG legs);
typedef ULONG somTD_Dog_Fetch(SOMObject *somSelf);
typedef ULONG somTD_M_Animal_clsMade(SOMClass *somSelf);

typedef struct { SOMClass *classObject; somMToken AddLegs; somMToken Speak; } AnimalClassDataStructure;
typedef struct { SOMClass *classObject; somMToken Fetch; } DogClassDataStructure;
typedef struct { SOMClass *classObject; somMToken clsMade; } M_AnimalClassDataStructure;
typedef struct { SOMClass *classObject; } M_DogClassDataStructure;
typedef struct { somMethodTabs parentMtab; somDToken instanceDataToken; } ZooCClassDataStructure;

extern AnimalClassDataStructure AnimalClassData;
extern DogClassDataStructure DogClassData;
extern M_AnimalClassDataStructure M_AnimalClassData;
extern M_DogClassDataStructure M_DogClassData;
extern ZooCClassDataStructure AnimalCClassData, DogCClassData, M_AnimalCClassData, M_DogCClassData;

SOMClass *AnimalNewClass(LONG major, LONG minor);
SOMClass *M_AnimalNewClass(LONG major, LONG minor);
SOMClass *DogNewClass(LONG major, LONG minor);
SOMClass *M_DogNewClass(LONG major, LONG minor);

/* Method calls the way a client makes them. */
ULONG Animal_Speak(SOMObject *obj);
ULONG Animal_AddLegs(SOMObject *obj, LONG legs);
ULONG Dog_Fetch(SOMObject *obj);

/* The redispatch stub of AddLegs: reaches the method by name. */
ULONG Animal_AddLegsRedispatch(SOMObject *obj, LONG legs);

/* Objects freed so far (counted by Animal's somUninit, on any thread). */
extern std::atomic<int> zooUninitCount;

#endif /* ZOO_H */
