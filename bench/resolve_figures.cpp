/*
** resolve_figures.cpp: what a method call through the object model costs
** against a direct call of the same procedure.  The class is the smallest
** a class library can build: one new method, made through the SOMClass
** methods the way every class-initialisation routine makes its class.  The
** call is the platform's resolve-and-call without the class check: resolve
** the token, call through the pointer unless resolution failed.
*/
#include "bench.h"

#include "som.h"
#include "somcall.hpp"

namespace bench {
namespace {

constexpr long kCalls = 50000000;

typedef void somTD_Ticker_Tick(SOMObject *somSelf);

struct TickerClassDataStructure {
    SOMClass *classObject;
    somMToken Tick;
};
struct TickerCClassDataStructure {
    somMethodTabs parentMtab;
    somDToken instanceDataToken;
};

TickerClassDataStructure TickerClassData;
TickerCClassDataStructure TickerCClassData;
SOMClass *tickerTemp;

char *nTick = const_cast<char *>("Tick");
char *nDescriptor = const_cast<char *>("----");
somId idTick = &nTick;
somId idDescriptor = &nDescriptor;

/* The trivial method: one volatile store, so that no call can be dropped,
** and no analysis across the call, so that neither loop is specialised. */
SOMObject *volatile tickSink;
#if defined(__clang__)
#define BENCH_OPAQUE [[gnu::noinline, clang::optnone]]
#else
#define BENCH_OPAQUE [[gnu::noinline, gnu::noipa]]
#endif
BENCH_OPAQUE void ticker_Tick(SOMObject *somSelf) { tickSink = somSelf; }

void tickerInit(SOMClass *parent, SOMClass *meta) {
    SOMClass *cls = SOM_RESOLVE(SOMClass, somNew, meta)(meta);
    tickerTemp = cls;
    SOM_RESOLVE(SOMClass, somInitClass, cls)(cls, "BenchTicker", parent, 0, 1, 1, 0);
    TickerCClassData.instanceDataToken = SOM_RESOLVE(SOMClass, somGetInstanceToken, cls)(cls);
    TickerClassData.Tick = SOM_RESOLVE(SOMClass, somAddStaticMethod, cls)(
        cls, idTick, idDescriptor, reinterpret_cast<somMethodPtr>(ticker_Tick), nullptr, nullptr);
    TickerCClassData.parentMtab = SOM_RESOLVE(SOMClass, somGetPClsMtab, cls)(cls);
    SOM_RESOLVE(SOMClass, somSetClassData, cls)(cls,
                                                reinterpret_cast<somClassDataStructure *>(&TickerClassData));
    SOM_RESOLVE(SOMClass, somClassReady, cls)(cls);
    TickerClassData.classObject = tickerTemp;
}

SOMClass *TickerNewClass() {
    if (TickerClassData.classObject != nullptr) return TickerClassData.classObject;
    if (SOMClassMgrObject == nullptr) somEnvironmentNew();
    SOMClass *parent = SOM_RESOLVE(SOMClassMgr, somFindClass, SOMClassMgrObject)(
        SOMClassMgrObject, somIdFromString("SOMObject"), 0, 0);
    somConstructClass(tickerInit, parent, SOM_GetClass(parent), &tickerTemp);
    return TickerClassData.classObject;
}

void directCalls(SOMObject *obj) {
    for (long i = 0; i < kCalls; ++i) ticker_Tick(obj);
}

void resolvedCalls(SOMObject *obj) {
    for (long i = 0; i < kCalls; ++i) {
        som::resolve<somTD_Ticker_Tick>(obj, TickerClassData.Tick)(obj);
    }
}

} // namespace

double resolveRatio() {
    SOMClass *cls = TickerNewClass();
    if (cls == nullptr) return failed();
    SOMObject *obj = SOM_RESOLVE(SOMClass, somNew, cls)(cls);
    if (obj == nullptr) return failed();
    /* Alternate the two so that both see the same state of the machine. */
    double direct = 0, resolved = 0;
    for (int round = 0; round < 5; ++round) {
        double d = bestOfMs(1, [&] { directCalls(obj); });
        double r = bestOfMs(1, [&] { resolvedCalls(obj); });
        if (round == 0 || d < direct) direct = d;
        if (round == 0 || r < resolved) resolved = r;
    }
    SOM_RESOLVE(SOMObject, somFree, obj)(obj);
    return resolved / direct;
}

} // namespace bench
