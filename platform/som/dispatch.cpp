/*
** dispatch.cpp: calling a method by name.  The method's apply stub, which
** its class registered with it, knows how to take the method's arguments
** from a list and call it through normal resolution; dispatch only finds
** the stub and hands it the list.
*/
#include "som_internal.h"

namespace som {

ULONG dispatchL(SOMObject *obj, somId methodId, somId descriptor, ...) {
    if (obj == nullptr) {
        reportError(SOMERROR_NullObject, __FILE_NAME__, __LINE__);
        return 0;
    }
    MethodView view;
    if (!lookupMethod(SOM_GetClass(obj), methodId, &view) || view.applyStub == nullptr) {
        reportError(SOMERROR_MethodNotFound, __FILE_NAME__, __LINE__);
        return 0;
    }
    auto *apply = reinterpret_cast<somTD_applyStub *>(view.applyStub);
    va_list args;
    va_start(args, descriptor);
    ULONG result = apply(obj, methodId, descriptor, args);
    va_end(args);
    return result;
}

} // namespace som
