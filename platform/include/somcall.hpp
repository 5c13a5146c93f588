/*
** somcall.hpp: calling a method through the object model from C++.
**
** Check the object against the class that introduced the method, resolve
** the method's token from that class's class data, and call with the
** method's own typed signature.  A call that cannot be resolved (a null
** object, a bad token) has already been reported through SOMError; it is
** then not made at all, and the caller gets a value-initialised result
** instead of a jump through a null pointer.
**
** For the platform's C++ callers: the host, the shell, tests, benchmarks
** and fuzz targets.  Class libraries keep their own C macros (and never
** include this header).
**
**   SOM_CALL(WPObject, wpSetTitle, obj, "Letters")          resolve and call
**   SOM_RESOLVE(WPObject, wpQueryTitle, obj)(obj)            resolve, call later
*/
#ifndef SOMCALL_HPP
#define SOMCALL_HPP

#ifndef __cplusplus
#error "somcall.hpp is for C++ callers; a class library has its own call macros"
#endif

#include <type_traits>
#include <utility>

#include "som.h"

namespace som {

/* A resolved method: the procedure, or nothing when resolution failed. */
template <class R, class Proc>
class MethodOf {
public:
    explicit MethodOf(somMethodPtr proc) noexcept : proc_(reinterpret_cast<Proc *>(proc)) {}

    explicit operator bool() const noexcept { return proc_ != nullptr; }
    [[nodiscard]] Proc *get() const noexcept { return proc_; }

    template <class... A>
    R operator()(A &&...args) const {
        if (proc_ == nullptr) [[unlikely]] {
            if constexpr (std::is_void_v<R>) return;
            else return R{};
        }
        return proc_(std::forward<A>(args)...);
    }

private:
    Proc *proc_;
};

template <class F>
class Method;

template <class R, class... P>
class Method<R(P...)> : public MethodOf<R, R(P...)> {
public:
    using MethodOf<R, R(P...)>::MethodOf;
};

/* The variadic ones (somDispatchL and its kin). */
template <class R, class... P>
class Method<R(P..., ...)> : public MethodOf<R, R(P..., ...)> {
public:
    using MethodOf<R, R(P..., ...)>::MethodOf;
};

/* Checked against the introducing class, then resolved: what every call
** through a class-data record costs, inline. */
template <class F>
[[nodiscard]] inline Method<F> resolve(SOMObject *obj, SOMClass *introducer, somMToken token,
                                       const char *file, int line) {
    SOMObject *checked = somTestCls(obj, introducer, file, line);
    if (checked == nullptr) [[unlikely]] return Method<F>(nullptr);   /* reported once, by the check */
    return Method<F>(somResolve(checked, token));
}

/* Resolved from a token alone, for a caller that holds no class object
** (a record found by ordinal); the object model still checks the token. */
template <class F>
[[nodiscard]] inline Method<F> resolve(SOMObject *obj, somMToken token) {
    return Method<F>(somResolve(obj, token));
}

template <class F, class Self, class... A>
inline decltype(auto) call(SOMClass *introducer, somMToken token, const char *file, int line,
                           Self *obj, A &&...args) {
    return resolve<F>(obj, introducer, token, file, line)(obj, std::forward<A>(args)...);
}

} // namespace som

#define SOM_RESOLVE(cls, method, obj)                                                    \
    ::som::resolve<somTD_##cls##_##method>((obj), cls##ClassData.classObject,            \
                                           cls##ClassData.method, __FILE_NAME__, __LINE__)

#define SOM_CALL(cls, method, ...)                                                       \
    ::som::call<somTD_##cls##_##method>(cls##ClassData.classObject, cls##ClassData.method, \
                                        __FILE_NAME__, __LINE__, __VA_ARGS__)

#endif /* SOMCALL_HPP */
