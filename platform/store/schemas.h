/*
** schemas.h: what each database file of the home holds, and its version.
*/
#ifndef STORE_SCHEMAS_H
#define STORE_SCHEMAS_H

#include "store/database.h"

namespace store {

extern const char kProfileFile[]; /* "profiles.db" */
extern const char kObjectFile[];  /* "objects.db" */

const Schema &profileSchema();
const Schema &objectSchema();

} // namespace store

#endif /* STORE_SCHEMAS_H */
