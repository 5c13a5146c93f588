// wptestmod.cpp: the module loader's test module.  WpTestHidden has default
// visibility but is not in the definition file, so the module must not
// export it.
#define WPTEST_EXPORT __attribute__((visibility("default")))

extern "C" {

WPTEST_EXPORT int WpTestValue = 4242;

WPTEST_EXPORT int WpTestAdd(int a, int b) { return a + b; }

WPTEST_EXPORT const char *WpTestName(void) { return "wptestmod"; }

WPTEST_EXPORT int WpTestHidden(void) { return 7; }

}
