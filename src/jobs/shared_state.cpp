/*
 * Gives the shared slots and counters their storage and picks the integer library's version text
 * at compile time.
 */
#include "jobs/jobs.h"

#include <gmp.h>

char g_factorText[kFactorTextSize];
NeverDestroyed<std::mutex> g_factorTextLock;
char g_piDigits[kPiDigitsSize];
std::atomic<LONGLONG> g_counterStart{0};
LONGLONG g_counterEnd = 0;
LONGLONG g_counterFrequency = 0;

const char* IntegerLibraryVersion()
{
#ifdef __MPIR_VERSION
    return mpir_version;
#else
    return gmp_version;
#endif
}
